// Trains looking after themselves: the gunners' step, damage going to the
// gunner and the attacked event, repair and gunner rebuilding, supply, the
// mine cars' stock, full service and the repair car's work at its dot.
#include <gtest/gtest.h>

#include <vector>

#include "engine/data/game_constants.h"
#include "engine/foundation/game_clock.h"
#include "engine/map/map.h"
#include "engine/units/engine.h"
#include "engine/world/sprite_ids.h"
#include "tests/trains/train_fixture.h"

namespace traintest {
namespace {

class TrainServiceTest : public TrainTest {
 protected:
  static constexpr int kZeroHpCar = 17;

  TrainServiceTest() {
    GameConstants.carRepairStep = 10;
    GameConstants.carReloadDivisor = 5;
    GameConstants.stopActionWait = 500;
    AddCarType(kRepairCarType, AddWeapon(kCarLength, 1.0f, 0.0f, 0.0f, 3));
    AddCarType(kSupplyCarType, AddWeapon(kCarLength, 1.0f, 0.0f));
    AddCarType(kGunCarType, AddWeapon(kCarLength, 1.0f, 0.0f, 300.0f, 10), 0.1f, world_.GetVid(kGunner));
    AddCarType(kMineCarType, AddWeapon(kCarLength, 1.0f, 0.0f, 0.0f, 5));
    AddCarType(kZeroHpCar, 2, 0.1f, nullptr, 0);
    for (int n : {kGunCarLimitType, kMineType, kLaidBesideType, kWorkEffectType, kRebuildEffectType, kLaidObjectType})
      AddPlainType(n);
    Track(0, 500, 100, 0, 20);
    target_ = world_.CreateSprite(world_.GetVid(kGunner), VECTOR3(2000.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
    target_->SetSide(1);
  }

  // The frame in which the clock passes the next multiple of 1024 ms.
  void ServiceTick() { Frame(1024 - GameClock % 1024); }
  // One frame with every car's command step after its movement.
  void StepFrame(int dt = 20) {
    Frame(dt);
    CommandSteps();
  }
  void CommandSteps() {
    for (ENGINE* c : Cars()) c->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0);
  }
  static int Count(int number, int side = 0) { return GlobalMap->GetVid(number)->GetPlayerCount(side); }
  static void SetAmmo(ENGINE* c, int n) { c->ammo = n * UNIT::kAmmoScale; }

  SPRITE* target_ = nullptr;
};

TEST_F(TrainServiceTest, EachGunnerTakesTheGoalAsItComesWithinItsCarsRange) {
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kArmedWagon, kArmedWagon}, 560.0f, 500.0f);
  SPRITE* near = cars[1]->GetGunner();
  SPRITE* far = cars[2]->GetGunner();
  ASSERT_TRUE(near && far);
  ENGINE::SetTrainCommand(cars[0], kTrainAttack, target_, nullptr, nullptr);
  struct Case {
    float targetX;  // the cars stand at x 520 and 480; the range is 300
    int nearCommand;
    int farCommand;
  };
  const Case cases[] = {
      {900.0f, CMD_NONE, CMD_NONE},
      {810.0f, kGunnerAttackPlace, CMD_NONE},
      {770.0f, kGunnerAttackPlace, kGunnerAttackPlace},
  };
  for (const Case& c : cases) {
    target_->SetCoor(VECTOR3(c.targetX, cars[1]->GetY(), 0.0f));
    StepFrame(1);
    EXPECT_EQ(near->GetCommand(), c.nearCommand) << c.targetX;
    EXPECT_EQ(far->GetCommand(), c.farCommand) << c.targetX;
    if (c.nearCommand != CMD_NONE) {
      EXPECT_EQ(near->GetGoal(), target_);
    }
  }
  // Out of a stop, a gunner lets go of a goal beyond its tracking distance.
  ENGINE::SetTrainCommand(cars[0], kTrainStop, nullptr, nullptr, nullptr);
  near->SetCommand(kGunnerAttack, target_);
  StepFrame(1);
  EXPECT_EQ(near->GetCommand(), kGunnerAttack);
  target_->SetCoor(VECTOR3(cars[1]->GetX() + 400.0f, cars[1]->GetY(), 0.0f));
  StepFrame(1);
  EXPECT_EQ(near->GetCommand(), CMD_NONE);
  // A gunner aiming at its own side stands down.
  near->SetCommand(kGunnerAttack, cars[0]);
  StepFrame(1);
  EXPECT_EQ(near->GetCommand(), CMD_NONE);
  // A point has no side: the gunner keeps aiming at the marker of a point
  // attack within range.
  cars[1]->Action(ACT_COOR_ATTACK, int(cars[1]->GetX()) + 100, int(cars[1]->GetY()), 0);
  SPRITE* marker = cars[1]->GetGoal();
  ASSERT_NE(marker, nullptr);
  for (int i = 0; i < 3; ++i) CommandSteps();
  EXPECT_EQ(near->GetCommand(), kGunnerAttackPlace);
  EXPECT_EQ(near->GetGoal(), marker);
}

TEST_F(TrainServiceTest, GunnersWaitOnNewCarsLeadersAndUnloadedGunCars) {
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kArmedWagon, kGunCarType}, 560.0f, 500.0f);
  target_->SetCoor(VECTOR3(700.0f, 500.0f, 0.0f));
  SPRITE* wagonGunner = cars[1]->GetGunner();
  SPRITE* gunCarGunner = cars[2]->GetGunner();
  ASSERT_TRUE(wagonGunner && gunCarGunner);
  ENGINE::SetTrainCommand(cars[0], kTrainAttack, target_, nullptr, nullptr);
  // A car just built waits for its first run (which clears the mark).
  cars[1]->flags |= SF_UNITBIT0;
  // A gun car whose gunner is not fully loaded does nothing.
  static_cast<UNIT*>(gunCarGunner)->ammo = 9 * UNIT::kAmmoScale;
  CommandSteps();
  EXPECT_EQ(wagonGunner->GetCommand(), CMD_NONE);
  EXPECT_EQ(gunCarGunner->GetCommand(), CMD_NONE);
  cars[1]->flags &= ~SF_UNITBIT0;
  static_cast<UNIT*>(gunCarGunner)->ammo = 10 * UNIT::kAmmoScale;
  StepFrame(1);
  EXPECT_EQ(wagonGunner->GetCommand(), kGunnerAttackPlace);
  EXPECT_EQ(gunCarGunner->GetCommand(), kGunnerAttackPlace);
  // Under a leader only its own gunner is steered.
  ENGINE::SetTrainCommand(cars[1], kTrainAttack, target_, nullptr, nullptr);
  gunCarGunner->SetCommand(CMD_NONE, nullptr);
  StepFrame(1);
  EXPECT_EQ(gunCarGunner->GetCommand(), CMD_NONE);
}

TEST_F(TrainServiceTest, DamageGoesToTheLivingGunnerAndReportsTheAttackOncePerPeriod) {
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kArmedWagon}, 560.0f, 500.0f);
  SPRITE* gunner = cars[1]->GetGunner();
  ASSERT_NE(gunner, nullptr);
  SPRITE* friendSource = world_.CreateSprite(world_.GetVid(kGunner), VECTOR3(100.0f, 100.0f, 0.0f), DIRECTION(0), nullptr);
  cars[1]->Action(ACT_DAMAGE, 20, friendSource->GetId(), 0);
  EXPECT_EQ(gunner->GetHp(), 30);
  EXPECT_EQ(cars[1]->GetHp(), 100);
  EXPECT_EQ(EventCount(kEventTrainAttacked), 0);  // not an enemy
  cars[1]->Action(ACT_DAMAGE, 10, target_->GetId(), 0);
  cars[0]->Action(ACT_DAMAGE, 10, target_->GetId(), 0);
  EXPECT_EQ(EventCount(kEventTrainAttacked), 1);
  EXPECT_TRUE(FiredWith(kEventTrainAttacked, cars[1]));
  EXPECT_EQ(cars[0]->GetHp(), 90);
  // The mark clears when the clock passes a multiple of 16384 ms.
  Frame(16384 - GameClock % 16384 - 40);
  cars[0]->Action(ACT_DAMAGE, 1, target_->GetId(), 0);
  EXPECT_EQ(EventCount(kEventTrainAttacked), 1);
  Frame(40);
  cars[0]->Action(ACT_DAMAGE, 1, target_->GetId(), 0);
  EXPECT_EQ(EventCount(kEventTrainAttacked), 2);
  // Without its gunner the car takes the damage itself.
  gunner->Delete();
  cars[1]->Action(ACT_DAMAGE, 15, 0, 0);
  EXPECT_EQ(cars[1]->GetHp(), 85);
}

TEST_F(TrainServiceTest, RepairNeedAndServiceNeedByCase) {
  struct Case {
    const char* what;
    int type;
    int carHp;       // -1 leaves it full
    int gunnerHp;    // -1 leaves it full, -2 removes the gunner
    int need;
    bool service;
  };
  const Case cases[] = {
      {"whole armed wagon", kArmedWagon, -1, -1, 0, false},
      {"damaged gunner", kArmedWagon, -1, 25, 100 - 125 * 100 / 150, true},
      {"damaged car, gunner lost", kArmedWagon, 40, -2, 100 - 40 * 100 / 150, true},
      {"whole car, gunner lost", kArmedWagon, -1, -2, 50, true},
      {"whole gun car, gunner lost", kGunCarType, -1, -2, 0, true},
      {"damaged plain wagon", kWagon, 40, -1, 60, true},
      {"no hit points for its side", kZeroHpCar, -5, -1, 0, true},
  };
  for (const Case& c : cases) {
    ResetCars();
    ENGINE* car = MakeCar(c.type, 560.0f, 500.0f, DIRECTION(64));
    ASSERT_NE(car, nullptr) << c.what;
    if (c.gunnerHp == -2 && car->GetGunner()) car->GetGunner()->Delete();
    if (c.gunnerHp >= 0) car->GetGunner()->hp = c.gunnerHp;
    if (c.carHp != -1) car->hp = c.carHp;
    EXPECT_EQ(car->GetRepairNeed(), c.need) << c.what;
    EXPECT_EQ(car->NeedsService(), c.service) << c.what;
  }
  // A gun car's gunner returns only while its side is short of type 40.
  ResetCars();
  ENGINE* gunCar = MakeCar(kGunCarType, 560.0f, 500.0f, DIRECTION(64));
  gunCar->GetGunner()->Delete();
  EXPECT_TRUE(gunCar->NeedsService());
  world_.CreateSprite(world_.GetVid(kGunCarLimitType), VECTOR3(50.0f, 50.0f, 0.0f), DIRECTION(0), nullptr);
  EXPECT_FALSE(gunCar->NeedsService());
  // Spent ammunition counts too.
  SetAmmo(gunCar, 9);
  EXPECT_TRUE(gunCar->NeedsService());
}

TEST_F(TrainServiceTest, RepairMendsHitPointsFirstThenRebuildsTheGunnerFromZero) {
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kRepairCarType, kArmedWagon}, 560.0f, 500.0f);
  ENGINE* wagon = cars[2];
  wagon->GetGunner()->Delete();
  wagon->Action(ACT_DAMAGE, 30, 0, 0);
  ASSERT_EQ(wagon->GetHp(), 70);
  for (int hp : {80, 90, 100}) {
    ServiceTick();
    EXPECT_EQ(wagon->GetHp(), hp);
    EXPECT_EQ(wagon->rebuild_progress, -1);
    EXPECT_EQ(cars[1]->GetAnimation(), ANI_OPEN);
  }
  for (int progress : {10, 20, 30, 40}) {
    ServiceTick();
    EXPECT_EQ(wagon->rebuild_progress, progress);
    EXPECT_EQ(wagon->GetGunner(), nullptr);
  }
  ServiceTick();  // 50 reaches the gunner's maximum
  ASSERT_NE(wagon->GetGunner(), nullptr);
  EXPECT_EQ(wagon->GetGunner()->GetSide(), wagon->GetSide());
  EXPECT_EQ(wagon->rebuild_progress, -1);
  EXPECT_EQ(Count(kRebuildEffectType), 1);
  // Nothing left to mend: the repair car closes.
  ServiceTick();
  EXPECT_EQ(cars[1]->GetAnimation(), ANI_STAND);
  // The next loss starts again from 0.
  wagon->GetGunner()->Delete();
  ServiceTick();
  EXPECT_EQ(wagon->rebuild_progress, 10);
}

TEST_F(TrainServiceTest, SupplyReloadsTheLargestSpentShareButNeverARepairCar) {
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kSupplyCarType, kArmedWagon, kArmedWagon, kRepairCarType}, 760.0f, 500.0f);
  ENGINE* a = cars[2];
  ENGINE* b = cars[3];
  SetAmmo(a, 6);
  SetAmmo(b, 2);
  SetAmmo(cars[4], 0);
  // Each reload adds 10 / 5; ties go to the car found first.
  const int expected[][2] = {{6, 4}, {6, 6}, {8, 6}, {8, 8}, {10, 8}, {10, 10}};
  for (const auto& e : expected) {
    ServiceTick();
    EXPECT_EQ(a->GetAmmo(), e[0]);
    EXPECT_EQ(b->GetAmmo(), e[1]);
    EXPECT_EQ(cars[1]->GetAnimation(), ANI_OPEN);
  }
  ServiceTick();
  EXPECT_EQ(cars[4]->GetAmmo(), 0);
  EXPECT_EQ(cars[1]->GetAnimation(), ANI_STAND);
  EXPECT_EQ(a->GetAmmoSpentPercent(), 0);
  EXPECT_EQ(cars[4]->GetAmmoSpentPercent(), 100);
  EXPECT_EQ(cars[0]->GetAmmoSpentPercent(), 0);  // no maximum
}

TEST_F(TrainServiceTest, MineCarsRefillOnlyWhileTheSideKeepsBelowItsMineStock) {
  // Two mine cars of 5 each: mines laid and mines carried stay below 10.
  struct Case {
    int mines;
    int expectedAmmo;
  };
  const Case cases[] = {{0, 5}, {4, 5}, {5, 0}, {7, 0}};
  for (const Case& c : cases) {
    ResetCars();
    ENGINE* empty = MakeCar(kMineCarType, 560.0f, 500.0f, DIRECTION(64));
    ENGINE* full = MakeCar(kMineCarType, 1360.0f, 500.0f, DIRECTION(64));
    ASSERT_TRUE(empty && full);
    for (int i = 0; i < c.mines; ++i)
      world_.CreateSprite(world_.GetVid(kMineType), VECTOR3(100.0f + i * 10.0f, 100.0f, 0.0f), DIRECTION(0), nullptr);
    SetAmmo(empty, 0);
    empty->hp = 40;
    empty->Action(UNIT::ACT_REFILL, 0, 0, 0);
    EXPECT_EQ(empty->GetAmmo(), c.expectedAmmo) << c.mines;
    EXPECT_EQ(empty->GetHp(), 100) << c.mines;  // serviced either way
  }
  // Other cars are always filled up, gunner included.
  ResetCars();
  ENGINE* wagon = MakeCar(kArmedWagon, 560.0f, 500.0f, DIRECTION(64));
  SetAmmo(wagon, 1);
  wagon->GetGunner()->Delete();
  wagon->Action(UNIT::ACT_REFILL, 0, 0, 0);
  EXPECT_EQ(wagon->GetAmmo(), 10);
  EXPECT_NE(wagon->GetGunner(), nullptr);
}

TEST_F(TrainServiceTest, ARepairCarWorksAtItsDotForTheWaitThenLaysWhatItCarries) {
  for (int ammo : {3, 0}) {
    ResetCars();
    std::vector<ENGINE*> cars = MakeTrain({kLoco, kRepairCarType}, 560.0f, 500.0f);
    ENGINE* repair = cars[1];
    R_DOT* dot = repair->head.dot;
    ENGINE::SetTrainCommand(repair, kTrainRepair, nullptr, dot, nullptr);
    ASSERT_EQ(repair->work_done, 1) << ammo;
    SetAmmo(repair, ammo);  // emptied after the order: the work still ends
    int frames = 0;
    while (repair->GetCommand() == kTrainRepair && frames < 100) {
      StepFrame(100);
      ++frames;
    }
    EXPECT_EQ(repair->GetCommand(), kTrainStop) << ammo;
    EXPECT_EQ(frames, 7) << ammo;  // more than 500 ms after the first work frame
    EXPECT_EQ(Count(kWorkEffectType), frames) << ammo;
    EXPECT_EQ(Count(kLaidObjectType), ammo ? 1 : 0) << ammo;
    EXPECT_EQ(Count(kLaidBesideType), ammo ? 1 : 0) << ammo;
    EXPECT_EQ(repair->GetAmmo(), ammo ? ammo - 1 : 0) << ammo;
  }
}

}  // namespace
}  // namespace traintest
