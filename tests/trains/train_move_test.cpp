// Train movement on hand-laid tracks at a fixed frame time: dead ends,
// collisions and crash damage, braking through zero, held trains, marked
// dots and side locks, and the layout of the cars.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/data/game_constants.h"
#include "engine/map/map.h"
#include "engine/units/engine.h"
#include "engine/units/rail.h"
#include "engine/world/sprite_ids.h"
#include "tests/trains/train_fixture.h"

namespace traintest {
namespace {

constexpr int kRamType = kRamCarType;

class TrainMoveTest : public TrainTest {
 protected:
  TrainMoveTest() {
    AddCarType(kRamType, 1, 0.1f);  // the locomotive's record
    AddPlainType(kWorkEffectType);
  }
  // A far goal dot off the track, so that no dot of the track is arrival.
  R_DOT* FarGoal() { return Dot(3900, 3900); }
};

TEST_F(TrainMoveTest, ADeadEndStopsTheTrainAndEndsItsDrive) {
  std::vector<R_DOT*> d = Track(0, 500, 100, 0, 6);  // ends at (500, 500)
  ENGINE* loco = MakeCar(kLoco, 430.0f, 500.0f, DIRECTION(64));
  ENGINE::SetTrainCommand(loco, kTrainDrive, nullptr, FarGoal(), nullptr);
  ASSERT_EQ(loco->GetCommand(), kTrainDrive);
  ASSERT_TRUE(loco->flags & SF_MOVING);
  Frames(200);
  EXPECT_EQ(loco->GetCommand(), kTrainStop);
  EXPECT_EQ(loco->speed, 0.0f);
  EXPECT_EQ(loco->head.dot, d[4]);
  EXPECT_EQ(loco->head.dist, 100);
  EXPECT_NEAR(loco->GetX(), 480.0f, 1.0f);
  EXPECT_FALSE(loco->flags & SF_MOVING);
}

TEST_F(TrainMoveTest, ACollisionWithoutARamOnlyMatchesSpeeds) {
  Track(0, 500, 100, 0, 12);
  ENGINE* standing = MakeCar(kWagon, 760.0f, 500.0f, DIRECTION(64));
  ENGINE* coming = MakeCar(kLoco, 300.0f, 500.0f, DIRECTION(64));
  ASSERT_TRUE(standing->IsSingle() && coming->IsSingle());
  ENGINE::SetTrainCommand(coming, kTrainDrive, nullptr, FarGoal(), nullptr);
  for (int i = 0; i < 400 && standing->speed == 0.0f; ++i) Frame();
  EXPECT_GT(std::fabs(standing->speed), 0.0f);
  EXPECT_TRUE(sound_.Played(kSfxContact));
  EXPECT_FALSE(sound_.Played(kSfxCrash));
  EXPECT_EQ(standing->GetHp(), 100);
  EXPECT_EQ(coming->GetHp(), 100);
  EXPECT_GE(EventCount(kEventTrainClash), 1);
  EXPECT_FALSE(coming->IsInTrain(standing));
}

TEST_F(TrainMoveTest, ARammingCarIsDestroyedByItsCrash) {
  Track(0, 500, 100, 0, 12);
  ENGINE* target = MakeCar(kWagon, 760.0f, 500.0f, DIRECTION(64), 1);
  ENGINE* ram = MakeCar(kRamType, 300.0f, 500.0f, DIRECTION(64));
  ram->Action(ACT_ATTACK, target->GetId(), 0, 0);
  ASSERT_EQ(ram->GetCommand(), kTrainRam);
  const int32_t ramId = ram->GetId();
  for (int i = 0; i < 400 && !sound_.Played(kSfxCrash); ++i) Frame();
  EXPECT_TRUE(sound_.Played(kSfxCrash));
  ENGINE* left = ENGINE::AsEngine(SpriteFromId(ramId));
  EXPECT_TRUE(!left || left->GetHp() <= 0 || left->IsDying());
  EXPECT_LT(target->GetHp(), 100);
}

TEST_F(TrainMoveTest, CrashDamageHalvesAlongTheStruckTrain) {
  Track(0, 500, 100, 0, 14);
  std::vector<ENGINE*> struck = MakeTrain({kWagon, kWagon, kWagon, kWagon, kWagon, kWagon, kWagon}, 1250.0f, 500.0f);
  ASSERT_EQ(struck[0]->CountCars(), 7);
  Track(0, 3000, 100, 0, 5);
  ENGINE* ram = MakeCar(kLoco, 260.0f, 3000.0f, DIRECTION(64));
  ASSERT_TRUE(ram->IsSingle());
  ram->SetCommandOnly(kTrainRam, struck[6]);
  // Head to tail: the impact is the difference of the speeds, 0.0534:
  // trunc(0.0534 x 1500) / 2 = 40.
  ram->speed = 0.0534f;
  EXPECT_EQ(ram->Collide(struck[6], 2), 0.0f);
  const int expected[7] = {100, 99, 98, 95, 90, 80, 60};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(struck[size_t(i)]->GetHp(), expected[i]) << i;
  EXPECT_EQ(ram->GetHp(), 60);
  EXPECT_EQ(ram->GetAnimation(), ENGINE::kAniCrash);
  EXPECT_TRUE(sound_.Played(kSfxCrash));
}

TEST_F(TrainMoveTest, CommonSpeedOfACollision) {
  Track(0, 500, 100, 0, 14);
  struct Case {
    int type;
    float mine, theirs;
    float common;
  };
  const Case cases[] = {
      {kLoco, 0.01f, 0.0f, 0.01f},    // 0.005 is raised to 0.01
      {kLoco, 0.001f, 0.0f, 0.0005f},  // 0.0005 stays
      {kLoco, 0.06f, 0.02f, 0.04f},
      {kMassless, 0.05f, 0.01f, 0.0f},  // no mass: no shared speed, not NaN
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mine);
    ResetCars();
    ENGINE* me = MakeCar(c.type == kMassless ? kMassless : kLoco, 300.0f, 500.0f, DIRECTION(64));
    ENGINE* other = MakeCar(c.type == kMassless ? kMassless : kWagon, 900.0f, 500.0f, DIRECTION(64));
    me->speed = c.mine;
    other->speed = c.theirs;
    const float answer = me->Collide(other, 2);
    EXPECT_FALSE(std::isnan(other->speed));
    EXPECT_NEAR(other->speed, c.common, 1e-6f);
    EXPECT_NEAR(answer, c.common, 1e-6f);
  }
  EXPECT_TRUE(sound_.Played(kSfxContact));
}

TEST_F(TrainMoveTest, ANegativeTargetSlowsPassesZeroAndTurnsAbout) {
  Track(0, 500, 100, 0, 20);
  ENGINE* loco = MakeCar(kLoco, 960.0f, 500.0f, DIRECTION(64));
  ENGINE::SetTrainCommand(loco, kTrainDrive, nullptr, FarGoal(), nullptr);
  Frames(60);
  ASSERT_NEAR(loco->speed, 0.1f, 1e-4f);
  const float x0 = loco->GetX();
  loco->target_speed = -0.1f;
  float lowest = 1.0f;
  int frames = 0;
  for (; frames < 200 && loco->reversed == 0; ++frames) {
    Frame();
    lowest = std::min(lowest, std::fabs(loco->speed));
  }
  ASSERT_EQ(loco->reversed, 1);
  EXPECT_LT(lowest, 0.01f);
  EXPECT_GT(loco->target_speed, 0.0f);  // planned again, now the other way
  const float x1 = loco->GetX();
  EXPECT_GT(x1, x0);
  Frames(60);
  EXPECT_LT(loco->GetX(), x1);  // running back
}

TEST_F(TrainMoveTest, AHeldTrainCreeps) {
  std::vector<R_DOT*> d = Track(0, 500, 100, 0, 12);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon}, 560.0f, 500.0f);
  // A route laid for a script leaves the head's dot by the head's link.
  cars[0]->head.dot->path_link = cars[0]->head.link;
  cars[0]->head.dot->path_owner = 1;
  const float x0 = cars[0]->GetX();
  Frame();
  EXPECT_EQ(cars[0]->held, 1);
  EXPECT_EQ(cars[1]->held, 1);
  EXPECT_NEAR(std::fabs(cars[0]->speed), ENGINE::kHeldCreep, 1e-6f);
  EXPECT_NEAR(std::fabs(cars[1]->speed), ENGINE::kHeldCreep, 1e-6f);
  Frames(10);
  EXPECT_GT(cars[0]->GetX(), x0);
  (void)d;
}

TEST_F(TrainMoveTest, AMarkedDotLimitsSpeedAndTheTrainMendsItsRails) {
  constexpr int kBrokenRail = 301, kWholeRail = 300;
  auto railType = [&](int number, int other) {
    world_.AddVid(number, [&](VID& v) {
      v.SpriteClass = B_RAIL;
      v.SpriteType = U_RAILWAY;
      v.Property |= P_Hash;
      v.SizeXYZ = VECTOR3(40.0f, 40.0f, 10.0f);
      v.NoDir = 36;
      v.DirOffset = 128 / 36;
      v.MaxHp = 10;
      v.DestroyKind = VID::DESTROY_CHANGE_VID;
      v.DestroyVid = other;
    });
  };
  railType(kWholeRail, kBrokenRail);
  railType(kBrokenRail, kWholeRail);
  std::vector<R_DOT*> d = Track(0, 500, 100, 0, 12);
  // A broken upright piece whose lower end is the track's dot (400, 500).
  RAIL* rail = new RAIL(world_.GetVid(kBrokenRail), VECTOR3(400.0f, 510.0f, 0.0f), DIRECTION(0), nullptr);
  ASSERT_EQ(rail->GetDot1(), d[4]);
  ASSERT_EQ(d[4]->marked, 1);
  RailMap.BuildGrid();
  ENGINE* loco = MakeCar(kLoco, 430.0f, 500.0f, DIRECTION(64));
  ASSERT_EQ(loco->head.dot, d[4]);
  ENGINE::SetTrainCommand(loco, kTrainDrive, nullptr, FarGoal(), nullptr);
  float fastest = 0.0f;
  for (int i = 0; i < 300 && loco->head.dot == d[4]; ++i) {
    Frame();
    if (loco->head.dot == d[4]) fastest = std::max(fastest, std::fabs(loco->speed));
  }
  EXPECT_NEAR(fastest, GameConstants.markedDotSpeed, 1e-6f);
  EXPECT_GT(world_.GetVid(kWorkEffectType)->GetSpriteCount(), 0);
  EXPECT_EQ(d[4]->marked, 0);
  EXPECT_EQ(rail->GetVid()->Number, kWholeRail);
  Frames(100);
  EXPECT_GT(std::fabs(loco->speed), GameConstants.markedDotSpeed);
}

TEST_F(TrainMoveTest, ASideLockTurnsTheTrainAbout) {
  std::vector<R_DOT*> d = Track(0, 500, 100, 0, 12);
  d[6]->side_lock = 0 + 4;  // locked for side 0
  ENGINE* loco = MakeCar(kLoco, 430.0f, 500.0f, DIRECTION(64));
  ENGINE::SetTrainCommand(loco, kTrainDrive, nullptr, FarGoal(), nullptr);
  for (int i = 0; i < 400 && loco->reversed == 0; ++i) Frame();
  EXPECT_EQ(loco->reversed, 1);
  EXPECT_LT(loco->GetX(), 600.0f);
  EXPECT_EQ(loco->speed, 0.0f);
}

TEST_F(TrainMoveTest, AnEmergencyStopAboveCrashSpeedHurtsEveryCar) {
  Track(0, 500, 100, 0, 12);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon}, 560.0f, 500.0f);
  cars[0]->speed = 0.05f;
  cars[1]->Action(ACT_STOP, 1, 0, 0);
  EXPECT_EQ(cars[0]->speed, 0.0f);
  EXPECT_EQ(cars[0]->GetHp(), 98);
  EXPECT_EQ(cars[1]->GetHp(), 98);
  EXPECT_EQ(cars[0]->GetCommand(), kTrainStop);
  // Slower than the crash speed: no harm.
  cars[0]->speed = 0.01f;
  cars[0]->Action(ACT_STOP, 1, 0, 0);
  EXPECT_EQ(cars[0]->GetHp(), 98);
}

TEST_F(TrainMoveTest, CarsFollowTheHeadAlongTheRails) {
  Track(0, 500, 100, 0, 30);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon, kWagon}, 560.0f, 500.0f);
  ENGINE::SetTrainCommand(cars[1], kTrainDrive, nullptr, FarGoal(), nullptr);
  Frames(150);
  ASSERT_GT(cars[0]->GetX(), 700.0f);
  for (int i = 1; i < 3; ++i) {
    EXPECT_NEAR(cars[size_t(i) - 1]->GetX() - cars[size_t(i)]->GetX(), kCarLength, 1.5f);
    EXPECT_NEAR(cars[size_t(i)]->GetY(), 500.0f, 0.5f);
    EXPECT_EQ(cars[size_t(i)]->speed, cars[0]->speed);
  }
  EXPECT_FALSE(log_.Contains("rail 1"));
  EXPECT_FALSE(log_.Contains("rail 2"));
}

// A car put on a track of links shorter than itself, across a dot: its
// head and tail land on the links beyond the two dots nearest its middle, and
// the tail's link back from the head's dot is the one toward the tail's dot,
// found without a lost-link report, whichever way the car faces.
TEST_F(TrainMoveTest, ACarAcrossTwoDotsFindsTheLinkBackToItsTail) {
  // Dots 32 units apart down the map (48 units of track each), as the demo's
  // railway has them; a car of 40 made by a depot midway between two dots.
  Track(100, 16, 0, 32, 20);
  for (const int d : {128, 0}) {
    ENGINE* car = MakeCar(kWagon, 100.0f, 288.0f, DIRECTION(uint8_t(d)));
    ASSERT_NE(car->head.dot, nullptr) << d;
    ASSERT_NE(car->tail.dot, nullptr) << d;
    EXPECT_EQ(car->tail.dot, car->head.dot) << d;
    EXPECT_EQ(std::abs(ENGINE::FarDot(car->tail)->y - car->head.dot->y), 32) << d;
    EXPECT_NE(car->tail.link, car->head.link) << d;
    EXPECT_NEAR(car->GetX(), 100.0f, 0.01f) << d;
    EXPECT_FALSE(log_.Contains("rail 1")) << d;
    EXPECT_FALSE(log_.Contains("rail 2")) << d;
    car->Delete();
  }
}

TEST_F(TrainMoveTest, BrokenRailPositionsLeaveTheCarInPlace) {
  Track(0, 500, 100, 0, 6);
  ENGINE* car = MakeCar(kLoco, 230.0f, 500.0f, DIRECTION(64));
  const VECTOR3 at = car->GetCoor();
  R_DOT* lone = Dot(3000, 3000);
  car->tail.dot = lone;  // a dot without links
  car->tail.link = 0;
  car->CheckRails();
  EXPECT_TRUE(log_.Contains("рельсы неправильные link>nolink"));
  EXPECT_EQ(car->GetCoor().x, at.x);
  EXPECT_EQ(car->GetCoor().y, at.y);
}

}  // namespace
}  // namespace traintest
