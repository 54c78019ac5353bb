// The editor's frame step in a temporary data tree, on the manual clock, with
// keys through the window layer's queue: the snapped and raised cursor, the
// keyboard moves of tactic mode and their speed, delete mode held with Ctrl,
// the ground under moved units, the grid read back from the screen, frames
// that draw nothing, the selection's tints, the typed keys, the toolbar's
// states and the undo commands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "engine/foundation/edition.h"
#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/gfx/test_controls.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/editor/frame_fixture.h"

namespace {

using namespace editortest;

TEST(SnapToCellTest, CellsRowsOffsetsAndOddRowShift) {
  struct Case {
    VECTOR2 at;
    VECTOR2 cell;
    bool oddRows;
    int offsetX, offsetY;
    VECTOR2 snapped;
  } cases[] = {
      {{37.6f, 10.2f}, {16, 16}, false, 0, 0, {40, 8}},    // column 2, row 0: the cells' middles
      {{37.6f, 21.0f}, {16, 16}, false, 0, 0, {40, 24}},   // row 1 unshifted
      {{37.6f, 21.0f}, {16, 16}, true, 0, 0, {32, 24}},    // odd row: half a cell to the left
      {{37.6f, 40.0f}, {16, 16}, true, 0, 0, {40, 40}},    // even row 2: not shifted
      {{37.0f, 21.0f}, {16, 16}, true, 3, -2, {35, 22}},   // the cell offsets are added last
      {{37.9f, 21.9f}, {0, 16}, true, 0, 0, {37, 24}},     // no cell width: x only truncated
      {{37.9f, 21.9f}, {16, 0}, true, 0, 0, {40, 21}},     // no cell height: row 0, y truncated
      {{37.9f, 21.9f}, {15.9f, 10.5f}, false, 0, 0, {37, 25}},  // sizes truncated: 15 and 10
      {{-5.0f, -5.0f}, {16, 16}, false, 0, 0, {8, 8}},     // the integer division truncates toward 0
  };
  for (const Case& c : cases) {
    const VECTOR2 got = SnapToCell(c.at, c.cell, c.oddRows, c.offsetX, c.offsetY);
    EXPECT_EQ(got.x, c.snapped.x) << c.at.x << "," << c.at.y;
    EXPECT_EQ(got.y, c.snapped.y) << c.at.x << "," << c.at.y;
  }
}

TEST_F(FrameTest, CellStepSnapsTheCursorToThePointersCell) {
  Edit().SetCurrentVid(Edit().GetVid(VID_OBJECT_A), KIND_OBJECT);
  Edit().SetEditFlag(EDIT_CELL_STEP, true);
  PointAt(VECTOR2(100.0f, 150.0f));
  Frame();
  ASSERT_NE(MouseCursorSprite, nullptr);
  // The cursor takes the pointer's type (16 x 16): the middle of its cell.
  const VECTOR2 expected = SnapToCell(Input().GetCursorPtr(), VECTOR2(16, 16), false, 0, 0);
  EXPECT_EQ(MouseCursorSprite->GetCoor2().x, expected.x);
  EXPECT_EQ(MouseCursorSprite->GetCoor2().y, expected.y);
  EXPECT_EQ(int(expected.x) % 16, 8);
  // Odd rows shift half a cell to the left: of two rows in turn, one lies
  // half a cell left of the other.
  Edit().SetEditFlag(EDIT_ODD_ROWS, true);
  Frame();
  const float first = MouseCursorSprite->GetX();
  PointAt(VECTOR2(100.0f, 150.0f + 16.0f));
  Frame();
  EXPECT_EQ(std::abs(MouseCursorSprite->GetX() - first), 8.0f);
  // Tactic mode leaves the cursor where it is.
  Edit().SetEditFlag(EDIT_TACTIC, true);
  PointAt(VECTOR2(300.0f, 300.0f));
  Frame();
  EXPECT_LT(MouseCursorSprite->GetY(), 200.0f);
}

TEST_F(FrameTest, RailwayCursorHeightRoundsAwayFromZeroToTheTypesHeight) {
  struct Case {
    float height;  // of the rail type
    float zOffset;
    float z;
  } cases[] = {
      {32, 10, 32}, {32, -10, -32}, {32, 32, 32}, {32, 33, 64}, {32, 0, 0}, {10, 25, 30},
      {0, 10, 10},  // a type without height: no rounding, no division
  };
  Edit().SetEditFlag(EDIT_GROUND0, false);
  VID* rail = Edit().GetVid(VID_RAIL);
  for (const Case& c : cases) {
    rail->SizeXYZ.z = c.height;
    Edit().SetCurrentVid(rail, KIND_RAILWAY);
    ASSERT_EQ(Edit().GetKind(), KIND_RAILWAY);
    Edit().SetZOffset(c.zOffset);
    Frame();
    EXPECT_EQ(MouseCursorSprite->GetZ(), c.z) << "height " << c.height << " offset " << c.zOffset;
  }
  // Outside the Railway kind the offset is taken as it is.
  Edit().SetCurrentVid(Edit().GetVid(VID_OBJECT_A), KIND_OBJECT);
  Edit().SetZOffset(10.0f);
  Frame();
  EXPECT_EQ(MouseCursorSprite->GetZ(), 10.0f);
}

TEST_F(FrameTest, HeldShiftRightMovesOnePerFrameThenFasterUpToFifteenAndStartsAgainAfterAPause) {
  SPRITE* s = Place(VID_UNIT, VECTOR3(300, 300, 0));
  EnterTactic({s});
  Edit().SetEditFlag(EDIT_GROUND0, false);
  plat::headless::KeyDown(VK_SHIFT);
  std::vector<float> steps;
  unsigned elapsed = 0;
  for (int i = 0; i < 200; ++i) {
    const float before = s->GetX();
    plat::headless::KeyDown(VK_RIGHT);
    Frame(20);
    elapsed += 20;
    steps.push_back(s->GetX() - before);
  }
  // 1 per frame while the run is young (the first 500 ms).
  for (int i = 0; i < 25; ++i) EXPECT_FLOAT_EQ(steps[size_t(i)], 1.0f) << i;
  // Then each step 1.02 times the last ...
  bool grew = false;
  for (size_t i = 27; i < 60; ++i) {
    EXPECT_GE(steps[i], steps[i - 1]) << i;
    if (steps[i] > steps[i - 1] * 1.019f) grew = true;
  }
  EXPECT_TRUE(grew);
  // ... up to 15.
  EXPECT_FLOAT_EQ(steps.back(), 15.0f);
  for (float d : steps) EXPECT_LE(d, 15.0f);
  // No key for more than 80 ms ends the run: the next move is 1 again.
  Frame(50);
  Frame(50);
  const float before = s->GetX();
  plat::headless::KeyDown(VK_RIGHT);
  Frame(20);
  EXPECT_FLOAT_EQ(s->GetX() - before, 1.0f);
  // A pause of 80 ms or less keeps the run going.
  for (int i = 0; i < 40; ++i) {
    plat::headless::KeyDown(VK_RIGHT);
    Frame(20);
  }
  Frame(40);
  const float kept = s->GetX();
  plat::headless::KeyDown(VK_RIGHT);
  Frame(20);
  EXPECT_GT(s->GetX() - kept, 1.0f);
  plat::headless::KeyUp(VK_SHIFT);
}

TEST_F(FrameTest, KeyMovesTable) {
  SPRITE* a = Place(VID_UNIT, VECTOR3(400, 400, 50));
  SPRITE* b = Place(VID_UNIT, VECTOR3(500, 400, 50));
  EnterTactic({a, b});
  Edit().SetEditFlag(EDIT_GROUND0, false);
  Edit().SetBigStepZ(90);
  struct Case {
    const char* name;
    int vk;       // a key through the queue, or 0
    char typed;   // a character, or 0
    bool shift;
    VECTOR3 move;
  } cases[] = {
      {"Shift+Left", VK_LEFT, 0, true, {-1, 0, 0}}, {"Shift+Up", VK_UP, 0, true, {0, -1, 0}},
      {"Shift+Down", VK_DOWN, 0, true, {0, 1, 0}},  {"]", 0, ']', false, {0, 0, 1}},
      {"[", 0, '[', false, {0, 0, -1}},             {"}", 0, '}', false, {0, 0, 90}},
      {"{", 0, '{', false, {0, 0, -90}},           {"Right without Shift", VK_RIGHT, 0, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Frame(200);  // a new run of moves each time
    const VECTOR3 a0 = a->GetCoor(), b0 = b->GetCoor();
    if (c.shift) plat::headless::KeyDown(VK_SHIFT);
    if (c.vk) plat::headless::KeyDown(c.vk);
    if (c.typed) plat::headless::TypeChars(std::string(1, c.typed));
    Frame(20);
    if (c.shift) plat::headless::KeyUp(VK_SHIFT);
    for (SPRITE* s : {a, b}) {
      const VECTOR3 d = s->GetCoor() - (s == a ? a0 : b0);
      EXPECT_FLOAT_EQ(d.x, c.move.x) << c.name;
      EXPECT_FLOAT_EQ(d.y, c.move.y) << c.name;
      EXPECT_FLOAT_EQ(d.z, c.move.z) << c.name;
    }
  }
  // "'" brings the first selected sprite to the pointer in x and y; the
  // others keep their distance to it.
  Frame(200);
  PointAt(a->GetCoor2() + VECTOR2(30.0f, -20.0f));
  const VECTOR3 a0 = a->GetCoor(), b0 = b->GetCoor();
  plat::headless::TypeChars("'");
  Frame(20);
  EXPECT_FLOAT_EQ(a->GetX() - a0.x, b->GetX() - b0.x);
  EXPECT_FLOAT_EQ(a->GetY() - a0.y, b->GetY() - b0.y);
  EXPECT_FLOAT_EQ(a->GetX(), Input().GetCursorPtr().x);
  EXPECT_FLOAT_EQ(a->GetY(), Input().GetCursorPtr().y);
  EXPECT_FLOAT_EQ(a->GetZ(), a0.z);
}

TEST_F(FrameTest, Ground0KeepsMovedUnitsOnTheGroundAndMenuSpritesAtTheirHeight) {
  SPRITE* unit = Place(VID_UNIT, VECTOR3(300, 300, 0));
  SPRITE* menu = Place(VID_MENU, VECTOR3(300, 340, 25));
  // Ground 40 high just right of both.
  for (int x = 301; x < 340; x += 4)
    for (int y = 280; y < 360; y += 4) Edit().RaiseGridZ0(VECTOR3(float(x), float(y), 40.0f));
  EnterTactic({unit, menu});
  Edit().SetEditFlag(EDIT_GROUND0, true);
  plat::headless::KeyDown(VK_SHIFT);
  plat::headless::KeyDown(VK_RIGHT);
  Frame(20);
  plat::headless::KeyUp(VK_SHIFT);
  EXPECT_EQ(unit->GetX(), 301.0f);
  EXPECT_EQ(unit->GetZ(), Edit().GetVidGroundZ(unit->GetVid(), unit->GetCoor2(), unit->GetDirection()));
  EXPECT_GT(unit->GetZ(), 0.0f);
  EXPECT_EQ(menu->GetX(), 301.0f);
  EXPECT_EQ(menu->GetZ(), 25.0f);
  // A height key moves both up, the ground notwithstanding.
  Frame(200);
  const float unitZ = unit->GetZ();
  plat::headless::TypeChars("]");
  Frame(20);
  EXPECT_EQ(unit->GetZ(), unitZ + 1.0f);
  EXPECT_EQ(menu->GetZ(), 26.0f);
}

TEST_F(FrameTest, CtrlHeldSwitchesDeleteModeOnAndLettingGoSwitchesItOffUnlessItWasOnBefore) {
  ASSERT_FALSE(Edit().TestEditFlag(EDIT_DELETE));
  plat::headless::KeyDown(VK_CONTROL);
  Frame();
  EXPECT_TRUE(Edit().TestEditFlag(EDIT_DELETE));
  EXPECT_TRUE(ToolbarChecked(CMD_DELETE_MODE));
  Frame();
  EXPECT_TRUE(Edit().TestEditFlag(EDIT_DELETE));  // held
  plat::headless::KeyUp(VK_CONTROL);
  Frame();
  EXPECT_FALSE(Edit().TestEditFlag(EDIT_DELETE));
  EXPECT_FALSE(ToolbarChecked(CMD_DELETE_MODE));

  // Switched on by the toolbar first: Ctrl leaves it on.
  plat::PostMessage(Edit().GetWindow(), WM_COMMAND, CMD_DELETE_MODE, 0);
  Frame();
  ASSERT_TRUE(Edit().TestEditFlag(EDIT_DELETE));
  plat::headless::KeyDown(VK_CONTROL);
  Frame();
  plat::headless::KeyUp(VK_CONTROL);
  Frame();
  EXPECT_TRUE(Edit().TestEditFlag(EDIT_DELETE));
  // Insert and Delete switch it off and on.
  plat::headless::PressKey(VK_INSERT);
  Frame();
  EXPECT_FALSE(Edit().TestEditFlag(EDIT_DELETE));
  plat::headless::PressKey(VK_DELETE);
  Frame();
  EXPECT_TRUE(Edit().TestEditFlag(EDIT_DELETE));
}

TEST_F(FrameTest, EditKeysSetTheCursorDirectionStepCellOffsetsAndHeight) {
  struct Case {
    int vk;
    int direction;
  } cases[] = {{VK_UP, 0},     {VK_PRIOR, 32}, {VK_RIGHT, 64}, {VK_NEXT, 96},
               {VK_DOWN, 128}, {VK_END, 160},  {VK_LEFT, 192}, {VK_HOME, 224}};
  for (const Case& c : cases) {
    plat::headless::PressKey(c.vk);
    Frame();
    EXPECT_EQ(MouseCursorSprite->GetDirection().GetValue(), c.direction) << c.vk;
  }
  // Shift and the arrows step the cell offsets in cell-step mode.
  Edit().SetEditFlag(EDIT_CELL_STEP, true);
  plat::headless::KeyDown(VK_SHIFT);
  for (int vk : {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_LEFT, VK_DOWN, VK_DOWN, VK_UP}) {
    plat::headless::KeyDown(vk);
    Frame();
  }
  plat::headless::KeyUp(VK_SHIFT);
  EXPECT_EQ(Edit().GetCellOffsetX(), 1);
  EXPECT_EQ(Edit().GetCellOffsetY(), 2);
  // Height keys: "[" and "]" by 1, with Shift ("{", "}") by the big step,
  // digits set tens.
  Edit().SetBigStepZ(90);
  Edit().SetZOffset(0.0f);
  struct Height {
    const char* typed;
    bool shift;
    float z;
  } heights[] = {{"]", false, 1}, {"]", false, 2}, {"[", false, 1}, {"7", false, 70}, {"}", true, 160},
                 {"{", true, 70}, {"0", false, 0}};
  for (const Height& h : heights) {
    if (h.shift) plat::headless::KeyDown(VK_SHIFT);
    plat::headless::TypeChars(h.typed);
    Frame();
    if (h.shift) plat::headless::KeyUp(VK_SHIFT);
    EXPECT_EQ(Edit().GetZOffset(), h.z) << h.typed;
  }
  // The wheel adds its notches.
  plat::headless::MouseWheel(Edit().GetWindow(), 2 * WHEEL_DELTA);
  Frame();
  EXPECT_EQ(Edit().GetZOffset(), 2.0f);
}

TEST_F(FrameTest, TypedKeysSwitchPanelDetailAndDebugViews) {
  GRAPH& g = *GlobalGraph;
  plat::headless::TypeChars("\t");
  Frame();
  EXPECT_TRUE(Edit().TestEditFlag(EDIT_MAP_PANEL));
  plat::headless::TypeChars("\t");
  Frame();
  EXPECT_FALSE(Edit().TestEditFlag(EDIT_MAP_PANEL));
  plat::headless::TypeChars("#");
  Frame();
  EXPECT_LE(g.GetGraphDetail(), 3u);  // detail 3, or lower when the device cannot
  const bool shadows = g.IsShadowsOn(), lights = g.IsLightsOn(), wire = g.IsWireframe();
  plat::headless::TypeChars("J");
  Frame();
  plat::headless::TypeChars("L");
  Frame();
  plat::headless::TypeChars("M");
  Frame();
  EXPECT_NE(g.IsLightsOn(), lights);
  EXPECT_NE(g.IsWireframe(), wire);
  (void)shadows;  // the device may refuse shadows
  plat::headless::TypeChars("M");
  Frame();
  const bool boxes = Edit().TestFlag(MAP_DEBUG_BOXES), grid = Edit().TestFlag(MAP_DEBUG_GRID);
  plat::headless::TypeChars("O");
  Frame();
  EXPECT_NE(Edit().TestFlag(MAP_DEBUG_BOXES), boxes);
  EXPECT_NE(Edit().TestFlag(MAP_DEBUG_GRID), grid);
  plat::headless::TypeChars("R");
  Frame();
  EXPECT_TRUE(Edit().TestFlag(MAP_DEBUG_RAILS));
  // A lower-case letter is no command.
  plat::headless::TypeChars("r");
  Frame();
  EXPECT_TRUE(Edit().TestFlag(MAP_DEBUG_RAILS));
}

TEST_F(FrameTest, GridLinesAreGreyPixelsOnTheScreenAndAStepOfZeroDrawsNone) {
  Edit().SetGridSteps(0, 64);
  Frame();
  EXPECT_EQ(CountScreenPixels(0xFF808080u), 0);
  Edit().SetGridSteps(64, 0);
  Frame();
  EXPECT_EQ(CountScreenPixels(0xFF808080u), 0);
  Edit().SetGridSteps(64, 64);
  Frame();
  const int grey = CountScreenPixels(0xFF808080u);
  // At least one full line across the screen each way.
  EXPECT_GT(grey, int(GlobalGraph->GetScreenX() + GlobalGraph->GetScreenY()) - 100);
}

TEST_F(FrameTest, TheMapsBorderIsAWhiteRectangleJustOutsideTheMap) {
  // The view's corner 100 units before the map's.
  Edit().LookAt(VECTOR2(-100.0f, -100.0f) + GlobalGraph->GetScreenSize() * 0.5f, MAP::LOOK_AT_FREE);
  Frame();
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(plat::gfx::ReadWindowPixels(GlobalGraph->GetDevice(), pixels, width, height));
  auto white = [&](int x, int y) { return (pixels[size_t(y * width + x)] | 0xFF000000u) == 0xFFFFFFFFu; };
  // Map (-1, -1) lies at screen (99, 99): the border's left and top edges.
  int left = 0, top = 0;
  for (int y = 120; y < height - 20; ++y) left += white(99, y);
  for (int x = 120; x < width - 20; ++x) top += white(x, 99);
  EXPECT_GT(left, (height - 140) * 9 / 10);
  EXPECT_GT(top, (width - 140) * 9 / 10);
  // Inside the map: no border.
  int inside = 0;
  for (int y = 120; y < height - 20; ++y) inside += white(140, y);
  EXPECT_LT(inside, 10);
}

TEST_F(FrameTest, AnInactiveWindowOrGdiModeDrawsNothing) {
  Frame();
  const int drawn = Edit().GetDrawnFrames();
  const uint64_t presents = plat::gfx::GetDeviceStats(GlobalGraph->GetDevice()).presents;
  Edit().SetFlag(MAP_ACTIVE, false);
  Frame();
  EXPECT_EQ(Edit().GetDrawnFrames(), drawn);
  Edit().SetFlag(MAP_ACTIVE, true);
  GlobalGraph->EnterGDI();
  Frame();
  EXPECT_EQ(Edit().GetDrawnFrames(), drawn);
  EXPECT_EQ(plat::gfx::GetDeviceStats(GlobalGraph->GetDevice()).presents, presents);
  GlobalGraph->LeaveGDI();
  Frame();
  EXPECT_EQ(Edit().GetDrawnFrames(), drawn + 1);
}

TEST_F(FrameTest, TintsOfTheSelectionAndTheHoveredSpriteHoldOnlyDuringTheFrame) {
  SPRITE* first = Place(VID_UNIT, VECTOR3(300, 300, 0));
  SPRITE* hovered = Place(VID_UNIT, VECTOR3(400, 300, 0));
  SPRITE* plain = Place(VID_UNIT, VECTOR3(500, 300, 0));
  const GAMMA own(10, 20, 30);
  hovered->SetGamma(own);
  // The pointer finds sprites of the current kind.
  Edit().SetCurrentVid(Edit().GetVid(VID_UNIT), KIND_UNIT);
  EnterTactic({first, hovered});
  // The pointer on a selected sprite that is not the first: it is tinted
  // green, then red as a member of the selection.
  PointAt(hovered->GetCoor2());
  Frame();
  EXPECT_EQ(hovered->GetExGamma(), own);
  EXPECT_TRUE(first->GetExGamma().IsZero());
  // The pointer on an unselected one.
  PointAt(plain->GetCoor2());
  Frame();
  EXPECT_TRUE(plain->GetExGamma().IsZero());
  EXPECT_EQ(hovered->GetExGamma(), own);
}

TEST_F(FrameTest, ToolbarFollowsUndoLevelRedoAndSelection) {
  SPRITE* s = Place(VID_UNIT, VECTOR3(300, 300, 0));
  Frame();
  EXPECT_FALSE(ToolbarEnabled(CMD_UNDO));
  EXPECT_FALSE(ToolbarEnabled(CMD_REDO));
  UNDO& undo = Edit().GetUndo();
  undo.BeginStep();
  undo.AddDeleted(s);
  undo.EndStep();
  Frame();
  EXPECT_TRUE(ToolbarEnabled(CMD_UNDO));
  EXPECT_FALSE(ToolbarEnabled(CMD_REDO));
  undo.Undo();
  Frame();
  EXPECT_FALSE(ToolbarEnabled(CMD_UNDO));
  EXPECT_TRUE(ToolbarEnabled(CMD_REDO));
  // Tactic mode: the selection enables the property and group buttons.
  EnterTactic({});
  Frame();
  EXPECT_FALSE(ToolbarEnabled(CMD_PROPERTIES));
  EXPECT_FALSE(ToolbarEnabled(CMD_PREV_VID));  // no group exists
  Edit().GetSelection().Add(s);
  Frame();
  EXPECT_TRUE(ToolbarEnabled(CMD_PROPERTIES));
  EXPECT_TRUE(ToolbarEnabled(CMD_GROUP));
  EXPECT_FALSE(ToolbarChecked(CMD_GROUP));
}

TEST_F(FrameTest, BackspaceAnd45092UndoAndRedoARecordedStep) {
  SPRITE* s = Place(VID_UNIT, VECTOR3(300, 300, 0));
  UNDO& undo = Edit().GetUndo();
  undo.BeginStep();
  undo.AddDeleted(s);
  undo.EndStep();
  ASSERT_TRUE(s->flags & SF_HIDDEN);
  plat::headless::PressKey(VK_BACK);
  Frame();
  EXPECT_FALSE(s->flags & SF_HIDDEN);
  EXPECT_EQ(undo.GetLevel(), 0);
  plat::PostMessage(Edit().GetWindow(), WM_COMMAND, CMD_REDO, 0);
  Frame();
  EXPECT_TRUE(s->flags & SF_HIDDEN);
  EXPECT_EQ(undo.GetLevel(), 1);
}

TEST_F(FrameTest, ASpriteDeletedElsewhereIsPassedOverByUndoRedoAndClear) {
  SPRITE* gone = Place(VID_UNIT, VECTOR3(300, 300, 0));
  SPRITE* kept = Place(VID_UNIT, VECTOR3(400, 300, 0));
  UNDO& undo = Edit().GetUndo();
  undo.BeginStep();
  undo.AddCreated(gone);
  undo.AddCreated(kept);
  undo.EndStep();
  gone->Delete();  // a bulk delete or run time, behind the history's back
  plat::headless::PressKey(VK_BACK);
  Frame();
  EXPECT_TRUE(kept->flags & SF_HIDDEN);
  plat::PostMessage(Edit().GetWindow(), WM_COMMAND, CMD_REDO, 0);
  Frame();
  EXPECT_FALSE(kept->flags & SF_HIDDEN);
  undo.Clear();
  EXPECT_EQ(undo.GetLevel(), 0);
}

}  // namespace

namespace {

using namespace editortest;

TEST_F(FrameTest, MapPanelShowsTheHeightsAroundThePointerAsGreyPixels) {
  // Ground 100 high over a block around the pointer: half of it, 50, is the
  // preview's grey.
  for (int x = 160; x < 240; x += 8)
    for (int y = 160; y < 240; y += 8) Edit().RaiseGridZ0(VECTOR3(float(x), float(y), 100.0f));
  PointAt(VECTOR2(200.0f, 200.0f));
  Frame();
  EXPECT_EQ(CountScreenPixels(0xFF323232u), 0);  // the panel is off
  plat::headless::TypeChars("\t");
  Frame();
  ASSERT_TRUE(Edit().TestEditFlag(EDIT_MAP_PANEL));
  // Ten cells each way, 2 x 2 pixels each.
  EXPECT_EQ(CountScreenPixels(0xFF323232u), 10 * 10 * 4);
}

class LaterFrameTest : public FrameTest {
 protected:
  void SetUp() override {
    SetEdition(Edition::Later);
    FrameTest::SetUp();
  }
  void TearDown() override {
    FrameTest::TearDown();
    SetEdition(Edition::First);
  }
};

TEST_F(LaterFrameTest, KeysBAndGStepTheRenderersOptionsAndLogThem) {
  GRAPH& g = *GlobalGraph;
  ASSERT_FALSE(g.IsNotBuildTerrain());
  plat::headless::TypeChars("B");
  Frame();
  EXPECT_TRUE(g.IsNotBuildTerrain());
  std::vector<int> gbuffer;
  for (int i = 0; i < 5; ++i) {
    plat::headless::TypeChars("G");
    Frame();
    gbuffer.push_back(g.GetDrawGBuffer());
  }
  EXPECT_EQ(gbuffer, (std::vector<int>{1, 2, 3, 0, 1}));
  // Shadows and lights keep their own bits.
  const bool lights = g.IsLightsOn();
  plat::headless::TypeChars("B");
  Frame();
  EXPECT_FALSE(g.IsNotBuildTerrain());
  EXPECT_EQ(g.GetDrawGBuffer(), 1);
  EXPECT_EQ(g.IsLightsOn(), lights);
  // Tab, "R" and "T" are no typed keys in this edition.
  for (const char* key : {"\t", "R"}) {
    plat::headless::TypeChars(key);
    Frame();
  }
  EXPECT_FALSE(Edit().TestEditFlag(EDIT_MAP_PANEL));
  EXPECT_FALSE(Edit().TestFlag(MAP_DEBUG_RAILS));
  Finish();
  const std::string log = FixedLog();
  EXPECT_NE(log.find("optNotBuildTerrain 1"), std::string::npos);
  EXPECT_NE(log.find("optNotBuildTerrain 0"), std::string::npos);
  EXPECT_NE(log.find("optDrawGBuffer 3"), std::string::npos);
  EXPECT_NE(log.find("optDrawGBuffer 0"), std::string::npos);
}

TEST_F(LaterFrameTest, ShiftAndCtrlTurnTheViewWithThePointersHorizontalMotion) {
  GRAPH& g = *GlobalGraph;
  const int start = g.GetViewDirection();
  auto moveTo = [&](float x) {
    Input().SetMousePos(VECTOR2(x, 300.0f));
    Frame();
  };
  moveTo(300.0f);
  moveTo(310.0f);  // no keys held: no turn
  EXPECT_EQ(g.GetViewDirection(), start);
  plat::headless::KeyDown(VK_SHIFT);
  plat::headless::KeyDown(VK_CONTROL);
  moveTo(320.0f);  // the first frame with the keys only notes the place
  EXPECT_EQ(g.GetViewDirection(), start);
  moveTo(330.0f);
  moveTo(340.0f);
  moveTo(340.0f);  // no motion, no turn
  EXPECT_EQ(g.GetViewDirection(), uint8_t(start + 2));
  moveTo(300.0f);
  EXPECT_EQ(g.GetViewDirection(), uint8_t(start + 1));
  plat::headless::KeyUp(VK_CONTROL);
  moveTo(200.0f);
  EXPECT_EQ(g.GetViewDirection(), uint8_t(start + 1));
  plat::headless::KeyUp(VK_SHIFT);
}

}  // namespace
