// What a dialog procedure sees of the edit, combo and list controls: each row
// is a sequence of messages and user actions on one control (id 10) in a
// modeless dialog whose keys run through the dialog's keyboard handling,
// with the values each step returns, the control's final text and the
// notifications its dialog got, in order, with the control's text at the time.
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/hooks.h"
#include "platform/win/user_actions.h"
#include "tests/win/win_fixture.h"

using namespace plat;
using wintest::WinTest;

namespace {

constexpr int kId = 10;    // the control of the row
constexpr int kNext = 11;  // an edit after it in the tab order

// One action on the control. Run compares the returned value only when expect is set; a step
// without it is done for its effect.
struct Step {
  std::string what;  // shown when the step fails
  std::function<LRESULT(HWND control)> act;
  std::optional<LRESULT> expect = std::nullopt;
};

// One case with a dialog of its own. The notes must match in full and in order, so an extra
// notification fails the row just as a missing one does.
struct Row {
  const char* name;
  DWORD style;           // the control's own style bits
  const char* initial;   // the control's text in the template
  std::vector<Step> steps;
  const char* text;      // the final text, or null when it does not matter
  std::vector<std::string> notes;
};

// What the dialog procedure heard.
std::vector<std::string> g_notes;
// Run when the dialog hears a code from the control (a dialog procedure's own reaction).
std::function<void(HWND control, int code)> g_react;
// The dialog's answer to a list box's WM_CHARTOITEM (character, caret), when set.
std::function<INT_PTR(int ch, int caret)> g_charToItem;

// Turns a notification code into the word used in the rows. The class is needed because the
// controls share code numbers: 1 is a selection change in both a combo and a list box.
const char* CodeName(const std::string& cls, int code) {
  if (cls == WC_EDITA) {
    switch (code) {
      case EN_UPDATE: return "UPDATE";
      case EN_CHANGE: return "CHANGE";
      case EN_MAXTEXT: return "MAXTEXT";
      // Focus codes give null and are not recorded, so that rows need not list them whenever the
      // focus moves.
      case EN_SETFOCUS:
      case EN_KILLFOCUS: return nullptr;
    }
  } else if (cls == WC_COMBOBOXA) {
    switch (code) {
      case CBN_SELCHANGE: return "SELCHANGE";
      case CBN_EDITUPDATE: return "EDITUPDATE";
      case CBN_EDITCHANGE: return "EDITCHANGE";
      case CBN_DROPDOWN: return "DROPDOWN";
      case CBN_CLOSEUP: return "CLOSEUP";
      case CBN_SELENDOK: return "SELENDOK";
      case CBN_SELENDCANCEL: return "SELENDCANCEL";
      case CBN_SETFOCUS:
      case CBN_KILLFOCUS: return nullptr;
    }
  } else if (cls == WC_LISTBOXA) {
    switch (code) {
      case LBN_SELCHANGE: return "SELCHANGE";
      case LBN_DBLCLK: return "DBLCLK";
      case LBN_SETFOCUS:
      case LBN_KILLFOCUS: return nullptr;
    }
  }
  // A code not listed above is recorded as "?", which matches no expected note and so makes the
  // row fail instead of passing unnoticed.
  return "?";
}

// The dialog procedure of each row. It writes what it hears into g_notes and leaves the dialog
// open, so later steps still have a control to act on.
INT_PTR RecordingDialog(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  // Only noted, not handled: the function goes on to return FALSE, and the default handling of
  // WM_CLOSE then sends IDCANCEL. That is why a row can expect both notes.
  if (msg == WM_CLOSE) g_notes.push_back("WM_CLOSE");
  if (msg == WM_CHARTOITEM && g_charToItem) {
    g_notes.push_back(std::string("CHARTOITEM ") + char(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
    // For WM_CHARTOITEM the dialog procedure's return value is itself the answer to the list box,
    // not a handled flag.
    return g_charToItem(LOWORD(wParam), HIWORD(wParam));
  }
  // TRUE for WM_INITDIALOG lets the dialog choose its first focus; FALSE leaves other messages to
  // the default handling.
  if (msg != WM_COMMAND) return msg == WM_INITDIALOG;
  int id = LOWORD(wParam);
  // Enter and Escape arrive here through the dialog's keyboard handling. EndDialog is not called,
  // so the row can go on.
  if (id == IDOK || id == IDCANCEL) {
    g_notes.push_back(id == IDOK ? "IDOK" : "IDCANCEL");
    return TRUE;
  }
  if (id != kId) return FALSE;
  HWND control = GetDlgItem(dlg, kId);
  std::string cls = GetClassNameString(control);
  if (const char* name = CodeName(cls, HIWORD(wParam))) {
    std::string note = name;
    // The text is read while the notification is being handled, which shows whether the control
    // had already changed it. List box notes carry the bare word.
    if (cls != WC_LISTBOXA) note += " " + GetWindowTextString(control);
    g_notes.push_back(note);
  }
  // Runs after the note is taken, so a reaction that writes to the control shows first in the note
  // after it.
  if (g_react) g_react(control, HIWORD(wParam));
  return TRUE;
}

// Handles the queue as a dialog's own loop does.
void Pump(HWND dlg) {
  // PeekMessage returns at once on an empty queue, so a step ends when its own messages are used
  // up. IsDialogMessage goes first because it turns Tab, Enter and Escape into dialog actions.
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
    if (!IsDialogMessage(dlg, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
}

HWND DialogOf(HWND control) { return GetParent(control); }

// ---- Steps ----
Step Send(UINT msg, WPARAM wParam, LPARAM lParam, std::optional<LRESULT> expect = {}) {
  return {"message " + std::to_string(msg) + " (" + std::to_string(static_cast<long long>(wParam)) + ", " +
              std::to_string(static_cast<long long>(lParam)) + ")",
          [=](HWND c) { return SendMessage(c, msg, wParam, lParam); }, expect};
}
// The lambda keeps the pointer and not a copy of the text, so the text must outlive the row; the
// string literals used here do.
Step SendText(UINT msg, WPARAM wParam, const char* text, std::optional<LRESULT> expect = {}) {
  return {"message " + std::to_string(msg) + " with \"" + text + "\"",
          [=](HWND c) { return SendMessage(c, msg, wParam, reinterpret_cast<LPARAM>(text)); }, expect};
}
// A named question with a required answer, for state that a single message to the control cannot
// give.
Step Probe(const char* what, std::function<LRESULT(HWND)> fn, LRESULT expect) { return {what, std::move(fn), expect}; }
Step Focus() {
  return {"focus", [](HWND c) {
            SetFocus(c);
            return 0;
          }};
}
// The driver: typing, a combo choice, a click on a list item.
Step Type(const char* text) {
  return {std::string("type \"") + text + "\"",
          [=](HWND c) { return static_cast<LRESULT>(headless::TypeText(DialogOf(c), kId, text)); }, TRUE};
}
Step Pick(int index) {
  return {"pick " + std::to_string(index),
          [=](HWND c) { return static_cast<LRESULT>(headless::SelectComboItem(DialogOf(c), kId, index)); }, TRUE};
}
Step ClickItem(int index, bool ctrl = false, bool shift = false) {
  return {"click item " + std::to_string(index), [=](HWND c) {
            return static_cast<LRESULT>(headless::ClickListItem(DialogOf(c), kId, index, ctrl, shift));
          }, TRUE};
}
// Keys and characters through the queue and the dialog's keyboard handling.
Step Key(int vk, bool shift = false) {
  return {"key " + std::to_string(vk), [=](HWND c) {
            headless::PressKey(vk, shift);
            Pump(DialogOf(c));
            return 0;
          }};
}
Step AltKey(int vk) {
  return {"Alt+key " + std::to_string(vk), [=](HWND c) {
            headless::PressKey(vk, false, false, true);
            Pump(DialogOf(c));
            return 0;
          }};
}
Step Chars(const char* text) {
  return {std::string("characters \"") + text + "\"", [=](HWND c) {
            headless::TypeChars(text);
            Pump(DialogOf(c));
            return 0;
          }};
}
// The mouse on list item i (items are 16 pixels high).
Step Mouse(UINT msg, int item) {
  return {"mouse " + std::to_string(msg) + " on item " + std::to_string(item), [=](HWND c) {
            // Aims five pixels into the item: item 2 covers 32 to 47, and y is 37. This holds
            // while the list is not scrolled.
            int y = item * 16 + 5;
            if (msg == WM_LBUTTONDOWN)
              headless::MouseDown(c, 10, y);
            else if (msg == WM_LBUTTONUP)
              headless::MouseUp(c, 10, y);
            else
              headless::MouseMove(c, 10, y);
            Pump(DialogOf(c));
            return 0;
          }};
}
// The dialog loses the activation (it keeps the focused control to give the
// focus back to), and the control is hidden.
Step Deactivate() {
  // Sends the message to the dialog itself; no other window has to become active.
  return {"deactivate", [](HWND c) { return SendMessage(DialogOf(c), WM_ACTIVATE, WA_INACTIVE, 0); }};
}
Step Hide() {
  return {"hide", [](HWND c) { return static_cast<LRESULT>(ShowWindow(c, SW_HIDE)); }};
}
Step Captured(bool yes) {
  return Probe(yes ? "has the capture" : "has no capture", [](HWND c) { return static_cast<LRESULT>(GetCapture() == c); },
               yes);
}
Step Dropped(bool yes) {
  return Probe(yes ? "dropped" : "closed", [](HWND c) { return SendMessage(c, CB_GETDROPPEDSTATE, 0, 0); }, yes);
}
// A click on the control's face (the mouse as the user's).
Step ClickFace() {
  return {"click on the face", [](HWND c) {
            headless::MouseClick(c, 4, 4);
            Pump(DialogOf(c));
            return 0;
          }};
}
Step FocusNext() {
  // Moves the focus directly rather than with Tab, so the control loses it without seeing a key.
  return {"focus the next control", [](HWND c) {
            SetFocus(GetDlgItem(DialogOf(c), kNext));
            return 0;
          }};
}
Step Focused(int id) {
  // The id alone would not do, since a control of another window could have the same one; the
  // focused window must also be a child of this dialog.
  return Probe("focus", [=](HWND c) { return static_cast<LRESULT>(GetDlgCtrlID(GetFocus()) == id && IsChild(DialogOf(c), GetFocus())); },
               TRUE);
}

// Runs rows of steps against freshly made dialogs. The recorded notes and the reactions are
// globals, because a dialog procedure is a plain function with no link to the fixture.
class ControlSemanticsTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    // Globals outlive a test, so they are cleared here in case an earlier test left something
    // behind.
    g_notes.clear();
    g_react = nullptr;
    main_ = MakeWindow();
  }
  void TearDown() override {
    g_react = nullptr;
    // Run does not reset this one, so a test may set it for a whole Run; it has to be cleared here
    // before the next test.
    g_charToItem = nullptr;
    WinTest::TearDown();
  }

  // A shown dialog with the row's control, an edit after it and OK and
  // Cancel; the notifications of its creation are not recorded.
  HWND MakeDialog(const char* cls, DWORD style, const char* initial, std::function<void(HWND)> fill) {
    DialogTemplate t;
    t.name = "ROW";
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.cx = 200;
    t.cy = 120;
    t.caption = "Row";
    DWORD common = WS_VISIBLE | WS_TABSTOP;
    // The order of the items is the tab order: the row's control first, then the edit kNext, then
    // the two buttons.
    t.items.push_back({cls, initial, kId, common | WS_BORDER | style, 0, 8, 8, 100, 60});
    t.items.push_back({WC_EDITA, "next", kNext, common | WS_BORDER, 0, 8, 80, 100, 12});
    t.items.push_back({WC_BUTTONA, "OK", IDOK, common | BS_DEFPUSHBUTTON, 0, 140, 8, 50, 14});
    t.items.push_back({WC_BUTTONA, "Cancel", IDCANCEL, common | BS_PUSHBUTTON, 0, 140, 26, 50, 14});
    HWND dlg = CreateDialogIndirectParam(nullptr, &t, main_, RecordingDialog, 0);
    EXPECT_TRUE(dlg);
    // Filled before the dialog is shown, so the items are in place by the time the control can get
    // the focus.
    if (fill) fill(GetDlgItem(dlg, kId));
    ShowWindow(dlg, SW_SHOW);
    // Handles what showing the dialog has queued, so that it cannot turn up later among the notes
    // of the row's first step.
    Pump(dlg);
    g_notes.clear();
    return dlg;
  }

  // Plays each row in its own dialog: make it, do the steps, compare the text and the notes,
  // destroy it. fill puts in the items; before can set a reaction for a single row.
  void Run(const char* cls, const std::vector<Row>& rows, std::function<void(HWND)> fill = nullptr,
           std::function<void(const Row&)> before = nullptr) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      g_react = nullptr;
      // Called after g_react is reset, so a reaction set here lasts for this row alone.
      if (before) before(row);
      HWND dlg = MakeDialog(cls, row.style, row.initial, fill);
      HWND control = GetDlgItem(dlg, kId);
      for (const Step& step : row.steps) {
        LRESULT got = step.act(control);
        // A wrong value does not stop the row; the following steps still run, and what names the
        // one that failed.
        if (step.expect) {
          EXPECT_EQ(got, *step.expect) << step.what;
        }
      }
      if (row.text) {
        EXPECT_EQ(GetWindowTextString(control), row.text);
      }
      // Compared before the window is destroyed, so notifications sent during destruction do not
      // count.
      EXPECT_EQ(g_notes, row.notes);
      // Cleared first, so that destroying the control cannot call a reaction on a window that is
      // going away.
      g_react = nullptr;
      DestroyWindow(dlg);
      g_notes.clear();
    }
  }

  HWND main_ = nullptr;
};

// The items keep this order, as the rows use no sorting style: Unit is 0, Avia 1 and Object 2.
// Unit is chosen, which is why the notes start with that text.
void FillCombo(HWND c) {
  for (const char* s : {"Unit", "Avia", "Object"}) SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessage(c, CB_SETCURSEL, 0, 0);
}

// The notes show when the new text appears. With an edit field, picking Avia gives SELCHANGE and
// SELENDOK while the text is still Unit, and only CLOSEUP shows Avia; a drop-down list shows the
// new text from SELCHANGE on. In the limit row, three characters turn "Jeep" into "Jee", and the
// refused "p" sends neither EDITUPDATE nor EDITCHANGE.
TEST_F(ControlSemanticsTest, ComboBox) {
  constexpr DWORD kDrop = CBS_DROPDOWN;
  // The combo is 100 dialog units wide: 150 pixels.
  std::vector<Row> rows = {
      {"a choice by mouse reaches the parent while the edit field holds the old text", kDrop, "", {Pick(1)}, "Avia",
       {"DROPDOWN Unit", "SELCHANGE Unit", "SELENDOK Unit", "CLOSEUP Avia"}},
      {"a choice by key likewise", kDrop, "", {Send(WM_KEYDOWN, VK_DOWN, 0, 0)}, "Avia",
       {"SELCHANGE Unit", "SELENDOK Unit"}},
      {"a drop-down list shows its choice at once", CBS_DROPDOWNLIST, "", {Pick(2)}, "Object",
       {"DROPDOWN Unit", "SELCHANGE Object", "SELENDOK Object", "CLOSEUP Object"}},
      {"the item's text replaces what the parent wrote during the notification", kDrop, "", {Pick(1)}, "Avia",
       {"DROPDOWN Unit", "SELCHANGE Unit", "SELENDOK Unit Avia", "CLOSEUP Avia"}},
      {"the keyboard focus selects the whole edit field and typing replaces it", kDrop, "",
       {Focus(), Send(CB_GETEDITSEL, 0, 0, MAKELONG(0, 4)), Chars("ab")}, "ab",
       {"EDITUPDATE a", "EDITCHANGE a", "EDITUPDATE ab", "EDITCHANGE ab"}},
      {"typing replaces the selection the program set", kDrop, "",
       {Send(CB_SETEDITSEL, 0, MAKELPARAM(1, 3), TRUE), Send(WM_CHAR, 'x', 0, 0)}, "Uxt",
       {"EDITUPDATE Uxt", "EDITCHANGE Uxt"}},
      {"Backspace takes the selection", kDrop, "",
       {Send(CB_SETEDITSEL, 0, MAKELPARAM(0, 2), TRUE), Send(WM_CHAR, 8, 0, 0), Send(WM_CHAR, 8, 0, 0)}, "it",
       {"EDITUPDATE it", "EDITCHANGE it"}},
      {"the driver types key by key over the selected field, within the limit", kDrop, "",
       {Send(CB_LIMITTEXT, 3, 0, TRUE), Type("Jeep")}, "Jee",
       {"EDITUPDATE J", "EDITCHANGE J", "EDITUPDATE Je", "EDITCHANGE Je", "EDITUPDATE Jee", "EDITCHANGE Jee"}},
      {"the dropped list is never narrower than the combo; 0 and -1 only ask", kDrop, "",
       {Send(CB_GETDROPPEDWIDTH, 0, 0, 150), Send(CB_SETDROPPEDWIDTH, 40, 0, 150), Send(CB_SETDROPPEDWIDTH, 300, 0, 300),
        Send(CB_SETDROPPEDWIDTH, 0, 0, 300), Send(CB_SETDROPPEDWIDTH, static_cast<WPARAM>(-1), 0, 300),
        Send(CB_GETDROPPEDWIDTH, 0, 0, 300)},
       "Unit", {}},
  };
  // Without items the edit field stays empty, whatever the creation text.
  Run(WC_COMBOBOXA, {{"the creation text is not shown", kDrop, "Title", {Send(WM_GETTEXTLENGTH, 0, 0, 0)}, "", {}}});
  // The reaction is wanted by one row only, found by a part of its name; if that row is renamed,
  // the text searched for below has to change with it.
  Run(WC_COMBOBOXA, rows, FillCombo, [](const Row& row) {
    // The name list of the unit dialog: it appends the chosen item to the
    // edit field inside the notification.
    if (std::string(row.name).find("replaces what the parent wrote") == std::string::npos) return;
    g_react = [](HWND c, int code) {
      // Reacts to the change alone. Acting on the later notifications too would append the item
      // again.
      if (code != CBN_SELCHANGE) return;
      char item[32] = {};
      // Reads the chosen item from the list, as the edit field still holds the old text at this
      // point.
      SendMessage(c, CB_GETLBTEXT, static_cast<WPARAM>(SendMessage(c, CB_GETCURSEL, 0, 0)), reinterpret_cast<LPARAM>(item));
      // Makes "Unit Avia", which SELENDOK then shows. The control puts "Avia" over it before
      // CLOSEUP, and the write itself causes no note.
      SetWindowText(c, (GetWindowTextString(c) + " " + item).c_str());
    };
  });
}

// A drop-down list's list, opened and closed every way a user does, with the
// notifications a dialog gets: in a dropped list the keys change the choice
// with CBN_SELCHANGE alone; Enter, F4, Alt+Up and a click on the face close it
// with the choice made (CBN_SELENDOK), Escape, the focus going elsewhere and
// a click elsewhere cancel it (CBN_SELENDCANCEL); CBN_CLOSEUP comes last.
TEST_F(ControlSemanticsTest, ADroppedListFromTheKeysAndTheMouse) {
  // This style has no edit field: the text shown is the chosen item, so SELCHANGE already carries
  // the new text.
  constexpr DWORD kList = CBS_DROPDOWNLIST;
  // Shared by the rows on Escape: with the list open it closes the list, and with it closed the
  // same key reaches the dialog as IDCANCEL.
  const Step escape = Key(VK_ESCAPE);
  // Cancelling does not bring the old choice back. After F4, Down and Escape the text is still
  // Avia; only SELENDCANCEL in place of SELENDOK tells the parent that the list was not closed by
  // choosing.
  std::vector<Row> rows = {
      {"Alt+Down drops it, Down moves the choice, Enter chooses", kList, "",
       {Focus(), AltKey(VK_DOWN), Dropped(true), Key(VK_DOWN), Dropped(true), Key(VK_RETURN), Dropped(false),
        Send(CB_GETCURSEL, 0, 0, 1)},
       "Avia", {"DROPDOWN Unit", "SELCHANGE Avia", "SELENDOK Avia", "CLOSEUP Avia"}},
      {"Escape closes it and not the dialog", kList, "",
       {Focus(), Key(VK_F4), Dropped(true), Key(VK_DOWN), escape, Dropped(false)},
       "Avia", {"DROPDOWN Unit", "SELCHANGE Avia", "SELENDCANCEL Avia", "CLOSEUP Avia"}},
      {"a second Escape is the dialog's", kList, "", {Focus(), Key(VK_F4), escape, escape}, "Unit",
       {"DROPDOWN Unit", "SELENDCANCEL Unit", "CLOSEUP Unit", "IDCANCEL"}},
      {"Alt+Up closes it with the choice made", kList, "",
       {Focus(), AltKey(VK_DOWN), Key(VK_END), AltKey(VK_UP), Dropped(false)},
       "Object", {"DROPDOWN Unit", "SELCHANGE Object", "SELENDOK Object", "CLOSEUP Object"}},
      {"F4 closes it with the choice made", kList, "", {Focus(), Key(VK_F4), Key(VK_F4), Dropped(false)}, "Unit",
       {"DROPDOWN Unit", "SELENDOK Unit", "CLOSEUP Unit"}},
      {"a letter in it moves the choice and tells only of the change", kList, "",
       {Focus(), Key(VK_F4), Chars("o"), Dropped(true), Key(VK_RETURN)},
       "Object", {"DROPDOWN Unit", "SELCHANGE Object", "SELENDOK Object", "CLOSEUP Object"}},
      {"the focus going elsewhere cancels it", kList, "", {Focus(), Key(VK_F4), Key(VK_DOWN), FocusNext(), Dropped(false)},
       "Avia", {"DROPDOWN Unit", "SELCHANGE Avia", "SELENDCANCEL Avia", "CLOSEUP Avia"}},
      {"a click on the face takes the focus and drops it; a second chooses", kList, "",
       {FocusNext(), ClickFace(), Focused(kId), Dropped(true), Key(VK_DOWN), ClickFace(), Dropped(false)},
       "Avia", {"DROPDOWN Unit", "SELCHANGE Avia", "SELENDOK Avia", "CLOSEUP Avia"}},
      {"the user's opening of the list takes the focus; a click elsewhere cancels it", kList, "",
       {FocusNext(),
        Probe("open", [](HWND c) { return static_cast<LRESULT>(UserDropDownCombo(c, true)); }, TRUE), Focused(kId),
        Dropped(true), Probe("a click elsewhere", [](HWND c) { return static_cast<LRESULT>(UserDropDownCombo(c, false)); },
                             TRUE),
        Dropped(false), Focused(kId)},
       "Unit", {"DROPDOWN Unit", "SELENDCANCEL Unit", "CLOSEUP Unit"}},
  };
  // FillCombo leaves Unit chosen, so one Down moves to Avia, and End goes to Object.
  Run(WC_COMBOBOXA, rows, FillCombo);
}

void FillList(HWND l) {
  // Five items, 0 to 4, in the order added; the index 9 used in one row is therefore past the end
  // and must give LB_ERR.
  for (const char* s : {"a", "b", "c", "d", "e"}) SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
}

// Rows about when a change is reported and where the caret and anchor go. A click in a
// single-selection list reports twice if it changes the selection, at button-down and at
// button-up, but an extended list reports only at button-up. Deselecting item 1 leaves the caret
// on 3, and a Shift click from 1 to 3 selects three items with the anchor still on 1.
TEST_F(ControlSemanticsTest, ListBox) {
  // Without LBS_NOTIFY the list would not send its selection changes to the dialog.
  constexpr DWORD kSingle = LBS_NOTIFY;
  constexpr DWORD kExtended = LBS_NOTIFY | LBS_EXTENDEDSEL;
  std::vector<Row> rows = {
      {"LB_SETSEL puts the caret and the anchor on the item it selects", kExtended, "",
       {Send(LB_GETANCHORINDEX, 0, 0, -1), Send(LB_SETSEL, TRUE, 3, 0), Send(LB_GETCARETINDEX, 0, 0, 3),
        Send(LB_GETANCHORINDEX, 0, 0, 3), Send(LB_SETSEL, FALSE, 1, 0), Send(LB_GETCARETINDEX, 0, 0, 3)},
       nullptr, {}},
      {"a click in a single-selection list sets the anchor; the change and the button-up are reported", kSingle, "",
       {Send(LB_GETANCHORINDEX, 0, 0, -1), ClickItem(2), Send(LB_GETANCHORINDEX, 0, 0, 2), Send(LB_GETCURSEL, 0, 0, 2),
        Captured(false)},
       nullptr, {"SELCHANGE", "SELCHANGE"}},
      {"a click on the selected item is reported once, on button-up", kSingle, "",
       {Send(LB_SETCURSEL, 2, 0, 2), ClickItem(2)}, nullptr, {"SELCHANGE"}},
      {"losing the focus while the button is held lets the mouse go and reports the selection", kSingle, "",
       {Mouse(WM_LBUTTONDOWN, 1), Captured(true), Probe("focus the next control", [](HWND c) {
          // Takes the focus away while the button is still down. The list must release the capture
          // and report the selection, which is the second SELCHANGE of this row.
          SetFocus(GetDlgItem(DialogOf(c), kNext));
          return 0;
        }, 0), Captured(false), Send(LB_GETCURSEL, 0, 0, 1)},
       nullptr, {"SELCHANGE", "SELCHANGE"}},
      {"a button-down takes the capture; dragging moves the selection quietly; button-up reports", kSingle, "",
       {Mouse(WM_LBUTTONDOWN, 1), Captured(true), Focused(kId), Mouse(WM_MOUSEMOVE, 3), Send(LB_GETCURSEL, 0, 0, 3),
        Mouse(WM_LBUTTONUP, 3), Captured(false)},
       nullptr, {"SELCHANGE", "SELCHANGE"}},
      {"a multiple-selection list reports on button-up only", kExtended, "",
       {ClickItem(1), ClickItem(3, false, true), Send(LB_GETSELCOUNT, 0, 0, 3), Send(LB_GETANCHORINDEX, 0, 0, 1)},
       nullptr, {"SELCHANGE", "SELCHANGE"}},
      {"a key reports its change at once", kSingle, "",
       {Send(LB_SETCURSEL, 0, 0, 0), Focus(), Key(VK_DOWN), Send(LB_GETCURSEL, 0, 0, 1)}, nullptr, {"SELCHANGE"}},
      {"LB_SETITEMDATA answers TRUE", kSingle, "",
       {Send(LB_SETITEMDATA, 1, 77, TRUE), Send(LB_GETITEMDATA, 1, 0, 77), Send(LB_SETITEMDATA, 9, 5, LB_ERR)}, nullptr,
       {}},
      {"LB_SETITEMHEIGHT refuses 0 and more than 255 and keeps the height", kSingle, "",
       {Send(LB_SETITEMHEIGHT, 0, 20, 0), Send(LB_SETITEMHEIGHT, 0, 0, LB_ERR), Send(LB_SETITEMHEIGHT, 0, 256, LB_ERR),
        Send(LB_GETITEMHEIGHT, 0, 0, 20), Send(LB_SETITEMHEIGHT, 0, 255, 0), Send(LB_GETITEMHEIGHT, 0, 0, 255)},
       nullptr, {}},
      {"the horizontal extent is kept", kSingle, "",
       {Send(LB_GETHORIZONTALEXTENT, 0, 0, 0), Send(LB_SETHORIZONTALEXTENT, 300, 0, 0),
        Send(LB_GETHORIZONTALEXTENT, 0, 0, 300)},
       nullptr, {}},
  };
  Run(WC_LISTBOXA, rows, FillList);
}

// The items starting with "a" are 0, 2 and 4, in mixed case and with others between them, so a
// search that stops early or minds the case gives a wrong index.
void FillFruit(HWND l) {
  for (const char* s : {"Apple", "banana", "avocado", "Cherry", "apricot"})
    SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
}

// A list without a selection answers -1 (LB_ERR), so this also tells "nothing selected" from item
// 0.
Step Selected(int index) {
  return Probe("the selection", [](HWND c) { return SendMessage(c, LB_GETCURSEL, 0, 0); }, index);
}

// A letter typed into a focused list box goes to the next item (after the
// current one, round the list) whose text starts with it, in either case, so
// the same letter again cycles through the items of that letter; the parent
// hears LBN_SELCHANGE. A letter no item starts with changes nothing. A list
// that wants the keyboard asks its parent first (WM_CHARTOITEM).
TEST_F(ControlSemanticsTest, ALetterTypedInAListBoxGoesToTheNextItemStartingWithIt) {
  constexpr DWORD kSingle = LBS_NOTIFY;
  // In the first row the letters go to 0, 2, 4, round to 0, then to 3. The "z" finds nothing and
  // leaves 3 selected, so six letters give five notes.
  std::vector<Row> rows = {
      {"single selection: the letters cycle, in either case", kSingle, "",
       {Focus(), Chars("a"), Selected(0), Chars("a"), Selected(2), Chars("A"), Selected(4), Chars("a"), Selected(0),
        Chars("c"), Selected(3), Chars("z"), Selected(3)},
       nullptr, {"SELCHANGE", "SELCHANGE", "SELCHANGE", "SELCHANGE", "SELCHANGE"}},
      {"from the item selected", kSingle, "", {Send(LB_SETCURSEL, 2, 0, 2), Focus(), Chars("a"), Selected(4)}, nullptr,
       {"SELCHANGE"}},
      {"extended selection: the item alone, with the caret and the anchor", kSingle | LBS_EXTENDEDSEL, "",
       {Send(LB_SETSEL, TRUE, 1, 0), Send(LB_SETSEL, TRUE, 3, 0), Focus(), Chars("a"), Send(LB_GETSELCOUNT, 0, 0, 1),
        Send(LB_GETSEL, 4, 0, 1), Send(LB_GETCARETINDEX, 0, 0, 4), Send(LB_GETANCHORINDEX, 0, 0, 4)},
       nullptr, {"SELCHANGE"}},
      {"without LBS_NOTIFY the parent hears nothing", 0, "", {Focus(), Chars("b"), Selected(1)}, nullptr, {}},
  };
  // g_charToItem is still unset during these rows, and they lack LBS_WANTKEYBOARDINPUT, so the
  // list decides alone.
  Run(WC_LISTBOXA, rows, FillFruit);

  // The parent of a list that wants the keyboard: -2 takes the character,
  // an index is the item to go to, -1 leaves it to the list.
  g_charToItem = [](int ch, int) -> INT_PTR { return ch == 'x' ? -2 : ch == 'q' ? 3 : -1; };
  // "x" is swallowed and the selection stays on 1; "q" goes to 3 by the parent's answer; "b" is
  // left to the list, which searches on from 3 and comes round to banana at 1. The number in each
  // note is the caret before the move.
  Run(WC_LISTBOXA,
      {{"the parent decides first", kSingle | LBS_WANTKEYBOARDINPUT, "",
        {Send(LB_SETCURSEL, 1, 0, 1), Focus(), Chars("x"), Selected(1), Chars("q"), Selected(3), Chars("b"), Selected(1)},
        nullptr,
        {"CHARTOITEM x 1", "CHARTOITEM q 1", "SELCHANGE", "CHARTOITEM b 3", "SELCHANGE"}}},
      FillFruit);
}

// Reads one line through EM_GETLINE into out and returns the length the control reported, 0 when
// there is no such line.
LRESULT GetLine(HWND c, int line, std::string* out) {
  char buf[64] = {};
  WORD room = 20;
  // The control reads the room available from the first WORD of the buffer, so it has to be
  // written there before the message. 20 characters are enough for the lines used here.
  std::memcpy(buf, &room, sizeof(room));
  // The copied text gets no terminating null, so the string is built from the returned length
  // instead.
  LRESULT n = SendMessage(c, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buf));
  *out = std::string(buf, static_cast<size_t>(std::max<LRESULT>(0, n)));
  return n;
}

// Asks as the dialog's keyboard handling does: the key in wParam and the message itself behind
// lParam, so the control can answer for that key in particular.
LRESULT DlgCodeFor(HWND c, int vk) {
  MSG m{};
  m.hwnd = c;
  m.message = WM_KEYDOWN;
  m.wParam = static_cast<WPARAM>(vk);
  return SendMessage(c, WM_GETDLGCODE, m.wParam, reinterpret_cast<LPARAM>(&m));
}

TEST_F(ControlSemanticsTest, Edit) {
  constexpr DWORD kMulti = ES_MULTILINE;
  // The same full answer is required for Escape, Tab and Enter. The rows further down show that
  // the dialog still gets its Cancel, its tab move and its default button.
  constexpr LRESULT kAllKeys = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
  // Filled by one step and compared by the next. It is static so that the lambdas can use it
  // without a capture and it outlives the making of the rows.
  static std::string line;
  // In the first row the limit is 5 and the text "abc", so "defg" is cut to "de". MAXTEXT comes
  // first, with the text still "abc"; UPDATE and CHANGE follow with "abcde". A WM_CHAR of 27 is
  // answered with 1 as well but adds nothing to the text.
  std::vector<Row> rows = {
      {"EM_REPLACESEL keeps to the limit and reports the cut", 0, "abc",
       {Send(EM_LIMITTEXT, 5, 0), Send(EM_SETSEL, 3, 3), SendText(EM_REPLACESEL, 0, "defg")}, "abcde",
       {"MAXTEXT abc", "UPDATE abcde", "CHANGE abcde"}},
      {"a single-line edit takes 30,000 characters at first", 0, "", {Send(EM_GETLIMITTEXT, 0, 0, 30000)}, "", {}},
      {"a multi-line edit takes 30,000 characters at first", kMulti, "", {Send(EM_GETLIMITTEXT, 0, 0, 30000)}, "", {}},
      {"the dialog gives the focus back to the first tab stop when the control that had it is hidden", 0, "text",
       {Focus(), Deactivate(), Hide(), Probe("focus the dialog", [](HWND c) {
          // The dialog remembered the control when it lost the activation, but that control is
          // hidden by now. The focus must therefore go to the first tab stop that can take it, the
          // edit after it.
          SetFocus(DialogOf(c));
          return 0;
        }, 0), Focused(kNext)},
       "text", {}},
      {"limit 0 is the largest limit: single-line", 0, "",
       {Send(EM_LIMITTEXT, 0, 0), Send(EM_GETLIMITTEXT, 0, 0, 0x7FFFFFFE)}, "", {}},
      {"limit 0 is the largest limit: multi-line", kMulti, "",
       {Send(EM_LIMITTEXT, 0, 0), Send(EM_GETLIMITTEXT, 0, 0, 0xFFFFFFFF)}, "", {}},
      {"a multi-line edit asks for all keys", kMulti, "",
       {Probe("code for Escape", [](HWND c) { return DlgCodeFor(c, VK_ESCAPE); }, kAllKeys),
        Probe("code for Tab", [](HWND c) { return DlgCodeFor(c, VK_TAB); }, kAllKeys),
        Probe("code for Enter", [](HWND c) { return DlgCodeFor(c, VK_RETURN); }, kAllKeys)},
       "", {}},
      {"Escape in a multi-line edit reaches the dialog as WM_CLOSE", kMulti, "text", {Focus(), Key(VK_ESCAPE)}, "text",
       {"WM_CLOSE", "IDCANCEL"}},
      {"Escape in a single-line edit is the dialog's Cancel", 0, "text", {Focus(), Key(VK_ESCAPE)}, "text",
       {"IDCANCEL"}},
      {"Tab in a multi-line edit of a dialog moves on", kMulti, "ab", {Focus(), Key(VK_TAB), Focused(kNext)}, "ab", {}},
      {"Enter in a multi-line edit without ES_WANTRETURN presses the default button", kMulti, "ab",
       {Focus(), Key(VK_RETURN)}, "ab", {"IDOK"}},
      {"Enter in a multi-line edit with ES_WANTRETURN breaks the line", kMulti | ES_WANTRETURN, "ab",
       {Focus(), Send(EM_SETSEL, 2, 2), Key(VK_RETURN)}, "ab\r\n", {"UPDATE ab\r\n", "CHANGE ab\r\n"}},
      {"Tab outside a dialog's key handling inserts a tab", kMulti, "ab",
       {Send(EM_SETSEL, 2, 2), Send(WM_KEYDOWN, VK_TAB, 0, TRUE), Send(WM_CHAR, '\t', 0, 1)}, "ab\t",
       {"UPDATE ab\t", "CHANGE ab\t"}},
      {"EM_GETLINE of a single-line edit reads its line whatever the number", 0, "hello",
       {Probe("line 3", [](HWND c) { return GetLine(c, 3, &line); }, 5),
        Probe("text", [](HWND) { return static_cast<LRESULT>(line == "hello"); }, TRUE)},
       "hello", {}},
      {"EM_GETLINE of a multi-line edit reads the line asked for", kMulti, "one\r\ntwo",
       {Probe("line 1", [](HWND c) { return GetLine(c, 1, &line); }, 3),
        Probe("text", [](HWND) { return static_cast<LRESULT>(line == "two"); }, TRUE),
        Probe("line 2", [](HWND c) { return GetLine(c, 2, &line); }, 0)},
       "one\r\ntwo", {}},
      {"cutting from a password edit does nothing", ES_PASSWORD, "secret",
       {Send(EM_SETSEL, 0, -1), Send(WM_CUT, 0, 0), Send(WM_CHAR, 24, 0, 1)},
       "secret", {}},
      {"WM_CHAR answers 1 and WM_KEYDOWN TRUE", 0, "",
       {Send(WM_CHAR, 'x', 0, 1), Send(WM_CHAR, 27, 0, 1), Send(WM_KEYDOWN, VK_LEFT, 0, TRUE),
        Send(WM_KEYDOWN, VK_F2, 0, TRUE)},
       "x", {"UPDATE x", "CHANGE x"}},
      {"the driver moves in as Tab does and types over the selected text", 0, "hello", {Type("xy")}, "xy",
       {"UPDATE x", "CHANGE x", "UPDATE xy", "CHANGE xy"}},
  };
  // Puts a known text on the clipboard first. The password row tries WM_CUT and then character 24,
  // which is Ctrl+X.
  ClipboardSetText("clip");
  Run(WC_EDITA, rows);
  std::string clip;
  // Fatal on failure, as the comparison after it means nothing without the clipboard's text.
  ASSERT_TRUE(ClipboardGetText(clip));
  EXPECT_EQ(clip, "clip");  // the password never reached the clipboard
}

}  // namespace
