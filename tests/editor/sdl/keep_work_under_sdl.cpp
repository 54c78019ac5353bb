// The editor keeps the designer's work, in a real SDL window under a
// virtual X server, driven as a user drives it: the X server's pointer
// moves over the window, and buttons, keys and typed text go through SDL
// (tests/editor/sdl/user_input_under_sdl.h). Each run of the editor is a
// child process on a copy of the built demo tree, run by a timer of the
// window layer one step at a time; the child writes what it did and what
// went wrong into "report.txt" in the tree, and leaves the frames of its
// message boxes beside the program (for a person to look at):
// - a file dialog's "File not found." box (Open of a missing file) is drawn
//   and answered by Enter, and the map stays as it was; a dialog opened from
//   the toolbar is drawn and answered by Escape
//   ("missing_file_box_sdl.png");
// - a session: the demo map edited with the mouse (the file name gets its
//   "*"), autosaved and the editor killed; started again, the recovery copy
//   is whole and a message box before the first frame names the map it was
//   made from and offers to open it ("recovery_copy_box_sdl.png"); Yes
//   opens the work as that map, marked as not saved; edited, run and
//   stopped: "autosave.map" holds the map as edited, byte for byte what Save
//   would have written, and closing the window asks whether to save it
//   ("save_changes_box_sdl.png"): Cancel keeps the editor, Yes saves the
//   map as it was before the run; started once more, no box: that work was
//   saved;
// - a script's Quit on a changed map asks the question as closing the
//   window does ("quit_save_changes_box_sdl.png");
// - a start map that its load mends, with a script that quits during the
//   load, in each edition: the repair box comes ("mended_start_box_sdl_*.png"),
//   then the Quit asks whether to save the map; the map stays marked
//   changed, and closing the window asks again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/map_edit.h"
#include "engine/foundation/resource.h"
#include "engine/map/map_check.h"
#include "engine/map/sprite_record.h"
#include "engine/script/script.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/menu.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/demo_under_sdl.h"
#include "tests/editor/sdl/step_script.h"
#include "tests/editor/map_layout.h"
#include "tests/editor/sdl/user_input_under_sdl.h"
#include "tests/support/temp_dir.h"

namespace {

namespace hl = plat::headless;
namespace user = editortest::sdluser;

// ---- One run of the editor, one step at a time ----

using SCRIPT = editortest::STEP_SCRIPT;
SCRIPT g_script;
std::string g_report;  // the file the child's lines go to

void Report(const std::string& line) {
  std::ofstream out(g_report, std::ios::app);
  out << line << "\n";
}

void Fail(const std::string& why) { g_script.Fail(why); }

void Expect(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

void Tick(HWND, UINT, UINT_PTR, DWORD) { g_script.Tick(); }

// ---- Steps ----

void Do(const std::string& what, std::function<void(MAP_EDIT&)> action) {
  g_script.Do(what, [action] { action(*SCRIPT::Editor()); });
}

void Until(const std::string& what, std::function<bool(MAP_EDIT&)> done, int limit = 100) {
  g_script.Until(what, [done] { return done(*SCRIPT::Editor()); }, limit);
}

// The window shows `n` more frames.
void Frames(int n, int limit = 100) {
  auto start = std::make_shared<int>(-1);
  Until(
      "the window draws " + std::to_string(n) + " more frames",
      [start, n](MAP_EDIT&) {
        if (*start < 0) *start = plat::sdl::FramesShown();
        return plat::sdl::FramesShown() >= *start + n;
      },
      limit);
}

// A click with the left button where `where` says, the pointer resting a
// few frames first as a hand does.
void Click(const std::string& what, std::function<POINT()> where) {
  Do("point at " + what, [where](MAP_EDIT&) { user::PointAt(where()); });
  Frames(3);
  Do("press on " + what, [](MAP_EDIT&) { user::LeftButton(true); });
  Frames(2);
  Do("let go on " + what, [](MAP_EDIT&) { user::LeftButton(false); });
  Frames(2);
}

void Key(const std::string& what, SDL_Keycode key) {
  Do(what, [key](MAP_EDIT&) { user::PressKey(key); });
}

// The dialog or box on top whose caption is `caption`.
HWND TopDialog(const char* caption) {
  HWND dialog = hl::ActiveModalDialog();
  return dialog && plat::GetWindowTextString(dialog) == caption ? dialog : nullptr;
}

// The text of a message box.
std::string BoxText(HWND box) { return plat::GetWindowTextString(plat::GetDlgItem(box, -1)); }

// The frame the window shows, kept beside the program as a picture.
bool KeepFrame(const std::string& picture) {
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  // The first frame lays a new window out; the second shows it.
  for (int i = 0; i < 2; ++i)
    if (!plat::sdl::CaptureFrame(&pixels, &w, &h)) return false;
  for (uint32_t& p : pixels) p &= 0xFFFFFFu;
  return plat::WriteFileAtomic(plat::ModuleDir() + "/" + picture, plat::gfx::EncodePng(pixels.data(), w, h));
}

// The pixels of the dialog face's colour inside a window on the last
// frame kept: a dialog that is drawn covers its rectangle with it.
int FacePixels(HWND window) {
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (!plat::sdl::CaptureFrame(&pixels, &w, &h)) return 0;
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  RECT frame{}, box{};
  plat::GetWindowRect(edit->GetWindow(), &frame);
  plat::GetWindowRect(window, &box);
  int n = 0;
  for (int y = box.top - frame.top; y < box.bottom - frame.top; ++y)
    for (int x = box.left - frame.left; x < box.right - frame.left; ++x)
      if (x >= 0 && y >= 0 && x < w && y < h) n += (pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu) == 0xD4D0C8u;
  return n;
}

int SpriteCount() {
  int n = 0;
  if (GlobalSpriteCollector)
    for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite()) ++n;
  return n;
}

std::string MapNameOnMenuBar(MAP_EDIT& edit) {
  char text[512] = {};
  plat::GetMenuString(plat::GetMenu(edit.GetWindow()), CMD_MAP_NAME, text, sizeof text, MF_BYCOMMAND);
  return text;
}

// A box (or dialog) that comes up on top of `under` with the caption must
// be drawn within a few frames: a box that is never drawn stops the run.
// Its frame is kept as the picture.
void BoxDrawn(const char* caption, const std::string& picture, std::shared_ptr<HWND> under = nullptr) {
  auto shown = std::make_shared<int>(-1);
  auto isBox = [caption, under] {
    HWND top = TopDialog(caption);
    return top && (!under || top != *under) ? top : nullptr;
  };
  Until(
      std::string("the box \"") + caption + "\" drawn",
      [shown, isBox](MAP_EDIT&) {
        if (!isBox()) return false;
        if (*shown < 0) *shown = plat::sdl::FramesShown();
        return plat::sdl::FramesShown() >= *shown + 3;
      },
      40);
  Do("keep the frame of \"" + std::string(caption) + "\"", [caption, picture, isBox](MAP_EDIT&) {
    Expect(FacePixels(isBox()) > 1000, std::string("the box \"") + caption + "\" is not on the frame");
    Expect(KeepFrame(picture), "the frame " + picture + " is not written");
  });
}

// ---- Running the editor in a child process ----

struct RUN {
  int status = -1;
  std::vector<std::string> lines;
};

std::vector<std::string> ReadLines(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs the script's editor in a child; `watch` is called every 100 ms while
// it runs with the child's id and the report so far, and may end it.
RUN RunChild(const std::string& tree, int seconds,
             const std::function<void(pid_t, const std::vector<std::string>&)>& watch = {},
             Edition edition = Edition::First) {
  const std::string report = tree + "/report.txt";
  std::filesystem::remove(report);
  const pid_t child = fork();
  if (child == 0) {
    g_report = report;
    g_script.tell = Report;
    const int code = editortest::RunEditorUnderSdl(tree, edition, Tick);
    if (!g_script.Done()) Report("ended at: " + g_script.Stopped());
    _exit(code);
  }
  RUN run;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (waitpid(child, &run.status, WNOHANG) == child) break;
    if (std::chrono::steady_clock::now() > end) {
      kill(child, SIGKILL);
      waitpid(child, &run.status, 0);
      run.lines = ReadLines(report);
      run.lines.push_back("FAIL the editor did not end in time");
      return run;
    }
    if (watch) watch(child, ReadLines(report));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  run.lines = ReadLines(report);
  return run;
}

void ExpectWhole(const RUN& run, const std::string& lastStep) {
  bool last = false;
  std::string all;
  for (const std::string& line : run.lines) all += "  " + line + "\n";
  for (const std::string& line : run.lines) {
    EXPECT_NE(line.rfind("FAIL", 0), 0u) << line << "\nthe run:\n" << all;
    last = last || line == "done " + lastStep;
  }
  EXPECT_TRUE(last) << "the run did not come to: " << lastStep << "\nthe run:\n" << all;
}

bool SkipWithoutDisplay() {
  const char* display = std::getenv("DISPLAY");
  return !display || !*display;
}

// ---- Open of a missing file ----

TEST(KeepWorkUnderSdl, AMissingFilesBoxIsDrawnAndAnsweredAndTheMapStays) {
  if (SkipWithoutDisplay()) GTEST_SKIP() << "no X display";
  gwtest::TempDir dir;
  const std::string tree = editortest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty()) << "the built demo tree (GW_DEMO_TREE)";

  g_script = SCRIPT();
  auto before = std::make_shared<std::pair<std::string, int>>();
  auto fileDialog = std::make_shared<HWND>(nullptr);
  Until("the editor draws the demo map", [before](MAP_EDIT& edit) {
    if (plat::sdl::FramesShown() < 5) return false;
    *before = {edit.GetFileName().c_str(), SpriteCount()};
    return true;
  });
  Key("F3", SDLK_F3);
  Until("the open dialog", [fileDialog](MAP_EDIT&) { return (*fileDialog = TopDialog("Open")) != nullptr; });
  Frames(3);
  Click("the file name", [fileDialog] { return user::CentreOf(plat::GetDlgItem(*fileDialog, 101)); });
  Do("type nothere.map", [](MAP_EDIT&) { user::Type("nothere.map"); });
  Until("the name typed", [fileDialog](MAP_EDIT&) {
    return plat::GetWindowTextString(plat::GetDlgItem(*fileDialog, 101)) == "nothere.map";
  });
  Click("OK", [fileDialog] { return user::CentreOf(plat::GetDlgItem(*fileDialog, IDOK)); });
  BoxDrawn("Open", "missing_file_box_sdl.png", fileDialog);
  Do("read the box", [](MAP_EDIT&) {
    const std::string text = BoxText(TopDialog("Open"));
    Expect(text.find("nothere.map") != std::string::npos && text.find("File not found.") != std::string::npos,
           "the box says: " + text);
  });
  Key("Enter on the box", SDLK_RETURN);
  Until("the box answered", [fileDialog](MAP_EDIT&) { return hl::ActiveModalDialog() == *fileDialog; }, 30);
  Click("Cancel", [fileDialog] { return user::CentreOf(plat::GetDlgItem(*fileDialog, IDCANCEL)); });
  Until("back in the editor", [](MAP_EDIT&) { return hl::ActiveModalDialog() == nullptr; }, 30);
  Frames(5);
  Do("the map as it was", [before](MAP_EDIT& edit) {
    Expect(edit.GetFileName().c_str() == before->first, std::string("the file is now ") + edit.GetFileName().c_str());
    Expect(SpriteCount() == before->second, "the sprites are " + std::to_string(SpriteCount()));
    Expect(MapNameOnMenuBar(edit) == before->first, "the menu bar shows " + MapNameOnMenuBar(edit));
  });
  // A dialog the toolbar opens: its click comes from the interface's own
  // widgets, as the file dialog's OK did.
  Click("the toolbar's Map property", [] {
    auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
    RECT r{};
    plat::SendMessage(edit->GetToolbar(), TB_GETRECT, CMD_MAP_PROPERTY, reinterpret_cast<LPARAM>(&r));
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    plat::ClientToScreen(edit->GetToolbar(), &centre);
    return centre;
  });
  BoxDrawn("Map property", "map_property_from_toolbar_sdl.png");
  Key("Escape on the dialog", SDLK_ESCAPE);
  Until("the dialog answered", [](MAP_EDIT&) { return hl::ActiveModalDialog() == nullptr; }, 30);
  Do("close the window", [](MAP_EDIT&) { user::CloseWindow(); });

  const RUN run = RunChild(tree, 150);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  ExpectWhole(run, "close the window");
}

// ---- A session: edit, a crash, the recovery copy, Run time and Exit ----

// The sprite records of a map file: their count, or -1 when the file does
// not walk whole up to the end of its records.
int RecordsOf(const std::string& file) {
  RESOURCE res;
  if (res.OpenUserFile(STRING(file.c_str()), FourCC("MAP ")) != 0) return -1;
  for (int r = res.FindFirst(RES_ANY); r == RES_FOUND; r = res.NextElement(RES_ANY)) {
  }
  if (res.IsWalkStopped() || res.FindFirst(FourCC("SPR ")) != RES_FOUND) return -1;
  int version = 0;
  {
    RESOURCE head;
    head.OpenUserFile(STRING(file.c_str()), FourCC("MAP "));
    if (head.FindFirst(FourCC("HEAD")) != RES_FOUND) return -1;
    head.Skip(20);
    head.ReadInt32(version);
  }
  int n = 0;
  for (;;) {
    SPRITE_RECORD record;
    const RECORD_READ read = ReadSpriteRecord(res, version, record);
    if (read == RECORD_READ::END) return n;
    if (read == RECORD_READ::CUT_SHORT) return -1;
    ++n;
  }
}

std::string Bytes(const std::string& file) {
  std::string bytes;
  return plat::ReadWholeFile(file, bytes) ? bytes : std::string("<none>");
}

// A point of the map view, from the window's corner.
POINT InView(int x, int y) {
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  RECT window{};
  plat::GetWindowRect(edit->GetWindow(), &window);
  return POINT{window.left + x, window.top + y};
}

// The designer places a sprite of the current type with a click into the
// view, and waits for the mark on the file name.
void PlaceWithClick(int x, int y) {
  Click("the view at " + std::to_string(x) + ", " + std::to_string(y), [x, y] { return InView(x, y); });
}

void WaitForTheMark() {
  Until("the file name marked changed", [](MAP_EDIT& edit) { return MapNameOnMenuBar(edit) == "maps\\demo.map*"; },
        50);
}

// Escape on the question whether to save the demo map: the editor goes on,
// the map still marked changed.
void CancelTheQuestion() {
  Key("Escape on the question", SDLK_ESCAPE);
  Until("the editor goes on", [](MAP_EDIT& edit) {
    return !hl::ActiveModalDialog() && plat::IsWindowVisible(edit.GetWindow());
  });
  Frames(5);
  Do("the work kept", [](MAP_EDIT& edit) {
    Expect(MapNameOnMenuBar(edit) == "maps\\demo.map*", "the menu bar shows " + MapNameOnMenuBar(edit));
  });
}

// The autosave made due: the next frame's clock is past its period.
void AutoSaveNow() {
  Do("the autosave due", [](MAP_EDIT& edit) { edit.SetLastAutoSave(int(edit.GetFrameTime()) - 30001); });
  Frames(5);
}

TEST(KeepWorkUnderSdl, ASessionKeepsTheWorkThroughACrashRunTimeAndExit) {
  if (SkipWithoutDisplay()) GTEST_SKIP() << "no X display";
  gwtest::TempDir dir;
  const std::string tree = editortest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty()) << "the built demo tree (GW_DEMO_TREE)";
  const std::string demo = tree + "/maps/demo.map";
  const std::string copy = tree + "/maps/autosave.map";
  const std::string original = Bytes(demo);
  const int demoRecords = RecordsOf(demo);
  ASSERT_GT(demoRecords, 0);

  // The first run: two sprites placed with the mouse, the autosave, then
  // the editor is killed.
  g_script = SCRIPT();
  Until("the editor draws the demo map", [](MAP_EDIT&) { return plat::sdl::FramesShown() >= 5; });
  Do("the name unmarked", [](MAP_EDIT& edit) {
    Expect(MapNameOnMenuBar(edit) == "maps\\demo.map", "the menu bar shows " + MapNameOnMenuBar(edit));
  });
  PlaceWithClick(300, 300);
  PlaceWithClick(480, 330);
  WaitForTheMark();
  Do("keep the frame with the mark", [](MAP_EDIT&) { Expect(KeepFrame("changed_mark_sdl.png"), "no frame"); });
  AutoSaveNow();
  Until("the autosave written", [](MAP_EDIT&) { return std::filesystem::exists("maps/autosave.map"); }, 50);
  Until("the kill", [](MAP_EDIT&) { return false; }, 1000);
  const RUN killed = RunChild(tree, 150, [](pid_t child, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      if (line == "done the autosave written" || line.rfind("FAIL", 0) == 0) kill(child, SIGKILL);
  });
  ASSERT_TRUE(WIFSIGNALED(killed.status) && WTERMSIG(killed.status) == SIGKILL) << killed.status;
  ExpectWhole(killed, "the autosave written");
  EXPECT_TRUE(Bytes(demo) == original) << "the map itself is not touched";
  EXPECT_EQ(RecordsOf(copy), demoRecords + 2) << "the recovery copy holds the two sprites placed";
  const std::string recovered = Bytes(copy);

  // The second run: the recovery copy is named before the first frame with
  // the map it was made from, and Yes opens it as that map, not yet saved;
  // it stays as it is while nothing more is edited; then an edit, Run time,
  // and Exit.
  g_script = SCRIPT();
  BoxDrawn("Gridwright", "recovery_copy_box_sdl.png");
  Do("read the box", [](MAP_EDIT& edit) {
    const std::string text = BoxText(TopDialog("Gridwright"));
    Expect(text.find("maps\\autosave.map holds work on maps\\demo.map") == 0 &&
               text.find("Open that work now?") != std::string::npos,
           "the box says: " + text);
    Expect(edit.GetDrawnFrames() == 0, "the editor drew before the box");
    MAP_FILE_FAULT fault;
    Expect(CheckMapFile(edit, "maps\\autosave.map", &fault), "the copy: " + DescribeFault(fault));
  });
  Click("Yes", [] { return user::CentreOf(plat::GetDlgItem(TopDialog("Gridwright"), IDYES)); });
  Until("the editor draws", [](MAP_EDIT& edit) { return !hl::ActiveModalDialog() && edit.GetDrawnFrames() > 5; });
  Do("the work taken back", [demoRecords](MAP_EDIT& edit) {
    Expect(MapNameOnMenuBar(edit) == "maps\\demo.map*", "the menu bar shows " + MapNameOnMenuBar(edit));
    Expect(edit.WriteEditedFile("maps\\taken.map"), "taken.map not written");
    Expect(RecordsOf("maps/taken.map") == demoRecords + 2, "the map in the editor lacks the two sprites placed");
  });
  AutoSaveNow();
  Do("the copy left as it was", [recovered](MAP_EDIT&) {
    Expect(Bytes("maps/autosave.map") == recovered, "an autosave of the unedited work replaced the recovery copy");
  });
  PlaceWithClick(400, 420);
  WaitForTheMark();
  // What Save would write, written in the same tick as Run time starts.
  Do("Run time", [](MAP_EDIT& edit) {
    Expect(edit.WriteEditedFile("maps\\expected.map"), "expected.map not written");
    plat::SendMessage(edit.GetWindow(), WM_COMMAND, CMD_RUN_TIME, 0);
  });
  Frames(20);
  AutoSaveNow();
  // The question comes up while the map runs.
  Do("close the window", [](MAP_EDIT&) { user::CloseWindow(); });
  BoxDrawn("Gridwright", "save_changes_box_sdl.png");
  Do("read the question", [](MAP_EDIT& edit) {
    const std::string text = BoxText(TopDialog("Gridwright"));
    Expect(text.find("Save changes to maps\\demo.map?") == 0 && text.find("maps\\autosave.map") != std::string::npos,
           "the question says: " + text);
    Expect(edit.IsRunTime(), "the map does not run");
  });
  Key("Escape on the question", SDLK_ESCAPE);
  Until("the editor goes on", [](MAP_EDIT& edit) {
    return !hl::ActiveModalDialog() && plat::IsWindowVisible(edit.GetWindow());
  });
  Frames(5);
  Do("Run time off", [](MAP_EDIT& edit) {
    plat::SendMessage(edit.GetWindow(), WM_COMMAND, CMD_RUN_TIME, 0);
    Expect(!edit.IsRunTime(), "the map still runs");
    Expect(Bytes("maps/autosave.map") == Bytes("maps/expected.map"),
           "autosave.map does not hold the map as edited before the run");
  });
  Do("close the window again", [](MAP_EDIT&) { user::CloseWindow(); });
  Until("the question again", [](MAP_EDIT&) { return TopDialog("Gridwright") != nullptr; });
  Frames(3);
  Click("Yes", [] { return user::CentreOf(plat::GetDlgItem(TopDialog("Gridwright"), IDYES)); });
  const RUN run = RunChild(tree, 200);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  ExpectWhole(run, "press on Yes");
  const std::string expected = Bytes(tree + "/maps/expected.map");
  EXPECT_EQ(RecordsOf(tree + "/maps/expected.map"), demoRecords + 3) << "the map as edited: three sprites more";
  EXPECT_TRUE(Bytes(copy) == expected) << "autosave.map holds the map as it was before the run";
  EXPECT_TRUE(Bytes(demo) == expected) << "Yes saved the map as it was before the run";
  EXPECT_TRUE(Bytes(tree + "/maps/demo.bak") == original) << "the map saved over is kept as its .bak";

  // The third run: the work in the copy was saved, so no box comes; the
  // window closes without a question.
  g_script = SCRIPT();
  Until("the editor draws the demo map", [](MAP_EDIT& edit) {
    if (HWND box = TopDialog("Gridwright")) Fail("a box came up: " + BoxText(box));
    return edit.GetDrawnFrames() > 5;
  });
  Do("close the window", [](MAP_EDIT&) { user::CloseWindow(); });
  const RUN again = RunChild(tree, 100);
  EXPECT_TRUE(WIFEXITED(again.status) && WEXITSTATUS(again.status) == 0) << again.status;
  ExpectWhole(again, "close the window");
}

// ---- A script's Quit ----

// A script that ends the editor: the map's Quit built-in, run by the
// script machine in the editor as it runs the editor's script after a load.
constexpr const char kQuitScript[] =
    "extern Quit(string text) 113;\n"
    "\n"
    "main()\n"
    "{\n"
    "  Quit(\"the script is done\");\n"
    "}\n";

// The script is compiled and its main run in the editor, then dropped.
void RunQuitScript(MAP_EDIT& edit) {
  ::SCRIPT& script = edit.GetScript();
  Expect(script.Load("maps\\quit.lgc") == 0, "maps\\quit.lgc does not compile");
  script.Run(-1, "iii", 0, 0, 0);
  script.Clear();
}

// A script's Quit closes the editor as Exit does: with the map changed, the
// question whether to save it comes first ("quit_save_changes_box_sdl.png");
// Cancel keeps the editor and the work, No ends it and leaves the file as
// it was.
TEST(KeepWorkUnderSdl, AScriptsQuitAsksToSaveTheChangedMapAsExitDoes) {
  if (SkipWithoutDisplay()) GTEST_SKIP() << "no X display";
  gwtest::TempDir dir;
  const std::string tree = editortest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty()) << "the built demo tree (GW_DEMO_TREE)";
  ASSERT_TRUE(plat::WriteFileAtomic(tree + "/maps/quit.lgc", kQuitScript));
  const std::string demo = tree + "/maps/demo.map";
  const std::string original = Bytes(demo);

  g_script = SCRIPT();
  Until("the editor draws the demo map", [](MAP_EDIT&) { return plat::sdl::FramesShown() >= 5; });
  PlaceWithClick(300, 300);
  WaitForTheMark();
  Do("the script's Quit", RunQuitScript);
  BoxDrawn("Gridwright", "quit_save_changes_box_sdl.png");
  Do("read the question", [](MAP_EDIT&) {
    const std::string text = BoxText(TopDialog("Gridwright"));
    Expect(text == "Save changes to maps\\demo.map?", "the question says: " + text);
  });
  CancelTheQuestion();
  Do("the script's Quit again", RunQuitScript);
  Until("the question again", [](MAP_EDIT&) { return TopDialog("Gridwright") != nullptr; });
  Frames(3);
  Click("No", [] { return user::CentreOf(plat::GetDlgItem(TopDialog("Gridwright"), IDNO)); });
  const RUN run = RunChild(tree, 150);
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  ExpectWhole(run, "press on No");
  EXPECT_TRUE(Bytes(demo) == original) << "No left the map file as it was";
}

// ---- A start map that its load mends ----

// The top box's text begins so.
bool TopBoxSays(const std::string& start) {
  HWND top = TopDialog("Gridwright");
  return top && BoxText(top).rfind(start, 0) == 0;
}

class MendedStartUnderSdl : public ::testing::TestWithParam<Edition> {};

// The start map is mended by its load, and the editor's script after the
// load calls Quit. The repair box is drawn first and answered; then the
// Quit is carried out as Exit is: the question whether to save the mended
// map. Cancel keeps the editor, the map still marked changed; closing the
// window asks again, and No ends the editor with the file as it was.
TEST_P(MendedStartUnderSdl, TheRepairBoxComesThenTheQuitAsksAndTheMapStaysMarked) {
  if (SkipWithoutDisplay()) GTEST_SKIP() << "no X display";
  gwtest::TempDir dir;
  const std::string tree = editortest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty()) << "the built demo tree (GW_DEMO_TREE)";
  const std::string demo = tree + "/maps/demo.map";
  const std::string mended = editortest::WithACarUncoupled(Bytes(demo), editortest::ReadLayout(demo, true));
  ASSERT_FALSE(mended.empty()) << "the demo map has coupled cars";
  ASSERT_TRUE(plat::WriteFileAtomic(demo, mended));
  ASSERT_TRUE(plat::WriteFileAtomic(tree + "/maps/default.lgc", kQuitScript));
  const std::string edition = GetParam() == Edition::First ? "first" : "later";

  g_script = SCRIPT();
  BoxDrawn("Gridwright", "mended_start_box_sdl_" + edition + ".png");
  Do("read the repair box", [](MAP_EDIT&) {
    Expect(TopBoxSays("maps\\demo.map was opened with repairs:\n"), "the box says: " + BoxText(TopDialog("Gridwright")));
  });
  Key("Enter on the repair box", SDLK_RETURN);
  Until("the Quit's question", [](MAP_EDIT&) { return TopBoxSays("Save changes to maps\\demo.map?"); }, 50);
  Frames(3);
  CancelTheQuestion();
  Do("close the window", [](MAP_EDIT&) { user::CloseWindow(); });
  Until("the question on closing", [](MAP_EDIT&) { return TopBoxSays("Save changes to maps\\demo.map?"); }, 50);
  Frames(3);
  Click("No", [] { return user::CentreOf(plat::GetDlgItem(TopDialog("Gridwright"), IDNO)); });
  const RUN run = RunChild(tree, 150, {}, GetParam());
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  ExpectWhole(run, "press on No");
  EXPECT_TRUE(Bytes(demo) == mended) << "No left the map file as it was";
}

INSTANTIATE_TEST_SUITE_P(BothEditions, MendedStartUnderSdl, ::testing::Values(Edition::First, Edition::Later),
                         [](const ::testing::TestParamInfo<Edition>& info) {
                           return info.param == Edition::First ? std::string("First") : std::string("Later");
                         });

}  // namespace
