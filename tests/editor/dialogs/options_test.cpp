// The options dialog opened by its command: the values it shows and what OK
// and Cancel keep of them, the presets, the autosave period in seconds, the
// hide list acting at once (hide boxes, a move of the dialog) and surviving
// Cancel, the dialog's own sort, and the drawing overrides applied again
// after the dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "editor/files/autosave.h"
#include "engine/foundation/dlg_item.h"
#include "engine/world/vid.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "tests/editor/dialogs/dialog_fixture.h"
#include "tests/vid_surface/surface_fixture.h"

namespace editortest {
namespace {

using plat::headless::Click;
using plat::headless::ClickListItem;
using plat::headless::TypeText;

constexpr int kRadius = 1007, kDensity = 1008, kBigStepZ = 1009, kAutoSavePeriod = 1010;
constexpr int kGridStepX = 1023, kGridStepY = 1026;
constexpr int kSortByName = 2001, kDrawName = 2002, kShiftStacks = 2003;
constexpr int kHideList = 1013;
constexpr int kHideAll = 1022, kHideUnits = 1024, kHideObjects = 1067;
constexpr int kOverrideVid0 = 1011, kOverrideFile0 = 1012, kOverrideVid4 = 1020, kOverrideFile4 = 1021;

// The rows' types that are selected, in the list's order.
std::vector<int> SelectedRows(HWND dialog) {
  // A row's item data is its type number, so the tests compare types and need not know at which
  // index a row stands.
  const DLG_LIST list(dialog, kHideList);
  std::vector<int> selected;
  for (int row = 0; row < list.GetCount(); ++row)
    if (list.IsSelected(row)) selected.push_back(int(list.GetItemData(row)));
  return selected;
}

// Looks the row up at the moment of use, since sorting moves rows. A type that has no row gives
// -1.
int RowOf(HWND dialog, int vid) {
  const std::vector<int> rows = ListData(dialog, kHideList);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == vid) return int(i);
  return -1;
}

class OptionsTest : public DialogTest, public ::testing::WithParamInterface<Edition> {
 protected:
  // Reads the type's own flag in the editor, not the list's selection, so a test can tell a picked
  // row from a hidden type.
  bool Hidden(int vid) { return Edit().GetVid(vid)->IsHidden(); }
};

TEST_P(OptionsTest, OpensWithTheEditorsValuesAndOkKeepsWhatWasTyped) {
  MAP_EDIT& edit = Started(GetParam());
  edit.SetAirBrush(7, 30);
  edit.SetBigStepZ(90);
  edit.SetGridSteps(16, 24);
  // Kept in milliseconds and shown in seconds: 60000 reads 60 in the dialog, and a typed 45 comes
  // back as 45000.
  edit.SetAutoSavePeriod(60000);
  edit.SetEditFlag(EDIT_DRAW_NAMES, true);
  edit.SetOverride(4, VID_OBJECT_B, "vid\\other.vid");
  // The store starts at the old step, so reading -40 after OK proves that OK wrote it.
  Store().SetInt("BigStepZ", 90);
  Answer([&](HWND dialog) {
    EXPECT_EQ(plat::GetWindowTextString(dialog), "Gridwright Options");
    EXPECT_EQ(ControlText(dialog, kRadius), "7");
    EXPECT_EQ(ControlText(dialog, kDensity), "30");
    EXPECT_EQ(ControlText(dialog, kBigStepZ), "90");
    EXPECT_EQ(ControlText(dialog, kAutoSavePeriod), "60") << "seconds";
    EXPECT_EQ(ControlText(dialog, kGridStepX), "16");
    EXPECT_EQ(ControlText(dialog, kGridStepY), "24");
    EXPECT_TRUE(DLG_CHECK(dialog, kDrawName).IsChecked());
    EXPECT_FALSE(DLG_CHECK(dialog, kShiftStacks).IsChecked());
    EXPECT_FALSE(DLG_CHECK(dialog, kSortByName).IsChecked());
    EXPECT_EQ(ControlText(dialog, kOverrideVid4), std::to_string(VID_OBJECT_B));
    EXPECT_EQ(ControlText(dialog, kOverrideFile4), "vid\\other.vid");
    EXPECT_EQ(ControlText(dialog, kOverrideVid0), "0");
    ASSERT_TRUE(TypeText(dialog, kRadius, "12"));
    ASSERT_TRUE(TypeText(dialog, kDensity, "3"));
    ASSERT_TRUE(TypeText(dialog, kBigStepZ, "-40"));
    ASSERT_TRUE(TypeText(dialog, kAutoSavePeriod, "45"));
    ASSERT_TRUE(TypeText(dialog, kGridStepX, "32"));
    ASSERT_TRUE(TypeText(dialog, kGridStepY, "0"));
    // The two boxes go opposite ways, names from on to off and shifting from off to on, so both
    // directions of a click are carried over.
    ASSERT_TRUE(Click(dialog, kDrawName));
    ASSERT_TRUE(Click(dialog, kShiftStacks));
    ASSERT_TRUE(TypeText(dialog, kOverrideVid0, std::to_string(VID_OBJECT_A)));
    ASSERT_TRUE(TypeText(dialog, kOverrideFile0, "vid\\a.vid"));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  ASSERT_TRUE(OpenByCommand(CMD_OPTIONS));
  EXPECT_EQ(edit.GetAirBrushRadius(), 12);
  EXPECT_EQ(edit.GetAirBrushRate(), 3);
  EXPECT_EQ(edit.GetBigStepZ(), -40);
  EXPECT_EQ(Store().GetInt("BigStepZ", 0), -40);
  EXPECT_EQ(edit.GetGridStepX(), 32);
  EXPECT_EQ(edit.GetGridStepY(), 0);
  EXPECT_EQ(edit.GetAutoSavePeriod(), 45000);
  // The period is kept, but the autosave still comes every 30 s.
  EXPECT_TRUE(AutoSaveDue(uint32_t(edit.GetLastAutoSave()) + 30001u, uint32_t(edit.GetLastAutoSave())));
  EXPECT_FALSE(edit.TestEditFlag(EDIT_DRAW_NAMES));
  EXPECT_TRUE(edit.TestEditFlag(EDIT_SHIFT_STACKS));
  EXPECT_EQ(edit.GetOverrideVid(0), int(VID_OBJECT_A));
  EXPECT_STREQ(edit.GetOverrideFile(0).c_str(), "vid\\a.vid");
  // Slot 4 was not edited, and filling slot 0 must leave it alone.
  EXPECT_EQ(edit.GetOverrideVid(4), int(VID_OBJECT_B));
}

TEST_P(OptionsTest, CancelKeepsEveryValueAndWritesNoBigStep) {
  MAP_EDIT& edit = Started(GetParam());
  edit.SetAirBrush(10, 20);
  Answer([&](HWND dialog) {
    ASSERT_TRUE(TypeText(dialog, kRadius, "99"));
    ASSERT_TRUE(TypeText(dialog, kBigStepZ, "7"));
    ASSERT_TRUE(TypeText(dialog, kAutoSavePeriod, "5"));
    ASSERT_TRUE(Click(dialog, kShiftStacks));
    ASSERT_TRUE(TypeText(dialog, kOverrideVid0, "3"));
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  ASSERT_TRUE(OpenByCommand(CMD_OPTIONS));
  EXPECT_EQ(edit.GetAirBrushRadius(), 10);
  // The test sets neither the step nor the period, so 90 and 60000 are what the start gave them.
  EXPECT_EQ(edit.GetBigStepZ(), 90);
  // -1 is handed in as the default, so getting it back means that the store has no entry, neither
  // the typed 7 nor the 90 in use.
  EXPECT_EQ(Store().GetInt("BigStepZ", -1), -1);
  EXPECT_EQ(edit.GetAutoSavePeriod(), 60000);
  EXPECT_FALSE(edit.TestEditFlag(EDIT_SHIFT_STACKS));
  EXPECT_EQ(edit.GetOverrideVid(0), 0);
}

// Every value of the dialog that the settings store keeps is in the store
// once the editor has taken the change (the frame after OK), and a restart
// reads it back: the big step, the grid lines, the name display, the hidden
// types and the drawing overrides. The air brush, the autosave period and
// the shifting of stack coordinates are the run's working values: none is
// written, and a start sets them anew (radius 10, density 20, 60 seconds,
// no shifting).
TEST_P(OptionsTest, EveryValueTheStoreKeepsIsWrittenWhenItChangesAndReadAtTheNextStart) {
  // Two runs over one store: the first types the values and ends, the second reads them.
  Started(GetParam());
  Answer([&](HWND dialog) {
    ASSERT_TRUE(TypeText(dialog, kRadius, "50"));
    ASSERT_TRUE(TypeText(dialog, kDensity, "5"));
    ASSERT_TRUE(TypeText(dialog, kBigStepZ, "-40"));
    ASSERT_TRUE(TypeText(dialog, kAutoSavePeriod, "45"));
    ASSERT_TRUE(TypeText(dialog, kGridStepX, "32"));
    ASSERT_TRUE(TypeText(dialog, kGridStepY, "8"));
    ASSERT_TRUE(Click(dialog, kDrawName));
    ASSERT_TRUE(Click(dialog, kShiftStacks));
    ASSERT_TRUE(Click(dialog, kHideUnits));
    ASSERT_TRUE(TypeText(dialog, kOverrideVid4, std::to_string(VID_OBJECT_B)));
    // The test makes no file of this name; the override still has to be stored and read back as
    // text.
    ASSERT_TRUE(TypeText(dialog, kOverrideFile4, "vid\\missing.vid"));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  ASSERT_TRUE(OpenByCommand(CMD_OPTIONS));
  // BigStepZ is in the store as soon as OK is taken, but the others may wait for this frame, so
  // the checks must come after it.
  Edit().Tact();
  // NoHideVids stands at 3 after the units box has hidden three types: unit, robot and creature.
  // DrawName is 1 because its box was off at the start and was clicked once.
  const struct {
    const char* name;
    int value;
  } stored[] = {{"BigStepZ", -40}, {"GridLineX", 32}, {"GridLineY", 8}, {"DrawName", 1}, {"NoHideVids", 3},
                {"convertDrawingVid4", VID_OBJECT_B}};
  // The default -1 differs from all the expected values, so a missing entry cannot pass.
  for (const auto& v : stored) EXPECT_EQ(Store().GetInt(v.name, -1), v.value) << v.name;
  EXPECT_EQ(Edit().GetAutoSavePeriod(), 45000) << "the run's period";
  EXPECT_EQ(Store().GetInt("AutoSavePeriod", -1), -1) << "the period is the run's own";
  EXPECT_STREQ(Store().GetString("nameDrawingVid4", "").c_str(), "vid\\missing.vid");
  // Ends the first run, so that anything written at exit is in the store before the second run
  // starts and is checked there.
  Finish();

  MAP_EDIT& again = Started(GetParam());
  EXPECT_EQ(again.GetBigStepZ(), -40);
  EXPECT_EQ(Store().GetInt("AutoSavePeriod", -1), -1) << "not written at exit either";
  EXPECT_EQ(again.GetAutoSavePeriod(), 60000);
  EXPECT_EQ(again.GetGridStepX(), 32);
  EXPECT_EQ(again.GetGridStepY(), 8);
  EXPECT_TRUE(again.TestEditFlag(EDIT_DRAW_NAMES));
  for (int vid : {VID_UNIT, VID_ROBOT, VID_CREATURE}) EXPECT_TRUE(Hidden(vid)) << vid;
  EXPECT_FALSE(Hidden(VID_OBJECT_A));
  EXPECT_EQ(again.GetOverrideVid(4), int(VID_OBJECT_B));
  EXPECT_STREQ(again.GetOverrideFile(4).c_str(), "vid\\missing.vid");
  EXPECT_EQ(again.GetAirBrushRadius(), 10);
  EXPECT_EQ(again.GetAirBrushRate(), 20);
  EXPECT_FALSE(again.TestEditFlag(EDIT_SHIFT_STACKS));
}

TEST_P(OptionsTest, PresetsPutRadiusAndDensityIntoTheirEdits) {
  MAP_EDIT& edit = Started(GetParam());
  struct Case {
    int button;
    const char* radius;
    const char* density;
  } cases[] = {{1073, "5", "20"}, {1074, "10", "20"}, {1075, "50", "5"}};
  // All presets are pressed in one opening of the dialog; OK then keeps those of the last, 50 and
  // 5, so the earlier ones leave nothing behind.
  Answer([&](HWND dialog) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.button);
      ASSERT_TRUE(Click(dialog, c.button));
      EXPECT_EQ(ControlText(dialog, kRadius), c.radius);
      EXPECT_EQ(ControlText(dialog, kDensity), c.density);
    }
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  ASSERT_TRUE(OpenByCommand(CMD_OPTIONS));
  EXPECT_EQ(edit.GetAirBrushRadius(), 50);
  EXPECT_EQ(edit.GetAirBrushRate(), 5);
}

TEST_P(OptionsTest, HideListHoldsEveryKindButMenuWithTheHiddenTypesSelected) {
  MAP_EDIT& edit = Started(GetParam());
  // Hidden before the dialog opens, since the list takes its first selection from the types' state
  // at that moment.
  edit.GetVid(VID_RAIL)->SetHide(1);
  edit.GetVid(VID_OBJECT_B)->SetHide(1);
  Answer([&](HWND dialog) {
    // Neither VID_MENU nor VID_POINTER has a row. The order is the one without sorting by name.
    const std::vector<int> rows = ListData(dialog, kHideList);
    EXPECT_EQ(rows, (std::vector<int>{VID_OBJECT_A, VID_OBJECT_B, VID_RAIL, VID_UNIT, VID_ROBOT, VID_CREATURE,
                                      VID_BALLOON, VID_REGION, VID_TERRAIN, VID_DUMMY, VID_AVIA, VID_RAILWAY,
                                      VID_OBJECT_CRATE, VID_REGION_B, VID_OBJECT_C}));
    EXPECT_EQ(SelectedRows(dialog), (std::vector<int>{VID_OBJECT_B, VID_RAIL}));
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  ASSERT_TRUE(OpenByCommand(CMD_OPTIONS));
}

TEST_P(OptionsTest, UncheckingUnitsShowsTheUnitTypesAtOnceAndCancelKeepsThemShown) {
  MAP_EDIT& edit = Started(GetParam());
  // The creature stays shown, so the units box opens unchecked: the first click checks it and the
  // second unchecks it. With all three hidden, the first click would show them instead.
  for (int vid : {VID_UNIT, VID_ROBOT, VID_OBJECT_A}) edit.GetVid(vid)->SetHide(1);
  Answer([&](HWND dialog) {
    // Checked: every unit type hidden at once, the object kept hidden.
    ASSERT_TRUE(Click(dialog, kHideUnits));
    EXPECT_TRUE(Hidden(VID_CREATURE));
    // Unchecked: every unit type shown at once.
    ASSERT_TRUE(Click(dialog, kHideUnits));
    EXPECT_FALSE(DLG_CHECK(dialog, kHideUnits).IsChecked());
    for (int vid : {VID_UNIT, VID_ROBOT, VID_CREATURE}) EXPECT_FALSE(Hidden(vid)) << vid;
    EXPECT_TRUE(Hidden(VID_OBJECT_A));
    // The list follows the box: the units' rows are deselected together with showing the types, so
    // taking the list over later hides none of them again.
    EXPECT_EQ(SelectedRows(dialog), (std::vector<int>{VID_OBJECT_A}));
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  ASSERT_TRUE(OpenByCommand(CMD_OPTIONS));
  for (int vid : {VID_UNIT, VID_ROBOT, VID_CREATURE}) EXPECT_FALSE(Hidden(vid)) << vid;
  EXPECT_TRUE(Hidden(VID_OBJECT_A));
}

TEST_P(OptionsTest, AHideBoxReadsCheckedWhileEveryTypeOfItsKindIsHidden) {
  MAP_EDIT& edit = Started(GetParam());
  // Every unit type hidden, and one object type of several.
  for (int vid : {VID_UNIT, VID_ROBOT, VID_CREATURE, VID_OBJECT_A}) edit.GetVid(vid)->SetHide(1);
  Answer([&](HWND dialog) {
    // The units are a full kind, all three hidden; of the objects just VID_OBJECT_A is, which is
    // not enough for their box or for "All".
    EXPECT_TRUE(DLG_CHECK(dialog, kHideUnits).IsChecked());
    EXPECT_FALSE(DLG_CHECK(dialog, kHideObjects).IsChecked());
    EXPECT_FALSE(DLG_CHECK(dialog, kHideAll).IsChecked());
    // One click shows the units.
    ASSERT_TRUE(Click(dialog, kHideUnits));
    EXPECT_FALSE(DLG_CHECK(dialog, kHideUnits).IsChecked());
    for (int vid : {VID_UNIT, VID_ROBOT, VID_CREATURE}) EXPECT_FALSE(Hidden(vid)) << vid;
    // "All" hides every kind, and each kind's box follows.
    ASSERT_TRUE(Click(dialog, kHideAll));
    for (int box : {kHideAll, kHideUnits, kHideObjects}) EXPECT_TRUE(DLG_CHECK(dialog, box).IsChecked()) << box;
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  ASSERT_TRUE(OpenByCommand(CMD_OPTIONS));
  // Reopened while the types are still hidden.
  Answer([&](HWND dialog) {
    for (int box : {kHideAll, kHideUnits, kHideObjects}) EXPECT_TRUE(DLG_CHECK(dialog, box).IsChecked()) << box;
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  ASSERT_TRUE(OpenByCommand(CMD_OPTIONS));
}

TEST_P(OptionsTest, HideBoxesSelectTheirKindsAndAllLeavesMenuAlone) {
  Started(GetParam());
  Answer([&](HWND dialog) {
    ASSERT_TRUE(Click(dialog, kHideObjects));
    // The crate and VID_OBJECT_C stand far from the first two in the unsorted list; the box picks
    // by kind and not by a run of rows.
    EXPECT_EQ(SelectedRows(dialog), (std::vector<int>{VID_OBJECT_A, VID_OBJECT_B, VID_OBJECT_CRATE, VID_OBJECT_C}));
    ASSERT_TRUE(Click(dialog, kHideAll));
    EXPECT_EQ(SelectedRows(dialog), ListData(dialog, kHideList));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  ASSERT_TRUE(OpenByCommand(CMD_OPTIONS));
  for (int vid : std::vector<int>{VID_OBJECT_A, VID_UNIT, VID_RAIL, VID_REGION, VID_DUMMY, VID_TERRAIN, VID_AVIA})
    EXPECT_TRUE(Hidden(vid)) << vid;
  // These two have no row in the list, so selecting all rows cannot reach them.
  EXPECT_FALSE(Hidden(VID_POINTER));
  EXPECT_FALSE(Hidden(VID_MENU));
}

TEST_P(OptionsTest, ARowPickedByHandTakesEffectWhenTheDialogMovesOrOnOk) {
  Started(GetParam());
  Answer([&](HWND dialog) {
    // Selecting a row changes the list alone; the types follow when the list is taken over, by a
    // move of the dialog or by OK. A hide box does that at once.
    ASSERT_TRUE(ClickListItem(dialog, kHideList, RowOf(dialog, VID_TERRAIN)));
    EXPECT_FALSE(Hidden(VID_TERRAIN)) << "a row alone changes nothing yet";
    RECT r{};
    plat::GetWindowRect(dialog, &r);
    // The size stays the same, so it is the move alone that applies the list.
    plat::MoveWindow(dialog, r.left + 20, r.top + 10, r.right - r.left, r.bottom - r.top, true);
    EXPECT_TRUE(Hidden(VID_TERRAIN));
    // Picked after the move, so it is left to OK to apply it. The click adds to the selection: the
    // terrain picked earlier stays hidden too.
    ASSERT_TRUE(ClickListItem(dialog, kHideList, RowOf(dialog, VID_BALLOON)));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  ASSERT_TRUE(OpenByCommand(CMD_OPTIONS));
  EXPECT_TRUE(Hidden(VID_TERRAIN));
  EXPECT_TRUE(Hidden(VID_BALLOON));
}

TEST_P(OptionsTest, SortByNameKeepsTheHiddenTypesSelectedAndIsRememberedForTheRun) {
  MAP_EDIT& edit = Started(GetParam());
  edit.GetVid(VID_OBJECT_C)->SetHide(1);
  edit.GetVid(VID_DUMMY)->SetHide(1);
  std::vector<int> byName;
  Answer([&](HWND dialog) {
    ASSERT_TRUE(Click(dialog, kSortByName));
    byName = ListData(dialog, kHideList);
    // The rows have moved and the selection has to move with them: the dummy is now third and
    // VID_OBJECT_C eighth.
    EXPECT_EQ(SelectedRows(dialog), (std::vector<int>{VID_DUMMY, VID_OBJECT_C}));
    // Cancel does not take the sort back: the next opening has the box checked and the same order.
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  ASSERT_TRUE(OpenByCommand(CMD_OPTIONS));
  EXPECT_EQ(byName, (std::vector<int>{VID_BALLOON, VID_CREATURE, VID_DUMMY, VID_TERRAIN, VID_OBJECT_CRATE,
                                      VID_OBJECT_A, VID_OBJECT_B, VID_OBJECT_C, VID_AVIA, VID_RAIL, VID_RAILWAY,
                                      VID_REGION, VID_REGION_B, VID_ROBOT, VID_UNIT}));
  // The dialog's own flag, not the editor's sort bit, and kept for the run.
  EXPECT_FALSE(edit.TestEditFlag(EDIT_SORT_BY_NAME));
  Answer([&](HWND dialog) {
    EXPECT_TRUE(DLG_CHECK(dialog, kSortByName).IsChecked());
    EXPECT_EQ(ListData(dialog, kHideList), byName);
    EXPECT_TRUE(Click(dialog, IDCANCEL));
  });
  ASSERT_TRUE(OpenByCommand(CMD_OPTIONS));
}

TEST_P(OptionsTest, AnOverrideWithAnEmptyFileNameGivesTheTypeItsOwnFramesBack) {
  // The other file has two frames and VID_OBJECT_B's own has one, so noCadr tells which file the
  // type is drawn from.
  SURFACE_VID_SOURCE other;
  other.frames.push_back(surfacetest::Picture(24, 16));
  other.frames.push_back(surfacetest::Picture(24, 16));
  std::string error;
  ASSERT_TRUE(WriteSurfaceVid((dir_.path() + "/vid/other.vid").c_str(), other, error)) << error;
  // Written before Started, because the start reads the overrides from the store.
  Store().SetInt("convertDrawingVid2", VID_OBJECT_B);
  Store().SetString("nameDrawingVid2", "vid\\other.vid");
  MAP_EDIT& edit = Started(GetParam());
  // The pointer is kept through both dialogs, so changing the frames must refill this object and
  // not replace it.
  VID* b = edit.GetVid(VID_OBJECT_B);
  ASSERT_EQ(b->noCadr, 2) << "drawn with the other file's frames";
  constexpr int kOverrideFile2 = 1017;
  Answer([&](HWND dialog) {
    EXPECT_EQ(ControlText(dialog, kOverrideFile2), "vid\\other.vid");
    // Typing nothing over a selected text leaves it: the user deletes it.
    ASSERT_TRUE(TypeText(dialog, kOverrideFile2, "\b"));
    EXPECT_EQ(ControlText(dialog, kOverrideFile2), "");
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  ASSERT_TRUE(OpenByCommand(CMD_OPTIONS));
  // The type number stays in its field; the empty file name alone switches the override off.
  EXPECT_EQ(edit.GetOverrideVid(2), int(VID_OBJECT_B));
  EXPECT_EQ(b->noCadr, 1) << "the type's own file again";
  EXPECT_STREQ(b->Name.c_str(), "Object:B");
  // Set again through the dialog, the other file's frames come back after it.
  Answer([&](HWND dialog) {
    ASSERT_TRUE(TypeText(dialog, kOverrideFile2, "vid\\other.vid"));
    EXPECT_TRUE(Click(dialog, IDOK));
  });
  ASSERT_TRUE(OpenByCommand(CMD_OPTIONS));
  // Applying the overrides after each OK takes the count from 2 to 1 and back to 2 within one run.
  EXPECT_EQ(b->noCadr, 2);
}

// Runs every OptionsTest case once per edition; the lambda gives the name's suffix, First or
// Later.
INSTANTIATE_TEST_SUITE_P(BothEditions, OptionsTest, ::testing::Values(Edition::First, Edition::Later),
                         [](const ::testing::TestParamInfo<Edition>& info) {
                           return info.param == Edition::First ? "First" : "Later";
                         });

}  // namespace
}  // namespace editortest
