// The placing side of the mouse tool, by scripted mouse and keys on the
// manual clock: a click places one sprite, a short drag nothing more, a long
// one a rectangle or diamond filled live; the right button cancels the fill;
// Undo and Redo of clicks, fills and delete strokes; the air brush on game
// time; the direction turned by a right drag; the delete click of the rail
// and region kinds; the drag outline on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/map_edit.h"
#include "engine/foundation/game_clock.h"
#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "platform/win/headless/headless.h"
#include "tests/editor/mouse_fixture.h"

namespace editortest {
namespace {

using Points = std::vector<std::pair<float, float>>;

class MouseToolTest : public MouseTest {
 protected:
  UNDO& Undo() { return Edit().GetUndo(); }
};

TEST_F(MouseToolTest, TheMouseReachesTheCursorAndTheInputRecord) {
  Hover(VECTOR2(300, 300));
  EXPECT_EQ(Input().GetCursorPtr().x, 300.0f);
  EXPECT_EQ(Input().GetCursorPtr().y, 300.0f);
  EXPECT_EQ(MouseCursorSprite->GetX(), 300.0f);
  EXPECT_EQ(MouseCursorSprite->GetY(), 300.0f);
}

TEST_F(MouseToolTest, AClickPlacesOneAShortDragNothingMoreAndALongDragFillsLive) {
  PressAt(VECTOR2(300, 300));
  EXPECT_EQ(PointsOf(VID_OBJECT_A), (Points{{300, 300}}));
  // Less than 20 units from the start in x and in y: nothing more.
  Hover(VECTOR2(318, 285));
  Frame();
  EXPECT_EQ(PointsOf(VID_OBJECT_A), (Points{{300, 300}}));
  // Beyond: the rectangle from the start, filled anew for each pointer.
  Hover(VECTOR2(364, 340));
  EXPECT_EQ(PointsOf(VID_OBJECT_A),
            (Points{{308, 308}, {324, 308}, {340, 308}, {356, 308}, {308, 324}, {324, 324}, {340, 324}, {356, 324}}));
  Hover(VECTOR2(332, 330));
  const Points fill{{308, 308}, {324, 308}, {308, 324}, {324, 324}};
  EXPECT_EQ(PointsOf(VID_OBJECT_A), fill);
  Release();
  // The history holds the fill alone, as one step.
  EXPECT_EQ(Undo().GetLevel(), 1);
  EXPECT_EQ(Undo().GetRecords(0).Count(), 4);
  Command(CMD_UNDO);
  EXPECT_TRUE(PointsOf(VID_OBJECT_A).empty());
  Command(CMD_REDO);
  EXPECT_EQ(PointsOf(VID_OBJECT_A), fill);
  // Shift makes it a diamond.
  PressAt(VECTOR2(450, 150));
  plat::headless::KeyDown(VK_SHIFT);
  Hover(VECTOR2(450, 182));
  // The frame of the release fills once more, still with Shift.
  Release();
  plat::headless::KeyUp(VK_SHIFT);
  EXPECT_EQ(SpritesOf(VID_OBJECT_A).size(), fill.size() + 4u) << "a diamond of 2 x 2 from (450, 150) down to (450, 182)";
}

TEST_F(MouseToolTest, ClicksAreStepsOfTheirOwnWithUndoAndRedo) {
  for (float x : {300.0f, 340.0f, 380.0f}) ClickAt(VECTOR2(x, 300.0f));
  EXPECT_EQ(SpritesOf(VID_OBJECT_A).size(), 3u);
  EXPECT_EQ(Undo().GetLevel(), 3);
  // A click where the same sprite stands places nothing and makes no step.
  ClickAt(VECTOR2(380, 300));
  EXPECT_EQ(Undo().GetLevel(), 3);
  Command(CMD_UNDO);
  Command(CMD_UNDO);
  EXPECT_EQ(PointsOf(VID_OBJECT_A), (Points{{300, 300}}));
  Command(CMD_REDO);
  EXPECT_EQ(PointsOf(VID_OBJECT_A), (Points{{300, 300}, {340, 300}}));
}

TEST_F(MouseToolTest, TheRightButtonCancelsTheFillAndEmptiesTheHistory) {
  ClickAt(VECTOR2(100, 100));
  ASSERT_EQ(Undo().GetLevel(), 1);
  PressAt(VECTOR2(300, 300));
  Hover(VECTOR2(400, 400));
  ASSERT_GT(SpritesOf(VID_OBJECT_A).size(), 2u);
  RightDown();
  Frame();
  RightUp();
  Hover(VECTOR2(420, 420));
  Release();
  // The preview is gone and nothing comes back; the first click stays.
  EXPECT_EQ(PointsOf(VID_OBJECT_A), (Points{{100, 100}}));
  EXPECT_EQ(Undo().GetLevel(), 0);
  EXPECT_EQ(Undo().CanRedo(), 0);
}

// A drag whose press placed nothing (the same sprite stands there) holds no
// records when its first fill is taken back: the step before it is not the
// drag's to undo, so the sprites of earlier steps stay on the map.
TEST_F(MouseToolTest, ADragFromARefusedClickLeavesTheEarlierStepsSprites) {
  ClickAt(VECTOR2(100, 100));
  ClickAt(VECTOR2(300, 300));
  std::vector<SPRITE*> earlier = SpritesOf(VID_OBJECT_A);
  ASSERT_EQ(earlier.size(), 2u);
  const int32_t ids[] = {earlier[0]->GetId(), earlier[1]->GetId()};
  // The press on the second sprite is refused; then a drag and a cancel.
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "released");
    PressAt(VECTOR2(300, 300));
    Hover(VECTOR2(305, 340));
    if (cancel) {
      RightDown();
      Frame();
      RightUp();
    }
    Release();
    const std::vector<SPRITE*> shown = SpritesOf(VID_OBJECT_A);
    for (int32_t id : ids) {
      SPRITE* s = SpriteFromId(id);
      ASSERT_NE(s, nullptr);
      EXPECT_NE(std::find(shown.begin(), shown.end(), s), shown.end());
    }
  }
}

TEST_F(MouseToolTest, DeleteModeClicksAndDragsAreUndoableSteps) {
  for (float x : {300.0f, 340.0f, 380.0f, 500.0f}) Place(VID_OBJECT_A, VECTOR3(x, 300.0f, 0.0f));
  Edit().SetEditFlag(EDIT_DELETE, true);
  ClickAt(VECTOR2(502, 300));
  EXPECT_EQ(SpritesOf(VID_OBJECT_A).size(), 3u);
  // A drag clears the rectangle.
  PressAt(VECTOR2(290, 290));
  Hover(VECTOR2(400, 310));
  Release();
  EXPECT_TRUE(SpritesOf(VID_OBJECT_A).empty());
  EXPECT_EQ(Undo().GetLevel(), 1) << "the live rectangle leaves only itself";
  Command(CMD_UNDO);
  EXPECT_EQ(SpritesOf(VID_OBJECT_A).size(), 3u);
  Command(CMD_REDO);
  EXPECT_TRUE(SpritesOf(VID_OBJECT_A).empty());
}

TEST_F(MouseToolTest, TheRailwayAndRegionKindsDeleteWithAClick) {
  struct Case {
    int kind;
    int type;
  } cases[] = {{KIND_RAILWAY, VID_RAIL}, {KIND_REGION, VID_REGION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SPRITE* s = Place(c.type, VECTOR3(500.0f, 300.0f, 0.0f));
    Edit().SetCurrentVid(Edit().GetVid(c.type), c.kind);
    Edit().SetEditFlag(EDIT_DELETE, true);
    const int level = Undo().GetLevel();
    ClickAt(VECTOR2(510, 305));
    EXPECT_TRUE(SpritesOf(c.type).empty());
    EXPECT_EQ(Undo().GetLevel(), level + 1);
    Command(CMD_UNDO);
    EXPECT_EQ(SpritesOf(c.type), std::vector<SPRITE*>{s});
    Edit().SetEditFlag(EDIT_DELETE, false);
  }
}

// The air brush places while the button is held, one sprite whenever more
// than 1000 / rate ms of game time have passed, each within half the radius
// of the cursor; a rate of 0 repeats nothing.
TEST_F(MouseToolTest, TheAirBrushFollowsGameTime) {
  struct Case {
    int rate;
    int least, most;
  } cases[] = {{20, 12, 21}, {5, 4, 6}, {0, 1, 1}};
  MAP_EDIT& edit = Edit();
  edit.GetVid(VID_OBJECT_A)->HalfSize = VECTOR2(0.5f, 0.5f);
  edit.SetEditFlag(EDIT_AIR_BRUSH, true);
  float y = 50.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    edit.SetAirBrush(10, c.rate);
    y += 100.0f;
    const size_t before = SpritesOf(VID_OBJECT_A).size();
    PressAt(VECTOR2(400.0f, y));
    const int32_t start = GameClock;
    while (GameClock - start < 1000) Frame();
    Release();
    const std::vector<SPRITE*> all = SpritesOf(VID_OBJECT_A);
    const int placed = int(all.size() - before);
    EXPECT_GE(placed, c.least);
    EXPECT_LE(placed, c.most);
    for (SPRITE* s : all) {
      if (std::fabs(s->GetY() - y) > 50.0f) continue;
      EXPECT_LE(std::fabs(s->GetX() - 400.0f), 5.0f);
      EXPECT_LE(std::fabs(s->GetY() - y), 5.0f);
    }
  }
}

TEST_F(MouseToolTest, ARightDragTurnsTheCursorTowardItsStartAndHalfAStepOn) {
  struct Case {
    const char* what;
    VECTOR2 to;
    int direction;  // from the pointer toward the anchor, then 128 / 8 on
  } cases[] = {
      {"right of the anchor", {460, 400}, 192 + 16},
      {"below it", {400, 460}, 0 + 16},
      {"left of it", {340, 400}, 64 + 16},
      {"above it", {400, 340}, 128 + 16},
  };
  Edit().GetVid(VID_OBJECT_A)->NoDir = 8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hover(VECTOR2(400, 400));
    RightDown();
    Frame();
    Hover(c.to);
    EXPECT_EQ(MouseCursorSprite->GetDirection().GetValue(), c.direction);
    RightUp();
    Frame();
    // Let go, the direction stays.
    Hover(VECTOR2(200, 300));
    EXPECT_EQ(MouseCursorSprite->GetDirection().GetValue(), c.direction);
  }
  // A type with one direction is not turned.
  Edit().GetVid(VID_OBJECT_A)->NoDir = 1;
  MouseCursorSprite->SetDirection(DIRECTION(0));
  Hover(VECTOR2(400, 400));
  RightDown();
  Frame();
  Hover(VECTOR2(460, 400));
  RightUp();
  EXPECT_EQ(MouseCursorSprite->GetDirection().GetValue(), 0);
}

TEST_F(MouseToolTest, TheDragOutlineIsDrawnInGreen) {
  Frame();
  const int without = CountScreenPixels(0xFF00FF00u);
  Edit().GetDragOutline().SetRect(VECTOR2(100, 100), VECTOR2(300, 200));
  Frame();
  // The rectangle's 600 units of edge, drawn anti-aliased.
  EXPECT_GT(CountScreenPixels(0xFF00FF00u), without + 400);
}

}  // namespace
}  // namespace editortest
