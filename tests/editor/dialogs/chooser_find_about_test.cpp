// The sprite-type chooser, find sprite and the about box, opened as their
// commands open them and answered by scripts.
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/dialogs/dialog_table.h"
#include "editor/resources.h"
#include "engine/foundation/dlg_item.h"
#include "engine/render/vid.h"
#include "platform/win/dialog.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"
#include "tests/editor/dialogs/dialog_fixture.h"

namespace editortest {
namespace {

using plat::headless::Click;
using plat::headless::DoubleClickListItem;
using plat::headless::PressKey;
using plat::headless::SelectTab;
using plat::headless::TypeText;

// Opens modal dialogs from scripts and checks what each one leaves behind in the editor. A test
// starts the editor through the fixture and queues a lambda with Answer. It then opens the dialog,
// and the lambda works its controls before the opening call returns. The lambdas copy what they
// see into captured locals, because the controls are gone by the time the later checks run. The
// chooser tests run once per edition, while the other tests use the fixture directly.
constexpr int kTabs = 1101;
constexpr int kTypeList = 1013;
constexpr int kSort = 2003;
constexpr int kFindName = 1011;

// The index of the tab whose kind is given, -1 without one.
int TabOfKind(HWND dialog, int kind) {
  const DLG_TAB tabs(dialog, kTabs);
  // The kind is held in the tab's item data and is not its position. With the tabs in the order 1,
  // 2, 4, 8, kind 8 is found at index 3.
  for (int i = 0; i < tabs.GetCount(); ++i)
    if (int(tabs.GetItemData(i)) == kind) return i;
  return -1;
}

// Answers -1 when there is no pointer type, so tests can compare the value before and after a
// dialog without a null check.
int PointerVid(MAP_EDIT& edit) { return edit.GetPointerVid() ? edit.GetPointerVid()->Number : -1; }

class ChooserTest : public DialogTest, public ::testing::WithParamInterface<Edition> {};

TEST_P(ChooserTest, TabsCarryTheKindsAndADoubleClickedRegionRowMakesKind128Current) {
  MAP_EDIT& edit = Started(GetParam());
  const bool later = GetParam() == Edition::Later;
  std::vector<int> kinds;
  std::vector<int> regionRows;
  Answer([&](HWND dialog) {
    const DLG_TAB tabs(dialog, kTabs);
    for (int i = 0; i < tabs.GetCount(); ++i) kinds.push_back(int(tabs.GetItemData(i)));
    // The tab of the current kind is shown, its types listed.
    EXPECT_EQ(int(tabs.GetCurData()), KIND_OBJECT);
    // The list starts in order of type number, and the row numbers clicked by the other tests rely
    // on this order.
    EXPECT_EQ(ListData(dialog, kTypeList), (std::vector<int>{VID_OBJECT_A, VID_OBJECT_B, VID_OBJECT_CRATE, VID_OBJECT_C}));
    ASSERT_TRUE(SelectTab(dialog, kTabs, TabOfKind(dialog, KIND_REGION)));
    // The tab acts at once.
    EXPECT_EQ(edit.GetKind(), KIND_REGION);
    regionRows = ListData(dialog, kTypeList);
    // Row 1 is the second row, VID_REGION_B. No key or button follows, so the double click itself
    // has to close the dialog.
    ASSERT_TRUE(DoubleClickListItem(dialog, kTypeList, 1));
  });
  ASSERT_TRUE(OpenByCommand(CMD_SELECT_VID));
  std::vector<int> expected{1, 2, 4, 8, 16, 32, 64, 128};
  // The later edition has one more tab, placed after the eight that both editions share.
  if (later) expected.push_back(1536);
  EXPECT_EQ(kinds, expected);
  // The script clicked by row number, so this order must hold before the check for VID_REGION_B
  // means anything.
  ASSERT_EQ(regionRows, (std::vector<int>{VID_REGION, VID_REGION_B}));
  EXPECT_EQ(edit.GetKind(), KIND_REGION);
  EXPECT_EQ(PointerVid(edit), VID_REGION_B);
  EXPECT_FALSE(plat::headless::ActiveModalDialog());
}

TEST_P(ChooserTest, AnEmptyMenuTabKeepsTheTypeAndOkThenChangesNothing) {
  MAP_EDIT& edit = Started(GetParam());
  const int before = PointerVid(edit);
  Answer([&](HWND dialog) {
    ASSERT_TRUE(SelectTab(dialog, kTabs, TabOfKind(dialog, KIND_MENU)));
    EXPECT_TRUE(ListData(dialog, kTypeList).empty());
    PressKey(VK_RETURN);
  });
  // Open takes the template's name and returns the dialog's result: 1 after OK and 0 after Cancel.
  // Here OK gives 1 although there was no row to take.
  EXPECT_EQ(Open("SELECT_VID"), 1);
  EXPECT_EQ(edit.GetKind(), KIND_OBJECT);
  EXPECT_EQ(PointerVid(edit), before);
}

TEST_P(ChooserTest, SortFlipsBit2AndTheOrderOfTheList) {
  MAP_EDIT& edit = Started(GetParam());
  // The flag must start clear, or the first list read would not be the one in number order.
  ASSERT_FALSE(edit.TestEditFlag(EDIT_SORT_BY_NAME));
  std::vector<int> byNumber, byName, again;
  bool checked = false;
  Answer([&](HWND dialog) {
    byNumber = ListData(dialog, kTypeList);
    ASSERT_TRUE(Click(dialog, kSort));
    // Read while the dialog is open, since the check box does not outlive it.
    checked = DLG_CHECK(dialog, kSort).IsChecked();
    byName = ListData(dialog, kTypeList);
    PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(Open("SELECT_VID"), 0);
  EXPECT_TRUE(edit.TestEditFlag(EDIT_SORT_BY_NAME)) << "the switch acts at once, also under Cancel";
  EXPECT_TRUE(checked);
  EXPECT_EQ(byNumber, (std::vector<int>{VID_OBJECT_A, VID_OBJECT_B, VID_OBJECT_CRATE, VID_OBJECT_C}));
  // Only the crate moves, from third place to first; the other three keep their order.
  EXPECT_EQ(byName, (std::vector<int>{VID_OBJECT_CRATE, VID_OBJECT_A, VID_OBJECT_B, VID_OBJECT_C}));
  // The next opening shows the sorted list with "Sort" down; a click sorts
  // by number again.
  Answer([&](HWND dialog) {
    EXPECT_TRUE(DLG_CHECK(dialog, kSort).IsChecked());
    EXPECT_EQ(ListData(dialog, kTypeList), byName);
    ASSERT_TRUE(Click(dialog, kSort));
    again = ListData(dialog, kTypeList);
    // This opening ends with OK and the first with Escape, so the switch is seen to hold under
    // both endings.
    PressKey(VK_RETURN);
  });
  EXPECT_EQ(Open("SELECT_VID"), 1);
  EXPECT_FALSE(edit.TestEditFlag(EDIT_SORT_BY_NAME));
  EXPECT_EQ(again, byNumber);
}

TEST_P(ChooserTest, EscapeKeepsKindAndTypeButEnterTakesTheSelectedRow) {
  MAP_EDIT& edit = Started(GetParam());
  const int before = PointerVid(edit);
  Answer([&](HWND dialog) {
    // Row 3 is VID_OBJECT_C in number order. Both scripts click the same row, so only the closing
    // key can explain the different results.
    plat::headless::ClickListItem(dialog, kTypeList, 3);
    PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(Open("SELECT_VID"), 0);
  EXPECT_EQ(PointerVid(edit), before);
  Answer([&](HWND dialog) {
    plat::headless::ClickListItem(dialog, kTypeList, 3);
    PressKey(VK_RETURN);
  });
  EXPECT_EQ(Open("SELECT_VID"), 1);
  EXPECT_EQ(PointerVid(edit), VID_OBJECT_C);
  EXPECT_EQ(edit.GetKind(), KIND_OBJECT);
}

// The lambda supplies the suffix of each test's name, so a failure shows which edition it came
// from.
INSTANTIATE_TEST_SUITE_P(BothEditions, ChooserTest, ::testing::Values(Edition::First, Edition::Later),
                         [](const auto& info) { return info.param == Edition::First ? "First" : "Later"; });

TEST_F(DialogTest, FindSpriteKeepsTheNameOnOkShowsItAgainAndEscapeKeepsIt) {
  Started();
  std::string shown;
  Answer([&](HWND dialog) {
    shown = ControlText(dialog, kFindName);
    ASSERT_TRUE(TypeText(dialog, kFindName, "m12 guard"));
    PressKey(VK_RETURN);
  });
  EXPECT_EQ(Open("FIND_SPRITE"), 1);
  EXPECT_EQ(shown, "");
  EXPECT_STREQ(Edit().GetFindSpriteText().c_str(), "m12 guard");
  Answer([&](HWND dialog) {
    shown = ControlText(dialog, kFindName);
    ASSERT_TRUE(TypeText(dialog, kFindName, "other"));
    PressKey(VK_ESCAPE);
  });
  EXPECT_EQ(Open("FIND_SPRITE"), 0);
  EXPECT_EQ(shown, "m12 guard");
  EXPECT_STREQ(Edit().GetFindSpriteText().c_str(), "m12 guard");
  // Reads the field once more after the Escape, to show that the discarded "other" does not come
  // back at a later opening.
  Answer([&](HWND dialog) { shown = ControlText(dialog, kFindName); });
  Open("FIND_SPRITE");
  EXPECT_EQ(shown, "m12 guard");
}

TEST_F(DialogTest, TheAboutBoxIgnoresEscapeAndClosesWithOk) {
  Started();
  bool openAfterEscape = false;
  Answer([&](HWND dialog) {
    PressKey(VK_ESCAPE);
    // Lets a queued Escape be handled before the dialog is looked at; otherwise it could seem to
    // survive a key it had not yet received.
    plat::headless::PumpMessages();
    openAfterEscape = plat::IsModalDialogRunning(dialog);
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  ASSERT_TRUE(OpenByCommand(CMD_ABOUT));
  EXPECT_TRUE(openAfterEscape);
  Answer([&](HWND) { PressKey(VK_RETURN); });
  EXPECT_EQ(Open("APPABOUT"), 1);
}

TEST_F(DialogTest, TheAboutBoxTitleNamesTheEdition) {
  for (Edition edition : {Edition::First, Edition::Later}) {
    SetEdition(edition);
    // Loaded again for each edition, after SetEdition, because the template is looked up in the
    // resources loaded here.
    ASSERT_TRUE(LoadEditorResources());
    const plat::DialogTemplate* about = plat::FindDialogTemplate(nullptr, "APPABOUT");
    ASSERT_TRUE(about);
    const std::string title = edition == Edition::First ? "Tarn Havoc 2 Map Editor" : "Map Editor";
    // The whole text must match, so the longer title of the first edition cannot satisfy the check
    // for the later one, although it ends in the same words.
    EXPECT_TRUE(std::any_of(about->items.begin(), about->items.end(),
                            [&](const plat::DialogItemTemplate& item) { return item.text == title; }))
        << title;
  }
}

}  // namespace
}  // namespace editortest
