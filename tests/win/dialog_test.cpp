// Dialogs from a resource script: modal and modeless, driven by scripted users.
#include <functional>
#include <string>

#include "platform/gfx/image_file.h"
#include "platform/win/gdi.h"
#include "platform/win/resources.h"
#include "platform/win/window_impl.h"
#include "tests/support/temp_dir.h"
#include "tests/win/win_fixture.h"

using namespace plat;
using wintest::WinTest;

namespace {

// Runs dialogs built from resource-script text and checks what they return and where values,
// focus, enabling and activation end up. The fixture parses kScript into the null module's
// resources and fills g_in; SettingsProc copies g_in into the controls on WM_INITDIALOG and reads
// them back into g_out on OK. DialogBoxParam blocks until its dialog ends, so the simulated user's
// actions are queued beforehand with OnNextModalDialog and run inside that call. Modeless dialogs
// need no queued script and are driven directly. The last two tests load their own scripts under
// separate module handles.
const char* kScript = R"(
dialog SETTINGS 10 10 200 160
  caption "Settings"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME
  font 8 "MS Sans Serif"
  control edit 100 "" 8 8 120 12
  control edit 101 "" 8 24 40 12 ES_NUMBER
  control combobox 102 "" 8 40 120 60 CBS_SORT
  control autocheckbox 103 "Sound" 8 56 60 10
  control autoradio 104 "Low" 8 70 40 10 WS_GROUP
  control autoradio 105 "High" 50 70 40 10
  control listbox 106 "" 8 84 60 40 LBS_EXTENDEDSEL
  control trackbar 107 "" 72 84 60 14
  control button 108 "More..." 140 44 50 14
  control defbutton 1 "OK" 140 8 50 14
  control button 2 "Cancel" 140 26 50 14
end
dialog INNER 0 0 100 50
  caption "Inner"
  control defbutton 1 "OK" 8 8 40 14
  control button 2 "Cancel" 52 8 40 14
end
)";

// One set of dialog contents, used for what goes in and for what comes out. picked and innerResult
// are only filled on the way out. innerResult starts at -100, which is neither IDOK (1), IDCANCEL
// (2) nor the failure value -1, so a test can tell whether INNER really ran.
struct Values {
  std::string name;
  int count = 0;
  std::string mode;
  bool sound = false;
  int level = 0;  // 0 low, 1 high
  std::vector<int> picked;
  int volume = 0;
  int innerResult = -100;
};

// Shared between the tests and SettingsProc, which ignores its lParam and so has no other way to
// reach the values. SetUp resets both, which keeps one test's results out of the next.
Values g_in, g_out;

// Both buttons end the dialog with their own id as the result: 1 for OK, 2 for Cancel. Returning
// TRUE for WM_INITDIALOG lets the dialog manager choose the first focus.
INT_PTR CALLBACK_Inner(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wParam));
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

// Ends with 1 for OK and 0 for Cancel, not with the button ids. Together with DialogBoxParam's -1
// for a dialog that could not be created, this gives the tests three distinct outcomes.
INT_PTR SettingsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SetDlgItemText(dlg, 100, g_in.name.c_str());
      SetDlgItemInt(dlg, 101, static_cast<UINT>(g_in.count), false);
      for (const char* m : {"window", "full", "desktop"})
        SendDlgItemMessage(dlg, 102, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m));
      // The search starts before the first item (-1) and matches a prefix without regard to case,
      // so the mode "FU" selects "full".
      SendDlgItemMessage(dlg, 102, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(g_in.mode.c_str()));
      CheckDlgButton(dlg, 103, g_in.sound ? BST_CHECKED : BST_UNCHECKED);
      // Checks one button of the range 104 to 105 and clears the other: level 1 gives 104 + 1 =
      // 105, "High".
      CheckRadioButton(dlg, 104, 105, 104 + g_in.level);
      for (const char* s : {"a", "b", "c", "d"}) SendDlgItemMessage(dlg, 106, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      // The range comes before the position because a position is clamped to the range in force.
      // MAKELPARAM puts the minimum 0 in the low word and the maximum 50 in the high word.
      SendDlgItemMessage(dlg, 107, TBM_SETRANGE, TRUE, MAKELPARAM(0, 50));
      SendDlgItemMessage(dlg, 107, TBM_SETPOS, TRUE, g_in.volume);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: {
          char buf[64];
          // The size includes the terminator, so a name longer than 63 characters is cut.
          GetDlgItemText(dlg, 100, buf, sizeof(buf));
          g_out.name = buf;
          BOOL ok = FALSE;
          g_out.count = static_cast<int>(GetDlgItemInt(dlg, 101, &ok, false));
          int sel = static_cast<int>(SendDlgItemMessage(dlg, 102, CB_GETCURSEL, 0, 0));
          char mode[32] = {};
          // CB_GETCURSEL gives -1 when nothing is selected. The text is then not fetched, and the
          // zeroed buffer makes the mode an empty string.
          if (sel >= 0) SendDlgItemMessage(dlg, 102, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(mode));
          g_out.mode = mode;
          g_out.sound = IsDlgButtonChecked(dlg, 103) == BST_CHECKED;
          g_out.level = IsDlgButtonChecked(dlg, 105) == BST_CHECKED ? 1 : 0;
          int items[8];
          // Fills in at most eight indices and returns how many it wrote; the list holds four
          // items, so there is room. An error comes back as -1, which the max below turns into an
          // empty selection instead of a backwards range.
          int n = static_cast<int>(SendDlgItemMessage(dlg, 106, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items)));
          g_out.picked.assign(items, items + std::max(0, n));
          g_out.volume = static_cast<int>(SendDlgItemMessage(dlg, 107, TBM_GETPOS, 0, 0));
          EndDialog(dlg, 1);
          return TRUE;
        }
        // Leaves g_out untouched, so a cancelled dialog shows the defaults there.
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        case 108:
          // Runs a nested modal loop inside this WM_COMMAND: the handler does not return until
          // INNER has ended. Passing dlg as the owner is what disables the settings dialog
          // meanwhile.
          g_out.innerResult = static_cast<int>(DialogBoxParam(nullptr, "INNER", dlg, CALLBACK_Inner, 0));
          return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

// Puts kScript's templates under the null module, sets known starting values and creates main_,
// the window that owns the dialogs. Values a test does not expect to change are compared with the
// ones set here.
class DialogTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    ResourceSet set;
    std::string error;
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
    // against missing templates.
    ASSERT_TRUE(ParseResourceScript(kScript, "test.rc", &set, &error)) << error;
    SetResources(nullptr, std::move(set));
    g_in = Values();
    g_in.name = "hero";
    g_in.count = 3;
    g_in.mode = "FU";
    g_in.sound = true;
    g_in.level = 1;
    g_in.volume = 20;
    g_out = Values();
    main_ = MakeWindow();
  }
  HWND main_ = nullptr;
};

// The script runs after WM_INITDIALOG, so it first sees the values from g_in, then changes them
// and presses OK. The checks after DialogBoxParam read what SettingsProc stored in g_out.
TEST_F(DialogTest, ScriptedUserChangesEveryControlAndOkReturnsTheValues) {
  headless::OnNextModalDialog([](HWND dlg) {
    EXPECT_EQ(GetWindowTextString(dlg), "Settings");
    // What WM_INITDIALOG filled in.
    EXPECT_EQ(GetWindowTextString(GetDlgItem(dlg, 100)), "hero");
    EXPECT_EQ(GetWindowTextString(GetDlgItem(dlg, 102)), "full");
    EXPECT_EQ(IsDlgButtonChecked(dlg, 105), BST_CHECKED);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 100));
    EXPECT_TRUE(headless::TypeText(dlg, 100, "villain"));
    EXPECT_FALSE(headless::TypeText(dlg, 101, "12a"));  // a number-only edit refuses letters
    // The count ends as 42, not 342 or 1242, so TypeText replaces the text that was there.
    EXPECT_TRUE(headless::TypeText(dlg, 101, "42"));
    EXPECT_TRUE(headless::SelectComboItem(dlg, 102, 0));  // sorted: desktop, full, window
    // The sound box starts checked, so one click clears it. The next click, on "Low", also clears
    // "High" because the two form one group of automatic radio buttons.
    EXPECT_TRUE(headless::Click(dlg, 103));
    EXPECT_TRUE(headless::Click(dlg, 104));
    EXPECT_TRUE(headless::ClickListItem(dlg, 106, 1));
    // The last argument extends the selection instead of replacing it, which leaves indices 1 and
    // 3, "b" and "d".
    EXPECT_TRUE(headless::ClickListItem(dlg, 106, 3, true));
    EXPECT_TRUE(headless::SetTrackbarPos(dlg, 107, 99));  // clamped to the range
    EXPECT_TRUE(headless::Click(dlg, IDOK));
  });
  INT_PTR r = DialogBoxParam(nullptr, "SETTINGS", main_, SettingsProc, 0);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(g_out.name, "villain");
  EXPECT_EQ(g_out.count, 42);
  EXPECT_EQ(g_out.mode, "desktop");
  EXPECT_FALSE(g_out.sound);
  EXPECT_EQ(g_out.level, 0);
  EXPECT_EQ(g_out.picked, (std::vector<int>{1, 3}));
  EXPECT_EQ(g_out.volume, 50);
  // The owner is enabled and active again; the dialog is gone.
  EXPECT_TRUE(IsWindowEnabled(main_));
  EXPECT_EQ(GetActiveWindow(), main_);
  EXPECT_FALSE(headless::FindDialogByCaption("Settings"));
  // Zero pending scripts means the queued one was taken by this dialog and cannot leak into a
  // later one.
  EXPECT_EQ(headless::PendingDialogScripts(), 0u);
}

// The owner's state has to be checked from inside the script, since DialogBoxParam enables it
// again before returning. The typed "changed" never reaches g_out because only OK copies the
// controls.
TEST_F(DialogTest, CancelReturnsZeroAndTheOwnerIsDisabledOnlyWhileTheDialogRuns) {
  headless::OnNextModalDialog([this](HWND dlg) {
    EXPECT_FALSE(IsWindowEnabled(main_));
    EXPECT_TRUE(IsModalDialogRunning(dlg));
    EXPECT_EQ(headless::ActiveModalDialog(), dlg);
    headless::TypeText(dlg, 100, "changed");
    headless::Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(DialogBoxParam(nullptr, "SETTINGS", main_, SettingsProc, 0), 0);
  EXPECT_EQ(g_out.name, "");
  EXPECT_TRUE(IsWindowEnabled(main_));
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscapeCancels) {
  // The script only queues the key and returns; the dialog's own message loop then turns Return
  // into a press of the defbutton, id 1. The name "hero" shows that OK stored the untouched
  // initial text.
  headless::OnNextModalDialog([](HWND) { headless::PressKey(VK_RETURN); });
  EXPECT_EQ(DialogBoxParam(nullptr, "SETTINGS", main_, SettingsProc, 0), 1);
  EXPECT_EQ(g_out.name, "hero");
  headless::OnNextModalDialog([](HWND) { headless::PressKey(VK_ESCAPE); });
  EXPECT_EQ(DialogBoxParam(nullptr, "SETTINGS", main_, SettingsProc, 0), 0);
}

TEST_F(DialogTest, TabMovesBetweenTabStopsAndSelectsAnEditsText) {
  headless::OnNextModalDialog([](HWND dlg) {
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 100));
    headless::PressKey(VK_TAB);
    headless::PressKey(VK_TAB, true);
    headless::PressKey(VK_TAB);
    // The key presses are only queued, so the focus moves when they are pumped: from 100 to 101,
    // back with Shift to 100, then to 101 again.
    headless::PumpMessages();
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 101));
    DWORD a = 0, b = 0;
    SendDlgItemMessage(dlg, 101, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 1u);  // "3"
    headless::Click(dlg, IDOK);
  });
  EXPECT_EQ(DialogBoxParam(nullptr, "SETTINGS", main_, SettingsProc, 0), 1);
}

// Scripts are handed out in the order they were queued: the first goes to SETTINGS, the second to
// INNER, which opens while the first is still running.
TEST_F(DialogTest, AModalDialogOpenedFromAModalDialogReturnsToItsOwner) {
  HWND outer = nullptr;
  headless::OnNextModalDialog([&outer](HWND dlg) {
    // Must be stored before the click, because the second script reads it while that click is
    // still in progress.
    outer = dlg;
    headless::Click(dlg, 108);  // opens INNER, which the next script answers
    // Back here after INNER ended: the outer dialog runs on, enabled and active.
    EXPECT_TRUE(IsWindowEnabled(dlg));
    EXPECT_EQ(GetActiveWindow(), dlg);
    EXPECT_EQ(headless::ActiveModalDialog(), dlg);
    headless::Click(dlg, IDOK);
  });
  headless::OnNextModalDialog([&outer](HWND dlg) {
    EXPECT_EQ(GetWindowTextString(dlg), "Inner");
    // For an owned popup window, GetParent returns the owner.
    EXPECT_EQ(GetParent(dlg), outer);
    EXPECT_FALSE(IsWindowEnabled(outer));
    headless::Click(dlg, IDOK);
  });
  EXPECT_EQ(DialogBoxParam(nullptr, "SETTINGS", main_, SettingsProc, 0), 1);
  EXPECT_EQ(g_out.innerResult, IDOK);
  EXPECT_TRUE(IsWindowEnabled(main_));
}

// Without a queued script the dialog is cancelled, so SettingsProc ends it with 0. A template name
// that does not exist gives -1 instead, so the two cases cannot be confused.
TEST_F(DialogTest, ADialogWithoutAScriptIsCancelledNotLeftHanging) {
  EXPECT_EQ(DialogBoxParam(nullptr, "SETTINGS", main_, SettingsProc, 0), 0);
  EXPECT_EQ(DialogBoxParam(nullptr, "NO_SUCH", main_, SettingsProc, 0), -1);
}

// EndDialog may be called during WM_INITDIALOG: the dialog is then destroyed before it is
// displayed, and DialogBoxParam returns the given result.
INT_PTR EndsAtOnce(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    EndDialog(dlg, 0);
    return TRUE;
  }
  return FALSE;
}

TEST_F(DialogTest, ADialogThatEndsInInitDialogIsNeverShown) {
  size_t before = headless::PendingDialogScripts();
  EXPECT_EQ(DialogBoxParam(nullptr, "SETTINGS", main_, EndsAtOnce, 0), 0);
  EXPECT_EQ(headless::PendingDialogScripts(), before);
}

// Lines hold at most 72 characters. The first one is exactly 72 long up to "was"; adding " not"
// would make 76, so the blank there becomes the line break. Breaks already in the text are kept.
// The word of 90 letters has no blank, so it is cut into 72 and 18.
TEST_F(DialogTest, AMessageBoxBreaksLongLinesAtBlanksWithinItsWidth) {
  const std::string longWord(90, 'x');
  const std::string text =
      "maps\\autosave.map is newer than maps\\demo.map: it may hold work that was not saved when the editor "
      "last ended.\nShort line.\n" + longWord;
  std::string shown;
  RECT label{}, box{};
  headless::OnNextModalDialog([&](HWND dialog) {
    // In the message box, the static that holds the text has the id -1.
    HWND item = GetDlgItem(dialog, -1);
    shown = GetWindowTextString(item);
    GetWindowRect(item, &label);
    GetClientRect(dialog, &box);
    headless::Click(dialog, IDOK);
  });
  EXPECT_EQ(win::RunMessageBoxDialog(main_, text, "Gridwright", MB_OK), IDOK);
  EXPECT_EQ(shown, "maps\\autosave.map is newer than maps\\demo.map: it may hold work that was\n"
                   "not saved when the editor last ended.\nShort line.\n" +
                       longWord.substr(0, 72) + "\n" + longWord.substr(72));
  // The label's rectangle is in screen coordinates, so only its width is used. A client rectangle
  // starts at 0, which makes box.right the width of the box.
  EXPECT_LE(label.right - label.left, box.right) << "the text lies inside the box";
}

TEST_F(DialogTest, CloseBoxBecomesCancel) {
  // The message is posted, so it is handled after the script has returned. SettingsProc has no
  // case for WM_CLOSE and returns FALSE, and the default dialog handling then sends it IDCANCEL,
  // which ends the dialog with 0.
  headless::OnNextModalDialog([](HWND dlg) { PostMessage(dlg, WM_CLOSE, 0, 0); });
  EXPECT_EQ(DialogBoxParam(nullptr, "SETTINGS", main_, SettingsProc, 0), 0);
}

// Accepts the default focus and leaves everything else to the dialog manager. It fills in no
// controls, so tests that use it set the texts themselves.
INT_PTR Modeless(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

TEST_F(DialogTest, ModelessDialogsRunInTheMainLoop) {
  HWND dlg = CreateDialogParam(nullptr, "SETTINGS", main_, Modeless, 0);
  ASSERT_TRUE(dlg);
  EXPECT_FALSE(IsWindowVisible(dlg));  // the template has no WS_VISIBLE
  ShowWindow(dlg, SW_SHOW);
  EXPECT_EQ(GetWindow(dlg, GW_OWNER), main_);
  EXPECT_TRUE(IsWindowEnabled(main_));
  SetDlgItemText(dlg, 100, "x");
  MSG m;
  headless::TypeChars("yz");
  SetFocus(GetDlgItem(dlg, 100));
  // Puts the caret after the "x". The message is sent, not posted, so it takes effect before the
  // loop below delivers the typed characters, and they append to give "xyz".
  SendDlgItemMessage(dlg, 100, EM_SETSEL, 1, 1);
  // IsDialogMessage dispatches the messages it accepts, so only those it refuses are dispatched
  // here. Doing both would deliver a character twice.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (!IsDialogMessage(dlg, &m)) DispatchMessage(&m);
  EXPECT_EQ(GetWindowTextString(GetDlgItem(dlg, 100)), "xyz");
  DestroyWindow(main_);
  EXPECT_FALSE(IsWindow(dlg));  // owned windows go with their owner
}

TEST_F(DialogTest, DialogItemIntegersFollowTheSystemsRules) {
  HWND dlg = CreateDialogParam(nullptr, "SETTINGS", main_, Modeless, 0);
  // Leading blanks are skipped, but the rest must be a number to its end, so "12x" fails. A
  // failure gives 0 and FALSE. Unsigned reading refuses a minus sign and stops at 4294967295;
  // signed reading stops at 2147483647 and returns negative values as their 32-bit pattern, so
  // -2147483648 becomes 0x80000000.
  struct Case {
    const char* text;
    bool isSigned;
    UINT value;
    BOOL ok;
  } cases[] = {
      {"  12", true, 12, TRUE},        {"-7", true, static_cast<UINT>(-7), TRUE}, {"-7", false, 0, FALSE},
      {"abc", true, 0, FALSE},         {"", true, 0, FALSE},                       {"12x", true, 0, FALSE},
      {"4294967295", false, 4294967295u, TRUE}, {"4294967296", false, 0, FALSE},   {"2147483648", true, 0, FALSE},
      {"-2147483648", true, 0x80000000u, TRUE},
  };
  for (const Case& c : cases) {
    SetDlgItemText(dlg, 100, c.text);
    // Neither TRUE nor FALSE, so the comparison below also proves that the call wrote the flag.
    BOOL ok = 2;
    EXPECT_EQ(GetDlgItemInt(dlg, 100, &ok, c.isSigned), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
  // The same 32 bits are written twice and only the flag differs: signed they read as -5, unsigned
  // as 2^32 - 5 = 4294967291.
  SetDlgItemInt(dlg, 100, static_cast<UINT>(-5), true);
  EXPECT_EQ(GetWindowTextString(GetDlgItem(dlg, 100)), "-5");
  SetDlgItemInt(dlg, 100, static_cast<UINT>(-5), false);
  EXPECT_EQ(GetWindowTextString(GetDlgItem(dlg, 100)), "4294967291");
}

TEST_F(DialogTest, DialogUnitsBecomePixelsFromTheFont) {
  HWND dlg = CreateDialogParam(nullptr, "SETTINGS", main_, Modeless, 0);
  RECT r;
  GetClientRect(dlg, &r);
  EXPECT_EQ(r.right, 300);   // 200 units at 6 pixels per 4
  EXPECT_EQ(r.bottom, 260);  // 160 units at 13 pixels per 8
  GetWindowRect(GetDlgItem(dlg, 1), &r);
  // The window rectangle is in screen coordinates and must be made relative to the client area
  // before it can be compared with the template. OK lies at 140, 8 units: 140 * 6 / 4 = 210 and 8
  // * 13 / 8 = 13.
  POINT p{r.left, r.top};
  ScreenToClient(dlg, &p);
  EXPECT_EQ(p.x, 210);
  EXPECT_EQ(p.y, 13);
  GetWindowRect(GetDlgItem(dlg, 100), &r);
  // The edit is 120 units wide, and 120 * 6 / 4 = 180.
  EXPECT_EQ(r.right - r.left, 180);
}

// Returning TRUE from WM_INITDIALOG asks the dialog manager to place the focus itself, which
// overrides the SetFocus on the dialog window. Other messages go to SettingsProc unchanged.
INT_PTR FocusesItselfInInit(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SettingsProc(dlg, msg, wParam, lParam);
    SetFocus(dlg);
    return TRUE;
  }
  return SettingsProc(dlg, msg, wParam, lParam);
}

TEST_F(DialogTest, TheFocusGoesWhereADialogAuthorExpects) {
  struct Case {
    const char* name;
    DLGPROC proc;
    std::function<void(HWND dlg)> act;  // run in the dialog; the focus is then read
    int focused;
  } cases[] = {
      {"WM_INITDIALOG focuses the dialog itself and returns 1: the first tab stop, its text selected",
       FocusesItselfInInit, [](HWND dlg) {
         DWORD a = 9, b = 9;
         SendDlgItemMessage(dlg, 100, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
         EXPECT_EQ(a, 0u);
         EXPECT_EQ(b, 4u);  // "hero"
       },
       100},
      {"a dialog opened from a control gives the focus back to that control", SettingsProc,
       [](HWND dlg) {
         // The outer dialog has already taken its own script, so one queued here goes to the next
         // dialog to open, INNER.
         headless::OnNextModalDialog([](HWND inner) {
           EXPECT_EQ(GetParent(GetFocus()), inner);
           headless::Click(inner, IDOK);
         });
         SetFocus(GetDlgItem(dlg, 106));
         // Sent straight to the procedure instead of clicking the button, so the focus is still on
         // list 106 when INNER opens. That is the control it has to come back to.
         SendMessage(dlg, WM_COMMAND, 108, 0);
       },
       106},
      {"deactivation keeps the focused control and activation restores it", SettingsProc,
       [this](HWND dlg) {
         SetFocus(GetDlgItem(dlg, 103));
         SetActiveWindow(main_);
         SetActiveWindow(dlg);
       },
       103},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int focused = -1;
    headless::OnNextModalDialog([&](HWND dlg) {
      c.act(dlg);
      // If the focus is on the dialog itself or outside it, the result is -1, which matches no
      // expected id.
      focused = IsChild(dlg, GetFocus()) ? GetDlgCtrlID(GetFocus()) : -1;
      headless::Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(DialogBoxParam(nullptr, "SETTINGS", main_, c.proc, 0), 0);
    EXPECT_EQ(focused, c.focused);
  }
}

}  // namespace

namespace {

// Only control 11 has both the SS_BITMAP style and a name that exists. Control 12 names a missing
// picture, and 13 has the same text as 11 but no picture style, so "LOGO" is plain text there.
TEST_F(DialogTest, APictureStaticShowsTheBitmapItsTemplateNamesAndOnlyThat) {
  gwtest::TempDir dir;
  const uint32_t pixels[4] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu};
  dir.Write("picture.bmp", gfx::EncodeBmp(pixels, 2, 2, false));
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(ParseResourceScript(R"(
dialog PICTURES 0 0 100 60
  control static -1 "LOGO" 4 4 20 20 SS_ICON
  control static 11 "LOGO" 30 4 20 20 SS_BITMAP
  control static 12 "NO_SUCH_PICTURE" 56 4 20 20 SS_BITMAP
  control static 13 "LOGO" 4 30 40 8
end
bitmap LOGO "picture.bmp"
)",
                                  "pictures.rc", &set, &error))
      << error;
  // The script names its bitmap file without a path, so the folder tells where to find it. It has
  // to be set before the set is moved into SetResources.
  set.folder = dir.path() + "/";
  // A module handle of its own keeps these templates apart from those SetUp put under the null
  // module.
  HINSTANCE module = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x53));
  SetResources(module, std::move(set));
  HWND dialog = CreateDialogParam(module, "PICTURES", nullptr, Modeless, 0);
  ASSERT_TRUE(dialog);
  auto image = [dialog](int id) {
    return reinterpret_cast<HBITMAP>(SendDlgItemMessage(dialog, id, STM_GETIMAGE, 0, 0));
  };
  std::vector<uint32_t> read;
  int w = 0, h = 0;
  ASSERT_TRUE(image(11));
  ASSERT_TRUE(GetBitmapPixels(image(11), &read, &w, &h));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  // Only the low 24 bits hold the colour being compared, so the top byte is masked off.
  EXPECT_EQ(read[0] & 0xFFFFFFu, 0xFF0000u);
  EXPECT_FALSE(image(12)) << "a missing picture leaves the static empty";
  EXPECT_FALSE(image(13)) << "a text static names no picture";
  DestroyWindow(dialog);
  // Replaces the module's resources with an empty set, after the dialog that used them is gone.
  SetResources(module, ResourceSet());
}

// The font of a dialog template reaches its controls, and a fixed face
// (which lines up columns of text) is told from a proportional one.
TEST_F(DialogTest, AFixedSystemFontTemplateGivesItsControlsAFixedPitchFont) {
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(ParseResourceScript(R"(
dialog FIXED 0 0 100 60
  font 8 "Fixedsys"
  control listbox 10 "" 4 4 90 40
end
dialog PROPORTIONAL 0 0 100 60
  font 8 "MS Sans Serif"
  control listbox 10 "" 4 4 90 40
end
)",
                                  "fonts.rc", &set, &error))
      << error;
  HINSTANCE module = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x54));
  SetResources(module, std::move(set));
  struct Case {
    const char* templateName;
    bool fixed;
  } cases[] = {{"FIXED", true}, {"PROPORTIONAL", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templateName);
    HWND dialog = CreateDialogParam(module, c.templateName, nullptr, Modeless, 0);
    ASSERT_TRUE(dialog);
    // WM_GETFONT answers null for a control that uses the system font, so a non-null handle shows
    // that the control was given one.
    const auto font = reinterpret_cast<HFONT>(SendDlgItemMessage(dialog, 10, WM_GETFONT, 0, 0));
    EXPECT_TRUE(font);
    EXPECT_EQ(IsFixedPitchFont(font), c.fixed);
    DestroyWindow(dialog);
  }
  SetResources(module, ResourceSet());
  // "Courier New" counts as fixed although it is requested with FF_SWISS, while "Arial" with the
  // same family does not, so the face name matters as well as the family.
  struct Face {
    BYTE family;
    const char* name;
    bool fixed;
  } faces[] = {{FF_MODERN, "", true}, {FF_SWISS, "Courier New", true}, {FF_SWISS, "Arial", false}};
  for (const Face& f : faces) {
    HFONT font = CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, f.family, f.name);
    EXPECT_EQ(IsFixedPitchFont(font), f.fixed) << f.name;
    DeleteObject(font);
  }
  EXPECT_TRUE(IsFixedPitchFont(reinterpret_cast<HFONT>(GetStockObject(OEM_FIXED_FONT))));
  EXPECT_FALSE(IsFixedPitchFont(reinterpret_cast<HFONT>(GetStockObject(WHITE_BRUSH)))) << "a brush is no font";
  EXPECT_FALSE(IsFixedPitchFont(nullptr));
}

}  // namespace
