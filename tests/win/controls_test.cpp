// The controls' messages and the notifications their parents get.
#include <string>

#include "platform/base/hooks.h"
#include "platform/win/toolbar.h"
#include "platform/win/user_actions.h"
#include "tests/win/win_fixture.h"

using namespace plat;
using wintest::Commands;
using wintest::WinTest;

namespace {

// Drives each kind of control with window messages, as a program would, and with the User helpers,
// as a person would, then checks the control's state and what reached its parent. SetUp makes one
// parent window and Make puts children under it. Commands and Count read the parent's traffic from
// Log(), while WM_NOTIFY codes come from the list that RecordNotifies fills through Hook(). Tests
// clear the log or start recording after their preparation, so that exact comparisons cover just
// the step being tested.
class ControlsTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    parent_ = MakeWindow();
  }
  // For a child window the menu argument carries the control id, which the parent gets back in its
  // notifications; tests that compare commands therefore pass their own id. The id is widened to
  // pointer size before it becomes a handle.
  HWND Make(const char* cls, DWORD style, int id = 10, const char* text = "") {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 120, 100, parent_,
                          reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  }
  // The result is the new item's index for the add messages. In a sorted control that is the
  // sorted place, not the end.
  LRESULT Add(HWND c, UINT msg, const char* text) { return SendMessage(c, msg, 0, reinterpret_cast<LPARAM>(text)); }
  // Records the codes of WM_NOTIFY as they come (the header lives only during the call).
  void RecordNotifies() {
    notified_.clear();
    // Returning false only observes: a hook that wants to answer a message sets the result and
    // returns true. Setting a hook replaces the one before it.
    Hook() = [this](HWND h, UINT msg, WPARAM, LPARAM lp, LRESULT*) {
      if (h == parent_ && msg == WM_NOTIFY) notified_.push_back(reinterpret_cast<NMHDR*>(lp)->code);
      return false;
    };
  }
  std::vector<UINT> Notifies() { return notified_; }
  std::vector<UINT> notified_;
  HWND parent_ = nullptr;
};

TEST_F(ControlsTest, ComboSelectStringIsACaseInsensitivePrefixSearchAfterTheStartThatWraps) {
  HWND c = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST);
  for (const char* s : {"Alpha", "beta", "ALPHABET", "gamma"}) Add(c, CB_ADDSTRING, s);
  // Without CBS_SORT the items keep their insertion order, so the indices are Alpha 0, beta 1,
  // ALPHABET 2, gamma 3. Starting at 3, the search for "BET" has nothing after gamma, wraps to 0,
  // passes Alpha and stops at 1.
  struct Case {
    int start;
    const char* text;
    int expect;
  } cases[] = {
      {-1, "alp", 0},  // from the top
      {0, "alp", 2},   // begins after the start index
      {2, "alp", 0},   // wraps around to it
      {3, "BET", 1},   {0, "delta", CB_ERR}, {1, "", 2},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(SendMessage(c, CB_FINDSTRING, static_cast<WPARAM>(k.start), reinterpret_cast<LPARAM>(k.text)), k.expect)
        << k.start << " " << k.text;
  }
  // The selection is first put on gamma, so that a successful CB_SELECTSTRING has to move it
  // visibly.
  SendMessage(c, CB_SETCURSEL, 3, 0);
  // The search begins after item 0, so ALPHABET at 2 is reached before the wrap gets back to
  // Alpha, although Alpha is the closer match.
  EXPECT_EQ(SendMessage(c, CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>("alpha")), 2);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  // No match leaves the selection.
  EXPECT_EQ(SendMessage(c, CB_SELECTSTRING, 0, reinterpret_cast<LPARAM>("zeta")), CB_ERR);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  // The exact search still ignores case but needs the whole text to match.
  EXPECT_EQ(SendMessage(c, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("BETA")), 1);
  // The window text of a drop-down list is the selected item, in the item's own spelling.
  EXPECT_EQ(GetWindowTextString(c), "ALPHABET");
}

TEST_F(ControlsTest, ComboItemsKeepTheirDataThroughSortingAndDeletion) {
  HWND c = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST | CBS_SORT);
  int b = static_cast<int>(Add(c, CB_ADDSTRING, "b"));
  SendMessage(c, CB_SETITEMDATA, static_cast<WPARAM>(b), 200);
  // "a" sorts before "b" and takes index 0, which pushes "b" to 1. The index kept in b is out of
  // date from here on, so the checks below use literal indices.
  int a = static_cast<int>(Add(c, CB_ADDSTRING, "a"));
  SendMessage(c, CB_SETITEMDATA, static_cast<WPARAM>(a), 100);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(SendMessage(c, CB_GETITEMDATA, 1, 0), 200);
  SendMessage(c, CB_SETCURSEL, 1, 0);
  // Removing an item above the selected one must shift the selection from 1 to 0, so that it stays
  // on "b" with its data 200.
  SendMessage(c, CB_DELETESTRING, 0, 0);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessage(c, CB_GETITEMDATA, 0, 0), 200);
  EXPECT_EQ(SendMessage(c, CB_GETITEMDATA, 5, 0), CB_ERR);
  // An index out of range is reported as an error and also clears the selection, as the next check
  // shows.
  EXPECT_EQ(SendMessage(c, CB_SETCURSEL, 5, 0), CB_ERR);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), CB_ERR);
  // Long item texts come back whole, by their length.
  std::string longText(5000, 'x');
  int i = static_cast<int>(Add(c, CB_ADDSTRING, longText.c_str()));
  int len = static_cast<int>(SendMessage(c, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0));
  ASSERT_EQ(len, 5000);
  // CB_GETLBTEXTLEN leaves out the terminating null, which CB_GETLBTEXT writes as well, hence one
  // byte more than the length.
  std::string back(static_cast<size_t>(len) + 1, '\0');
  EXPECT_EQ(SendMessage(c, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(back.data())), 5000);
  // Drops the null again; otherwise the comparison would see 5001 characters against 5000.
  back.resize(5000);
  EXPECT_EQ(back, longText);
}

TEST_F(ControlsTest, AUsersComboChoiceNotifiesLikeTheRealControl) {
  HWND c = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST, 1057);
  Add(c, CB_ADDSTRING, "x");
  Add(c, CB_ADDSTRING, "y");
  Log().clear();
  SendMessage(c, CB_SETCURSEL, 1, 0);  // a program's change says nothing
  EXPECT_TRUE(Commands(Log(), parent_).empty());
  // Item 1 is current, so choosing 0 is a real change. The four notifications are compared in
  // order, from opening the list to closing it.
  ASSERT_TRUE(UserSelectComboItem(c, 0));
  std::vector<std::pair<int, int>> expected{
      {1057, CBN_DROPDOWN}, {1057, CBN_SELCHANGE}, {1057, CBN_SELENDOK}, {1057, CBN_CLOSEUP}};
  EXPECT_EQ(Commands(Log(), parent_), expected);
}

TEST_F(ControlsTest, EditChangeNotificationsOnSetTextDependOnMultiLine) {
  HWND single = Make(WC_EDITA, ES_AUTOHSCROLL, 20);
  HWND multi = Make(WC_EDITA, ES_MULTILINE, 21);
  Log().clear();
  SetWindowText(single, "a");
  SetWindowText(multi, "b");
  auto cmds = Commands(Log(), parent_);
  // Nothing with id 21 is expected: a multi-line edit does not report text set by the program,
  // while the single-line one sends both codes.
  std::vector<std::pair<int, int>> expected{{20, EN_UPDATE}, {20, EN_CHANGE}};
  EXPECT_EQ(cmds, expected);
  // A text longer than the typing limit is taken whole from the program.
  std::string big(40000, 'q');
  SetWindowText(multi, big.c_str());
  EXPECT_EQ(GetWindowTextLength(multi), 40000);
  SetWindowText(multi, "one\r\ntwo\r\nthree");
  EXPECT_EQ(SendMessage(multi, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(multi, EM_LINEINDEX, 2, 0), 10);
  // EM_LINELENGTH takes a character index, not a line number. Character 5 is the start of "two",
  // whose length without the line break is 3.
  EXPECT_EQ(SendMessage(multi, EM_LINELENGTH, 5, 0), 3);
  SendMessage(multi, EM_LINESCROLL, 0, 2);
  EXPECT_EQ(SendMessage(multi, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
}

TEST_F(ControlsTest, EditClipboardAndReadOnly) {
  HWND e = Make(WC_EDITA, 0, 20, "hello world");
  // The end of a selection is exclusive, so 0 to 5 covers just "hello".
  SendMessage(e, EM_SETSEL, 0, 5);
  SendMessage(e, WM_COPY, 0, 0);
  std::string clip;
  ASSERT_TRUE(ClipboardGetText(clip));
  EXPECT_EQ(clip, "hello");
  // An end of -1 means the end of the text. This selects "world", which the paste then replaces.
  SendMessage(e, EM_SETSEL, 6, -1);
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(GetWindowTextString(e), "hello hello");
  // Read-only must stop both ways of typing, the user helper and a bare WM_CHAR.
  SendMessage(e, EM_SETREADONLY, TRUE, 0);
  EXPECT_FALSE(UserTypeText(e, "nope"));
  SendMessage(e, WM_CHAR, 'z', 0);
  EXPECT_EQ(GetWindowTextString(e), "hello hello");
}

TEST_F(ControlsTest, ListBoxFindExactIsCaseInsensitiveAndSelectionsFollowTheStyle) {
  HWND single = Make(WC_LISTBOXA, LBS_NOTIFY, 30);
  for (const char* s : {"one", "Two", "three", "two"}) Add(single, LB_ADDSTRING, s);
  EXPECT_EQ(SendMessage(single, LB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>("TWO")), 1);
  // The search starts after the given index, so starting at 1 skips "Two" itself and finds "two"
  // at 3.
  EXPECT_EQ(SendMessage(single, LB_FINDSTRINGEXACT, 1, reinterpret_cast<LPARAM>("TWO")), 3);
  // "tw" is only a prefix of two items, and the exact search refuses it.
  EXPECT_EQ(SendMessage(single, LB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>("tw")), LB_ERR);
  EXPECT_EQ(SendMessage(single, LB_SETSEL, TRUE, 1), LB_ERR);  // single selection has none
  EXPECT_EQ(SendMessage(single, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessage(single, LB_GETSEL, 2, 0), 1);
  EXPECT_EQ(SendMessage(single, LB_GETSELCOUNT, 0, 0), LB_ERR);

  HWND multi = Make(WC_LISTBOXA, LBS_NOTIFY | LBS_EXTENDEDSEL, 31);
  for (int i = 0; i < 20; ++i) Add(multi, LB_ADDSTRING, std::to_string(i).c_str());
  // With extended selection LB_SETCURSEL fails; items are selected through LB_SETSEL instead.
  EXPECT_EQ(SendMessage(multi, LB_SETCURSEL, 1, 0), LB_ERR);
  SendMessage(multi, LB_SETSEL, TRUE, 3);
  SendMessage(multi, LB_SETSEL, TRUE, 5);
  EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 2);
  // Index -1 applies the change to all items at once.
  SendMessage(multi, LB_SETSEL, FALSE, -1);
  EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 0);
  // The caret is scrolled fully into view.
  SendMessage(multi, LB_SETCARETINDEX, 15, FALSE);
  // Twenty rows do not fit in a control 100 pixels high, so bringing item 15 into view has to
  // scroll. The checks give bounds rather than an exact top index, which would depend on the row
  // height.
  int top = static_cast<int>(SendMessage(multi, LB_GETTOPINDEX, 0, 0));
  EXPECT_LE(top, 15);
  EXPECT_GT(top, 0);
  Log().clear();
  // The plain click selects item 2 alone and sets the anchor. The shift click on 6 then selects 2
  // to 6, five items.
  UserClickListItem(multi, 2, false, false);
  UserClickListItem(multi, 6, false, true);  // shift extends from the anchor
  EXPECT_EQ(SendMessage(multi, LB_GETSELCOUNT, 0, 0), 5);
  UserDoubleClickListItem(multi, 4);
  auto cmds = Commands(Log(), parent_);
  ASSERT_FALSE(cmds.empty());
  // Only the last command is checked, since the clicks before it send notifications of their own.
  EXPECT_EQ(cmds.back(), std::make_pair(31, static_cast<int>(LBN_DBLCLK)));
}

TEST_F(ControlsTest, ListBoxAsksItsParentAboutKeysWhenToldTo) {
  HWND l = Make(WC_LISTBOXA, LBS_NOTIFY | LBS_WANTKEYBOARDINPUT, 32);
  Add(l, LB_ADDSTRING, "a");
  Add(l, LB_ADDSTRING, "b");
  SendMessage(l, LB_SETCURSEL, 0, 0);
  // The low word of wParam is the key. An answer of -2 tells the list box that the parent has
  // dealt with the key, and -1 asks for the default action.
  Hook() = [](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT* r) {
    if (msg != WM_VKEYTOITEM) return false;
    *r = LOWORD(wParam) == VK_DELETE ? -2 : -1;
    return true;
  };
  SendMessage(l, WM_KEYDOWN, VK_DELETE, 0);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 0);  // handled by the parent
  SendMessage(l, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);  // the default action
  // The parent is asked about both keys, whichever answer it gives.
  EXPECT_EQ(Count(parent_, WM_VKEYTOITEM), 2u);
}

// Only the fields named in the mask are read, so the rest of the structure is left unset. The cast
// drops const because the field also serves for reading text back; inserting does not write to it.
HTREEITEM Insert(HWND t, HTREEITEM parent, const char* text, LPARAM data, HTREEITEM after = TVI_LAST) {
  TVINSERTSTRUCTA ins;
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM;
  ins.item.pszText = const_cast<char*>(text);
  ins.item.lParam = data;
  return reinterpret_cast<HTREEITEM>(SendMessage(t, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
}

// The code is a TVGN_ relation. The root and the caret do not depend on an item, so callers pass
// null for them.
HTREEITEM Next(HWND t, UINT code, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessage(t, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

TEST_F(ControlsTest, TreeItemsChildrenAndSelectionNotifications) {
  HWND t = Make(WC_TREEVIEWA, TVS_HASBUTTONS, 40);
  HTREEITEM units = Insert(t, TVI_ROOT, "Units", 1);
  HTREEITEM tank = Insert(t, units, "tank", 11);
  HTREEITEM jeep = Insert(t, units, "jeep", 12);
  // The children go from tank, jeep to apc, tank, jeep. TVI_SORT then puts bus before tank, which
  // gives apc, bus, tank, jeep.
  HTREEITEM apc = Insert(t, units, "apc", 13, TVI_FIRST);
  HTREEITEM sorted = Insert(t, units, "bus", 14, TVI_SORT);
  EXPECT_EQ(Next(t, TVGN_CHILD, units), apc);
  EXPECT_EQ(Next(t, TVGN_NEXT, apc), sorted);
  EXPECT_EQ(Next(t, TVGN_NEXT, sorted), tank);
  EXPECT_EQ(Next(t, TVGN_NEXT, jeep), nullptr);
  EXPECT_EQ(Next(t, TVGN_PARENT, jeep), units);
  EXPECT_EQ(Next(t, TVGN_ROOT, nullptr), units);
  EXPECT_EQ(SendMessage(t, TVM_GETCOUNT, 0, 0), 5);
  RecordNotifies();
  SendMessage(t, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(tank));
  // A program's selection is reported too, as the real control does.
  EXPECT_EQ(Notifies(), (std::vector<UINT>{TVN_SELCHANGINGA, TVN_SELCHANGEDA}));
  EXPECT_EQ(Next(t, TVGN_CARET, nullptr), tank);
  TVITEMA it;
  it.mask = TVIF_PARAM | TVIF_TEXT;
  char buf[256];
  it.pszText = buf;
  // Bounds what the control may write into buf.
  it.cchTextMax = sizeof(buf);
  it.hItem = tank;
  ASSERT_TRUE(SendMessage(t, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)));
  EXPECT_EQ(it.lParam, 11);
  EXPECT_STREQ(buf, "tank");
  // Deleting the selected item moves the selection to its next sibling.
  SendMessage(t, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(tank));
  EXPECT_EQ(Next(t, TVGN_CARET, nullptr), jeep);
  it.hItem = tank;
  EXPECT_FALSE(SendMessage(t, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)));  // a stale item
  // A parent may refuse a user's change.
  Hook() = [](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT* r) {
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == TVN_SELCHANGINGA) {
      *r = TRUE;
      return true;
    }
    return false;
  };
  EXPECT_FALSE(UserSelectTreeItem(t, apc));
  EXPECT_EQ(Next(t, TVGN_CARET, nullptr), jeep);
  // The refusing hook is taken away so that it plays no part in the deletion that follows.
  Hook() = nullptr;
  // Deleting TVI_ROOT empties the whole tree, and the selection goes with it.
  SendMessage(t, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  EXPECT_EQ(SendMessage(t, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Next(t, TVGN_CARET, nullptr), nullptr);
}

TEST_F(ControlsTest, TabsNotifyOnlyForTheUser) {
  HWND t = Make(WC_TABCONTROLA, 0, 50);
  for (const char* s : {"one", "two", "three"}) {
    TCITEMA it;
    it.mask = TCIF_TEXT | TCIF_PARAM;
    it.pszText = const_cast<char*>(s);
    // The text's length serves as item data: 3, 3 and 5 for the three tabs.
    it.lParam = static_cast<LPARAM>(std::string(s).size());
    // Inserting at the current count appends, so the tabs keep the order of the list.
    SendMessage(t, TCM_INSERTITEMA, static_cast<WPARAM>(SendMessage(t, TCM_GETITEMCOUNT, 0, 0)),
                reinterpret_cast<LPARAM>(&it));
  }
  EXPECT_EQ(SendMessage(t, TCM_GETCURSEL, 0, 0), 0);  // the first tab inserted is selected
  RecordNotifies();
  // TCM_SETCURSEL returns the tab selected before, here 0. An index out of range gives -1 and
  // leaves tab 2 selected.
  EXPECT_EQ(SendMessage(t, TCM_SETCURSEL, 2, 0), 0);
  EXPECT_EQ(SendMessage(t, TCM_SETCURSEL, 7, 0), -1);
  EXPECT_EQ(SendMessage(t, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_TRUE(Notifies().empty());
  ASSERT_TRUE(UserSelectTab(t, 1));
  EXPECT_EQ(Notifies(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
  TCITEMA it;
  it.mask = TCIF_PARAM;
  ASSERT_TRUE(SendMessage(t, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&it)));
  EXPECT_EQ(it.lParam, 3);
  EXPECT_FALSE(SendMessage(t, TCM_GETITEMA, 3, reinterpret_cast<LPARAM>(&it)));
  // The result is the previous minimum width, with -1 standing for the default. The next call
  // therefore returns the 50 set here.
  EXPECT_EQ(SendMessage(t, TCM_SETMINTABWIDTH, 0, 50), -1);
  EXPECT_EQ(SendMessage(t, TCM_SETMINTABWIDTH, 0, 42), 50);
}

TEST_F(ControlsTest, TrackbarScrollBarAndSpinRanges) {
  HWND tb = Make(TRACKBAR_CLASSA, TBS_VERT, 60);
  // The two limits travel as 16-bit halves, so the control must read them as signed; otherwise
  // -255 would become 65281.
  SendMessage(tb, TBM_SETRANGE, TRUE, MAKELPARAM(static_cast<WORD>(-255), 255));
  // A position below the range is clamped to its lower end.
  SendMessage(tb, TBM_SETPOS, TRUE, -300);
  EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), -255);
  Log().clear();
  UserSetTrackbarPos(tb, 10);
  std::vector<int> codes;
  for (auto& l : Log())
    if (l.hwnd == parent_ && l.msg == WM_VSCROLL) codes.push_back(LOWORD(l.wParam));
  EXPECT_EQ(codes, (std::vector<int>{TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}));

  HWND sb = Make(WC_SCROLLBARA, SBS_HORZ, 61);
  SetScrollRange(sb, SB_CTL, 0, 1000, true);
  // SetScrollPos returns the old position, 0, while the new one is clamped from 2000 to the
  // maximum of 1000.
  EXPECT_EQ(SetScrollPos(sb, SB_CTL, 2000, true), 0);
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 1000);
  SCROLLINFO si;
  // With only SIF_PAGE set, the range stays 0 to 1000. The new page lowers the highest position to
  // 1000 - 99 = 901, so the bar moves back from 1000.
  si.fMask = SIF_PAGE;
  si.nPage = 100;
  SetScrollInfo(sb, SB_CTL, &si, true);
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 901);  // the limit is max - (page - 1)
  Log().clear();
  UserScroll(sb, SB_LINERIGHT, 0);
  EXPECT_EQ(Count(parent_, WM_HSCROLL), 1u);
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 901);  // the bar itself does not move

  HWND edit = Make(WC_EDITA, 0, 62, "5");
  // UDS_AUTOBUDDY takes the window just before the spin control as its buddy, so the edit has to
  // be created directly before it.
  HWND spin = Make(UPDOWN_CLASSA, UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 63);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(spin, UDM_GETBUDDY, 0, 0)), edit);
  // The upper limit is the low word and the lower limit the high word, so this is 0 to 7.
  SendMessage(spin, UDM_SETRANGE, 0, MAKELPARAM(7, 0));
  SendMessage(spin, UDM_SETPOS, 0, 5);
  // Three steps from 5 would reach 8, but the position stops at 7 and UDS_SETBUDDYINT writes it
  // into the edit.
  UserSpin(spin, 1);
  UserSpin(spin, 1);
  UserSpin(spin, 1);
  EXPECT_EQ(GetWindowTextString(edit), "7");
  SetWindowText(edit, "3");
  // The position is taken from the buddy's current text, not from the last value the spin control
  // set.
  EXPECT_EQ(LOWORD(SendMessage(spin, UDM_GETPOS, 0, 0)), 3);
  SetWindowText(edit, "x");
  EXPECT_NE(HIWORD(SendMessage(spin, UDM_GETPOS, 0, 0)), 0);  // an error flag
}

TEST_F(ControlsTest, RadioGroupsAndDoubleClicks) {
  // WS_GROUP starts a group that runs until the next control with that style, so a, b and c
  // exclude one another and the fourth button stands apart.
  HWND a = Make(WC_BUTTONA, BS_AUTORADIOBUTTON | WS_GROUP, 70);
  HWND b = Make(WC_BUTTONA, BS_AUTORADIOBUTTON, 71);
  HWND c = Make(WC_BUTTONA, BS_AUTORADIOBUTTON, 72);
  HWND other = Make(WC_BUTTONA, BS_AUTORADIOBUTTON | WS_GROUP, 73);
  SendMessage(other, BM_SETCHECK, BST_CHECKED, 0);
  UserClickButton(a);
  UserClickButton(c);
  EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(other, BM_GETCHECK, 0, 0), BST_CHECKED);  // another group
  HWND push = Make(WC_BUTTONA, BS_PUSHBUTTON | BS_PUSHLIKE | BS_NOTIFY, 74);
  HWND plainRadio = Make(WC_BUTTONA, BS_RADIOBUTTON, 75);
  Log().clear();
  // The push button reports double clicks because of BS_NOTIFY; the plain radio button does so
  // without that style.
  UserDoubleClickButton(push);
  UserDoubleClickButton(plainRadio);
  auto cmds = Commands(Log(), parent_);
  EXPECT_NE(std::find(cmds.begin(), cmds.end(), std::make_pair(74, static_cast<int>(BN_DOUBLECLICKED))), cmds.end());
  EXPECT_NE(std::find(cmds.begin(), cmds.end(), std::make_pair(75, static_cast<int>(BN_DOUBLECLICKED))), cmds.end());
}

TEST_F(ControlsTest, ToolbarButtonsCheckEnableAndAskTheirParentForTips) {
  TBBUTTON buttons[3];
  buttons[0].idCommand = 40001;
  buttons[0].fsState = TBSTATE_ENABLED;
  buttons[1].fsStyle = TBSTYLE_SEP;
  buttons[2].idCommand = 40025;
  buttons[2].fsState = TBSTATE_ENABLED;
  buttons[2].fsStyle = TBSTYLE_CHECK;
  // The last argument gives the size of the button structure, by which the toolbar knows its
  // layout.
  HWND tb = CreateToolbarEx(parent_, WS_VISIBLE | TBSTYLE_TOOLTIPS, 115, 2, nullptr, 115, buttons, 3, 0, 0, 16, 15,
                            sizeof(TBBUTTON));
  ASSERT_TRUE(tb);
  RECT r, pc;
  GetWindowRect(tb, &r);
  GetClientRect(parent_, &pc);
  EXPECT_EQ(r.right - r.left, pc.right);  // across the top of the client area
  Log().clear();
  EXPECT_TRUE(UserClickToolbarButton(tb, 40025));
  // TBSTYLE_CHECK makes a click toggle the button, which started unchecked.
  EXPECT_EQ(SendMessage(tb, TB_ISBUTTONCHECKED, 40025, 0), TRUE);
  // The command carries the button's id, not the toolbar's 115, and arrives exactly once.
  EXPECT_EQ(Commands(Log(), parent_), (std::vector<std::pair<int, int>>{{40025, BN_CLICKED}}));
  SendMessage(tb, TB_ENABLEBUTTON, 40001, MAKELPARAM(FALSE, 0));
  EXPECT_FALSE(UserClickToolbarButton(tb, 40001));
  EXPECT_EQ(SendMessage(tb, TB_ISBUTTONENABLED, 40001, 0), FALSE);
  // A command id that no button has gives -1, which differs from the FALSE of a disabled button.
  EXPECT_EQ(SendMessage(tb, TB_ISBUTTONENABLED, 1, 0), -1);
  // The buffer is static because the control gets only a pointer to it, which must stay valid
  // after the hook returns; it also lets the hook use it without a capture.
  static char tip[256];
  Hook() = [](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT*) {
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == TTN_NEEDTEXTA) {
      auto* di = reinterpret_cast<NMTTDISPINFOA*>(lp);
      // For a toolbar tip idFrom is the button's command id, so 40025 gives "tip 40025".
      std::snprintf(tip, sizeof(tip), "tip %d", static_cast<int>(di->hdr.idFrom));
      di->lpszText = tip;
    }
    return false;
  };
  EXPECT_EQ(ToolbarTooltip(tb, 40025), "tip 40025");
}

}  // namespace
