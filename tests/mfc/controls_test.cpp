// The control wrappers: each call reaches its control, and the control's
// notifications reach the parent's message map.
#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/controls.h"
#include "platform/mfc/module_state.h"
#include "platform/win/headless/headless.h"
#include "tests/mfc/mfc_fixture.h"

using namespace plat;
using mfctest::MfcTest;

namespace {

// Drives one panel and five child controls through a list of steps in which each one starts from
// the state the last one left. The panel's handlers append a short text to seen, so a step can
// tell from its last entry that a notification came through the panel's message map. Calls on the
// wrappers change a control directly, while the headless helpers act as the user would, addressing
// a control by the panel's handle and the control's id. The fixture creates the panel before the
// test body runs, because the controls need a parent window.
class Panel : public mfc::Window {
 public:
  std::vector<std::string> seen;
  void OnCheck() { seen.push_back("check"); }
  void OnCombo() { seen.push_back("combo"); }
  void OnTab(NMHDR*, LRESULT*) { seen.push_back("tab"); }
  void OnVScroll(UINT code, UINT pos, mfc::Window* bar) {
    // The bar's id is written so the test can tell which control scrolled; a null bar gives -1.
    // SB_THUMBPOSITION is 4, so a scroll to 300 on control 124 reads "vscroll 4 300 124".
    seen.push_back("vscroll " + std::to_string(code) + " " + std::to_string(pos) + " " +
                   std::to_string(bar ? bar->GetDlgCtrlID() : -1));
  }
  GW_DECLARE_MESSAGE_MAP()
};

// The ids 1, 3 and 4 must match the ids given to Create in the test. The scroll bar needs no id
// here, as WM_VSCROLL has a single entry and brings the bar as an argument.
GW_BEGIN_MESSAGE_MAP(Panel, mfc::Window)
  GW_ON_BN_CLICKED(1, OnCheck)
  GW_ON_CBN_SELCHANGE(3, OnCombo)
  GW_ON_NOTIFY(TCN_SELCHANGE, 4, OnTab)
  GW_ON_WM_VSCROLL()
GW_END_MESSAGE_MAP()

class ControlsTest : public MfcTest {
 protected:
  void SetUp() override {
    // The window system has to be running before a class can be registered or a window created.
    MfcTest::SetUp();
    std::string cls = mfc::RegisterWindowClass(0);
    ASSERT_TRUE(panel_.CreateEx(0, cls.c_str(), "panel", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
  }
  // Googletest destroys the fixture object after TearDown, so this object is still there when the
  // window system stops.
  Panel panel_;
};

TEST_F(ControlsTest, EachWrapperDrivesItsControl) {
  mfc::Button check;
  ASSERT_TRUE(check.Create("Flag", WS_VISIBLE | BS_AUTOCHECKBOX, RECT{0, 0, 80, 20}, panel_, 1));
  mfc::Edit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_MULTILINE, RECT{0, 30, 200, 90}, panel_, 2));
  mfc::ComboBox combo;
  // CBS_SORT places strings by their text and not by the order of adding; the index checks further
  // down depend on that.
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT, RECT{0, 100, 200, 300}, panel_, 3));
  mfc::TabControl tabs;
  ASSERT_TRUE(tabs.Create(WS_VISIBLE, RECT{0, 130, 300, 155}, panel_, 4));
  mfc::ScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_VISIBLE | SBS_VERT | SBS_RIGHTALIGN, RECT{380, 0, 400, 300}, panel_, 124));

  // One step: act changes something, then holds checks the outcome. An empty act means the check
  // looks at the state left by earlier steps. The lambdas capture the controls by reference, so
  // the list must not outlive them.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::function<bool()> holds;
  };
  std::vector<Step> steps = {
      {"check box starts unchecked", [] {}, [&] { return check.GetCheck() == BST_UNCHECKED; }},
      {"a click toggles the auto check box and tells the parent",
       [&] { headless::Click(panel_.GetSafeHwnd(), 1); },
       [&] { return check.GetCheck() == BST_CHECKED && panel_.seen.back() == "check"; }},
      {"SetCheck", [&] { check.SetCheck(BST_UNCHECKED); }, [&] { return check.GetCheck() == BST_UNCHECKED; }},
      {"edit lines", [&] { edit.SetWindowText("first\r\nsecond line\r\n"); },
       [&] { return edit.GetLineCount() == 3 && edit.GetLine(1) == "second line" && edit.GetLine(2).empty(); }},
      {"GetLine is cut to its room", [] {}, [&] { return edit.GetLine(1, 6) == "second"; }},
      {"a line past the end is empty", [] {}, [&] { return edit.GetLine(7).empty(); }},
      {"modify flag set by typing", [&] {
         // The flag is cleared first, so only the typing can have set it.
         edit.SetModify(false);
         headless::TypeText(panel_.GetSafeHwnd(), 2, "x");
       },
       [&] { return edit.GetModify(); }},
      {"modify flag cleared", [&] { edit.SetModify(false); }, [&] { return !edit.GetModify(); }},
      {"sorted combo", [&] {
         // Added out of order and in mixed case. Ignoring case gives axe, Bow, Pistol, while a
         // plain byte comparison would put axe last. Later steps rely on Bow at index 1 and Pistol
         // at 2.
         combo.AddString("Pistol");
         combo.AddString("axe");
         combo.AddString("Bow");
       },
       [&] {
         return combo.GetCount() == 3 && combo.GetLBText(0) == "axe" && combo.GetLBText(1) == "Bow" &&
                combo.GetLBText(2) == "Pistol";
       }},
      {"prefix find ignores case", [] {}, [&] { return combo.FindString(-1, "pi") == 2 && combo.FindString(-1, "z") == CB_ERR; }},
      {"exact find", [] {}, [&] { return combo.FindStringExact(-1, "bow") == 1 && combo.FindStringExact(-1, "Bo") == CB_ERR; }},
      {"item data", [&] { combo.SetItemData(1, 77); }, [&] { return combo.GetItemData(1) == 77; }},
      {"selection by the user tells the parent", [&] { headless::SelectComboItem(panel_.GetSafeHwnd(), 3, 0); },
       [&] { return combo.GetCurSel() == 0 && panel_.seen.back() == "combo"; }},
      {"SelectString", [&] { combo.SelectString(-1, "p"); }, [&] { return combo.GetCurSel() == 2; }},
      {"ResetContent", [&] { combo.ResetContent(); }, [&] { return combo.GetCount() == 0 && combo.GetCurSel() == CB_ERR; }},
      {"tabs", [&] {
         tabs.InsertItem(0, "01", 0);
         tabs.InsertItem(1, "02", 55);
       },
       [&] { return tabs.GetItemCount() == 2 && tabs.GetItemData(1) == 55 && tabs.GetItemText(1) == "02"; }},
      {"a tab chosen by the user tells the parent", [&] { headless::SelectTab(panel_.GetSafeHwnd(), 4, 1); },
       [&] { return tabs.GetCurSel() == 1 && panel_.seen.back() == "tab"; }},
      {"SetCurSel gives the previous tab", [] {}, [&] { return tabs.SetCurSel(0) == 1 && tabs.GetCurSel() == 0; }},
      {"DeleteAllItems", [&] { tabs.DeleteAllItems(); }, [&] { return tabs.GetItemCount() == 0; }},
      {"scroll range and position", [&] {
         bar.SetScrollRange(0, 1000);
         bar.SetScrollPos(250);
       },
       [&] {
         // Starting at -1 shows that the call really wrote both ends, since the expected low end
         // is 0.
         int lo = -1, hi = -1;
         bar.GetScrollRange(&lo, &hi);
         return lo == 0 && hi == 1000 && bar.GetScrollPos() == 250 && bar.GetScrollLimit() == 1000;
       }},
      {"the limit leaves out the page", [&] {
         // SIF_PAGE alone leaves the range and position as they were. The limit becomes 1000 -
         // (100 - 1) = 901, the last position at which a full page still fits.
         SCROLLINFO si;
         si.fMask = SIF_PAGE;
         si.nPage = 100;
         bar.SetScrollInfo(si);
       },
       [&] { return bar.GetScrollLimit() == 901; }},
      {"the position stays in the range", [&] { bar.SetScrollPos(5000); }, [&] { return bar.GetScrollPos() <= 1000; }},
      {"the bar's scroll reaches the parent with the bar", [&] { headless::Scroll(panel_.GetSafeHwnd(), 124, SB_THUMBPOSITION, 300); },
       [&] { return panel_.seen.back() == "vscroll 4 300 124"; }},
  };
  for (const Step& s : steps) {
    // Reordering or removing a step changes what the following ones see. A failed check does not
    // stop the loop, so later failures may only follow from an earlier one.
    s.act();
    EXPECT_TRUE(s.holds()) << s.what;
  }
}

}  // namespace
