// Shells landing, bouncing and bursting; rockets climbing and steering;
// cannons whose goal goes away; debris thrown by a dying creator.
#include <gtest/gtest.h>

#include "engine/data/game_constants.h"
#include "engine/units/cannon.h"
#include "tests/units/units_fixture.h"

namespace gwtest {
namespace {

// Drives single CANNON sprites through hand-stepped frames and checks their height, speed, heading
// and animation after each one. The fixture registers five kinds that share one base setup and
// differ in bounce, self-movement and height offset. A test creates a sprite with Fire, overwrites
// its speeds, then calls Frame, which advances the clock before moving that one sprite. Speeds are
// in units per millisecond, so a default frame of 100 ms turns 0.1 into 10 units.
constexpr int kBouncer = 70;
constexpr int kShell = 71;
constexpr int kRocket = 72;
constexpr int kDebris = 73;
constexpr int kHover = 74;
constexpr float kRocketCruise = 50.0f;

class CannonTest : public UnitTest {
 protected:
  CannonTest() {
    // Returns a configurator with the property captured by value, so each kind gets its own copy
    // of the shared setup.
    auto shell = [](uint32_t property) {
      return [property](VID& v) {
        v.SpriteClass = B_CANNON;
        v.SpriteType = U_CANNON;
        v.Property = property;
        v.Flags = optActive;
        v.MaxSpeed[0] = 0.2f;
        // Neither speeds up nor slows down by itself: the tests set the speeds.
        v.Acceleration[0] = v.Acceleration[1] = 0.0f;
        // Both ends of the range are equal, which makes the drawn starting speed predictable; the
        // test of the draw widens them for itself.
        v.MaxZSpeed[0] = v.MaxZSpeed[1] = 0.01f;
        v.RotationPeriod = 999999.0f;
      };
    };
    world_.AddVid(kBouncer, shell(P_Bounce));
    world_.AddVid(kShell, shell(0));
    world_.AddVid(kRocket, [&](VID& v) {
      // The base setup must run first, because it would otherwise overwrite the vertical speed
      // range set below.
      shell(P_SelfMoving)(v);
      v.TopZ = kRocketCruise;
      v.MaxZSpeed[0] = v.MaxZSpeed[1] = 0.05f;
    });
    world_.AddVid(kDebris, [&](VID& v) {
      shell(0)(v);
      // The negative offset is what lets this kind take over the speed of a dying creator.
      v.TopZ = -1.0f;
      v.MaxSpeed[0] = 0.1f;
    });
    world_.AddVid(kHover, [&](VID& v) {
      shell(0)(v);
      v.TopZ = 30.0f;
    });
    AddUnitType(kTargetType, kNoWeapon);
    // A 100 ms frame therefore takes 0.01 off the vertical speed, and a 50 ms frame 0.005.
    GameConstants.gravity = 0.0001f;
  }

  // Returns null when the created sprite is not a CANNON, so the flag is only touched after the
  // cast succeeds.
  CANNON* Fire(int type, VECTOR3 at, DIRECTION d = DIRECTION(64), SPRITE* creator = nullptr) {
    auto* c = dynamic_cast<CANNON*>(world_.CreateSprite(world_.GetVid(type), at, d, creator));
    if (c) c->flags &= ~SF_MOVING;
    return c;
  }
  void Frame(SPRITE* s, int ms = 100) {
    clock_.Step(ms);
    s->MoveZ();
  }
};

TEST_F(CannonTest, BouncingShellLandings) {
  // Every case starts at height 1, and even the slowest fall, 0.01 over 100 ms, covers that in one
  // frame. A surviving shell keeps half its speeds: -0.03 rebounds at 0.015, while -0.01 with 0.2
  // sideways becomes -0.005 and 0.1 and reverses from 64 to 192. Too little of both ends in the
  // death animation.
  struct Case {
    float speedZ, speed;
    float afterZ, afterSpeed;
    int animation;
    bool turned;
  } cases[] = {
      {-0.03f, 0.0f, 0.015f, 0.0f, 12, false},
      {-0.01f, 0.2f, -0.005f, 0.1f, ANI_GO, true},
      {-0.01f, 0.004f, 0.0f, 0.004f, ANI_DEATH, false},
      {-0.022f, 0.0f, 0.0f, 0.0f, ANI_DEATH, false},
  };
  for (const Case& c : cases) {
    CANNON* s = Fire(kBouncer, VECTOR3(1000.0f, 1000.0f, 1.0f));
    ASSERT_NE(s, nullptr);
    s->ChangeAnimation(ANI_GO);
    s->speedZ = c.speedZ;
    s->speed = c.speed;
    Frame(s);
    EXPECT_FLOAT_EQ(s->GetSpeedZ(), c.afterZ) << "landing at " << c.speedZ << ", " << c.speed;
    EXPECT_FLOAT_EQ(s->GetSpeedXY(), c.afterSpeed);
    EXPECT_EQ(s->GetAnimation(), c.animation);
    EXPECT_EQ(s->GetDirection(), DIRECTION(c.turned ? 192 : 64));
    EXPECT_FLOAT_EQ(s->GetZ(), 1.0f) << "a landing keeps the height it came from";
    EXPECT_FLOAT_EQ(s->GetX(), 1000.0f) << "and its place";
    s->Delete();
  }
}

TEST_F(CannonTest, BouncingShellHittingAStepTurnsBack) {
  // The wall begins at x 1005, and the shell's step of 10 units would carry it to 1010, inside the
  // wall.
  world_.walls = {{1005.0f, 0.0f, 1100.0f, 2000.0f, 30.0f}};
  CANNON* s = Fire(kBouncer, VECTOR3(1000.0f, 1000.0f, 1.0f));
  s->speedZ = -0.03f;
  s->speed = 0.1f;
  Frame(s);
  EXPECT_EQ(s->GetAnimation(), 11);
  EXPECT_EQ(s->GetDirection(), DIRECTION(192));
}

TEST_F(CannonTest, ShellWithoutBounceBurstsAtFirstContact) {
  // The first frame drops it about 10 units from 20, leaving it airborne; the second uses up the
  // rest.
  CANNON* s = Fire(kShell, VECTOR3(1000.0f, 1000.0f, 20.0f));
  s->speedZ = -0.1f;
  s->speed = 0.1f;
  Frame(s);
  EXPECT_NE(s->GetAnimation(), ANI_DEATH) << "still in the air";
  Frame(s);
  EXPECT_EQ(s->GetAnimation(), ANI_DEATH);
  EXPECT_EQ(s->GetSpeedZ(), 0.0f);
}

TEST_F(CannonTest, HoveringKindKeepsItsCruiseHeight) {
  CANNON* s = Fire(kHover, VECTOR3(1000.0f, 1000.0f, 25.0f));
  // From 25 this step would overshoot 30, so the height is clamped and the vertical speed dropped.
  s->speedZ = 0.1f;
  Frame(s);
  EXPECT_FLOAT_EQ(s->GetZ(), 30.0f);
  EXPECT_EQ(s->GetSpeedZ(), 0.0f);
  // The same clamp from above: 15 units down from 40 would pass through 30.
  s->speedZ = -0.15f;
  s->SetZ(40.0f);
  Frame(s);
  EXPECT_FLOAT_EQ(s->GetZ(), 30.0f);
  EXPECT_EQ(s->GetSpeedZ(), 0.0f);
}

TEST_F(CannonTest, RocketClimbsUntilGravityUsesUpItsSpeed) {
  UNIT* target = MakeUnit(kTargetType, VECTOR3(3000.0f, 1000.0f, 0.0f));
  CANNON* r = Fire(kRocket, VECTOR3(1000.0f, 1000.0f, 5.0f));
  ASSERT_TRUE(r && target);
  r->SetGoal(target);
  // At this speed the rocket gains only a few units from height 5, so the climb ends through lost
  // speed and not by reaching 50.
  r->speedZ = 0.02f;
  int frames = 0;
  while (r->IsClimbing() && frames < 100) {
    Frame(r, 50);
    ++frames;
  }
  // 0.02 less 50 x 0.0001 a frame: four frames.
  EXPECT_EQ(frames, 4);
  EXPECT_LE(r->GetZ(), kRocketCruise);
}

TEST_F(CannonTest, RocketAboveItsCruiseAndItsGoalStopsClimbing) {
  UNIT* target = MakeUnit(kTargetType, VECTOR3(3000.0f, 1000.0f, 0.0f));
  CANNON* r = Fire(kRocket, VECTOR3(1000.0f, 1000.0f, 60.0f));
  r->SetGoal(target);
  r->speedZ = 0.0f;
  // Climbing is a state of its own: it holds here although the vertical speed is 0.
  ASSERT_TRUE(r->IsClimbing());
  Frame(r);
  EXPECT_FALSE(r->IsClimbing());
  // Not climbing, it descends toward the lower goal: (0 - 60) / distance / 10.
  Frame(r);
  // Measured after the frame; at about 2000 units the expected speed is near -0.003.
  const float d = r->DistanceTo(target);
  EXPECT_NEAR(r->GetSpeedZ(), -60.0f / d / 10.0f, 1e-6f);
}

TEST_F(CannonTest, CannonFliesOnToWhereItsDeletedGoalWas) {
  UNIT* target = MakeUnit(kTargetType, VECTOR3(1500.0f, 1200.0f, 0.0f));
  CANNON* s = Fire(kShell, VECTOR3(1000.0f, 1000.0f, 50.0f));
  s->SetGoal(target);
  // The shell must not keep a pointer to the deleted unit, so its goal becomes a marker sprite at
  // the unit's last position.
  target->Delete();
  SPRITE* marker = s->GetGoal();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->GetVid(), &EmptyVid);
  EXPECT_FLOAT_EQ(marker->GetX(), 1500.0f);
  EXPECT_FLOAT_EQ(marker->GetY(), 1200.0f);
}

TEST_F(CannonTest, HittingTheGoalBursts) {
  UNIT* target = MakeUnit(kTargetType, VECTOR3(1010.0f, 1000.0f, 0.0f));
  CANNON* s = Fire(kShell, VECTOR3(1000.0f, 1000.0f, 10.0f));
  s->SetGoal(target);
  // One frame moves it 10 units, onto the target's x, while it sinks only a unit or two from
  // height 10. The burst thus comes from the goal and not from the ground.
  s->speed = 0.1f;
  s->speedZ = -0.01f;
  Frame(s);
  EXPECT_EQ(s->GetAnimation(), ANI_DEATH);
}

TEST_F(CannonTest, DebrisOfADyingCreatorInheritsItsSpeed) {
  UNIT* creator = MakeUnit(kTargetType, VECTOR3(1000.0f, 1000.0f, 0.0f));
  creator->speed = 0.3f;
  CANNON* calm = Fire(kDebris, VECTOR3(1000.0f, 1000.0f, 10.0f), DIRECTION(0), creator);
  EXPECT_FLOAT_EQ(calm->GetSpeedXY(), 0.0f) << "a living creator gives nothing";
  // The creator has to be dying before the debris is made, since the speed is inherited at
  // creation.
  creator->ChangeAnimation(ANI_DEATH);
  CANNON* debris = Fire(kDebris, VECTOR3(1000.0f, 1000.0f, 10.0f), DIRECTION(0), creator);
  // The creator's 0.3 plus the kind's own maximum of 0.1.
  EXPECT_FLOAT_EQ(debris->GetSpeedXY(), 0.4f);
  CANNON* shell = Fire(kShell, VECTOR3(1000.0f, 1000.0f, 10.0f), DIRECTION(0), creator);
  EXPECT_FLOAT_EQ(shell->GetSpeedXY(), 0.0f) << "only kinds with a negative height offset";
  // Falling debris spins.
  debris->speedZ = -0.01f;
  Frame(debris);
  EXPECT_EQ(debris->GetDirection(), DIRECTION(32));
}

TEST_F(CannonTest, VerticalSpeedIsDrawnFromTheTypesRange) {
  // The range is half open: the lower bound can be drawn, the upper cannot.
  world_.GetVid(kShell)->MaxZSpeed[0] = 0.01f;
  world_.GetVid(kShell)->MaxZSpeed[1] = 0.03f;
  for (int i = 0; i < 20; ++i) {
    CANNON* s = Fire(kShell, VECTOR3(1000.0f, 1000.0f, 10.0f));
    EXPECT_GE(s->GetSpeedZ(), 0.01f);
    EXPECT_LT(s->GetSpeedZ(), 0.03f);
    s->Delete();
  }
}

TEST_F(CannonTest, AnimationRulesOfTheFrameStep) {
  // The action is called directly, without a clock step. Death by depth shows at -101, a dying
  // animation outlasts movement, and otherwise speed picks between going and standing, though an
  // open stand is kept.
  struct Case {
    int before;
    float z, speed;
    int after;
  } cases[] = {{ANI_FIGHT, 10.0f, 0.0f, ANI_DEATH}, {ANI_DEATH2, 10.0f, 0.1f, ANI_DEATH2},
               {ANI_STAND, -101.0f, 0.0f, ANI_DEATH2}, {ANI_STAND, 10.0f, 0.1f, ANI_GO},
               {12, 10.0f, 0.0f, ANI_STAND}, {ANI_HIT, 10.0f, 0.0f, ANI_STAND},
               {ANI_STAND_OPEN, 10.0f, 0.0f, ANI_STAND_OPEN}};
  for (const Case& c : cases) {
    CANNON* s = Fire(kShell, VECTOR3(1000.0f, 1000.0f, c.z));
    s->ChangeAnimation(c.before);
    s->speed = c.speed;
    EXPECT_EQ(s->Action(130, 0, 0, 0), 0);
    EXPECT_EQ(s->GetAnimation(), c.after) << "from " << c.before;
    s->Delete();
  }
}

TEST_F(CannonTest, ShellFarOutsideTheMapBursts) {
  // Heading 192 points toward lower x, so steps of 100 lead from 10 to -90, -190 and -290. Height
  // 100 keeps the ground out of reach for these three frames.
  CANNON* s = Fire(kShell, VECTOR3(10.0f, 1000.0f, 100.0f), DIRECTION(192));
  s->speedZ = 0.0f;
  s->speed = 1.0f;
  Frame(s);
  Frame(s);
  EXPECT_NE(s->GetAnimation(), ANI_DEATH) << "190 outside";
  Frame(s);
  EXPECT_EQ(s->GetAnimation(), ANI_DEATH) << "290 outside";
}

}  // namespace
}  // namespace gwtest
