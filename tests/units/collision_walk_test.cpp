// The collision walk of the index: after sprites of small, large and
// wider-than-a-cell types are made, moved (across cells, off the map, to
// coordinates that are not numbers), changed to other types, taken out of
// their home cells and put back, and deleted, the walk gives every sprite
// whose box meets the tested box that the walk of the whole widened box
// gives, in the same order; and a unit's blocker is the one it was.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "tests/world/test_world.h"

namespace gwtest {
namespace {

constexpr float kWalkMapSide = 3000.0f;
struct TYPE {
  int number;
  float x, y;
};
// Sizes below, near and above the index's cell of 256 units.
constexpr TYPE kTypes[] = {{1, 24, 16}, {2, 120, 80}, {3, 600, 300}, {4, 40, 700}, {5, 8, 8}};

class CollisionWalkTest : public ::testing::Test {
 protected:
  CollisionWalkTest() {
    for (const TYPE& t : kTypes)
      world_.AddVid(t.number, [&t](VID& v) {
        v.SpriteType = U_UNIT;
        v.Property = P_Hash;
        v.Layer = 3;
        v.MoveMask = 1;
        v.SizeXYZ = VECTOR3(t.x, t.y, 20.0f);
        v.HalfSize = VECTOR2(t.x / 2.0f, t.y / 2.0f);
        v.MaxHp = 100;
        for (int& f : v.ScriptFunction) f = -1;
      });
  }

  SPRITE_COLLECTOR& Index() { return world_.Index(); }
  float Coordinate() { return std::uniform_real_distribution<float>(-300.0f, kWalkMapSide + 300.0f)(rng_); }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  VID* AnyType() { return world_.GetVid(kTypes[Pick(5)].number); }

  // The sprites of a walk whose boxes meet a box of the type at p.
  std::vector<SPRITE*> Meeting(SPRITE* first, const VID* t, const VECTOR3& p) {
    std::vector<SPRITE*> found;
    for (SPRITE* s = first; s; s = Index().NextInBox())
      if (s->BoxOverlaps(t, p)) found.push_back(s);
    return found;
  }

  void Check(const VECTOR3& p, const VID* t) {
    const std::vector<SPRITE*> all = Meeting(Index().FirstAround(VECTOR2(p.x, p.y), t->HalfSize), t, p);
    const std::vector<SPRITE*> near = Meeting(Index().FirstTouching(VECTOR2(p.x, p.y), t->HalfSize), t, p);
    EXPECT_EQ(near, all) << "at " << p.x << ", " << p.y << " for type " << t->Number;
    checked_ += int(all.size());
  }

  void CheckAround() {
    for (int i = 0; i < 40; ++i) Check(VECTOR3(Coordinate(), Coordinate(), 0.0f), AnyType());
    // Points just beside the sprites, where the boxes meet at their edges.
    int cursor = 0;
    for (SPRITE* s = Index().FirstUnit(&cursor, -1); s; s = Index().NextUnit(&cursor)) {
      if (Pick(8) != 0) continue;
      const VID* t = AnyType();
      const float dx = s->vid->HalfSize.x + t->HalfSize.x - 0.01f;
      Check(VECTOR3(s->coor.x + (Pick(2) ? dx : -dx), s->coor.y, 0.0f), t);
    }
  }

  std::vector<SPRITE*> Sprites() {
    std::vector<SPRITE*> all;
    int cursor = 0;
    for (SPRITE* s = Index().FirstUnit(&cursor, -1); s; s = Index().NextUnit(&cursor)) all.push_back(s);
    return all;
  }

  TestWorld world_{VECTOR2(kWalkMapSide, kWalkMapSide)};
  std::mt19937 rng_{3602};
  int checked_ = 0;
};

TEST_F(CollisionWalkTest, GivesTheWideWalksMeetingSpritesInItsOrder) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  // The large types come later, by a change of type and by new sprites.
  for (int i = 0; i < 250; ++i)
    world_.CreateSprite(world_.GetVid(Pick(2) ? 1 : 5), VECTOR3(Coordinate(), Coordinate(), 0.0f), DIRECTION(0),
                        nullptr);
  CheckAround();
  for (int round = 0; round < 30; ++round) {
    std::vector<SPRITE*> all = Sprites();
    for (int k = 0; k < 20; ++k) {
      SPRITE* s = all[size_t(Pick(int(all.size())))];
      const VECTOR3 to = Pick(3) == 0 ? VECTOR3(Coordinate(), Coordinate(), 0.0f)
                                      : s->coor + VECTOR3(float(Pick(61) - 30), float(Pick(61) - 30), 0.0f);
      s->SetCoor(to);
    }
    if (round % 3 == 1) all[size_t(Pick(int(all.size())))]->Action(ACT_CHANGE_VID, kTypes[2 + Pick(2)].number, 0, 0);
    if (round % 4 == 2) {
      // Out of its home cell while it moves, then back where it stands.
      SPRITE* s = all[size_t(Pick(int(all.size())))];
      s->Action(ACT_SET_INVISIBLE, 0, 1, 0);
      s->SetCoor(VECTOR3(Coordinate(), Coordinate(), 0.0f));
      s->Action(ACT_SET_INVISIBLE, 0, 0, 0);
    }
    if (round % 5 == 2) all[size_t(Pick(int(all.size())))]->SetCoor(VECTOR3(kNaN, 100.0f, 0.0f));
    if (round % 7 == 3) all[size_t(Pick(int(all.size())))]->SetCoor(VECTOR3(-1e30f, 1e30f, 0.0f));
    for (int k = 0; k < 4; ++k) {
      // Four different sprites: a deleted one is gone at once.
      const size_t at = size_t(Pick(int(all.size())));
      all[at]->Delete();
      all.erase(all.begin() + ptrdiff_t(at));
    }
    for (int k = 0; k < 4; ++k)
      world_.CreateSprite(AnyType(), VECTOR3(Coordinate(), Coordinate(), 0.0f), DIRECTION(0), nullptr);
    CheckAround();
  }
  // The walks met sprites often enough to tell them apart.
  EXPECT_GT(checked_, 500);
}

TEST_F(CollisionWalkTest, AUnitIsBlockedByTheSameSpriteAsBefore) {
  // A type wider than a cell stands with its centre in the cell beside the
  // tested points' cell; a small one overlaps some of the same points.
  SPRITE* wide = world_.CreateSprite(world_.GetVid(3), VECTOR3(1100.0f, 1000.0f, 0.0f), DIRECTION(0), nullptr);
  SPRITE* mover = world_.CreateSprite(world_.GetVid(1), VECTOR3(780.0f, 1000.0f, 0.0f), DIRECTION(0), nullptr);
  SPRITE* small = world_.CreateSprite(world_.GetVid(5), VECTOR3(815.0f, 1000.0f, 0.0f), DIRECTION(0), nullptr);
  ASSERT_TRUE(wide && mover && small);
  struct Case {
    VECTOR3 at;
    SPRITE* blocker;
  } cases[] = {
      // Both overlap; the small one's home cell comes first in the walk.
      {VECTOR3(801.0f, 1000.0f, 0.0f), small},
      // The wide box's left edge is at 800, within the mover's half width.
      {VECTOR3(799.0f, 1000.0f, 0.0f), wide},
      {VECTOR3(787.0f, 1000.0f, 0.0f), nullptr},
      // Its bottom edge, 150 down, and the mover's half depth.
      {VECTOR3(1100.0f, 1157.0f, 0.0f), wide},
      {VECTOR3(1100.0f, 1159.0f, 0.0f), nullptr},
  };
  for (const Case& c : cases) {
    SPRITE* found = mover->GetSpriteBlockerAt(c.at);
    EXPECT_EQ(found, c.blocker) << c.at.x << ", " << c.at.y;
  }
}

}  // namespace
}  // namespace gwtest
