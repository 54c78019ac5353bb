// The editor's window procedure, headless: each command of its own reaches
// what it does, dialog commands find their procedure in the dialog table,
// the accelerators resolve as the menu shows them, the tool-tips come as
// code page 1251 bytes, and the pointer crossing into the control panel
// switches it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "editor/dialogs/dialog_table.h"
#include "editor/map_edit.h"
#include "editor/resources.h"
#include "engine/foundation/edition.h"
#include "engine/input/input.h"
#include "engine/render/graph.h"
#include "engine/world/sprite_collector.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/cursor.h"
#include "platform/win/dialog.h"
#include "platform/win/menu.h"
#include "platform/win/resources.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"
#include "tests/editor/editor_fixture.h"

namespace editortest {
namespace {

// Starts a headless editor, sends it commands or window messages, and reads the outcome back from
// edit flags, the object kind, menu and toolbar state, global counters or the log. The edition,
// the resources, the dialog table and the undo hooks are shared beyond a single test, so tests
// that need special ones set them up first and mostly before the editor starts. Tests that read
// the log for a command's traces call Finish first.
class EditorCommandTest : public EditorTest {
 protected:
  // Uses EXPECT rather than ASSERT because a fatal assertion can only return from a void function.
  // A failed start is therefore recorded with the log, and the test runs on.
  MAP_EDIT& Started() {
    MAP_EDIT& edit = StartEditor();
    EXPECT_TRUE(edit.IsStarted()) << FixedLog();
    return edit;
  }
};

// Counts the undo history's steps the commands ask for.
int g_undos = 0, g_redos = 0;

// Runs the whole table once per edition. The edition is set before the resources are loaded and
// the editor is started, so both see the right one.
TEST_F(EditorCommandTest, EachCommandOfTheEditorReachesWhatItDoes) {
  for (Edition edition : {Edition::First, Edition::Later}) {
    const bool later = edition == Edition::Later;
    SCOPED_TRACE(later ? "later edition" : "first edition");
    SetEdition(edition);
    ASSERT_TRUE(LoadEditorResources());
    MAP_EDIT& edit = Started();
    // Zeroed on each pass, since the undo and redo rows expect a count of exactly 1; without this
    // the second edition would find 2.
    g_undos = g_redos = 0;
    SavedUndoHooks keep;
    EditUndoHooks.Undo = [](MAP_EDIT&) { ++g_undos; };
    EditUndoHooks.Redo = [](MAP_EDIT&) { ++g_redos; };
    // Builds a row's arrange step in three stages: the flag is chosen when the table is made, its
    // old value is read just before the command, and the returned check compares afterwards. The
    // old value is captured by copy, so the check works whether the flag began on or off.
    auto flagToggles = [&edit](uint32_t flag) {
      return [&edit, flag](UINT) {
        const bool before = edit.TestEditFlag(flag);
        return [&edit, flag, before] { return edit.TestEditFlag(flag) != before; };
      };
    };
    // Tests for an absolute kind, so nothing has to be noted before the command.
    auto kindBecomes = [&edit](int kind) {
      return [&edit, kind](UINT) { return [&edit, kind] { return edit.GetKind() == kind; }; };
    };
    // The rows run in table order on one editor, and some lean on the row before: CMD_KIND_DUMMY
    // expects KIND_OBJECT because the preceding row selected it. Keep such neighbours together
    // when adding rows.
    struct Row {
      UINT command;
      UINT high;
      // Prepares the case and gives the check of its effect.
      std::function<std::function<bool()>(UINT)> arrange;
    } rows[] = {
        {CMD_QUEST_NOTIFY, CMD_QUEST_NOTIFY,
         [](UINT) {
           // GDI mode is entered here so that the command has something to end.
           GlobalGraph->EnterGDI();
           return [] { return !GlobalGraph->IsGDIMode(); };
         }},
        {CMD_EXIT, 0,
         [&edit](UINT) {
           // The command only has to post WM_CLOSE. The filter from WM_CLOSE to WM_CLOSE skips
           // other messages, and PM_REMOVE takes the message off the queue so that it can't close
           // the editor during later rows.
           return [&edit] {
             MSG msg;
             return plat::PeekMessage(&msg, edit.GetWindow(), WM_CLOSE, WM_CLOSE, PM_REMOVE);
           };
         }},
        {CMD_CELL_STEP, 0,
         [&edit, this](UINT) {
           // An offset other than zero, so that the check can see the command reset both parts.
           edit.SetCellOffset(2, 3);
           return [&edit, this] {
             return edit.TestEditFlag(EDIT_CELL_STEP) && edit.GetCellOffsetX() == 0 && edit.GetCellOffsetY() == 0 &&
                    (ButtonState(CMD_CELL_STEP) & TBSTATE_CHECKED);
           };
         }},
        {CMD_ODD_ROWS, 0, flagToggles(EDIT_ODD_ROWS)},
        {CMD_DELETE_MODE, 0, flagToggles(EDIT_DELETE)},
        {CMD_GROUND0, 0, flagToggles(EDIT_GROUND0)},
        {CMD_AIR_BRUSH, 0, flagToggles(EDIT_AIR_BRUSH)},
        {CMD_RANDOM_DIRECTION, 0, flagToggles(EDIT_RANDOM_DIR)},
        {CMD_RUN_TIME, 0, flagToggles(EDIT_RUN_TIME)},
        {CMD_CONTROL_PANEL, 0,
         [&edit, this](UINT) {
           // The toolbar button must agree with the flag in either direction. The masked state is
           // cast to bool first, because a bit mask compared directly with a bool would depend on
           // the bit's value.
           const bool before = edit.TestEditFlag(EDIT_CONTROL_PANEL);
           return [&edit, before, this] {
             const bool shown = edit.TestEditFlag(EDIT_CONTROL_PANEL);
             return shown != before && shown == bool(ButtonState(CMD_CONTROL_PANEL) & TBSTATE_CHECKED);
           };
         }},
        {CMD_KIND_TERRAIN, 0, kindBecomes(KIND_TERRAIN)},
        {CMD_KIND_UNIT, 0, kindBecomes(KIND_UNIT)},
        {CMD_KIND_AVIA, 0, kindBecomes(KIND_AVIA)},
        {CMD_KIND_MENU, 0, kindBecomes(KIND_MENU)},
        {CMD_KIND_RAILWAY, 0, kindBecomes(KIND_RAILWAY)},
        {CMD_KIND_ALL, 0, kindBecomes(later ? KIND_OTHER : KIND_ALL)},
        {CMD_KIND_OBJECT, 0, kindBecomes(KIND_OBJECT)},
        // Dummy has no type here: the kind stays.
        {CMD_KIND_DUMMY, 0, kindBecomes(KIND_OBJECT)},
        {CMD_NEW_GRID_Z, 0,
         [&edit](UINT) {
           // Raises the ground first, so that a height of 0 afterwards is the command's doing.
           edit.RaiseGridZ0(VECTOR3(40, 40, 30));
           return [&edit] { return edit.GetGridZ(VECTOR2(40, 40)) == 0.0f; };
         }},
        {CMD_CENTRE_MAP, 0,
         [&edit](UINT) {
           // Looks at the centre once to learn which view origin that gives, then goes back to the
           // corner so that the command has to make the move itself. The EXPECT_NE guards the
           // case: if both origins had the same x, a command that did nothing could pass.
           edit.LookAt(VECTOR2(0, 0), 0);
           const VECTOR2 before = *edit.GetViewOrigin();
           edit.LookAt(edit.GetSize() * 0.5f, 0);
           const VECTOR2 centred = *edit.GetViewOrigin();
           edit.LookAt(VECTOR2(0, 0), 0);
           EXPECT_NE(before.x, centred.x);
           return [&edit, centred] { return edit.GetViewOrigin()->x == centred.x && edit.GetViewOrigin()->y == centred.y; };
         }},
        {CMD_CENTRE_SCREEN, 0,
         [](UINT) {
           // Parks the pointer near the corner; both coordinates must change for the row to pass.
           plat::SetCursorPos(3, 4);
           return [] {
             POINT p{};
             plat::GetCursorPos(&p);
             return p.x != 3 && p.y != 4;
           };
         }},
        {CMD_UNDO, 0, [](UINT) { return [] { return g_undos == 1; }; }},
        {CMD_REDO, 0, [](UINT) { return [] { return g_redos == 1; }; }},
        {CMD_MAP_PANEL, 0,
         [&edit, later, this](UINT) {
           // In the later edition the flag must flip and the menu item must end up checked, so
           // this row expects the command to turn the panel on.
           const bool before = edit.TestEditFlag(EDIT_MAP_PANEL);
           return [&edit, later, before, this] {
             const bool checked =
                 plat::GetMenuState(plat::GetMenu(edit.GetWindow()), CMD_MAP_PANEL, MF_BYCOMMAND) & MF_CHECKED;
             // The first edition has no such command.
             return later ? edit.TestEditFlag(EDIT_MAP_PANEL) != before && checked
                          : edit.TestEditFlag(EDIT_MAP_PANEL) == before;
           };
         }},
    };
    // The order matters: arrange records the state before the command, and the check it returns
    // runs only after the command has been handled.
    for (Row& row : rows) {
      SCOPED_TRACE(row.command);
      std::function<bool()> check = row.arrange(row.command);
      Command(row.command, row.high);
      EXPECT_TRUE(check());
    }
    // The quest library's notification needs its high word too.
    GlobalGraph->EnterGDI();
    // With a high word of 0 the command must leave GDI mode on, so the test ends the mode itself
    // to balance its EnterGDI.
    Command(CMD_QUEST_NOTIFY, 0);
    EXPECT_TRUE(GlobalGraph->IsGDIMode());
    GlobalGraph->LeaveGDI();
    // Stands inside the loop because the next edition starts an editor of its own.
    Finish();
  }
}

// Two flags are switched on first, so that a command which clears flags is noticed as well as one
// that sets them. CMD_SCREENSHOT belongs here because it is the later edition that gives it an
// action.
TEST_F(EditorCommandTest, CommandsWithoutActionChangeNothing) {
  MAP_EDIT& edit = Started();
  edit.SetEditFlag(EDIT_GROUND0 | EDIT_ODD_ROWS, true);
  const uint32_t flags = edit.GetEditFlags();
  const VID* pointer = edit.GetPointerVid();
  for (UINT command : {CMD_HELP, CMD_RECALC_GRID_Z, CMD_INVISIBLE_OBJECT, CMD_REBUILD_GROUND, CMD_FIND_NEXT,
                       CMD_SCREENSHOT, CMD_UNUSED_VIDS}) {
    Command(command);
    EXPECT_EQ(edit.GetEditFlags(), flags) << command;
    EXPECT_EQ(edit.GetKind(), int(KIND_OBJECT)) << command;
    EXPECT_EQ(edit.GetPointerVid(), pointer) << command;
  }
  Finish();
  EXPECT_EQ(FixedLog().find("no dialog procedure"), std::string::npos) << "the later edition's dialog is not asked for";
}

// A dialog procedure that notes whether the renderer drew through GDI while
// it was up and ends at once.
int g_dialogsShown = 0;
// Overwritten at each showing, so it tells only about the latest dialog. It is a global because
// the plain dialog callback has no captures to carry it.
bool g_dialogInGdi = false;
// Ending the dialog from WM_INITDIALOG lets the modal call return without any input. Other
// messages return FALSE, which leaves them to the default handling.
INT_PTR NotingProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  ++g_dialogsShown;
  g_dialogInGdi = GlobalGraph && GlobalGraph->IsGDIMode();
  plat::EndDialog(dialog, 1);
  return TRUE;
}

TEST_F(EditorCommandTest, DialogCommandsRunTheirTablesProcedureOrLogTheMissingOne) {
  // Templates of the dialogs that later work supplies.
  std::string script(EditorResourceScript());
  // Adds a small dialog with one button for each name to the editor's own script. The combined set
  // is installed before the editor starts, so the menu and the other resources remain available.
  for (const char* name : {"APPABOUT", "CONVERTSPRITE", "SELECT_VID", "MAP_INFO", "CONVERT_STACK_LINE"})
    script += std::string("dialog ") + name + " 0 0 100 40\n  control defbutton 1 \"OK\" 10 10 40 14\nend\n";
  plat::ResourceSet set;
  std::string error;
  ASSERT_TRUE(plat::ParseResourceScript(script, "test", &set, &error)) << error;
  plat::SetResources(nullptr, std::move(set));
  MAP_EDIT& edit = Started();
  struct Case {
    UINT command;
    const char* templateName;
    bool gdi;  // shown through DoModal
  } cases[] = {
      {CMD_ABOUT, "APPABOUT", true},         {CMD_CONVERT_SPRITE, "CONVERTSPRITE", true},
      {CMD_SELECT_VID, "SELECT_VID", true},  {CMD_MAP_INFO, "MAP_INFO", true},
      {CMD_CONVERT_STACK_LINE, "CONVERT_STACK_LINE", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateName);
    // Each command is sent twice. The null procedure makes the first try take the logging path,
    // and the second try must show the dialog exactly once.
    RegisterEditorDialog(c.templateName, nullptr);
    Command(c.command);  // no procedure
    RegisterEditorDialog(c.templateName, NotingProc);
    g_dialogsShown = 0;
    Command(c.command);
    // The table outlives the test, so the procedure is taken out again before the results are
    // checked.
    ResetEditorDialogs();
    EXPECT_EQ(g_dialogsShown, 1);
    EXPECT_EQ(g_dialogInGdi, c.gdi);
    EXPECT_FALSE(GlobalGraph->IsGDIMode()) << "GDI mode ends with the dialog";
  }
  (void)edit;
  Finish();
  const std::string log = FixedLog();
  // The log is read once, after Finish, and must hold a line for each template from its first try.
  for (const Case& c : cases)
    EXPECT_NE(log.find(std::string("MAP_EDIT: no dialog procedure for ") + c.templateName), std::string::npos) << log;
}

TEST_F(EditorCommandTest, LaterEditionIgnoresTheAboutBoxAndTakesAScreenshot) {
  SetEdition(Edition::Later);
  ASSERT_TRUE(LoadEditorResources());
  MAP_EDIT& edit = Started();
  // A working procedure is registered so that a count of 0 means the command was ignored, not that
  // the dialog had nothing to run.
  RegisterEditorDialog("APPABOUT", NotingProc);
  g_dialogsShown = 0;
  Command(CMD_ABOUT);
  ResetEditorDialogs();
  EXPECT_EQ(g_dialogsShown, 0);
  Command(CMD_SCREENSHOT);
  (void)edit;
  Finish();
  int pictures = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path() + "/Screens")) {
    const std::string name = e.path().filename().string();
    // The time of the shot varies, so only the shape is compared: 10 characters of date, a space,
    // 8 of time and 4 of extension make 23. Colons are not allowed in Windows file names.
    EXPECT_EQ(name.size(), std::string("2026-12-15 12h05m33.bmp").size()) << name;
    EXPECT_EQ(name.find(':'), std::string::npos) << name;
    ++pictures;
  }
  EXPECT_EQ(pictures, 1);
  EXPECT_NE(FixedLog().find("SaveScreenShot(Screens\\"), std::string::npos) << FixedLog();
}

TEST(ScreenShotNameTest, TimeColonsBecomeHoursAndMinutesMarks) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026. Day 5 and
  // minute 5 also show that single digits are padded to 05.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 5;
  t.tm_hour = 12;
  t.tm_min = 5;
  t.tm_sec = 33;
  EXPECT_STREQ(ScreenShotName(t).c_str(), "Screens\\2026-12-05 12h05m33.bmp");
}

TEST_F(EditorCommandTest, AcceleratorsResolveAsTheMenuShowsThem) {
  MAP_EDIT& edit = Started();
  HACCEL table = plat::LoadAccelerators(nullptr, "AppAccel");
  ASSERT_NE(table, nullptr);
  // F3 opens a file: the first of its two entries wins.
  static UINT received = 0;
  WNDCLASSA wc;
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_COMMAND) received = LOWORD(wp);
    return plat::DefWindowProc(w, m, wp, lp);
  };
  wc.lpszClassName = "accel-probe";
  ASSERT_TRUE(plat::RegisterClass(wc));
  // A bare window receives the key, so CMD_OPEN is merely noted and no file dialog opens.
  HWND probe = plat::CreateWindowEx(0, "accel-probe", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  MSG f3{probe, WM_KEYDOWN, VK_F3, 0, 0, {}};
  EXPECT_TRUE(plat::TranslateAccelerator(probe, table, &f3));
  EXPECT_EQ(received, CMD_OPEN);
  plat::DestroyWindow(probe);

  // A greyed menu item blocks its key: Backspace undoes only while Undo is
  // enabled.
  g_undos = 0;
  SavedUndoHooks keep;
  EditUndoHooks.Undo = [](MAP_EDIT&) { ++g_undos; };
  MSG back{edit.GetWindow(), WM_KEYDOWN, VK_BACK, 0, 0, {}};
  plat::TranslateAccelerator(edit.GetWindow(), table, &back);
  EXPECT_EQ(g_undos, 1);
  // Only the menu item's state differs between the two tries with the same message, so a count
  // that stays at 1 shows that the greyed item stopped the key.
  plat::EnableMenuItem(plat::GetMenu(edit.GetWindow()), CMD_UNDO, MF_BYCOMMAND | MF_GRAYED);
  plat::TranslateAccelerator(edit.GetWindow(), table, &back);
  EXPECT_EQ(g_undos, 1);
}

// The expected texts are written as hex escapes so that they don't depend on the source file's
// encoding. Code page 1251 takes one byte for a Cyrillic letter where UTF-8 takes two, so a
// converted text would fail the comparison.
TEST_F(EditorCommandTest, ToolTipsAreTheStringTablesBytes) {
  MAP_EDIT& edit = Started();
  const struct {
    UINT command;
    std::string bytes;
  } cases[] = {
      {CMD_SAVE, "'F2' - \xD1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xE5\x20\xF2\xE5\xEA\xF3\xF9\xE5\xE9\x20\xEA\xE0\xF0\xF2\xFB"},
      {CMD_OPEN, "'F3' - Load new map file, or load additional file"},
      {CMD_REDO, "Redo"},
      {CMD_KIND_TERRAIN, ""},  // no string: an empty text
      {CMD_CONTROL_PANEL, "'`' - \xE2\xEA\xEB\xFE\xF7\xE5\xED\xE8\xE5/\xE2\xFB\xEA\xEB\xFE\xF7\xE5\xED\xE8\xE5 "
                          "\xE2\xF1\xEF\xEE\xEC\xEE\xE3\xE0\xF2\xE5\xEB\xFC\xED\xEE\xE9 \xEF\xE0\xED\xE5\xEB\xE8 "
                          "\xF3\xEF\xF0\xE0\xE2\xEB\xE5\xED\xE8\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::ToolbarTooltip(edit.GetToolbar(), int(c.command)), c.bytes) << c.command;
  // The map property dialog's hint is in the same table.
  char hint[64] = {};
  // LoadString returns the number of characters copied and 0 for a missing string, so any positive
  // result proves the entry exists.
  EXPECT_GT(plat::LoadString(nullptr, 1031, hint, sizeof hint), 0);
}

TEST_F(EditorCommandTest, PointerOverThePanelEnablesItAndLeavingReturnsTheFocus) {
  MAP_EDIT& edit = Started();
  HWND panel = plat::CreateWindowEx(0, WC_STATICA, "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, edit.GetWindow(), nullptr,
                                    nullptr, nullptr);
  ASSERT_NE(panel, nullptr);
  edit.SetControlPanel(panel);
  // Disabled beforehand, so that the first message has to enable it.
  plat::EnableWindow(panel, false);
  RECT window{};
  plat::GetWindowRect(edit.GetWindow(), &window);
  // WM_NCHITTEST carries screen coordinates, hence the window's corner is added. The input must
  // take it off again: with the window at 200 and the viewport's right edge at 600, x is sent as
  // 805 and read back as 605.
  const int rightOfView = int(window.left + GlobalGraph->GetViewportRight()) + 5;
  const int belowTop = int(window.top + GlobalGraph->GetViewportTop()) + 7;
  plat::SendMessage(edit.GetWindow(), WM_NCHITTEST, 0, MAKELPARAM(WORD(rightOfView), WORD(belowTop)));
  EXPECT_TRUE(plat::IsWindowEnabled(panel));
  EXPECT_EQ(edit.GetInput().GetMousePos().x, GlobalGraph->GetViewportRight() + 5);
  EXPECT_EQ(edit.GetInput().GetMousePos().y, GlobalGraph->GetViewportTop() + 7);
  // The panel takes the focus while it is enabled, so that leaving it has a focus to give back.
  plat::SetFocus(panel);
  // Back over the map: disabled, and the focus goes back to the main window.
  plat::SendMessage(edit.GetWindow(), WM_NCHITTEST, 0, MAKELPARAM(WORD(window.left + 100), WORD(belowTop)));
  EXPECT_FALSE(plat::IsWindowEnabled(panel));
  EXPECT_EQ(plat::GetFocus(), edit.GetWindow());
  // Above the viewport's top counts as the map too.
  plat::SendMessage(edit.GetWindow(), WM_NCHITTEST, 0, MAKELPARAM(WORD(rightOfView), WORD(window.top + 1)));
  // The x is the one that enabled the panel before, but the y is one pixel below the window's top.
  // The panel is already disabled here, so this checks that x alone doesn't enable it again.
  EXPECT_FALSE(plat::IsWindowEnabled(panel));
  // The editor lets go of the panel before the window is destroyed, so it keeps no handle to a
  // dead window.
  edit.SetControlPanel(nullptr);
  plat::DestroyWindow(panel);
}

// The rows share one sprite and build on each other. Key 219 adds the step to both y and z, and
// 221 takes it off again: from (100, 10) to (101, 11) and back, then with Shift to (190, 100) and
// back. The last two rows must leave it where it is.
TEST_F(EditorCommandTest, CtrlBracketsMoveTheSelectionInTacticMode) {
  MAP_EDIT& edit = Started();
  SPRITE* s = edit.CreateSprite(edit.GetVid(VID_UNIT), VECTOR3(100, 100, 10), DIRECTION(0), nullptr);
  ASSERT_NE(s, nullptr);
  edit.GetSelection().AddUnique(s);
  struct Case {
    bool tactic, ctrl, shift;
    WPARAM key;
    VECTOR3 at;
  } cases[] = {
      {true, true, false, 219, VECTOR3(100, 101, 11)},
      {true, true, false, 221, VECTOR3(100, 100, 10)},
      {true, true, true, 219, VECTOR3(100, 190, 100)},  // the big Z step, 90
      {true, true, true, 221, VECTOR3(100, 100, 10)},
      {false, true, false, 219, VECTOR3(100, 100, 10)},  // not outside tactic mode
      {true, false, false, 219, VECTOR3(100, 100, 10)},  // not without Ctrl
  };
  for (const Case& c : cases) {
    edit.SetEditFlag(EDIT_TACTIC, c.tactic);
    INPUT& input = edit.GetInput();
    // Both modifiers are pressed or released for every row, so none stays down from the row
    // before. They are set on the input object because the key message itself carries only the
    // bracket key.
    c.ctrl ? input.Press(33, 1) : input.Release(33, 1);
    c.shift ? input.Press(34, 1) : input.Release(34, 1);
    edit.WndProc(edit.GetWindow(), WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(s->GetCoor().y, c.at.y) << c.key << " ctrl " << c.ctrl << " shift " << c.shift;
    EXPECT_EQ(s->GetCoor().z, c.at.z);
  }
  // The selection still points to the sprite, so it is emptied before the sprite is deleted.
  edit.GetSelection().Clear();
  delete s;
}

}  // namespace
}  // namespace editortest
