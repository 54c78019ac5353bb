// The control panel shown and hidden by its command beside the map view:
// the viewport narrowed and given back, its tabs, tree, favourite slots and
// status line, the clicks and double clicks on the slots with the pending
// type, the tree's own fills told from the user's picks, "Sort" shared with
// the type chooser, the editor's messages, and the pointer over the panel.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "engine/foundation/dlg_item.h"
#include "engine/input/input.h"
#include "engine/render/graph.h"
#include "engine/world/vid.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "tests/editor/dialogs/dialog_fixture.h"

namespace editortest {
namespace {

using plat::headless::Click;
using plat::headless::DoubleClick;
using plat::headless::SelectTab;
using plat::headless::SelectTreeItem;

constexpr int kStatusLine = 1007;
constexpr int kTabs = 1104;
constexpr int kTree = 1111;
constexpr int kSort = 2003;
constexpr int kFirstSlot = 1092;
constexpr int kHiddenList = 1013;
constexpr int kEverything = 1567;

int PointerVid(MAP_EDIT& edit) { return edit.GetPointerVid() ? edit.GetPointerVid()->Number : -1; }

STRING SlotSetting(int slot) { return STRING(("CustomVid" + std::to_string(slot)).c_str()); }

class ControlPanelTest : public DialogTest, public ::testing::WithParamInterface<Edition> {
 protected:
  // The editor with its panel shown by the command.
  HWND Shown(Edition edition) {
    MAP_EDIT& edit = Started(edition);
    // A panel shown at the last exit comes back with the editor.
    if (!edit.GetControlPanel()) Command(CMD_CONTROL_PANEL);
    EXPECT_NE(edit.GetControlPanel(), nullptr);
    return edit.GetControlPanel();
  }
  HWND Slot(HWND panel, int slot) { return plat::GetDlgItem(panel, kFirstSlot + slot); }
  bool SlotChecked(HWND panel, int slot) { return DLG_CHECK(panel, kFirstSlot + slot).IsChecked(); }
  // The checked slots.
  std::vector<int> Checked(HWND panel) {
    std::vector<int> checked;
    for (int slot = 0; slot < kControlPanelSlots; ++slot)
      if (SlotChecked(panel, slot)) checked.push_back(slot);
    return checked;
  }
  int TabOfKind(HWND panel, int kind) {
    const DLG_TAB tabs(panel, kTabs);
    for (int i = 0; i < tabs.GetCount(); ++i)
      if (int(tabs.GetItemData(i)) == kind) return i;
    return -1;
  }
  HTREEITEM ItemOf(int vid) { return reinterpret_cast<HTREEITEM>(Edit().GetVid(vid)->TreeItem); }
  // The type numbers of the tree's items, depth first.
  std::vector<int> TreeTypes(HWND panel) {
    std::vector<int> types;
    HWND tree = plat::GetDlgItem(panel, kTree);
    std::vector<HTREEITEM> stack;
    auto next = [tree](UINT code, HTREEITEM item) {
      return reinterpret_cast<HTREEITEM>(plat::SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    };
    std::function<void(HTREEITEM)> walk = [&](HTREEITEM item) {
      for (; item; item = next(TVGN_NEXT, item)) {
        const int data = int(DLG_TREE(panel, kTree).GetItemData(item));
        if (data >= 0) types.push_back(data);
        walk(next(TVGN_CHILD, item));
      }
    };
    walk(next(TVGN_ROOT, nullptr));
    return types;
  }
};

TEST_P(ControlPanelTest, ShowingNarrowsTheViewportByThePanelAndHidingGivesItBack) {
  MAP_EDIT& edit = Started(GetParam());
  const VECTOR2 min = GlobalGraph->GetViewportMin(), max = GlobalGraph->GetViewportMax();
  const VECTOR2 screen = GlobalGraph->GetScreenSize();
  ASSERT_FALSE(edit.TestEditFlag(EDIT_CONTROL_PANEL));
  Command(CMD_CONTROL_PANEL);
  HWND panel = edit.GetControlPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(plat::GetParent(panel), edit.GetWindow()) << "a child of the main window";
  EXPECT_TRUE(plat::IsWindowVisible(panel));
  EXPECT_FALSE(plat::IsWindowEnabled(panel)) << "the keyboard stays with the map";
  EXPECT_EQ(plat::GetFocus(), edit.GetWindow());
  EXPECT_TRUE(edit.TestEditFlag(EDIT_CONTROL_PANEL));
  EXPECT_TRUE(ButtonState(CMD_CONTROL_PANEL) & TBSTATE_CHECKED);
  RECT rect{}, bar{}, client{};
  plat::GetWindowRect(panel, &rect);
  plat::GetWindowRect(edit.GetToolbar(), &bar);
  plat::GetClientRect(edit.GetWindow(), &client);
  const int width = int(rect.right - rect.left);
  ASSERT_GT(width, 0);
  POINT at{rect.left, rect.top};
  plat::ScreenToClient(edit.GetWindow(), &at);
  EXPECT_EQ(at.x, int(screen.x - min.x) - width);
  EXPECT_EQ(at.y, int(client.top) + int(bar.bottom - bar.top) - 2);
  EXPECT_EQ(int(rect.bottom - rect.top), int(screen.y - min.y) + 2);
  EXPECT_EQ(GlobalGraph->GetViewportMin(), min);
  EXPECT_EQ(GlobalGraph->GetViewportMax(), VECTOR2(screen.x - float(width), max.y));

  Command(CMD_CONTROL_PANEL);
  EXPECT_EQ(edit.GetControlPanel(), nullptr);
  EXPECT_FALSE(plat::IsWindow(panel));
  EXPECT_EQ(GlobalGraph->GetViewportMin(), min);
  EXPECT_EQ(GlobalGraph->GetViewportMax(), max);
  EXPECT_FALSE(edit.TestEditFlag(EDIT_CONTROL_PANEL));
  EXPECT_FALSE(ButtonState(CMD_CONTROL_PANEL) & TBSTATE_CHECKED);
}

TEST_P(ControlPanelTest, OpensWithTheKindTabsTheKindsTypesAndTheStoredFavourites) {
  const bool later = GetParam() == Edition::Later;
  Store().SetInt(SlotSetting(3), VID_OBJECT_B);
  Store().SetInt(SlotSetting(5), 999);  // a type that is not loaded
  Store().SetInt(SlotSetting(11), VID_UNIT);
  HWND panel = Shown(GetParam());
  MAP_EDIT& edit = Edit();
  const DLG_TAB tabs(panel, kTabs);
  std::vector<int> kinds;
  for (int i = 0; i < tabs.GetCount(); ++i) kinds.push_back(int(tabs.GetItemData(i)));
  std::vector<int> expected{1, 2, 4, 8, 16, 32, 64, 128};
  if (later) expected.insert(expected.end(), {1536, kEverything});
  EXPECT_EQ(kinds, expected);
  // The narrowest tab width: sending it again answers the width set before.
  EXPECT_EQ(int(tabs.Send(TCM_SETMINTABWIDTH, 0, 0)), later ? 42 : 50);
  EXPECT_EQ(int(tabs.GetCurData()), KIND_OBJECT);
  EXPECT_FALSE(DLG_CHECK(panel, kSort).IsChecked());
  EXPECT_FALSE(plat::IsWindowVisible(plat::GetDlgItem(panel, kHiddenList)));
  EXPECT_EQ(TreeTypes(panel), (std::vector<int>{VID_OBJECT_A, VID_OBJECT_B, VID_OBJECT_CRATE, VID_OBJECT_C}));
  EXPECT_EQ(int(DLG_TREE(panel, kTree).GetCurData()), PointerVid(edit));
  for (int slot = 0; slot < kControlPanelSlots; ++slot) {
    SCOPED_TRACE(slot);
    const char* text = slot == 3 ? "0003 Object:B" : slot == 11 ? "0005 Unit" : "unsetted";
    EXPECT_EQ(plat::GetWindowTextString(Slot(panel, slot)), text);
  }
  // The unloaded type's number is kept, in the panel and in the store.
  EXPECT_EQ(GetControlPanelFavourite(5), 999);
  EXPECT_EQ(GetControlPanelFavourite(0), -1);
  EXPECT_EQ(Store().GetInt(SlotSetting(5), 0), 999);
  // Its slot makes nothing current.
  const int before = PointerVid(edit);
  ASSERT_TRUE(Click(panel, kFirstSlot + 5));
  EXPECT_EQ(PointerVid(edit), before);
  EXPECT_EQ(edit.GetKind(), KIND_OBJECT);
  EXPECT_EQ(GetControlPanelFavourite(5), 999);
}

TEST_P(ControlPanelTest, StatusLineShowsThePointersPlaceZOffsetGroundAndDepth) {
  MAP_EDIT& edit = Started(GetParam());
  edit.GetInput().GetCursorPtr() = VECTOR2(123.7f, 45.2f);
  edit.SetZOffset(12.9f);
  Command(CMD_CONTROL_PANEL);
  ASSERT_NE(edit.GetControlPanel(), nullptr);
  // The flat test map has ground 0 everywhere; no depth is read back.
  EXPECT_EQ(ControlText(edit.GetControlPanel(), kStatusLine),
            "123      45           12+0                    -999999");
  char expected[128];
  std::snprintf(expected, sizeof expected, "%-8i %-8i %6i+%-20i %i", 123, 45, 12, 0, -999999);
  EXPECT_EQ(ControlText(edit.GetControlPanel(), kStatusLine), expected);
}

TEST_P(ControlPanelTest, DoubleClickStoresTheTypeCurrentBeforeItInTheSlotAndTheStore) {
  struct Case {
    const char* name;
    int slotBefore;  // -1: "unsetted"
  } cases[] = {{"an unset slot", -1}, {"a slot holding another type", VID_OBJECT_B}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetControlPanelState();
    Store().SetInt(SlotSetting(7), c.slotBefore);
    HWND panel = Shown(GetParam());
    MAP_EDIT& edit = Edit();
    edit.SetCurrentVid(edit.GetVid(VID_OBJECT_C), KIND_OBJECT);
    ASSERT_EQ(PointerVid(edit), int(VID_OBJECT_C));
    ASSERT_TRUE(DoubleClick(panel, kFirstSlot + 7));
    EXPECT_EQ(GetControlPanelFavourite(7), int(VID_OBJECT_C));
    EXPECT_EQ(Store().GetInt(SlotSetting(7), 0), int(VID_OBJECT_C));
    EXPECT_EQ(plat::GetWindowTextString(Slot(panel, 7)), "0037 Object:C");
    EXPECT_EQ(PointerVid(edit), int(VID_OBJECT_C));
    // The pending type was used up: the next double click stores the
    // type then current.
    edit.SetCurrentVid(edit.GetVid(VID_UNIT), KIND_UNIT);
    ASSERT_TRUE(DoubleClick(panel, kFirstSlot + 0));
    EXPECT_EQ(Store().GetInt(SlotSetting(0), 0), int(VID_UNIT));
    EXPECT_EQ(plat::GetWindowTextString(Slot(panel, 0)), "0005 Unit");
    Finish();
  }
}

TEST_P(ControlPanelTest, ASlotClickMakesItsTypeCurrentWithItsOwnKindAndLeavesTacticMode) {
  Store().SetInt(SlotSetting(2), VID_UNIT);
  Store().SetInt(SlotSetting(4), VID_BALLOON);
  HWND panel = Shown(GetParam());
  MAP_EDIT& edit = Edit();
  ASSERT_TRUE(Click(panel, kFirstSlot + 4));
  EXPECT_EQ(edit.GetKind(), KIND_AVIA);
  EXPECT_EQ(PointerVid(edit), int(VID_BALLOON));
  EXPECT_EQ(Checked(panel), std::vector<int>{4});
  EXPECT_EQ(int(DLG_TAB(panel, kTabs).GetCurData()), KIND_AVIA);
  EXPECT_EQ(TreeTypes(panel), (std::vector<int>{VID_BALLOON, VID_AVIA}));

  Command(CMD_TACTIC_MODE);
  ASSERT_TRUE(edit.IsTacticMode());
  ASSERT_TRUE(Click(panel, kFirstSlot + 2));
  EXPECT_FALSE(edit.IsTacticMode());
  EXPECT_EQ(edit.GetKind(), KIND_UNIT);
  EXPECT_EQ(PointerVid(edit), int(VID_UNIT));
  EXPECT_EQ(Checked(panel), std::vector<int>{2});
}

// The slots are a group of plain radio buttons: the arrows, read by the
// editor's own loop, move the focus along them, round the group, and click
// the slot reached, whose type becomes current and whose button the panel
// checks.
TEST_P(ControlPanelTest, TheArrowsMoveAlongTheSlotsAndMakeTheirTypesCurrent) {
  Store().SetInt(SlotSetting(0), VID_UNIT);
  Store().SetInt(SlotSetting(1), VID_BALLOON);
  Store().SetInt(SlotSetting(kControlPanelSlots - 1), VID_AVIA);
  HWND panel = Shown(GetParam());
  MAP_EDIT& edit = Edit();
  ASSERT_TRUE(Click(panel, kFirstSlot));
  ASSERT_EQ(plat::GetFocus(), Slot(panel, 0));
  struct STEP {
    int vk;
    int slot;
    int vid;
  } steps[] = {{VK_RIGHT, 1, VID_BALLOON}, {VK_LEFT, 0, VID_UNIT}, {VK_UP, kControlPanelSlots - 1, VID_AVIA},
               {VK_DOWN, 0, VID_UNIT}};
  for (const STEP& step : steps) {
    SCOPED_TRACE("to slot " + std::to_string(step.slot));
    plat::headless::PressKey(step.vk);
    edit.Tact();
    EXPECT_EQ(plat::GetFocus(), Slot(panel, step.slot));
    EXPECT_EQ(PointerVid(edit), step.vid);
    EXPECT_EQ(Checked(panel), std::vector<int>{step.slot});
  }
}

TEST_P(ControlPanelTest, TheTreesOwnFillsChangeNoCurrentTypeButAPickDoes) {
  const bool later = GetParam() == Edition::Later;
  HWND panel = Shown(GetParam());
  MAP_EDIT& edit = Edit();
  const int object = PointerVid(edit);
  // A kind whose tree holds the pointer's Object: the fill selects its item,
  // which must not make the Object current with its own kind.
  if (later)
    ASSERT_TRUE(SelectTab(panel, kTabs, TabOfKind(panel, kEverything)));
  else
    Command(CMD_KIND_ALL);
  const int wide = later ? kEverything : int(KIND_ALL);
  EXPECT_EQ(edit.GetKind(), wide);
  EXPECT_EQ(PointerVid(edit), object);
  EXPECT_EQ(int(DLG_TREE(panel, kTree).GetCurData()), object);
  ASSERT_TRUE(Click(panel, kSort));
  EXPECT_EQ(edit.GetKind(), wide);
  // A pick by the user makes the type current with its own kind, leaves
  // tactic mode, and is stored by the next double click.
  Command(CMD_TACTIC_MODE);
  ASSERT_TRUE(edit.IsTacticMode());
  ASSERT_TRUE(SelectTab(panel, kTabs, TabOfKind(panel, KIND_UNIT)));
  ASSERT_TRUE(edit.IsTacticMode());
  ASSERT_TRUE(SelectTreeItem(panel, kTree, ItemOf(VID_ROBOT)));
  EXPECT_FALSE(edit.IsTacticMode());
  EXPECT_EQ(edit.GetKind(), KIND_UNIT);
  EXPECT_EQ(PointerVid(edit), int(VID_ROBOT));
  ASSERT_TRUE(DoubleClick(panel, kFirstSlot + 9));
  EXPECT_EQ(GetControlPanelFavourite(9), int(VID_ROBOT));
  // A folder carries no type.
  edit.SetCurrentVid(edit.GetVid(VID_OBJECT_A), KIND_OBJECT);
  const HTREEITEM folder = reinterpret_cast<HTREEITEM>(
      plat::SendMessage(plat::GetDlgItem(panel, kTree), TVM_GETNEXTITEM, TVGN_PARENT,
                        reinterpret_cast<LPARAM>(ItemOf(VID_OBJECT_A))));
  ASSERT_NE(folder, nullptr);
  ASSERT_TRUE(SelectTreeItem(panel, kTree, folder));
  EXPECT_EQ(PointerVid(edit), int(VID_OBJECT_A));
  EXPECT_EQ(edit.GetKind(), KIND_OBJECT);
}

TEST_P(ControlPanelTest, TabsAndTheEditorsMessagesKeepTabTreeAndSlotsInStep) {
  Store().SetInt(SlotSetting(1), VID_OBJECT_B);
  HWND panel = Shown(GetParam());
  MAP_EDIT& edit = Edit();
  // A tab makes its kind current at once (0x6000 back to the panel).
  ASSERT_TRUE(SelectTab(panel, kTabs, TabOfKind(panel, KIND_UNIT)));
  EXPECT_EQ(edit.GetKind(), KIND_UNIT);
  EXPECT_EQ(TreeTypes(panel), (std::vector<int>{VID_UNIT, VID_ROBOT, VID_CREATURE}));
  EXPECT_EQ(int(DLG_TREE(panel, kTree).GetCurData()), PointerVid(edit));
  // A kind chosen elsewhere moves the tab (0x6000).
  Command(CMD_KIND_OBJECT);
  EXPECT_EQ(int(DLG_TAB(panel, kTabs).GetCurData()), KIND_OBJECT);
  EXPECT_TRUE(Checked(panel).empty());
  // A type stepped to within the kind moves the tree and the slot (0x6001).
  while (PointerVid(edit) != int(VID_OBJECT_B)) Command(CMD_NEXT_VID);
  EXPECT_EQ(int(DLG_TREE(panel, kTree).GetCurData()), int(VID_OBJECT_B));
  EXPECT_EQ(Checked(panel), std::vector<int>{1});
  Command(CMD_NEXT_VID);
  EXPECT_NE(PointerVid(edit), int(VID_OBJECT_B));
  EXPECT_EQ(int(DLG_TREE(panel, kTree).GetCurData()), PointerVid(edit));
  EXPECT_TRUE(Checked(panel).empty());
}

TEST_P(ControlPanelTest, SortHereIsTheSortOfTheTypeChooser) {
  HWND panel = Shown(GetParam());
  MAP_EDIT& edit = Edit();
  ASSERT_TRUE(Click(panel, kSort));
  EXPECT_TRUE(edit.TestEditFlag(EDIT_SORT_BY_NAME));
  EXPECT_TRUE(DLG_CHECK(panel, kSort).IsChecked());
  Answer([&](HWND dialog) {
    EXPECT_TRUE(DLG_CHECK(dialog, 2003).IsChecked());
    EXPECT_EQ(ListData(dialog, 1013), (std::vector<int>{VID_OBJECT_CRATE, VID_OBJECT_A, VID_OBJECT_B, VID_OBJECT_C}));
    plat::headless::PressKey(VK_ESCAPE);
  });
  ASSERT_TRUE(OpenByCommand(CMD_SELECT_VID));
  ASSERT_TRUE(Click(panel, kSort));
  EXPECT_FALSE(edit.TestEditFlag(EDIT_SORT_BY_NAME));
  EXPECT_FALSE(DLG_CHECK(panel, kSort).IsChecked());
}

TEST_P(ControlPanelTest, ThePointerCrossingOntoThePanelEnablesItAndTheMapPointerFollowsTheMouse) {
  HWND panel = Shown(GetParam());
  MAP_EDIT& edit = Edit();
  RECT window{}, rect{};
  plat::GetWindowRect(edit.GetWindow(), &window);
  plat::GetWindowRect(panel, &rect);
  // A point of the panel between two favourite slots (over a control the
  // control is hit, not the panel), in the main window's client area.
  POINT inside{rect.left + 97, rect.top + 31};
  plat::ScreenToClient(edit.GetWindow(), &inside);
  // Over the disabled panel the main window is hit: it enables the panel.
  plat::headless::MouseMove(edit.GetWindow(), int(inside.x), int(inside.y));
  plat::headless::PumpMessages();
  EXPECT_TRUE(plat::IsWindowEnabled(panel));
  // Now the panel is hit: the map's pointer follows the mouse over it.
  plat::headless::MouseMove(edit.GetWindow(), int(inside.x) + 1, int(inside.y) + 6);
  plat::headless::PumpMessages();
  EXPECT_EQ(edit.GetInput().GetMousePos().x, float(rect.left + 98 - window.left));
  EXPECT_EQ(edit.GetInput().GetMousePos().y, float(rect.top + 37 - window.top));
  // Back over the map the panel is disabled again.
  plat::headless::MouseMove(edit.GetWindow(), 40, 200);
  plat::headless::PumpMessages();
  EXPECT_FALSE(plat::IsWindowEnabled(panel));
  EXPECT_EQ(plat::GetFocus(), edit.GetWindow());
}

INSTANTIATE_TEST_SUITE_P(BothEditions, ControlPanelTest, ::testing::Values(Edition::First, Edition::Later),
                         [](const ::testing::TestParamInfo<Edition>& info) {
                           return info.param == Edition::First ? "First" : "Later";
                         });

}  // namespace
}  // namespace editortest
