// A train's debug drawing on the offscreen device: its planned route dot by
// dot, the lines to its patrol ends and to its goal dot, and its debug text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/data/weapon.h"
#include "engine/units/engine.h"
#include "engine/units/rail_graph.h"
#include "tests/fonts/font_fixture.h"
#include "tests/support/golden_image.h"

namespace traintest {
namespace {

class TrainDraw : public fonttest::GlobalGraphTest {
 protected:
  static constexpr int kW = 320, kH = 200;
  static constexpr int kLoco = 10;

  void SetUp() override {
    RailMap.ResetForTests();
    fonttest::GlobalGraphTest::SetUp();
    if (HasFatalFailure()) return;
    OpenGlobal(kW, kH);
    world_.GetWeapons().resize(2);
    WEAPON& w = world_.GetWeapons()[1];
    w.SetFloat(2, 30.0f);  // length
    w.SetFloat(3, 1.0f);   // mass
    w.SetFloat(4, 10.0f);  // power
    world_.AddVid(kLoco, [](VID& v) {
      v.SpriteClass = B_ENGINE;
      v.SpriteType = U_UNIT;
      v.MaxHp = 100;
      v.MaxSpeed[0] = 0.1f;
      v.NoDir = 8;
      v.NWeapon = 1;
    });
    world_.RelinkWeapons();
  }
  void TearDown() override {
    world_.ResetIndex(world_.mapSize);
    fonttest::GlobalGraphTest::TearDown();
    RailMap.ResetForTests();
  }
  static ::testing::AssertionResult Is(const std::vector<uint32_t>& p, int w, int x, int y, uint32_t rgb) {
    return gwtest::PixelIs(p, w, x, y, rgb);
  }

  gwtest::TestWorld world_{VECTOR2(1000, 1000)};
};

TEST_F(TrainDraw, RoutePatrolEndsAndGoalDot) {
  // A track east along y = 60 that bends gently south-east.
  const int pts[8][2] = {{40, 60}, {80, 60}, {120, 60}, {160, 60}, {200, 70}, {240, 90}, {280, 120}, {300, 150}};
  R_DOT* d[8];
  for (int i = 0; i < 8; ++i) d[i] = RailMap.CreateDot(float(pts[i][0]), float(pts[i][1]), 0);
  for (int i = 0; i < 7; ++i) d[i]->Link(d[i + 1]);
  RailMap.BuildGrid();
  ENGINE* loco = ENGINE::AsEngine(world_.CreateSprite(world_.GetVid(kLoco), VECTOR3(90, 60, 0), DIRECTION(64), nullptr));
  ASSERT_NE(loco, nullptr);
  // Patrol from the west end to the south end; the route is planned.
  ENGINE::SetTrainCommand(loco, kTrainPatrol, nullptr, d[7], d[0]);
  loco->UpdateAccel();
  ASSERT_GT(loco->Route().length, 0);

  ASSERT_EQ(graph_->PreTact(), 0);
  graph_->Clear(COLOR_BLACK);
  loco->DrawPath();
  loco->DrawGoal();
  loco->DebugText();
  int w = 0;
  std::vector<uint32_t> p = BackPixels(&w);
  std::string error;
  if (const char* out = std::getenv("GW_TRAIN_DRAW_PNG")) {
    EXPECT_TRUE(gwtest::WritePng(out, p, kW, kH, error)) << error;
  }

  EXPECT_TRUE(Is(p, w, 140, 60, 0xFFFF00));   // the route, along the track
  EXPECT_TRUE(Is(p, w, 260, 105, 0xFFFF00));  // and round the bend
  EXPECT_TRUE(Is(p, w, 60, 60, 0xFFFFFF));    // to the patrol's start
  EXPECT_TRUE(Is(p, w, 195, 105, 0x0000FF));  // to the goal dot, over the patrol end's line
  EXPECT_TRUE(Is(p, w, 100, 180, 0x000000));  // nothing elsewhere
  graph_->PostTact(0);
}

}  // namespace
}  // namespace traintest
