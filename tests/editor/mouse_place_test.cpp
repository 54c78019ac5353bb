// Placement: the rules for sprites already standing at the place of a new
// one in both editions, the air brush's scatter and its refusals, the unit
// refused where something blocks it, screen coordinates for menu types, the
// font's behave bit, the random direction; the undoable deletion near a
// point.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editor/map_edit.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/random.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "tests/editor/mouse_fixture.h"

namespace editortest {
namespace {

class PlaceTest : public MouseTest {
 protected:
  // A placement as a tool makes it: inside its own undo step.
  SPRITE* PlaceInStep(int type, const VECTOR3& at, int dir) {
    Edit().GetUndo().BeginStep();
    SPRITE* s = Edit().PlaceSprite(Edit().GetVid(type), at, dir);
    Edit().GetUndo().EndStep();
    return s;
  }
  // Whether the sprite is on the map and shown.
  bool Shown(SPRITE* s) {
    for (SPRITE* t : SpritesOf(s->GetVid()->Number))
      if (t == s) return true;
    return false;
  }
};

TEST_F(PlaceTest, ASecondSpriteOfATypeAtTheSamePlaceAndDirectionIsRefusedTerrainAtAnyDirection) {
  struct Case {
    const char* what;
    Edition edition;
    int type;
    int firstDir, secondDir;
    bool secondPlaced;
  } cases[] = {
      {"same direction", Edition::First, VID_OBJECT_A, 0, 0, false},
      {"same direction, later", Edition::Later, VID_OBJECT_A, 64, 64, false},
      {"terrain, other direction", Edition::First, VID_TERRAIN, 0, 128, false},
      {"terrain, other direction, later", Edition::Later, VID_TERRAIN, 0, 128, false},
  };
  float x = 100.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetEdition(c.edition);
    x += 50.0f;
    const VECTOR3 at(x, 300.0f, 0.0f);
    ASSERT_NE(PlaceInStep(c.type, at, c.firstDir), nullptr);
    const int level = Edit().GetUndo().GetLevel();
    EXPECT_EQ(PlaceInStep(c.type, at, c.secondDir) != nullptr, c.secondPlaced);
    EXPECT_EQ(Edit().GetUndo().GetLevel(), level) << "a refused placement leaves no step";
  }
  // The same place at another height is another place.
  EXPECT_NE(PlaceInStep(VID_TERRAIN, VECTOR3(x, 300.0f, 16.0f), 0), nullptr);
}

// The rules for a sprite of another type (or of the same type facing
// elsewhere) standing at the very place of the new one. The first edition
// decides by draw layer: a new sprite in the same or a higher layer replaces
// one it is at least as large as (unless its format word has one of the bits
// 0x01 to 0x20); one in a lower layer is refused by a sprite at least as large
// (unless the other's format has them). The later edition never replaces: it
// is refused by a sprite at least as large whose format has none of them.
TEST_F(PlaceTest, BothEditionsRulesForASpriteAlreadyAtThePlace) {
  struct Case {
    const char* what;
    Edition edition;
    int newLayer, otherLayer;
    float newSize, otherSize;
    uint16_t newFormat, otherFormat;
    bool placed, otherKept;
  } cases[] = {
      {"first: same layer, as large: replaces", Edition::First, 6, 6, 16, 16, 0, 0, true, false},
      {"first: higher layer, larger: replaces", Edition::First, 8, 6, 32, 16, 0, 0, true, false},
      {"first: higher layer, smaller: stands beside", Edition::First, 8, 6, 8, 16, 0, 0, true, true},
      {"first: higher layer, format bit 0x20: stands beside", Edition::First, 8, 6, 32, 16, 0x20, 0, true, true},
      {"first: lower layer, smaller: refused", Edition::First, 4, 6, 8, 16, 0, 0, false, true},
      {"first: lower layer, as large: refused", Edition::First, 4, 6, 16, 16, 0, 0, false, true},
      {"first: lower layer, larger: stands beside", Edition::First, 4, 6, 32, 16, 0, 0, true, true},
      {"first: lower layer, other's format bit 0x01", Edition::First, 4, 6, 8, 16, 0, 0x01, true, true},
      {"first: lower layer, format 0x40 does not count", Edition::First, 4, 6, 8, 16, 0, 0x40, false, true},
      {"later: other as large: refused", Edition::Later, 8, 6, 16, 16, 0, 0, false, true},
      {"later: other larger, lower new layer: refused", Edition::Later, 4, 6, 8, 16, 0, 0, false, true},
      {"later: other smaller: stands beside", Edition::Later, 8, 6, 32, 16, 0, 0, true, true},
      {"later: other's format bit 0x08", Edition::Later, 8, 6, 16, 16, 0, 0x08, true, true},
  };
  float x = 100.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetEdition(c.edition);
    VID* fresh = Edit().GetVid(VID_OBJECT_A);
    VID* other = Edit().GetVid(VID_OBJECT_B);
    fresh->Layer = c.newLayer;
    other->Layer = c.otherLayer;
    fresh->SizeXYZ = VECTOR3(c.newSize, c.newSize, 16.0f);
    other->SizeXYZ = VECTOR3(c.otherSize, c.otherSize, 16.0f);
    const uint16_t keep = 0x40;  // the surface format bit stays
    fresh->Format = uint16_t(keep | c.newFormat);
    other->Format = uint16_t(keep | c.otherFormat);
    x += 60.0f;
    const VECTOR3 at(x, 400.0f, 0.0f);
    SPRITE* old = PlaceInStep(VID_OBJECT_B, at, 0);
    ASSERT_NE(old, nullptr);
    SPRITE* placed = PlaceInStep(VID_OBJECT_A, at, 0);
    EXPECT_EQ(placed != nullptr, c.placed);
    EXPECT_EQ(Shown(old), c.otherKept);
    if (placed && !c.otherKept) {
      // The replacement is one step: Undo brings the old sprite back.
      Edit().GetUndo().Undo();
      EXPECT_TRUE(Shown(old));
      EXPECT_FALSE(Shown(placed));
      Edit().GetUndo().Redo();
    }
    // Out of the way of the next case.
    Edit().GetUndo().Clear();
    for (SPRITE* s : SpritesOf(VID_OBJECT_A)) s->Delete();
    for (SPRITE* s : SpritesOf(VID_OBJECT_B)) s->Delete();
  }
}

TEST_F(PlaceTest, TheSameTypeFacingElsewhereIsReplacedInTheFirstEditionAndRefusedInTheLater) {
  struct Case {
    Edition edition;
    bool replaced;
  } cases[] = {{Edition::First, true}, {Edition::Later, false}};
  float x = 300.0f;
  for (const Case& c : cases) {
    SetEdition(c.edition);
    x += 100.0f;
    SPRITE* old = PlaceInStep(VID_OBJECT_A, VECTOR3(x, 300.0f, 0.0f), 0);
    ASSERT_NE(old, nullptr);
    SPRITE* turned = PlaceInStep(VID_OBJECT_A, VECTOR3(x, 300.0f, 0.0f), 64);
    EXPECT_EQ(turned != nullptr, c.replaced);
    EXPECT_EQ(Shown(old), !c.replaced);
  }
}

TEST_F(PlaceTest, AUnitIsNotPlacedWhereSomethingBlocksIt) {
  // Units that block each other: they share a move mask and stand in the
  // index's cells.
  VID* unit = Edit().GetVid(VID_UNIT);
  unit->MoveMask = 1;
  unit->Property |= P_Hash;
  ASSERT_NE(PlaceInStep(VID_UNIT, VECTOR3(500, 500, 0), 0), nullptr);
  // Beside the first, within its box: blocked; far off: placed.
  EXPECT_EQ(PlaceInStep(VID_UNIT, VECTOR3(504, 502, 0), 0), nullptr);
  EXPECT_NE(PlaceInStep(VID_UNIT, VECTOR3(700, 500, 0), 0), nullptr);
}

TEST_F(PlaceTest, MenuTypesTakeScreenCoordinatesFontsTheirMiddleBitAndTheRandomDirectionTurnsTheCursor) {
  Edit().LookAt(VECTOR2(900.0f, 700.0f), 0);
  const VECTOR2 origin = *Edit().GetViewOrigin();
  ASSERT_NE(origin.x, 0.0f);
  SPRITE* menu = PlaceInStep(VID_MENU, VECTOR3(1000, 800, 5), 0);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetX(), 1000.0f - origin.x);
  EXPECT_EQ(menu->GetY(), 800.0f - origin.y);
  EXPECT_EQ(menu->GetZ(), 5.0f);
  SPRITE* object = PlaceInStep(VID_OBJECT_A, VECTOR3(1000, 800, 5), 0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetX(), 1000.0f) << "map types stay in map coordinates";

  VID* font = Edit().GetVid(VID_OBJECT_B);
  font->Format |= 0x4000;
  SPRITE* text = PlaceInStep(VID_OBJECT_B, VECTOR3(1100, 800, 0), 0);
  font->Format &= uint16_t(~0x4000);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetBehave() & 0x8, 0x8);

  // The random direction: after each placement the cursor faces a new
  // random way; without it the cursor keeps its direction.
  MouseCursorSprite->SetDirection(DIRECTION(0));
  PlaceInStep(VID_OBJECT_A, VECTOR3(1200, 800, 0), 0);
  EXPECT_EQ(MouseCursorSprite->GetDirection().GetValue(), 0);
  Edit().SetEditFlag(EDIT_RANDOM_DIR, true);
  bool turned = false;
  for (int i = 0; i < 8 && !turned; ++i) {
    PlaceInStep(VID_OBJECT_A, VECTOR3(1200.0f + 20.0f * float(i + 1), 800.0f, 0.0f), 0);
    turned = MouseCursorSprite->GetDirection().GetValue() != 0;
  }
  EXPECT_TRUE(turned);
}

TEST_F(PlaceTest, TheAirBrushScattersWithinHalfItsRadiusStaysOnTheMapAndNeverStacksOneType) {
  MAP_EDIT& edit = Edit();
  VID* vid = edit.GetVid(VID_OBJECT_A);
  vid->HalfSize = VECTOR2(1.0f, 1.0f);
  edit.SetAirBrush(10, 20);
  edit.SetEditFlag(EDIT_AIR_BRUSH, true);
  int placed = 0;
  for (int i = 0; i < 200; ++i)
    if (SPRITE* s = PlaceInStep(VID_OBJECT_A, VECTOR3(600, 600, 0), 0)) {
      ++placed;
      EXPECT_LE(std::fabs(s->GetX() - 600.0f), 5.0f);
      EXPECT_LE(std::fabs(s->GetY() - 600.0f), 5.0f);
    }
  const std::vector<SPRITE*> sprites = SpritesOf(VID_OBJECT_A);
  EXPECT_EQ(int(sprites.size()), placed);
  EXPECT_GT(placed, 3);
  for (size_t i = 0; i < sprites.size(); ++i)
    for (size_t j = i + 1; j < sprites.size(); ++j)
      EXPECT_FALSE(sprites[i]->BoxOverlaps(vid, sprites[j]->GetCoor()) && sprites[i]->ZOverlaps(vid, sprites[j]->GetZ()));
  // Off the map's corner most draws fall outside: those are refused.
  for (int i = 0; i < 50; ++i)
    if (SPRITE* s = PlaceInStep(VID_OBJECT_A, VECTOR3(0, 0, 0), 0)) {
      EXPECT_TRUE(Edit().IsInside(s->GetCoor2()));
    }
}

TEST_F(PlaceTest, TheAirBrushRefusesASpriteOfItsTypeAcrossACellBorderAndInTheSortedLayer) {
  // The index keeps a sprite in the cell of its drawn point (x, y - z), 256
  // units a side; the sprite already placed stands in the cell next to the
  // point's, or in the layer kept sorted by height.
  struct Case {
    const char* name;
    int type;
    VECTOR3 existing, point;
    bool refused;
  };
  const Case cases[] = {
      {"the column to the left", VID_OBJECT_B, {250, 300, 0}, {262, 300, 0}, true},
      {"the row below through its height", VID_OBJECT_B, {300, 520, 15}, {300, 516, 0}, true},
      {"the column to the left, out of reach", VID_OBJECT_B, {250, 300, 0}, {290, 300, 0}, false},
      {"the sorted layer, within the height", VID_POINTER, {300, 300, 18}, {300, 300, 0}, true},
      {"the sorted layer, above the height", VID_POINTER, {300, 300, 25}, {300, 300, 0}, false},
  };
  MAP_EDIT& edit = Edit();
  ASSERT_NE(edit.GetVid(VID_OBJECT_B)->Layer, kSortedLayer);
  // The plain type is moved to the sorted layer before it has sprites on the
  // map.
  edit.GetVid(VID_POINTER)->Layer = kSortedLayer;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    VID* vid = edit.GetVid(c.type);
    vid->HalfSize = VECTOR2(12.0f, 8.0f);
    vid->SizeXYZ.z = 20.0f;
    // Each case on a stretch of the map of its own.
    const VECTOR3 shift(600.0f * float(i % 2), 600.0f * float(i / 2), 0.0f);
    edit.SetEditFlag(EDIT_AIR_BRUSH, false);
    ASSERT_NE(PlaceInStep(vid->Number, c.existing + shift, 0), nullptr);
    edit.SetEditFlag(EDIT_AIR_BRUSH, true);
    edit.SetAirBrush(2, 20);
    EXPECT_EQ(PlaceInStep(vid->Number, c.point + shift, 0) == nullptr, c.refused);
  }
}

TEST_F(PlaceTest, TheAirBrushPutsPlacementsOnTheGround) {
  MAP_EDIT& edit = Edit();
  edit.SetEditFlag(EDIT_AIR_BRUSH, true);
  edit.SetEditFlag(EDIT_GROUND0, true);
  edit.SetZOffset(12.0f);
  SPRITE* s = PlaceInStep(VID_OBJECT_A, VECTOR3(600, 600, 500), 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetZ(), edit.GetVidGroundZ(s->GetVid(), s->GetCoor2(), DIRECTION(0)) + 12.0f);
}

TEST_F(PlaceTest, DeleteAtHidesTheNearestSpriteOfTheKindWithin100OrOfTheTypeWithinTheAirBrush) {
  MAP_EDIT& edit = Edit();
  SPRITE* a = PlaceInStep(VID_OBJECT_A, VECTOR3(300, 300, 0), 0);
  SPRITE* b = PlaceInStep(VID_OBJECT_B, VECTOR3(330, 300, 0), 0);
  SPRITE* unit = PlaceInStep(VID_UNIT, VECTOR3(310, 300, 0), 0);
  ASSERT_TRUE(a && b && unit);
  UNDO& undo = edit.GetUndo();
  undo.BeginStep();
  EXPECT_EQ(edit.DeleteAt(VECTOR2(450, 300), KIND_OBJECT), 0) << "150 away";
  EXPECT_EQ(edit.DeleteAt(VECTOR2(335, 300), KIND_OBJECT), 1);
  undo.EndStep();
  EXPECT_FALSE(Shown(b));
  EXPECT_TRUE(Shown(unit)) << "another kind";
  // The air brush looks for the pointer's type within its radius.
  edit.SetEditFlag(EDIT_AIR_BRUSH, true);
  edit.SetAirBrush(10, 20);
  undo.BeginStep();
  EXPECT_EQ(edit.DeleteAt(VECTOR2(315, 300), KIND_OBJECT), 0) << "object A is 15 away";
  EXPECT_EQ(edit.DeleteAt(VECTOR2(305, 300), KIND_OBJECT), 1);
  undo.EndStep();
  EXPECT_FALSE(Shown(a));
  // Each deletion is undone with its step.
  undo.Undo();
  EXPECT_TRUE(Shown(a));
  undo.Undo();
  EXPECT_TRUE(Shown(b));
}

TEST(RandomOffsetTest, BothComponentsLieBetweenLowAndHigh) {
  SeedCrtRandom(7);
  float lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < 2000; ++i) {
    const VECTOR2 v = RandomOffset(-5.0f, 5.0f);
    for (float c : {v.x, v.y}) {
      EXPECT_GE(c, -5.0f);
      EXPECT_LE(c, 5.0f);
      lowest = std::min(lowest, c);
      highest = std::max(highest, c);
    }
  }
  // The runtime generator's 15-bit draws, scaled to the range, reach both
  // of its ends.
  EXPECT_LT(lowest, -4.5f);
  EXPECT_GT(highest, 4.5f);
}

}  // namespace
}  // namespace editortest
