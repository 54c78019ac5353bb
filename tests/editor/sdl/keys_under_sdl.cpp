// The editor's dialogs from the keyboard: the editor on the demo map in a
// real SDL window under a virtual X server, the first edition in a window and
// the later one in full screen, its keys typed and its pointer moved through
// the X server's test extension, as a person's keyboard and mouse would
// (tests/editor/sdl/x_pointer.h). One run of the editor per case and edition,
// driven by a timer of the window layer one step at a time (each case a CTest
// entry of its own, so that the runs spread over the cores):
// - Open of a missing file, twenty times in four cases of five: F3, a click
//   into the File name box, "nothere.map" typed, a click on OK, a pause, and
//   Enter answers the "File not found." box every time; Escape then closes
//   the file dialog (the first time the dialog is left as
//   "keys_file_dialog_sdl_<run>.png", its name typed);
// - the Map property dialog filled and confirmed from the keyboard alone:
//   Tab moves the focus through the tab stops in their order up to the X
//   box, digits replace its text, Backspace takes the last one back, Tab
//   goes on to Y, and Enter is OK; opened again, Escape cancels what was
//   typed;
// - the question on closing answered by Tab and Enter: Tab moves the focus
//   mark from Yes to No, where the picture shows it
//   ("keys_save_changes_box_sdl_<run>.png", beside the program, for a person
//   to look at), a second Tab and Enter answer Cancel and the editor
//   stays; closed again, Tab and Enter answer No;
// - Shift+F, an accelerator, opens "Find sprite" with its Name as it was:
//   the F types nothing (empty the first time, the name kept by OK the
//   second);
// - the quest editor's windows over each other: its property window stays
//   above the quest editor when the graph behind it is clicked (the
//   picture of the property window as it was), and so does the box the
//   property window shows, which keeps it disabled; a click on the disabled
//   property window brings the box up, Enter answers it, and the quest
//   editor's Cancel closes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "engine/render/graph.h"
#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/demo_under_sdl.h"
#include "tests/editor/sdl/script_steps.h"
#include "tests/editor/sdl/step_script.h"
#include "tests/editor/sdl/x_pointer.h"
#include "tests/support/temp_dir.h"

namespace {

namespace hl = plat::headless;

// The file dialog's File name box.
constexpr int kFileName = 101;
// The Map property dialog's size boxes.
constexpr int kSizeX = 1008;
constexpr int kSizeY = 1009;
// How many times the missing file is opened: in groups, one run of the
// editor each.
constexpr int kMissingFileRuns = 20;
constexpr int kMissingFileGroup = 5;

MAP_EDIT* Editor() { return editortest::STEP_SCRIPT::Editor(); }

// ---- One run of the editor, one step at a time ----

editortest::STEP_SCRIPT& g_script = editortest::TheScript();

using namespace editortest::steps;
using editortest::Capture;
using editortest::FRAME;
using editortest::kRuns;
using editortest::RUN;
using editortest::TopDialog;

// Nothing happens for a while, as a person waits.
void Pause(int ms) {
  auto start = std::make_shared<std::chrono::steady_clock::time_point>();
  auto started = std::make_shared<bool>(false);
  Until("a pause of " + std::to_string(ms) + " ms", [start, started, ms] {
    const auto now = std::chrono::steady_clock::now();
    if (!*started) {
      *started = true;
      *start = now;
    }
    return now - *start >= std::chrono::milliseconds(ms);
  });
}

void XType(const std::string& text) {
  Do("type " + text, [text] { editortest::TypeXText(text.c_str()); });
}

int FocusId() { return plat::GetDlgCtrlID(plat::GetFocus()); }

std::string Text(HWND dialog, int id) { return plat::GetWindowTextString(plat::GetDlgItem(dialog, id)); }

// The frame kept beside the program as a picture, for a person to look at.
void KeepPicture(const std::string& picture) {
  FRAME frame;
  if (!Capture(&frame)) return Fail("no frame captured for " + picture);
  Expect(plat::WriteFileAtomic(plat::ModuleDir() + "/" + picture,
                               plat::gfx::EncodePng(frame.pixels.data(), frame.width, frame.height)),
         "the picture " + picture + " is not written");
}

// ---- Open of a missing file, answered by Enter ----

// The first run leaves the picture of the file dialog with the name typed
// (its caret at the end) when `picture` is given.
void MissingFile(int run, const std::string& picture) {
  const std::string n = " (" + std::to_string(run) + ")";
  auto fileDialog = std::make_shared<HWND>(nullptr);
  auto box = std::make_shared<HWND>(nullptr);
  XKey("F3" + n, "F3");
  Shown("Open", fileDialog);
  XClick("the file name" + n, [fileDialog] { return editortest::CentreOf(plat::GetDlgItem(*fileDialog, kFileName)); });
  XType("nothere.map");
  Until("the name typed" + n, [fileDialog] { return Text(*fileDialog, kFileName) == "nothere.map"; }, 30);
  if (!picture.empty()) Do("the picture of the file dialog", [picture] { KeepPicture(picture); });
  XClick("OK" + n, [fileDialog] { return editortest::CentreOf(plat::GetDlgItem(*fileDialog, IDOK)); });
  Until("the box" + n, [fileDialog, box] {
    HWND top = TopDialog("Open");
    if (!top || top == *fileDialog) return false;
    *box = top;
    return true;
  }, 30);
  Pause(1500);
  Do("the box says the file is missing" + n, [box, n] {
    const std::string text = plat::GetWindowTextString(plat::GetDlgItem(*box, -1));
    Expect(text.find("nothere.map") != std::string::npos && text.find("File not found.") != std::string::npos,
           "the box says: " + text + n);
  });
  XKey("Enter on the box" + n, "Return");
  Until("Enter answered the box" + n, [fileDialog] { return hl::ActiveModalDialog() == *fileDialog; }, 20);
  XKey("Escape on the file dialog" + n, "Escape");
  Until("Escape closed the file dialog" + n, [] { return hl::ActiveModalDialog() == nullptr; }, 20);
}

// ---- The Map property dialog from the keyboard alone ----

using editortest::MapPropertyButton;

// The dialog's tab stops in their order: its visible, enabled controls with
// the tab-stop style.
std::vector<int> TabStops(HWND dialog) {
  std::vector<int> ids;
  for (HWND c = plat::GetWindow(dialog, GW_CHILD); c; c = plat::GetWindow(c, GW_HWNDNEXT))
    if ((plat::GetWindowLongPtr(c, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED | WS_TABSTOP)) == (WS_VISIBLE | WS_TABSTOP))
      ids.push_back(plat::GetDlgCtrlID(c));
  return ids;
}

// Tab, one key at a time, each once the last has moved the focus, until the
// control has the focus: the controls it went through are the dialog's tab
// stops in their order from the first.
void TabTo(const std::string& what, std::shared_ptr<HWND> dialog, int id) {
  auto seen = std::make_shared<std::vector<int>>();
  Until("Tab to " + what, [dialog, id, seen] {
    const int now = FocusId();
    if (seen->empty() || seen->back() != now) {
      seen->push_back(now);
      if (now == id) {
        const std::vector<int> stops = TabStops(*dialog);
        const std::vector<int> first(stops.begin(), stops.begin() + std::min(stops.size(), seen->size()));
        Expect(*seen == first, "Tab went through the controls out of their order");
        return true;
      }
      editortest::PressXKey("Tab", true);
      editortest::PressXKey("Tab", false);
    }
    return false;
  }, 80);
}

void MapPropertyFromTheKeyboard() {
  auto dialog = std::make_shared<HWND>(nullptr);
  auto size = std::make_shared<VECTOR2>();
  XClick("the toolbar's Map property", MapPropertyButton);
  Shown("Map property", dialog);
  Do("the map's size", [size] { *size = Editor()->GetSize(); });
  TabTo("the X box", dialog, kSizeX);
  Until("the X box's text selected", [dialog] {
    DWORD a = 99, b = 99;
    plat::SendDlgItemMessage(*dialog, kSizeX, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return a == 0 && b == Text(*dialog, kSizeX).size() && b > 0;
  }, 5);
  // One digit too many, taken back by Backspace.
  Do("type the new width and one digit more", [size] {
    editortest::TypeXText((std::to_string(int(size->x) + 64) + "7").c_str());
  });
  Until("the width typed", [dialog, size] { return Text(*dialog, kSizeX) == std::to_string(int(size->x) + 64) + "7"; }, 30);
  XKey("Backspace", "BackSpace");
  Until("the last digit taken back", [dialog, size] { return Text(*dialog, kSizeX) == std::to_string(int(size->x) + 64); }, 30);
  XKey("Tab to Y", "Tab");
  Until("the Y box has the focus", [] { return FocusId() == kSizeY; }, 30);
  Do("type the new height", [size] { editortest::TypeXText(std::to_string(int(size->y) + 32).c_str()); });
  Until("the height typed", [dialog, size] { return Text(*dialog, kSizeY) == std::to_string(int(size->y) + 32); }, 30);
  XKey("Enter", "Return");
  Until("Enter closed the dialog", [] { return hl::ActiveModalDialog() == nullptr; }, 30);
  Do("the map has the size typed", [size] {
    const VECTOR2 now = Editor()->GetSize();
    Expect(int(now.x) == int(size->x) + 64 && int(now.y) == int(size->y) + 32,
           "the map is " + std::to_string(now.x) + " by " + std::to_string(now.y));
  });

  // Opened again: what is typed is dropped by Escape.
  XClick("the toolbar's Map property again", MapPropertyButton);
  Shown("Map property", dialog);
  Do("the map's size", [size] { *size = Editor()->GetSize(); });
  TabTo("the X box again", dialog, kSizeX);
  XType("1234");
  Until("1234 typed", [dialog] { return Text(*dialog, kSizeX) == "1234"; }, 30);
  XKey("Escape", "Escape");
  Until("Escape closed the dialog", [] { return hl::ActiveModalDialog() == nullptr; }, 30);
  Do("the map's size as it was", [size] {
    const VECTOR2 now = Editor()->GetSize();
    Expect(int(now.x) == int(size->x) && int(now.y) == int(size->y),
           "the map is " + std::to_string(now.x) + " by " + std::to_string(now.y));
  });
}

// ---- The question on closing, answered by Tab and Enter ----

// The black pixels of a button's focus mark: the dotted frame a few pixels
// inside its edge, along its left and right sides (its label lies between).
int FocusMarkPixels(const FRAME& frame, HWND button) {
  RECT r{}, window{};
  plat::GetWindowRect(button, &r);
  plat::GetWindowRect(Editor()->GetWindow(), &window);
  const int left = r.left - window.left, right = r.right - window.left - 1;
  const int top = r.top - window.top, bottom = r.bottom - window.top - 1;
  int n = 0;
  for (int y = top + 4; y <= bottom - 4; ++y) n += frame.Black(left + 4, y) + frame.Black(right - 4, y);
  return n;
}

void SaveChangesByTabAndEnter(const std::string& edition) {
  auto box = std::make_shared<HWND>(nullptr);
  XChord("Alt+F4", "Alt_L", "F4");
  Until("the question on closing", [box] {
    *box = hl::ActiveModalDialog();
    return *box && plat::GetWindowTextString(plat::GetDlgItem(*box, -1)).rfind("Save changes to", 0) == 0;
  }, 30);
  Frames(3);
  Do("the focus on Yes", [] { Expect(FocusId() == IDYES, "the focus is on " + std::to_string(FocusId())); });
  XKey("Tab", "Tab");
  Until("the focus on No", [] { return FocusId() == IDNO; }, 20);
  Frames(2);
  Do("the focus mark on No, in the picture", [box, edition] {
    const std::string picture = "keys_save_changes_box_sdl_" + edition + ".png";
    KeepPicture(picture);
    FRAME frame;
    if (!Capture(&frame)) return Fail("no frame captured");
    const int onNo = FocusMarkPixels(frame, plat::GetDlgItem(*box, IDNO));
    const int onYes = FocusMarkPixels(frame, plat::GetDlgItem(*box, IDYES));
    Expect(onNo >= 6 && onYes == 0, "the focus mark's pixels: on No " + std::to_string(onNo) + ", on Yes " +
                                        std::to_string(onYes) + " (" + picture + ")");
  });
  XKey("Tab", "Tab");
  Until("the focus on Cancel", [] { return FocusId() == IDCANCEL; }, 20);
  XKey("Enter", "Return");
  Until("Cancel answered: the editor stays", [] { return hl::ActiveModalDialog() == nullptr; }, 20);
  Frames(3);
  Do("the editor is there", [] { Expect(plat::IsWindowVisible(Editor()->GetWindow()), "the editor's window is gone"); });
  // Closed again: Tab and Enter answer No, and the editor ends unsaved.
  XChord("Alt+F4 again", "Alt_L", "F4");
  Until("the question on closing again", [] {
    HWND top = hl::ActiveModalDialog();
    return top && plat::GetWindowTextString(plat::GetDlgItem(top, -1)).rfind("Save changes to", 0) == 0;
  }, 30);
  Frames(3);
  Do("the last step", [] { g_script.closing = true; });
  XKey("Tab", "Tab");
  Until("the focus on No again", [] { return FocusId() == IDNO; }, 20);
  XKey("Enter", "Return");
}

// ---- An accelerator's letter ----

// "Find sprite"'s Name box.
constexpr int kFindName = 1011;

void FindSpriteByShiftF() {
  auto dialog = std::make_shared<HWND>(nullptr);
  for (const std::string before : {"", "House"}) {
    const std::string n = before.empty() ? "" : " again";
    XChord("Shift+F" + n, "Shift_L", "f");
    Shown("Find sprite", dialog);
    Do("the name as it was" + n, [dialog, before] {
      const std::string name = Text(*dialog, kFindName);
      Expect(name == before, "Name reads \"" + name + "\", not \"" + before + "\"");
    });
    if (before.empty()) {
      XType("House");
      Until("House typed", [dialog] { return Text(*dialog, kFindName) == "House"; }, 30);
      XKey("Enter", "Return");
    } else {
      XKey("Escape", "Escape");
    }
    Until("the dialog closed" + n, [] { return hl::ActiveModalDialog() == nullptr; }, 30);
  }
}

// ---- The quest editor's windows over each other ----

// The quest editor's Cancel; its property window's item box, OK and Cancel.
constexpr int kQuestCancel = 667;
constexpr int kItemTaken = 680;
constexpr int kPropOk = 902;
constexpr int kPropCancel = 903;

RECT ClientOnScreen(HWND window) {
  RECT r{};
  plat::GetClientRect(window, &r);
  POINT corner{0, 0};
  plat::ClientToScreen(window, &corner);
  plat::OffsetRect(&r, corner.x, corner.y);
  return r;
}

// What the X server shows of a rectangle of the screen.
std::vector<uint32_t> Grab(const RECT& r) {
  std::vector<uint32_t> pixels;
  if (!editortest::GrabXScreen(r.left, r.top, r.right - r.left, r.bottom - r.top, &pixels)) pixels.clear();
  return pixels;
}

// The share of pixels two grabs of one rectangle differ in (1 when either
// is missing).
double Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.empty() || a.size() != b.size()) return 1;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto channel = [](uint32_t p, int shift) { return int((p >> shift) & 0xFF); };
    for (int shift : {0, 8, 16})
      if (std::abs(channel(a[i], shift) - channel(b[i], shift)) > 8) {
        ++n;
        break;
      }
  }
  return double(n) / double(a.size());
}

// The window is shown as it was grabbed before, nothing over it.
void StillOnTop(const std::string& what, std::function<HWND()> window, std::shared_ptr<std::vector<uint32_t>> before) {
  Do(what + " still shown whole", [what, window, before] {
    const double changed = Changed(*before, Grab(ClientOnScreen(window())));
    Expect(changed < 0.03, what + ": " + std::to_string(int(changed * 100)) + "% of it changed");
  });
}

// How many windows lie above the window in the z-order.
int Height(HWND window) {
  int n = 0;
  for (HWND h = plat::GetWindow(window, GW_HWNDPREV); h && n < 1000; h = plat::GetWindow(h, GW_HWNDPREV)) ++n;
  return n;
}

// The visible window the window owns (its first in the z-order).
HWND OwnedBy(HWND owner) {
  for (HWND h = plat::GetWindow(owner, GW_HWNDFIRST); h; h = plat::GetWindow(h, GW_HWNDNEXT))
    if (plat::GetWindow(h, GW_OWNER) == owner && plat::IsWindowVisible(h)) return h;
  return nullptr;
}

void QuestWindowsOverEachOther() {
  auto quest = std::make_shared<HWND>(nullptr);
  auto prop = std::make_shared<HWND>(nullptr);
  auto box = std::make_shared<HWND>(nullptr);
  auto propShown = std::make_shared<std::vector<uint32_t>>();
  auto boxShown = std::make_shared<std::vector<uint32_t>>();
  // A point of the graph beside the property window, on no quest.
  auto besideProp = [quest, prop] {
    RECT view{}, p{};
    plat::GetWindowRect(editortest::QuestGraphView(*quest), &view);
    plat::GetWindowRect(*prop, &p);
    return POINT{std::min(p.right + 40, view.right - 30), view.bottom - 40};
  };
  XKey("Q", "q");
  QuestEditorShown(quest);
  DoubleClickTheFirstQuest(quest);
  Until("the property window", [quest, prop] { return (*prop = OwnedBy(*quest)) != nullptr; }, 50);
  Frames(5);
  Do("the property window as shown", [prop, propShown] { *propShown = Grab(ClientOnScreen(*prop)); });
  Do("a click on the graph beside it", [besideProp] { editortest::ClickAt(besideProp()); });
  Until("the quest editor active", [quest] { return plat::GetActiveWindow() == *quest; }, 30);
  Frames(5);
  Do("the property window above the quest editor",
     [quest, prop] { Expect(Height(*prop) < Height(*quest), "the property window is under the quest editor"); });
  StillOnTop("the property window", [prop] { return *prop; }, propShown);

  // A text the quest files cannot keep, refused by a box.
  Do("a click into the item box", [prop] { editortest::ClickAt(editortest::CentreOf(plat::GetDlgItem(*prop, kItemTaken))); });
  Until("the item box has the focus", [prop] { return plat::GetFocus() == plat::GetDlgItem(*prop, kItemTaken); }, 30);
  XType("a;b");
  Until("a;b typed", [prop] { return plat::GetWindowTextString(plat::GetDlgItem(*prop, kItemTaken)) == "a;b"; }, 30);
  Do("OK", [prop] { editortest::ClickAt(editortest::CentreOf(plat::GetDlgItem(*prop, kPropOk))); });
  Until("the box of the property window", [prop, box] {
    *box = hl::ActiveModalDialog();
    return *box && plat::GetWindow(*box, GW_OWNER) == *prop && !plat::IsWindowEnabled(*prop);
  }, 50);
  Frames(5);
  Do("the box as shown", [box, boxShown] { *boxShown = Grab(ClientOnScreen(*box)); });
  Do("a click on the graph again", [besideProp] { editortest::ClickAt(besideProp()); });
  Until("the quest editor active again", [quest] { return plat::GetActiveWindow() == *quest; }, 30);
  Frames(5);
  Do("the box above the property window above the quest editor", [quest, prop, box] {
    Expect(Height(*box) < Height(*prop) && Height(*prop) < Height(*quest), "the box or the property window is under");
  });
  StillOnTop("the box", [box] { return *box; }, boxShown);
  Do("a click on the disabled property window", [prop] {
    RECT r{};
    plat::GetWindowRect(*prop, &r);
    editortest::ClickAt(POINT{r.left + 20, r.bottom - 12});
  });
  Until("the box active", [box] { return plat::GetActiveWindow() == *box; }, 30);
  XKey("Enter on the box", "Return");
  Until("Enter answered the box", [prop] { return !hl::ActiveModalDialog() && plat::IsWindowEnabled(*prop); }, 30);
  Do("the property window's Cancel", [prop] { editortest::ClickAt(editortest::CentreOf(plat::GetDlgItem(*prop, kPropCancel))); });
  Until("the property window hidden", [prop] { return !plat::IsWindowVisible(*prop); }, 30);
  Do("the quest editor's Cancel", [quest] { editortest::ClickAt(editortest::CentreOf(plat::GetDlgItem(*quest, kQuestCancel))); });
  Until("the quest editor gone", [quest] { return !plat::IsWindowVisible(*quest) && !GlobalGraph->IsGDIMode(); }, 30);
}

// ---- The script ----

// The start of every run: the editor draws the demo map, and the pointer
// rests on its window.
void StartScript() {
  g_script = editortest::STEP_SCRIPT();
  g_script.StartOnTheDemoMap();
}

// The end of a run that leaves the editor open: its window closes without
// saving.
void CloseEditor() { g_script.CloseTheEditor(); }

// Runs the editor through the script built, and reports where it stopped
// and what failed.
void RunScript(const std::string& tree, const RUN& run) {
  EXPECT_EQ(editortest::RunEditorUnderSdl(tree, run.edition, Tick, run.fullScreen), 0);
  EXPECT_TRUE(g_script.Done()) << "the script stopped at: " << g_script.Stopped();
  for (const std::string& f : g_script.failures) ADD_FAILURE() << f;
}

std::string RunName(const ::testing::TestParamInfo<RUN>& info) { return info.param.name; }

class KeysUnderSdl : public editortest::UnderXPointer<::testing::TestWithParam<RUN>> {};

// The Map property dialog changes the map, and the question on closing
// asks about that change.
TEST_P(KeysUnderSdl, MapPropertyAndTheQuestionOnClosing) {
  StartScript();
  MapPropertyFromTheKeyboard();
  SaveChangesByTabAndEnter(GetParam().name);
  RunScript(tree_, GetParam());
}

// Shift+F, twice.
TEST_P(KeysUnderSdl, ShiftFTypesNoLetterIntoFindSprite) {
  StartScript();
  FindSpriteByShiftF();
  CloseEditor();
  RunScript(tree_, GetParam());
}

// Q, the quest editor, its property window and a box of it.
TEST_P(KeysUnderSdl, TheQuestEditorsWindowsStayAboveTheirOwners) {
  StartScript();
  QuestWindowsOverEachOther();
  CloseEditor();
  RunScript(tree_, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Editions, KeysUnderSdl, ::testing::ValuesIn(kRuns), RunName);

// The opens of a missing file: each case a group of them (its first run
// number the parameter), in one run of the editor.
class MissingFileUnderSdl : public editortest::UnderXPointer<::testing::TestWithParam<std::tuple<RUN, int>>> {};

TEST_P(MissingFileUnderSdl, EnterAnswersTheBoxEveryTime) {
  const auto [run, first] = GetParam();
  StartScript();
  for (int i = first; i < first + kMissingFileGroup; ++i)
    MissingFile(i, i == 1 ? "keys_file_dialog_sdl_" + std::string(run.name) + ".png" : "");
  CloseEditor();
  RunScript(tree_, run);
}

INSTANTIATE_TEST_SUITE_P(Editions, MissingFileUnderSdl,
                         ::testing::Combine(::testing::ValuesIn(kRuns),
                                            ::testing::Range(1, kMissingFileRuns + 1, kMissingFileGroup)),
                         [](const ::testing::TestParamInfo<std::tuple<RUN, int>>& info) {
                           const int first = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) + "_Runs" + std::to_string(first) + "To" +
                                  std::to_string(first + kMissingFileGroup - 1);
                         });

}  // namespace
