// A crowd of units stepped frame by frame on a map of many index cells:
// frightened civilians, drivers on waypoint rounds, armed units of two
// hostile sides with every kind of target choice (nearest, a random pick,
// ahead preferred, ahead only with a minimum range, every side), tanks whose
// turret carries the gun, unhashed units, shots that blast where they die,
// and along the way units turned to the other side, new units and removed
// ones. The run is fixed: the positions, goals, commands and hit points of
// every unit and the states of both random generators after it are the
// recorded ones. A change to the order in which targets are met, to the
// targets picked, or to the random draws shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <random>
#include <vector>

#include "engine/data/weapon.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/random.h"
#include "engine/foundation/vectors.h"
#include "engine/map/player.h"
#include "engine/units/unit.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "tests/units/units_fixture.h"
#include "tests/world/test_world.h"

namespace gwtest {
namespace {

constexpr float kSide = 2048.0f;
constexpr float kSpacing = 96.0f;
constexpr int kColumns = 20;
constexpr int kRows = 18;
constexpr int kTickMs = 16;
constexpr int kFrames = 500;

enum Type : int {
  kShot = 40,
  kCivilian,
  kDriver,
  kSoldier,
  kPicker,
  kSpotter,
  kAheadOnly,
  kBrawler,
  kTank,
  kTurret,
  kLoner,
};

// A fixed generator of the test's own for placements and events, apart from
// the engine's generators whose draws are under test.
struct Lcg {
  std::minstd_rand engine;
  uint32_t Next() { return uint32_t(engine()); }
  float Next(float range) { return float(Next() % 65536u) / 65536.0f * range; }
};

// What a unit is after the run; ids count from the crowd's first unit.
struct Record {
  int32_t id, x8, y8, hp, goal, command, side;
};

class UnitCrowdTest : public ::testing::Test {
 protected:
  UnitCrowdTest() {
    SetRandomState(362015);
    SeedCrtRandom(3620);
    clock_.Set(3000);
    world_.AddWeapon(0, 0);  // number 0: no weapon
    gun_ = AddGun(0, 250.0f, 200.0f);
    picker_ = AddGun(0x8, 300.0f, 250.0f);
    spotter_ = AddGun(0x4, 260.0f, 220.0f);
    aheadOnly_ = AddGun(0x2 | 0x1, 280.0f, 280.0f);
    world_.GetWeapons()[size_t(aheadOnly_)].SetFloat(22, 40.0f);  // minimum range
    world_.GetWeapons()[size_t(spotter_)].SetInt(21, 2);          // target priority
    brawler_ = AddGun(0x80, 200.0f, 180.0f);

    VID* shot = world_.AddVid(kShot, [](VID& v) {
      v.SpriteType = U_SPRITE;
      v.Flags = optActive;
      v.NeedsStep = 1;
      v.LifeTime = 200;
      v.DeathDamageMinMax[0] = 2;
      v.DeathDamageMinMax[1] = 9;
      v.DeathRange = 24.0f;
      for (int& f : v.ScriptFunction) f = -1;
    });
    shot_ = shot;
    AddUnitType(kCivilian, 0);
    AddUnitType(kDriver, 0);
    AddUnitType(kSoldier, gun_);
    // These two draw from the runtime generator.
    AddUnitType(kPicker, picker_)->Flags |= VF_SYNC;
    AddUnitType(kSpotter, spotter_)->Flags |= VF_SYNC;
    AddUnitType(kAheadOnly, aheadOnly_);
    AddUnitType(kBrawler, brawler_);
    VID* turret = AddUnitType(kTurret, gun_);
    turret->MaxSpeed[0] = turret->MaxSpeed[1] = 0.0f;
    AddUnitType(kTank, 0, turret);
    AddUnitType(kLoner, gun_)->Property = 0;  // not hashed
    for (int n = kShot; n <= kLoner; ++n) world_.GetVid(n)->LinkVids();

    for (int a : {0, 1})
      for (int b : {0, 1, 3})
        if (a != b) world_.GetPlayer(a)->SetRelation(b, kRelationHostile);
  }

  int AddGun(uint32_t flags, float search, float fire) {
    int n = world_.AddWeapon(0, 0);
    WEAPON& w = world_.GetWeapons()[size_t(n)];
    w.SetInt(0, int(U_UNIT));
    w.SetInt(1, int(flags));
    w.SetInt(5, 500);  // think period
    w.SetFloat(6, search);
    w.SetFloat(7, fire);
    w.SetInt(9, 1);  // burst
    w.SetInt(10, UNIT::kUnlimitedAmmo);
    w.SetInt(11, 700);  // reload
    return n;
  }

  VID* AddUnitType(int number, int weapon, VID* link = nullptr) {
    VID* shot = shot_;
    return world_.AddVid(number, [=](VID& v) {
      v.Flags = optActive;
      v.Property = P_Hash;
      v.SpriteType = U_UNIT;
      v.SpriteClass = B_UNIT;
      v.Layer = 3;
      v.Moves = 1;
      v.MoveMask = 1;
      v.SizeXYZ = VECTOR3(24.0f, 16.0f, 20.0f);
      v.MaxSpeed[0] = v.MaxSpeed[1] = 0.08f;
      v.Acceleration[0] = v.Acceleration[1] = 999999.0f;
      v.RotationPeriod = 0.5f;
      v.LifeTime = kUnlimitedLife;
      v.NeedsStep = 1;
      v.MaxHp = 100;
      v.NoDir = 8;
      for (int& f : v.ScriptFunction) f = -1;
      for (int a : {0, 1, 2, 3, 8}) {
        v.NoFrame[a] = v.AnimFrameCount[a] = 4;
        v.FrameSpeed[a] = 100;
      }
      v.NWeapon = weapon;
      if (weapon != 0) {
        v.ChildVid[ANI_FIGHT] = kShot;
        v.ChildVidPtr[ANI_FIGHT] = shot;
        v.NoChild[ANI_FIGHT] = 1;
      }
      if (link) {
        v.LinkVid = link->Number;
        v.LinkVidPtr = link;
      }
    });
  }

  SPRITE* Place(int type, float x, float y, int side, uint32_t turn) {
    SPRITE* s = world_.CreateSprite(world_.GetVid(type), VECTOR3(x, y, 0.0f), DIRECTION(int(turn & 255)), nullptr);
    if (!s) return nullptr;
    if (side != 0) s->SetSide(side);
    if (type == kCivilian) {
      s->SetBehave(UNIT::kFrightened);
    } else if (type == kDriver) {
      s->PushAct(0, ACT_GOTO_STACK, 4, 0, 0);
      for (int corner = 0; corner < 4; ++corner) {
        const float dx = (corner == 1 || corner == 2) ? 150.0f : -150.0f;
        const float dy = corner < 2 ? -150.0f : 150.0f;
        s->PushAct(0, ACT_MOVE, int(std::clamp(x + dx, 0.0f, kSide)), int(std::clamp(y + dy, 0.0f, kSide)), 0);
      }
    } else {
      s->SetBehave(UNIT::kAggressive | UNIT::kActive);
    }
    return s;
  }

  std::vector<SPRITE*> Units() {
    std::vector<SPRITE*> all;
    int cursor = 0;
    for (SPRITE* s = world_.Index().FirstUnit(&cursor, -1); s; s = world_.Index().NextUnit(&cursor)) all.push_back(s);
    return all;
  }

  void Populate() {
    Lcg rng{std::minstd_rand(4711)};
    const int types[] = {kCivilian, kDriver, kSoldier, kPicker, kSpotter, kAheadOnly, kBrawler, kTank, kLoner};
    for (int i = 0; i < kColumns * kRows; ++i) {
      const float x = (float(i % kColumns) + 0.5f) * kSpacing + rng.Next(20.0f) - 10.0f;
      const float y = (float(i / kColumns) + 0.5f) * kSpacing + rng.Next(20.0f) - 10.0f;
      const int type = types[i % 9];
      const int side = type == kCivilian ? 3 : (i / 9) % 2;
      SPRITE* s = Place(type, x, y, side, rng.Next());
      if (i == 0) idBase_ = s->GetId() - 1;
      if (i == 19) world_.SetPlayerUnit(0, s);  // a driver the civilians flee
    }
    // A dense knot at the map's corner, partly at its very edge.
    for (int i = 0; i < 24; ++i)
      Place(types[2 + i % 7], 4.0f + rng.Next(90.0f), 4.0f + rng.Next(90.0f), i % 2, rng.Next());
  }

  void Tick() {
    clock_.Step(kTickMs);
    world_.Index().StepActiveSprites(true);
  }

  // The run: every frame steps the map; now and then a unit changes side, a
  // new one arrives or one is removed.
  void Run() {
    Lcg events{std::minstd_rand(909)};
    const int arrivals[] = {kSoldier, kPicker, kSpotter, kAheadOnly, kBrawler, kTank};
    for (int frame = 0; frame < kFrames; ++frame) {
      if (frame % 60 == 30) {
        std::vector<SPRITE*> all = Units();
        for (int k = 0; k < 4 && !all.empty(); ++k) {
          SPRITE* s = all[events.Next() % all.size()];
          if (!s->parent && s->GetSide() < 2) s->SetSide(1 - s->GetSide());
        }
      }
      if (frame % 45 == 10)
        Place(arrivals[events.Next() % 6], 50.0f + events.Next(kSide - 100.0f), 50.0f + events.Next(kSide - 100.0f),
              int(events.Next() % 2), events.Next());
      if (frame % 70 == 50) {
        std::vector<SPRITE*> all = Units();
        SPRITE* s = all.empty() ? nullptr : all[events.Next() % all.size()];
        if (s && !s->parent) s->Delete();
      }
      Tick();
    }
  }

  std::vector<Record> Records() {
    std::vector<Record> out;
    for (SPRITE* s : Units()) {
      SPRITE* g = s->GetGoal();
      // Ids count on from those of earlier tests: they are kept relative to
      // the crowd's first.
      const int32_t goal = !g ? -1 : g->GetId() == 0 ? 0 : g->GetId() - idBase_;
      out.push_back({s->GetId() - idBase_, TruncToInt(s->coor.x * 8.0f), TruncToInt(s->coor.y * 8.0f), s->GetHp(),
                     goal, s->GetCommand(), s->GetSide()});
    }
    std::sort(out.begin(), out.end(), [](const Record& a, const Record& b) { return a.id < b.id; });
    return out;
  }

  static uint64_t Digest(const std::vector<Record>& records) {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](int32_t v) {
      for (int i = 0; i < 4; ++i) {
        h ^= uint8_t(uint32_t(v) >> (8 * i));
        h *= 1099511628211ull;
      }
    };
    for (const Record& r : records)
      for (int32_t v : {r.id, r.x8, r.y8, r.hp, r.goal, r.command, r.side}) mix(v);
    return h;
  }

  TestWorld world_{VECTOR2(kSide, kSide)};
  TestClock clock_{0};
  VID* shot_ = nullptr;
  int32_t idBase_ = 0;
  int gun_ = 0, picker_ = 0, spotter_ = 0, aheadOnly_ = 0, brawler_ = 0;
};

TEST_F(UnitCrowdTest, CrowdRunKeepsItsRecordedCourse) {
  Populate();
  Run();
  const std::vector<Record> records = Records();
  int attacking = 0, wounded = 0;
  int64_t hp = 0;
  for (const Record& r : records) {
    attacking += r.command == CMD_ATTACK_PLACE;
    wounded += r.hp < 100;
    hp += r.hp;
  }
  // The run fights: units are hurt and die, most of the armed attack.
  EXPECT_EQ(records.size(), 396u);
  EXPECT_EQ(attacking, 270);
  EXPECT_EQ(wounded, 331);
  EXPECT_EQ(hp, 20139);
  EXPECT_EQ(GetRandomState(), 160504539);
  EXPECT_EQ(GetCrtRandomState(), 3211712605u);
  EXPECT_EQ(Digest(records), 0xfc0592d9f1845e55ull);
  // Every 61st unit by id, spelled out: where it stands (in 1/8 map units),
  // its hit points, its goal's id (0 a place, -1 none), command and side.
  const Record samples[] = {
      {2, 1645, 1524, 50, 0, 1, 0},      {64, 13411, 1893, 45, 40, 4, 0},   {132, 15495, 5301, 76, 0, 1, 0},
      {194, 11200, 6519, 47, 218, 4, 1}, {257, 8761, 8903, 30, 235, 4, 1},  {327, 11092, 11058, 36, 305, 4, 0},
  };
  for (size_t i = 0; i < std::size(samples); ++i) {
    const Record& want = samples[i];
    const Record& got = records[i * 61];
    SCOPED_TRACE(want.id);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.x8, want.x8);
    EXPECT_EQ(got.y8, want.y8);
    EXPECT_EQ(got.hp, want.hp);
    EXPECT_EQ(got.goal, want.goal);
    EXPECT_EQ(got.command, want.command);
    EXPECT_EQ(got.side, want.side);
  }
}

}  // namespace
}  // namespace gwtest
