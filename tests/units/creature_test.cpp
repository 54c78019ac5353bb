// Creatures finding and keeping to their regions, turning away from a
// foreign region, alarming their kind; civil robots' step limits, passing
// rules, target search and the reference they hold on their target.
#include <gtest/gtest.h>

#include <set>

#include "engine/units/civ_robot.h"
#include "engine/units/creature.h"
#include "engine/units/region.h"
#include "tests/units/units_fixture.h"

namespace gwtest {
namespace {

// Steps creatures and civil robots through single frames on a test clock and checks how they react
// to regions, walls, map edge, damage and targets. The fixture registers the sprite types; tests
// place sprites with Make and MakeRegion, then drive them with Frame, which moves the clock and
// then the sprite, or with ACT_COMMAND_STEP alone while the clock stands still. The order of
// creation matters: a region that is there first is held as soon as the creature is made, one made
// later has to be found by a step.
constexpr int kCreatureType = 60;
constexpr int kRobotType = 61;
constexpr int kMeadowType = 62;  // regions
constexpr int kDesertType = 63;
constexpr int kTargetObject = 803;
constexpr int kOtherObject = 804;

class CreatureTest : public UnitTest {
 protected:
  CreatureTest() {
    // Returns the setup function for a class, so that creatures and robots share one set of
    // values. Top speed 0.1 per ms gives 10 units in a 100 ms frame, and the huge acceleration and
    // rotation values keep a frame from being limited by either.
    auto roaming = [](int cls) {
      return [cls](VID& v) {
        v.SpriteClass = cls;
        v.SpriteType = U_UNIT;
        v.Property = P_Hash;
        v.Flags = optActive;
        v.MaxHp = 100;
        v.MoveMask = 1;
        v.MaxSpeed[0] = 0.1f;
        v.Acceleration[0] = v.Acceleration[1] = 999999.0f;
        v.RotationPeriod = 999999.0f;
        v.MoveUpZ = 5.0f;
        v.MoveDownZ = 5.0f;
      };
    };
    world_.AddVid(kCreatureType, roaming(B_CREATURE));
    world_.AddVid(kRobotType, [&](VID& v) {
      roaming(B_CIV_ROBOT)(v);
      // Has to come after the shared setup, which assigns Property and would wipe the added bit.
      v.Property |= P_ZeroZ;
    });
    for (int n : {kMeadowType, kDesertType}) AddRegionType(n);
    for (int n : {kTargetObject, kOtherObject})
      world_.AddVid(n, [](VID& v) {
        v.SpriteClass = B_OBJECT;
        v.SpriteType = U_OBJECT;
        v.Property = P_Hash;
      });
    // 4096 is 2 x 2048, the start of a window in the idle test, whose loop then goes on from
    // window 3.
    clock_.Set(4096);
  }

  // Regions stand above the creatures.
  REGION* MakeRegion(int type, VECTOR2 centre, VECTOR2 size) {
    // The qualified name is needed because this method hides the base fixture's helper of the same
    // name.
    return UnitTest::MakeRegion(type, VECTOR3(centre.x, centre.y, 100.0f), size);
  }
  template <typename T>
  T* Make(int type, VECTOR3 at, DIRECTION d = DIRECTION(0)) {
    // The cast gives null when the factory made a sprite of another class than T.
    return dynamic_cast<T*>(world_.CreateSprite(world_.GetVid(type), at, d, nullptr));
  }
  // One frame of the command step's movement part.
  void Frame(SPRITE* s, int ms = 100) {
    // The clock goes first, so that MoveZ has these ms to move through.
    clock_.Step(ms);
    s->MoveZ();
  }
};

TEST_F(CreatureTest, ARegionMadeAfterTheCreatureIsFoundInItsFirstFrame) {
  auto* c = Make<CREATURE>(kCreatureType, VECTOR3(500.0f, 500.0f, 0.0f));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetRegion(), nullptr);
  EXPECT_TRUE(c->creature_flags & CREATURE::kRegionSearchPending);
  REGION* r = MakeRegion(kMeadowType, VECTOR2(500.0f, 500.0f), VECTOR2(400.0f, 400.0f));
  // The clock has not moved since the creature was made; the pending flag alone makes this step
  // search.
  c->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0);
  EXPECT_EQ(c->GetRegion(), r);
}

TEST_F(CreatureTest, AFailedFirstSearchIsNeverRepeated) {
  auto* c = Make<CREATURE>(kCreatureType, VECTOR3(500.0f, 500.0f, 0.0f));
  // This frame spends the one pending search while there is no region, which clears the flag. The
  // region made next lies right around the creature and is still not found, neither by moving nor
  // by a command step.
  Frame(c);
  EXPECT_FALSE(c->creature_flags & CREATURE::kRegionSearchPending);
  MakeRegion(kMeadowType, VECTOR2(500.0f, 500.0f), VECTOR2(400.0f, 400.0f));
  Frame(c);
  c->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0);
  EXPECT_EQ(c->GetRegion(), nullptr);
}

TEST_F(CreatureTest, ADeletedRegionIsSearchedForOnceMore) {
  REGION* first = MakeRegion(kMeadowType, VECTOR2(500.0f, 500.0f), VECTOR2(400.0f, 400.0f));
  auto* c = Make<CREATURE>(kCreatureType, VECTOR3(500.0f, 500.0f, 0.0f));
  ASSERT_EQ(c->GetRegion(), first);
  // Spans x 320 to 720, so it holds the creature at 500 as well and can take over once the first
  // is deleted.
  REGION* second = MakeRegion(kMeadowType, VECTOR2(520.0f, 500.0f), VECTOR2(400.0f, 400.0f));
  first->Delete();
  EXPECT_EQ(c->GetRegion(), nullptr);
  c->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0);
  EXPECT_EQ(c->GetRegion(), second);
  // The replacement search was used up on the second region, so losing that one leaves the
  // creature without a region for good, though a third covers its place.
  second->Delete();
  MakeRegion(kMeadowType, VECTOR2(500.0f, 500.0f), VECTOR2(400.0f, 400.0f));
  c->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0);
  EXPECT_EQ(c->GetRegion(), nullptr) << "only one more search";
}

TEST_F(CreatureTest, ACreatureAndItsRegionGoInOneFrame) {
  // Both orders are tried, since either sprite may still refer to the other when it goes.
  for (bool regionFirst : {false, true}) {
    REGION* r = MakeRegion(kMeadowType, VECTOR2(500.0f, 500.0f), VECTOR2(400.0f, 400.0f));
    auto* c = Make<CREATURE>(kCreatureType, VECTOR3(500.0f, 500.0f, 0.0f));
    ASSERT_EQ(c->GetRegion(), r);
    {
      // Lives to the end of the inner block, so both Delete calls fall into one scope, and the
      // creature can still be asked for its region between them.
      DEFERRED_DELETION frame;
      (regionFirst ? static_cast<SPRITE*>(r) : c)->Delete();
      if (regionFirst) {
        EXPECT_EQ(c->GetRegion(), nullptr);
      }
      (regionFirst ? static_cast<SPRITE*>(c) : r)->Delete();
    }
  }
  // Read after the scopes of both passes have ended, so that a complaint raised on leaving them is
  // caught too.
  EXPECT_FALSE(log_.Contains("Reference count")) << log_.Text();
}

TEST_F(CreatureTest, StepsStayInTheRegionOrARegionOfItsType) {
  REGION* home = MakeRegion(kMeadowType, VECTOR2(500.0f, 500.0f), VECTOR2(200.0f, 200.0f));
  REGION* sameKind = MakeRegion(kMeadowType, VECTOR2(700.0f, 500.0f), VECTOR2(200.0f, 200.0f));
  // Heading east (direction 64) from the east edge of its region.
  auto* c = Make<CREATURE>(kCreatureType, VECTOR3(595.0f, 500.0f, 0.0f), DIRECTION(64));
  ASSERT_EQ(c->GetRegion(), home);
  c->MoveToPointXYZ(900.0f, 500.0f, 0.0f);
  // The step goes from 595 to 605, over the border at 600 where the two meadows meet. The creature
  // takes the region it stepped into as its own, without a search.
  Frame(c);
  EXPECT_GT(c->GetX(), 600.0f);
  EXPECT_EQ(c->GetRegion(), sameKind);
}

TEST_F(CreatureTest, AForeignRegionAheadStartsATenFrameTurn) {
  MakeRegion(kMeadowType, VECTOR2(500.0f, 500.0f), VECTOR2(200.0f, 200.0f));
  MakeRegion(kDesertType, VECTOR2(700.0f, 500.0f), VECTOR2(200.0f, 200.0f));
  auto* c = Make<CREATURE>(kCreatureType, VECTOR3(595.0f, 500.0f, 0.0f), DIRECTION(64));
  c->MoveToPointXYZ(900.0f, 500.0f, 0.0f);
  // The same step to 605 would now end in the desert, which begins at 600. It is refused whole:
  // place kept, speed zero, turn counter set.
  Frame(c);
  EXPECT_FLOAT_EQ(c->GetX(), 595.0f) << "the step is refused";
  EXPECT_EQ(c->GetSpeedXY(), 0.0f);
  EXPECT_EQ(c->evadeTurn, CREATURE::kBounceFrames);
  // Drops the order to walk to 900, so that the turns measured below come from the counter alone.
  c->StopCommand();
  int turns = 0;
  for (int f = 0; f < 10; ++f) {
    const DIRECTION before = c->GetDirection();
    // Read before the frame counts it down. From 10 to 1 the odd values 9, 7, 5, 3 and 1 turn the
    // creature by 64 and the even ones leave it, hence five turns.
    const bool odd = c->evadeTurn & 1;
    Frame(c);
    const int turned = before.Difference(c->GetDirection());
    EXPECT_EQ(turned, odd ? 64 : 0) << "frame " << f;
    turns += turned != 0;
  }
  EXPECT_EQ(turns, 5);
  EXPECT_EQ(c->evadeTurn, 0);
}

TEST_F(CreatureTest, DamageAlarmsTheCreaturesNearerThan150) {
  // The second pass, with damage 0, shows that a hit without damage raises no alarm.
  for (int damage : {1, 0}) {
    auto* hurt = Make<CREATURE>(kCreatureType, VECTOR3(1000.0f, 1000.0f, 0.0f));
    auto* near = Make<CREATURE>(kCreatureType, VECTOR3(1149.9f, 1000.0f, 0.0f));
    // 151 away, just outside the limit, while the near one is at 149.9 and the robot at 100, well
    // inside.
    auto* far = Make<CREATURE>(kCreatureType, VECTOR3(1000.0f, 849.0f, 0.0f));
    auto* robot = Make<CIV_ROBOT>(kRobotType, VECTOR3(1000.0f, 1100.0f, 0.0f));
    // Stopping them first clears SF_MOVING, so a set flag afterwards can come only from the alarm.
    // The casts give the braced list one element type.
    for (SPRITE* s : {static_cast<SPRITE*>(near), static_cast<SPRITE*>(far), static_cast<SPRITE*>(robot)})
      s->StopCommand();
    hurt->Action(ACT_DAMAGE, damage, 0, 0);
    EXPECT_EQ(bool(near->flags & SF_MOVING), damage == 1) << "damage " << damage;
    EXPECT_FALSE(far->flags & SF_MOVING);
    EXPECT_FALSE(robot->flags & SF_MOVING) << "robots raise their own alarm";
    // Sprites left over from this pass would stand within range in the next.
    for (SPRITE* s : {static_cast<SPRITE*>(hurt), static_cast<SPRITE*>(near), static_cast<SPRITE*>(far),
                      static_cast<SPRITE*>(robot)})
      s->Delete();
  }
}

TEST_F(CreatureTest, IdleCreatureRestsOrWandersOncePerWindow) {
  auto* c = Make<CREATURE>(kCreatureType, VECTOR3(500.0f, 500.0f, 0.0f));
  c->StopCommand();
  c->ChangeAnimation(ANI_WOUND);
  // Within the window the creature only leaves its wound animation.
  c->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0);
  EXPECT_EQ(c->GetAnimation(), ANI_STAND);
  int moved = 0;
  for (int window = 0; window < 40; ++window) {
    // Jumps to the start of a new window, from 6144 on. Stopping the creature before the step
    // makes the flag show this window's choice and not the last one's.
    clock_.StepTo(int32_t((window + 3) * 2048));
    c->StopCommand();
    c->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0);
    moved += (c->flags & SF_MOVING) ? 1 : 0;
  }
  // One chance in four to start moving in each new window.
  EXPECT_GT(moved, 2);
  EXPECT_LT(moved, 25);
}

TEST_F(CreatureTest, RobotTurnsAwayFromAStepAboveItsLimit) {
  for (float height : {0.0f, 20.0f}) {
    // The wall covers x 515 to 600, and a 200 ms frame carries the robot 20 units, from 500 to
    // 520, so the step ends on it. Height 20 is over the type's MoveUpZ of 5, height 0 is not.
    world_.walls = {{515.0f, 0.0f, 600.0f, 1000.0f, height}};
    auto* r = Make<CIV_ROBOT>(kRobotType, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(64));
    r->MoveToPointXYZ(900.0f, 500.0f, 0.0f);
    Frame(r, 200);
    if (height > 5.0f) {
      EXPECT_FLOAT_EQ(r->GetX(), 500.0f);
      // The counter may have either sign, so only its size is compared.
      EXPECT_EQ(std::abs(r->evadeTurn), CIV_ROBOT::kTurnFrames);
      EXPECT_EQ(r->GetSpeedXY(), 0.0f);
    } else {
      EXPECT_GT(r->GetX(), 500.0f) << "level ground is walked";
      EXPECT_EQ(r->evadeTurn, 0);
    }
    r->Delete();
  }
}

TEST_F(CreatureTest, RobotsOfOneTypePassOnlyWhenOneIsInState15) {
  struct Case {
    int walker, standing;
    // One robot in state 15 is enough, whichever of the two it is; 14 shows that another nonzero
    // state does not do.
    bool passes;
  } cases[] = {{0, 0, false}, {15, 0, true}, {0, 15, true}, {14, 0, false}};
  for (const Case& c : cases) {
    auto* walker = Make<CIV_ROBOT>(kRobotType, VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION(64));
    auto* standing = Make<CIV_ROBOT>(kRobotType, VECTOR3(527.0f, 500.0f, 0.0f));
    walker->state = c.walker;
    standing->state = c.standing;
    walker->MoveToPointXYZ(900.0f, 500.0f, 0.0f);
    Frame(walker);
    EXPECT_EQ(walker->GetX() > 500.0f, c.passes) << c.walker << "/" << c.standing;
    walker->Delete();
    standing->Delete();
  }
}

TEST_F(CreatureTest, RobotKeepsToItsRegionAndTheMap) {
  MakeRegion(kMeadowType, VECTOR2(500.0f, 500.0f), VECTOR2(200.0f, 200.0f));
  auto* r = Make<CIV_ROBOT>(kRobotType, VECTOR3(595.0f, 500.0f, 0.0f), DIRECTION(64));
  r->MoveToPointXYZ(900.0f, 500.0f, 0.0f);
  // No region lies beyond 600, so stepping out into open ground is refused just like entering a
  // foreign region.
  Frame(r);
  EXPECT_FLOAT_EQ(r->GetX(), 595.0f);
  EXPECT_NE(r->evadeTurn, 0);
  // Stands outside the meadow and holds no region, which leaves the map's edge as the reason for
  // the refusal: the step would reach 4100.
  auto* edge = Make<CIV_ROBOT>(kRobotType, VECTOR3(4090.0f, 3000.0f, 0.0f), DIRECTION(64));
  edge->MoveToPointXYZ(5000.0f, 3000.0f, 0.0f);
  Frame(edge);
  EXPECT_FLOAT_EQ(edge->GetX(), 4090.0f) << "the map's edge";
}

TEST_F(CreatureTest, FindTargetReturnsOneOfTheTargetObjectsNearby) {
  auto* r = Make<CIV_ROBOT>(kRobotType, VECTOR3(1000.0f, 1000.0f, 0.0f));
  EXPECT_EQ(r->FindTarget(), nullptr);
  Make<SPRITE>(kOtherObject, VECTOR3(1050.0f, 1000.0f, 0.0f));
  EXPECT_EQ(r->FindTarget(), nullptr) << "not a target type";
  std::set<SPRITE*> targets;
  for (float x : {900.0f, 1100.0f, 1150.0f})
    targets.insert(Make<SPRITE>(kTargetObject, VECTOR3(x, 1050.0f, 0.0f)));
  std::set<SPRITE*> seen;
  // The pick varies from call to call: each result must be one of the three, and over 60 tries
  // more than one must turn up.
  for (int i = 0; i < 60; ++i) {
    SPRITE* t = r->FindTarget();
    ASSERT_TRUE(targets.count(t)) << "try " << i;
    seen.insert(t);
  }
  EXPECT_GT(seen.size(), 1u);
}

TEST_F(CreatureTest, FindTargetKeepsToRegionsOfTheRobotsRegionType) {
  MakeRegion(kMeadowType, VECTOR2(1000.0f, 1000.0f), VECTOR2(100.0f, 100.0f));
  MakeRegion(kDesertType, VECTOR2(1150.0f, 1000.0f), VECTOR2(100.0f, 100.0f));
  auto* r = Make<CIV_ROBOT>(kRobotType, VECTOR3(1000.0f, 1000.0f, 0.0f));
  ASSERT_NE(r->GetRegion(), nullptr);
  // Both targets are nearer than the one at (1150, 1050) that the search without regions can
  // return, so it is their place that rules them out: one in the desert, one in no region.
  Make<SPRITE>(kTargetObject, VECTOR3(1150.0f, 1000.0f, 0.0f));
  Make<SPRITE>(kTargetObject, VECTOR3(1000.0f, 1100.0f, 0.0f));  // in no region
  EXPECT_EQ(r->FindTarget(), nullptr);
  SPRITE* home = Make<SPRITE>(kTargetObject, VECTOR3(1020.0f, 1000.0f, 0.0f));
  EXPECT_EQ(r->FindTarget(), home);
}

TEST_F(CreatureTest, RobotReportsAndReleasesATargetItStillHolds) {
  SPRITE* object = Make<SPRITE>(kTargetObject, VECTOR3(900.0f, 900.0f, 0.0f));
  // Taken before the robot exists, as the baseline for the reference added by Set and given back
  // by Delete.
  const int refs = object->GetRefCount();
  auto* r = Make<CIV_ROBOT>(kRobotType, VECTOR3(1000.0f, 1000.0f, 0.0f));
  EXPECT_EQ(r->alarm[0], 0);
  EXPECT_EQ(r->alarm[1], 0);
  r->target.Set(object);
  EXPECT_EQ(object->GetRefCount(), refs + 1);
  r->Delete();
  // A target still held at deletion is logged as an error, yet its reference is released all the
  // same.
  EXPECT_TRUE(log_.Contains("PTR_SPRITE with this sprite not clear"));
  EXPECT_EQ(object->GetRefCount(), refs);
}

TEST_F(CreatureTest, RobotForgetsADeletedTarget) {
  SPRITE* object = Make<SPRITE>(kTargetObject, VECTOR3(900.0f, 900.0f, 0.0f));
  auto* r = Make<CIV_ROBOT>(kRobotType, VECTOR3(1000.0f, 1000.0f, 0.0f));
  r->target.Set(object);
  // Deleting the target first empties the robot's pointer, so the robot's own deletion finds
  // nothing held and logs nothing.
  object->Delete();
  EXPECT_EQ(r->target.Get(), nullptr);
  r->Delete();
  EXPECT_FALSE(log_.Contains("not clear"));
}

TEST_F(CreatureTest, RobotsLinkChildFollowsOnceItsAnimationIsDone) {
  VID* rider = world_.AddVid(64, [](VID& v) {
    v.SpriteClass = B_SPRITE;
    v.RotationPeriod = 999999.0f;
    v.NoFrame[ANI_SALUT] = 1;
    v.AnimFrameCount[ANI_SALUT] = 1;
  });
  // The link must be in the type before the robot is made, as the child is created along with it.
  world_.GetVid(kRobotType)->LinkVidPtr = rider;
  world_.GetVid(kRobotType)->LinkVid = 64;
  auto* r = Make<CIV_ROBOT>(kRobotType, VECTOR3(1000.0f, 1000.0f, 0.0f));
  ASSERT_TRUE(r->HasLinkVidChild());
  SPRITE* child = r->GetLink();
  r->SetLinkAnimation(ANI_SALUT);
  EXPECT_EQ(child->GetAnimation(), ANI_SALUT);
  clock_.Step(50);
  r->TurnLink(DIRECTION(100));
  EXPECT_EQ(child->GetDirection(), DIRECTION(100));
  // Mid-animation the child is left alone.
  child->lastFrame = child->frame + 1;
  r->SetLinkAnimation(ANI_STAND);
  EXPECT_EQ(child->GetAnimation(), ANI_SALUT);
}

}  // namespace
}  // namespace gwtest
