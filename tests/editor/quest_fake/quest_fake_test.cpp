// The editor's binding of the quest library, against stand-ins that write
// down every call (fake_lorewright.cpp). This program runs from a folder of
// its own; each case puts the stand-in it needs there under the library's
// name, or none at all, and the editor loads what it finds beside the program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "editor/dialogs/act_names.h"
#include "editor/dialogs/line_editors.h"
#include "editor/map_edit.h"
#include "editor/quest_binding.h"
#include "editor/resources.h"
#include "engine/foundation/dlg_item.h"
#include "engine/foundation/error_log.h"
#include "engine/render/graph.h"
#include "engine/world/act.h"
#include "platform/base/dynamic_library.h"
#include "platform/base/paths.h"
#include "platform/win/headless/headless.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"
#include "tests/editor/editor_fixture.h"
#include "tests/editor/quest_frames.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

// The library's place beside this program.
std::string LibraryBesideProgram() { return plat::ModuleDir() + "/" + kQuestLibraryFile; }

// Counts the lines of a text that hold the piece.
int CountLines(const std::string& text, const std::string& piece) {
  std::istringstream in(text);
  int n = 0;
  // Lines are counted, not hits: a line that holds the piece twice adds one, and a last line
  // without a newline counts too.
  for (std::string line; std::getline(in, line);)
    if (line.find(piece) != std::string::npos) ++n;
  return n;
}

std::string Hex(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

// Pieces of the editor's log lines, matched as substrings by CountLines. The case that expects
// silence looks for all three.
constexpr const char* kLoadReport = "Load liblorewright.so";
constexpr const char* kNoCreateReport = "Couldn't get the GetProcAddress(CreateNew_qLorewrightMainWnd)";
constexpr const char* kCreateReport = "Couldn't create the CreateWnd for Lorewright";

class QuestFakeTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    record_ = dir_.path() + "/record.txt";
    setenv("GWTEST_QUEST_RECORD", record_.c_str(), 1);
  }
  void TearDown() override {
    // The base ends first, with the link and the variable still in place, so a library let go
    // during that step can still write its record.
    EditorTest::TearDown();
    Use(nullptr);
    unsetenv("GWTEST_QUEST_RECORD");
  }
  // Puts the stand-in of that kind beside the program; null: none.
  static void Use(const char* kind) {
    std::error_code ec;
    // The error code keeps a missing file from throwing. Removing a link leaves its target alone,
    // and the name must be free or create_symlink throws.
    fs::remove(LibraryBesideProgram(), ec);
    if (kind) fs::create_symlink(plat::ModuleDir() + "/" + kind + "/" + kQuestLibraryFile, LibraryBesideProgram());
  }
  MAP_EDIT& Started(const char* kind) {
    // The link has to be there before StartEditor, because the library is loaded during the start
    // and not at the first use.
    Use(kind);
    MAP_EDIT& edit = StartEditor();
    // EXPECT and not ASSERT: an ASSERT returns without a value, which a function that returns a
    // reference cannot do.
    EXPECT_TRUE(edit.IsStarted()) << FixedLog();
    return edit;
  }
  // The stand-in's lines so far.
  std::vector<std::string> Record() const {
    std::vector<std::string> lines;
    if (!dir_.Exists("record.txt")) return lines;
    std::istringstream in(dir_.Read("record.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static bool InGdi() { return questtest::InGdiMode(); }
  bool FrameDrawn() { return questtest::FrameDrawn(Edit()); }
  bool MapStandsStill() { return questtest::MapStandsStill(Edit()); }
  // A plain window that stands for the action-line editor.
  HWND LineEditor() {
    WNDCLASSA wc;
    wc.lpfnWndProc = plat::DefWindowProc;
    wc.lpszClassName = "LineEditorStandIn";
    // The window class outlives one case when several run in the same process, so it is registered
    // only the first time.
    if (!plat::GetClassInfo(nullptr, wc.lpszClassName, nullptr)) plat::RegisterClass(wc);
    return plat::CreateWindowEx(0, wc.lpszClassName, "Action line", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                Edit().GetWindow(), nullptr, nullptr, nullptr);
  }

  std::string record_;
};

TEST_F(QuestFakeTest, TheMenuOpensTheWindowOwnedByTheEditorAndTheNotificationEndsGdiMode) {
  MAP_EDIT& edit = Started("recording");
  ASSERT_TRUE(edit.GetLorewrightModule());
  // The one line comes from the library's constructor. A second "load" or an export called during
  // the start would make the lists differ.
  EXPECT_EQ(Record(), std::vector<std::string>{"load"}) << "loaded once, nothing called at start-up";
  Command(CMD_QUEST_EDITOR);
  EXPECT_TRUE(InGdi());
  EXPECT_TRUE(MapStandsStill()) << "while the quest editor is open";
  ASSERT_EQ(Record().size(), 2u);
  EXPECT_EQ(Record()[1], "create instance=program line=process parent=" + Hex(edit.GetWindow()));
  HWND window = plat::FindWindow("FakeLorewright", nullptr);
  ASSERT_TRUE(window);
  // For a popup window GetParent gives the owner. It is therefore the editor's window here
  // although IsChild is false.
  EXPECT_EQ(plat::GetParent(window), edit.GetWindow());
  EXPECT_FALSE(plat::IsChild(edit.GetWindow(), window));
  // Another high word is no notification.
  Command(CMD_QUEST_NOTIFY, 1);
  EXPECT_TRUE(InGdi());
  Command(CMD_QUEST_NOTIFY, CMD_QUEST_NOTIFY);
  EXPECT_FALSE(InGdi());
  EXPECT_TRUE(FrameDrawn());
  Finish();
  for (const char* report : {kLoadReport, kNoCreateReport, kCreateReport})
    EXPECT_EQ(CountLines(FixedLog(), report), 0) << report;
}

TEST_F(QuestFakeTest, WithoutTheCreateExportEachPressIsReportedAndThePickDoesNothing) {
  MAP_EDIT& edit = Started("no_create");
  // The library counts as loaded although an export is missing. The lack shows up only when the
  // export is asked for, hence one report for each press below.
  ASSERT_TRUE(edit.GetLorewrightModule());
  Command(CMD_QUEST_EDITOR);
  EXPECT_FALSE(InGdi());
  Command(CMD_QUEST_EDITOR);
  EXPECT_FALSE(InGdi());
  HWND dialog = LineEditor();
  EXPECT_FALSE(PickQuest(edit.GetLorewrightModule(), dialog));
  EXPECT_FALSE(InGdi());
  // Only the load is recorded: neither the two presses nor the pick reached another export, such
  // as the one for picking mode.
  EXPECT_EQ(Record(), std::vector<std::string>{"load"});
  Finish();
  EXPECT_EQ(CountLines(FixedLog(), kNoCreateReport), 2) << "one per press, none from the pick:\n" << FixedLog();
}

TEST_F(QuestFakeTest, ACreateThatGivesNoWindowIsReportedAndTheEditorDrawsOn) {
  MAP_EDIT& edit = Started("create_fails");
  ASSERT_TRUE(FrameDrawn());
  Command(CMD_QUEST_EDITOR);
  EXPECT_FALSE(InGdi());
  EXPECT_TRUE(FrameDrawn());
  // The pick's create is not reported, and leaves GDI mode as well; without
  // a window there is nothing to put in picking mode.
  HWND dialog = LineEditor();
  EXPECT_FALSE(PickQuest(edit.GetLorewrightModule(), dialog));
  EXPECT_FALSE(InGdi());
  EXPECT_TRUE(FrameDrawn());
  // Two create lines with different parents, the editor for the menu and the dialog for the pick.
  // No "pick mode" follows, since the pick stops when it gets no window.
  const std::vector<std::string> want{"load", "create instance=program line=process parent=" + Hex(edit.GetWindow()),
                                      "create instance=program line=process parent=" + Hex(dialog)};
  EXPECT_EQ(Record(), want);
  Finish();
  // Create failed twice but is reported once: the menu's failure is logged, the pick's is not.
  EXPECT_EQ(CountLines(FixedLog(), kCreateReport), 1) << FixedLog();
}

TEST_F(QuestFakeTest, ThePickOpensTheWindowForTheLineEditorInPickingModeAndTurnsThePickIntoTheLine) {
  MAP_EDIT& edit = Started("recording");
  HMODULE module = edit.GetLorewrightModule();
  HWND dialog = LineEditor();
  // The wanted line is var1, var2, var3, code and selectAction. Only ACT_SET_QUEST keeps its code
  // and leaves selectAction null; 0, -1 and codes close to ACT_SET_QUEST all turn into
  // ACT_WHILE_NOT_QUEST and name that action.
  struct Case {
    int selected;
    QUEST_LINE_PICK want;
  } cases[] = {
      {ACT_SET_QUEST, {7, 3, 0, ACT_SET_QUEST, nullptr}},
      {ACT_WHILE_NOT_QUEST, {7, 3, 0, ACT_WHILE_NOT_QUEST, "ACT_WHILE_NOT_QUEST"}},
      {0, {7, 3, 0, ACT_WHILE_NOT_QUEST, "ACT_WHILE_NOT_QUEST"}},
      {ACT_SET_QUEST - 1 - 1, {7, 3, 0, ACT_WHILE_NOT_QUEST, "ACT_WHILE_NOT_QUEST"}},
      {ACT_SET_QUEST + 1, {7, 3, 0, ACT_WHILE_NOT_QUEST, "ACT_WHILE_NOT_QUEST"}},
      {-1, {7, 3, 0, ACT_WHILE_NOT_QUEST, "ACT_WHILE_NOT_QUEST"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    const size_t before = Record().size();
    ASSERT_TRUE(PickQuest(module, dialog));
    EXPECT_TRUE(InGdi());
    QUEST_LINE_PICK line;
    // A value that no pick gives, so the 0 expected below proves that var3 is overwritten and not
    // just left alone.
    line.var3 = 99;
    ASSERT_TRUE(TakePickedQuest(module, c.selected, &line));
    EXPECT_FALSE(InGdi());
    EXPECT_EQ(line.var1, c.want.var1);
    EXPECT_EQ(line.var2, c.want.var2);
    EXPECT_EQ(line.var3, 0);
    EXPECT_EQ(line.code, c.want.code);
    EXPECT_STREQ(line.selectAction, c.want.selectAction);
    const std::vector<std::string> all = Record();
    const std::vector<std::string> want{"create instance=program line=process parent=" + Hex(dialog), "pick mode",
                                        "custom data"};
    // Each round adds exactly three lines. The first round starts at 1, after "load", and ends at
    // 4; checking the size first keeps the range below within the list.
    ASSERT_EQ(all.size(), before + 3);
    EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), want);
  }
  // The rule itself, with other numbers.
  const QUEST_LINE_PICK zero = QuestLineFromPick(ACT_SET_QUEST, 0, 0);
  EXPECT_EQ(zero.var1, 0);
  EXPECT_EQ(zero.code, ACT_SET_QUEST);
  const QUEST_LINE_PICK other = QuestLineFromPick(33, 12, 40);
  EXPECT_EQ(other.var1, 12);
  EXPECT_EQ(other.var2, 40);
  EXPECT_EQ(other.code, ACT_WHILE_NOT_QUEST);
}

TEST_F(QuestFakeTest, WithoutThePickingExportsThoseStepsAreSkippedAndGdiModeStillEnds) {
  MAP_EDIT& edit = Started("bare");
  HMODULE module = edit.GetLorewrightModule();
  HWND dialog = LineEditor();
  // This kind can create the window but has no export for picking mode. The pick still succeeds,
  // because only the window is required.
  ASSERT_TRUE(PickQuest(module, dialog));
  EXPECT_TRUE(InGdi());
  QUEST_LINE_PICK line;
  line.var1 = 5;
  line.var3 = 9;
  // Without the export that gives the numbers the result is false and the line is untouched, yet
  // GDI mode ends, or the map would stay still.
  EXPECT_FALSE(TakePickedQuest(module, ACT_SET_QUEST, &line));
  EXPECT_FALSE(InGdi());
  EXPECT_EQ(line.var1, 5) << "the line stays as it was";
  EXPECT_EQ(line.var3, 9);
  const std::vector<std::string> want{"load", "create instance=program line=process parent=" + Hex(dialog)};
  EXPECT_EQ(Record(), want);
  // Without a library both do nothing.
  EXPECT_FALSE(PickQuest(nullptr, dialog));
  EXPECT_FALSE(InGdi());
  // GDI mode is entered by hand because the refused pick above never entered it. This shows that
  // TakePickedQuest leaves it even with a null module.
  GlobalGraph->EnterGDI();
  EXPECT_FALSE(TakePickedQuest(nullptr, ACT_SET_QUEST, &line));
  EXPECT_FALSE(InGdi());
}

TEST_F(QuestFakeTest, AtExitTheWindowIsForgottenThenTheLibraryUnloadedBeforeTheSettingsAreWritten) {
  // The stored step is 4 before the start and 12 is set only in the running editor. The delete
  // export reads the store: 4 there and 12 after Finish means that the settings were written after
  // the library was let go.
  Store().SetInt("GridLineX", 4);
  MAP_EDIT& edit = Started("recording");
  Command(CMD_QUEST_EDITOR);
  HWND window = plat::FindWindow("FakeLorewright", nullptr);
  ASSERT_TRUE(window);
  edit.SetGridSteps(12, 5);
  Finish();
  EXPECT_FALSE(plat::IsWindow(window));
  const std::vector<std::string> record = Record();
  // The four lines are load, create, delete and unload, in that order. Delete has to come before
  // unload, since its code goes with the library.
  ASSERT_EQ(record.size(), 4u);
  EXPECT_EQ(record[2], "delete GridLineX=4") << "the settings are not written yet";
  EXPECT_EQ(record[3], "unload");
  EXPECT_EQ(Store().GetInt("GridLineX", 0), 12);
  for (const std::string& line : record) EXPECT_EQ(line.find("top most"), std::string::npos) << line;
}

TEST_F(QuestFakeTest, WithoutTheLibraryBesideTheProgramOneReportAndTheMenuDoesNothing) {
  // None at all, and one only in the working folder (the data tree).
  for (bool inWorkingFolder : {false, true}) {
    SCOPED_TRACE(inWorkingFolder);
    // This copy would run if the loader searched the working folder, and its constructor would
    // then write to the record, which must stay empty.
    if (inWorkingFolder)
      fs::copy_file(plat::ModuleDir() + "/recording/" + kQuestLibraryFile, dir_.path() + "/" + kQuestLibraryFile,
                    fs::copy_options::overwrite_existing);
    // Both rounds log to the same file, so the first round's report would otherwise be counted
    // again in the second.
    fs::remove(dir_.path() + "/logs/error.log");
    MAP_EDIT& edit = Started(nullptr);
    EXPECT_FALSE(edit.GetLorewrightModule());
    Command(CMD_QUEST_EDITOR);
    EXPECT_FALSE(InGdi());
    EXPECT_TRUE(FrameDrawn());
    Finish();
    EXPECT_TRUE(Record().empty()) << "nothing of a library ran";
    const std::string log = FixedLog();
    EXPECT_EQ(CountLines(log, kLoadReport), 1) << log;
    // The search is case-sensitive and finds the library's file name. One of the two lines is the
    // load report counted just above.
    EXPECT_EQ(CountLines(log, "lorewright"), 2) << "the report and the loader's reason:\n" << log;
    // The loader's reason, with the one place it looked.
    EXPECT_NE(log.find(LibraryBesideProgram()), std::string::npos) << log;
  }
}

// ---- "Sel quest" of the action-line editor ----

constexpr int kSelQuest = 1113, kLineCode = 1057, kLineVars[3] = {1007, 1008, 1009};

// The texts of the three number fields in the order var1, var2, var3, as the dialog shows them at
// that moment.
std::vector<std::string> LineFields(HWND dialog) {
  std::vector<std::string> fields;
  for (int id : kLineVars) fields.push_back(DLG_EDIT(dialog, id).GetItemText().c_str());
  return fields;
}

TEST_F(QuestFakeTest, SelQuestOpensThePickerOverTheLineEditorAndThePickFillsTheLine) {
  ASSERT_TRUE(LoadEditorResources());
  MAP_EDIT& edit = Started("recording");
  struct Case {
    int code;
    int want;
  } cases[] = {
      {ACT_MOVE, ACT_WHILE_NOT_QUEST},
      {ACT_SET_QUEST, ACT_SET_QUEST},
      {ACT_WHILE_NOT_QUEST, ACT_WHILE_NOT_QUEST},
      {ACT_PATROL, ACT_WHILE_NOT_QUEST},  // not offered: no row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const size_t before = Record().size();
    HWND lineEditor = nullptr;
    // The handler is set before EditStackLine because that call returns only when the dialog has
    // closed. The handler plays the whole session and closes it with OK; it also keeps the
    // dialog's handle, which the record check needs later.
    plat::headless::OnNextModalDialog([this, &lineEditor](HWND dialog) {
      lineEditor = dialog;
      EXPECT_FALSE(InGdi());
      EXPECT_TRUE(plat::headless::Click(dialog, kSelQuest));
      EXPECT_TRUE(InGdi()) << "while the quest editor is open";
      HWND window = plat::FindWindow("FakeLorewright", nullptr);
      ASSERT_TRUE(window);
      EXPECT_EQ(plat::GetParent(window), dialog);
      // Another high word is no notification.
      plat::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(CMD_QUEST_NOTIFY, 1), 0);
      EXPECT_TRUE(InGdi());
      // Opening the picker and a wrong high word leave the fields alone; the numbers arrive only
      // with the full notification.
      EXPECT_EQ(LineFields(dialog), (std::vector<std::string>{"1", "2", "3"}));
      plat::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(CMD_QUEST_NOTIFY, CMD_QUEST_NOTIFY), 0);
      EXPECT_FALSE(InGdi());
      EXPECT_EQ(LineFields(dialog), (std::vector<std::string>{"7", "3", "0"}));
      EXPECT_TRUE(plat::headless::Click(dialog, IDOK));
    });
    ACT line(c.code, 1, 2, 3);
    EXPECT_EQ(EditStackLine(edit.GetWindow(), line, nullptr), 1);
    // OK carries the fields back into the caller's line: 1, 2, 3 became 7, 3, 0, and the code
    // changed unless it was ACT_SET_QUEST.
    EXPECT_EQ(line, ACT(c.want, 7, 3, 0));
    const std::vector<std::string> all = Record();
    const std::vector<std::string> want{"create instance=program line=process parent=" + Hex(lineEditor),
                                        "pick mode", "custom data"};
    ASSERT_EQ(all.size(), before + 3);
    EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), want);
  }
}

TEST_F(QuestFakeTest, SelQuestDoesNothingWithoutTheLibraryAndWithoutThePickingExportsOnlyEndsGdiMode) {
  ASSERT_TRUE(LoadEditorResources());
  // The cast gives both list elements the type const char*; a bare nullptr next to a string would
  // leave the list without a common type.
  for (const char* kind : {static_cast<const char*>(nullptr), "bare"}) {
    SCOPED_TRACE(kind ? kind : "none");
    MAP_EDIT& edit = Started(kind);
    plat::headless::OnNextModalDialog([this, kind](HWND dialog) {
      EXPECT_TRUE(plat::headless::Click(dialog, kSelQuest));
      // The "bare" kind has the create export, so its window opens and GDI mode starts; with no
      // library the button changes nothing.
      EXPECT_EQ(InGdi(), kind != nullptr);
      if (kind) plat::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(CMD_QUEST_NOTIFY, CMD_QUEST_NOTIFY), 0);
      EXPECT_FALSE(InGdi());
      EXPECT_EQ(LineFields(dialog), (std::vector<std::string>{"1", "2", "3"}));
      EXPECT_EQ(SelectedActCode(dialog, kLineCode), ACT_SET_DIALOG);
      EXPECT_TRUE(plat::headless::Click(dialog, IDOK));
    });
    ACT line(ACT_SET_DIALOG, 1, 2, 3);
    EXPECT_EQ(EditStackLine(edit.GetWindow(), line, nullptr), 1);
    EXPECT_EQ(line, ACT(ACT_SET_DIALOG, 1, 2, 3));
    // Each round starts an editor of its own with another library, so this one has to end first.
    Finish();
  }
  const std::vector<std::string> record = Record();
  // A lower bound, because ending the editor adds lines of its own after the create. The round
  // without a library wrote nothing, so the first line belongs to "bare".
  ASSERT_GE(record.size(), 2u);
  EXPECT_EQ(record[0], "load") << "nothing without the library";
  EXPECT_EQ(record[1].rfind("create ", 0), 0u);
  for (const std::string& line : record) EXPECT_EQ(line.find("custom data"), std::string::npos) << line;
}

// ---- The program itself, without the library beside it ----

int g_tick = 0;
// Plays the user in the child process. Ticks count only once the editor, its log and its window
// exist. The app is made active at 2, the menu item is chosen at 3, and at 5 the state is logged
// and the window is asked to close.
void UserTick(HWND, UINT, UINT_PTR, DWORD) {
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  if (!edit || !ErrorLog || !edit->GetWindow()) return;
  ++g_tick;
  if (g_tick == 2) plat::headless::SwitchApp(true);
  if (g_tick == 3) plat::headless::ChooseMenuItem(edit->GetWindow(), CMD_QUEST_EDITOR);
  if (g_tick == 5) {
    // The log is the way back to the parent case, which searches for this text and reads the
    // number after it; change both together.
    ErrorLog->Log("test: GDI mode %s, %i frames drawn", GlobalGraph->IsGDIMode() ? "on" : "off",
                  edit->GetDrawnFrames());
    plat::PostMessage(edit->GetWindow(), WM_CLOSE, 0, 0);
  }
}

// Run by the case below in a process of its own (the OpenGL driver's threads
// of earlier cases would not survive a fork): the program in the tree that
// the environment names, its exit code as this process's.
TEST(QuestProgramTest, RunsTheProgramWhenAsked) {
  const char* tree = std::getenv("GWTEST_PROGRAM_TREE");
  if (!tree) GTEST_SKIP() << "run by TheDemoTreeRunsAndExitsCleanlyWithALibraryOnlyInItsFolder";
  // Ends the process at once with the program's own exit code, so the test framework's result
  // cannot replace it.
  std::_Exit(programtest::RunProgramHere(tree, UserTick));
}

TEST(QuestProgramTest, TheDemoTreeRunsAndExitsCleanlyWithALibraryOnlyInItsFolder) {
  const char* demo = std::getenv("GW_DEMO_TREE");
  ASSERT_TRUE(demo && fs::exists(fs::path(demo) / "objects.res")) << "the built demo tree (GW_DEMO_TREE)";
  std::error_code ec;
  fs::remove(LibraryBesideProgram(), ec);
  gwtest::TempDir dir;
  const std::string tree = dir.path() + "/demo";
  // The child works on a copy, so its log and settings files do not touch the built tree. The log
  // that came with the copy is removed below, or its lines would be counted.
  fs::copy(demo, tree, fs::copy_options::recursive);
  fs::create_directories(tree + "/logs");
  fs::remove(tree + "/logs/error.log");
  // The real library, in the data tree only.
  fs::copy_file(plat::ModuleDir() + "/../" + kQuestLibraryFile, tree + "/" + kQuestLibraryFile);
  const gwtest::ChildResult r = gwtest::RunChild(
      plat::ModulePath(), {"--gtest_filter=QuestProgramTest.RunsTheProgramWhenAsked"}, {"GWTEST_PROGRAM_TREE=" + tree});
  // A child ended by a signal has no exit code, so this is checked before the code is read.
  ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  const std::string log = dir.Read("demo/logs/error.log");
  EXPECT_EQ(CountLines(log, kLoadReport), 1) << log;
  const size_t at = log.find("test: GDI mode off, ");
  ASSERT_NE(at, std::string::npos) << "Q did nothing:\n" << log;
  // "test: GDI mode off, " is 20 characters long, so the number of frames starts at that offset.
  EXPECT_GT(std::atoi(log.c_str() + at + 20), 0) << "the editor drew";
}

}  // namespace
}  // namespace editortest
