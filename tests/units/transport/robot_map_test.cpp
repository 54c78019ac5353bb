// Civil robots on the test map, stepped frame by frame: seeking round a
// target object, neighbours alarmed by a hurt robot, and a target deleted
// while the robot's line to it waits.
#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/game_clock.h"
#include "engine/world/sprite_ids.h"
#include "tests/units/transport/transport_map.h"

namespace gwtest {
namespace {

constexpr int kWindow = 2048;

class RobotMapTest : public TransportMap {
 protected:
  RobotMapTest() {
    MakePark();
    clock_.Set(4 * kWindow + 500);
  }
};

TEST_F(RobotMapTest, ASeekerGoesRoundBehindTheTargetThroughItToItsFrontAndWaits) {
  // Frames of one window each, so that every step not spent walking
  // decides; a slow robot covers 4 units a frame.
  robotVid_->MaxSpeed[0] = 0.002f;
  SPRITE* statue = MakeObject(kStatueType, VECTOR3(1000.0f, 1000.0f, 0.0f), DIRECTION(0));
  CIV_ROBOT* r = MakeRobot(VECTOR3(1000.0f, 1100.0f, 0.0f), DIRECTION(0));
  ASSERT_TRUE(statue && r);
  const int32_t id = r->GetId();
  r->state = CIV_ROBOT::kStatePassTarget;
  bool behind = false, through = false;
  for (int f = 0; f < 80 && r->state == CIV_ROBOT::kStatePassTarget; ++f) {
    Frame(kWindow);
    ASSERT_EQ(SpriteFromId(id), r);
    // The statue faces -y: its back is +y.
    if (r->GetY() >= 1028.0f && r->GetY() <= 1036.0f && r->GetStack(0).Count() == 1) behind = true;
    if (behind && r->GetY() < 1008.0f && r->GetY() > 992.0f) through = true;
  }
  EXPECT_TRUE(behind) << "it stood behind the statue with its line stacked";
  EXPECT_TRUE(through);
  EXPECT_EQ(r->state, CIV_ROBOT::kStatePassRobots);
  EXPECT_NEAR(r->GetX(), 1000.0f, 1.0f);
  EXPECT_NEAR(r->GetY(), 996.0f, 4.1f) << "in front of the statue";
  EXPECT_FALSE(r->flags & SF_MOVING);
  EXPECT_TRUE(r->IsStackEmpty(0));
}

TEST_F(RobotMapTest, AHurtRobotsNeighboursDecideInTheNextStep) {
  CIV_ROBOT* hurt = MakeRobot(VECTOR3(1000.0f, 1000.0f, 0.0f));
  struct Placed {
    float dx, dy;
    bool alarmed;
  } placed[] = {{100.0f, 0.0f, true}, {0.0f, 140.0f, true}, {-120.0f, 80.0f, false}, {200.0f, 0.0f, false},
                {0.0f, -290.0f, false}};
  std::vector<CIV_ROBOT*> robots;
  for (const Placed& p : placed) robots.push_back(MakeRobot(VECTOR3(1000.0f + p.dx, 1000.0f + p.dy, 0.0f)));
  robots.push_back(hurt);
  for (CIV_ROBOT* r : robots) {
    r->StopCommand();
    r->state = CIV_ROBOT::kStateLook;
  }
  // Settle: mid-window nobody decides.
  Frames(3, 20);
  for (CIV_ROBOT* r : robots) ASSERT_EQ(r->state, CIV_ROBOT::kStateLook);
  hurt->Action(ACT_DAMAGE, 10, 0, 0);
  Frame(20);
  for (size_t i = 0; i < robots.size(); ++i) {
    const bool alarmed = i + 1 == robots.size() || placed[i].alarmed;
    const int s = robots[i]->state;
    if (alarmed)
      EXPECT_TRUE(s == CIV_ROBOT::kStateFlee || s == CIV_ROBOT::kStateScared || s == CIV_ROBOT::kStateWave)
          << "robot " << i << " in state " << s;
    else
      EXPECT_EQ(s, CIV_ROBOT::kStateLook) << "robot " << i;
    EXPECT_EQ(robots[i]->alarm[0], 0);
    EXPECT_EQ(robots[i]->alarm[1], 0);
  }
}

TEST_F(RobotMapTest, ATargetDeletedWhileTheLineToItWaitsIsForgotten) {
  robotVid_->MaxSpeed[0] = 0.002f;
  SPRITE* statue = MakeObject(kFountainType, VECTOR3(1000.0f, 1000.0f, 0.0f), DIRECTION(0));
  CIV_ROBOT* r = MakeRobot(VECTOR3(1000.0f, 1100.0f, 0.0f), DIRECTION(0));
  r->state = CIV_ROBOT::kStatePassTarget;
  Frame(kWindow);
  ASSERT_EQ(r->GetStack(0).Count(), 1);
  const int32_t statueId = statue->GetId();
  ASSERT_EQ(r->GetStack(0)[0], ACT(ACT_MOVE_TO, statueId, 0, 0));
  statue->Delete();
  // It walks on to the point behind, takes the line, and the line asks
  // nothing of a sprite that is gone.
  bool lineTaken = false;
  for (int f = 0; f < 40; ++f) {
    Frame(kWindow);
    if (r->IsStackEmpty(0)) lineTaken = true;
    if (lineTaken) {
      const SPRITE* g = r->GetGoal();
      EXPECT_FALSE(g && g->GetY() < 1000.0f) << "no walk to the gone statue's front, frame " << f;
    }
  }
  EXPECT_TRUE(lineTaken);
  EXPECT_EQ(SpriteFromId(statueId), nullptr);
}

}  // namespace
}  // namespace gwtest
