// The menus and message boxes from the keyboard: the editor on the demo map
// in a real SDL window under a virtual X server, its keys typed and its
// pointer moved through the X server's test extension, as a person's
// keyboard and mouse would (tests/editor/sdl/x_pointer.h). Each edition, the
// first in a window and the later in full screen:
// - the File menu opened with a click and closed by Escape, and at once
//   (after none up to 80 ms) a click on the toolbar's All: the menu is
//   closed and the click taken, three times;
// - the File menu opened with a click, then Right (the Edit menu), Left,
//   Right, Down to "Find..." (the picture "menu_keys_sdl_<edition>.png" is
//   left beside the program) and Enter: the Find sprite dialog comes; the
//   File menu again, and N chooses "New map";
// while a menu is open the window behind hears none of these keys;
// - Alt+Down drops down a list of Convert Sprite, Escape closes it;
// - the control panel's slots, each with a type: the first clicked, then
//   Right and Left move the focus, the check and the current type;
// - a placed sprite, then Run time when the copy before it cannot be
//   written: Enter answers the box's default, No, and the map does not run;
//   then, over the open File menu, Alt+F4, and N answers "Save changes to
//   ...?" with No: the editor ends and the map file is as it was.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/map_edit.h"
#include "engine/foundation/registry.h"
#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/menu.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/demo_under_sdl.h"
#include "tests/editor/sdl/script_steps.h"
#include "tests/editor/sdl/step_script.h"
#include "tests/editor/sdl/x_pointer.h"

namespace {

namespace hl = plat::headless;

// The demo's oak: the current type before each round.
constexpr int kOak = 26;
// Convert Unit's first list, and the control panel's first slot.
constexpr int kFirstList = 1057;
constexpr int kFirstSlot = 1092;
// The pauses between Escape and the click on All, in milliseconds.
constexpr int kPauses[] = {0, 30, 80};

MAP_EDIT* Editor() { return editortest::STEP_SCRIPT::Editor(); }

editortest::STEP_SCRIPT& g_script = editortest::TheScript();

using namespace editortest::steps;
using editortest::kRuns;
using editortest::RUN;

// ---- What the window behind hears ----

// The editor's window procedure, wrapped: it counts the keys pressed and the
// characters typed that reach the window.
WNDPROC g_editorProc = nullptr;
int g_keysToWindow = 0;

LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_CHAR || msg == WM_SYSCHAR) ++g_keysToWindow;
  return g_editorProc(hwnd, msg, wParam, lParam);
}

// Whether a menu of the menu bar is open, as the interface draws it.
bool MenuOpen() { return ImGui::GetCurrentContext() && ImGui::GetCurrentContext()->OpenPopupStack.Size > 0; }

// The File menu opened with a click on its name, and drawn; from then on
// the window behind is to hear no key.
void OpenFileMenu(const std::string& n) {
  Do("a click on File" + n, [] {
    RECT r{};
    plat::GetWindowRect(Editor()->GetWindow(), &r);
    XClickAt(POINT{r.left + 20, r.top + 10});
  });
  Until("the File menu open" + n, MenuOpen, 30);
  Frames(3);
  Do("count the keys from here" + n, [] { g_keysToWindow = 0; });
}

void NoKeyToTheWindow(const std::string& n) {
  Do("the window behind heard no key" + n, [n] {
    Expect(g_keysToWindow == 0, std::to_string(g_keysToWindow) + " keys reached the window behind the menu" + n);
  });
}

int AllKind() { return IsLaterEdition() ? KIND_OTHER : KIND_ALL; }

// ---- The script ----

void StartScript() {
  g_script = editortest::STEP_SCRIPT();
  Until("the editor draws the demo map", [] { return plat::sdl::FramesShown() >= 5; });
  Do("the pointer rests on the window; its keys are counted", [] {
    RECT r{};
    plat::GetWindowRect(Editor()->GetWindow(), &r);
    editortest::MoveXPointer((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    HWND window = Editor()->GetWindow();
    g_editorProc = reinterpret_cast<WNDPROC>(plat::GetWindowLongPtr(window, GWLP_WNDPROC));
    plat::SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc));
  });
  Frames(3);
}

void EscapeThenAClick(int round, int pauseMs) {
  const std::string n = " (round " + std::to_string(round) + ", " + std::to_string(pauseMs) + " ms)";
  Do("Object is the kind" + n, [] { Editor()->SetCurrentVid(Editor()->GetVid(kOak), KIND_OBJECT); });
  Frames(2);
  OpenFileMenu(n);
  Do("Escape, then a click on All" + n, [pauseMs] {
    PressX("Escape");
    if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    XClickAt(editortest::STEP_SCRIPT::ToolbarButtonPoint(CMD_KIND_ALL));
  });
  Until("the menu closed" + n, [] { return !MenuOpen(); }, 20);
  NoKeyToTheWindow(n);
  // On a loaded machine the server's events may reach the window some
  // frames later.
  Until("the click on All taken" + n, [] {
    return Editor()->GetKind() == AllKind() &&
           plat::SendMessage(Editor()->GetToolbar(), TB_ISBUTTONCHECKED, CMD_KIND_ALL, 0) == TRUE;
  }, 30);
}

// The number of Down presses that light an item of the Edit menu opened by
// the keys, with its first item lit: each lights the next that is no
// separator.
int DownsTo(UINT command) {
  const std::vector<plat::MenuItemView> items = plat::GetMenuItems(plat::GetSubMenu(plat::GetMenu(Editor()->GetWindow()), 1));
  int downs = 0;
  for (const plat::MenuItemView& it : items) {
    if (it.flags & MF_SEPARATOR) continue;
    if (it.id == command) return downs;
    ++downs;
  }
  return -1;
}

void ArrowsEnterAndALetter() {
  OpenFileMenu(" (arrows)");
  XKey("Right: the Edit menu", "Right");
  XKey("Left: File again", "Left");
  XKey("Right: Edit again", "Right");
  Do("Down to Find...", [] {
    const int downs = DownsTo(CMD_FIND_BY_NAME);
    Expect(downs >= 0, "no Find... in the Edit menu");
    for (int i = 0; i < downs; ++i) PressX("Down");
  });
  Frames(3);
  KeepPicture("the picture of the lit item", [] {
    return std::string("menu_keys_sdl_") + (IsLaterEdition() ? "LaterEdition" : "FirstEdition") + ".png";
  });
  XKey("Enter", "Return");
  Until("the Find sprite dialog", [] {
    HWND top = hl::ActiveModalDialog();
    return top && plat::GetWindowTextString(top) == "Find sprite";
  }, 30);
  Do("the menu closed", [] { Expect(!MenuOpen(), "the menu is still open over the dialog"); });
  NoKeyToTheWindow(" (arrows)");
  XKey("Escape on the dialog", "Escape");
  Until("the dialog closed", [] { return hl::ActiveModalDialog() == nullptr; }, 30);
  Frames(3);

  OpenFileMenu(" (a letter)");
  XKey("N: New map", "n");
  Until("the New map dialog", [] { return hl::ActiveModalDialog() != nullptr; }, 30);
  NoKeyToTheWindow(" (a letter)");
  XKey("Escape on the dialog", "Escape");
  Until("the dialog closed", [] { return hl::ActiveModalDialog() == nullptr; }, 30);
  Frames(3);
}

// Alt+Down drops down the first list of Convert Sprite; Escape closes the
// list, and then the dialog.
void AltDownOnAList() {
  Do("Convert Unit", [] { plat::PostMessage(Editor()->GetWindow(), WM_COMMAND, MAKEWPARAM(CMD_CONVERT_SPRITE, 0), 0); });
  auto dialog = std::make_shared<HWND>(nullptr);
  Until("Convert Unit shown", [dialog] {
    *dialog = hl::ActiveModalDialog();
    return *dialog != nullptr;
  }, 30);
  Frames(3);
  Do("the focus on its first list", [dialog] { plat::SetFocus(plat::GetDlgItem(*dialog, kFirstList)); });
  Do("Alt+Down", [] {
    editortest::PressXKey("Alt_L", true);
    PressX("Down");
    editortest::PressXKey("Alt_L", false);
  });
  Until("the list dropped down", [dialog] {
    return plat::SendDlgItemMessage(*dialog, kFirstList, CB_GETDROPPEDSTATE, 0, 0) == TRUE;
  }, 30);
  Frames(2);
  XKey("Escape on the list", "Escape");
  Until("the list closed, the dialog still there", [dialog] {
    return hl::ActiveModalDialog() == *dialog &&
           plat::SendDlgItemMessage(*dialog, kFirstList, CB_GETDROPPEDSTATE, 0, 0) == FALSE;
  }, 30);
  XKey("Escape on the dialog", "Escape");
  Until("the dialog closed", [] { return hl::ActiveModalDialog() == nullptr; }, 30);
}

// The control panel's slots with two types, the first clicked, then Right
// and Left: the focus and the check move, and the slot's type is current.
void TheArrowsOnTheSlots() {
  auto types = std::make_shared<std::vector<int>>();
  Do("two types in the first two slots, the panel shown", [types] {
    for (int n = 1; n < MAX_VID && types->size() < 2; ++n)
      if (Editor()->IsVidLoaded(n)) types->push_back(n);
    Expect(types->size() == 2, "the demo has fewer than two types");
    for (size_t i = 0; i < types->size(); ++i)
      SettingsRegistry->SetInt(STRING(("CustomVid" + std::to_string(i)).c_str()), (*types)[i]);
    // The panel reads its slots when it opens.
    if (Editor()->GetControlPanel()) plat::SendMessage(Editor()->GetWindow(), WM_COMMAND, CMD_CONTROL_PANEL, 0);
    plat::SendMessage(Editor()->GetWindow(), WM_COMMAND, CMD_CONTROL_PANEL, 0);
    Expect(Editor()->GetControlPanel() != nullptr, "no control panel");
  });
  Frames(3);
  Do("a click on the first slot", [] {
    RECT r{};
    plat::GetWindowRect(plat::GetDlgItem(Editor()->GetControlPanel(), kFirstSlot), &r);
    XClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  });
  const auto at = [types](int slot) {
    return [types, slot] {
      HWND panel = Editor()->GetControlPanel();
      const VID* pointer = Editor()->GetPointerVid();
      return plat::GetFocus() == plat::GetDlgItem(panel, kFirstSlot + slot) &&
             plat::IsDlgButtonChecked(panel, kFirstSlot + slot) == BST_CHECKED &&
             plat::IsDlgButtonChecked(panel, kFirstSlot + 1 - slot) == BST_UNCHECKED && pointer &&
             types->size() == 2 && pointer->Number == (*types)[size_t(slot)];
    };
  };
  Until("the first slot's type current", at(0), 30);
  XKey("Right", "Right");
  Until("the focus, the check and the type on the second slot", at(1), 30);
  XKey("Left", "Left");
  Until("the focus, the check and the type on the first slot again", at(0), 30);
}

void TheBoxesDefaultAndLetters() {
  // A sprite placed with a click changes the map.
  Do("Object is the kind", [] { Editor()->SetCurrentVid(Editor()->GetVid(kOak), KIND_OBJECT); });
  Frames(2);
  Do("a click into the view", [] {
    RECT r{};
    plat::GetWindowRect(Editor()->GetWindow(), &r);
    XClickAt(POINT{r.left + 300, r.top + 300});
  });
  Until("the map marked changed", [] {
    char name[512] = {};
    plat::GetMenuString(plat::GetMenu(Editor()->GetWindow()), CMD_MAP_NAME, name, sizeof name, MF_BYCOMMAND);
    const std::string text = name;
    return !text.empty() && text.back() == '*';
  }, 50);
  Do("Run time", [] { plat::PostMessage(Editor()->GetWindow(), WM_COMMAND, MAKEWPARAM(41113, 0), 0); });
  auto box = std::make_shared<HWND>(nullptr);
  Until("the question whether to run", [box] {
    *box = hl::ActiveModalDialog();
    return *box && plat::GetWindowTextString(plat::GetDlgItem(*box, -1)).find("Run it all the same?") != std::string::npos;
  }, 50);
  Frames(3);
  Do("the focus on No", [] {
    Expect(plat::GetDlgCtrlID(plat::GetFocus()) == IDNO, "the focus is on " + std::to_string(plat::GetDlgCtrlID(plat::GetFocus())));
  });
  XKey("Enter", "Return");
  Until("the box answered", [] { return hl::ActiveModalDialog() == nullptr; }, 30);
  Frames(3);
  Do("the map does not run", [] { Expect(!Editor()->IsRunTime(), "Enter answered Yes: the map runs"); });
  // Alt closes a menu open, and Alt+F4 is still the window's.
  OpenFileMenu(" (Alt+F4)");
  Do("Alt+F4", [] {
    editortest::PressXKey("Alt_L", true);
    PressX("F4");
    editortest::PressXKey("Alt_L", false);
  });
  Until("the question on closing", [] {
    HWND top = hl::ActiveModalDialog();
    return top && plat::GetWindowTextString(plat::GetDlgItem(top, -1)).rfind("Save changes to", 0) == 0;
  }, 30);
  Frames(3);
  Do("the last step", [] { g_script.closing = true; });
  XKey("N: No", "n");
}

class MenuKeysUnderSdl : public editortest::UnderXPointer<::testing::TestWithParam<RUN>> {};

TEST_P(MenuKeysUnderSdl, EscapeClosesTheMenuItsKeysAreItsOwnAndTheBoxAnswersItsDefault) {
  const RUN run = GetParam();
  // The copy kept before Run time cannot be written where a folder has its name.
  std::filesystem::create_directories(tree_ + "/maps/autosave.map/held");
  std::string before;
  ASSERT_TRUE(plat::ReadWholeFile(tree_ + "/maps/demo.map", before));
  StartScript();
  int round = 0;
  for (int pause : kPauses) EscapeThenAClick(++round, pause);
  ArrowsEnterAndALetter();
  AltDownOnAList();
  TheArrowsOnTheSlots();
  TheBoxesDefaultAndLetters();
  EXPECT_EQ(editortest::RunEditorUnderSdl(tree_, run.edition, Tick, run.fullScreen), 0);
  EXPECT_TRUE(g_script.Done()) << "the script stopped at: " << g_script.Stopped();
  for (const std::string& f : g_script.failures) ADD_FAILURE() << f;
  std::string after;
  EXPECT_TRUE(plat::ReadWholeFile(tree_ + "/maps/demo.map", after));
  EXPECT_TRUE(after == before) << "N on the question on closing saved the map";
}

INSTANTIATE_TEST_SUITE_P(Editions, MenuKeysUnderSdl, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<RUN>& info) { return std::string(info.param.name); });

}  // namespace
