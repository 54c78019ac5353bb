// Planes holding their height and taking move orders; balloons choosing,
// claiming, descending onto and boarding passengers, and ending attack runs.
#include <gtest/gtest.h>

#include "engine/units/balloon.h"
#include "engine/units/plane.h"
#include "tests/units/units_fixture.h"

namespace gwtest {
namespace {

// These numbers are keys for world_.AddVid, so they must differ from one another. The balloon
// number appears twice, once as a type of its own and once as the LinkVid of both passenger types,
// and the two uses must agree.
constexpr int kPlaneType = 40;
constexpr int kBalloonType = 41;
constexpr int kCarType = 42;
constexpr int kWalkerType = 43;  // a plain unit that names the balloon as its link type
// Height is in units above the ground and speed in units per millisecond: at 0.05 a step of 100 ms
// moves a plane by 5 units, which is the 50 to 55 checked in the MoveZ test.
constexpr float kFlight = 100.0f;
constexpr float kClimb = 0.05f;

// A passenger that keeps the claimed mark, as train cars do.
class ClaimingCar : public UNIT {
 public:
  using UNIT::UNIT;
  // The base UNIT keeps no such mark, as the walker test shows: there IsClaimed stays false after
  // a balloon has picked the unit. Tests about claiming therefore need this class.
  bool IsClaimed() const override { return claimed; }
  void SetClaimed(bool on) override { claimed = on; }
  bool claimed = false;
};

class PlaneTest : public UnitTest {
 protected:
  PlaneTest() {
    // The outer lambda returns one that sets up a type. It captures cls by value because the inner
    // lambda is still called after the outer one has returned.
    auto flying = [](int cls) { return [cls](VID& v) { SetFlying(v, cls, kFlight, kClimb); }; };
    world_.AddVid(kPlaneType, flying(B_AVIA));
    // The balloon type must be registered before the two passenger types, since their setup lambda
    // copies balloonVid_ into LinkVidPtr.
    balloonVid_ = world_.AddVid(kBalloonType, flying(B_BALLOON));
    auto passenger = [this](VID& v) {
      v.SpriteClass = B_UNIT;
      v.SpriteType = U_UNIT;
      v.MaxHp = 100;
      v.LinkVidPtr = balloonVid_;
      v.LinkVid = kBalloonType;
      // A carried balloon hangs 12 units above its passenger. With passengers standing at z 0, the
      // boarding tests therefore expect the balloon to link at z 12 and not yet at 13.
      v.LinkXYZ = VECTOR3(0.0f, 0.0f, 12.0f);
    };
    world_.AddVid(kCarType, passenger);
    world_.AddVid(kWalkerType, passenger);
    AddUnitType(kTargetType, kNoWeapon);
  }

  PLANE* MakePlane(VECTOR3 at) {
    // The cast gives null if the factory makes another class for this type, so a null result here
    // means a wrong class as well as a failed creation.
    return dynamic_cast<PLANE*>(world_.CreateSprite(world_.GetVid(kPlaneType), at, DIRECTION(0), nullptr));
  }
  BALLOON* MakeBalloon(VECTOR3 at) {
    return dynamic_cast<BALLOON*>(world_.CreateSprite(world_.GetVid(kBalloonType), at, DIRECTION(0), nullptr));
  }
  // A passenger is made with a balloon of its link type: it starts without.
  static void Unboard(SPRITE* passenger) {
    // Passengers have to start without a balloon because CanPick refuses one that already carries
    // one. A null passenger and one with no link are both accepted.
    if (passenger && passenger->GetLink()) passenger->GetLink()->Delete();
  }
  ClaimingCar* MakeCar(VECTOR3 at) {
    // The car is built directly because it is a class of this test, which the world's factory
    // cannot make from a type number.
    auto* car = new ClaimingCar(world_.GetVid(kCarType), at, DIRECTION(0), nullptr);
    Unboard(car);
    return car;
  }

  VID* balloonVid_ = nullptr;
};

TEST_F(PlaneTest, TheFactoryMakesPlanesAndBalloons) {
  EXPECT_NE(MakePlane(VECTOR3(100.0f, 100.0f, 100.0f)), nullptr);
  BALLOON* b = MakeBalloon(VECTOR3(200.0f, 100.0f, 100.0f));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->lift_state, BALLOON::kCruising);
  EXPECT_EQ(b->attack_run, 0);
  // A new plane starts climbing at its type's climb speed.
  EXPECT_FLOAT_EQ(b->GetSpeedZ(), kClimb);
}

TEST_F(PlaneTest, MoveOrderFliesEightyAboveTheGroundWhateverHeightItNames) {
  // The goal height is ground plus 80, here 20 + 80 = 100, for each of the three asked heights.
  // The plane itself starts at 120, its flight height over this ground.
  world_.groundZ = 20.0f;
  PLANE* p = MakePlane(VECTOR3(100.0f, 100.0f, 120.0f));
  ASSERT_NE(p, nullptr);
  for (int asked : {0, 5000, -300}) {
    EXPECT_EQ(p->Action(ACT_MOVE, 600, 700, asked), 0);
    ASSERT_NE(p->GetGoal(), nullptr);
    EXPECT_FLOAT_EQ(p->GetGoal()->GetX(), 600.0f);
    EXPECT_FLOAT_EQ(p->GetGoal()->GetY(), 700.0f);
    EXPECT_FLOAT_EQ(p->GetGoal()->GetZ(), 100.0f) << "asked for " << asked;
    // The ground units' arrival watch is not started.
    EXPECT_EQ(p->moveOrderTime, 0);
  }
}

TEST_F(PlaneTest, HeightIsHeldWithinTenUnitsOfTheFlightHeight) {
  world_.groundZ = 30.0f;
  const float flight = 30.0f + kFlight;
  // The flight height here is 30 + 100 = 130. A plane at 121 is left level, one at 119 climbs and
  // one at 141 sinks. Exactly 10 off, at 120 or 140, still counts as inside the band.
  struct Case {
    float offset;
    float speedZ;
  } cases[] = {{-9.0f, 0.0f}, {-11.0f, kClimb}, {9.0f, 0.0f}, {11.0f, -kClimb}, {-10.0f, 0.0f}, {10.0f, 0.0f}};
  for (const Case& c : cases) {
    // A new plane already climbs at kClimb, so the cases expecting 0 or a sinking speed show that
    // KeepAltitude really sets the speed and does not merely leave it alone.
    PLANE* p = MakePlane(VECTOR3(300.0f, 300.0f, flight + c.offset));
    ASSERT_NE(p, nullptr);
    p->KeepAltitude();
    EXPECT_FLOAT_EQ(p->GetSpeedZ(), c.speedZ) << "offset " << c.offset;
    p->Delete();
  }
}

TEST_F(PlaneTest, FlightStepStopsInTheLazyAnimationAndWhileCarried) {
  PLANE* p = MakePlane(VECTOR3(300.0f, 300.0f, 0.0f));
  ASSERT_NE(p, nullptr);
  p->ChangeAnimation(ANI_LAZY);
  // The speed is cleared by hand because a new plane starts climbing. At z 0 the plane is far
  // below its flight height, so a height step that did run would set kClimb and fail the next
  // check.
  p->speedZ = 0.0f;
  p->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0);
  EXPECT_EQ(p->GetSpeedZ(), 0.0f) << "no height step in animation 12";
  p->ChangeAnimation(ANI_HIT);
  p->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0);
  EXPECT_FLOAT_EQ(p->GetSpeedZ(), kClimb);
  EXPECT_NE(p->GetAnimation(), ANI_HIT) << "busy animations end in standing";
  EXPECT_TRUE(p->flags & SF_MOVING);
}

TEST_F(PlaneTest, AvoidTurnsAwayFromWhatBlocksAhead) {
  // The plane stands 100 units below the wall's near edge at y 900. Avoid then turns by 16 steps,
  // where 64 are a quarter turn. With the wall gone, a second call turns the other way, from 16
  // back to 0.
  PLANE* p = MakePlane(VECTOR3(1000.0f, 1000.0f, 0.0f));
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->IsBlockedAhead());
  // A wall straight ahead (direction 0 is toward -y) and to its right.
  world_.walls.push_back({900.0f, 800.0f, 1200.0f, 900.0f, 50.0f});
  EXPECT_TRUE(p->IsBlockedAhead());
  p->Avoid();
  EXPECT_EQ(p->GetAnimation(), ANI_R_ROTATE);
  EXPECT_EQ(p->GetDirection(), DIRECTION(16));
  world_.walls.clear();
  p->Avoid();
  EXPECT_EQ(p->GetAnimation(), ANI_L_ROTATE);
  EXPECT_EQ(p->GetDirection(), DIRECTION(0));
}

TEST_F(PlaneTest, FlyToGoalTurnsAndGoesOnceHeadingForIt) {
  UNIT* target = MakeUnit(kTargetType, VECTOR3(1500.0f, 1000.0f, 0.0f));
  PLANE* p = MakePlane(VECTOR3(1000.0f, 1000.0f, 100.0f));
  ASSERT_TRUE(target && p);
  p->SetGoal(target);
  // Starting in a rotating animation makes the result visible: one call both brings the heading to
  // 64, which is toward +x where the target stands, and puts the plane back into ANI_GO.
  p->ChangeAnimation(ANI_L_ROTATE);
  clock_.Step(100);
  p->FlyToGoal();
  EXPECT_EQ(p->GetDirection(), DIRECTION(64));
  EXPECT_EQ(p->GetAnimation(), ANI_GO);
}

TEST_F(PlaneTest, IdleFlightBanksAndLevelsOut) {
  PLANE* p = MakePlane(VECTOR3(1000.0f, 1000.0f, 100.0f));
  p->ChangeAnimation(ANI_HIT);
  p->IdleStep();
  EXPECT_EQ(p->GetAnimation(), ANI_GO) << "any other animation levels out";
  int banked = 0, turned = 0;
  for (int i = 0; i < 400; ++i) {
    // Heading and animation are read before the step because a turn belongs to the animation the
    // step began in. A step that begins in ANI_GO may start a bank but must not change the heading
    // yet. Only lower bounds are checked afterwards, so the exact rhythm of the banks does not
    // matter.
    const DIRECTION before = p->GetDirection();
    const int animation = p->GetAnimation();
    p->IdleStep();
    if (animation == ANI_GO && p->GetAnimation() != ANI_GO) ++banked;
    if (before != p->GetDirection()) {
      ++turned;
      EXPECT_EQ(before.Difference(p->GetDirection()), PLANE::kBankTurn);
      EXPECT_TRUE(animation == ANI_L_ROTATE || animation == ANI_R_ROTATE);
    }
  }
  EXPECT_GT(banked, 5);
  EXPECT_GT(turned, 5);
}

TEST_F(PlaneTest, BalloonMovesOnlyUpOrDownWhileRisingOrDescending) {
  ClaimingCar* car = MakeCar(VECTOR3(1500.0f, 1000.0f, 0.0f));
  BALLOON* b = MakeBalloon(VECTOR3(1000.0f, 1000.0f, 50.0f));
  b->MoveToSprite(car);
  ASSERT_NE(b->GetSpeedXY(), 0.0f);
  // The goal to the east has already given the balloon a horizontal speed, yet while it rises
  // MoveZ applies only the vertical one: z becomes 50 + 0.05 x 100 = 55 and x stays.
  b->lift_state = BALLOON::kRising;
  b->speedZ = kClimb;
  clock_.Step(100);
  b->MoveZ();
  EXPECT_FLOAT_EQ(b->GetX(), 1000.0f);
  EXPECT_FLOAT_EQ(b->GetZ(), 55.0f);
  b->lift_state = BALLOON::kCruising;
  // Both speeds are set by hand so that the distance is known: 0.1 x 100 ms is 10 units toward the
  // car.
  b->speed = 0.1f;
  b->speedZ = 0.0f;
  clock_.Step(100);
  b->MoveZ();
  EXPECT_FLOAT_EQ(b->GetX(), 1010.0f) << "cruising it heads for its goal";
}

TEST_F(PlaneTest, TwoBalloonsNeverTakeOneClaimedPassenger) {
  ClaimingCar* nearCar = MakeCar(VECTOR3(500.0f, 500.0f, 0.0f));
  ClaimingCar* farCar = MakeCar(VECTOR3(900.0f, 500.0f, 0.0f));
  BALLOON* first = MakeBalloon(VECTOR3(450.0f, 500.0f, 100.0f));
  BALLOON* second = MakeBalloon(VECTOR3(480.0f, 500.0f, 100.0f));
  ASSERT_TRUE(first && second);
  // Picking takes the nearest free car and claims it in the same call. The second balloon is only
  // 20 units from the near car, but has to pass it over for the one 420 away.
  first->PickPassenger();
  EXPECT_EQ(first->GetGoal(), nearCar);
  EXPECT_EQ(first->GetCommand(), CMD_GOTO);
  EXPECT_TRUE(nearCar->claimed);
  second->PickPassenger();
  EXPECT_EQ(second->GetGoal(), farCar) << "the nearer car is claimed";
  BALLOON* third = MakeBalloon(VECTOR3(500.0f, 520.0f, 100.0f));
  third->PickPassenger();
  EXPECT_EQ(third->GetGoal(), nullptr) << "every car is claimed";
  // Dropping the goal gives the claim back.
  first->SetGoalUnit(CMD_NONE, nullptr);
  // The claim belongs to the goal: replacing the goal through SetGoalUnit, even with null, must
  // free the old passenger, or no balloon could ever fetch it again.
  EXPECT_FALSE(nearCar->claimed);
  third->PickPassenger();
  EXPECT_EQ(third->GetGoal(), nearCar);
}

TEST_F(PlaneTest, PassengersOfOtherSidesOrCarryingABalloonAreNotPickable) {
  ClaimingCar* car = MakeCar(VECTOR3(500.0f, 500.0f, 0.0f));
  BALLOON* b = MakeBalloon(VECTOR3(450.0f, 500.0f, 100.0f));
  EXPECT_TRUE(b->CanPick(car));
  car->SetSide(1);
  // CanCarry depends on type and side. CanPick also needs the passenger to be without a balloon,
  // which is why the two answers differ once the rider is linked below.
  EXPECT_FALSE(b->CanCarry(car));
  car->SetSide(0);
  BALLOON* rider = MakeBalloon(VECTOR3(500.0f, 500.0f, 12.0f));
  car->InsertLinkFirst(rider);
  EXPECT_TRUE(b->CanCarry(car));
  EXPECT_FALSE(b->CanPick(car));
  b->PickPassenger();
  EXPECT_EQ(b->GetGoal(), nullptr);
}

TEST_F(PlaneTest, AUnitThatIsNoTrainCarIsNeverMarkedClaimed) {
  // The walker has the same setup as the car but is a plain UNIT, so only the missing mark differs
  // between this test and the claiming one.
  UNIT* walker = MakeUnit(kWalkerType, VECTOR3(500.0f, 500.0f, 0.0f));
  ASSERT_NE(walker, nullptr);
  Unboard(walker);
  BALLOON* first = MakeBalloon(VECTOR3(450.0f, 500.0f, 100.0f));
  BALLOON* second = MakeBalloon(VECTOR3(460.0f, 500.0f, 100.0f));
  first->PickPassenger();
  EXPECT_EQ(first->GetGoal(), walker);
  EXPECT_FALSE(walker->IsClaimed());
  second->PickPassenger();
  EXPECT_EQ(second->GetGoal(), walker) << "without a mark nothing keeps the second balloon away";
  first->KeepAltitude();
  EXPECT_FALSE(walker->IsClaimed());
}

TEST_F(PlaneTest, DescendingBalloonRisesWhenItsPassengerGotAnotherBalloon) {
  ClaimingCar* car = MakeCar(VECTOR3(500.0f, 500.0f, 0.0f));
  BALLOON* b = MakeBalloon(VECTOR3(500.0f, 500.0f, 60.0f));
  b->SetGoalUnit(CMD_GOTO, car);
  b->lift_state = BALLOON::kDescending;
  b->KeepAltitude();
  EXPECT_EQ(b->lift_state, BALLOON::kDescending);
  EXPECT_FLOAT_EQ(b->GetSpeedZ(), -kClimb);
  EXPECT_EQ(b->GetSpeedXY(), 0.0f);
  BALLOON* other = MakeBalloon(VECTOR3(500.0f, 500.0f, 12.0f));
  car->InsertLinkFirst(other);
  // Two calls are needed here: the first sees the other balloon on the car and only changes the
  // state to rising, the second sets the climbing speed for that state.
  b->KeepAltitude();
  EXPECT_EQ(b->lift_state, BALLOON::kRising);
  b->KeepAltitude();
  EXPECT_FLOAT_EQ(b->GetSpeedZ(), kClimb);
  // Rising ends at the flight height.
  b->SetZ(kFlight);
  b->KeepAltitude();
  EXPECT_EQ(b->lift_state, BALLOON::kCruising);
  EXPECT_TRUE(b->flags & SF_MOVING);
}

TEST_F(PlaneTest, DescendingBalloonBoardsAtTheLinkHeight) {
  ClaimingCar* car = MakeCar(VECTOR3(500.0f, 500.0f, 0.0f));
  // An uncommon behaviour is given to the car so that the check after boarding can show the
  // balloon took it over from its passenger.
  car->SetBehave(UNIT::kAggressive | UNIT::kActive);
  BALLOON* b = MakeBalloon(VECTOR3(505.0f, 497.0f, 13.0f));
  b->SetGoalUnit(CMD_GOTO, car);
  EXPECT_TRUE(car->claimed);
  b->lift_state = BALLOON::kDescending;
  b->KeepAltitude();
  EXPECT_EQ(b->GetParent(), nullptr) << "one unit above the link height";
  EXPECT_FLOAT_EQ(b->GetX(), 500.0f) << "placed over its passenger";
  // Reaching the link height does everything in one call: the balloon is linked to the car, takes
  // its behaviour, drops its goal and thereby gives back the claim.
  b->SetZ(12.0f);
  b->KeepAltitude();
  EXPECT_EQ(b->GetParent(), car);
  EXPECT_EQ(car->GetLink(), b);
  EXPECT_EQ(b->GetBehave(), UNIT::kAggressive | UNIT::kActive);
  EXPECT_EQ(b->GetGoal(), nullptr);
  EXPECT_FALSE(car->claimed);
  EXPECT_FLOAT_EQ(b->GetZ(), 12.0f);
  // Carried, it cruises with its passenger.
  b->lift_state = BALLOON::kRising;
  b->KeepAltitude();
  EXPECT_EQ(b->lift_state, BALLOON::kCruising);
  EXPECT_EQ(b->GetSpeedZ(), 0.0f);
}

TEST_F(PlaneTest, BoardingAGoalThatIsNoPassengerBursts) {
  UNIT* tank = MakeUnit(kTargetType, VECTOR3(500.0f, 500.0f, 0.0f));
  ASSERT_NE(tank, nullptr);
  BALLOON* b = MakeBalloon(VECTOR3(500.0f, 500.0f, 0.0f));
  b->SetGoalUnit(CMD_GOTO, tank);
  // Board is called directly, without a descent. A goal that cannot carry this balloon must not
  // gain a link, so the balloon goes into its death animation instead.
  b->Board();
  EXPECT_EQ(b->GetAnimation(), ANI_DEATH);
  EXPECT_EQ(b->GetParent(), nullptr);
}

TEST_F(PlaneTest, AttackRunEndsInTheBurstWithinTenUnits) {
  UNIT* target = MakeUnit(kTargetType, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), 1);
  ASSERT_NE(target, nullptr);
  // The limit is tested on each axis by itself: 9.9 and 9.9 burst although the straight distance
  // is about 14, while exactly 10 on one axis does not. The last case is near enough but has no
  // attack run.
  struct Case {
    float dx, dy;
    bool run;
    bool bursts;
  } cases[] = {{9.9f, 9.9f, true, true}, {-9.9f, 0.0f, true, true}, {10.1f, 0.0f, true, false},
               {0.0f, 10.0f, true, false}, {5.0f, 5.0f, false, false}};
  for (const Case& c : cases) {
    BALLOON* b = MakeBalloon(VECTOR3(500.0f + c.dx, 500.0f + c.dy, 100.0f));
    // The goal is the target itself, as after the turn to attack.
    b->SetGoal(target);
    b->attack_run = c.run ? 1 : 0;
    b->GoalStep();
    EXPECT_EQ(b->GetAnimation() == ANI_DEATH, c.bursts) << c.dx << "," << c.dy;
    b->Delete();
  }
}

TEST_F(PlaneTest, BalloonAtItsGoal) {
  ClaimingCar* car = MakeCar(VECTOR3(500.0f, 500.0f, 0.0f));
  // An offset of 9 on both axes counts as being at the goal and 10 on one axis does not, whatever
  // the height difference of 100. Without a goal the answer is false.
  BALLOON* b = MakeBalloon(VECTOR3(509.0f, 491.0f, 100.0f));
  EXPECT_FALSE(b->IsAtGoal());
  b->SetGoalUnit(CMD_GOTO, car);
  EXPECT_TRUE(b->IsAtGoal());
  b->SetCoor(VECTOR3(510.0f, 500.0f, 100.0f));
  EXPECT_FALSE(b->IsAtGoal());
}

}  // namespace
}  // namespace gwtest
