// The index's units near a point: after units are made, moved (across
// cells, off the map, to coordinates that are not numbers), turned to other
// sides and removed, the units the index gives for a point and reach are
// every unit of the chosen sides within reach along both axes, met in the
// order of the side lists' walk. A unit listed on two sides gives the grid
// up, and the target search still finds what the walk finds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "engine/data/weapon.h"
#include "engine/map/player.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "tests/world/test_world.h"

namespace gwtest {
namespace {

constexpr float kGridMapSide = 3000.0f;
constexpr int kHashed = 1;
constexpr int kPlain = 2;
constexpr int kHead = 3;  // carries a linked unit
constexpr int kLinked = 4;

class UnitGridTest : public ::testing::Test {
 protected:
  UnitGridTest() {
    auto unit = [](int property) {
      return [property](VID& v) {
        v.SpriteType = U_UNIT;
        v.Property = property;
        v.Layer = 3;
        v.SizeXYZ = VECTOR3(24.0f, 16.0f, 20.0f);
        v.MaxHp = 100;
        for (int& f : v.ScriptFunction) f = -1;
      };
    };
    world_.AddVid(kHashed, unit(P_Hash));
    world_.AddVid(kPlain, unit(0));
    VID* linked = world_.AddVid(kLinked, unit(0));
    world_.AddVid(kHead, [&](VID& v) {
      unit(P_Hash)(v);
      v.LinkVid = kLinked;
      v.LinkVidPtr = linked;
    });
  }

  SPRITE_COLLECTOR& Index() { return world_.Index(); }

  float Coordinate() { return std::uniform_real_distribution<float>(-300.0f, kGridMapSide + 300.0f)(rng_); }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::vector<SPRITE*> Walk() {
    std::vector<SPRITE*> all;
    int cursor = 0;
    for (SPRITE* s = Index().FirstUnit(&cursor, -1); s; s = Index().NextUnit(&cursor)) all.push_back(s);
    return all;
  }

  // The side of the list a unit stands in, by the walk of each side.
  int ListOf(const SPRITE* u) {
    for (int side = 0; side < 8; ++side)
      if (Index().GetSideList(side).Find(const_cast<SPRITE*>(u)) >= 0) return side;
    return -1;
  }

  // Compares the index's answer with the walk of the side lists.
  void Check(const VECTOR2& p, float reach, uint32_t sides) {
    std::vector<SPRITE*> near;
    ASSERT_TRUE(Index().CollectUnitsNear(p, reach, sides, near));
    const std::set<SPRITE*> given(near.begin(), near.end());
    ASSERT_EQ(given.size(), near.size()) << "a unit given twice";
    std::vector<SPRITE*> inOrder;
    for (SPRITE* u : Walk()) {
      if (!(sides & (1u << ListOf(u)))) {
        EXPECT_EQ(given.count(u), 0u) << "a unit of a side not asked for";
        continue;
      }
      const bool finite = std::isfinite(u->coor.x) && std::isfinite(u->coor.y);
      if (!finite || (std::fabs(u->coor.x - p.x) <= reach && std::fabs(u->coor.y - p.y) <= reach)) {
        EXPECT_EQ(given.count(u), 1u) << "missed the unit at " << u->coor.x << ", " << u->coor.y;
      }
      if (given.count(u)) inOrder.push_back(u);
    }
    EXPECT_EQ(near, inOrder) << "not in the order of the walk";
  }

  void CheckAround() {
    for (int i = 0; i < 12; ++i) {
      const float reach = std::uniform_real_distribution<float>(0.0f, 700.0f)(rng_);
      Check(VECTOR2(Coordinate(), Coordinate()), reach, uint32_t(1 + Pick(255)));
    }
  }

  TestWorld world_{VECTOR2(kGridMapSide, kGridMapSide)};
  std::mt19937 rng_{3601};
};

TEST_F(UnitGridTest, NearUnitsFollowEveryChangeInTheWalksOrder) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const int types[] = {kHashed, kPlain, kHead};
  std::vector<SPRITE*> heads;
  for (int i = 0; i < 300; ++i) {
    SPRITE* s = world_.CreateSprite(world_.GetVid(types[i % 3]), VECTOR3(Coordinate(), Coordinate(), 0.0f),
                                    DIRECTION(0), nullptr);
    ASSERT_NE(s, nullptr);
    s->SetSide(Pick(4));
  }
  CheckAround();
  for (int round = 0; round < 30; ++round) {
    std::vector<SPRITE*> all = Walk();
    for (int k = 0; k < 20; ++k) {
      SPRITE* s = all[size_t(Pick(int(all.size())))];
      if (s->parent) continue;
      // Far moves jump cells; small ones mostly stay.
      const VECTOR3 to = Pick(3) == 0 ? VECTOR3(Coordinate(), Coordinate(), 0.0f)
                                      : s->coor + VECTOR3(float(Pick(61) - 30), float(Pick(61) - 30), 0.0f);
      s->SetCoor(to);
    }
    for (int k = 0; k < 5; ++k) {
      SPRITE* s = all[size_t(Pick(int(all.size())))];
      if (!s->parent) s->SetSide(Pick(8));
    }
    if (round % 5 == 2) all[size_t(Pick(int(all.size())))]->SetCoor(VECTOR3(kNaN, 100.0f, 0.0f));
    if (round % 7 == 3) all[size_t(Pick(int(all.size())))]->SetCoor(VECTOR3(-1e30f, 1e30f, 0.0f));
    for (int k = 0; k < 6; ++k) {
      all = Walk();
      SPRITE* s = all[size_t(Pick(int(all.size())))];
      if (!s->parent) s->Delete();
    }
    for (int k = 0; k < 6; ++k)
      world_.CreateSprite(world_.GetVid(types[Pick(3)]), VECTOR3(Coordinate(), Coordinate(), 0.0f), DIRECTION(0),
                          nullptr)
          ->SetSide(Pick(8));
    CheckAround();
  }
}

TEST_F(UnitGridTest, ReachesTheIndexCannotAnswer) {
  world_.CreateSprite(world_.GetVid(kHashed), VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
  std::vector<SPRITE*> near{nullptr};
  const float kInf = std::numeric_limits<float>::infinity();
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    VECTOR2 point;
    float reach;
  };
  const Row rows[] = {
      {VECTOR2(500.0f, 500.0f), kInf}, {VECTOR2(500.0f, 500.0f), kNaN}, {VECTOR2(500.0f, 500.0f), -1.0f},
      {VECTOR2(kNaN, 500.0f), 100.0f}, {VECTOR2(500.0f, kInf), 100.0f}, {VECTOR2(1500.0f, 1500.0f), 2000.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.reach);
    EXPECT_FALSE(Index().CollectUnitsNear(r.point, r.reach, 0xFF, near));
    EXPECT_TRUE(near.empty());
  }
  ASSERT_TRUE(Index().CollectUnitsNear(VECTOR2(500.0f, 500.0f), 0.0f, 0xFF, near));
  EXPECT_EQ(near.size(), 1u);
}

// A unit moved to a side list behind its side's back stands in two lists
// once its side changes: the index walks the lists from then on, and the
// target search finds the same target as before.
TEST_F(UnitGridTest, UnitInTwoSideListsGivesTheGridUp) {
  world_.AddWeapon(0, 0);  // number 0: no weapon
  const int gun = world_.AddWeapon(0, 0);
  WEAPON& w = world_.GetWeapons()[size_t(gun)];
  w.SetInt(0, int(U_UNIT));
  w.SetFloat(6, 400.0f);
  w.SetFloat(7, 400.0f);
  VID* armed = world_.AddVid(10, [&](VID& v) {
    v.SpriteType = U_UNIT;
    v.MaxHp = 100;
    v.NWeapon = gun;
    for (int& f : v.ScriptFunction) f = -1;
  });
  world_.GetPlayer(0)->SetRelation(1, kRelationHostile);
  world_.GetPlayer(0)->SetRelation(2, kRelationHostile);
  SPRITE* shooter = world_.CreateSprite(armed, VECTOR3(1000.0f, 1000.0f, 0.0f), DIRECTION(0), nullptr);
  SPRITE* nearer = world_.CreateSprite(world_.GetVid(kHashed), VECTOR3(1000.0f, 900.0f, 0.0f), DIRECTION(0), nullptr);
  SPRITE* farther = world_.CreateSprite(world_.GetVid(kPlain), VECTOR3(1000.0f, 700.0f, 0.0f), DIRECTION(0), nullptr);
  nearer->SetSide(1);
  farther->SetSide(2);
  ASSERT_EQ(shooter->FindRandomTarget(), nearer);
  std::vector<SPRITE*> near;
  ASSERT_TRUE(Index().CollectUnitsNear(VECTOR2(1000.0f, 1000.0f), 400.0f, 0xFF, near));

  Index().ChangeSide(nearer, 2);  // listed on side 2, its side still 1
  Index().ChangeSide(nearer, 1);  // taken from side 1's list, where it is not
  ASSERT_GE(Index().GetSideList(1).Find(nearer), 0);
  ASSERT_GE(Index().GetSideList(2).Find(nearer), 0);
  EXPECT_FALSE(Index().CollectUnitsNear(VECTOR2(1000.0f, 1000.0f), 400.0f, 0xFF, near));
  EXPECT_EQ(shooter->FindRandomTarget(), nearer);
  nearer->SetCoor(VECTOR3(1000.0f, 600.0f, 0.0f));
  EXPECT_EQ(shooter->FindRandomTarget(), farther);
  // Back to one list: both entries go to side 2, one goes with the rest of
  // its entries, and those come back.
  nearer->SetSide(2);
  Index().Remove(nearer);
  Index().Insert(nearer);
  EXPECT_LT(Index().GetSideList(1).Find(nearer), 0);
  const SPRITE_LIST& two = Index().GetSideList(2);
  int entries = 0;
  for (int i = 0; i < two.Count(); ++i) entries += two[i] == nearer;
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace gwtest
