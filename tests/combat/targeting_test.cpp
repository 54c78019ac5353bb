// Target choice and the per-frame aiming and firing decision.
#include <climits>
#include <cmath>

#include "tests/combat/combat_fixture.h"

namespace gwtest {
namespace {

using TargetingTest = CombatTest;

// Distances along the gun's facing: which targets the search takes and what
// the aiming makes of them as a goal (search 600, fire 400, minimum 50).
TEST_F(TargetingTest, RangeEdgesDecideChoiceAndFiring) {
  struct Row {
    float distance;
    bool chosen;
    int mode;
  };
  const Row rows[] = {
      {49.0f, false, 2},    // nearer than the minimum range
      {kMin, true, 2},      // at the minimum range: chosen, not fired at
      {kFire, true, 4},     // exactly at the fire range: fired at
      {401.0f, true, 2},    // beyond the fire range, within twice the reach
      {kSearch, true, 2},   // at the search range
      {1199.0f, false, 2},  // just within twice the reach (600)
      {1200.0f, false, 3},  // twice the reach and beyond
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.distance);
    world_.ResetIndex(VECTOR2(4096.0f, 4096.0f));
    Gunner* gun = MakeGun();
    SPRITE* t = North(r.distance);
    ASSERT_FLOAT_EQ(gun->DistanceTo(t), r.distance);
    EXPECT_EQ(gun->FindRandomTarget(), r.chosen ? t : nullptr);
    EXPECT_EQ(gun->TryAttack(t), 0);
    ASSERT_EQ(gun->GetCommand(), CMD_ATTACK);
    EXPECT_EQ(gun->AutoTarget(), r.mode);
    EXPECT_EQ(gun->GetAttackMode(), r.mode);
    EXPECT_EQ(gun->GetAnimation(), r.mode == 4 ? ANI_FIGHT : ANI_STAND);
    EXPECT_EQ(gun->ammo, r.mode == 4 ? 99 : 100);
  }
}

// Which of two candidates wins, listed in the order the search meets them
// (a side's units are walked from the last one entered).
TEST_F(TargetingTest, CandidateOrdering) {
  struct Candidate {
    bool north;  // due north (ahead), else due east
    float distance;
    int priority;
  };
  struct Row {
    const char* what;
    uint32_t flags;
    bool eastBlocked;
    Candidate first, second;
    int winner;  // 0 the first met, 1 the second
  };
  const Row rows[] = {
      {"nearer wins", 0, false, {true, 300, 0}, {false, 200, 0}, 1},
      {"farther loses", 0, false, {true, 200, 0}, {false, 300, 0}, 0},
      {"clear beats blocked", 0, true, {false, 100, 0}, {true, 350, 0}, 1},
      {"blocked never beats clear", 0, true, {true, 350, 0}, {false, 100, 0}, 0},
      {"clear beats out of fire range", 0, false, {false, 450, 0}, {true, 390, 0}, 1},
      {"priority beats distance", 0, false, {true, 100, 0}, {false, 300, 5}, 1},
      {"priority only among the clear", 0, true, {true, 300, 0}, {false, 100, 5}, 0},
      {"both blocked: nearer", 0, true, {false, 300, 0}, {false, 200, 0}, 1},
      {"flag 4: ahead wins on equal priority", 0x4, false, {false, 100, 0}, {true, 300, 0}, 1},
      {"without flag 4 the nearer", 0, false, {false, 100, 0}, {true, 300, 0}, 0},
      {"flag 2: only ahead", 0x2, false, {true, 300, 0}, {false, 100, 0}, 0},
  };
  VID* ranked = world_.AddVid(4, [](VID& v) {
    v.SpriteType = U_UNIT;
    v.MaxHp = 100;
    v.NWeapon = kSpareWeapon;
  });
  world_.GetWeapon(kSpareWeapon)->SetInt(21, 5);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    world_.ResetIndex(VECTOR2(4096.0f, 4096.0f));
    SetWeaponFlags(r.flags);
    world_.blocked = [&r](const VECTOR3&, const VECTOR3& to) { return r.eastBlocked && to.x > 500.0f ? 1 : 0; };
    Gunner* gun = MakeGun();
    auto make = [&](const Candidate& c) {
      VID* type = c.priority ? ranked : target_;
      return c.north ? North(c.distance, type) : East(c.distance, type);
    };
    // Entered in reverse, so that the search meets `first` first.
    SPRITE* second = make(r.second);
    SPRITE* first = make(r.first);
    EXPECT_EQ(gun->FindRandomTarget(), r.winner == 0 ? first : second);
  }
}

TEST_F(TargetingTest, CandidateFilters) {
  VID* hidden = world_.AddVid(5, [](VID& v) {
    v.SpriteType = U_UNIT;
    v.MaxHp = 100;
    v.Property = P_InvisibleForEnemy;
  });
  VID* indestructible = world_.AddVid(6, [](VID& v) { v.SpriteType = U_UNIT; });
  VID* plane = world_.AddVid(7, [](VID& v) {
    v.SpriteType = U_AVIA;
    v.MaxHp = 100;
  });
  Weapon().SetInt(0, int(U_UNIT | U_AVIA));
  Gunner* gun = MakeGun();
  North(100, hidden);
  North(120, indestructible);
  SPRITE* carrier = North(140, indestructible);
  SPRITE* carried = North(150, plane);
  carrier->AppendLink(carried);
  EXPECT_EQ(gun->FindRandomTarget(), nullptr);

  // A neutral side is not searched unless the weapon searches every side.
  SPRITE* neutral = North(300);
  neutral->SetSide(2);
  EXPECT_EQ(gun->FindRandomTarget(), nullptr);
  SetWeaponFlags(0x80);
  EXPECT_EQ(gun->FindRandomTarget(), neutral);

  // No attack mask or no search range: nothing.
  Weapon().SetInt(0, 0);
  EXPECT_EQ(gun->FindRandomTarget(), nullptr);
}

// Flag 0x8: each better candidate is taken at once when the draw among 0, 1
// and 2 gives 0, so the first candidate met wins a third of the time when
// each later one is nearer.
TEST_F(TargetingTest, RandomTargetTakesTheFirstCandidateAThirdOfTheTime) {
  SetWeaponFlags(0x8);
  Gunner* gun = MakeGun();
  SPRITE* nearest = North(100);
  North(200);
  SPRITE* farthest = North(300);  // entered last: met first
  int first = 0, nearestWins = 0;
  constexpr int kRuns = 3000;
  for (int i = 0; i < kRuns; ++i) {
    SPRITE* t = gun->FindRandomTarget();
    first += t == farthest;
    nearestWins += t == nearest;
  }
  EXPECT_NEAR(double(first) / kRuns, 1.0 / 3.0, 0.03);
  EXPECT_GT(nearestWins, 0);

  // Without the flag the nearest is always chosen.
  SetWeaponFlags(0);
  EXPECT_EQ(gun->FindRandomTarget(), nearest);
}

TEST_F(TargetingTest, RandomTargetInANetworkGameWarnsForTypesOutsideTheSync) {
  const char* warning = "(synchro)P_RandomTarget, not propImportantForSync";
  SetWeaponFlags(0x8);
  SPRITE* t = North(100);
  Gunner* gun = MakeGun();
  EXPECT_EQ(gun->FindRandomTarget(), t);
  EXPECT_FALSE(Reported(warning));  // not a network game

  world_.network = 1;
  EXPECT_EQ(gun->FindRandomTarget(), t);
  EXPECT_FALSE(Reported(warning));  // the gun's type is synchronised

  gun_->Flags &= ~VF_SYNC;
  EXPECT_EQ(gun->FindRandomTarget(), t);  // the choice is still made
  EXPECT_TRUE(Reported(warning));
}

TEST_F(TargetingTest, AnArmedLinkChildChoosesForItsCarrier) {
  VID* hull = AddArmedHull();
  SPRITE* t = North(200);
  Gunner* tank = MakeGun(hull);
  ASSERT_TRUE(tank->HasArmedLink());
  EXPECT_TRUE(tank->IsEnemy(t));
  EXPECT_EQ(tank->FindRandomTarget(), t);
  EXPECT_FALSE(tank->IsEnemy(nullptr));
  SPRITE* own = new SPRITE(hull, VECTOR3(900.0f, 900.0f, 0.0f), DIRECTION(0), nullptr);
  EXPECT_TRUE(tank->IsEnemy(own));  // the mask decides, not the side
  VID* rock = world_.AddVid(9);
  EXPECT_FALSE(tank->IsEnemy(new SPRITE(rock, VECTOR3(100.0f, 100.0f, 0.0f), DIRECTION(0), nullptr)));
}

// Within 115 the goal is fired at without asking about the line of fire;
// beyond it a blocked line keeps the gun waiting (mode 2).
TEST_F(TargetingTest, PointBlankSkipsTheLineOfFireTest) {
  struct Row {
    float distance;
    uint32_t flags;
    int mode;
    int lineTests;
  };
  const Row rows[] = {{115.0f, 0, 4, 0}, {116.0f, 0, 2, 1}, {200.0f, 0x1, 4, 0}};
  world_.blocked = [](const VECTOR3&, const VECTOR3&) { return 1; };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.distance);
    world_.ResetIndex(VECTOR2(4096.0f, 4096.0f));
    world_.lineTests = 0;
    SetWeaponFlags(r.flags);
    Gunner* gun = MakeGun();
    gun->TryAttack(North(r.distance));
    EXPECT_EQ(gun->AutoTarget(), r.mode);
    EXPECT_EQ(world_.lineTests, r.lineTests);
  }
}

TEST_F(TargetingTest, TooFewRoundsEndTheAttack) {
  gun_->NoChild[ANI_FIGHT] = -3;  // three rounds per shot, whatever the sign
  Gunner* gun = MakeGun();
  gun->ammo = 2;
  gun->TryAttack(North(200));
  EXPECT_EQ(gun->AutoTarget(), 0);
  EXPECT_EQ(gun->GetCommand(), CMD_NONE);
  EXPECT_EQ(gun->GetGoal(), nullptr);
  EXPECT_EQ(gun->ammo, 2);

  gun->ammo = 3;
  gun->TryAttack(North(200));
  EXPECT_EQ(gun->AutoTarget(), 4);
  EXPECT_EQ(gun->ammo, 0);
  EXPECT_EQ(gun->acts.back(), ACT(93, -3, 0, 0));
}

// A burst of 4: the pause + 5000 after each shot, the reload + 5000 after the
// last; a timer still at 5000 or more holds the fire.
TEST_F(TargetingTest, BurstTimer) {
  Gunner* gun = MakeGun();
  gun->TryAttack(North(200));
  const int expected[] = {kPause + 5000, kPause + 5000, kPause + 5000, kReload + 5000, kPause + 5000};
  for (int shot = 0; shot < 5; ++shot) {
    SCOPED_TRACE(shot);
    gun->SetTimer(4999);
    ASSERT_EQ(gun->AutoTarget(), 4);
    EXPECT_EQ(gun->GetTimer(), expected[shot]);
    EXPECT_EQ(gun->GetExData()->shots, shot == 3 ? 0 : (shot + 1) % 4);
    EXPECT_EQ(gun->AutoTarget(), 4);  // the shot is under way: nothing more
    gun->Fire();
    EXPECT_TRUE(gun->flags & SF_FIRED);
    EXPECT_EQ(gun->AutoTarget(), 4);  // the timer holds the next one
    EXPECT_EQ(gun->ammo, 100 - (shot + 1));
  }
}

// A weapon record's pause and reload near the end of int: the timer holds
// at the largest int, the longest wait.
TEST_F(TargetingTest, BurstTimerOfTheLongestTimes) {
  Weapon().SetInt(11, INT_MAX);
  Weapon().SetInt(12, INT_MAX - 100);
  Gunner* gun = MakeGun();
  gun->TryAttack(North(200));
  for (int shot = 0; shot < 4; ++shot) {
    SCOPED_TRACE(shot);
    gun->SetTimer(4999);
    ASSERT_EQ(gun->AutoTarget(), 4);
    EXPECT_EQ(gun->GetTimer(), INT_MAX);
    gun->Fire();
  }
}

TEST_F(TargetingTest, IdleModesWithoutAGoalOrAnAttackCommand) {
  Gunner* gun = MakeGun();
  EXPECT_EQ(gun->AutoTarget(), 0);
  gun->SetCommand(CMD_GOTO, North(200));
  EXPECT_EQ(gun->AutoTarget(), 0);
  EXPECT_EQ(gun->ammo, 100);

  VID* rock = world_.AddVid(9);
  SPRITE* unarmed = new SPRITE(rock, VECTOR3(10.0f, 10.0f, 0.0f), DIRECTION(0), nullptr);
  unarmed->flags |= 3u << SF_ATTACK_SHIFT;
  EXPECT_EQ(unarmed->AutoTarget(), 0);
  EXPECT_EQ(unarmed->GetAttackMode(), 0);
}

// A goal off to the side: the gun turns first and fires only once facing it,
// unless its weapon fires without turning.
TEST_F(TargetingTest, TurnsBeforeFiring) {
  gun_->RotationPeriod = 0.01f;  // ten steps in a second
  Gunner* gun = MakeGun();
  gun->TryAttack(East(200));
  GameClock += 1000;
  EXPECT_EQ(gun->AutoTarget(), 0);
  EXPECT_EQ(gun->GetDirection(), DIRECTION(10));
  EXPECT_EQ(gun->GetCommand(), CMD_ATTACK);
  EXPECT_EQ(gun->ammo, 100);

  SetWeaponFlags(0x1);
  GameClock += 1000;
  EXPECT_EQ(gun->AutoTarget(), 4);
}

// A firing part on a carrier: the carrier takes mode 4 and stops unless it
// walks, follows, stands firm or the weapon lets it move.
TEST_F(TargetingTest, FiringStopsTheCarrier) {
  struct Row {
    int carrierCommand;
    uint32_t flags;
    bool stops;
  };
  const Row rows[] = {{CMD_ATTACK, 0, true}, {CMD_GOTO, 0, false}, {CMD_FOLLOW, 0, false},
                      {CMD_STAND_FIRM, 0, false}, {CMD_ATTACK, 0x8000, false}};
  VID* hull = world_.AddVid(8, [](VID& v) {
    v.SpriteType = U_UNIT;
    v.MaxHp = 100;
  });
  for (const Row& r : rows) {
    SCOPED_TRACE(r.carrierCommand);
    world_.ResetIndex(VECTOR2(4096.0f, 4096.0f));
    SetWeaponFlags(r.flags);
    SPRITE* carrier = new SPRITE(hull, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
    Gunner* gun = MakeGun();
    carrier->AppendLink(gun);
    SPRITE* t = North(200);
    carrier->SetCommandOnly(r.carrierCommand, t);
    carrier->flags |= SF_MOVING;
    gun->SetCommandOnly(CMD_ATTACK, t);
    EXPECT_EQ(gun->AutoTarget(), 4);
    EXPECT_EQ(carrier->GetAttackMode(), 4);
    EXPECT_EQ(!(carrier->flags & SF_MOVING), r.stops);
  }
}

// A part on a unit without orders: a running timer shows animation 10
// (open) in place of a later animation, an expired one goes back to 0, and
// without a goal the part turns back to its carrier's facing.
TEST_F(TargetingTest, IdlePartOnACarrier) {
  gun_->NoFrame[10] = 1;
  gun_->AnimFrameCount[10] = 1;
  gun_->RotationPeriod = 0.01f;
  VID* hull = world_.AddVid(8, [](VID& v) {
    v.SpriteClass = B_UNIT;
    v.SpriteType = U_UNIT;
    v.MaxHp = 100;
  });
  SPRITE* carrier = new SPRITE(hull, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(0), nullptr);
  Gunner* part = MakeGun();
  carrier->AppendLink(part);
  carrier->dir = DIRECTION(64);
  part->animation = 6;
  part->SetTimer(300);
  GameClock += 1000;
  EXPECT_EQ(part->AutoTarget(), 0);
  EXPECT_EQ(part->GetAnimation(), 10);
  EXPECT_EQ(part->GetDirection(), DIRECTION(0));  // the timer still runs

  part->SetTimer(0);
  GameClock += 1000;
  EXPECT_EQ(part->AutoTarget(), 0);
  EXPECT_EQ(part->GetAnimation(), ANI_STAND);
  GameClock += 500;  // the turn counts from the animation's start
  EXPECT_EQ(part->AutoTarget(), 0);
  EXPECT_EQ(part->GetDirection(), DIRECTION(5));
}

}  // namespace
}  // namespace gwtest
