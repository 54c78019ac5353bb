// The rail graph's debug drawing on the offscreen device: links in their
// colours, crossings, heights and the dots' crosses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/units/rail_graph.h"
#include "tests/fonts/font_fixture.h"
#include "tests/rail/rail_fixture.h"
#include "tests/support/golden_image.h"

namespace railtest {
namespace {

class RailDraw : public fonttest::GlobalGraphTest {
 protected:
  static constexpr int kW = 320, kH = 200;

  void SetUp() override {
    RailMap.ResetForTests();
    fonttest::GlobalGraphTest::SetUp();
    if (HasFatalFailure()) return;
    OpenGlobal(kW, kH);
  }
  void TearDown() override {
    fonttest::GlobalGraphTest::TearDown();
    RailMap.ResetForTests();
  }
  // The pixel is the colour, within what the 16-bit format keeps of it.
  static ::testing::AssertionResult Is(const std::vector<uint32_t>& p, int w, int x, int y, uint32_t rgb) {
    return gwtest::PixelIs(p, w, x, y, rgb);
  }

  gwtest::TestWorld world_{VECTOR2(1000, 1000)};
};

TEST_F(RailDraw, LinksCrossingsAndDotsInTheirColours) {
  // A track along y = 100 with a crossing segment, a marked pair, a route
  // marked by a script, a busy junction of four links and an occupied dot;
  // one dot raised by 20.
  R_DOT* t[5];
  for (int i = 0; i < 5; ++i) t[i] = RailMap.CreateDot(float(40 + 60 * i), 100, 0);
  for (int i = 0; i < 4; ++i) t[i]->Link(t[i + 1]);
  R_DOT* c1 = RailMap.CreateDot(130, 60, 0);
  R_DOT* c2 = RailMap.CreateDot(130, 140, 0);
  c1->Link(c2);
  t[3]->marked = t[4]->marked = 1;
  t[0]->path_link = 0;
  R_DOT* hub = RailMap.CreateDot(100, 170, 0);
  R_DOT* spokes[4];
  for (int i = 0; i < 4; ++i) {
    spokes[i] = RailMap.CreateDot(float(40 + 40 * i), 190, 0);
    hub->Link(spokes[i]);
    for (int k = 0; k < 3; ++k) spokes[i]->Link(RailMap.CreateDot(float(40 + 40 * i + 8 * k - 8), 199, 0));
  }
  R_DOT* high = RailMap.CreateDot(300, 60, 20);
  high->Link(t[4]);
  FakeTrain train;
  train.Place(0, t[2], t[3], t[1]);
  RailMap.BuildGrid();

  ASSERT_EQ(graph_->PreTact(), 0);
  graph_->Clear(COLOR_BLACK);
  RailMap.Draw();
  int w = 0;
  std::vector<uint32_t> p = BackPixels(&w);
  std::string error;
  if (const char* out = std::getenv("GW_RAIL_DRAW_PNG")) {
    EXPECT_TRUE(gwtest::WritePng(out, p, kW, kH, error)) << error;
  }

  EXPECT_TRUE(Is(p, w, 70, 100, 0xFF8080));   // the script's route
  EXPECT_TRUE(Is(p, w, 190, 100, 0xFFFFFF));  // a plain link
  EXPECT_TRUE(Is(p, w, 250, 100, 0xFF0000));  // both ends marked
  EXPECT_TRUE(Is(p, w, 100, 180, 0x000000));  // between two busy dots: black
  EXPECT_TRUE(Is(p, w, 110, 180, 0x000000));
  EXPECT_TRUE(Is(p, w, 130, 120, 0xFFFFFF));  // the crossing segment itself
  // Green from each dot of a crossing link to the crossing link's dot.
  EXPECT_TRUE(Is(p, w, 115, 120, 0x00FF00));
  EXPECT_TRUE(Is(p, w, 145, 80, 0x00FF00));
  // The occupied dot's cross is red, a free one's white.
  EXPECT_TRUE(Is(p, w, 160, 98, 0xFF0000));
  EXPECT_TRUE(Is(p, w, 100, 98, 0xFFFFFF));
  EXPECT_TRUE(Is(p, w, 100, 168, 0xFFFFFF));
  // The raised dot stands 20 higher on the screen, with its height in blue
  // below it.
  EXPECT_TRUE(Is(p, w, 298, 40, 0xFFFFFF));
  EXPECT_TRUE(Is(p, w, 300, 50, 0x0000FF));
  graph_->PostTact(0);
}

}  // namespace
}  // namespace railtest
