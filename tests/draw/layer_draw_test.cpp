// The spatial index draws one layer over the cells the view can touch, layer
// 9 whole, the current player's unit chain first, the cursor chain last, and
// the shadows of a layer list around a light.
#include <gtest/gtest.h>

#include "engine/foundation/edition.h"
#include "engine/world/sprite_draw.h"
#include "tests/draw/draw_world.h"

using drawtest::DrawCall;
using drawtest::DrawWorld;

namespace {

using Sprites = std::vector<SPRITE*>;

// Type 10 draws in layer 3, type 11 in layer 4 and type 12 in the sorted layer. The types record
// their calls in world_, and the tests compare that record with the order they expect.
class LayerDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.AddRecording(10, 3);
    world_.AddRecording(11, 4);
    world_.AddRecording(12, kSortedLayer);
  }
  void TearDown() override {
    // The published view and the edition are globals, so they are put back for the tests that
    // follow.
    DrawWindowMin = VECTOR2(0, 1024);
    DrawWindowMax = VECTOR2(0, 1024);
    SetEdition(Edition::First);
  }
  void Draw(int layer, VECTOR2 min = VECTOR2(1024, 1024), VECTOR2 max = VECTOR2(1536, 1536)) {
    // Clears the record first, so a test sees the calls of its latest Draw alone.
    world_.calls.clear();
    world_.Index().DrawLayer(layer, min, max);
  }
  // Hangs sprites of the map on the cursor, out of the index, and makes it
  // the cursor sprite.
  void Carry(MOUSE& mouse, std::initializer_list<SPRITE*> sprites) {
    for (SPRITE* s : sprites) {
      // Out of the index, the sprite can be drawn through the cursor chain but not by the cell
      // pass as well. The index no longer has it, so the test must unlink and delete it itself.
      world_.Index().Remove(s);
      mouse.AppendLink(s);
    }
    MouseCursorSprite = &mouse;
  }
  DrawWorld world_;
};

TEST_F(LayerDrawTest, CellsNearTheViewAreDrawnRowByRowInListOrder) {
  // Cells of 256: the view (1024..1536) widened by 512 covers cells 2 to 8.
  SPRITE* a = world_.Put(10, 1100, 1100);
  SPRITE* b = world_.Put(10, 1120, 1110);  // same cell, after a
  SPRITE* right = world_.Put(10, 2000, 1100);
  SPRITE* below = world_.Put(10, 700, 1700);
  SPRITE* margin = world_.Put(10, 530, 530);       // inside the 512 margin
  SPRITE* lifted = world_.Put(10, 1100, 3000, 1900);  // drawn where y - z falls
  world_.Put(10, 3500, 1100);                      // columns beyond the margin
  world_.Put(10, 1100, 200);                       // rows above it
  world_.Put(11, 1100, 1100);                      // another layer
  Draw(3);
  // Places divided by 256 give the order: margin in row 2; a and b in cell (4, 4), joined by
  // lifted, since 3000 - 1900 = 1100; right in column 7 of the same row; below in row 6.
  EXPECT_EQ(world_.Recorded(), (Sprites{margin, a, b, lifted, right, below}));
  for (const DrawCall& c : world_.calls) {
    // The sprites see the view as it was asked for; the 512 margin serves the choice of cells
    // alone.
    EXPECT_EQ(c.viewMin, VECTOR2(1024, 1024));
    EXPECT_EQ(c.viewMax, VECTOR2(1536, 1536));
    EXPECT_EQ(c.playerPass, 0);
  }
}

TEST_F(LayerDrawTest, SortedLayerIsDrawnWholeFromItsLowestSprite) {
  // Two of the three places lie far outside the view, yet they are drawn: the sorted layer does
  // not go by cells.
  SPRITE* low = world_.Put(12, 3900, 3900, 10);
  SPRITE* high = world_.Put(12, 10, 10, 500);
  SPRITE* middle = world_.Put(12, 2000, 100, 100);
  Draw(kSortedLayer);
  const Sprites drawn = world_.Recorded();
  ASSERT_EQ(drawn.size(), 3u);
  SPRITE_LIST& list = world_.Index().GetLayer9List();
  // Drawing walks the list from its end, so the first sprite drawn is list[2].
  for (int i = 0; i < 3; ++i) EXPECT_EQ(drawn[size_t(i)], list[2 - i]);
  EXPECT_TRUE((drawn == Sprites{low, middle, high}) || (drawn == Sprites{high, middle, low}));
}

TEST_F(LayerDrawTest, InvisibleSpritesAreNeverDrawn) {
  SPRITE* shown = world_.Put(10, 1100, 1100);
  SPRITE* hidden = world_.Put(10, 1110, 1100);
  SPRITE* hidden9 = world_.Put(12, 1100, 1100);
  // The flag is set after the sprites entered the index, so they are still in its lists and the
  // draw has to skip them.
  hidden->flags |= SF_INVISIBLE;
  hidden9->flags |= SF_INVISIBLE;
  Draw(3);
  EXPECT_EQ(world_.Recorded(), (Sprites{shown}));
  Draw(kSortedLayer);
  EXPECT_TRUE(world_.Recorded().empty());
  world_.Index().DrawShadows(3, VECTOR3(1100, 1100, 0), VECTOR2(200, 200), VECTOR2());
  EXPECT_EQ(world_.Recorded('S'), (Sprites{shown}));
}

TEST_F(LayerDrawTest, LayersOutsideTheCellListsDrawNothing) {
  world_.Put(10, 1100, 1100);
  // kCellLayers is the first number past the cell lists and -1 lies before them; neither may be
  // used as an index.
  for (int layer : {-1, kCellLayers, 100}) {
    Draw(layer);
    EXPECT_TRUE(world_.calls.empty()) << layer;
  }
}

TEST_F(LayerDrawTest, PlayerUnitChainIsDrawnFirstWithThePassFlag) {
  struct Case {
    int unitType;
    int layer;
    bool pass;
  };
  // Types 250 and 299 get the extra pass, 150 and 300 do not. A unit of layer 4 gets none while
  // layer 3 is drawn.
  const Case cases[] = {{250, 3, true}, {299, 3, true}, {150, 3, false}, {300, 3, false}, {250, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unitType);
    // A world per case keeps types, links and recorded calls from reaching the next case.
    DrawWorld world;
    world.AddRecording(c.unitType, c.layer);
    world.AddRecording(20, 3);
    world.AddRecording(21, 4);
    SPRITE* unit = world.Put(c.unitType, 1100, 1100);
    SPRITE* rider = world.Put(20, 1100, 1100);
    SPRITE* flag = world.Put(21, 1100, 1100);
    SPRITE* hiddenRider = world.Put(20, 1100, 1100);
    hiddenRider->flags |= SF_INVISIBLE;
    unit->AppendLink(rider);
    unit->AppendLink(flag);
    // Of this chain the first pass takes the rider alone: flag belongs to layer 4 and hiddenRider
    // is invisible.
    unit->AppendLink(hiddenRider);
    world.SetPlayerUnit(0, unit);
    world.Index().DrawLayer(3, VECTOR2(1024, 1024), VECTOR2(1536, 1536));
    std::vector<std::pair<SPRITE*, int>> got;
    for (const DrawCall& call : world.calls) got.push_back({call.sprite, call.playerPass});
    std::vector<std::pair<SPRITE*, int>> want;
    if (c.pass) want = {{unit, 1}, {rider, 1}};
    // The cell pass draws them again, in list order.
    if (c.layer == 3) want.push_back({unit, 0});
    want.push_back({rider, 0});
    EXPECT_EQ(got, want);
    // The flag must be down again after the layer, or later draws would count as part of the
    // unit's pass.
    EXPECT_EQ(PlayerUnitPass, 0);
    world.SetPlayerUnit(0, nullptr);
  }
}

TEST_F(LayerDrawTest, LaterEditionUsesTheSeeThroughPassForTheUnitChain) {
  SetEdition(Edition::Later);
  world_.AddRecording(250, 3);
  SPRITE* unit = world_.Put(250, 1100, 1100);
  world_.SetPlayerUnit(0, unit);
  Draw(3);
  // One call for the unit's own pass and one for the ordinary cell pass, which still follows it.
  ASSERT_EQ(world_.calls.size(), 2u);
  EXPECT_EQ(world_.calls[0].kind, '6');
  EXPECT_EQ(world_.calls[1].kind, 'D');
  world_.SetPlayerUnit(0, nullptr);
}

TEST_F(LayerDrawTest, CursorChainIsDrawnAfterTheCellsUnlessShownOtherwise) {
  world_.AddVid(1, new drawtest::RecordingVid(&world_.calls), [](VID& v) { v.Layer = 3; });
  world_.AddRecording(30, 3, [](VID& v) { v.Property = P_AlwaysTop; });
  SPRITE* onMap = world_.Put(10, 1100, 1100);
  // The cursor lives on the stack, so its links and MouseCursorSprite must be undone before the
  // test returns.
  MOUSE mouse(world_.GetVid(1), VECTOR3(3000, 3000, 0), DIRECTION(0), nullptr);
  SPRITE* carried = world_.Put(10, 3000, 3000);
  SPRITE* otherLayer = world_.Put(11, 3000, 3000);
  Carry(mouse, {carried, otherLayer});
  SPRITE_LAYERS layers;

  // System mode: the sprite stays hidden.
  EXPECT_TRUE(layers.UsesSystemCursor());
  Draw(3);
  EXPECT_EQ(world_.Recorded(), (Sprites{onMap}));

  mouse.UseSpriteCursor();
  EXPECT_FALSE(layers.UsesSystemCursor());
  Draw(3);
  // Map sprites come first, then the chain from the cursor on. otherLayer hangs on the same chain
  // but waits for layer 4.
  EXPECT_EQ(world_.Recorded(), (Sprites{onMap, &mouse, carried}));
  Draw(4);
  EXPECT_EQ(world_.Recorded(), (Sprites{otherLayer}));

  // A cursor that stays on top is drawn by the frame itself.
  mouse.vid = world_.GetVid(30);
  // With a type that stays on top, the cursor's whole chain is left out here, carried included,
  // although its own type lacks the property.
  Draw(3);
  EXPECT_EQ(world_.Recorded(), (Sprites{onMap}));
  mouse.vid = world_.GetVid(1);

  carried->flags |= SF_INVISIBLE;
  Draw(3);
  // An invisible link drops out by itself; the cursor before it is still drawn.
  EXPECT_EQ(world_.Recorded(), (Sprites{onMap, &mouse}));
  // The links are undone before the sprites they join are deleted, so no link points to freed
  // memory.
  mouse.Unlink();
  carried->Unlink();
  delete carried;
  delete otherLayer;
  MouseCursorSprite = nullptr;
}

TEST_F(LayerDrawTest, ShadowsUseTheRegionAndRestoreThePublishedView) {
  world_.AddRecording(40, kWindList, [](VID& v) { v.Property = P_Wind; });
  // The wind lists hold the shadow casters; layer 3 stands in for them here.
  SPRITE* inside = world_.Put(10, 1000, 1000);
  SPRITE* outside = world_.Put(10, 1600, 1000);  // one cell beyond the region: no margin here
  (void)outside;
  DrawWindowMin = VECTOR2(1, 2);
  DrawWindowMax = VECTOR2(3, 4);
  world_.calls.clear();
  // The view is centred where the light appears on screen, at y - z = 1100 - 100 = 1000, which
  // gives 950 to 1050 with a half height of 50. The last argument moves the light alone: (1000 +
  // 30, 1100 - 20, 100).
  world_.Index().DrawShadows(3, VECTOR3(1000, 1100, 100), VECTOR2(100, 50), VECTOR2(30, -20));
  ASSERT_EQ(world_.Recorded('S'), (Sprites{inside}));
  const DrawCall& c = world_.calls[0];
  EXPECT_EQ(c.viewMin, VECTOR2(900, 950));
  EXPECT_EQ(c.viewMax, VECTOR2(1100, 1050));
  EXPECT_EQ(c.light, VECTOR3(1030, 1080, 100));
  // The shadow pass publishes its own region while it draws and must put the caller's view back.
  EXPECT_EQ(DrawWindowMin, VECTOR2(1, 2));
  EXPECT_EQ(DrawWindowMax, VECTOR2(3, 4));
}

TEST_F(LayerDrawTest, CursorChainShadowsTakeTheUnshiftedCentre) {
  world_.AddVid(1, new drawtest::RecordingVid(&world_.calls), [](VID& v) {
    v.Layer = 3;
    v.Property = P_Wind;
  });
  world_.AddRecording(41, 3, [](VID& v) { v.Property = P_Wind; });
  world_.AddRecording(42, 3, [](VID& v) {
    v.Property = P_Wind;
    v.Format = 0x80;  // a light type casts no shadow
  });
  MOUSE mouse(world_.GetVid(1), VECTOR3(3000, 3000, 0), DIRECTION(0), nullptr);
  SPRITE* plain = world_.Put(10, 3000, 3000);
  SPRITE* light = world_.Put(42, 3000, 3000);
  Carry(mouse, {plain, light});
  mouse.UseSpriteCursor();
  world_.calls.clear();
  const VECTOR3 centre(500, 500, 40);
  world_.Index().DrawShadows(kWindList, centre, VECTOR2(10, 10), VECTOR2(7, 7));
  // plain drops out because its type lacks P_Wind, and light because of its format; the cursor
  // itself remains.
  ASSERT_EQ(world_.Recorded('S'), (Sprites{&mouse}));
  // The offset of (7, 7) applies to the listed sprites and not to the cursor chain, which gets the
  // centre as passed.
  EXPECT_EQ(world_.calls[0].light, centre);
  mouse.Unlink();
  plain->Unlink();
  delete plain;
  delete light;
  MouseCursorSprite = nullptr;
}

TEST_F(LayerDrawTest, FrameLayersReachTheIndexOfTheLoadedMap) {
  SPRITE* s = world_.Put(10, 1100, 1100);
  // SPRITE_LAYERS is given no world; it finds the index through the map that is loaded.
  SPRITE_LAYERS layers;
  layers.DrawLayer(3, VECTOR2(1024, 1024), VECTOR2(1536, 1536));
  EXPECT_EQ(world_.Recorded(), (Sprites{s}));
  // With no cursor sprite set there is nothing that could ask for the system cursor.
  EXPECT_FALSE(layers.UsesSystemCursor());
}

}  // namespace
