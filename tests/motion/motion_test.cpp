// The motion step with the manual game clock: instant jumps, drift, speed
// changes, gravity and landing, hovering, blocked steps, moving chains through
// the index, the map border, and carrying what stands on a sprite that raises
// the ground.
#include <cmath>

#include "engine/data/weapon.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "tests/motion/motion_fixture.h"

namespace gwtest {
namespace {

// Drives sprites through single motion steps under a clock the test sets by hand, and checks
// position, speed, flags and command afterwards. Tick fixes the length of the frame, and Move or
// MoveZ then uses that length, so the clock must advance first. Later tests place sprites directly
// with SetCoor, which also moves linked sprites, keeps the index up to date and carries riders on
// a platform.
class MoveTest : public MotionTest {
 protected:
  VID* Mover(int number, const std::function<void(VID&)>& more = {}) {
    return world_.AddVid(number, [&more](VID& v) {
      v.Moves = 1;
      if (more) more(v);
    });
  }
  // One frame of dt ms: the clock advances and the sprite steps.
  void Step(SPRITE* s, int dt) {
    // MoveZ takes its time step from the difference between the two clocks. Calling it before Tick
    // would repeat the length of the previous frame.
    Tick(dt);
    s->MoveZ();
  }
};

TEST_F(MoveTest, UnlimitedSpeedLandsOnTheGoalWithBothArrivalFlags) {
  VID* v = Mover(1, [](VID& t) {
    t.MaxSpeed[0] = 999999.0f;
    t.Acceleration[0] = 999999.0f;
  });
  SPRITE* s = Make(v, VECTOR3(100.0f, 100.0f, 0.0f));
  s->SetCommand(CMD_GOTO, new SPRITE(VECTOR3(700.0f, 650.0f, 4.0f), 0));
  // Has to precede Move. Without it Move logs an error, as a later test shows.
  ASSERT_EQ(s->StartMove(), 1);
  Tick(16);
  VECTOR3 out;
  s->Move(out);
  // One frame of 16 ms covers the whole distance and takes the goal's height as well, so with
  // unlimited speed there are no positions in between.
  EXPECT_EQ(s->GetCoor(), VECTOR3(700.0f, 650.0f, 4.0f));
  EXPECT_TRUE(s->flags & SF_ARRIVEDX);
  EXPECT_TRUE(s->flags & SF_ARRIVEDY);
  s->MoveZ();  // arrived: the command's movement stops
  EXPECT_EQ(s->GetCommand(), CMD_NONE);
  EXPECT_EQ(s->GetCoor(), VECTOR3(700.0f, 650.0f, 4.0f));
}

TEST_F(MoveTest, DriftDecaysToRestWithoutReversing) {
  GameConstants.driftDecay = 0.0001f;
  SPRITE* s = Make(Mover(1), VECTOR3(100.0f, 100.0f, 0.0f));
  s->push = VECTOR3(0.01f, 0.0f, 0.0f);
  // The push falls by 0.0001 per ms, so 0.01 lasts 100 steps. After 99 a little must be left.
  for (int i = 0; i < 99; ++i) Step(s, 1);
  EXPECT_GT(s->push.x, 0.0f);
  Step(s, 1);
  // One step more than the sum requires, because rounding may leave a tiny rest after the
  // hundredth.
  Step(s, 1);
  EXPECT_EQ(s->push.x, 0.0f);
  float x = s->GetX();
  // The push acts before it decays: 0.01 + 0.0099 + ... + 0.0001 = 0.0001 * 5050 = 0.505.
  EXPECT_NEAR(x, 100.0f + 0.505f, 0.01f);
  // A decay that overshot zero would now drive the sprite backwards, so it has to stay put for
  // many more frames.
  for (int i = 0; i < 50; ++i) Step(s, 1);
  EXPECT_EQ(s->GetX(), x);
  EXPECT_EQ(s->push.x, 0.0f);
}

TEST_F(MoveTest, AccelerationAndBraking) {
  VID* v = Mover(1, [](VID& t) {
    t.MaxSpeed[0] = 1.0f;
    t.Acceleration[0] = 0.01f;
    t.Acceleration[1] = 0.02f;
  });
  SPRITE* s = Make(v, VECTOR3(100.0f, 100.0f, 0.0f), 64);
  // Set by hand in place of StartMove, since the sprite has no goal. The flag chooses between
  // speeding up and braking.
  s->flags |= SF_MOVING;
  VECTOR3 out;
  Tick(16);
  s->Move(out);
  EXPECT_FLOAT_EQ(s->GetSpeedXY(), 0.16f);
  EXPECT_NEAR(out.x, 100.0f + 0.16f * 16.0f, 1e-4);
  // The clock is not advanced again, so each call counts another 16 ms and adds 0.16. Ten more
  // would give 1.76 without the limit.
  for (int i = 0; i < 10; ++i) s->Move(out);
  EXPECT_EQ(s->GetSpeedXY(), 1.0f);  // never past the base speed
  s->flags &= ~SF_MOVING;
  s->Move(out);
  EXPECT_FLOAT_EQ(s->GetSpeedXY(), 1.0f - 0.32f);
  // Braking takes 0.02 * 16 = 0.32 per call: 0.68, 0.36, 0.04 and then 0. The remaining calls show
  // that the speed does not turn negative.
  for (int i = 0; i < 5; ++i) s->Move(out);
  EXPECT_EQ(s->GetSpeedXY(), 0.0f);
}

TEST_F(MoveTest, MoveWithoutStartOrGoalIsReported) {
  VID* v = Mover(1, [](VID& t) { t.MaxSpeed[0] = 1.0f; });
  SPRITE* s = Make(v, VECTOR3(100.0f, 100.0f, 0.0f));
  s->SetCommand(CMD_GOTO, new SPRITE(VECTOR3(300.0f, 100.0f, 0.0f), 0));
  VECTOR3 out;
  Tick(16);
  s->Move(out);
  EXPECT_TRUE(Reported("Move without StartMove()"));
  // After logging the error Move sets the flag itself, so the sprite gets going although StartMove
  // was skipped.
  EXPECT_TRUE(s->flags & SF_MOVING);
}

TEST_F(MoveTest, ProjectileLandsThreeAboveTheGround) {
  GameConstants.gravity = 0.001f;
  world_.groundZ = 20.0f;
  VID* v = Mover(1, [](VID& t) {
    t.SpriteType = U_CANNON;
    t.Property |= P_Gravity;
  });
  SPRITE* s = Make(v, VECTOR3(100.0f, 100.0f, 25.0f));
  // Falling 1 per ms for 16 ms would end near 9, far below the ground at 20. The sprite is put at
  // 20 + 3 = 23 instead.
  s->speedZ = -1.0f;
  Step(s, 16);
  EXPECT_FLOAT_EQ(s->GetZ(), 23.0f);
}

TEST_F(MoveTest, HoveringStopsAtItsTopHeight) {
  world_.groundZ = 10.0f;
  VID* v = Mover(1, [](VID& t) { t.TopZ = 50.0f; });
  SPRITE* s = Make(v, VECTOR3(100.0f, 100.0f, 40.0f));
  s->speedZ = 1.0f;
  Step(s, 16);
  EXPECT_FLOAT_EQ(s->GetZ(), 56.0f);  // still below ground + 50
  Step(s, 16);
  // A free rise would reach 56 + 16 = 72. The limit is counted from the ground, 10 + 50 = 60, and
  // the climb ends there.
  EXPECT_FLOAT_EQ(s->GetZ(), 60.0f);
  EXPECT_EQ(s->GetSpeedZ(), 0.0f);
}

TEST_F(MoveTest, BlockedStepKeepsXYButAppliesZ) {
  world_.walls.push_back({530.0f, 400.0f, 600.0f, 600.0f, 100.0f});
  VID* v = Mover(1, [](VID& t) { t.MoveMask = 1; });
  SPRITE* s = Make(v, VECTOR3(500.0f, 500.0f, 0.0f), 64);
  // 2 * 16 = 32 would bring the sprite to x 532, inside the ground that begins at 530.
  s->speed = 2.0f;
  s->speedZ = 0.5f;
  Step(s, 16);
  EXPECT_EQ(s->GetX(), 500.0f);
  EXPECT_EQ(s->GetY(), 500.0f);
  // The height changes by 0.5 * 16 = 8 although the step is refused. The vertical speed is cleared
  // only after it has been applied.
  EXPECT_FLOAT_EQ(s->GetZ(), 8.0f);
  EXPECT_TRUE(s->flags & SF_BLOCKED);
  EXPECT_EQ(s->GetSpeedXY(), 0.0f);
  EXPECT_EQ(s->GetSpeedZ(), 0.0f);
}

TEST_F(MoveTest, ChainMovesTogetherThroughTheIndex) {
  VID* v = world_.AddVid(1, [](VID& t) { t.Property |= P_Hash; });
  SPRITE* head = Make(v, VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* middle = Make(v, VECTOR3(110.0f, 90.0f, 5.0f));
  SPRITE* tail = Make(v, VECTOR3(90.0f, 120.0f, 0.0f));
  head->AppendLink(middle);
  head->AppendLink(tail);
  // The old position is kept in this extra data, so it must exist before the move that is to be
  // recorded.
  tail->CreateExData();
  head->SetCoor(VECTOR3(1100.0f, 900.0f, 10.0f));
  // Links keep their offset: the head moves by (1000, 800, 10), and (110, 90, 5) becomes (1110,
  // 890, 15).
  EXPECT_EQ(middle->GetCoor(), VECTOR3(1110.0f, 890.0f, 15.0f));
  EXPECT_EQ(tail->GetCoor(), VECTOR3(1090.0f, 920.0f, 10.0f));
  EXPECT_EQ(tail->GetExData()->prevCoor, VECTOR3(90.0f, 120.0f, 0.0f));
  SPRITE_COLLECTOR& index = world_.Index();
  for (SPRITE* s : {head, middle, tail}) {
    EXPECT_GE(index.GetCell(index.HomeCellOf(s)).sprites.Find(s), 0);
    EXPECT_EQ(index.Remove(s), 0);  // every list that should hold it does
    // Puts the sprite back after the check, because the next move expects to find it in the index.
    index.Insert(s);
  }
  // The old position of this tick stays: a second move keeps it.
  head->SetCoor(VECTOR3(1200.0f, 900.0f, 10.0f));
  EXPECT_EQ(tail->GetExData()->prevCoor, VECTOR3(90.0f, 120.0f, 0.0f));
}

TEST_F(MoveTest, SetCoor2MovesOnlyTheSprite) {
  VID* v = world_.AddVid(1);
  VID* fixed = world_.AddVid(2, [](VID& t) { t.Property |= P_NotChangeLinkerCoor; });
  SPRITE* s = Make(v, VECTOR3(100.0f, 100.0f, 7.0f));
  SPRITE* child = Make(v, VECTOR3(100.0f, 100.0f, 0.0f));
  s->AppendLink(child);
  s->SetCoor2(VECTOR2(300.0f, 200.0f));
  EXPECT_EQ(s->GetCoor(), VECTOR3(300.0f, 200.0f, 7.0f));
  EXPECT_EQ(child->GetCoor(), VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* stays = Make(fixed, VECTOR3(5.0f, 5.0f, 0.0f));
  stays->SetCoor2(VECTOR2(50.0f, 50.0f));
  // P_NotChangeLinkerCoor makes SetCoor2 leave the sprite where it is, without an error.
  EXPECT_EQ(stays->GetCoor2(), VECTOR2(5.0f, 5.0f));
  s->SetX(1.0f);
  s->SetY(2.0f);
  s->SetZ(3.0f);
  EXPECT_EQ(s->GetCoor(), VECTOR3(1.0f, 2.0f, 3.0f));
  // The single-axis setters do move links. The parent goes from (300, 200, 7) to (1, 2, 3), a
  // change of (-299, -198, -4), and the child at (100, 100, 0) follows by the same amount.
  EXPECT_EQ(child->GetCoor(), VECTOR3(-199.0f, -98.0f, -4.0f));
}

TEST_F(MoveTest, MapBorderTurnsBackXFirst) {
  world_.SetSize(VECTOR2(1000.0f, 800.0f));
  VID* v = world_.AddVid(1, [](VID& t) { t.RotationPeriod = 999999.0f; });
  // Each turn faces back into the map. At (-1, -1) both axes are outside and x wins, giving 64.
  // The size itself is already outside, so x 1000 turns the sprite, while (999, 799) leaves its
  // direction at 7.
  struct Case {
    VECTOR3 p;
    int answer, dir;
  } cases[] = {
      {{-1.0f, -1.0f, 0.0f}, 1, 64},  {{10.0f, -1.0f, 0.0f}, 1, 128}, {{1000.0f, 10.0f, 0.0f}, 1, 192},
      {{10.0f, 800.0f, 0.0f}, 1, 0}, {{999.0f, 799.0f, 0.0f}, 0, 7},
  };
  for (const Case& c : cases) {
    // A fresh sprite for each case, as the turn made by one case would otherwise be the starting
    // direction of the next.
    SPRITE* s = Make(v, VECTOR3(500.0f, 400.0f, 0.0f), 7);
    Tick(16);
    EXPECT_EQ(s->CheckMapBorder(c.p), c.answer);
    EXPECT_EQ(s->GetDirection().GetValue(), c.dir);
  }
  // The two bounds may come in either order, and the tolerance widens both ends: 10.4 and -0.5 are
  // within it, 10.6 is not.
  EXPECT_TRUE(SPRITE::IsInRange(10.4f, 0.0f, 10.0f, 0.5f));
  EXPECT_TRUE(SPRITE::IsInRange(-0.5f, 10.0f, 0.0f, 0.5f));
  EXPECT_FALSE(SPRITE::IsInRange(10.6f, 10.0f, 0.0f, 0.5f));
}

TEST_F(MoveTest, TurnsToTheGoalOrAwayWhenReversing) {
  VID* v = Mover(1, [](VID& t) { t.RotationPeriod = 999999.0f; });
  SPRITE* s = Make(v, VECTOR3(100.0f, 100.0f, 0.0f));
  s->SetCommand(CMD_GOTO, new SPRITE(VECTOR3(300.0f, 100.0f, 0.0f), 0));
  s->TurnToGoal(16);
  EXPECT_EQ(s->GetDirection().GetValue(), 64);
  s->speed = -1.0f;
  s->TurnToGoal(16);
  // Moving backwards, the sprite turns its back to the goal: 64 + 128 = 192.
  EXPECT_EQ(s->GetDirection().GetValue(), 192);
  s->SetCommand(CMD_NONE, nullptr);
}

// A platform that raises the ground and pushes (0x200) or rams (0x100) the
// sprites standing on it.
class CarryTest : public MoveTest {
 protected:
  int Weapon(uint32_t flags, float mass, float threshold) {
    int w = world_.AddWeapon(0, 0);
    world_.GetWeapons()[w].SetInt(1, int32_t(flags));
    world_.GetWeapons()[w].SetFloat(3, mass);
    world_.GetWeapons()[w].SetFloat(4, threshold);
    return w;
  }
  VID* Platform(int number, int weapon) {
    VID* v = world_.AddVid(number, [weapon](VID& t) {
      t.NWeapon = weapon;
      t.Property |= P_BuildSizeToGridZ;
      t.SizeXYZ = VECTOR3(100.0f, 100.0f, 10.0f);
      // Riders are looked for within 50 of the platform's centre, which the nested test relies on
      // to keep one sprite out of reach.
      t.GridMinX = t.GridMinY = -50.0f;
      t.GridMaxX = t.GridMaxY = 50.0f;
    });
    // Lets the test world record a collision call, which tells a rider that was hit from one that
    // was carried.
    v->ScriptFunction[SCRIPT_COLLISION] = 61;
    return v;
  }
  VID* Rider(int number, int weapon, uint32_t property = 0) {
    return world_.AddVid(number, [weapon, property](VID& t) {
      t.NWeapon = weapon;
      t.MoveMask = 1;
      t.Property |= P_Hash | property;
    });
  }
  // The ground under the rider rises into it where it stands now.
  void RaiseUnder(const SPRITE* s) {
    // These boxes stay where they are put, so this must be called after the rider is placed and
    // again once it has moved.
    world_.walls.push_back({s->GetX() - 5.0f, s->GetY() - 5.0f, s->GetX() + 5.0f, s->GetY() + 5.0f, 5.0f});
  }
};

TEST_F(CarryTest, PushMovesARiderAndABlockedOneCollides) {
  int push = Weapon(0x200, 100.0f, 50.0f);
  int light = Weapon(0, 10.0f, 0.0f);
  SPRITE* platform = Make(Platform(1, push), VECTOR3(500.0f, 500.0f, 0.0f));
  auto* rider = MakeRecorder(Rider(2, light), VECTOR3(510.0f, 500.0f, 0.0f));
  RaiseUnder(rider);
  // Only the increase is checked, since making the platform may already have entered it in the
  // grid.
  int sets = world_.gridSets;
  platform->SetCoor(VECTOR3(540.0f, 500.0f, 0.0f));
  // The rider takes the platform's own change of 40, from 510 to 550, and keeps its place on top.
  EXPECT_EQ(rider->GetCoor(), VECTOR3(550.0f, 500.0f, 0.0f));
  EXPECT_EQ(rider->GetAnimation(), 2);
  EXPECT_GT(world_.gridSets, sets);
  EXPECT_GT(world_.gridClears, 0);
  EXPECT_TRUE(world_.scriptCalls.empty());

  // A wall ahead of the rider, too deep to escape into: the platform's
  // COLLISION event instead.
  world_.walls.clear();
  RaiseUnder(rider);
  world_.walls.push_back({575.0f, 400.0f, 2000.0f, 600.0f, 50.0f});
  platform->SetCoor(VECTOR3(560.0f, 500.0f, 0.0f));
  EXPECT_EQ(rider->GetX(), 550.0f);
  ASSERT_EQ(world_.scriptCalls.size(), 1u);
  EXPECT_EQ(world_.scriptCalls[0].function, 61);
  EXPECT_EQ(world_.scriptCalls[0].sprite, platform->GetId());
  EXPECT_EQ(world_.scriptCalls[0].a, rider->GetId());
}

TEST_F(CarryTest, HeavyRiderOnlyCollidesAndCrushableRidersTakeFive) {
  int push = Weapon(0x200, 100.0f, 50.0f);
  // The mass of 80 is above the threshold of 50 but below the platform's mass of 100, so staying
  // behind shows that the threshold is what a rider's mass is held against.
  int heavy = Weapon(0, 80.0f, 0.0f);
  SPRITE* platform = Make(Platform(1, push), VECTOR3(500.0f, 500.0f, 0.0f));
  auto* rider = MakeRecorder(Rider(2, heavy, P_Crush), VECTOR3(510.0f, 500.0f, 0.0f));
  RaiseUnder(rider);
  platform->SetCoor(VECTOR3(520.0f, 500.0f, 0.0f));
  EXPECT_EQ(rider->GetX(), 510.0f);
  EXPECT_EQ(world_.scriptCalls.size(), 1u);
  EXPECT_EQ(rider->DamageTaken(), 5);
}

TEST_F(CarryTest, RamPushesAndDamagesByMass) {
  int ram = Weapon(0x100, 10.0f, 50.0f);
  int heavier = Weapon(0, 20.0f, 0.0f);
  int massless = Weapon(0, 0.0f, 0.0f);
  SPRITE* platform = Make(Platform(1, ram), VECTOR3(500.0f, 500.0f, 0.0f), 64);
  platform->speed = 2.0f;
  auto* rider = MakeRecorder(Rider(2, heavier), VECTOR3(510.0f, 500.0f, 0.0f));
  auto* ghost = MakeRecorder(Rider(3, massless), VECTOR3(490.0f, 510.0f, 0.0f));
  rider->speed = 3.0f;
  RaiseUnder(rider);
  RaiseUnder(ghost);
  // A step of 1 is enough, because the damage is worked out from the speed of 2 and not from the
  // distance covered.
  platform->SetCoor(VECTOR3(501.0f, 500.0f, 0.0f));
  EXPECT_EQ(rider->DamageTaken(), 600);  // (2 + 10) * 100 * 10 / 20
  EXPECT_FLOAT_EQ(rider->speed, 1.5f);   // heavier than the ram: halved
  EXPECT_NEAR(rider->push.x, 1.8f, 1e-5);
  EXPECT_NEAR(rider->push.y, 0.0f, 1e-5);
  EXPECT_EQ(ghost->DamageTaken(), 12000);  // a mass of 0 counts as 1
  EXPECT_TRUE(std::isfinite(ghost->push.x));
  // A mass of 20 is under the threshold of 50, so with flag 0x200 it would have been carried
  // along. Flag 0x100 only rams.
  EXPECT_EQ(rider->GetX(), 510.0f);  // rammed, not carried
}

TEST_F(CarryTest, NestedCarryKeepsTheOuterRiders) {
  int push = Weapon(0x200, 1.0f, 50.0f);
  int light = Weapon(0, 1.0f, 0.0f);
  SPRITE* platform = Make(Platform(1, push), VECTOR3(500.0f, 500.0f, 0.0f));
  // A smaller platform on the platform, carrying a rider of its own.
  VID* deck = world_.AddVid(4, [push](VID& t) {
    t.NWeapon = push;
    t.MoveMask = 1;
    // Both roles at once: P_Hash and the MoveMask let the deck be found as a rider, and
    // P_BuildSizeToGridZ makes it carry others.
    t.Property |= P_Hash | P_BuildSizeToGridZ;
    t.SizeXYZ = VECTOR3(30.0f, 30.0f, 10.0f);
    t.GridMinX = t.GridMinY = -60.0f;
    t.GridMaxX = t.GridMaxY = 60.0f;
  });
  SPRITE* small = Make(deck, VECTOR3(530.0f, 500.0f, 0.0f));
  // Beyond the big platform's reach: only the deck carries it.
  SPRITE* top = Make(Rider(2, light), VECTOR3(585.0f, 505.0f, 0.0f));
  SPRITE* other = Make(Rider(3, light), VECTOR3(470.0f, 520.0f, 0.0f));
  RaiseUnder(small);
  RaiseUnder(top);
  RaiseUnder(other);
  // Moving the deck starts a second carry while the first is still going through its riders. If
  // the two shared one list, the inner carry could overwrite it and leave the last rider at 520.
  // Each of the three must move by 60 exactly once.
  platform->SetCoor(VECTOR3(500.0f, 560.0f, 0.0f));
  EXPECT_EQ(small->GetY(), 560.0f);
  EXPECT_EQ(top->GetY(), 565.0f);
  EXPECT_EQ(other->GetY(), 580.0f);  // the outer carry went on after the nested one
}

}  // namespace
}  // namespace gwtest
