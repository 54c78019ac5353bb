// Train commands: spreading a command over the train, the gunners' orders,
// the action codes that become train commands, saved work, deletion of a
// goal, and the path markers of the player's own train.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/map/map.h"
#include "engine/units/engine.h"
#include "engine/world/sprite_ids.h"
#include "tests/trains/train_fixture.h"

namespace traintest {
namespace {

class TrainCommandTest : public TrainTest {
 protected:
  TrainCommandTest() {
    AddCarType(kRamCarType, 1, 0.1f);
    AddCarType(kRepairCarType, AddWeapon(kCarLength, 1.0f, 0.0f, 0.0f, 3));
    AddCarType(kGunCarType, AddWeapon(kCarLength, 1.0f, 0.0f, 300.0f, 10), 0.1f, world_.GetVid(kGunner));
    AddPlainType(kPathMarkerType);
    target_ = world_.CreateSprite(world_.GetVid(kGunner), VECTOR3(900.0f, 900.0f, 0.0f), DIRECTION(0), nullptr);
    target_->SetSide(1);
  }
  SPRITE* target_ = nullptr;
};

TEST_F(TrainCommandTest, ACommandReachesEveryCar) {
  std::vector<R_DOT*> d = Track(0, 500, 100, 0, 20);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon, kWagon}, 560.0f, 500.0f);
  ENGINE::SetTrainCommand(cars[2], kTrainDrive, nullptr, d[15], nullptr);
  for (ENGINE* c : cars) {
    EXPECT_EQ(c->GetCommand(), kTrainDrive);
    EXPECT_EQ(c->GetGoalDot(), d[15]);
    EXPECT_EQ(c->target_speed, 0.0f);
  }
  EXPECT_TRUE(cars[0]->flags & SF_MOVING);
  // Without goal or dot a command is a stop; a stop brakes.
  ENGINE::SetTrainCommand(cars[1], kTrainDrive, nullptr, nullptr, nullptr);
  for (ENGINE* c : cars) {
    EXPECT_EQ(c->GetCommand(), kTrainStop);
    EXPECT_EQ(c->GetGoalDot(), nullptr);
  }
  EXPECT_FALSE(cars[0]->flags & SF_MOVING);
  // A patrol runs from the second dot given, else from the dot nearest the
  // car, to the dot given.
  ENGINE::SetTrainCommand(cars[0], kTrainPatrol, nullptr, d[15], d[2]);
  EXPECT_EQ(ENGINE::DotOf(cars[2]->patrol_from), d[2]);
  EXPECT_EQ(ENGINE::DotOf(cars[2]->patrol_to), d[15]);
  ENGINE::SetTrainCommand(cars[0], kTrainPatrol, nullptr, d[15], nullptr);
  EXPECT_EQ(ENGINE::DotOf(cars[0]->patrol_from), d[6]);
}

TEST_F(TrainCommandTest, ARepairRunNeedsARepairCarWithSomethingToLay) {
  std::vector<R_DOT*> d = Track(0, 500, 100, 0, 20);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon}, 560.0f, 500.0f);
  ENGINE::SetTrainCommand(cars[0], kTrainRepair, nullptr, d[15], nullptr);
  EXPECT_EQ(cars[0]->GetCommand(), kTrainStop);
  EXPECT_EQ(cars[0]->GetGoalDot(), nullptr);
  ResetCars();
  cars = MakeTrain({kLoco, kRepairCarType}, 560.0f, 500.0f);
  ENGINE::SetTrainCommand(cars[0], kTrainRepair, nullptr, d[15], nullptr);
  EXPECT_EQ(cars[1]->GetCommand(), kTrainRepair);
  cars[1]->ammo = 0;  // nothing left to lay
  ENGINE::SetTrainCommand(cars[0], kTrainRepair, nullptr, d[15], nullptr);
  EXPECT_EQ(cars[1]->GetCommand(), kTrainStop);
}

TEST_F(TrainCommandTest, AStopFromCombatLeavesTheGunnersAlone) {
  Track(0, 500, 100, 0, 20);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kArmedWagon}, 560.0f, 500.0f);
  SPRITE* gunner = cars[1]->GetGunner();
  ASSERT_NE(gunner, nullptr);
  ENGINE::SetTrainCommand(cars[1], kTrainAttack, target_, nullptr, nullptr);
  EXPECT_EQ(gunner->GetCommand(), kGunnerAttack);
  EXPECT_EQ(gunner->GetGoal(), target_);
  // Combat's stop: the train stops, the gunner keeps firing.
  static_cast<SPRITE*>(cars[1])->SetTrainCommand(kTrainStopKeepGunners, 0, 0, 0);
  EXPECT_EQ(cars[0]->GetCommand(), kTrainStop);
  EXPECT_EQ(gunner->GetCommand(), kGunnerAttack);
  // A plain stop stands the gunner down.
  ENGINE::SetTrainCommand(cars[1], kTrainAttack, target_, nullptr, nullptr);
  ENGINE::SetTrainCommand(cars[0], kTrainStop, nullptr, nullptr, nullptr);
  EXPECT_EQ(gunner->GetCommand(), CMD_NONE);
}

TEST_F(TrainCommandTest, AnAttackOrderOnAnArmedWagonMakesItTheLeader) {
  Track(0, 500, 100, 0, 20);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kArmedWagon, kArmedWagon}, 560.0f, 500.0f);
  SPRITE* leaderGunner = cars[1]->GetGunner();
  SPRITE* otherGunner = cars[2]->GetGunner();
  ASSERT_TRUE(leaderGunner && otherGunner);
  otherGunner->SetCommand(kGunnerAttack, target_);
  cars[1]->Action(ACT_ATTACK, target_->GetId(), 0, 0);
  for (ENGINE* c : cars) {
    EXPECT_EQ(c->GetCommand(), kTrainAttack);
    EXPECT_EQ(c->attack_leader, cars[1]);
  }
  EXPECT_EQ(leaderGunner->GetCommand(), kGunnerAttack);
  EXPECT_EQ(otherGunner->GetCommand(), CMD_NONE);
  // The range test asks the leader alone: 300 - 10 from the goal.
  target_->SetCoor(VECTOR3(cars[1]->GetX() + 200.0f, cars[1]->GetY(), 0.0f));
  EXPECT_EQ(cars[0]->InAttackRange(), 1);
  target_->SetCoor(VECTOR3(cars[1]->GetX() + 400.0f, cars[1]->GetY(), 0.0f));
  EXPECT_EQ(cars[0]->InAttackRange(), 0);
  EXPECT_EQ(cars[0]->GetAttackRange(), 300.0f);
  // An order to the locomotive, which cannot target the goal itself, leads
  // nobody and sets no gunner at once.
  ENGINE::SetTrainCommand(cars[0], kTrainAttack, target_, nullptr, nullptr);
  for (ENGINE* c : cars) EXPECT_EQ(c->attack_leader, nullptr);
  EXPECT_EQ(leaderGunner->GetCommand(), CMD_NONE);
  EXPECT_EQ(cars[0]->InAttackRange(), 0);
  // The leader's deletion stops the train.
  ENGINE::SetTrainCommand(cars[1], kTrainAttack, target_, nullptr, nullptr);
  const int refs = cars[1]->GetRefCount();
  ENGINE::SetTrainCommand(cars[1], kTrainStop, nullptr, nullptr, nullptr);
  EXPECT_EQ(cars[1]->GetRefCount(), refs - 3);  // each car's hold on it is given back
}

TEST_F(TrainCommandTest, APointAttackAimsAtAMarkerAboveTheGround) {
  Track(0, 500, 100, 0, 20);
  world_.groundZ = 5.5f;
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kArmedWagon, kHighGunnerWagon}, 560.0f, 500.0f);
  cars[0]->Action(ACT_COOR_ATTACK, 700, 300, 0);
  SPRITE* marker = cars[0]->GetGoal();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->GetVid(), &EmptyVid);
  EXPECT_EQ(marker->GetX(), 700.0f);
  EXPECT_EQ(marker->GetY(), 300.0f + 24.0f - 19.0f);  // y + trunc(g + 19) - 19
  EXPECT_EQ(marker->GetZ(), 5.5f + 19.0f);
  for (ENGINE* c : cars) {
    EXPECT_EQ(c->GetCommand(), kTrainAttackPoint);
    EXPECT_EQ(c->GetGoal(), marker);
  }
  // The commanded locomotive cannot target a marker: no gunner aims yet.
  EXPECT_EQ(cars[1]->GetGunner()->GetCommand(), CMD_NONE);
  EXPECT_EQ(cars[2]->GetGunner()->GetCommand(), CMD_NONE);
  // A wagon whose gunner may target the marker's kind aims it; a high-aiming
  // gunner aims at a marker 70 above.
  const uint32_t markerKind = EmptyVid.SpriteType;
  EmptyVid.SpriteType = U_UNIT | U_AVIA;
  cars[2]->Action(ACT_COOR_ATTACK, 700, 300, 0);
  SPRITE* point = cars[2]->GetGoal();
  SPRITE* high = cars[2]->GetGunner()->GetGoal();
  EXPECT_EQ(cars[2]->GetGunner()->GetCommand(), kGunnerAttackPlace);
  EXPECT_EQ(cars[1]->GetGunner()->GetCommand(), CMD_NONE);  // the leader's gun alone
  ASSERT_TRUE(point && high);
  EXPECT_EQ(high->GetY(), point->GetY() + 70.0f);
  EXPECT_EQ(high->GetZ(), point->GetZ() + 70.0f);
  cars[1]->Action(ACT_COOR_ATTACK, 700, 300, 0);
  EXPECT_EQ(cars[1]->GetGunner()->GetCommand(), kGunnerAttackPlace);
  EXPECT_EQ(cars[1]->GetGunner()->GetGoal(), cars[1]->GetGoal());
  EmptyVid.SpriteType = markerKind;
  // A repair car drives to the dot instead, a single ram car rams it.
  ResetCars();
  ENGINE* repair = MakeCar(kRepairCarType, 560.0f, 500.0f, DIRECTION(64));
  repair->Action(ACT_COOR_ATTACK, 1010, 520, 0);
  EXPECT_EQ(repair->GetCommand(), kTrainRepair);
  EXPECT_EQ(repair->GetGoalDot(), RailMap.FindNearestDotXY(1010, 520));
  ResetCars();
  ENGINE* ram = MakeCar(kRamCarType, 560.0f, 500.0f, DIRECTION(64));
  ram->Action(ACT_COOR_ATTACK, 1010, 520, 0);
  EXPECT_EQ(ram->GetCommand(), kTrainRam);
}

TEST_F(TrainCommandTest, OrdersByActionCode) {
  std::vector<R_DOT*> d = Track(0, 500, 100, 0, 20);
  Track(0, 1500, 100, 0, 20);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon}, 560.0f, 500.0f);
  ENGINE* other = MakeCar(kWagon, 560.0f, 1500.0f, DIRECTION(64));
  ENGINE* gunCar = MakeCar(kGunCarType, 1060.0f, 1500.0f, DIRECTION(64));
  ASSERT_TRUE(other->IsSingle() && gunCar->IsSingle());
  cars[1]->Action(ACT_MOVE, 1210, 480, 0);
  EXPECT_EQ(cars[0]->GetGoalDot(), d[12]);
  EXPECT_EQ(cars[0]->GetCommand(), kTrainDrive);
  cars[1]->Action(ENGINE::ACT_COUPLE_TO, other->GetId(), 0, 0);
  EXPECT_EQ(cars[0]->GetCommand(), kTrainCouple);
  EXPECT_EQ(cars[0]->GetGoal(), other);
  EXPECT_EQ(cars[1]->Action(ENGINE::ACT_GET_HEAD_GOAL, 0, 0, 0), other->GetId());
  cars[1]->Action(ENGINE::ACT_RAM_OR_FOLLOW, other->GetId(), 0, 0);
  EXPECT_EQ(cars[0]->GetCommand(), kTrainRam);
  // A car of its own train is no goal.
  cars[1]->Action(ENGINE::ACT_COUPLE_TO, cars[0]->GetId(), 0, 0);
  EXPECT_EQ(cars[0]->GetCommand(), kTrainRam);
  // A gun car hands a car to its gunner to follow.
  gunCar->Action(ENGINE::ACT_RAM_OR_FOLLOW, other->GetId(), 0, 0);
  EXPECT_EQ(gunCar->GetGunner()->GetCommand(), kGunnerFollowCar);
  EXPECT_EQ(gunCar->GetGunner()->GetGoal(), other);
  // A ram car alone rams what it is told to attack; in a train it attacks.
  ENGINE* ram = MakeCar(kRamCarType, 1500.0f, 1500.0f, DIRECTION(64));
  ram->Action(ACT_ATTACK, target_->GetId(), 0, 0);
  EXPECT_EQ(ram->GetCommand(), ram->IsSingle() ? kTrainRam : kTrainAttack);
  cars[0]->Action(ACT_ATTACK, 0, 0, 0);  // no target: nothing
  EXPECT_EQ(cars[0]->GetCommand(), kTrainRam);
}

TEST_F(TrainCommandTest, SavedWorkResumesCommandGoalAndDots) {
  std::vector<R_DOT*> d = Track(0, 500, 100, 0, 20);
  Track(0, 1500, 100, 0, 20);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon}, 560.0f, 500.0f);
  ENGINE::SetTrainCommand(cars[0], kTrainPatrol, nullptr, d[15], d[3]);
  cars[1]->Action(ENGINE::ACT_SAVE_WORK, 0, 0, 0);
  // The line sits at the bottom of stack 0 and names the dots by handle.
  const ACT* line = cars[1]->GetActAt(0, 0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->code, ACT_RESTORE_COMMAND + 256 * kTrainPatrol);
  EXPECT_EQ(uint32_t(line->var2), d[15]->GetHandle());
  EXPECT_EQ(uint32_t(line->var3), d[3]->GetHandle());
  const ACT saved = *line;
  ENGINE::SetTrainCommand(cars[0], kTrainStop, nullptr, nullptr, nullptr);
  cars[1]->Action(saved.code, saved.var1, saved.var2, saved.var3);
  for (ENGINE* c : cars) {
    EXPECT_EQ(c->GetCommand(), kTrainPatrol);
    EXPECT_EQ(c->GetGoalDot(), d[15]);
    EXPECT_EQ(ENGINE::DotOf(c->patrol_from), d[3]);
  }
  // A coupling keeps its goal car.
  ENGINE* other = MakeCar(kWagon, 560.0f, 1500.0f, DIRECTION(64));
  ENGINE::SetTrainCommand(cars[0], kTrainCouple, other, nullptr, nullptr);
  cars[0]->ClearStack(0);
  cars[0]->Action(ENGINE::ACT_SAVE_WORK, 0, 0, 0);
  const ACT coupling = *cars[0]->GetActAt(0, 0);
  ENGINE::SetTrainCommand(cars[0], kTrainStop, nullptr, nullptr, nullptr);
  cars[0]->Action(coupling.code, coupling.var1, coupling.var2, coupling.var3);
  EXPECT_EQ(cars[1]->GetCommand(), kTrainCouple);
  EXPECT_EQ(cars[1]->GetGoal(), other);
  // A drive whose dot went with its rails resumes as a stop.
  R_DOT* gone = Dot(3500, 3500);
  ENGINE::SetTrainCommand(cars[0], kTrainDrive, nullptr, gone, nullptr);
  cars[0]->ClearStack(0);
  cars[0]->Action(ENGINE::ACT_SAVE_WORK, 0, 0, 0);
  const ACT drive = *cars[0]->GetActAt(0, 0);
  ENGINE::SetTrainCommand(cars[0], kTrainStop, nullptr, nullptr, nullptr);
  gone->Release();
  cars[0]->Action(drive.code, drive.var1, drive.var2, drive.var3);
  EXPECT_EQ(cars[0]->GetCommand(), kTrainStop);
  // A forged handle is no dot either.
  cars[0]->Action(ACT_RESTORE_COMMAND + 256 * kTrainDrive, 0, 0x7fff1234, 0);
  EXPECT_EQ(cars[0]->GetCommand(), kTrainStop);
}

TEST_F(TrainCommandTest, ACouplingGoalThatGoesPassesToItsNeighbour) {
  Track(0, 500, 100, 0, 20);
  Track(0, 1500, 100, 0, 20);
  std::vector<ENGINE*> cars = MakeTrain({kLoco}, 560.0f, 500.0f);
  std::vector<ENGINE*> goal = MakeTrain({kWagon, kWagon}, 960.0f, 1500.0f);
  ENGINE::SetTrainCommand(cars[0], kTrainCouple, goal[1], nullptr, nullptr);
  goal[1]->Delete();
  EXPECT_EQ(cars[0]->GetCommand(), kTrainCouple);
  EXPECT_EQ(cars[0]->GetGoal(), goal[0]);
  goal[0]->Delete();
  EXPECT_EQ(cars[0]->GetCommand(), kTrainStop);
  EXPECT_EQ(cars[0]->GetGoal(), nullptr);
}

TEST_F(TrainCommandTest, PathMarkersTakeTheirSideByCommand) {
  Track(0, 500, 100, 0, 20);
  Track(0, 1500, 100, 0, 20);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon}, 560.0f, 500.0f);
  ENGINE* other = MakeCar(kWagon, 1560.0f, 500.0f, DIRECTION(64));
  ASSERT_TRUE(other->IsSingle());
  world_.SetPlayerUnit(0, cars[1]);
  struct Case {
    int command;
    int side;
  };
  const Case cases[] = {{kTrainCouple, 2}, {kTrainRam, 3}, {kTrainAttack, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ENGINE::SetTrainCommand(cars[0], kTrainStop, nullptr, nullptr, nullptr);
    EXPECT_TRUE(ENGINE::PathMarkerIds().empty());
    ENGINE::SetTrainCommand(cars[0], c.command, other, nullptr, nullptr);
    cars[0]->flags |= SF_MOVING;
    cars[0]->UpdateAccel();
    ASSERT_FALSE(ENGINE::PathMarkerIds().empty());
    for (int32_t id : ENGINE::PathMarkerIds()) {
      SPRITE* m = SpriteFromId(id);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->GetVid()->Number, kPathMarkerType);
      EXPECT_EQ(m->GetSide(), c.side);
    }
  }
  // Braking takes them away.
  const std::vector<int32_t> shown = ENGINE::PathMarkerIds();
  cars[0]->Brake();
  EXPECT_TRUE(ENGINE::PathMarkerIds().empty());
  for (int32_t id : shown) EXPECT_EQ(SpriteFromId(id), nullptr);
  // Another side's train shows none.
  world_.SetPlayerUnit(0, nullptr);
  ENGINE::SetTrainCommand(cars[0], kTrainCouple, other, nullptr, nullptr);
  cars[0]->UpdateAccel();
  EXPECT_TRUE(ENGINE::PathMarkerIds().empty());
}

}  // namespace
}  // namespace traintest
