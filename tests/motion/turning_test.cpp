// Starting and stopping moves, commands and goals, walking animations,
// turning at the type's rate, and setting a direction with the link chain.
#include "engine/data/weapon.h"
#include "tests/motion/motion_fixture.h"

namespace gwtest {
namespace {

// Tests movement one call at a time: each test registers types with world_.AddVid, makes sprites,
// sets the clock, speed or flags by hand, calls a single step and inspects the result. Directions
// lie on a circle of 256 steps, so 250 is 16 below 10. Turner takes its type numbers from next_,
// which starts at 1, so a test that also uses fixed numbers has to keep them apart.
class TurningTest : public MotionTest {
 protected:
  // Each call registers a new type, so the eleven table cases use numbers 1 to 11 and no rate
  // carries over from one case to the next.
  VID* Turner(float rate) {
    return world_.AddVid(next_++, [rate](VID& v) { v.RotationPeriod = rate; });
  }
  int next_ = 1;
};

struct TurnCase {
  const char* name;
  float rate;
  int from, to, dt, clock;
  int want;    // direction afterwards
  int result;  // the difference reported
};

TEST_F(TurningTest, TurnTowardTable) {
  // Steps in a frame are rate x dt: 0.1 x 10 = 1 moves 10 to 11 and leaves 9 to 20. Below one step
  // the clock decides: rate 0.01 means a step each 100 units, and counted back from the clock, 984
  // to 1000 reaches a multiple of 100 while 1034 to 1050 does not.
  const TurnCase cases[] = {
      {"unlimited turns at once and reports 1", 999999.0f, 0, 100, 16, 1000, 100, 1},
      {"rate 0 never turns", 0.0f, 0, 100, 16, 1000, 0, 100},
      {"one step a frame", 0.1f, 10, 20, 10, 1000, 11, 9},
      {"steps reaching the target stop on it", 1.0f, 10, 20, 50, 1000, 20, 0},
      {"shorter way downward across 0", 0.1f, 10, 250, 10, 1000, 9, 15},
      {"128 apart turns upward", 0.1f, 0, 128, 10, 1000, 1, 127},
      {"128 apart from above turns upward", 0.1f, 200, 72, 10, 1000, 201, 127},
      {"sub-step: a period boundary passed", 0.01f, 0, 50, 16, 1000, 1, 49},
      {"sub-step: no boundary in this frame", 0.01f, 0, 50, 16, 1050, 0, 50},
      {"no time elapsed, fast rate", 5.0f, 0, 50, 0, 1000, 0, 50},
      {"no time elapsed, slow rate", 0.01f, 0, 50, 0, 1000, 0, 50},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE(c.name);
    SPRITE* s = Make(Turner(c.rate), VECTOR3(500.0f, 500.0f, 0.0f), c.from);
    // Has to be set before the turn, because the sub-step cases depend on the clock as well as on
    // dt.
    GameClock = c.clock;
    EXPECT_EQ(s->TurnToward(c.to, c.dt).GetValue(), c.result);
    EXPECT_EQ(s->GetDirection().GetValue(), c.want);
  }
}

TEST_F(TurningTest, CarriedPartStaysWithin32OfItsCarrier) {
  int w = world_.AddWeapon(0, 0);
  world_.GetWeapons()[w].SetInt(1, 0x800);
  VID* hull = Turner(0.0f);
  VID* gun = world_.AddVid(50, [w](VID& v) {
    v.RotationPeriod = 1.0f;
    v.NWeapon = w;
  });
  SPRITE* carrier = Make(hull);
  SPRITE* part = Make(gun);
  carrier->AppendLink(part);
  // 100 steps would reach the target, but the part stops at 32 and reports the 68 still missing.
  EXPECT_EQ(part->TurnToward(100, 100).GetValue(), 68);
  EXPECT_EQ(part->GetDirection().GetValue(), 32);
  // From 32 the way to 200 is 88 down or 168 up. Going down through 0 it stops at 224, 24 short.
  EXPECT_EQ(part->TurnToward(200, 100).GetValue(), 24);  // turning downward stops at carrier - 32
  EXPECT_EQ(part->GetDirection().GetValue(), 224);
}

TEST_F(TurningTest, StartMoveAndCommands) {
  VID* v = world_.AddVid(1, [](VID& t) {
    t.MaxSpeed[0] = 2.0f;
    t.MaxZSpeed[0] = 0.5f;
    t.Acceleration[0] = 999999.0f;
  });
  SPRITE* s = Make(v, VECTOR3(100.0f, 100.0f, 0.0f));
  // Same x and y as the sprite but 30 higher: a difference in height alone does not start a move.
  SPRITE* here = new SPRITE(VECTOR3(100.0f, 100.0f, 30.0f), 0);
  EXPECT_EQ(s->SetCommand(CMD_GOTO, here), 0);
  EXPECT_EQ(s->StartMove(), 0);  // already at the goal
  EXPECT_FALSE(s->flags & SF_MOVING);

  SPRITE* there = new SPRITE(VECTOR3(300.0f, 100.0f, 30.0f), 0);
  s->SetCommand(CMD_GOTO, there);
  // Set by hand so that the check below proves StartMove clears it.
  s->flags |= SF_ARRIVEDX;
  EXPECT_EQ(s->StartMove(), 1);
  EXPECT_EQ(s->GetSpeedXY(), 2.0f);  // unlimited acceleration
  EXPECT_EQ(s->GetSpeedZ(), 0.5f);   // the goal is higher
  EXPECT_TRUE(s->flags & SF_MOVING);
  EXPECT_FALSE(s->flags & SF_ARRIVEDX);
  EXPECT_EQ(s->GetDirection().GetValue(), 64);  // one view: faces the goal at once

  // SetCommand returns 1 both for clearing the command and for refusing one without its goal; 0
  // means the command was taken.
  EXPECT_EQ(s->SetCommand(CMD_NONE, nullptr), 1);
  EXPECT_EQ(s->GetCommand(), CMD_NONE);
  EXPECT_EQ(s->SetCommand(CMD_ATTACK, nullptr), 1);  // 1 to 15 need a goal
  EXPECT_EQ(s->GetCommand(), CMD_NONE);
  EXPECT_EQ(s->SetCommand(20, nullptr), 0);
  EXPECT_EQ(s->GetCommand(), 20);
  s->SetCommand(CMD_PAUSE, nullptr);
  s->SetTimer(500);
  // Repeating the current command keeps its timer; changing to another one resets it to 0.
  s->SetCommand(CMD_PAUSE, nullptr);
  EXPECT_EQ(s->GetTimer(), 500);
  s->SetCommand(20, nullptr);
  EXPECT_EQ(s->GetTimer(), 0);

  SPRITE* goal = new SPRITE(VECTOR3(400.0f, 400.0f, 5.0f), 0);
  s->SetCommand(CMD_GOTO, goal);
  // With SF_JUMPTOGOAL set, StopCommand moves the sprite onto the goal, z included, so the goal's
  // position has to be read before the goal is dropped.
  s->flags |= SF_JUMPTOGOAL | SF_MOVING;
  s->StopCommand();
  EXPECT_EQ(s->GetCoor(), VECTOR3(400.0f, 400.0f, 5.0f));
  EXPECT_EQ(s->GetCommand(), CMD_NONE);
  EXPECT_EQ(s->GetGoal(), nullptr);
  EXPECT_FALSE(s->flags & (SF_MOVING | SF_JUMPTOGOAL));
  EXPECT_EQ(s->GetSpeedXY(), 0.0f);
}

TEST_F(TurningTest, ArmedChildTakesTheCommand) {
  VID* shell = world_.AddVid(9);
  int w = world_.AddWeapon(0, 0);
  VID* gun = world_.AddVid(2, [w, shell](VID& t) {
    t.NWeapon = w + 1;
    t.ChildVidPtr[ANI_FIGHT] = shell;
  });
  VID* tank = world_.AddVid(1, [gun](VID& t) { t.LinkVidPtr = gun; });
  SPRITE* s = Make(tank);
  ASSERT_TRUE(s->HasArmedLink());
  SPRITE* target = Make(shell);
  s->SetCommand(CMD_ATTACK, target);
  EXPECT_EQ(s->GetLink()->GetCommand(), CMD_ATTACK);
  EXPECT_EQ(s->GetLink()->GetGoal(), target);
  // Changes only the sprite it is called on; the link goes on attacking.
  s->SetCommandOnly(CMD_NONE, nullptr);
  EXPECT_EQ(s->GetLink()->GetCommand(), CMD_ATTACK);
  s->SetCommand(CMD_NONE, nullptr);  // lets go of the target before the map ends
  EXPECT_EQ(s->GetLink()->GetGoal(), nullptr);
}

TEST_F(TurningTest, StopAnimationBelowAQuarterOfTheBaseSpeed) {
  VID* v = world_.AddVid(1, [](VID& t) {
    t.MaxSpeed[0] = 4.0f;
    for (int a : {0, 1, 2}) {
      t.AnimFrameCount[a] = 1;
      t.NoFrame[a] = 1;
    }
  });
  SPRITE* s = Make(v);
  // A quarter of the base speed 4 is 1.0, and exactly 1.0 still gives the stop animation.
  s->speed = 1.0f;
  s->ChooseMoveAnimation();
  EXPECT_EQ(s->GetAnimation(), 1);
  s->speed = 1.5f;
  s->ChooseMoveAnimation();
  EXPECT_EQ(s->GetAnimation(), 2);
  s->speed = 1.0f;
  // The same 1.0 keeps animation 2 once SF_MOVING is set; only speed 0 below gives animation 0
  // despite the flag.
  s->flags |= SF_MOVING;
  s->ChooseMoveAnimation();
  EXPECT_EQ(s->GetAnimation(), 2);
  s->speed = 0.0f;
  s->ChooseMoveAnimation();
  EXPECT_EQ(s->GetAnimation(), 0);
  s->flags |= SF_REVERSE;
  EXPECT_EQ(s->GetBaseSpeed(), -4.0f);
}

TEST_F(TurningTest, DirectionReachesCarriedPartsAndLinkPoints) {
  int w = world_.AddWeapon(0, 0);
  world_.GetWeapons()[w].SetInt(1, 0x800);
  VID* gun = world_.AddVid(2, [w](VID& t) {
    t.RotationPeriod = 1.0f;
    t.NWeapon = w;
  });
  VID* hull = world_.AddVid(1, [gun](VID& t) {
    t.LinkVidPtr = gun;
    t.LinkXYZ = VECTOR3(0.0f, -10.0f, 0.0f);
  });
  SPRITE* s = Make(hull, VECTOR3(200.0f, 200.0f, 0.0f));
  SPRITE* part = s->GetLink();
  ASSERT_NE(part, nullptr);
  s->SetDirection(64);  // more than 32 away: the part turns by the same amount
  EXPECT_EQ(part->GetDirection().GetValue(), 64);
  // The link offset turns with the hull and is added to its position, so a turn also moves the
  // part.
  VECTOR2 at = DIRECTION(64).RotateScreen(VECTOR2(0.0f, -10.0f));
  EXPECT_NEAR(part->GetX(), 200.0f + at.x, 1e-4);
  EXPECT_NEAR(part->GetY(), 200.0f + at.y, 1e-4);
  part->SetOwnDirection(80);
  s->SetDirection(70);  // within 32 of the part: it keeps its own way
  EXPECT_EQ(part->GetDirection().GetValue(), 80);
}

TEST_F(TurningTest, NoiseShapeKeepsItsDirectionWhenTheTurnWouldCollide) {
  VID* wall = world_.AddVid(2, [](VID& t) {
    t.MoveMask = 1;
    t.Property |= P_Hash;
    t.HalfSize = VECTOR2(4.0f, 4.0f);
  });
  VID* longOne = world_.AddVid(1, [](VID& t) {
    t.MoveMask = 1;
    t.Property |= P_Noise;
    // Pointing along y, the shape is 10 wide and ends near x 505, clear of the wall that begins at
    // 516. At 64 its 60 lies along x and reaches 530, so the turn is refused. The 30 x 30 half
    // size would overlap the wall in either position, so it cannot decide this alone.
    t.LoadedSize = VECTOR3(10.0f, 60.0f, 10.0f);
    t.HalfSize = VECTOR2(30.0f, 30.0f);
  });
  SPRITE* s = Make(longOne, VECTOR3(500.0f, 500.0f, 0.0f), 0);
  Make(wall, VECTOR3(520.0f, 500.0f, 0.0f));  // beside it: clear while it points along y
  s->SetDirection(64);
  EXPECT_EQ(s->GetDirection().GetValue(), 0);
  // Half a turn from 0 covers the same ground, so this one goes through.
  s->SetDirection(128);
  EXPECT_EQ(s->GetDirection().GetValue(), 128);
}

}  // namespace
}  // namespace gwtest
