// Values at the ends of int from action lines, stacks and sprite types: what
// the sprites compute with them gives the results of ordinary values where
// those fit, and never overflows (the sanitizers' build stops on an
// overflow).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "tests/command/command_fixture.h"

namespace gwtest {
namespace {

using ExtremeValueTest = CommandTest;

constexpr int kHpLevel = 89;

// The hit points' share of the maximum in hundredths of 255ths: the
// ordinary values as they were, and hit points that a line set far above
// the maximum.
TEST_F(ExtremeValueTest, HitPointLevelOfAnyHitPoints) {
  SPRITE* s = Make(world_.AddVid(5, [](VID& v) { v.MaxHp = 255; }));
  ASSERT_EQ(s->GetMaxHp(), 255);
  const struct {
    int hp, level;
  } cases[] = {
      {255, 100}, {128, 50}, {1, 0}, {0, 0}, {-255, -100},
      {INT_MAX, 842150449},   // the level is INT_MAX
      {INT_MIN, -842150450},  // the level is INT_MIN
  };
  for (const auto& c : cases) {
    s->hp = c.hp;
    EXPECT_EQ(s->Action(kHpLevel, 0, 0, 0), c.level) << c.hp;
  }
  // Set by a line, as the fuzzed input did.
  s->Action(ACT_SET_HP, INT_MAX, 0, 0);
  EXPECT_EQ(s->Action(kHpLevel, 0, 0, 0), 842150449);
  delete s;
  // Far above a small maximum the level itself passes int: it holds there.
  SPRITE* small = Make(world_.AddVid(10, [](VID& v) { v.MaxHp = 10; }));
  for (const auto& c : {std::pair{10, 100}, std::pair{INT_MAX, 842150449}, std::pair{INT_MIN, -842150450}}) {
    small->hp = c.first;
    EXPECT_EQ(small->Action(kHpLevel, 0, 0, 0), c.second) << c.first;
  }
  delete small;
}

// Each case sends the lines or makes the sprite and asks what it computed.
TEST_F(ExtremeValueTest, LinesAndTypesAtTheEndsOfInt) {
  VID* plain = world_.AddVid(6);
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"the text form of a line whose code is the largest int",
       [&] {
         // The code travels as one character, code + 60, wrapped to a byte.
         SPRITE* s = Make(plain);
         s->PushAct(0, INT_MAX, 1, 2, 3);
         s->PushAct(0, 33, 4, 5, 6);
         EXPECT_EQ(std::string(s->StackToText(0).c_str()), "\x3b" "1,2,3;]4,5,6;");
         delete s;
       }},
      {"a waypoint click near lines at the ends of int",
       [&] {
         SPRITE* s = Make(plain, VECTOR3(100.0f, 100.0f, 0.0f));
         s->CreateExData();
         s->PushAct(0, ACT_MOVE, 300, 300, 0);
         s->PushAct(0, ACT_MOVE, INT_MIN, INT_MAX, INT_MIN);
         s->PushAct(0, ACT_MOVE, INT_MAX, INT_MIN, INT_MAX);
         s->PushActBottom(0, ACT_MOVE, 900, 900, 0);  // line 0, the newest waypoint, is not looked at
         EXPECT_EQ(s->IsWaypointAt(0, ACT_MOVE, 2000.0f, 2000.0f, 0.0f), 0);
         EXPECT_EQ(s->IsWaypointAt(0, ACT_MOVE, 310.0f, 290.0f, 0.0f), 1);
         EXPECT_EQ(s->IsWaypointAt(0, ACT_MOVE, -2147483648.0f, 0.0f, 0.0f), 0);
         delete s;
       }},
      {"hit points set as a share of a maximum at the end of int",
       [&] {
         // A share beyond the range of int holds to it; the least is 1.
         SPRITE* s = Make(world_.AddVid(9, [](VID& v) { v.MaxHp = INT_MAX; }));
         const struct {
           int percent, hp;
         } shares[] = {{50, 1073741823}, {100, INT_MAX}, {200, INT_MAX}, {INT_MAX, INT_MAX}, {INT_MIN, 1}};
         for (const auto& c : shares) {
           s->Action(ACT_SET_HP, 0, c.percent, 0);
           EXPECT_EQ(s->hp, c.hp) << c.percent;
         }
         delete s;
       }},
      {"the life time of a type with the longest life, spread at random",
       [&] {
         for (int life : {1000, INT_MAX}) {
           VID* v = world_.AddVid(life == 1000 ? 7 : 8, [life](VID& t) {
             t.Property |= P_MoveWithAnyDirection;
             t.LifeTime = life;
             t.NeedsStep = 1;
           });
           for (int n = 0; n < 20; ++n) {
             SPRITE* s = Make(v);
             ASSERT_NE(s->GetExData(), nullptr);
             const int64_t left = s->GetExData()->lifeLeft;
             EXPECT_GE(left, int64_t(life) - life / 4) << life;
             EXPECT_LE(left, std::min<int64_t>(int64_t(life) + life / 2 - life / 4, INT_MAX)) << life;
             delete s;
           }
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.run();
  }
}

}  // namespace
}  // namespace gwtest
