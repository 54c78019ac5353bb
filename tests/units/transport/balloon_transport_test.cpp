// Transport balloons on the test map: fetching and boarding train cars of
// their own type and side, setting them down at the goal, keeping or giving
// up a goal while empty, and reloading while carrying.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/foundation/game_clock.h"
#include "engine/units/rail_graph.h"
#include "engine/world/sprite_ids.h"
#include "tests/units/transport/transport_map.h"

namespace gwtest {
namespace {

class BalloonMapTest : public TransportMap {
 protected:
  // The clock starts at 10340, which is 100 ms past a multiple of 1024. The next multiples, 11264,
  // 12288 and 13312, are where claims are cleared and reloads happen.
  BalloonMapTest() { clock_.Set(10 * 1024 + 100); }

  // A balloon hanging on a car with its hook, the car claimed as a fetched
  // car is until its set-down.
  BALLOON* Carrying(ENGINE* car, bool withHook = true) {
    // The balloon is made at 12, the height at which it hangs over its car, so it can be boarded
    // without flying a descent first.
    BALLOON* b = MakeBalloon(VECTOR3(car->GetX(), car->GetY(), 12.0f));
    Board(b, car, withHook);
    EXPECT_EQ(b->GetParent(), car);
    car->SetClaimed(true);
    b->stepTime = GameClock;
    return b;
  }
};

TEST_F(BalloonMapTest, TwoBalloonsFetchAndBoardTwoCarsOfTheirOwnTypeAndSide) {
  struct Foreign {
    const char* name;
    int type;
    int side;
  } foreigners[] = {{"a car of another balloon type", kForeignCarType, 0}, {"a car of another side", kCarType, 1}};
  for (const Foreign& foreign : foreigners) {
    SCOPED_TRACE(foreign.name);
    ENGINE* a = MakeCar(600.0f);
    ENGINE* foreignCar = MakeCar(660.0f, foreign.type, foreign.side);
    ENGINE* b = MakeCar(1000.0f);
    ASSERT_TRUE(a && foreignCar && b);
    for (ENGINE* car : {a, foreignCar, b}) EXPECT_TRUE(car->IsClaimed()) << "cars start claimed";
    // Only type 35 has its claim cleared, once the clock passes a multiple
    // of 1024 ms.
    Frames(52, 20);
    EXPECT_FALSE(a->IsClaimed());
    EXPECT_FALSE(b->IsClaimed());
    EXPECT_EQ(foreignCar->IsClaimed(), foreign.type != kCarType);
    // The foreign car is freed here so that only its type or side keeps it out.
    foreignCar->SetClaimed(false);
    // The foreign car is the nearest to the first balloon.
    BALLOON* first = MakeBalloon(VECTOR3(660.0f, 1400.0f, kFlight));
    BALLOON* second = MakeBalloon(VECTOR3(980.0f, 1400.0f, kFlight));
    ASSERT_TRUE(first && second);
    // The goals are checked in each frame and not just at the end, so even a short-lived choice of
    // the foreign car fails. 1500 frames give the balloons 30 seconds of game time to board.
    for (int f = 0; f < 1500 && !(first->IsLinked() && second->IsLinked()); ++f) {
      Frame(20);
      for (BALLOON* balloon : {first, second})
        ASSERT_TRUE(balloon->GetGoal() == nullptr || balloon->GetGoal() == a || balloon->GetGoal() == b)
            << "frame " << f;
    }
    ASSERT_TRUE(first->IsLinked());
    ASSERT_TRUE(second->IsLinked());
    EXPECT_EQ(first->GetParent(), a);
    EXPECT_EQ(second->GetParent(), b);
    EXPECT_EQ(a->GetLink(), first);
    EXPECT_EQ(b->GetLink(), second);
    EXPECT_EQ(foreignCar->GetLink(), nullptr);
    // Carried, each turns with its car and stands.
    Frames(5, 20);
    for (BALLOON* balloon : {first, second}) {
      EXPECT_EQ(balloon->GetDirection(), balloon->GetParent()->GetDirection());
      EXPECT_EQ(balloon->GetAnimation(), ANI_STAND);
    }
    // The next case places its cars at the same spots on the rail, so the map has to be emptied
    // first.
    ClearMap();
  }
}

TEST_F(BalloonMapTest, PassengersAreChosenByTheirPlainDistance) {
  // A second rail along y = 1435: a car there 75 across and 65 along from
  // the balloon is nearer than one straight 100 away, though the
  // approximate distance says otherwise.
  R_DOT* last = nullptr;
  // The dots stand 64 apart from x 900 to 1284, each linked to the one before it, and the grid is
  // built once the whole rail exists.
  for (int x = 900; x <= 1300; x += 64) {
    R_DOT* d = RailMap.CreateDot(float(x), 1435.0f, 0.0f);
    if (last) last->Link(d);
    last = d;
  }
  RailMap.BuildGrid();
  ENGINE* straight = MakeCar(1000.0f);
  SPRITE_CREATE_PARAMS& p = SpriteCreateRecord();
  // The side is no argument of CreateSprite. It is written into the shared creation record
  // beforehand, so it must be set again after other cars were made.
  p.side = 0;
  ENGINE* across = ENGINE::AsEngine(world_.CreateSprite(world_.GetVid(kCarType), VECTOR3(1075.0f, 1435.0f, 0.0f),
                                                        DIRECTION(64), nullptr));
  ASSERT_TRUE(straight && across);
  if (across->GetLink()) across->GetLink()->Delete();
  BALLOON* b = MakeBalloon(VECTOR3(1000.0f, 1500.0f, kFlight));
  // The true distance to the car across is the root of 75² + 65², about 99.2, against 100 for the
  // straight one. These two checks guard the setup: if both measures agreed, the choice below
  // would prove nothing.
  ASSERT_LT(b->DistanceExact(across), b->DistanceExact(straight));
  ASSERT_GT(b->DistanceTo(across), b->DistanceTo(straight));
  // Cars start claimed and PickPassenger passes over claimed ones, so both must be freed before
  // the balloon can choose between them.
  for (ENGINE* car : {straight, across}) car->SetClaimed(false);
  b->PickPassenger();
  EXPECT_EQ(b->GetGoal(), across);
  EXPECT_EQ(b->GetCommand(), CMD_GOTO);
  EXPECT_TRUE(across->IsClaimed());
  EXPECT_FALSE(straight->IsClaimed());
}

struct SetDown {
  const char* name;
  float distance;  // from the car to the goal along the rail
  int timer;       // the car's command timer
  int command;     // the balloon's
  int carCommand;  // the car's, with the balloon's goal; 0 none
  bool setDown;
};

TEST_F(BalloonMapTest, SetDownByDistanceTimerAndCommand) {
  // The distance limit lies between 59 and 61. The other refusing rows use 50, well within it, so
  // that only the timer or the car's own command can be what holds the balloon back.
  const SetDown cases[] = {
      {"within the distance", 50.0f, 0, CMD_GOTO, 0, true},
      {"just within", 59.0f, 0, CMD_ATTACK, 0, true},
      {"beyond the distance", 61.0f, 0, CMD_GOTO, 0, false},
      {"its timer runs", 50.0f, 100, CMD_GOTO, 0, false},
      {"the car couples to the goal", 50.0f, 0, CMD_GOTO, BALLOON::kCmdCouple, false},
      {"the car runs into the goal", 50.0f, 0, CMD_GOTO, BALLOON::kCmdRam, false},
      {"the car drives to it", 50.0f, 0, CMD_GOTO, 23, true},
      {"a drop that turns into an attack", 50.0f, 0, BALLOON::kCmdDropAndAttack, 0, true},
  };
  for (const SetDown& c : cases) {
    SCOPED_TRACE(c.name);
    ENGINE* car = MakeCar(1000.0f);
    SPRITE* goal = MakeObject(kStatueType, VECTOR3(car->GetX() + c.distance, car->GetY(), 0.0f));
    BALLOON* b = Carrying(car);
    SPRITE* hook = b->GetLink();
    ASSERT_NE(hook, nullptr);
    // The number is kept because the hook may be deleted by Behave. Its pointer could then no
    // longer be followed, while looking up the number simply finds nothing.
    const int32_t hookId = hook->GetId();
    b->SetCommand(c.command, goal);
    if (c.carCommand) car->SetCommand(c.carCommand, goal);
    car->SetTimer(c.timer);
    // Direction and moving flag are given values that Behave should change: a balloon that stays
    // turns with its car, and one that leaves loses the flag while it rises.
    b->SetDirection(DIRECTION(0));
    b->flags |= SF_MOVING;
    b->Behave();
    if (c.setDown) {
      EXPECT_FALSE(b->IsLinked());
      EXPECT_EQ(car->GetLink(), nullptr);
      EXPECT_FALSE(car->IsClaimed());
      EXPECT_EQ(SpriteFromId(hookId), nullptr) << "the hook is deleted";
      EXPECT_EQ(b->GetAnimation(), ANI_GO);
      EXPECT_FALSE(b->flags & SF_MOVING);
      EXPECT_EQ(b->lift_state, BALLOON::kRising);
      // Only the drop command starts an attack run, and it keeps its goal. A plain CMD_ATTACK, as
      // in the row at 59, sets the car down and leaves attack_run at 0.
      if (c.command == BALLOON::kCmdDropAndAttack) {
        EXPECT_EQ(b->GetCommand(), CMD_ATTACK);
        EXPECT_EQ(b->GetGoal(), goal);
        EXPECT_EQ(b->attack_run, 1);
      } else {
        EXPECT_EQ(b->GetCommand(), c.command);
        EXPECT_EQ(b->attack_run, 0);
      }
    } else {
      EXPECT_EQ(b->GetParent(), car);
      EXPECT_EQ(car->GetLink(), b);
      EXPECT_TRUE(car->IsClaimed());
      EXPECT_EQ(SpriteFromId(hookId), hook);
      EXPECT_EQ(b->GetDirection(), car->GetDirection()) << "it turns with its car";
      EXPECT_EQ(b->GetAnimation(), ANI_STAND);
    }
    ClearMap();
  }
}

TEST_F(BalloonMapTest, APointGoalStopsTheCarAndTheBalloonMakesForThePoint) {
  ENGINE* car = MakeCar(1000.0f);
  BALLOON* b = Carrying(car, false);
  // The car gets a command and a goal of its own so that the checks below can show the set-down
  // clearing both.
  car->SetCommand(CMD_GOTO, car);
  b->CommandPoint(CMD_GOTO, VECTOR3(1030.0f, 1600.0f, 0.0f));
  // An order to a point is held as a goal sprite of the empty type. After the set-down the balloon
  // keeps the coordinates but its command changes from CMD_GOTO to CMD_ATTACK.
  ASSERT_EQ(b->GetGoal()->GetVid(), &EmptyVid);
  b->Behave();
  EXPECT_FALSE(b->IsLinked());
  EXPECT_EQ(car->GetCommand(), CMD_NONE);
  EXPECT_EQ(car->GetGoal(), nullptr);
  ASSERT_NE(b->GetGoal(), nullptr);
  EXPECT_EQ(b->GetCommand(), CMD_ATTACK);
  EXPECT_FLOAT_EQ(b->GetGoal()->GetX(), 1030.0f);
  EXPECT_FLOAT_EQ(b->GetGoal()->GetY(), 1600.0f);
}

TEST_F(BalloonMapTest, WithoutAHookNothingElseOfTheChainIsDeleted) {
  // With no child type for ANI_OPEN the car's type names no hook, so the set-down must not take
  // whatever hangs below the balloon for one.
  world_.GetVid(kCarType)->ChildVidPtr[ANI_OPEN] = nullptr;
  ENGINE* car = MakeCar(1000.0f);
  SPRITE* goal = MakeObject(kStatueType, VECTOR3(car->GetX() + 10.0f, car->GetY(), 0.0f));
  BALLOON* b = Carrying(car);
  SPRITE* hook = b->GetLink();
  const int32_t hookId = hook->GetId();
  b->SetCommand(CMD_GOTO, goal);
  b->Behave();
  EXPECT_FALSE(b->IsLinked());
  EXPECT_EQ(SpriteFromId(hookId), hook);
  EXPECT_EQ(b->GetLink(), hook) << "what hangs on the balloon leaves with it";
}

TEST_F(BalloonMapTest, AnEmptyBalloonKeepsOrGivesUpItsGoal) {
  // Ammunition lets an empty balloon keep either goal. Without it only a passenger it can pick is
  // worth keeping, and the statue is dropped for the free car within the same Behave call.
  struct Case {
    const char* name;
    bool ammo;
    bool pickable;  // the goal is a free car of its type, else a statue
    bool kept;
  } cases[] = {
      {"with ammunition any goal", true, false, true},
      {"with ammunition a car", true, true, true},
      {"without ammunition a car", false, true, true},
      {"without ammunition a statue", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ENGINE* car = MakeCar(1000.0f);
    car->SetClaimed(false);
    SPRITE* statue = MakeObject(kStatueType, VECTOR3(500.0f, 500.0f, 0.0f));
    // The balloon stands far from both the car and the statue, so no descent starts and only the
    // choice of goal is seen.
    BALLOON* b = MakeBalloon(VECTOR3(300.0f, 300.0f, kFlight));
    b->ammo = c.ammo ? 3 * UNIT::kAmmoScale : 0;
    SPRITE* goal = c.pickable ? static_cast<SPRITE*>(car) : statue;
    b->SetGoalUnit(CMD_GOTO, goal);
    b->Behave();
    if (c.kept) {
      EXPECT_EQ(b->GetGoal(), goal);
    } else {
      // Given up, and the free car is fetched in its place.
      EXPECT_EQ(b->GetGoal(), car);
      EXPECT_TRUE(car->IsClaimed());
    }
    ClearMap();
  }
}

TEST_F(BalloonMapTest, AGoalThatAnotherBalloonBoardedIsGivenUp) {
  ENGINE* car = MakeCar(1000.0f);
  ENGINE* spare = MakeCar(1400.0f);
  spare->SetClaimed(false);
  BALLOON* late = MakeBalloon(VECTOR3(900.0f, 1500.0f, kFlight));
  // Ammunition is given so that its lack cannot be the reason for dropping the goal. What counts
  // is that the car now carries another balloon.
  late->ammo = 3 * UNIT::kAmmoScale;
  late->SetGoalUnit(CMD_GOTO, car);
  Carrying(car);
  late->Behave();
  EXPECT_EQ(late->GetGoal(), spare);
  EXPECT_EQ(late->GetCommand(), CMD_GOTO);
  EXPECT_TRUE(spare->IsClaimed());
}

TEST_F(BalloonMapTest, AtAPickableGoalItStartsToDescend) {
  ENGINE* car = MakeCar(1000.0f);
  // An offset of 5 on each axis is within the reach that counts as being at the goal, so a single
  // Behave both starts the descent and moves the balloon exactly over the car.
  BALLOON* b = MakeBalloon(VECTOR3(car->GetX() + 5.0f, car->GetY() - 5.0f, kFlight));
  b->ammo = 3 * UNIT::kAmmoScale;
  b->SetGoalUnit(CMD_GOTO, car);
  b->Behave();
  EXPECT_EQ(b->lift_state, BALLOON::kDescending);
  EXPECT_FLOAT_EQ(b->GetSpeedZ(), -kClimb) << "the height step ran at once";
  EXPECT_FLOAT_EQ(b->GetX(), car->GetX()) << "placed over the car";
  // Not at the goal, or on another command: it flies on.
  for (int command : {CMD_GOTO, CMD_ATTACK}) {
    // Each of the two balloons fails one condition only: the first has the right command but is 50
    // away, the second is 5 away but on an attack.
    BALLOON* other = MakeBalloon(VECTOR3(car->GetX() + (command == CMD_GOTO ? 50.0f : 5.0f), car->GetY(), kFlight));
    other->ammo = 3 * UNIT::kAmmoScale;
    other->SetCommand(command, car);
    other->Behave();
    EXPECT_EQ(other->lift_state, BALLOON::kCruising) << command;
  }
}

TEST_F(BalloonMapTest, ACarryingBalloonReloadsOncePerWindow) {
  ENGINE* car = MakeCar(1000.0f);
  BALLOON* b = Carrying(car, false);
  // From 0 the ammunition goes 2, 4, 6 over three windows and stays below the limit of 8, so the
  // limit cannot hide a reload.
  b->ammo = 0;
  // Eight at most; a quarter of it per reload.
  std::set<int> seen;
  int last = 0, reloads = 0;
  const int32_t start = GameClock;
  // The loop runs 3 x 1024 ms in steps of 100. Ten or so frames fall into each window, and only
  // one of them may reload.
  while (GameClock < start + 3 * 1024) {
    Frame(100);
    if (b->GetAmmo() != last) {
      ++reloads;
      EXPECT_EQ(b->GetAmmo() - last, 2);
      last = b->GetAmmo();
    }
  }
  EXPECT_EQ(reloads, 3);
  EXPECT_FALSE(log_.Contains("balloon reload divisor"));
}

TEST_F(BalloonMapTest, ADivisorOfZeroReloadsNothingAndIsReportedOnce) {
  for (int divisor : {0, -2}) {
    SCOPED_TRACE(divisor);
    LoadTransportFile(divisor);
    ENGINE* car = MakeCar(1000.0f);
    BALLOON* b = Carrying(car, false);
    b->ammo = 0;
    // The log keeps messages from the earlier case, so the count is compared with its value
    // before. Loading the file again allows one new report.
    const int before = log_.Count("balloon reload divisor");
    // 4000 ms cover at least three windows, so one report shows that it is not repeated each time
    // a reload is due.
    Frames(40, 100);
    EXPECT_EQ(b->GetAmmo(), 0);
    EXPECT_EQ(log_.Count("balloon reload divisor"), before + 1);
    ClearMap();
  }
}

}  // namespace
}  // namespace gwtest
