// The fills of the pointer's type on its cell grid: the rectangle, plain and
// with odd rows shifted; the diamond in the four drag directions with and
// without odd rows; delete mode; Fill (F) over the whole map as one undo
// step; a type without a cell size refused with a logged line.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/map_edit.h"
#include "engine/world/vid.h"
#include "tests/editor/mouse_fixture.h"

namespace editortest {
namespace {

using Points = std::vector<std::pair<float, float>>;

// The tests rely on the state MouseTest::SetUp leaves: VID_OBJECT_A as the pointer's type, the
// edit flags off and the undo list cleared. Unless a test sets another size, the expected points
// rest on a cell of 16 x 16 units.
class FillTest : public MouseTest {
 protected:
  // The points a fill placed (sorted by y, then x), in a step of its own.
  template <typename Fill>
  Points Filled(Fill fill) {
    // One step around the whole fill lets the single Undo below take back its points together,
    // however many there are.
    Edit().GetUndo().BeginStep();
    fill();
    Edit().GetUndo().EndStep();
    // The points are read before Undo, since SpritesOf finds just the sprites standing on the map.
    // Undo then empties the map for the next case, whose exact comparison would fail on leftovers.
    Points points = PointsOf(VID_OBJECT_A);
    Edit().GetUndo().Undo();
    Edit().GetUndo().Clear();
    return points;
  }
};

// A cell is filled when its middle lies before the far edge. In the plain case the middles across
// are 10 + 8 = 18, 34 and 50, and the next, 66, is past 60. In the narrow case the third middle
// down, 140, falls on the far edge itself and is left out.
TEST_F(FillTest, TheRectangleFillsTheMiddlesOfItsCellsAndShiftsOddRowsHalfACellLeft) {
  struct Case {
    const char* what;
    bool oddRows;
    float x1, y1, x2, y2;
    Points points;
  } cases[] = {
      {"plain", false, 10, 20, 60, 50, {{18, 28}, {34, 28}, {50, 28}, {18, 44}, {34, 44}, {50, 44}}},
      {"corners given the other way round", false, 60, 50, 10, 20,
       {{18, 28}, {34, 28}, {50, 28}, {18, 44}, {34, 44}, {50, 44}}},
      {"odd rows: row 1 starts at the left edge", true, 10, 20, 60, 50,
       {{18, 28}, {34, 28}, {50, 28}, {10, 44}, {26, 44}, {42, 44}, {58, 44}}},
      {"narrower than a cell", false, 100, 100, 110, 140, {{108, 108}, {108, 124}}},
      {"empty", false, 100, 100, 100, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The flag is set in both directions, so a case with odd rows does not carry over into the
    // next.
    Edit().SetEditFlag(EDIT_ODD_ROWS, c.oddRows);
    EXPECT_EQ(Filled([&] { Edit().FillRect(c.x1, c.y1, c.x2, c.y2); }), c.points);
  }
}

// The sides run along the steps (16, 16) and (-16, 16). A drag of (64, 32) is 4 cells across and 2
// down: (4 + 2) / 2 = 3 steps along one side and (4 - 2) / 2 = 1 along the other, so 4 x 2 = 8
// points. With odd rows the step across is 8 instead of 16.
TEST_F(FillTest, TheDiamondLiesOnAGridTurnedBy45DegreesInEveryDragDirection) {
  struct Case {
    const char* what;
    bool oddRows;
    VECTOR2 end;
    Points points;
  } cases[] = {
      {"right and down", false, {164, 132},
       {{100, 100}, {84, 116}, {116, 116}, {100, 132}, {132, 132}, {116, 148}, {148, 148}, {132, 164}}},
      {"left and down", false, {36, 132},
       {{100, 100}, {84, 116}, {116, 116}, {68, 132}, {100, 132}, {52, 148}, {84, 148}, {68, 164}}},
      {"right and up", false, {164, 68},
       {{132, 36}, {116, 52}, {148, 52}, {100, 68}, {132, 68}, {84, 84}, {116, 84}, {100, 100}}},
      {"left and up", false, {36, 68},
       {{68, 36}, {52, 52}, {84, 52}, {68, 68}, {100, 68}, {84, 84}, {116, 84}, {100, 100}}},
      {"straight down: a diamond between the two points", false, {100, 164},
       {{100, 100}, {84, 116}, {116, 116}, {68, 132}, {100, 132}, {132, 132}, {84, 148}, {116, 148}, {100, 164}}},
      {"odd rows, right and down: half-cell steps across", true, {132, 116},
       {{100, 100}, {92, 116}, {108, 116}, {100, 132}, {116, 132}, {108, 148}}},
      {"odd rows, left and down", true, {68, 116},
       {{100, 100}, {92, 116}, {108, 116}, {84, 132}, {100, 132}, {92, 148}}},
      {"odd rows, right and up", true, {132, 84},
       {{108, 52}, {100, 68}, {116, 68}, {92, 84}, {108, 84}, {100, 100}}},
      {"odd rows, left and up", true, {68, 84},
       {{92, 52}, {84, 68}, {100, 68}, {92, 84}, {108, 84}, {100, 100}}},
      {"a click: the start alone", false, {100, 100}, {{100, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Edit().SetEditFlag(EDIT_ODD_ROWS, c.oddRows);
    EXPECT_EQ(Filled([&] { Edit().FillDiamond(VECTOR2(100, 100), c.end); }), c.points);
  }
}

TEST_F(FillTest, PlacedHeightsFollowTheGroundWithGround0AndTheZOffsetAlways) {
  MAP_EDIT& edit = Edit();
  edit.SetZOffset(24.0f);
  Edit().GetUndo().BeginStep();
  // The rectangle is exactly one cell, so it places a single sprite at (108, 108), while Ground0
  // is still off.
  edit.FillRect(100, 100, 116, 116);
  edit.SetEditFlag(EDIT_GROUND0, true);
  edit.FillDiamond(VECTOR2(300, 300), VECTOR2(300, 300));
  Edit().GetUndo().EndStep();
  // SpritesOf sorts by y, so the rectangle's sprite at y 108 comes first and the diamond's at y
  // 300 second.
  const std::vector<SPRITE*> sprites = SpritesOf(VID_OBJECT_A);
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0]->GetZ(), 24.0f);
  VID* vid = edit.GetVid(VID_OBJECT_A);
  EXPECT_EQ(sprites[1]->GetZ(), edit.GetVidGroundZ(vid, VECTOR2(300, 300), DIRECTION(0)) + 24.0f);
}

TEST_F(FillTest, DeleteModeClearsTheRectangleAndTheDiamondAndOtherKindsStay) {
  MAP_EDIT& edit = Edit();
  for (float x : {100.0f, 140.0f, 180.0f, 400.0f}) Place(VID_OBJECT_A, VECTOR3(x, 100.0f, 0.0f));
  SPRITE* unit = Place(VID_UNIT, VECTOR3(150.0f, 100.0f, 0.0f));
  edit.SetEditFlag(EDIT_DELETE, true);
  edit.GetUndo().BeginStep();
  // The rectangle covers the objects at x 100, 140 and 180 and also the unit at 150, which must
  // survive because it is not of the pointer's type. The object at 400 lies outside.
  edit.FillRect(90, 90, 200, 110);
  edit.GetUndo().EndStep();
  EXPECT_EQ(PointsOf(VID_OBJECT_A), (Points{{400, 100}}));
  EXPECT_EQ(SpritesOf(VID_UNIT), std::vector<SPRITE*>{unit});
  edit.GetUndo().BeginStep();
  edit.FillDiamond(VECTOR2(400, 100), VECTOR2(400, 100));
  edit.GetUndo().EndStep();
  EXPECT_TRUE(SpritesOf(VID_OBJECT_A).empty());
  // Both deletions are steps of their own.
  edit.GetUndo().Undo();
  // The first Undo takes back the diamond's deletion, the later step, and so restores one object;
  // the second brings back the rectangle's three.
  EXPECT_EQ(SpritesOf(VID_OBJECT_A).size(), 1u);
  edit.GetUndo().Undo();
  EXPECT_EQ(SpritesOf(VID_OBJECT_A).size(), 4u);
}

TEST_F(FillTest, TheRailwayAndRegionKindsFillNothing) {
  MAP_EDIT& edit = Edit();
  for (int kind : {KIND_RAILWAY, KIND_REGION}) {
    edit.SetCurrentVid(edit.GetVid(kind == KIND_RAILWAY ? VID_RAIL : VID_REGION), kind);
    // Without this check a kind that did not take effect would leave the fills working on another
    // kind.
    ASSERT_EQ(edit.GetKind(), kind);
    edit.GetUndo().BeginStep();
    edit.FillRect(0, 0, 200, 200);
    edit.FillDiamond(VECTOR2(100, 100), VECTOR2(200, 200));
    edit.GetUndo().EndStep();
    // A step in which nothing was placed must not stay in the undo list.
    EXPECT_EQ(edit.GetUndo().GetLevel(), 0) << kind;
  }
}

TEST_F(FillTest, FillCoversTheWholeMapAsOneUndoStep) {
  MAP_EDIT& edit = Edit();
  // Large cells keep the count small: 2048 / 256 = 8 a side, with middles from 128 to 128 + 7 *
  // 256 = 1920.
  edit.GetVid(VID_OBJECT_A)->SizeXYZ = VECTOR3(256.0f, 256.0f, 16.0f);
  Command(CMD_FILL);
  const Points points = PointsOf(VID_OBJECT_A);
  ASSERT_EQ(points.size(), 64u) << "8 x 8 cells of the 2048 x 2048 map";
  EXPECT_EQ(points.front(), std::make_pair(128.0f, 128.0f));
  EXPECT_EQ(points.back(), std::make_pair(1920.0f, 1920.0f));
  EXPECT_EQ(edit.GetUndo().GetLevel(), 1);
  Command(CMD_UNDO);
  EXPECT_TRUE(PointsOf(VID_OBJECT_A).empty());
}

// A type without a cell size would make the rectangle's walk never reach
// its far corner (F would hang the editor) and the diamond divide by zero:
// both are refused with a logged line and place nothing.
TEST_F(FillTest, ATypeWithoutACellSizeIsRefusedWithALoggedLine) {
  struct Case {
    const char* what;
    VECTOR3 size;
    bool oddRows;
  } cases[] = {
      {"no width", {0.0f, 16.0f, 16.0f}, false},
      {"no height", {16.0f, 0.0f, 16.0f}, false},
      {"below one unit", {0.5f, 16.0f, 16.0f}, false},
      {"one unit wide with odd rows: no half cell", {1.0f, 16.0f, 16.0f}, true},
  };
  MAP_EDIT& edit = Edit();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit.GetVid(VID_OBJECT_A)->SizeXYZ = c.size;
    edit.SetEditFlag(EDIT_ODD_ROWS, c.oddRows);
    edit.GetUndo().BeginStep();
    // The odd-row case concerns the diamond, which steps half a cell across, here 0.5. The
    // rectangle steps a whole cell even in shifted rows, so it and the Fill command are left out
    // of that case.
    if (!c.oddRows) edit.FillRect(0, 0, 100, 100);
    edit.FillDiamond(VECTOR2(0, 0), VECTOR2(100, 100));
    edit.GetUndo().EndStep();
    if (!c.oddRows) Command(CMD_FILL);
    EXPECT_TRUE(SpritesOf(VID_OBJECT_A).empty());
    EXPECT_EQ(edit.GetUndo().GetLevel(), 0);
  }
  Finish();
  const std::string log = FixedLog();
  // The log is read once after the four cases, so these searches show that each message was
  // written at least once, not once per case.
  EXPECT_NE(log.find("MAP_EDIT::FillRect: vid[2] Object:A has no cell size"), std::string::npos) << log;
  EXPECT_NE(log.find("MAP_EDIT::FillDiamond: vid[2] Object:A has no cell size"), std::string::npos) << log;
}

}  // namespace
}  // namespace editortest
