// The train car and its chain: the per-train totals, placing a car on the
// rails, touching ends, reversing, coupling, the link check after loading
// and the events of destruction.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/map/map.h"
#include "engine/units/engine.h"
#include "tests/trains/train_fixture.h"

namespace traintest {
namespace {

R_POS Pos(R_DOT* from, R_DOT* to, int dist) {
  R_POS p;
  p.Set(from, dist, from->FindLink(to));
  return p;
}

using TrainInfoTest = TrainTest;

TEST_F(TrainInfoTest, TotalsOfATrain) {
  Track(0, 500, 100, 0, 8);
  const int stocked = AddWeapon(kCarLength, 2.0f, 0.0f, 0.0f, 40);
  AddCarType(40, stocked);  // a car with a limited stock
  const int unlimited = AddWeapon(kCarLength, 1.0f, 0.0f, 0.0f, UNIT::kUnlimitedAmmo);
  AddCarType(41, unlimited);
  AddCarType(kRepairCarType, stocked);  // a repair car's stock does not count
  const int slowPower = AddWeapon(kCarLength, 1.0f, 3.0f);
  AddCarType(42, slowPower, 0.05f);
  const int heavy = AddWeapon(kCarLength, 8.6f, 0.0f);
  AddCarType(43, heavy);

  struct Case {
    const char* name;
    std::vector<int> types;
    int maxSpeed;
    bool canMove;
    int ammoPercent;
  };
  // Speeds in thousandths: the slowest powered car, scaled by
  // (power - mass) / (power - powered mass), 0 below 5, 0 with no powered car.
  const Case cases[] = {
      {"no powered car", {kWagon, kWagon}, 0, false, 100},
      {"one locomotive", {kLoco}, 100, true, 100},
      {"locomotive and a wagon", {kLoco, kWagon}, 100 * 8 / 9, true, 100},
      {"slowest powered car leads the scale", {kLoco, 42}, 50, true, 100},
      {"power only matching the mass", {42, kWagon, kWagon}, 0, true, 100},
      {"scaled below 5 is 0", {kLoco, 43}, 0, true, 100},
      {"repair and unlimited cars have no stock", {kLoco, 41, kRepairCarType}, 100 * 6 / 9, true, 100},
      {"stocked car", {kLoco, 40}, 100 * 7 / 9, true, 100},
  };
  float y = 500.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCars();
    std::vector<ENGINE*> cars = MakeTrain(c.types, 560.0f, y);
    ASSERT_EQ(cars.front()->CountCars(), int(c.types.size()));
    TRAIN_INFO info(cars.back());
    EXPECT_EQ(info.car_count, int(c.types.size()));
    EXPECT_EQ(info.max_speed, c.maxSpeed);
    EXPECT_EQ(info.CanMove(), c.canMove);
    EXPECT_EQ(info.ammo_percent, c.ammoPercent);
  }
}

TEST_F(TrainInfoTest, AmmunitionPercentAveragesTheStockedCars) {
  Track(0, 500, 100, 0, 8);
  const int stocked = AddWeapon(kCarLength, 1.0f, 0.0f, 0.0f, 40);
  AddCarType(40, stocked);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, 40, 40}, 560.0f, 500.0f);
  cars[1]->ammo = 10 * UNIT::kAmmoScale;  // 25 %
  cars[2]->ammo = 40 * UNIT::kAmmoScale;  // 100 %
  TRAIN_INFO info(cars[0]);
  EXPECT_EQ(info.stock_cars, 2);
  EXPECT_EQ(info.stock_ammo, 50);
  EXPECT_EQ(info.stock_max_ammo, 80);
  EXPECT_EQ(info.ammo_percent, 62);
  EXPECT_EQ(info.GetAccel(), int(10.0f / 3.0f * 8.0f));
}

// Hit points and stocks a script set to the top of int add up whole.
TEST_F(TrainInfoTest, TotalsOfCarsAtTheTopOfIntAddUpWhole) {
  Track(0, 500, 100, 0, 8);
  const int stocked = AddWeapon(kCarLength, 1.0f, 0.0f, 0.0f, 40);
  VID* strong = AddCarType(44, stocked, 0.1f, nullptr, INT32_MAX);
  ASSERT_EQ(strong->GetPlayerMaxHp(0), INT32_MAX);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, 44, 44}, 560.0f, 500.0f);
  cars[1]->hp = cars[2]->hp = INT32_MAX;
  cars[1]->ammo = cars[2]->ammo = INT32_MAX;
  TRAIN_INFO info(cars[0]);
  EXPECT_EQ(info.max_hp, 100 + 2 * int64_t(INT32_MAX));
  EXPECT_EQ(info.hp, cars[0]->hp + 2 * int64_t(INT32_MAX));
  EXPECT_EQ(info.stock_ammo, 2 * int64_t(cars[1]->GetAmmo()));
  EXPECT_EQ(info.stock_max_ammo, 80);
}

TEST_F(TrainTest, PlacementAcrossAJunctionTakesTheLinkAlongTheCarOrLinkZero) {
  // A junction at (400, 500): link 0 west, link 1 east, link 2 north-east.
  std::vector<R_DOT*> line = Track(100, 500, 100, 0, 7);
  R_DOT* junction = line[3];
  R_DOT* branch = Dot(500, 400);
  junction->Link(branch);
  RailMap.BuildGrid();
  const int east = junction->links[1].dir.GetValue();
  const int branchDir = junction->links[2].dir.GetValue();
  ASSERT_GT(DIRECTION(100).Difference(DIRECTION(branchDir)), 20);
  struct Case {
    const char* name;
    int dir;
    R_DOT* ahead;  // the dot the car's head runs to
  };
  const Case cases[] = {
      {"along east", east, line[4]},
      {"within 20 of east", east + 15, line[4]},
      {"within 20 of the branch", branchDir - 12, branch},
      {"within 20 of the reverse of east", east + 128 + 10, line[2]},
      {"along nothing: link 0", 100, line[2]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetCars();
    ENGINE* car = MakeCar(kLoco, 400.0f, 500.0f, DIRECTION(c.dir));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->head.dot, junction);
    EXPECT_EQ(ENGINE::FarDot(car->head), c.ahead);
  }
}

TEST_F(TrainTest, PlacedCarStandsOnItsLinkFacingItsWay) {
  std::vector<R_DOT*> line = Track(100, 500, 100, 0, 6);
  ENGINE* car = MakeCar(kLoco, 360.0f, 500.0f, DIRECTION(64));
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->head.dot, line[2]);
  EXPECT_EQ(ENGINE::FarDot(car->head), line[3]);
  EXPECT_EQ(car->head.dist, 80);
  EXPECT_EQ(car->reversed, 0);
  EXPECT_NEAR(car->GetX(), 360.0f, 1.0f);
  EXPECT_NEAR(car->GetY(), 500.0f, 1.0f);
  EXPECT_EQ(car->GetDirection().GetValue(), 64);
  EXPECT_EQ(line[2]->occupant, car);
  // No dot near: the car keeps no rail position.
  ResetCars();
  RailMap.ResetForTests();
  ENGINE* lost = MakeCar(kLoco, 360.0f, 500.0f, DIRECTION(64));
  ASSERT_NE(lost, nullptr);
  EXPECT_EQ(lost->head.dot, nullptr);
  Frame();
  EXPECT_EQ(lost->GetX(), 360.0f);
}

TEST_F(TrainTest, TouchCodesByEnds) {
  std::vector<R_DOT*> d = Track(0, 500, 100, 0, 5);
  ENGINE* me = MakeCar(kWagon, 2000.0f, 2000.0f, DIRECTION(64));
  ENGINE* other = MakeCar(kWagon, 2000.0f, 2500.0f, DIRECTION(64));
  ASSERT_TRUE(me && other);
  // Both were put on the track's end and coupled: part them.
  me->prev_engine = me->next_engine = other->prev_engine = other->next_engine = nullptr;
  struct Case {
    const char* name;
    R_POS mh, mt, oh, ot;
    int loose, strict;
  };
  const Case cases[] = {
      {"head to head", Pos(d[1], d[2], 60), Pos(d[1], d[0], 20), Pos(d[2], d[1], 50), Pos(d[2], d[3], 30), 1, 1},
      {"head to tail", Pos(d[1], d[2], 60), Pos(d[1], d[0], 20), Pos(d[2], d[3], 30), Pos(d[2], d[1], 50), 2, 2},
      {"tail to head", Pos(d[1], d[0], 20), Pos(d[1], d[2], 60), Pos(d[2], d[1], 50), Pos(d[2], d[3], 30), 3, 3},
      {"tail to tail", Pos(d[1], d[0], 20), Pos(d[1], d[2], 60), Pos(d[2], d[3], 30), Pos(d[2], d[1], 50), 4, 4},
      {"ends just meeting", Pos(d[1], d[2], 50), Pos(d[1], d[0], 20), Pos(d[2], d[1], 50), Pos(d[2], d[3], 30), 1, 0},
      {"heads on one dot, other links", Pos(d[1], d[2], 10), Pos(d[1], d[0], 30), Pos(d[1], d[0], 10),
       Pos(d[0], d[1], 50), 100, 1},
      {"heads on one dot, one link", Pos(d[1], d[2], 10), Pos(d[1], d[0], 30), Pos(d[1], d[2], 5),
       Pos(d[0], d[1], 50), 100, 2},
      {"head on the other's tail dot", Pos(d[1], d[2], 10), Pos(d[2], d[3], 10), Pos(d[3], d[4], 10),
       Pos(d[1], d[0], 10), 200, 200},
      {"tail on the other's head dot", Pos(d[3], d[4], 10), Pos(d[1], d[0], 10), Pos(d[1], d[2], 10),
       Pos(d[2], d[3], 10), 300, 300},
      {"tail on the other's tail dot", Pos(d[3], d[4], 10), Pos(d[1], d[0], 10), Pos(d[4], d[3], 10),
       Pos(d[1], d[2], 10), 400, 400},
      {"apart", Pos(d[0], d[1], 10), Pos(d[0], d[1], 5), Pos(d[3], d[4], 10), Pos(d[3], d[4], 5), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    me->head = c.mh;
    me->tail = c.mt;
    other->head = c.oh;
    other->tail = c.ot;
    EXPECT_EQ(me->TouchCode(other, false), c.loose);
    EXPECT_EQ(me->TouchCode(other, true), c.strict);
  }
  EXPECT_EQ(me->TouchCode(nullptr, false), 0);
  EXPECT_EQ(me->TouchCode(me, false), 0);
}

TEST_F(TrainTest, CarsPlacedInARowCouple) {
  Track(0, 500, 100, 0, 10);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon, kWagon}, 560.0f, 500.0f);
  ASSERT_EQ(cars.size(), 3u);
  EXPECT_TRUE(cars[0]->IsHead());
  EXPECT_EQ(cars[0]->GetNextEngine(), cars[1]);
  EXPECT_EQ(cars[1]->GetPrevEngine(), cars[0]);
  EXPECT_EQ(cars[2]->GetPrevEngine(), cars[1]);
  EXPECT_TRUE(cars[2]->IsLast());
  EXPECT_EQ(cars[2]->GetFirst(), cars[0]);
  EXPECT_EQ(cars[0]->GetCar(2), cars[2]);
  EXPECT_EQ(cars[0]->GetCar(3), nullptr);
  EXPECT_TRUE(cars[1]->IsInTrain(cars[2]));
  EXPECT_FALSE(cars[1]->IsInTrain(nullptr));
  EXPECT_EQ(cars[2]->FindPullingCar(), cars[0]);
  EXPECT_FALSE(cars[2]->TrainLacksPower());
  EXPECT_EQ(cars[0]->Action(ENGINE::ACT_GET_LAST, 0, 0, 0), cars[2]->GetId());
  EXPECT_EQ(cars[2]->Action(ENGINE::ACT_GET_HEAD, 0, 0, 0), cars[0]->GetId());
  EXPECT_EQ(cars[2]->Action(ENGINE::ACT_IS_IN_TRAIN, cars[0]->GetId(), 0, 0), 1);
  EXPECT_EQ(cars[0]->Action(ENGINE::ACT_CAN_PULL, 0, 0, 0), 1);
  EXPECT_EQ(cars[1]->Action(ENGINE::ACT_CAN_PULL, 0, 0, 0), 0);
  // Each car's head meets the tail of the car ahead.
  for (int i = 1; i < 3; ++i) {
    R_POS seen = cars[size_t(i) - 1]->tail.Reversed();
    EXPECT_EQ(cars[size_t(i)]->head.dot, seen.dot);
    EXPECT_EQ(cars[size_t(i)]->head.dist, seen.dist);
    EXPECT_NEAR(cars[size_t(i)]->GetX(), 560.0f - 40.0f * float(i), 1.0f);
  }
}

TEST_F(TrainTest, ReversingASingleCarNegatesOnlyItsTarget) {
  Track(0, 500, 100, 0, 10);
  ENGINE* car = MakeCar(kLoco, 560.0f, 500.0f, DIRECTION(64));
  car->speed = 0.05f;
  car->target_speed = 0.1f;
  car->accel = 40;
  const R_POS head = car->head, tail = car->tail;
  car->ReverseTrain();
  EXPECT_EQ(car->speed, 0.05f);
  EXPECT_EQ(car->target_speed, -0.1f);
  EXPECT_EQ(car->accel, 40);
  EXPECT_EQ(car->reversed, 1);
  EXPECT_EQ(car->head.dot, tail.dot);
  EXPECT_EQ(car->tail.dot, head.dot);
}

TEST_F(TrainTest, ReversingATrainHandsTheRunToTheNewHead) {
  Track(0, 500, 100, 0, 10);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon, kWagon}, 560.0f, 500.0f);
  ENGINE* head = cars[0];
  head->flags |= SF_MOVING;
  head->speed = 0.07f;
  head->accel = 30;
  head->target_speed = 0.1f;
  head->path.length = 5;
  cars[2]->path.length = 0;
  head->ReverseTrain();
  EXPECT_TRUE(cars[2]->IsHead());
  EXPECT_TRUE(cars[0]->IsLast());
  EXPECT_EQ(cars[2]->GetNextEngine(), cars[1]);
  EXPECT_TRUE(cars[2]->flags & SF_MOVING);
  EXPECT_EQ(cars[2]->speed, 0.07f);
  EXPECT_EQ(cars[2]->accel, 30);
  EXPECT_EQ(cars[2]->target_speed, -0.1f);
  EXPECT_EQ(head->path.length, 0);
  for (ENGINE* c : cars) EXPECT_EQ(c->reversed, 1);
}

// A rail link that goes takes with it only the planned routes that take it:
// a train whose route runs over the link loses its route; a train on another
// track keeps its own, also where the removal moved one of the links its
// route takes to another index at a dot.
TEST_F(TrainTest, ARemovedLinkDropsOnlyTheRoutesThatTakeIt) {
  // Track B's dot at x 800 gets a spur before its track links: the spur is
  // that dot's link 0, so removing it moves the dot's last link (on to x
  // 900) into slot 0.
  R_DOT* spur = Dot(800, 1100);
  Dot(800, 900)->Link(spur);
  std::vector<R_DOT*> a = Track(0, 500, 100, 0, 12);
  std::vector<R_DOT*> b = Track(0, 900, 100, 0, 12);
  ASSERT_EQ(b[8]->FindLink(spur), 0);
  ENGINE* first = MakeCar(kLoco, 260.0f, 500.0f, DIRECTION(64));
  ENGINE* second = MakeCar(kLoco, 260.0f, 900.0f, DIRECTION(64));
  ASSERT_TRUE(first && second);
  // Each route runs from the dot ahead of the head to the end of its track,
  // written where the route search writes it.
  auto plan = [](ENGINE* car, const std::vector<R_DOT*>& track) {
    R_DOT* d = ENGINE::FarDot(car->head);
    EXPECT_NE(d, nullptr);
    RAIL_PATH& path = *car->GetPath();
    path.length = 0;
    size_t i = size_t(std::find(track.begin(), track.end(), d) - track.begin());
    for (; d && i + 1 < track.size(); ++i) {
      path.steps[path.length++] = uint8_t(d->FindLink(track[i + 1]));
      d = track[i + 1];
    }
  };
  // The dots a route passes, from the dot ahead of the head.
  auto walk = [](ENGINE* car) {
    std::vector<R_DOT*> dots;
    R_DOT* d = ENGINE::FarDot(car->head);
    for (int i = 0; d && i < car->path.length; ++i) {
      const int j = car->path.steps[i];
      if (j >= d->link_count) return std::vector<R_DOT*>();
      d = d->links[j].to;
      dots.push_back(d);
    }
    return dots;
  };
  plan(first, a);
  plan(second, b);
  const std::vector<R_DOT*> secondRoute = walk(second);
  ASSERT_GE(secondRoute.size(), 8u);
  ASSERT_EQ(secondRoute.back(), b.back());
  ASSERT_EQ(walk(first).back(), a.back());

  // The end of track A goes: the first train's route took its last link.
  a.back()->Release();
  EXPECT_EQ(first->path.length, 0);
  EXPECT_EQ(walk(second), secondRoute);

  // The spur goes: the second train's route takes the link that moved.
  const int steps = second->path.length;
  spur->Release();
  EXPECT_EQ(b[8]->FindLink(b[9]), 0);
  EXPECT_EQ(second->path.length, steps);
  EXPECT_EQ(walk(second), secondRoute);

  // A link of its own route goes: now it loses it too.
  b.back()->Release();
  EXPECT_EQ(second->path.length, 0);
  EXPECT_NE(ENGINE::FarDot(first->head), nullptr) << "the cars stay on the rails";
  EXPECT_NE(ENGINE::FarDot(second->head), nullptr);
}

TEST_F(TrainTest, TrainsOfOtherSidesLinkAsEnemiesAndStop) {
  Track(0, 500, 100, 0, 12);
  ENGINE* standing = MakeCar(kWagon, 700.0f, 500.0f, DIRECTION(64), 1);
  ENGINE* coming = MakeCar(kLoco, 400.0f, 500.0f, DIRECTION(64), 0);
  ASSERT_TRUE(standing && coming);
  ENGINE::SetTrainCommand(coming, kTrainCouple, standing, nullptr, nullptr);
  EXPECT_EQ(coming->GetCommand(), kTrainCouple);
  for (int i = 0; i < 400 && coming->IsSingle(); ++i) Frame();
  ASSERT_TRUE(coming->IsInTrain(standing));
  EXPECT_EQ(coming->GetCommand(), kTrainStop);
  EXPECT_EQ(standing->GetCommand(), kTrainStop);
  EXPECT_FALSE(coming->flags & SF_MOVING);
  EXPECT_TRUE(coming->GetAnimation() == ENGINE::kAniCoupled || standing->GetAnimation() == ENGINE::kAniCoupled);
  EXPECT_EQ(EventCount(kEventEnemyLinked), 1);
  EXPECT_TRUE(FiredWith(kEventEnemyLinked, standing));  // the side-1 car
}

TEST_F(TrainTest, CouplingOntoACarInsideItsTrainIsRefused) {
  std::vector<R_DOT*> d = Track(0, 500, 100, 0, 10);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon, kWagon}, 460.0f, 500.0f);
  ENGINE* single = MakeCar(kLoco, 860.0f, 500.0f, DIRECTION(64));
  ASSERT_TRUE(single->IsSingle());
  // The single car's head stands on the dot of the middle car's tail, and
  // both are held: they may couple, but the middle car sits inside its
  // train.
  single->head = Pos(cars[1]->tail.dot, ENGINE::FarDot(cars[1]->tail), 5);
  single->tail = Pos(d[8], d[9], 5);
  single->head.dot->occupant = cars[1];
  single->held = 1;
  cars[1]->held = 1;
  R_POS pos = single->head;
  float v = 0.05f;
  EXPECT_TRUE(single->Couple(pos, v));
  EXPECT_TRUE(log_.Contains("can't link"));
  EXPECT_TRUE(single->IsSingle());
  EXPECT_EQ(single->GetCommand(), kTrainStop);
}

TEST_F(TrainTest, LinkCheckMendsOneSidedLinks) {
  Track(0, 500, 100, 0, 10);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon, kWagon}, 560.0f, 500.0f);
  cars[0]->next_engine = nullptr;  // the head forgot the car behind it
  cars[2]->prev_engine = nullptr;  // the last car forgot the car ahead
  cars[1]->CheckLinks();
  EXPECT_EQ(cars[0]->GetNextEngine(), cars[1]);
  EXPECT_EQ(cars[2]->GetPrevEngine(), cars[1]);
  EXPECT_TRUE(log_.Contains("PrevEngine->NextEngine!=this"));
  EXPECT_TRUE(log_.Contains("NextEngine->PrevEngine!=this"));
  EXPECT_TRUE(log_.Contains("ENGINE " + std::to_string(kLoco)));
}

// A car whose car ahead names another car behind it (a load's links before
// their check) is planned with its train's head, and a cut of the car
// behind the head leaves it planned whole.
TEST_F(TrainTest, ACarItsHeadDoesNotLeadToIsPlannedWithItsHead) {
  Track(0, 500, 100, 0, 10);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon, kWagon}, 560.0f, 500.0f);
  cars[1]->next_engine = nullptr;  // the middle car forgot the last one
  cars[2]->UpdateAccel();
  EXPECT_EQ(cars[0]->accel, TRAIN_INFO(cars[0]).GetAccel());
  cars[1]->Delete();
  cars[2]->UpdateAccel();
  EXPECT_TRUE(cars[2]->IsHead());
  EXPECT_EQ(cars[2]->accel, TRAIN_INFO(cars[2]).GetAccel());
  EXPECT_EQ(cars[0]->accel, TRAIN_INFO(cars[0]).GetAccel());
}

// Saved neighbours that close into a ring (one car named on both sides, or a
// loop of three) are opened before the checked car, so the train has a head
// and walks along it end.
TEST_F(TrainTest, LinkCheckOpensRings) {
  Track(0, 500, 100, 0, 10);
  std::vector<ENGINE*> pair = MakeTrain({kLoco, kWagon}, 560.0f, 500.0f);
  pair[0]->prev_engine = pair[1];
  pair[0]->CheckLinks();
  EXPECT_FALSE(pair[0]->ChainIsRing());
  EXPECT_EQ(pair[0]->GetFirst(), pair[0]);
  EXPECT_EQ(pair[0]->CountCars(), 2);
  EXPECT_TRUE(log_.Contains("train closes on itself"));

  std::vector<ENGINE*> three = MakeTrain({kLoco, kWagon, kWagon}, 860.0f, 500.0f);
  three[0]->prev_engine = three[2];
  three[2]->next_engine = three[0];
  three[1]->CheckLinks();
  EXPECT_FALSE(three[1]->ChainIsRing());
  EXPECT_EQ(three[1]->GetFirst()->GetLast()->GetNextEngine(), nullptr);
  EXPECT_EQ(three[1]->CountCars(), 3);
}

TEST_F(TrainTest, DestructionEventsByCase) {
  Track(0, 500, 100, 0, 12);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon, kWagon}, 760.0f, 500.0f);
  // A middle car: the train splits.
  const int32_t middle = cars[1]->GetId();
  cars[1]->Delete();
  EXPECT_EQ(EventCount(kEventUnitDestroy), 1);
  EXPECT_EQ(EventCount(kEventTrainSplit), 1);
  EXPECT_TRUE(FiredWith(kEventTrainSplit, cars[0]));
  EXPECT_EQ(EventCount(kEventTrainDestroy), 0);
  EXPECT_EQ(EventCount(kEventTrainDestroyPower), 0);
  EXPECT_TRUE(cars[0]->IsSingle());
  EXPECT_TRUE(cars[2]->IsSingle());
  (void)middle;
  // The locomotive, now single: it could pull and was single.
  world_.scriptCalls.clear();
  cars[0]->Delete();
  EXPECT_EQ(EventCount(kEventTrainDestroyPower), 1);
  EXPECT_EQ(EventCount(kEventTrainDestroy), 1);
  EXPECT_EQ(EventCount(kEventTrainSplit), 0);
  // A freshly built last car hands "TrainCreated" to a car of its run.
  world_.scriptCalls.clear();
  ENGINE* mate = MakeCar(kWagon, 1060.0f, 500.0f, DIRECTION(64));
  mate->train_number = 7;
  cars[2]->train_number = 7;
  cars[2]->train_complete = 1;
  cars[2]->Delete();
  EXPECT_TRUE(FiredWith(kEventTrainCreated, mate));
}

TEST_F(TrainTest, DestructionClearsEveryPointerToTheCar) {
  Track(0, 500, 100, 0, 10);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon, kWagon}, 560.0f, 500.0f);
  // A broken mirror: the last car names the head as the car ahead.
  cars[2]->prev_engine = cars[0];
  cars[0]->Delete();
  EXPECT_EQ(cars[2]->GetPrevEngine(), nullptr);
  EXPECT_EQ(cars[1]->GetPrevEngine(), nullptr);
  EXPECT_TRUE(log_.Contains("next_engine->prev_engine==this") || cars[1]->IsHead());
}

TEST_F(TrainTest, HidingUnlinksAndShowingRelinks) {
  Track(0, 500, 100, 0, 10);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon, kWagon}, 560.0f, 500.0f);
  cars[1]->Action(ENGINE::ACT_HIDE, 0, 0, 0);
  EXPECT_EQ(cars[0]->GetNextEngine(), nullptr);
  EXPECT_EQ(cars[2]->GetPrevEngine(), nullptr);
  EXPECT_NE(cars[1]->head.dot->occupant, cars[1]);
  cars[1]->Action(ENGINE::ACT_SHOW, 0, 0, 0);
  EXPECT_EQ(cars[0]->GetNextEngine(), cars[1]);
  EXPECT_EQ(cars[2]->GetPrevEngine(), cars[1]);
  EXPECT_EQ(cars[1]->head.dot->occupant, cars[1]);
}

TEST_F(TrainTest, UncouplingSplitsTheTrain) {
  Track(0, 500, 100, 0, 12);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon, kWagon}, 760.0f, 500.0f);
  cars[0]->Uncouple(cars[1]);
  EXPECT_EQ(cars[1]->GetNextEngine(), nullptr);
  EXPECT_EQ(cars[2]->GetPrevEngine(), nullptr);
  EXPECT_TRUE(sound_.Played(kSfxUncouple));
  // The standing rear part turned about and got a nudge.
  EXPECT_TRUE(cars[2]->IsHead());
  EXPECT_EQ(cars[2]->reversed, 1);
  EXPECT_NE(cars[2]->speed, 0.0f);
  EXPECT_NE(cars[0]->speed, 0.0f);
  // A car that is not in the train.
  ENGINE* stranger = MakeCar(kWagon, 2000.0f, 2000.0f, DIRECTION(64));
  cars[0]->Uncouple(stranger);
  EXPECT_TRUE(log_.Contains("не найден вагон для отцепления"));
  // Splitting at a point cuts toward the nearer neighbour.
  cars[1]->SplitAtPoint(800.0f, 500.0f);
  EXPECT_TRUE(cars[0]->IsSingle());
}

TEST_F(TrainTest, BehaveWordsOverTheTrain) {
  Track(0, 500, 100, 0, 10);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kArmedWagon}, 560.0f, 500.0f);
  struct Case {
    int value, loco, armed;
  };
  // The locomotive has no ammunition (5 or less), the armed wagon 10.
  const Case cases[] = {{1, 0, 0}, {2, 0, 1}, {3, 17, 17}, {4, 2, 3}, {5, 19, 19}, {0, 1, 1}};
  for (const Case& c : cases) {
    cars[1]->Action(ENGINE::ACT_SET_TRAIN_BEHAVE, c.value, 0, 0);
    EXPECT_EQ(cars[0]->GetBehave(), c.loco) << c.value;
    EXPECT_EQ(cars[1]->GetBehave(), c.armed) << c.value;
  }
}

}  // namespace
}  // namespace traintest
