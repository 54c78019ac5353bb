// The keyboard in dialogs, through the message queue as a user's keys come:
// Tab and Shift+Tab through the tab stops, Enter and Escape, the arrows in a
// group, the keys of edits and combo boxes' edit fields, message boxes and
// the layer's own file dialog.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/controls_impl.h"
#include "platform/win/filedialog.h"
#include "platform/win/resources.h"
#include "platform/win/window_impl.h"
#include "tests/support/temp_dir.h"
#include "tests/win/win_fixture.h"

using namespace plat;
using wintest::WinTest;

// A named namespace: these helpers share a translation unit with the other
// tests of the folder in a unity build.
namespace dialogkeys {

const char* kKeysScript = R"(
dialog KEYS 10 10 220 140
  caption "Keys"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME
  font 8 "MS Sans Serif"
  control edit 100 "hero" 8 8 100 12
  control static -1 "Level" 8 22 40 8
  control edit 101 "read" 8 32 40 12 ES_READONLY
  control edit 102 "off" 52 32 40 12 WS_DISABLED
  control autoradio 103 "Low" 8 48 40 10 WS_GROUP
  control autoradio 104 "Mid" 50 48 40 10
  control autoradio 105 "High" 92 48 40 10
  control listbox 106 "" 8 62 60 40 WS_GROUP
  control combobox 107 "" 72 62 60 60 CBS_DROPDOWN
  control autocheckbox 108 "Sound" 72 80 60 10
  control defbutton 1 "OK" 160 8 50 14
  control button 2 "Cancel" 160 26 50 14
  control button 109 "Apply" 160 44 50 14
end
dialog ONLY_OK 10 10 100 40
  caption "Only OK"
  style WS_POPUP WS_CAPTION DS_MODALFRAME
  control edit 100 "" 8 8 40 12
  control defbutton 1 "OK" 52 8 40 14
end
)";

// What the dialog's procedure saw: the command that ended it.
int g_ended = 0;

INT_PTR KeysProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      CheckRadioButton(dlg, 103, 105, 104);
      for (const char* s : {"one", "two", "three"}) SendDlgItemMessage(dlg, 106, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      SendDlgItemMessage(dlg, 106, LB_SETCURSEL, 0, 0);
      for (const char* s : {"fast", "slow"}) SendDlgItemMessage(dlg, 107, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == 109)) {
        g_ended = LOWORD(wParam);
        EndDialog(dlg, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

// A key as the user presses it: a virtual key with its modifiers, or
// characters typed.
struct KEY {
  int vk = 0;
  bool shift = false;
  bool ctrl = false;
  const char* chars = nullptr;
};
KEY Key(int vk) { return KEY{vk}; }
KEY ShiftKey(int vk) { return KEY{vk, true}; }
KEY CtrlKey(int vk) { return KEY{vk, false, true}; }
KEY Typed(const char* text) { return KEY{0, false, false, text}; }

void PressKeys(const std::vector<KEY>& keys) {
  for (const KEY& k : keys) {
    if (k.chars)
      headless::TypeChars(k.chars);
    else
      headless::PressKey(k.vk, k.shift, k.ctrl);
    headless::PumpMessages();
  }
}

int FocusId() { return GetDlgCtrlID(GetFocus()); }

class DialogKeysTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    ResourceSet set;
    std::string error;
    ASSERT_TRUE(ParseResourceScript(kKeysScript, "keys.rc", &set, &error)) << error;
    SetResources(nullptr, std::move(set));
    g_ended = 0;
    main_ = MakeWindow();
  }
  // Runs KEYS with the script; the dialog's result.
  INT_PTR RunKeys(const std::function<void(HWND)>& script) {
    headless::OnNextModalDialog(script);
    return DialogBoxParam(nullptr, "KEYS", main_, KeysProc, 0);
  }
  HWND main_ = nullptr;
};

TEST_F(DialogKeysTest, TabAndShiftTabFollowTheTabStopsInTheirOrder) {
  std::vector<int> forward, backward;
  RunKeys([&](HWND) {
    forward.push_back(FocusId());
    for (int i = 0; i < 9; ++i) {
      PressKeys({Key(VK_TAB)});
      forward.push_back(FocusId());
    }
    for (int i = 0; i < 9; ++i) {
      PressKeys({ShiftKey(VK_TAB)});
      backward.push_back(FocusId());
    }
  });
  // The disabled edit and the labels are passed; of the radio buttons only
  // the checked one is a tab stop. The last wraps to the first.
  EXPECT_EQ(forward, (std::vector<int>{100, 101, 104, 106, 107, 108, 1, 2, 109, 100}));
  EXPECT_EQ(backward, (std::vector<int>{109, 2, 1, 108, 107, 106, 104, 101, 100}));
}

TEST_F(DialogKeysTest, EnterEscapeAndTheArrowsInAGroup) {
  struct CASE {
    const char* what;
    std::vector<KEY> keys;
    INT_PTR result;
  } cases[] = {
      {"Enter in an edit presses the default button", {Key(VK_RETURN)}, IDOK},
      {"Enter on a push button presses that one", {ShiftKey(VK_TAB), Key(VK_RETURN)}, 109},
      {"Enter on a check box presses the default button", {ShiftKey(VK_TAB), ShiftKey(VK_TAB), ShiftKey(VK_TAB),
                                                            ShiftKey(VK_TAB), Key(VK_RETURN)}, IDOK},
      {"Escape is Cancel", {Key(VK_ESCAPE)}, IDCANCEL},
      {"Space clicks the focused button", {ShiftKey(VK_TAB), ShiftKey(VK_TAB), Key(VK_SPACE)}, IDCANCEL},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunKeys([&](HWND) { PressKeys(c.keys); }), c.result);
  }

  // The arrows move the focus and the check within the radio group, round
  // from its last to its first.
  std::vector<int> focus;
  std::vector<UINT> checked;
  RunKeys([&](HWND dlg) {
    PressKeys({Key(VK_TAB), Key(VK_TAB)});
    for (int vk : {VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP}) {
      PressKeys({Key(vk)});
      focus.push_back(FocusId());
      checked.push_back(IsDlgButtonChecked(dlg, FocusId()));
    }
    PressKeys({Key(VK_ESCAPE)});
  });
  EXPECT_EQ(focus, (std::vector<int>{105, 103, 105, 104}));
  EXPECT_EQ(checked, (std::vector<UINT>(4, BST_CHECKED)));

  // A dialog without a Cancel button hears Escape as IDCANCEL all the same.
  headless::OnNextModalDialog([](HWND) { PressKeys({Key(VK_ESCAPE)}); });
  EXPECT_EQ(DialogBoxParam(nullptr, "ONLY_OK", main_,
                           [](HWND dlg, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
                             if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
                               EndDialog(dlg, LOWORD(wParam) == IDCANCEL && !GetDlgItem(dlg, IDCANCEL) ? 7 : 0);
                               return TRUE;
                             }
                             return msg == WM_INITDIALOG;
                           },
                           0),
            7);
}

TEST_F(DialogKeysTest, TheListMovesWithTheArrowsAndTheDefaultFollowsTheFocus) {
  RunKeys([](HWND dlg) {
    HWND list = GetDlgItem(dlg, 106);
    EXPECT_EQ(win::DefaultButtonId(dlg), IDOK);
    PressKeys({Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_DOWN), Key(VK_DOWN)});
    EXPECT_EQ(FocusId(), 106);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    PressKeys({Key(VK_UP), Key(VK_HOME)});
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    // On a push button Enter presses that one; off it, the default again.
    PressKeys({ShiftKey(VK_TAB), ShiftKey(VK_TAB), ShiftKey(VK_TAB), ShiftKey(VK_TAB), ShiftKey(VK_TAB)});
    EXPECT_EQ(FocusId(), 2);
    EXPECT_EQ(win::DefaultButtonId(dlg), IDCANCEL);
    PressKeys({Key(VK_TAB), Key(VK_TAB)});
    EXPECT_EQ(win::DefaultButtonId(dlg), IDOK);
    PressKeys({Key(VK_ESCAPE)});
  });
}

// Keys that arrive together, as a backend delivers a frame's events: each
// goes to the control that has the focus when it is read, so the keys after
// a Tab reach the control the Tab moved to.
TEST_F(DialogKeysTest, KeysTypedAheadGoToTheControlFocusedWhenEachIsRead) {
  struct CASE {
    const char* what;
    int from;  // the control focused first
    std::function<void()> keys;
    int focus;   // the control focused after
    UINT sound;  // and the check box's state
  } cases[] = {
      {"Shift+Tab from the check box, then Z", 108,
       [] {
         headless::PressKey(VK_TAB, true);
         headless::TypeChars("Z");
       },
       107, BST_UNCHECKED},
      {"Tab from the edit, then letters", 100,
       [] {
         headless::PressKey(VK_TAB);
         headless::TypeChars("zed");
       },
       101, BST_UNCHECKED},
      {"Tab from the combo box, then Space", 107,
       [] {
         headless::PressKey(VK_TAB);
         headless::PressKey(VK_SPACE);
       },
       108, BST_CHECKED},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    int focus = 0;
    std::string edit, combo;
    UINT sound = 99;
    RunKeys([&](HWND dlg) {
      SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, c.from)), TRUE);
      headless::PumpMessages();
      ASSERT_EQ(FocusId(), c.from);
      // Queued together, read after.
      c.keys();
      headless::PumpMessages();
      focus = FocusId();
      edit = GetWindowTextString(GetDlgItem(dlg, 100));
      combo = GetWindowTextString(GetDlgItem(dlg, 107));
      sound = IsDlgButtonChecked(dlg, 108);
      PressKeys({Key(VK_ESCAPE)});
    });
    EXPECT_EQ(focus, c.focus);
    EXPECT_EQ(edit, "hero") << "the edit had the focus when the keys were queued";
    EXPECT_EQ(combo, c.focus == 107 ? "Z" : "");
    EXPECT_EQ(sound, c.sound);
  }
}

// The dialog's push buttons as the dialog manager styles them: the push
// button with the focus is the default push button (style and dialog
// code), the dialog's default loses the style meanwhile and takes it back
// when the focus goes to a control that is not a push button; DM_SETDEFID
// moves the style to the new default. Exactly one button has it.
TEST_F(DialogKeysTest, TheDefaultPushButtonFollowsTheFocusAndTheDefaultId) {
  // The buttons that are default push buttons by their style, and by their
  // dialog code; the two must agree.
  auto defaults = [](HWND dlg) {
    std::vector<int> styled, coded;
    for (int id : {IDOK, IDCANCEL, 109}) {
      HWND b = GetDlgItem(dlg, id);
      if ((GetWindowLongPtr(b, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) styled.push_back(id);
      const LRESULT code = SendMessage(b, WM_GETDLGCODE, 0, 0);
      if (code & DLGC_DEFPUSHBUTTON) coded.push_back(id);
      EXPECT_NE(code & DLGC_DEFPUSHBUTTON ? 1 : 0, code & DLGC_UNDEFPUSHBUTTON ? 1 : 0) << id;
    }
    EXPECT_EQ(styled, coded);
    return styled;
  };
  using Ids = std::vector<int>;
  Ids atStart, onApply, onCancel, onCheck, afterSetDef, setDefOnButton, backToEdit, clicked;
  LRESULT defId = 0;
  const INT_PTR result = RunKeys([&](HWND dlg) {
    atStart = defaults(dlg);
    PressKeys({ShiftKey(VK_TAB)});
    EXPECT_EQ(FocusId(), 109);
    onApply = defaults(dlg);
    PressKeys({ShiftKey(VK_TAB)});
    onCancel = defaults(dlg);
    PressKeys({ShiftKey(VK_TAB), ShiftKey(VK_TAB)});
    EXPECT_EQ(FocusId(), 108);
    onCheck = defaults(dlg);
    // A new default id, the focus on the check box: Apply is the default.
    SendMessage(dlg, DM_SETDEFID, 109, 0);
    defId = SendMessage(dlg, DM_GETDEFID, 0, 0);
    afterSetDef = defaults(dlg);
    // On Cancel, Cancel stays the default until the focus leaves it.
    SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDCANCEL)), TRUE);
    SendMessage(dlg, DM_SETDEFID, IDOK, 0);
    setDefOnButton = defaults(dlg);
    PressKeys({Key(VK_TAB), Key(VK_TAB)});
    EXPECT_EQ(FocusId(), 100);
    backToEdit = defaults(dlg);
    // A button pressed with the mouse takes the focus, and the style.
    SendMessage(GetDlgItem(dlg, IDCANCEL), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    clicked = defaults(dlg);
    SendMessage(GetDlgItem(dlg, IDCANCEL), WM_LBUTTONUP, 0, 0);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(atStart, Ids{IDOK});
  EXPECT_EQ(onApply, Ids{109});
  EXPECT_EQ(onCancel, Ids{IDCANCEL});
  EXPECT_EQ(onCheck, Ids{IDOK});
  EXPECT_EQ(defId, static_cast<LRESULT>(MAKELONG(109, DC_HASDEFID)));
  EXPECT_EQ(afterSetDef, Ids{109});
  EXPECT_EQ(setDefOnButton, Ids{IDCANCEL});
  EXPECT_EQ(backToEdit, Ids{IDOK});
  EXPECT_EQ(clicked, Ids{IDCANCEL});
}

TEST_F(DialogKeysTest, TheKeysOfAnEdit) {
  struct CASE {
    const char* what;
    std::vector<KEY> keys;
    const char* text;
    DWORD selStart, selEnd;
  } cases[] = {
      {"Tab into it selects its text: typing replaces it", {Typed("zed")}, "zed", 3, 3},
      {"End, then Backspace takes the last character", {Key(VK_END), Key(VK_BACK)}, "her", 3, 3},
      {"Home, then Delete takes the first", {Key(VK_HOME), Key(VK_DELETE)}, "ero", 0, 0},
      {"Backspace takes the selection", {Key(VK_BACK)}, "", 0, 0},
      {"Shift+Left from the end selects back", {Key(VK_END), ShiftKey(VK_LEFT), ShiftKey(VK_LEFT)}, "hero", 2, 4},
      {"Shift+Home, then typing replaces the selection", {Key(VK_END), Key(VK_LEFT), ShiftKey(VK_HOME), Typed("z")}, "zo", 1, 1},
      {"Ctrl+A selects everything after a caret was put", {Key(VK_RIGHT), CtrlKey('A')}, "hero", 0, 4},
      {"Ctrl+Left and Ctrl+Right go by words", {Typed("big red hero"), CtrlKey(VK_LEFT), CtrlKey(VK_LEFT), ShiftKey(VK_END)},
       "big red hero", 4, 12},
      {"Right moves the caret; Shift+Right extends the selection", {Key(VK_HOME), Key(VK_RIGHT), ShiftKey(VK_RIGHT), ShiftKey(VK_RIGHT)},
       "hero", 1, 3},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    DWORD a = 99, b = 99;
    RunKeys([&](HWND dlg) {
      EXPECT_EQ(FocusId(), 100);
      PressKeys(c.keys);
      text = GetWindowTextString(GetDlgItem(dlg, 100));
      SendDlgItemMessage(dlg, 100, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
      PressKeys({Key(VK_ESCAPE)});
    });
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(a, c.selStart);
    EXPECT_EQ(b, c.selEnd);
  }
}

TEST_F(DialogKeysTest, AComboBoxsEditFieldTakesTheEditKeys) {
  std::string text;
  RunKeys([&](HWND dlg) {
    HWND combo = GetDlgItem(dlg, 107);
    // Tab to it, a name typed, Home, Delete; End, Shift+Left and a letter
    // over the selection; then Ctrl+A and a name over it all.
    PressKeys({Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Typed("brisk"), Key(VK_HOME), Key(VK_DELETE)});
    EXPECT_EQ(GetWindowTextString(combo), "risk");
    PressKeys({Key(VK_END), ShiftKey(VK_LEFT), Typed("K")});
    EXPECT_EQ(GetWindowTextString(combo), "risK");
    PressKeys({Key(VK_LEFT), CtrlKey('A'), Typed("calm")});
    text = GetWindowTextString(combo);
    // Down still picks from the list.
    PressKeys({Key(VK_DOWN)});
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
    PressKeys({Key(VK_ESCAPE)});
  });
  EXPECT_EQ(text, "calm");
}

TEST(CaretAfterKeyTest, MovesInLinesAndWords) {
  const std::string text = "ab cd\r\nefgh\r\n\r\nij";
  struct CASE {
    int caret, vk;
    bool ctrl, multi;
    int to;
  } cases[] = {
      {0, VK_LEFT, false, true, 0},       {5, VK_RIGHT, false, true, 7},   {7, VK_LEFT, false, true, 5},
      {9, VK_HOME, false, true, 7},       {9, VK_END, false, true, 11},    {9, VK_HOME, true, true, 0},
      {9, VK_END, true, true, 17},        {4, VK_DOWN, false, true, 11},   {9, VK_UP, false, true, 2},
      {9, VK_DOWN, false, true, 13},      {13, VK_DOWN, false, true, 15},  {16, VK_DOWN, false, true, 17},
      {1, VK_UP, false, true, 0},         {4, VK_RIGHT, true, true, 7},    {7, VK_LEFT, true, true, 3},
      {9, VK_END, false, false, 17},      {9, VK_UP, false, false, -1},    {9, VK_NEXT, false, true, -1},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(win::CaretAfterKey(text, c.caret, c.vk, c.ctrl, c.multi), c.to)
        << "caret " << c.caret << " key " << c.vk << (c.ctrl ? " ctrl" : "") << (c.multi ? " multi" : "");
}

TEST_F(DialogKeysTest, AMessageBoxIsAnsweredByTabTheArrowsAndEnter) {
  struct CASE {
    const char* what;
    std::vector<KEY> keys;
    int answer;
  } cases[] = {
      {"Enter answers the first button", {Key(VK_RETURN)}, IDYES},
      {"Tab, Tab, Enter answers the third", {Key(VK_TAB), Key(VK_TAB), Key(VK_RETURN)}, IDCANCEL},
      {"Right moves along the buttons", {Key(VK_RIGHT), Key(VK_RETURN)}, IDNO},
      {"Left from the first goes round to the last, never onto the text", {Key(VK_LEFT), Key(VK_RETURN)}, IDCANCEL},
      {"Escape is Cancel", {Key(VK_TAB), Key(VK_ESCAPE)}, IDCANCEL},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> defaults;
    headless::OnNextModalDialog([&](HWND box) {
      defaults.push_back(win::DefaultButtonId(box));
      PressKeys(c.keys);
    });
    EXPECT_EQ(win::RunMessageBoxDialog(main_, "Save changes to demo.map?", "Box", MB_YESNOCANCEL), c.answer);
    EXPECT_EQ(defaults, std::vector<int>{IDYES});
  }
}

TEST_F(DialogKeysTest, TheFileDialogsNameBoxHasTheKeyboardAndEnterIsOk) {
  gwtest::TempDir dir;
  std::ofstream(dir.path() + "/level.map") << "map";
  char file[256] = "old.map";
  OPENFILENAMEA ofn;
  ofn.hwndOwner = main_;
  ofn.lpstrFilter = "Maps\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  const std::string folder = dir.path();
  ofn.lpstrInitialDir = folder.c_str();
  ofn.Flags = OFN_FILEMUSTEXIST;

  // Open: the name box has the focus, its text selected; a name typed
  // replaces it and Enter is OK.
  DWORD a = 99, b = 99;
  headless::ShowOwnFileDialog();
  headless::OnNextModalDialog([&](HWND dlg) {
    EXPECT_EQ(FocusId(), 101);
    SendDlgItemMessage(dlg, 101, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    PressKeys({Typed("level.map"), Key(VK_RETURN)});
  });
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 7u);  // "old.map"
  EXPECT_EQ(std::string(file), folder + "/level.map");

  // A missing file: Enter gives its box (answered here by the test's
  // message boxes) and the dialog waits on; Ctrl+A selects the name to type
  // over it, and Escape cancels.
  std::string nameAfterCtrlA;
  headless::ShowOwnFileDialog();
  headless::OnNextModalDialog([&](HWND dlg) {
    PressKeys({Typed("nothere.map"), Key(VK_RETURN)});
    EXPECT_EQ(headless::ActiveModalDialog(), dlg);
    PressKeys({Key(VK_END), CtrlKey('A'), Typed("level")});
    nameAfterCtrlA = GetWindowTextString(GetDlgItem(dlg, 101));
    PressKeys({Key(VK_ESCAPE)});
  });
  EXPECT_FALSE(GetOpenFileName(&ofn));
  ASSERT_EQ(headless::MessageBoxes().size(), 1u);
  EXPECT_NE(headless::MessageBoxes()[0].text.find("File not found."), std::string::npos);
  EXPECT_EQ(nameAfterCtrlA, "level");
}

}  // namespace dialogkeys
