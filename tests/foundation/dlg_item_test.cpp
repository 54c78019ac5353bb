// The dialog-control wrappers on the headless window layer: a dialog from a
// template filled, changed by a scripted user and read back, and the
// wrappers' edge cases.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/dlg_item.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"

namespace {

// The template gives each wrapper a control of its kind. Listbox 12 takes several selections and
// 13 only one; there are two tab controls so that a notification can come from the other one. The
// radio buttons 30 to 32 are numbered in a row because DLG_RADIO is given just the first and last
// id.
const char* kScript = R"(
dialog OBJECT 0 0 240 200
  caption "Object"
  control combobox 10 "" 8 8 100 80
  control autocheckbox 11 "Active" 8 24 60 10
  control listbox 12 "" 8 38 100 50 LBS_EXTENDEDSEL
  control listbox 13 "" 112 38 60 50
  control tabcontrol 14 "" 8 92 100 14
  control tabcontrol 15 "" 112 92 100 14
  control treeview 16 "" 8 110 100 60
  control edit 17 "" 112 110 60 12
  control edit 18 "" 112 126 60 12
  control edit 19 "" 112 142 60 12
  control edit 20 "" 112 158 60 12
  control trackbar 21 "" 176 110 60 14
  control autoradio 30 "North" 176 130 40 10 WS_GROUP
  control autoradio 31 "South" 176 142 40 10
  control autoradio 32 "East" 176 154 40 10
  control defbutton 1 "OK" 130 180 50 14
  control button 2 "Cancel" 184 180 50 14
end
)";

// What the dialog edits.
struct Object {
  STRING name = "tank";
  // This is the data value of a combo item, not its index: 8 belongs to "Unit", which is added
  // second and so has index 1.
  LPARAM kind = 8;
  bool active = true;
  unsigned count = 3;
  int height = -12;
  float scale = 1.5f;
  int volume = 40;
  int side = 2;
  std::vector<LPARAM> items{101, 103};
  LPARAM leaf = 0;
};
// The dialog procedure reads and writes this one object, so SetUp has to reset it before each
// test.
Object g_object;

// Fills the controls from g_object at WM_INITDIALOG and copies them back at OK. The wrappers are
// built anew for each message from the dialog handle and the control ids, so nothing has to be
// kept between calls.
INT_PTR ObjectProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  DLG_COMBO kind(dlg, 10);
  DLG_LIST items(dlg, 12);
  DLG_TREE tree(dlg, 16);
  DLG_RADIO side(dlg, 30, 32);
  switch (msg) {
    case WM_INITDIALOG: {
      kind.AddItem("Object", 4);
      kind.AddItem("Unit", 8);
      kind.AddItem("Avia", 16);
      // The items must be added before this, as FindData looks the value up among them.
      kind.SetCurSel(kind.FindData(g_object.kind));
      DLG_CHECK(dlg, 11).SetCheck(g_object.active);
      // The data is 100 plus the index, so the default items 101 and 103 select rows 1 and 3.
      for (int i = 0; i < 4; ++i) {
        items.AddItem(Format("item %d", i), 100 + i);
        for (LPARAM d : g_object.items)
          if (d == 100 + i) items.Select(i);
      }
      HTREEITEM units = tree.InsertFolder("Units", TVI_ROOT);
      tree.InsertItem("tank", units, 1001);
      tree.InsertItem("jeep", units, 1002);
      DLG_EDIT(dlg, 17).SetText(g_object.name);
      DLG_EDIT_UINT(dlg, 18).SetValue(g_object.count);
      DLG_EDIT_INT(dlg, 19).SetValue(g_object.height);
      DLG_EDIT_FLOAT(dlg, 20).SetValue(g_object.scale);
      DLG_SLIDER slider(dlg, 21);
      // The range comes before the position, because the control holds its position within the
      // range.
      slider.SetRange(0, 100);
      slider.SetPos(g_object.volume);
      side.Check(g_object.side);
      return TRUE;
    }
    case WM_NOTIFY:
      // The message is tested first, and a selected folder is passed over. The leaf is stored at
      // once, without waiting for OK.
      if (tree.IsSelChanged(msg, wParam, lParam) && tree.IsLeafSelected()) g_object.leaf = tree.GetCurData();
      return FALSE;
    case WM_COMMAND:
      // GetClicked gives -1 for whatever is not a click on buttons 30 to 32, so other commands
      // fall through to the tests for OK and Cancel. Like the leaf, the side is stored at the
      // click.
      if (int i = side.GetClicked(msg, wParam); i >= 0) g_object.side = i;
      if (LOWORD(wParam) == IDOK) {
        g_object.kind = kind.GetCurData();
        g_object.active = DLG_CHECK(dlg, 11).IsChecked();
        // The vector is rebuilt from the selected rows, so the old entries have to go first.
        g_object.items.clear();
        for (int i = 0; i < items.GetCount(); ++i)
          if (items.IsSelected(i)) g_object.items.push_back(items.GetItemData(i));
        g_object.name = DLG_EDIT(dlg, 17).GetText();
        g_object.count = DLG_EDIT_UINT(dlg, 18).Get();
        g_object.height = DLG_EDIT_INT(dlg, 19).Get();
        g_object.scale = DLG_EDIT_FLOAT(dlg, 20).Get();
        g_object.volume = DLG_SLIDER(dlg, 21).GetPos();
        // The 1 here, or the 0 at Cancel, becomes the result of DialogBoxParam, by which the tests
        // tell the two apart.
        plat::EndDialog(dlg, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        plat::EndDialog(dlg, 0);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

// Handles only WM_INITDIALOG and fills nothing in, so a test that opens the dialog with it starts
// from empty controls.
INT_PTR Modeless(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Runs each test on a fresh headless window system with the template loaded. The system has to be
// started before a dialog is opened, and the resources set before "OBJECT" can be found.
class DlgItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::StartWindowSystem("headless"));
    plat::ResourceSet set;
    std::string error;
    ASSERT_TRUE(plat::ParseResourceScript(kScript, "dlg.rc", &set, &error)) << error;
    plat::SetResources(nullptr, std::move(set));
    g_object = Object();
  }
  void TearDown() override {
    plat::StopWindowSystem();
    plat::headless::Reset();
  }
  HWND Open() { return plat::CreateDialogParam(nullptr, "OBJECT", nullptr, Modeless, 0); }
};

TEST_F(DlgItemTest, AUserChangesTheDialogAndOkReadsTheValuesBack) {
  // The script is registered before the modal call, because DialogBoxParam does not return until
  // the dialog has ended. It runs after WM_INITDIALOG, so it can first check what was filled in.
  plat::headless::OnNextModalDialog([](HWND dlg) {
    // What the wrappers filled in.
    EXPECT_EQ(DLG_COMBO(dlg, 10).GetCurText(), "Unit");
    EXPECT_EQ(DLG_EDIT(dlg, 20).GetText(), "1.500000");
    EXPECT_EQ(DLG_EDIT(dlg, 19).GetText(), "-12");
    EXPECT_EQ(DLG_LIST(dlg, 12).GetSelCount(), 2);
    namespace h = plat::headless;
    // Row 2 is "Avia", whose data is 16.
    h::SelectComboItem(dlg, 10, 2);
    h::Click(dlg, 11);
    // A plain click in an extended-selection list drops the earlier selection, so rows 1 and 3
    // give way to row 2 and only 102 comes back.
    h::ClickListItem(dlg, 12, 2);
    h::TypeText(dlg, 17, "jeep");
    h::TypeText(dlg, 18, "7");
    h::TypeText(dlg, 19, "-30");
    h::TypeText(dlg, 20, "0.25");
    h::SetTrackbarPos(dlg, 21, 75);
    // Button 30 is the first of its group, so the side becomes 0.
    h::Click(dlg, 30);
    DLG_TREE tree(dlg, 16);
    HTREEITEM units = tree.FindChild("Units", TVI_ROOT);
    h::SelectTreeItem(dlg, 16, units);
    EXPECT_EQ(g_object.leaf, 0);  // a folder is no leaf
    h::SelectTreeItem(dlg, 16, tree.FindChild("jeep", units));
    // OK comes last, since it reads the controls and ends the dialog.
    h::Click(dlg, IDOK);
  });
  EXPECT_EQ(plat::DialogBoxParam(nullptr, "OBJECT", nullptr, ObjectProc, 0), 1);
  EXPECT_EQ(g_object.kind, 16);
  EXPECT_FALSE(g_object.active);
  EXPECT_EQ(g_object.items, (std::vector<LPARAM>{102}));
  EXPECT_EQ(g_object.name, "jeep");
  EXPECT_EQ(g_object.count, 7u);
  EXPECT_EQ(g_object.height, -30);
  EXPECT_FLOAT_EQ(g_object.scale, 0.25f);
  EXPECT_EQ(g_object.volume, 75);
  EXPECT_EQ(g_object.side, 0);
  EXPECT_EQ(g_object.leaf, 1002);
}

TEST_F(DlgItemTest, CancelReturnsZeroAndLeavesTheValues) {
  plat::headless::OnNextModalDialog([](HWND dlg) {
    plat::headless::TypeText(dlg, 17, "changed");
    plat::headless::Click(dlg, IDCANCEL);
  });
  EXPECT_EQ(plat::DialogBoxParam(nullptr, "OBJECT", nullptr, ObjectProc, 0), 0);
  // The typed text stayed in the control: only the OK branch copies it to the object.
  EXPECT_EQ(g_object.name, "tank");
}

TEST_F(DlgItemTest, TheEdgeCasesOfTheWrappers) {
  HWND dlg = Open();
  ASSERT_TRUE(dlg);
  DLG_COMBO combo(dlg, 10);
  DLG_TAB tab(dlg, 14);
  DLG_TREE tree(dlg, 16);
  DLG_EDIT_FLOAT fl(dlg, 20);
  DLG_RADIO radio(dlg, 30, 32);
  // The tabs carry 0, 10 and 20 as data, so SelectByData(20) means tab 2.
  for (int i = 0; i < 3; ++i) tab.InsertItem(Format("tab %d", i), 10 * i);
  tab.SetCurSel(1);
  HTREEITEM top = tree.InsertFolder("Top", TVI_ROOT);
  HTREEITEM alpha = tree.InsertItem("Alpha", top, 1);
  // "Deep" lies one level below "Alpha", so a search among the children of "Top" must not find it.
  HTREEITEM grand = tree.InsertItem("Deep", alpha, 2);
  (void)grand;
  // Two items share the data 5 so that the search has to choose: index 0 or index 2.
  combo.AddItem("a", 5);
  combo.AddItem("b", 7);
  combo.AddItem("c", 5);
  // Each row holds a call to run and the number it should give; the float rows set a value and
  // then compare the text, with 1 for equal.
  struct Case {
    const char* what;
    std::function<long long()> actual;
    long long expected;
  } cases[] = {
      {"FindData with two equal items gives the later", [&] { return combo.FindData(5); }, 2},
      {"FindData without a match", [&] { return combo.FindData(99); }, -1},
      {"SelectByData without a match", [&] { return tab.SelectByData(99); }, -1},
      {"... and the selection stays", [&] { return tab.GetCurSel(); }, 1},
      {"SelectByData gives the old selection", [&] { return tab.SelectByData(20); }, 1},
      {"GetItemData of a missing tab", [&] { return static_cast<long long>(tab.GetItemData(9)); }, 0},
      {"tab count", [&] { return tab.GetCount(); }, 3},
      {"float 3.0 is written whole", [&] { return fl.Set(3.0f), DLG_EDIT(dlg, 20).GetText() == "3"; }, 1},
      {"float 2.5 gets six decimals", [&] { return fl.Set(2.5f), DLG_EDIT(dlg, 20).GetText() == "2.500000"; }, 1},
      {"float -4.0", [&] { return fl.Set(-4.0f), DLG_EDIT(dlg, 20).GetText() == "-4"; }, 1},
      {"a radio button outside the range", [&] { return radio.GetClicked(WM_COMMAND, MAKEWPARAM(33, BN_CLICKED)); }, -1},
      {"a radio button with another code", [&] { return radio.GetClicked(WM_COMMAND, MAKEWPARAM(31, BN_DOUBLECLICKED)); }, -1},
      {"a radio button in the range", [&] { return radio.GetClicked(WM_COMMAND, MAKEWPARAM(32, BN_CLICKED)); }, 2},
      {"a radio double click", [&] { return radio.GetDoubleClicked(WM_COMMAND, MAKEWPARAM(31, BN_DOUBLECLICKED)); }, 1},
      {"a radio click as another message", [&] { return radio.GetClicked(WM_NOTIFY, MAKEWPARAM(31, BN_CLICKED)); }, -1},
      {"FindChild is exact", [&] { return tree.FindChild("Alpha", top) == alpha; }, 1},
      {"FindChild counts case", [&] { return tree.FindChild("alpha", top) == nullptr; }, 1},
      {"FindChild ignores grandchildren", [&] { return tree.FindChild("Deep", top) == nullptr; }, 1},
      {"a folder carries no data", [&] { return static_cast<long long>(tree.GetItemData(top)); }, 0},
      {"a missing tree item's data", [&] { return static_cast<long long>(tree.GetItemData(nullptr)); }, 0},
  };
  // The rows run in order and share the dialog. SelectByData(20) expects the old selection 1,
  // which holds only because the failed search before it changed nothing.
  for (const Case& c : cases) EXPECT_EQ(c.actual(), c.expected) << c.what;
}

TEST_F(DlgItemTest, SelectionChangesAreRecognisedWhicheverControlSentThem) {
  HWND dlg = Open();
  DLG_TAB first(dlg, 14);
  // The notification names tab 15 as its sender while the wrapper stands for tab 14. The answer is
  // still yes, as it depends on the message and the code, so a caller with two tabs must look at
  // the sender itself.
  NMHDR other;
  other.hwndFrom = plat::GetDlgItem(dlg, 15);
  other.idFrom = 15;
  other.code = TCN_SELCHANGE;
  EXPECT_TRUE(first.IsSelChange(WM_NOTIFY, 15, reinterpret_cast<LPARAM>(&other)));
  other.code = TCN_SELCHANGING;
  EXPECT_FALSE(first.IsSelChange(WM_NOTIFY, 15, reinterpret_cast<LPARAM>(&other)));
  other.code = TVN_SELCHANGEDA;
  // Here a tab is the sender, yet the tree wrapper accepts the code.
  EXPECT_TRUE(DLG_TREE(dlg, 16).IsSelChanged(WM_NOTIFY, 15, reinterpret_cast<LPARAM>(&other)));
  EXPECT_FALSE(DLG_TREE(dlg, 16).IsSelChanged(WM_COMMAND, 15, reinterpret_cast<LPARAM>(&other)));
  DLG_CHECK check(dlg, 11);
  // A click, by contrast, is matched against the wrapper's own control id.
  EXPECT_TRUE(check.IsClicked(WM_COMMAND, MAKEWPARAM(11, BN_CLICKED)));
  EXPECT_FALSE(check.IsClicked(WM_COMMAND, MAKEWPARAM(12, BN_CLICKED)));
  EXPECT_TRUE(DLG_LIST(dlg, 13).IsDoubleClicked(WM_COMMAND, MAKEWPARAM(13, LBN_DBLCLK)));
}

TEST_F(DlgItemTest, ListsAndCombosKeepTheirItemDataAndSelections) {
  HWND dlg = Open();
  DLG_LIST multi(dlg, 12);
  DLG_LIST single(dlg, 13);
  single.AddItem("one", 1);
  single.AddItem("Two", 2);
  // Inserting at 1 moves "Two" to index 2, and its data must move with it.
  EXPECT_EQ(single.InsertItem(1, "between", 9), 1);
  EXPECT_EQ(single.GetItemData(2), 2);
  single.SetCurSel(2);
  EXPECT_EQ(single.GetCurData(), 2);
  // The search ignores case but needs the whole text, so "tw" finds nothing.
  EXPECT_EQ(single.FindExact("TWO"), 2);
  EXPECT_EQ(single.FindExact("tw"), LB_ERR);
  single.DeleteString(0);
  EXPECT_EQ(single.GetCount(), 2);
  single.Reset();
  EXPECT_EQ(single.GetCount(), 0);
  for (int i = 0; i < 30; ++i) multi.AddItem(IntToString(i), i * 2);
  multi.Select(3);
  multi.Select(5);
  // Only row 5 stays selected, which shows that Deselect touches a single row.
  multi.Deselect(3);
  EXPECT_FALSE(multi.IsSelected(3));
  EXPECT_TRUE(multi.IsSelected(5));
  EXPECT_EQ(multi.GetSelCount(), 1);
  multi.SetCaret(25);
  EXPECT_EQ(multi.Send(LB_GETCARETINDEX, 0, 0), 25);
  multi.SetColumnWidth(40);
  DLG_COMBO combo(dlg, 10);
  EXPECT_EQ(combo.GetCurText(), "");
  combo.AddString("Alpha");
  combo.AddString("beta");
  combo.AddString("alpine");
  // The search begins after the first item and wraps around to it.
  EXPECT_EQ(combo.SelectString("al"), 2);
  EXPECT_EQ(combo.GetCurText(), "alpine");
  // SelectString takes the start of a text in either case: "BE" finds "beta".
  EXPECT_EQ(combo.SelectString("BE"), 1);
  combo.Reset();
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_EQ(combo.GetCurSel(), -1);
  EXPECT_EQ(combo.GetCurData(), CB_ERR);
}

TEST_F(DlgItemTest, ALongItemTextComesBackWhole) {
  HWND dlg = Open();
  DLG_COMBO combo(dlg, 10);
  std::string longName(6000, 'n');
  combo.SetCurSel(combo.AddString(longName.c_str()));
  // Both the length and the characters are compared, since a cut or a wrong copy could pass one
  // check alone.
  EXPECT_EQ(combo.GetCurText().Length(), 6000);
  EXPECT_EQ(std::string(combo.GetCurText().c_str()), longName);
}

TEST_F(DlgItemTest, EditsNumbersAndTheTextLimitOfReading) {
  HWND dlg = Open();
  DLG_EDIT_UINT u(dlg, 18);
  DLG_EDIT_INT i(dlg, 19);
  // The value lies above 2147483647, so it survives only if it is written and read as unsigned.
  EXPECT_EQ(u.Set(4000000000u), 4000000000u);
  EXPECT_EQ(u.Get(), 4000000000u);
  DLG_EDIT(dlg, 18).SetText("many");
  // A text without digits reads as 0.
  EXPECT_EQ(u.GetValue(), 0u);
  // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
  EXPECT_EQ(i.Set(-2147483647 - 1), -2147483647 - 1);
  EXPECT_EQ(i.Get(), -2147483647 - 1);
  DLG_EDIT e(dlg, 17);
  std::string big(40000, 'x');
  EXPECT_TRUE(e.SetItemText(big.c_str()));
  // Setting takes all 40000 characters, but reading stops at 31999.
  EXPECT_EQ(e.GetItemText().Length(), 31999);
  DLG_EDIT_FLOAT f(dlg, 20);
  e.SetText("");
  DLG_EDIT(dlg, 20).SetText("12.75");
  EXPECT_FLOAT_EQ(f.Get(), 12.75f);
}

TEST_F(DlgItemTest, EnableShowAndSliderRange) {
  HWND dlg = Open();
  DLG_ITEM item(dlg, 17);
  item.Disable();
  EXPECT_FALSE(plat::IsWindowEnabled(plat::GetDlgItem(dlg, 17)));
  item.Enable(true);
  EXPECT_TRUE(plat::IsWindowEnabled(plat::GetDlgItem(dlg, 17)));
  // A control counts as visible only while its parent is, so the dialog has to be shown first.
  plat::ShowWindow(dlg, SW_SHOW);
  item.Hide();
  EXPECT_FALSE(plat::IsWindowVisible(plat::GetDlgItem(dlg, 17)));
  item.Show();
  EXPECT_TRUE(plat::IsWindowVisible(plat::GetDlgItem(dlg, 17)));
  DLG_SLIDER s(dlg, 21);
  s.SetRange(-255, 255);
  // SetPos hands back the value it was given, while the control itself stops at the range's end,
  // -255.
  EXPECT_EQ(s.SetPos(-300), -300);
  EXPECT_EQ(s.GetPos(), -255);
  EXPECT_EQ(s.Send(TBM_GETRANGEMAX, 0, 0), 255);
  DLG_RADIO r(dlg, 30, 32);
  // The index counts from the first button, so 1 means control 31.
  r.SetItemText(1, "Down");
  EXPECT_EQ(plat::GetWindowTextString(plat::GetDlgItem(dlg, 31)), "Down");
  r.Check(2);
  EXPECT_EQ(plat::IsDlgButtonChecked(dlg, 32), BST_CHECKED);
  EXPECT_EQ(plat::IsDlgButtonChecked(dlg, 30), BST_UNCHECKED);
}

}  // namespace
