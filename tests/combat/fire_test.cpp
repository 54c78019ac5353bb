// The children of an animation: placement, barrels, direction, occupancy,
// inheritance, aim and the commands after a shot.
#include <cmath>
#include <cstdlib>

#include "tests/combat/combat_fixture.h"

namespace gwtest {
namespace {

constexpr int ANI_EMIT = 3;
constexpr int ANI_HIT = 7;

// A region that reports its area, or the whole map.
class Region : public SPRITE {
 public:
  using SPRITE::SPRITE;
  VECTOR2 GetTargetPoint() const override { return area; }
  bool IsWholeMapRegion() const override { return whole; }
  VECTOR2 area;
  bool whole = false;
};

// A train engine that records the train commands it is given.
class Engine : public Gunner {
 public:
  using Gunner::Gunner;
  void SetTrainCommand(int command, int a, int b, int c) override { trainCommands.push_back({command, a, b, c}); }
  std::vector<ACT> trainCommands;
};

class FireTest : public CombatTest {
 protected:
  FireTest() {
    smoke_ = world_.AddVid(11);
    emitter_ = world_.AddVid(10, [this](VID& v) {
      v.ChildVidPtr[ANI_EMIT] = smoke_;
      v.ChildVid[ANI_EMIT] = 11;
      v.ChildX[ANI_EMIT] = 10.0f;
      v.ChildY[ANI_EMIT] = 20.0f;
      v.ChildZ[ANI_EMIT] = 5.0f;
    });
  }
  // The children made since the last call.
  std::vector<SPRITE*> TakeMade() {
    std::vector<SPRITE*> m;
    m.swap(world_.made);
    return m;
  }
  VID* smoke_ = nullptr;
  VID* emitter_ = nullptr;
};

struct Offset {
  float x, y;
};

// Fixed placement: the first child (and any past the third) to the right of
// the facing by ChildX, the second to the left, the third mirrored in y; the
// facing is quantised to the type's views.
TEST_F(FireTest, ChildOffsetsForOneTwoThreeAndFourChildren) {
  const float s = DIRECTION(0).ScaledCos();  // screen y of a step north
  struct Row {
    int children;
    int views;
    int dir;
    std::vector<Offset> offsets;
  };
  const Row rows[] = {
      {1, 1, 0, {{10, -20 * s}}},
      {2, 1, 0, {{10, -20 * s}, {-10, -20 * s}}},
      {3, 1, 0, {{10, -20 * s}, {-10, -20 * s}, {0, 20 * s}}},
      {4, 1, 0, {{10, -20 * s}, {-10, -20 * s}, {0, 20 * s}, {10, -20 * s}}},
      // Direction 70 shows the view of 64 (east) with four views.
      {3, 4, 70, {{20, 10 * s}, {20, -10 * s}, {20, 0}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.children);
    emitter_->NoChild[ANI_EMIT] = -r.children;
    emitter_->NoDir = r.views;
    SPRITE* e = new SPRITE(emitter_, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(r.dir), nullptr);
    TakeMade();
    SPRITE* last = nullptr;
    e->FireAnimationEvent(ANI_EMIT, nullptr);
    std::vector<SPRITE*> made = TakeMade();
    ASSERT_EQ(made.size(), r.offsets.size());
    for (size_t i = 0; i < made.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(made[i]->GetX() - 500.0f, r.offsets[i].x, 1e-3f);
      EXPECT_NEAR(made[i]->GetY() - 500.0f, r.offsets[i].y, 1e-3f);
      EXPECT_FLOAT_EQ(made[i]->GetZ(), 5.0f);
      EXPECT_EQ(made[i]->GetDirection(), DIRECTION(r.dir));
      last = made[i];
    }
    EXPECT_EQ(e->GetAnimation(), ANI_STAND);  // the hook leaves the animation shown
    e->animation = ANI_EMIT;
    SPRITE* result = e->Fire();  // the child of the last pass
    EXPECT_EQ(result, TakeMade().back());
    EXPECT_NE(last, nullptr);
  }
}

TEST_F(FireTest, TwoBarrelsTakeTurns) {
  gun_->NoChild[ANI_FIGHT] = 2;
  gun_->ChildX[ANI_FIGHT] = 8.0f;
  SetWeaponFlags(0x10);
  Gunner* gun = MakeGun();
  gun->SetCommand(CMD_ATTACK, North(200));
  gun->animation = ANI_FIGHT;
  const float expectedX[] = {508.0f, 492.0f, 508.0f};
  for (int shot = 0; shot < 3; ++shot) {
    SCOPED_TRACE(shot);
    gun->flags |= SF_SOUNDPLAYED;
    gun->flags &= ~SF_FIRED;
    TakeMade();
    ASSERT_NE(gun->Fire(), nullptr);
    std::vector<SPRITE*> made = TakeMade();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_FLOAT_EQ(made[0]->GetX(), expectedX[shot]);
    bool second = shot == 1;
    EXPECT_EQ(bool(gun->flags & SF_FIREHOLD), !second);  // the second barrel is due
    EXPECT_EQ(bool(gun->flags & SF_FIRED), second);      // the pair is complete
    EXPECT_EQ(bool(gun->flags & SF_SOUNDPLAYED), !second);
  }

  // Without the flag both barrels fire together.
  SetWeaponFlags(0);
  TakeMade();
  gun->Fire();
  EXPECT_EQ(TakeMade().size(), 2u);
}

TEST_F(FireTest, NothingIsMadeWithoutAGoalWhileFightingOrWhenSwitchedOff) {
  Gunner* gun = MakeGun();
  gun->animation = ANI_FIGHT;
  TakeMade();
  EXPECT_EQ(gun->Fire(), nullptr);
  EXPECT_TRUE(TakeMade().empty());
  EXPECT_TRUE(gun->flags & SF_FIRED);

  emitter_->NoChild[ANI_EMIT] = 1;
  SPRITE* e = new SPRITE(emitter_, VECTOR3(100.0f, 100.0f, 0.0f), DIRECTION(0), nullptr);
  smoke_->SetScriptValue(1);
  TakeMade();
  e->FireAnimationEvent(ANI_EMIT, nullptr);
  EXPECT_TRUE(TakeMade().empty());
}

TEST_F(FireTest, ChildDirections) {
  emitter_->NoChild[ANI_EMIT] = 1;
  emitter_->NoChild[ANI_HIT] = 1;
  emitter_->ChildVidPtr[ANI_HIT] = smoke_;
  emitter_->ChildVid[ANI_HIT] = 11;
  emitter_->ChildY[ANI_HIT] = 10.0f;
  SPRITE* e = new SPRITE(emitter_, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);

  // The hit source's direction, for the placement as well.
  SPRITE* source = new SPRITE(smoke_, VECTOR3(0.0f, 0.0f, 0.0f), DIRECTION(64), nullptr);
  TakeMade();
  e->FireAnimationEvent(ANI_HIT, source);
  std::vector<SPRITE*> made = TakeMade();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->GetDirection(), DIRECTION(64));
  EXPECT_NEAR(made[0]->GetX(), 510.0f, 1e-3f);
  EXPECT_EQ(e->GetHitSource(), nullptr);  // only for the hook's duration

  // P_VertDir: the screen motion since the stored position, else the speeds.
  emitter_->Property |= P_VertDir;
  e->CreateExData()->prevCoor = VECTOR3(490.0f, 500.0f, 0.0f);
  e->FireAnimationEvent(ANI_EMIT, nullptr);
  EXPECT_EQ(TakeMade().at(0)->GetDirection(), DIRECTION(64));
  e->GetExData()->prevCoor = e->GetCoor();
  e->speedZ = -1.0f;  // falling: pointing down the screen
  e->FireAnimationEvent(ANI_EMIT, nullptr);
  EXPECT_EQ(TakeMade().at(0)->GetDirection(), DIRECTION(128));

  // P_RandBirth draws the direction by the child's generator.
  smoke_->Property |= P_RandBirth;
  smoke_->Flags |= VF_SYNC;
  SeedCrtRandom(7);
  int expected = RandomCrt(255);
  SeedCrtRandom(7);
  e->FireAnimationEvent(ANI_EMIT, nullptr);
  EXPECT_EQ(TakeMade().at(0)->GetDirection(), DIRECTION(expected));
}

TEST_F(FireTest, WaveRaisesTheChildBySineOfTheClock) {
  emitter_->NoChild[ANI_EMIT] = 1;
  emitter_->Property |= P_Wave;
  emitter_->TopZ = 10.0f;
  SPRITE* e = new SPRITE(emitter_, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
  GameClock = 64 * 8;  // a quarter turn
  TakeMade();
  e->FireAnimationEvent(ANI_EMIT, nullptr);
  EXPECT_NEAR(TakeMade().at(0)->GetZ(), 15.0f, 1e-3f);
  GameClock = 128 * 8;
  e->FireAnimationEvent(ANI_EMIT, nullptr);
  EXPECT_NEAR(TakeMade().at(0)->GetZ(), 5.0f, 1e-3f);
}

// A negative child number scatters the children: within ChildX across and
// ChildY along the facing, or, for a region without offsets, over its area.
TEST_F(FireTest, ScatteredChildrenAndRegions) {
  emitter_->NoChild[ANI_EMIT] = 40;
  emitter_->ChildVid[ANI_EMIT] = -11;
  SPRITE* e = new SPRITE(emitter_, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
  TakeMade();
  e->FireAnimationEvent(ANI_EMIT, nullptr);
  const float s = DIRECTION(0).ScaledCos();
  float minX = 1e9f, maxX = -1e9f;
  for (SPRITE* c : TakeMade()) {
    EXPECT_LE(std::fabs(c->GetX() - 500.0f), 10.0f);
    EXPECT_LE(std::fabs(c->GetY() - 500.0f), 20.0f * s + 1e-3f);
    minX = std::min(minX, c->GetX());
    maxX = std::max(maxX, c->GetX());
  }
  EXPECT_GT(maxX - minX, 5.0f);

  VID* zone = world_.AddVid(12, [this](VID& v) {
    v.SpriteClass = B_REGION;
    v.ChildVidPtr[ANI_EMIT] = smoke_;
    v.ChildVid[ANI_EMIT] = -11;
    v.NoChild[ANI_EMIT] = 40;
  });
  auto* region = new Region(zone, VECTOR3(1000.0f, 1000.0f, 4.0f), DIRECTION(0), nullptr);
  region->area = VECTOR2(100.0f, 60.0f);
  TakeMade();
  region->FireAnimationEvent(ANI_EMIT, nullptr);
  std::vector<SPRITE*> made = TakeMade();
  ASSERT_EQ(made.size(), 40u);
  for (SPRITE* c : made) {
    EXPECT_GE(c->GetX(), 950.0f);
    EXPECT_LE(c->GetX(), 1050.0f);
    EXPECT_GE(c->GetY(), 1000.0f + 30.0f - 60.0f + 4.0f);
    EXPECT_LE(c->GetY(), 1000.0f + 30.0f + 4.0f);
  }

  // A region over the whole map: a point of the map less the region's screen place.
  region->whole = true;
  VECTOR2 screen = region->GetScreenPosition();
  region->FireAnimationEvent(ANI_EMIT, nullptr);
  for (SPRITE* c : TakeMade()) {
    EXPECT_GE(c->GetX(), 1000.0f - screen.x);
    EXPECT_LE(c->GetX(), 1000.0f - screen.x + 4096.0f);
  }
}

// A unit child is not placed on another sprite unless the type's COLLISION
// function clears the place within three runs.
TEST_F(FireTest, OccupiedPlaceOfAUnitChild) {
  VID* trooper = world_.AddVid(13, [](VID& v) {
    v.SpriteClass = B_UNIT;
    v.SpriteType = U_UNIT;
    v.MoveMask = 1;
    v.MaxHp = 10;
  });
  VID* crate = world_.AddVid(14, [](VID& v) {
    v.MoveMask = 1;
    v.Property = P_Hash;  // listed where the place search looks
  });
  emitter_->ChildVidPtr[ANI_EMIT] = trooper;
  emitter_->NoChild[ANI_EMIT] = 1;
  emitter_->ChildX[ANI_EMIT] = emitter_->ChildY[ANI_EMIT] = emitter_->ChildZ[ANI_EMIT] = 0.0f;
  SPRITE* e = new SPRITE(emitter_, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
  SPRITE* occupant = new SPRITE(crate, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
  ASSERT_EQ(world_.Index().SpriteAt(trooper, &occupant->coor, DIRECTION(0)), occupant);

  struct Row {
    int function;
    int clearsOnRun;  // 0: never
    bool created;
    int runs;
  };
  const Row rows[] = {{-1, 0, false, 0}, {0, 0, false, 0}, {7, 1, true, 1}, {7, 3, true, 3}, {7, 0, false, 3}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.function * 10 + r.clearsOnRun);
    trooper->ScriptFunction[SCRIPT_COLLISION] = r.function;
    if (!occupant) occupant = new SPRITE(crate, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
    int runs = 0;
    world_.onScript = [&](int function, int32_t a) {
      if (function != 7) return;
      EXPECT_EQ(a, occupant->GetId());
      if (++runs == r.clearsOnRun) {
        delete occupant;
        occupant = nullptr;
      }
    };
    TakeMade();
    e->FireAnimationEvent(ANI_EMIT, nullptr);
    std::vector<SPRITE*> made = TakeMade();
    EXPECT_EQ(made.size(), r.created ? 1u : 0u);
    EXPECT_EQ(runs, r.runs);
    for (SPRITE* c : made) delete c;
  }
  world_.onScript = nullptr;
}

// A dying sprite with behave bit 0x10000 hands its orders, name and team to
// its debris; a P_DblLight sprite hands on its scale and colours.
TEST_F(FireTest, InheritanceOfOrdersNameTeamScaleAndColour) {
  emitter_->ChildVidPtr[ANI_DEATH] = smoke_;
  emitter_->ChildVid[ANI_DEATH] = 11;
  emitter_->NoChild[ANI_DEATH] = 1;
  emitter_->NoChild[ANI_EMIT] = 1;
  Gunner* e = new Gunner(emitter_, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
  e->behave = 0x10000;
  e->PushAct(0, ACT_MOVE, 1, 2, 3);
  e->PushAct(2, ACT_PAUSE, 100, 0, 0);
  e->SetName("convoy");
  e->SetTeam(3);
  TakeMade();
  e->FireAnimationEvent(ANI_DEATH, nullptr);
  std::vector<SPRITE*> made = TakeMade();
  ASSERT_EQ(made.size(), 1u);
  SPRITE* c = made[0];
  EXPECT_TRUE(c->behave & 0x10000);
  EXPECT_EQ(c->GetStack(0).Count(), 1);
  EXPECT_EQ(c->GetStack(0)[0], ACT(ACT_MOVE, 1, 2, 3));
  EXPECT_EQ(c->GetStack(2).Count(), 1);
  EXPECT_TRUE(e->GetStack(0).Count() == 0 && e->GetStack(2).Count() == 0);
  EXPECT_EQ(c->GetName(), STRING("convoy"));
  EXPECT_EQ(c->GetTeam(), 3);

  // Not dying: nothing is handed on.
  e->PushAct(0, ACT_MOVE, 1, 2, 3);
  e->FireAnimationEvent(ANI_EMIT, nullptr);
  EXPECT_EQ(TakeMade().at(0)->GetStack(0).Count(), 0);

  // P_DblLight at animation 0: scale times the type's, the stored colours,
  // and for a unit child the team and the stack-0 copy through action 75.
  VID* trooper = world_.AddVid(13, [](VID& v) {
    v.SpriteClass = B_UNIT;
    v.SpriteType = U_UNIT;
    v.MaxHp = 10;
  });
  emitter_->Property |= P_DblLight;
  emitter_->ScaleXYZ = VECTOR3(2.0f, 2.0f, 1.0f);
  emitter_->ChildVidPtr[ANI_STAND] = trooper;
  emitter_->NoChild[ANI_STAND] = 1;
  Gunner* light = new Gunner(emitter_, VECTOR3(800.0f, 800.0f, 0.0f), DIRECTION(0), nullptr);
  light->SetScale(VECTOR3(1.5f, 1.0f, 1.0f));
  GAMMA tint(1, 2, 3, 4);
  light->SetGamma(tint);
  light->SetTeam(5);
  light->PushAct(0, ACT_MOVE, 4, 5, 6);
  TakeMade();
  light->FireAnimationEvent(ANI_STAND, nullptr);
  made = TakeMade();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->GetScale(), VECTOR3(3.0f, 2.0f, 1.0f));
  EXPECT_EQ(made[0]->GetExGamma(), tint);
  EXPECT_EQ(made[0]->GetTeam(), 5);
  ASSERT_FALSE(light->acts.empty());
  EXPECT_EQ(light->acts.back(), ACT(ACT_COPY_STACK, 0, made[0]->GetId(), 0));
}

// Aimed children fire parallel: each aims beside the goal by its own
// sideways place, and the third, placed ahead, aims at the goal itself (its
// sideways place was never set, and an optimised build read whatever the
// stack held).
TEST_F(FireTest, EachAimedChildAimsBesideTheGoalByItsOwnSidewaysPlace) {
  Weapon().SetFloat(8, 0.0f);  // no spread
  gun_->NoChild[ANI_FIGHT] = 3;
  gun_->ChildX[ANI_FIGHT] = 40.0f;
  Gunner* gun = MakeGun();
  gun->SetCommand(CMD_ATTACK, North(400));
  gun->animation = ANI_FIGHT;
  TakeMade();
  ASSERT_NE(gun->Fire(), nullptr);
  std::vector<SPRITE*> made = TakeMade();
  ASSERT_EQ(made.size(), 3u);
  const float aimX[] = {540.0f, 460.0f, 500.0f};
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(i);
    SPRITE* aim = made[i]->GetGoal();
    ASSERT_NE(aim, nullptr);
    EXPECT_NEAR(aim->GetX(), aimX[i], 1e-3f);
  }
}

// Aimed children: the spread grows with the distance, aim points below the
// ground are drawn again, and the death damage travels with the shell.
TEST_F(FireTest, AimSpreadRedrawsAndDeathDamage) {
  Weapon().SetFloat(8, 10.0f);  // 10 units per 200 of distance
  gun_->DeathDamageMinMax[0] = -20;
  gun_->DeathDamageMinMax[1] = -50;
  gun_->DeathRange = 64.7f;
  gun_->DeathPush = 2.5f;
  Gunner* gun = MakeGun();
  SPRITE* t = North(400);  // spread 20
  world_.walls.push_back({0.0f, 0.0f, 499.999f, 4096.0f, 100.0f});  // ground west of the goal
  gun->SetCommand(CMD_ATTACK, t);
  int east = 0;
  constexpr int kShots = 200;
  for (int i = 0; i < kShots; ++i) {
    gun->animation = ANI_FIGHT;
    TakeMade();
    SPRITE* shell = gun->Fire();
    ASSERT_NE(shell, nullptr);
    SPRITE* aim = shell->GetGoal();
    ASSERT_NE(aim, nullptr);
    EXPECT_EQ(aim->GetVid(), &EmptyVid);
    EXPECT_EQ(aim->GetRefCount(), 1);
    EXPECT_LE(std::fabs(aim->GetX() - 500.0f), 20.0f);
    EXPECT_LE(std::fabs(aim->GetY() - 100.0f), 20.0f);
    east += aim->GetX() >= 500.0f;
    if (i == 0) {
      ASSERT_EQ(shell->GetIntCount(), 5);
      const int expected[] = {123456, 64, 20, 50, 2048};
      for (int k = 0; k < 5; ++k) EXPECT_EQ(shell->GetIntAt(k), expected[k]);
    }
    delete shell;
  }
  // Six draws west in a row happen one time in 64.
  EXPECT_GT(east, kShots * 9 / 10);

  // Without a negative maximum no list; with flag 0x20 the shell attacks the goal.
  gun_->DeathDamageMinMax[1] = 50;
  SetWeaponFlags(0x20);
  gun->animation = ANI_FIGHT;
  SPRITE* shell = gun->Fire();
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->GetGoal(), t);
  EXPECT_EQ(shell->GetIntCount(), 0);
}

// After the shot of a place attack (command 4 or 5) the sprite and a carrier
// sharing its goal stand down, a train engine in command 29 hears command
// 30, and the carrier thinks.
TEST_F(FireTest, CommandsAfterAShot) {
  VID* loco = world_.AddVid(15, [](VID& v) {
    v.SpriteClass = B_ENGINE;
    v.SpriteType = U_UNIT;
    v.MaxHp = 100;
  });
  loco->ScriptFunction[SCRIPT_DETECT] = 9;
  struct Row {
    int engineCommand;
    int gunCommand;
    int engineAfter;
    bool trainCommand;
  };
  const Row rows[] = {{29, CMD_ATTACK_PLACE, 29, true},
                      {CMD_ATTACK_PLACE, CMD_ATTACK_PLACE, CMD_NONE, false},
                      {29, CMD_ATTACK, 29, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.engineCommand * 100 + r.gunCommand);
    world_.ResetIndex(VECTOR2(4096.0f, 4096.0f));
    world_.scriptCalls.clear();
    auto* engine = new Engine(loco, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
    Gunner* gun = MakeGun();
    engine->AppendLink(gun);
    SPRITE* t = North(200);
    engine->SetCommandOnly(r.engineCommand, t);
    gun->SetCommandOnly(r.gunCommand, t);
    gun->animation = ANI_FIGHT;
    ASSERT_NE(gun->Fire(), nullptr);
    EXPECT_EQ(engine->GetCommand(), r.engineAfter);
    EXPECT_EQ(engine->trainCommands.size(), r.trainCommand ? 1u : 0u);
    if (r.trainCommand) {
      EXPECT_EQ(engine->trainCommands[0], ACT(30, 0, 0, 0));
    }
    bool placeAttack = r.gunCommand == CMD_ATTACK_PLACE;
    EXPECT_EQ(gun->GetCommand(), placeAttack ? CMD_NONE : r.gunCommand);
    EXPECT_EQ(gun->GetGoal() == nullptr, placeAttack);
    EXPECT_EQ(world_.scriptCalls.size(), placeAttack ? 1u : 0u);
  }
}

// Point goals are markers that live as long as a goal holds them.
TEST_F(FireTest, PointCommandsHoldTheirMarkers) {
  Gunner* gun = MakeGun();
  EXPECT_EQ(gun->CommandPoint(CMD_ATTACK_PLACE, VECTOR3(10.0f, 20.0f, 30.0f)), 0);
  ASSERT_NE(gun->GetGoal(), nullptr);
  EXPECT_EQ(gun->GetGoal()->GetCoor(), VECTOR3(10.0f, 20.0f, 30.0f));
  EXPECT_EQ(gun->GetGoal()->GetRefCount(), 1);
  EXPECT_EQ(gun->GetGoal()->GetVid(), &EmptyVid);

  EXPECT_EQ(gun->TryAttackPoint(VECTOR3(40.0f, 50.0f, 0.0f)), 0);
  EXPECT_EQ(gun->GetCommand(), CMD_ATTACK);
  EXPECT_EQ(gun->GetGoal()->GetCoor(), VECTOR3(40.0f, 50.0f, 0.0f));

  // A gun without speed accepts the move but cannot start it: command 0.
  gun->MoveToPointXYZ(60.0f, 70.0f, 0.0f);
  EXPECT_EQ(gun->GetCommand(), CMD_NONE);
  EXPECT_EQ(gun->GetGoal(), nullptr);

  gun_->MaxSpeed[0] = 0.1f;
  gun->MoveToPoint(VECTOR3(60.0f, 70.0f, 0.0f));
  EXPECT_EQ(gun->GetCommand(), CMD_GOTO);
  EXPECT_EQ(gun->GetGoal()->GetCoor(), VECTOR3(60.0f, 70.0f, 0.0f));
  EXPECT_TRUE(gun->flags & SF_MOVING);
}

TEST_F(FireTest, AttackRefusals) {
  VID* rock = world_.AddVid(9);
  Gunner* gun = MakeGun();
  SPRITE* stone = new SPRITE(rock, VECTOR3(100.0f, 100.0f, 0.0f), DIRECTION(0), nullptr);
  EXPECT_EQ(gun->TryAttack(stone), 0);
  EXPECT_EQ(gun->GetCommand(), CMD_NONE);
  EXPECT_EQ(gun->GetGoal(), nullptr);

  // A cannon attacks whatever it is given.
  gun_->SpriteClass = B_CANNON;
  gun->TryAttack(stone);
  EXPECT_EQ(gun->GetGoal(), stone);
  EXPECT_EQ(gun->GetCommand(), CMD_ATTACK);
}

// A linker with a projectile fires at once and stands down.
TEST_F(FireTest, ALinkerFiresAtOnce) {
  VID* mount = world_.AddVid(16, [this](VID& v) {
    v.SpriteClass = B_LINKER;
    v.ChildVidPtr[ANI_FIGHT] = shell_;
    v.ChildVid[ANI_FIGHT] = 2;
    v.NoChild[ANI_FIGHT] = 1;
  });
  SPRITE* linker = world_.CreateSprite(mount, VECTOR3(300.0f, 300.0f, 0.0f), DIRECTION(0), nullptr);
  ASSERT_NE(linker, nullptr);
  SPRITE* t = North(200);
  TakeMade();
  EXPECT_EQ(linker->TryAttack(t), 0);
  std::vector<SPRITE*> made = TakeMade();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->GetVid(), shell_);
  EXPECT_EQ(linker->GetCommand(), CMD_NONE);
  EXPECT_EQ(linker->GetGoal(), nullptr);
  EXPECT_EQ(linker->GetAnimation(), ANI_STAND);
}

// A move to a sprite leaves an armed part that is not firing without orders.
TEST_F(FireTest, MoveToSpriteStandsDownTheArmedPart) {
  VID* hull = AddArmedHull(100, 0.1f);
  SPRITE* tank = new SPRITE(hull, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
  SPRITE* t = North(300);
  SPRITE* place = North(100);
  tank->GetLink()->SetCommandOnly(CMD_ATTACK, t);
  tank->MoveToSprite(place);
  EXPECT_EQ(tank->GetCommand(), CMD_GOTO);
  EXPECT_EQ(tank->GetLink()->GetCommand(), CMD_NONE);

  tank->GetLink()->SetCommandOnly(CMD_ATTACK_PLACE, t);
  tank->MoveToSprite(place);
  EXPECT_EQ(tank->GetLink()->GetCommand(), CMD_ATTACK_PLACE);
}

}  // namespace
}  // namespace gwtest
