// The unit's command step and automatic targeting: giving up an attack and
// the 3000 ms before the next search, the interrupted order kept on the
// stack, frightened civilians, and the dodge when hit.
#include <cmath>

#include "tests/units/units_fixture.h"

namespace gwtest {
namespace {

// Puts a unit into a situation, runs Think or ACT_COMMAND_STEP on it, and checks the command, goal
// and stack it ends with. Tank makes an armed unit that is already aggressive, and Enemy makes a
// target on side 1. The game clock is moved by hand, so a limit can be tested to the millisecond.
// A test that sets a player unit or a script number puts it back before it ends.
class UnitCommandTest : public UnitTest {
 protected:
  UnitCommandTest() {
    AddUnitType(kTankType, kGun);
    AddUnitType(kUnarmedType, kNoWeapon);
    world_.AddVid(kTargetType, [](VID& v) {
      v.SpriteType = U_UNIT;
      v.SpriteClass = B_UNIT;
      v.MaxHp = 100;
    });
  }
  UNIT* Tank(float x = 1000.0f, float y = 1000.0f) {
    UNIT* u = MakeUnit(kTankType, VECTOR3(x, y, 0.0f));
    u->SetBehave(UNIT::kAggressive);
    return u;
  }
  UNIT* Enemy(float x, float y) { return MakeUnit(kTargetType, VECTOR3(x, y, 0.0f), DIRECTION(0), 1); }
  // The goal is used without a null check, so callers first make sure the unit is on CMD_GOTO.
  static float GoalDistance(const SPRITE* s) { return (s->GetGoal()->GetCoor2() - s->GetCoor2()).Length(); }
};

TEST_F(UnitCommandTest, NoNewTargetWithin3000MsOfGivingUp) {
  UNIT* tank = Tank();
  UNIT* far = Enemy(1000.0f, 200.0f);
  tank->SetCommand(CMD_ATTACK_PLACE, far);
  tank->SetAttackMode(3);  // the goal is out of reach
  clock_.StepTo(5000);
  tank->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0);
  EXPECT_EQ(tank->GetCommand(), CMD_NONE);
  EXPECT_EQ(tank->lastGiveUp, 5000u);
  UNIT* near = Enemy(1000.0f, 800.0f);
  // The wait includes its last millisecond: at 8000 exactly 3000 ms have passed since 5000 and the
  // search is still held back, while 8001 lets it through.
  for (int t : {5001, 6000, 8000}) {
    clock_.StepTo(t);
    tank->Think();
    EXPECT_EQ(tank->GetCommand(), CMD_NONE) << t;
  }
  clock_.StepTo(8001);
  tank->Think();
  EXPECT_EQ(tank->GetCommand(), CMD_ATTACK_PLACE);
  EXPECT_EQ(tank->GetGoal(), near);
}

TEST_F(UnitCommandTest, TargetingNeedsAggressiveAndYieldsToTheScript) {
  UNIT* tank = Tank();
  Enemy(1000.0f, 800.0f);
  clock_.StepTo(5000);
  tank->SetBehave(0);
  tank->Think();
  EXPECT_EQ(tank->GetCommand(), CMD_NONE);
  tank->SetBehave(UNIT::kAggressive);
  // The number belongs to the type, not to this tank, hence the reset to -1 at the end.
  tank->GetVid()->ScriptFunction[SCRIPT_DETECT] = 4;
  world_.scriptResult = 1;  // the script took the decision
  tank->Think();
  EXPECT_EQ(tank->GetCommand(), CMD_NONE);
  // One call shows that the script was asked, so the missing attack is its answer and not a search
  // that never ran.
  ASSERT_EQ(world_.scriptCalls.size(), 1u);
  world_.scriptResult = 0;
  tank->Think();
  EXPECT_EQ(tank->GetCommand(), CMD_ATTACK_PLACE);
  tank->GetVid()->ScriptFunction[SCRIPT_DETECT] = -1;
}

TEST_F(UnitCommandTest, InterruptedMoveWaitsOnStackZero) {
  UNIT* tank = Tank();
  clock_.StepTo(5000);
  tank->Action(ACT_MOVE, 1000, 3000, 0);
  ASSERT_EQ(tank->GetCommand(), CMD_GOTO);
  SPRITE* enemy = Enemy(1000.0f, 800.0f);
  tank->Think();
  EXPECT_EQ(tank->GetCommand(), CMD_ATTACK_PLACE);
  EXPECT_EQ(tank->GetGoal(), enemy);
  ASSERT_EQ(tank->GetStack(0).Count(), 1);
  // The entry keeps the order's own destination, 1000, 3000, not the place where the tank was
  // interrupted.
  EXPECT_EQ(tank->GetStack(0)[0], ACT(ACT_MOVE, 1000, 3000, 0));
}

TEST_F(UnitCommandTest, CivilianFleesFromThePlayerWithin200) {
  SPRITE* player = Enemy(500.0f, 301.0f);  // 199 due north
  world_.SetPlayerUnit(0, player);
  UNIT* civilian = MakeUnit(kUnarmedType, VECTOR3(500.0f, 500.0f, 0.0f));
  civilian->SetBehave(UNIT::kFrightened);
  civilian->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0);
  ASSERT_EQ(civilian->GetCommand(), CMD_GOTO);
  EXPECT_NEAR(civilian->GetGoal()->GetX(), 500.0f, 0.01f);
  // The goal lies 32 units straight away from the player: y goes from 500 to 532 and x stays.
  EXPECT_NEAR(civilian->GetGoal()->GetY(), 532.0f, 0.01f);
  world_.SetPlayerUnit(0, nullptr);
}

TEST_F(UnitCommandTest, CivilianAt200WandersOrRests) {
  // The flight distance is exclusive: 199 makes a civilian flee, exactly 200 does not.
  SPRITE* player = Enemy(500.0f, 300.0f);  // 200 due north
  world_.SetPlayerUnit(0, player);
  int walks = 0, rests = 0;
  // A new civilian each time, so every pass tests a first decision.
  for (int i = 0; i < 60; ++i) {
    UNIT* civilian = MakeUnit(kUnarmedType, VECTOR3(500.0f, 500.0f, 0.0f));
    civilian->SetBehave(UNIT::kFrightened);
    civilian->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0);
    if (civilian->IsCommand(CMD_GOTO)) {
      ++walks;
      EXPECT_NEAR(GoalDistance(civilian), 45.0f, 0.05f);
    } else {
      ++rests;
      EXPECT_EQ(civilian->GetCommand(), CMD_PAUSE);
      EXPECT_GE(civilian->GetTimer(), 0);
      EXPECT_LE(civilian->GetTimer(), 1500);
    }
    civilian->Delete();
  }
  // Two chances in three to walk.
  EXPECT_GT(walks, 25);
  // Of 60 passes about 40 walks and 20 rests are expected; the bounds 25 and 8 leave wide room for
  // the spread of the draws.
  EXPECT_GT(rests, 8);
  world_.SetPlayerUnit(0, nullptr);
}

TEST_F(UnitCommandTest, ActiveUnitDodgesWhenHit) {
  UNIT* tank = Tank(1000.0f, 1000.0f);
  // Replaces the aggressive behaviour set by Tank, so the order seen below comes from the hit and
  // not from targeting.
  tank->SetBehave(UNIT::kActive);
  tank->Action(ACT_DAMAGE, 5, 0, 0);
  ASSERT_EQ(tank->GetCommand(), CMD_GOTO);
  EXPECT_NEAR(GoalDistance(tank), 64.0f, 0.05f);
  EXPECT_EQ(tank->moveOrderTime, 0);  // a dodge is no watched order
  // Healing, a passive unit and a unit on an order do not dodge.
  UNIT* passive = Tank(2000.0f, 1000.0f);
  // This one is still aggressive, which alone does not make a unit dodge.
  passive->Action(ACT_DAMAGE, 5, 0, 0);
  EXPECT_EQ(passive->GetCommand(), CMD_NONE);
  UNIT* healed = Tank(3000.0f, 1000.0f);
  healed->SetBehave(UNIT::kActive);
  healed->Action(ACT_DAMAGE, -5, 0, 0);
  EXPECT_EQ(healed->GetCommand(), CMD_NONE);
}

}  // namespace
}  // namespace gwtest
