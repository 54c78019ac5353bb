// The unit's movement step: the dodge side chosen once and the evasive turn,
// the move-order watch, and the body that turns after its turret.
#include "engine/world/vid.h"
#include "tests/units/units_fixture.h"

namespace gwtest {
namespace {

class UnitMoveTest : public UnitTest {
 protected:
  UnitMoveTest() { AddUnitType(kTankType, kGun); }
  void Frame(SPRITE* s, int ms = 20) {
    clock_.Step(ms);
    s->MoveZ();
  }
};

struct DodgeCase {
  float goalY;     // the goal stands 500 east, this far off the line
  uint32_t side;   // 0: chosen at random
};

TEST_F(UnitMoveTest, DodgeSideIsChosenOnceAndKept) {
  // A wall east of the unit blocks every step toward its goal.
  world_.walls.push_back({1010.0f, 500.0f, 1200.0f, 1500.0f, 100.0f});
  // One direction unit per frame: the unit still faces east when it is
  // first blocked.
  world_.GetVid(kTankType)->RotationPeriod = 0.05f;
  const DodgeCase cases[] = {
      {-100.0f, UNIT::kDodgePositive},  // goal turned left of the heading
      {100.0f, UNIT::kDodgeNegative},   // right of it
      {0.0f, 0},                        // straight ahead
  };
  for (const DodgeCase& c : cases) {
    UNIT* u = MakeUnit(kTankType, VECTOR3(1000.0f, 1000.0f, 0.0f), DIRECTION(64));
    u->Action(ACT_MOVE, 1500, int(1000.0f + c.goalY), 0);
    u->SetDirection(DIRECTION(64));
    Frame(u);
    const uint32_t chosen = u->dodgeFlags;
    if (c.side != 0) {
      EXPECT_EQ(chosen, c.side) << c.goalY;
    } else {
      EXPECT_TRUE(chosen == UNIT::kDodgePositive || chosen == UNIT::kDodgeNegative) << chosen;
    }
    for (int i = 0; i < 30; ++i) {
      Frame(u);
      EXPECT_EQ(u->dodgeFlags, chosen);
    }
    u->Delete();
  }
}

TEST_F(UnitMoveTest, BlockedUnitTurnsAwayBy75) {
  world_.walls.push_back({1010.0f, 500.0f, 1200.0f, 1500.0f, 100.0f});
  UNIT* u = MakeUnit(kTankType, VECTOR3(1000.0f, 1000.0f, 0.0f), DIRECTION(64));
  u->Action(ACT_MOVE, 1500, 1000, 0);
  u->SetDirection(DIRECTION(64));
  u->dodgeFlags = UNIT::kDodgePositive;
  Frame(u);
  EXPECT_EQ(u->evadeTurn, 75);
  // The turn runs off toward 0 by what was turned; the unit turns by it.
  Frame(u, 10);
  EXPECT_LT(u->evadeTurn, 75);
  EXPECT_GE(u->evadeTurn, 0);
  EXPECT_EQ(u->GetDirection().GetValue(), 64 + (75 - u->evadeTurn));
}

TEST_F(UnitMoveTest, MoveOrderWatchPausesAfter15000Ms) {
  world_.AddVid(kUnarmedType, [](VID& v) {
    v.SpriteClass = B_UNIT;
    v.SpriteType = U_UNIT;
    v.MaxHp = 10;
    v.MoveMask = 1;
    v.MaxSpeed[0] = 0.01f;
    v.Acceleration[0] = v.Acceleration[1] = 999999.0f;
    v.RotationPeriod = 999999.0f;
  });
  UNIT* u = MakeUnit(kUnarmedType, VECTOR3(100.0f, 2000.0f, 0.0f), DIRECTION(64));
  u->Action(ACT_MOVE, 4000, 2000, 0);
  EXPECT_EQ(u->moveOrderTime, 1000);
  for (int t : {15999, 16000}) {  // within 15000 ms, then an even clock
    clock_.StepTo(t);
    u->MoveZ();
    EXPECT_EQ(u->GetCommand(), CMD_GOTO) << t;
  }
  clock_.StepTo(16001);
  u->MoveZ();
  EXPECT_EQ(u->GetCommand(), CMD_PAUSE);
  EXPECT_EQ(u->GetTimer(), 7500);
  ASSERT_EQ(u->GetStack(0).Count(), 1);
  EXPECT_EQ(u->GetStack(0)[0], ACT(ACT_MOVE, 4000, 2000, 0));
  // The order is watched no more once the unit does something else.
  clock_.Step(20);
  u->MoveZ();
  EXPECT_EQ(u->moveOrderTime, 0);
}

TEST_F(UnitMoveTest, StandingBodyFollowsItsTurret) {
  VID* turret = AddUnitType(kTurretType, kTurretGun);
  AddUnitType(kTurretTankType, kNoWeapon, B_UNIT, turret);
  world_.GetVid(kTurretTankType)->HullFollow = 1;
  world_.GetVid(kTurretTankType)->RotationPeriod = 0.01f;  // 0.2 direction units per 20 ms
  UNIT* u = MakeUnit(kTurretTankType, VECTOR3(1000.0f, 1000.0f, 0.0f), DIRECTION(0));
  ASSERT_NE(u->GetLink(), nullptr);
  SPRITE* gun = u->GetLink();
  gun->SetOwnDirection(DIRECTION(50));
  Frame(u);
  EXPECT_EQ(u->hullFollows, 0);  // 50 is within 55
  gun->SetOwnDirection(DIRECTION(60));
  Frame(u);
  EXPECT_EQ(u->hullFollows, 1);
  world_.GetVid(kTurretTankType)->RotationPeriod = 999999.0f;  // turns at once
  Frame(u);
  EXPECT_EQ(u->hullFollows, 0);
  EXPECT_LT(gun->GetDirection().Difference(u->GetDirection()), 16);
  // Without the type's setting the body stays.
  world_.GetVid(kTurretTankType)->HullFollow = 0;
  u->SetOwnDirection(DIRECTION(64));  // a drawn direction: it stays
  const DIRECTION body = u->GetDirection();
  gun->SetOwnDirection(body + 100);
  Frame(u);
  EXPECT_EQ(u->hullFollows, 0);
  EXPECT_EQ(u->GetDirection(), body);
}

}  // namespace
}  // namespace gwtest
