// The civil robot's decision with scripted draws, each mood's step with and
// without a head, and the action codes it handles itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/game_clock.h"
#include "engine/world/sprite_ids.h"
#include "engine/units/creature.h"
#include "tests/units/transport/transport_map.h"

namespace gwtest {
namespace {

using Draws = std::vector<ScriptedDraws::Draw>;

constexpr int kStep = UNIT::ACT_COMMAND_STEP;
const VECTOR3 kHere(1000.0f, 1000.0f, 0.0f);

// The clock stands 500 into the window that begins at 8192, so a decision has two possible
// triggers: a test sets alarm[1], or it moves the clock to 10240 or later, where the next window
// of 2048 begins.
class RobotTest : public TransportMap {
 protected:
  RobotTest() {
    MakePark();
    // Mid-window: only decide-now makes a decision.
    clock_.Set(8192 + 500);
  }

  // A robot in the state, standing or walking, its window not yet over.
  CIV_ROBOT* Robot(int state, bool moving, bool withHead = true, DIRECTION d = DIRECTION(64)) {
    // Dropping any command matters because a robot on CMD_GOTO or CMD_ATTACK does not decide, and
    // setting stepTime to the clock keeps the time since its last step from spanning a window
    // edge. State and SF_MOVING are written straight to the fields, so no transition runs on the
    // way.
    CIV_ROBOT* r = MakeRobot(kHere, d, withHead);
    EXPECT_NE(r, nullptr);
    r->StopCommand();
    r->ChangeAnimation(ANI_STAND);
    if (moving) r->flags |= SF_MOVING;
    r->state = state;
    r->stepTime = GameClock;
    return r;
  }
  // What a decision finds: a class-21 sprite 300 away.
  SPRITE* Sight() { return MakeObject(kLookedAtType, VECTOR3(kHere.x + 300.0f, kHere.y, 0.0f), DIRECTION(0)); }
  static void Step(CIV_ROBOT* r) { r->Action(kStep, 0, 0, 0); }
};

// ---- The decision ----

struct Rule {
  const char* name;
  int start;
  bool moving;
  bool alarmed;
  bool seen;
  // Pairs {n, value} in the order the rules must ask: {4, 0} means that Random(4) comes next and
  // yields 0. The value may equal n, as in {2, 2}. An empty list means that the outcome must come
  // without a draw.
  Draws draws;
  int result;
  bool sound;
};

// The rules are tried in order and the first that applies ends the decision, so the draws show how
// far it got. For state 9 undrawn, Random(2) = 1 ends the stare, Random(1) = 1 passes over
// watching, and a 1 from Random(6), Random(5) and twice from Random(4) passes over bored, right,
// left and seeking; walking, state 5, remains.
TEST_F(RobotTest, EachRuleOfTheDecisionFromItsStartState) {
  const Rule rules[] = {
      {"1 a stopped seeker with an empty stack waits", 14, false, false, false, {}, 15, false},
      {"1 a moving seeker keeps seeking", 14, true, false, true, {}, 14, false},
      {"2 a waiting robot strolls off", 15, false, false, false, {{4, 0}}, 5, false},
      {"2 undrawn: the later rules", 15, false, false, false, {{4, 1}, {6, 0}}, 4, false},
      {"3 a fleeing robot keeps fleeing", 7, true, true, false, {{1, 1}}, 7, false},
      {"3 undrawn: the alarm", 7, true, true, false, {{1, 0}, {4, 0}, {2, 0}}, 10, false},
      {"4 alarmed: flee", 0, false, true, true, {{4, 1}}, 7, false},
      {"4 alarmed: scared", 0, false, true, false, {{4, 0}, {2, 1}}, 12, false},
      {"4 alarmed: wave", 0, false, true, false, {{4, 0}, {2, 0}}, 10, false},
      {"5 a new sight: stare", 0, false, false, true, {{2, 0}}, 9, false},
      {"5 a new sight, second draw: stare", 0, false, false, true, {{2, 1}, {2, 0}}, 9, false},
      {"5 not stared at: 6 watch", 0, false, false, true, {{2, 2}, {2, 1}, {1, 0}}, 11, false},
      {"5 in state 9: keeps staring", 9, false, false, true, {{2, 0}}, 9, false},
      {"5 in state 9 undrawn: 6 undrawn, on to 13", 9, false, false, true,
       {{2, 1}, {1, 1}, {6, 1}, {5, 1}, {4, 1}, {4, 1}}, 5, false},
      {"7 a walker keeps walking", 5, true, false, false, {{2, 2}}, 5, false},
      {"7 undrawn: 9 bored", 5, true, false, false, {{2, 0}, {6, 0}}, 4, false},
      {"8 a bored robot stays bored", 4, false, false, false, {{1, 0}}, 4, false},
      {"8 undrawn: 10 looks right", 4, false, false, false, {{1, 1}, {6, 1}, {5, 0}}, 3, true},
      {"9 bored", 0, false, false, false, {{6, 0}}, 4, false},
      {"10 looks right with sound 129", 0, false, false, false, {{6, 1}, {5, 0}}, 3, true},
      {"11 looks left with sound 129", 2, false, false, false, {{6, 1}, {5, 1}, {4, 0}}, 2, true},
      {"12 seeks", 0, false, false, false, {{6, 1}, {5, 1}, {4, 1}, {4, 0}}, 14, false},
      {"13 walks", 3, true, false, false, {{6, 1}, {5, 1}, {4, 1}, {4, 1}}, 5, false},
  };
  for (const Rule& c : rules) {
    SCOPED_TRACE(c.name);
    sound_.Clear();
    SPRITE* sight = c.seen ? Sight() : nullptr;
    // Headless: the mood's own step draws nothing after the decision.
    CIV_ROBOT* r = Robot(c.start, c.moving, false);
    r->alarm[0] = c.alarmed ? 1 : 0;
    r->alarm[1] = 1;
    {
      // This block closes before the checks, so the destructor reports leftover draws while the
      // row's trace is still in force.
      ScriptedDraws draws;
      draws.Watch(r);
      for (const auto& d : c.draws) draws.Queue({d});
      Step(r);
    }
    EXPECT_EQ(r->state, c.result);
    EXPECT_EQ(r->alarm[0], 0) << "the alarm is spent";
    // Holds for every row: the sight becomes the target even where the chosen rule ignores it, as
    // for the moving seeker.
    EXPECT_EQ(r->target.Get(), sight);
    EXPECT_EQ(sound_.Played(CIV_ROBOT::kLookSfx), c.sound);
    r->Delete();
    if (sight) sight->Delete();
  }
}

// The stroll is a CMD_GOTO to a point taken from the robot's position and not from its facing: it
// faces 64, along +x, yet is sent to (1000, 1050).
TEST_F(RobotTest, AStrollingRobotHeadsFiftyAlongY) {
  CIV_ROBOT* r = Robot(15, false, false);
  r->alarm[1] = 1;
  ScriptedDraws draws;
  draws.Watch(r);
  draws.Queue({{4, 0}});
  Step(r);
  ASSERT_NE(r->GetGoal(), nullptr);
  EXPECT_EQ(r->GetCommand(), CMD_GOTO);
  EXPECT_FLOAT_EQ(r->GetGoal()->GetX(), kHere.x);
  EXPECT_FLOAT_EQ(r->GetGoal()->GetY(), kHere.y + 50.0f);
}

// Five steps of 100 take the clock from 8692 to 9192, short of the edge at 10240. 10250 lies past
// it and brings one decision; alarm[1] then brings another inside that same window.
TEST_F(RobotTest, DecisionsFallOncePerWindowOrWhenAskedFor) {
  CIV_ROBOT* r = Robot(0, false, false);
  ScriptedDraws draws;
  draws.Watch(r);
  // Within the window nothing is drawn (any draw would fail).
  for (int i = 0; i < 5; ++i) {
    clock_.Step(100);
    Step(r);
    r->stepTime = GameClock;
  }
  EXPECT_EQ(r->state, 0);
  // The clock enters the next window.
  clock_.StepTo(8192 + 2048 + 10);
  draws.Queue({{6, 0}});
  Step(r);
  EXPECT_EQ(r->state, 4);
  r->stepTime = GameClock;
  clock_.Step(100);
  Step(r);
  r->stepTime = GameClock;
  EXPECT_TRUE(draws.TakeLeft().empty());
  // Asked for in mid-window.
  r->alarm[1] = 1;
  // Leaving boredom takes Random(1) = 1; bored and right are then passed over, and Random(4) = 0
  // picks the look to the left.
  draws.Queue({{1, 1}, {6, 1}, {5, 1}, {4, 0}});
  clock_.Step(100);
  Step(r);
  EXPECT_EQ(r->state, 2);
  EXPECT_EQ(r->alarm[1], 0);
  EXPECT_EQ(draws.Taken().size(), 5u);
}

// Uses MakeRobot and not Robot, so that alarm[1] and state are seen as creation leaves them. With
// nothing queued, a decision here would show up as an unscripted draw.
TEST_F(RobotTest, ANewRobotWaitsForItsFirstWindow) {
  CIV_ROBOT* r = MakeRobot(kHere, DIRECTION(64), false);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->alarm[1], 0) << "decide-now starts clear";
  r->StopCommand();
  r->stepTime = GameClock;
  ScriptedDraws draws;
  draws.Watch(r);
  clock_.Step(100);
  Step(r);
  EXPECT_EQ(r->state, 0);
}

// Both triggers are present, decide-now and a full window gone by, and neither may lead to a
// decision while the command lasts. alarm[1] has to stay 1, or the request would be lost.
TEST_F(RobotTest, BusyCommandsTurnAndAnimateButNeverDecide) {
  SPRITE* goal = MakeObject(kStatueType, VECTOR3(kHere.x, kHere.y - 300.0f, 0.0f));
  for (int command : {CMD_GOTO, CMD_ATTACK}) {
    SCOPED_TRACE(command);
    CIV_ROBOT* r = Robot(0, true, true, DIRECTION(64));
    SPRITE* head = r->GetLink();
    r->SetCommand(command, goal);
    ASSERT_EQ(r->GetCommand(), command);
    r->alarm[0] = 1;
    r->alarm[1] = 1;
    clock_.Step(2048);
    ScriptedDraws draws;
    draws.Watch(r);
    Step(r);
    EXPECT_EQ(r->state, 0);
    EXPECT_EQ(r->alarm[1], 1) << "the decision waits";
    if (command == CMD_GOTO) {
      EXPECT_EQ(r->GetDirection(), DIRECTION(0)) << "turned toward its goal";
      EXPECT_EQ(head->GetAnimation(), ANI_GO);
    } else {
      EXPECT_EQ(r->GetDirection(), DIRECTION(64));
    }
    // The turn counter turns it either way while busy.
    r->evadeTurn = 2;
    r->SetDirection(DIRECTION(64));
    Step(r);
    EXPECT_EQ(r->GetDirection(), DIRECTION(32));
    EXPECT_EQ(r->evadeTurn, 1);
    r->evadeTurn = -1;
    Step(r);
    EXPECT_EQ(r->GetDirection(), DIRECTION(64));
    EXPECT_EQ(r->evadeTurn, 0);
    r->ChangeAnimation(ANI_WOUND);
    head->ChangeAnimation(ANI_SALUT);
    Step(r);
    EXPECT_EQ(head->GetAnimation(), ANI_STAND) << "a wound stills the head";
    r->Delete();
  }
}

// Giving up takes two steps: the first finds nothing in reach and sets alarm[1]; the second
// decides and, stopped with an empty stack, ends in state 15 by the first rule, without a draw.
// Both steps stay in mid-window, so the request is the only trigger.
TEST_F(RobotTest, ASeekerWithNothingToSeekDecidesInTheNextStep) {
  // The statue stands 250 away along x: outside the 200 of the search.
  MakeObject(kStatueType, VECTOR3(kHere.x + 250.0f, kHere.y, 0.0f));
  CIV_ROBOT* r = Robot(14, false, false);
  ScriptedDraws draws;
  draws.Watch(r);
  clock_.Step(20);
  Step(r);
  EXPECT_EQ(r->state, 14);
  EXPECT_EQ(r->GetGoal(), nullptr);
  EXPECT_EQ(r->alarm[1], 1);
  r->stepTime = GameClock;
  clock_.Step(20);
  Step(r);
  EXPECT_EQ(r->state, 15) << "decided: stopped, nothing stacked";
}

// ---- Each mood's step ----

struct Mood {
  const char* name;
  int state;
  bool target;
  Draws draws;      // with a head
  bool stops;
  int headAnimation;  // -1: unchanged
  int headTurn;       // head direction after the step; -1: unchanged
};

// With no request in mid-window the state stays, and only the mood's own handling is seen. The
// side looks are measured from the head's 10 and not from the body's 64: 10 - 32 wraps to 234, 10
// + 32 is 42. Stare and wave aim the head at the target, or along the body when there is none,
// while watching nothing leaves the head alone.
TEST_F(RobotTest, EachMoodsStepWithAndWithoutAHead) {
  // The robot faces 64; its head starts facing 10 in animation 0; the
  // target lies straight below it (direction 128).
  const Mood moods[] = {
      {"0 look", 0, false, {}, true, -1, 64},
      {"2 look left", 2, false, {}, true, -1, 10 - 32 + 256},
      {"3 look right", 3, false, {}, true, -1, 10 + 32},
      {"4 bored", 4, false, {}, true, ANI_LAZY, 64},
      {"9 stare: greet", 9, true, {{2, 1}}, true, ANI_SALUT, 128},
      {"9 stare: startled", 9, true, {{2, 0}}, true, 11, 128},
      {"9 stare at nothing", 9, false, {{2, 1}}, true, ANI_SALUT, 64},
      {"10 wave", 10, true, {}, true, ANI_OPEN, 128},
      {"10 wave at nothing", 10, false, {}, true, ANI_OPEN, 64},
      {"11 watch", 11, true, {}, true, -1, 128},
      {"11 watch nothing", 11, false, {}, true, -1, -1},
      {"12 scared", 12, false, {}, true, ANI_HIT, -1},
      {"15 wait", 15, false, {}, false, -1, -1},
  };
  for (bool withHead : {true, false}) {
    for (const Mood& m : moods) {
      SCOPED_TRACE(std::string(m.name) + (withHead ? " with a head" : " headless"));
      SPRITE* sight = m.target ? MakeObject(kLookedAtType, VECTOR3(kHere.x, kHere.y + 200.0f, 0.0f)) : nullptr;
      CIV_ROBOT* r = Robot(m.state, true, withHead);
      r->target.Set(sight);
      SPRITE* head = r->GetLink();
      if (head) head->SetDirection(DIRECTION(10));
      clock_.Step(20);
      {
        ScriptedDraws draws;
        draws.Watch(r);
        // Only the stare draws here, and only to choose the head's animation, so a headless robot
        // must ask for nothing.
        if (withHead)
          for (const auto& d : m.draws) draws.Queue({d});
        Step(r);
      }
      EXPECT_EQ(!(r->flags & SF_MOVING), m.stops);
      EXPECT_EQ(r->state, m.state);
      EXPECT_EQ(r->GetDirection(), DIRECTION(64)) << "the body does not turn";
      if (head) {
        EXPECT_EQ(head->GetAnimation(), m.headAnimation < 0 ? ANI_STAND : m.headAnimation);
        EXPECT_EQ(head->GetDirection(), DIRECTION(m.headTurn < 0 ? 10 : m.headTurn));
      }
      r->target.Set(nullptr);
      r->Delete();
      if (sight) sight->Delete();
    }
  }
}

// Random(2) is asked first for left, then for right; 0 means yes and ends the asking. {2, 2}, {2,
// 1} refuses both, so the robot keeps 64 and its head takes up ANI_GO. Unlike the stare's, these
// draws come with or without a head.
TEST_F(RobotTest, AWalkerStartsAndTurnsNowAndThen) {
  struct Case {
    const char* name;
    Draws draws;
    int turned;
    int headAnimation;
  } cases[] = {
      {"turns left", {{2, 0}}, 64 - 32, ANI_STAND},
      {"turns right", {{2, 1}, {2, 0}}, 64 + 32, ANI_STAND},
      {"walks on", {{2, 2}, {2, 1}}, 64, ANI_GO},
  };
  for (bool withHead : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withHead ? " with a head" : " headless"));
      CIV_ROBOT* r = Robot(CIV_ROBOT::kStateWalk, true, withHead);
      // The turning draws need a body in ANI_GO; in ANI_STAND, where Robot leaves it, the queue
      // would stay untouched.
      r->ChangeAnimation(ANI_GO);
      if (SPRITE* head = r->GetLink()) head->ChangeAnimation(ANI_STAND);
      clock_.Step(20);
      {
        ScriptedDraws draws;
        draws.Watch(r);
        for (const auto& d : c.draws) draws.Queue({d});
        Step(r);
      }
      EXPECT_EQ(r->GetDirection(), DIRECTION(c.turned));
      if (SPRITE* head = r->GetLink()) {
        EXPECT_EQ(head->GetAnimation(), c.headAnimation);
        EXPECT_EQ(head->GetDirection(), r->GetDirection()) << "the head looks ahead";
      }
      r->Delete();
    }
  }
  // A standing walker starts; out of animation 2 it draws nothing.
  CIV_ROBOT* r = Robot(CIV_ROBOT::kStateWalk, false, true);
  ScriptedDraws draws;
  draws.Watch(r);
  Step(r);
  EXPECT_TRUE(r->flags & SF_MOVING);
}

// The way out is opposite to the sight, 64 + 128 = 192, and is taken within one step. State 7 is
// set without an alarm or a request, so the running comes from the mood's step and not from a
// decision.
TEST_F(RobotTest, AFleeingRobotRunsAwayAtTwiceItsSpeed) {
  for (bool withHead : {true, false}) {
    SCOPED_TRACE(withHead ? "with a head" : "headless");
    SPRITE* sight = MakeObject(kLookedAtType, VECTOR3(kHere.x + 200.0f, kHere.y, 0.0f));
    CIV_ROBOT* r = Robot(CIV_ROBOT::kStateFlee, false, withHead, DIRECTION(0));
    r->target.Set(sight);
    ScriptedDraws draws;
    draws.Watch(r);
    Step(r);
    EXPECT_TRUE(r->flags & SF_MOVING);
    EXPECT_FLOAT_EQ(r->GetSpeedXY(), 2.0f * kRobotSpeed);
    EXPECT_EQ(r->GetDirection(), DIRECTION(192)) << "away from the sight at direction 64";
    if (SPRITE* head = r->GetLink()) {
      EXPECT_EQ(head->GetAnimation(), 11);
      EXPECT_EQ(head->GetDirection(), r->GetDirection());
    }
    // Slower than its type's speed (braked) it is not driven on.
    r->speed = kRobotSpeed / 2.0f;
    Step(r);
    EXPECT_FLOAT_EQ(r->GetSpeedXY(), kRobotSpeed / 2.0f);
    r->target.Set(nullptr);
    r->Delete();
    sight->Delete();
  }
}

// The walk has two legs. The first is a command to the point 32 behind the target, here 1100 - 32
// = 1068 in x; the second waits in stack 0 as ACT_MOVE_TO. That line holds the target's id and not
// a pointer, so it can outlive the target.
TEST_F(RobotTest, ASeekerGoesBehindTheTargetAndStacksItsFront) {
  SPRITE* statue = MakeObject(kFountainType, VECTOR3(kHere.x + 100.0f, kHere.y, 0.0f), DIRECTION(64));
  for (bool withHead : {true, false}) {
    SCOPED_TRACE(withHead ? "with a head" : "headless");
    CIV_ROBOT* r = Robot(14, false, withHead);
    if (SPRITE* head = r->GetLink()) head->SetDirection(DIRECTION(10));
    {
      ScriptedDraws draws;
      draws.Watch(r);
      draws.Queue({{3, 0}});
      Step(r);
    }
    ASSERT_NE(r->GetGoal(), nullptr);
    EXPECT_EQ(r->GetCommand(), CMD_GOTO);
    EXPECT_NEAR(r->GetGoal()->GetX(), kHere.x + 100.0f - 32.0f, 0.01f) << "32 behind a statue facing 64";
    EXPECT_NEAR(r->GetGoal()->GetY(), kHere.y, 0.01f);
    ASSERT_EQ(r->GetStack(0).Count(), 1);
    EXPECT_EQ(r->GetStack(0)[0], ACT(ACT_MOVE_TO, statue->GetId(), 0, 0));
    if (SPRITE* head = r->GetLink()) {
      EXPECT_EQ(head->GetDirection(), DIRECTION(64));
    }
    // Arrived, the stacked line still to run: it keeps seeking.
    r->StopCommand();
    Step(r);
    EXPECT_EQ(r->state, 14);
    r->ClearStack(0);
    // SetCommand supplies the goal, then the moving flag and the command bits are taken away. What
    // is left, a goal without a command, stands for arrival; with CMD_GOTO still set the step
    // would not decide.
    r->SetCommand(CMD_GOTO, statue);
    r->flags &= ~SF_MOVING;
    r->SetCommandBits(CMD_NONE);
    Step(r);
    EXPECT_EQ(r->state, 15) << "a goal, standing, nothing stacked";
    r->Delete();
  }
}

// ---- The codes ----

TEST_F(RobotTest, AClickedRobotGreetsAtOnceUnlessFighting) {
  for (int animation : {ANI_STAND, ANI_GO, ANI_FIGHT}) {
    SCOPED_TRACE(animation);
    CIV_ROBOT* r = Robot(0, false, true);
    SPRITE* head = r->GetLink();
    // Mid-animation: the greeting does not wait for its end.
    head->lastFrame = head->frame + 3;
    r->animation = animation;
    EXPECT_EQ(r->Action(ANI_SALUT, 0, 0, 0), 0);
    EXPECT_EQ(head->GetAnimation(), animation == ANI_FIGHT ? ANI_STAND : ANI_SALUT);
    EXPECT_EQ(r->GetAnimation(), animation) << "the body goes on";
    r->Delete();
  }
  CIV_ROBOT* headless = Robot(0, false, false);
  EXPECT_EQ(headless->Action(ANI_SALUT, 0, 0, 0), 0);
  EXPECT_EQ(headless->GetAnimation(), ANI_STAND);
}

// The stop is measured along the sprite's facing: 0 points along -y and gives (1300, 1196), 64
// points along +x and gives (1304, 1200). For a seeker this is the second leg, which leads from
// behind the target through it.
TEST_F(RobotTest, GoingToASpriteStandsFourUnitsInFrontOfIt) {
  struct Case {
    DIRECTION facing;
    float dx, dy;
  } cases[] = {{DIRECTION(0), 0.0f, -4.0f}, {DIRECTION(64), 4.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.facing.GetValue());
    SPRITE* statue = MakeObject(kStatueType, VECTOR3(1300.0f, 1200.0f, 0.0f), c.facing);
    CIV_ROBOT* r = Robot(14, false, false);
    EXPECT_EQ(r->Action(ACT_MOVE_TO, statue->GetId(), 0, 0), 0);
    ASSERT_NE(r->GetGoal(), nullptr);
    EXPECT_EQ(r->GetCommand(), CMD_GOTO);
    EXPECT_NEAR(r->GetGoal()->GetX(), 1300.0f + c.dx, 0.01f);
    EXPECT_NEAR(r->GetGoal()->GetY(), 1200.0f + c.dy, 0.01f);
    r->Delete();
    statue->Delete();
  }
  // No sprite, a gone one or a forged id: nothing happens.
  SPRITE* gone = MakeObject(kStatueType, VECTOR3(1300.0f, 1200.0f, 0.0f));
  const int32_t goneId = gone->GetId();
  gone->Delete();
  CIV_ROBOT* r = Robot(14, false, false);
  for (int32_t id : {0, goneId, 0x7654321, -1}) {
    EXPECT_EQ(r->Action(ACT_MOVE_TO, id, 0, 0), 0);
    EXPECT_EQ(r->GetGoal(), nullptr) << id;
    EXPECT_EQ(r->GetCommand(), CMD_NONE);
  }
}

TEST_F(RobotTest, AHurtRobotAlarmsTheRobotsNearerThan150) {
  for (int damage : {1, 0}) {
    SCOPED_TRACE(damage);
    CIV_ROBOT* hurt = Robot(0, false, false);
    hurt->SetBehave(UNIT::kActive);
    // The distance is not measured as a straight line: {120, 80} is about 144.2 away by
    // Pythagoras, under 150, and must still stay calm. The limit itself is outside: 149 is
    // alarmed, 150 is not.
    struct Near {
      float dx, dy;
      bool alarmed;
    } near[] = {{149.0f, 0.0f, true}, {150.0f, 0.0f, false}, {120.0f, 80.0f, false}, {0.0f, -140.0f, true},
                {-110.0f, 110.0f, false}};
    std::vector<CIV_ROBOT*> robots;
    for (const Near& n : near) {
      robots.push_back(MakeRobot(VECTOR3(kHere.x + n.dx, kHere.y + n.dy, 0.0f), DIRECTION(0), false));
      robots.back()->StopCommand();
    }
    // Stands 50 away, well within reach, but has class B_CREATURE: the alarm must pick out robots
    // and not just units that are near.
    auto* creature = dynamic_cast<CREATURE*>(world_.CreateSprite(
        world_.AddVid(78, [](VID& v) {
          v.SpriteClass = B_CREATURE;
          v.SpriteType = U_UNIT;
          v.Property = P_Hash;
          v.MaxSpeed[0] = 0.1f;
        }),
        VECTOR3(kHere.x + 50.0f, kHere.y, 0.0f), DIRECTION(0), nullptr));
    ASSERT_NE(creature, nullptr);
    creature->StopCommand();
    const int hp = hurt->GetHp();
    EXPECT_EQ(hurt->Action(ACT_DAMAGE, damage, 0, 0), 0);
    EXPECT_EQ(hurt->GetHp(), hp - damage);
    EXPECT_EQ(hurt->alarm[0], damage);
    EXPECT_EQ(hurt->alarm[1], damage);
    for (size_t i = 0; i < robots.size(); ++i) {
      const bool alarmed = damage > 0 && near[i].alarmed;
      EXPECT_EQ(robots[i]->alarm[0], alarmed ? 1 : 0) << i;
      EXPECT_EQ(robots[i]->alarm[1], alarmed ? 1 : 0) << i;
    }
    EXPECT_FALSE(creature->flags & SF_MOVING) << "creatures are not started by a robot";
    // The unit's own handling runs even for no damage: an active robot that
    // was not wounded dodges.
    if (damage == 0) {
      EXPECT_NE(hurt->GetGoal(), nullptr);
    }
    hurt->Delete();
    for (CIV_ROBOT* r : robots) r->Delete();
    creature->Delete();
  }
}

TEST_F(RobotTest, OtherCodesAreTheCreaturesOwn) {
  CIV_ROBOT* r = Robot(0, false, false);
  EXPECT_EQ(r->Action(ACT_SET_BEHAVE, 3, 0, 0), 0);
  EXPECT_EQ(r->GetBehave(), 3);
  r->ammo = 5 * UNIT::kAmmoScale;
  EXPECT_EQ(r->Action(UNIT::ACT_GET_AMMO, 0, 0, 0), 5);
  // The creature turns animation 13 into standing in its step; the robot's
  // step does not, and so the code 130 is not passed on.
  r->ChangeAnimation(ANI_WOUND);
  Step(r);
  EXPECT_EQ(r->GetAnimation(), ANI_WOUND);
}

// State 4 would clear SF_MOVING and alarm[1] would force a decision, so finding both still set
// shows that a body in ANI_DEATH reaches neither the mood's step nor the decision.
TEST_F(RobotTest, ADyingRobotDoesNothing) {
  CIV_ROBOT* r = Robot(4, true, true);
  r->alarm[1] = 1;
  r->ChangeAnimation(ANI_DEATH);
  ScriptedDraws draws;
  draws.Watch(r);
  Step(r);
  EXPECT_EQ(r->alarm[1], 1);
  EXPECT_TRUE(r->flags & SF_MOVING);
}

}  // namespace
}  // namespace gwtest
