// The dialog manager's keys beyond Tab, Enter and Escape, through the message
// queue as a user's keys come: the "&" letters of labels and buttons, with
// and without Alt; Alt+Down on a drop-down list; the arrows in a group of
// plain radio buttons, whose owner moves the check; and the button a message
// box names as its default.
#include <string>
#include <vector>

#include "platform/base/hooks.h"
#include "platform/win/controls_impl.h"
#include "platform/win/resources.h"
#include "platform/win/window_impl.h"
#include "tests/win/win_fixture.h"

using namespace plat;
using wintest::WinTest;

// A named namespace: these helpers share a translation unit with the other
// tests of the folder in a unity build.
namespace dialogmnemonics {

const char* kScript = R"(
dialog LETTERS 10 10 240 150
  caption "Letters"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME
  font 8 "MS Sans Serif"
  control static -1 "&Name" 8 8 40 8
  control edit 100 "hero" 50 8 100 12
  control static -1 "Fish && &Chips" 8 24 40 8
  control edit 101 "" 50 24 100 12
  control static -1 "&Off" 8 40 40 8
  control edit 102 "" 50 40 100 12 WS_DISABLED
  control autocheckbox 103 "&Sound" 8 56 60 10
  control groupbox -1 "S&lot" 8 70 140 40
  control radio 104 "One" 12 80 40 10 WS_GROUP
  control radio 105 "Two" 56 80 40 10
  control radio 106 "Three" 100 80 40 10
  control combobox 107 "" 8 112 60 60 CBS_DROPDOWNLIST WS_GROUP
  control defbutton 1 "OK" 180 8 50 14
  control button 2 "Cancel" 180 26 50 14
  control button 108 "&Apply" 180 44 50 14
end
)";

// What the dialog's procedure heard: the slot buttons clicked, in order.
std::vector<int> g_slotClicks;
int g_applied = 0;

INT_PTR LettersProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      CheckRadioButton(dlg, 104, 106, 104);
      for (const char* s : {"fast", "slow"}) SendDlgItemMessage(dlg, 107, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      if (id >= 104 && id <= 106) {
        // The owner of plain radio buttons moves the check itself.
        g_slotClicks.push_back(id);
        CheckRadioButton(dlg, 104, 106, id);
        return TRUE;
      }
      if (id == 108) {
        ++g_applied;
        return TRUE;
      }
      if (id == IDOK || id == IDCANCEL) {
        EndDialog(dlg, id);
        return TRUE;
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

void Press(int vk, bool alt = false) {
  headless::PressKey(vk, false, false, alt);
  headless::PumpMessages();
}

void Type(const char* text) {
  headless::TypeChars(text);
  headless::PumpMessages();
}

int FocusId() { return GetDlgCtrlID(GetFocus()); }

class DialogMnemonicsTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    ResourceSet set;
    std::string error;
    ASSERT_TRUE(ParseResourceScript(kScript, "letters.rc", &set, &error)) << error;
    SetResources(nullptr, std::move(set));
    g_slotClicks.clear();
    g_applied = 0;
    main_ = MakeWindow();
  }
  INT_PTR Run(const std::function<void(HWND)>& script) {
    headless::OnNextModalDialog(script);
    return DialogBoxParam(nullptr, "LETTERS", main_, LettersProc, 0);
  }
  HWND main_ = nullptr;
};

TEST_F(DialogMnemonicsTest, ALabelsLetterMovesTheFocusToTheNextControlAndAButtonsPressesIt) {
  Run([](HWND dlg) {
    ASSERT_EQ(FocusId(), 100);
    // Alt with a label's letter: the control after the label, in tab order;
    // "&&" is a plain "&", so C is the letter of "Fish && &Chips".
    Press('C', true);
    EXPECT_EQ(FocusId(), 101);
    Press('N', true);
    EXPECT_EQ(FocusId(), 100);
    // Typed with Alt into an edit, the letter is no text.
    EXPECT_EQ(GetWindowTextString(GetDlgItem(dlg, 100)), "hero");
    // A label whose control is disabled: the next tab stop after it.
    Press('O', true);
    EXPECT_EQ(FocusId(), 103);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 103), BST_UNCHECKED);
    // Alt with a button's letter presses it; with a check box's, focuses
    // and checks it.
    Press('A', true);
    EXPECT_EQ(g_applied, 1);
    Press('S', true);
    EXPECT_EQ(FocusId(), 103);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 103), BST_CHECKED);
    // Without Alt, where the focused control takes no characters (the check
    // box), the letters are mnemonics too, of either case.
    Type("a");
    EXPECT_EQ(g_applied, 2);
    Type("s");
    EXPECT_EQ(IsDlgButtonChecked(dlg, 103), BST_UNCHECKED);
    // A group box's letter goes to its group's checked button.
    Type("L");
    EXPECT_EQ(FocusId(), 104);
    // In an edit a letter is text.
    Press('N', true);
    Type("a");
    EXPECT_EQ(g_applied, 2);
    EXPECT_EQ(GetWindowTextString(GetDlgItem(dlg, 100)), "a");
    Press(VK_ESCAPE);
  });
}

TEST_F(DialogMnemonicsTest, AltDownOpensADropDownListAndTheArrowsClickPlainRadioButtons) {
  Run([](HWND dlg) {
    HWND combo = GetDlgItem(dlg, 107);
    SetFocus(combo);
    Press(VK_DOWN, true);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
    Press(VK_UP, true);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    Press(VK_UP, true);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);

    // The arrows in the group of plain radio buttons: the focus moves, the
    // owner hears BN_CLICKED and moves the check, round the group.
    SetFocus(GetDlgItem(dlg, 104));
    std::vector<int> checked;
    for (int vk : {VK_RIGHT, VK_DOWN, VK_DOWN, VK_LEFT}) {
      Press(vk);
      for (int id = 104; id <= 106; ++id)
        if (IsDlgButtonChecked(dlg, id) == BST_CHECKED) checked.push_back(id);
    }
    EXPECT_EQ(g_slotClicks, (std::vector<int>{105, 106, 104, 106}));
    EXPECT_EQ(checked, g_slotClicks);
    EXPECT_EQ(FocusId(), 106);
    Press(VK_ESCAPE);
  });
}

// Whether a window's "&" letters are hidden (its keyboard cues).
bool LettersHidden(HWND hwnd) { return (SendMessage(hwnd, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL) != 0; }

// Every control of the dialog, and the dialog, hide their letters or not.
void ExpectLettersHidden(HWND dlg, bool hidden) {
  EXPECT_EQ(LettersHidden(dlg), hidden);
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    EXPECT_EQ(LettersHidden(c), hidden) << "control " << GetDlgCtrlID(c);
    EXPECT_EQ(win::ShowsMnemonics(c), !hidden) << "control " << GetDlgCtrlID(c);
  }
}

// The "&" letters are hidden in a dialog the mouse opened until Alt is
// pressed in it; they show at once in a dialog the keys opened. The change
// goes up to the dialog and down to each of its controls, and no further.
TEST_F(DialogMnemonicsTest, TheLettersShowOnceAltIsPressedOrWhenTheKeysOpenedTheDialog) {
  EXPECT_TRUE(LettersHidden(main_));
  headless::MouseClick(main_, 10, 10);
  headless::PumpMessages();
  Run([this](HWND dlg) {
    ExpectLettersHidden(dlg, true);
    // Keys that move the focus show the focus, not the letters.
    Press(VK_TAB);
    ExpectLettersHidden(dlg, true);
    Press(VK_MENU);
    ExpectLettersHidden(dlg, false);
    EXPECT_TRUE(LettersHidden(main_));
    // A control's change goes up to the dialog and down to the others.
    SendDlgItemMessage(dlg, 108, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEACCEL), 0);
    ExpectLettersHidden(dlg, true);
    // A control created now takes its dialog's state.
    SendDlgItemMessage(dlg, 100, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
    HWND late = CreateWindowEx(0, WC_BUTTONA, "&Late", WS_CHILD | WS_VISIBLE, 0, 0, 40, 14, dlg, nullptr, nullptr, nullptr);
    EXPECT_FALSE(LettersHidden(late));
    Press(VK_ESCAPE);
  });
  // Opened by a key: the letters show at once; and a message box likewise.
  headless::PressKey('Q');
  headless::PumpMessages();
  Run([](HWND dlg) {
    ExpectLettersHidden(dlg, false);
    Press(VK_ESCAPE);
  });
  bool boxHidden = true;
  headless::OnNextModalDialog([&](HWND box) {
    boxHidden = LettersHidden(GetDlgItem(box, IDYES));
    Press(VK_RETURN);
  });
  win::RunMessageBoxDialog(main_, "Save?", "Box", MB_YESNO);
  EXPECT_FALSE(boxHidden);
  // A box the mouse opened hides them until Alt.
  headless::MouseClick(main_, 10, 10);
  headless::PumpMessages();
  bool hiddenFirst = false, hiddenAfterAlt = true;
  headless::OnNextModalDialog([&](HWND box) {
    hiddenFirst = LettersHidden(GetDlgItem(box, IDNO));
    Press(VK_MENU);
    hiddenAfterAlt = LettersHidden(GetDlgItem(box, IDNO));
    Press(VK_RETURN);
  });
  win::RunMessageBoxDialog(main_, "Save?", "Box", MB_YESNO);
  EXPECT_TRUE(hiddenFirst);
  EXPECT_FALSE(hiddenAfterAlt);
}

// The box names its default button by MB_DEFBUTTONn: it has the focus and
// the default frame, Enter presses it; the buttons' letters press theirs.
TEST_F(DialogMnemonicsTest, AMessageBoxsDefaultButtonIsTheOneItsTypeNames) {
  struct CASE {
    const char* what;
    UINT type;
    std::vector<int> keys;  // virtual keys, or characters typed when below 0
    int answer;
    int focus;
  } cases[] = {
      {"Enter answers the second button of MB_DEFBUTTON2", MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO, IDNO},
      {"Enter answers the third of MB_DEFBUTTON3", MB_YESNOCANCEL | MB_DEFBUTTON3, {VK_RETURN}, IDCANCEL, IDCANCEL},
      {"a default the box does not have is its first button", MB_YESNO | MB_DEFBUTTON3, {VK_RETURN}, IDYES, IDYES},
      {"Enter answers the first without a flag", MB_OKCANCEL, {VK_RETURN}, IDOK, IDOK},
      {"Y answers Yes whatever the default", MB_YESNO | MB_DEFBUTTON2, {-'y'}, IDYES, IDNO},
      {"N answers No", MB_YESNOCANCEL, {-'n'}, IDNO, IDYES},
      {"Alt+N answers No", MB_YESNO, {VK_MENU, 'N'}, IDNO, IDYES},
      {"R answers Retry", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {-'r'}, IDRETRY, IDIGNORE},
      {"Tab from the default moves on", MB_YESNOCANCEL | MB_DEFBUTTON2, {VK_TAB, VK_RETURN}, IDCANCEL, IDNO},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    int focus = 0, defaultId = 0;
    LONG_PTR defaultStyle = 0;
    headless::OnNextModalDialog([&](HWND box) {
      focus = FocusId();
      defaultId = win::DefaultButtonId(box);
      defaultStyle = GetWindowLongPtr(GetDlgItem(box, c.focus), GWL_STYLE) & BS_TYPEMASK;
      for (size_t i = 0; i < c.keys.size(); ++i) {
        const int k = c.keys[i];
        if (k == VK_MENU) {
          Press(c.keys[++i], true);
        } else if (k < 0) {
          const char text[2] = {static_cast<char>(-k), 0};
          Type(text);
        } else {
          Press(k);
        }
      }
    });
    EXPECT_EQ(win::RunMessageBoxDialog(main_, "Run it all the same?", "Box", c.type), c.answer);
    EXPECT_EQ(focus, c.focus);
    EXPECT_EQ(defaultId, c.focus);
    EXPECT_EQ(defaultStyle, LONG_PTR(BS_DEFPUSHBUTTON));
    // A box no one answers answers its default button.
    EXPECT_EQ(DefaultMessageBoxAnswer(c.type), c.focus);
  }
}

}  // namespace dialogmnemonics
