// The two-dimensional primitives as pixels: circles and anti-aliased lines
// as pixel tables, and pictures of every primitive with debug text.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/render/graph.h"
#include "tests/render/graph_fixture.h"
#include "tests/support/golden_image.h"

namespace {

using Point = std::pair<int, int>;

class Graph2DTest : public rendertest::GraphTest {
 protected:
  static constexpr int kWidth = 96, kHeight = 64;

  void SetUp() override {
    rendertest::GraphTest::SetUp();
    if (HasFatalFailure()) return;
    params_.screenWidth = kWidth;
    params_.screenHeight = kHeight;
  }

  // Opens the renderer with the whole back buffer as viewport and a scene begun.
  GRAPH& Begin(COLOR background = COLOR_BLACK) {
    GRAPH& g = Make();
    g.SetViewPort(VECTOR2(0, 0), VECTOR2(kWidth, kHeight));
    EXPECT_EQ(g.Init(window_), 0) << log_.Text();
    EXPECT_EQ(g.PreTact(), 0);
    g.Clear(background);
    return g;
  }
  void End() { graph_->PostTact(0); }

  // Every pixel that is not black, with its green channel.
  std::map<Point, int> Lit() {
    int w = 0;
    std::vector<uint32_t> p = BackPixels(&w);
    std::map<Point, int> lit;
    for (size_t i = 0; i < p.size(); ++i)
      if (p[i] & 0xFFFFFF) lit[{int(i % size_t(w)), int(i / size_t(w))}] = int((p[i] >> 8) & 0xFF);
    return lit;
  }
};

// ---- circles ----------------------------------------------------------------------------------

// The circle's points from one octant's, in all eight octants.
std::set<Point> Mirrored(const std::vector<Point>& octant, Point centre) {
  std::set<Point> all;
  for (auto [x, y] : octant)
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) {
        all.insert({centre.first + sx * x, centre.second + sy * y});
        all.insert({centre.first + sx * y, centre.second + sy * x});
      }
  return all;
}

TEST_F(Graph2DTest, CirclesPlotEachPointOnce) {
  struct Case {
    float radius;
    std::vector<Point> octant;
  };
  for (const Case& c : {Case{0, {{0, 0}}}, Case{1, {{0, 1}}}, Case{5, {{0, 5}, {1, 5}, {2, 5}, {3, 4}}}}) {
    GRAPH& g = Begin();
    const uint64_t draws = plat::gfx::GetDeviceStats(g.GetDevice()).drawCalls;
    g.DrawCircle(VECTOR2(20.7f, 30.2f), c.radius, COLOR_WHITE);
    const std::set<Point> expected = Mirrored(c.octant, {20, 30});
    EXPECT_EQ(plat::gfx::GetDeviceStats(g.GetDevice()).drawCalls - draws, expected.size()) << c.radius;
    std::set<Point> drawn;
    for (auto& [p, v] : Lit()) drawn.insert(p);
    EXPECT_EQ(drawn, expected) << "radius " << c.radius;
    End();
    graph_.reset();
  }
}

// ---- anti-aliased lines -----------------------------------------------------------------------

struct AaPixel {
  int x, y, alpha;
};

// The steep line (2, 2)-(5, 12): dx 3, dy 10, each row shared between two columns.
const std::vector<AaPixel> kSteep = {
    {2, 2, 255},  {2, 3, 179}, {3, 3, 76},  {2, 4, 102}, {3, 4, 153}, {2, 5, 25},  {3, 5, 230},
    {3, 6, 204},  {4, 6, 51},  {3, 7, 128}, {4, 7, 127}, {3, 8, 51},  {4, 8, 204}, {4, 9, 230},
    {5, 9, 25},   {4, 10, 153}, {5, 10, 102}, {4, 11, 76}, {5, 11, 179}, {5, 12, 255}};

std::vector<AaPixel> Transposed(const std::vector<AaPixel>& v) {
  std::vector<AaPixel> t;
  for (AaPixel p : v) t.push_back({p.y, p.x, p.alpha});
  return t;
}

std::vector<AaPixel> MirroredX(const std::vector<AaPixel>& v, int axis) {
  std::vector<AaPixel> t;
  for (AaPixel p : v) t.push_back({axis - p.x, p.y, p.alpha});
  return t;
}

std::vector<AaPixel> Straight(int x0, int y0, int x1, int y1) {
  std::vector<AaPixel> v;
  const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  for (int i = 0; i <= n; ++i)
    v.push_back({x0 + (x1 - x0) * i / n, y0 + (y1 - y0) * i / n, 255});
  return v;
}

TEST_F(Graph2DTest, AntiAliasedLinesShareEachStepBetweenTwoPixels) {
  struct Case {
    const char* what;
    float x1, y1, x2, y2;
    std::vector<AaPixel> pixels;
  };
  const Case cases[] = {
      // A flat or upright line is a plain line, which leaves out its last pixel.
      {"flat", 2, 2, 10, 2, Straight(2, 2, 9, 2)},
      {"upright", 4, 3, 4, 9, Straight(4, 3, 4, 8)},
      {"diagonal", 2, 2, 8, 8, Straight(2, 2, 8, 8)},
      {"diagonal to the left", 9, 1, 3, 7, Straight(9, 1, 3, 7)},
      {"steep", 2, 2, 5, 12, kSteep},
      {"steep to the left", 10, 2, 7, 12, MirroredX(kSteep, 12)},
      {"shallow", 2, 2, 12, 5, Transposed(kSteep)},
      {"shallow, bottom-up", 12, 5, 2, 2, Transposed(kSteep)},
  };
  for (const Case& c : cases) {
    GRAPH& g = Begin();
    g.DrawLineAA(c.x1, c.y1, c.x2, c.y2, COLOR_WHITE);
    std::map<Point, int> lit = Lit();
    std::map<Point, int> expected;
    for (AaPixel p : c.pixels)
      if (p.alpha > 1) expected[{p.x, p.y}] = p.alpha;
    for (auto& [p, alpha] : expected) {
      auto it = lit.find(p);
      ASSERT_NE(it, lit.end()) << c.what << ": nothing at " << p.first << "," << p.second;
      EXPECT_NEAR(it->second, alpha, 1) << c.what << " at " << p.first << "," << p.second;
    }
    for (auto& [p, v] : lit)
      EXPECT_TRUE(expected.count(p)) << c.what << ": stray pixel " << p.first << "," << p.second << " = " << v;
    End();
    graph_.reset();
  }
}

// ---- pictures ---------------------------------------------------------------------------------

// On a dark blue ground, top row from the left: a white pixel, a half-alpha
// yellow pixel, a red 2 x 2 big pixel, a green line, a darkening and a
// brightening line over a grey band; below: a white outline, an opaque red
// and a half-transparent green filled rectangle overlapping it, a darkened
// and a brightened square on the grey band, a yellow circle, two
// anti-aliased white lines, and the debug text "GRAPH 42" in Courier.
TEST_F(Graph2DTest, EveryPrimitiveWithDebugText) {
  GRAPH& g = Begin(COLOR(0, 0, 64));
  g.FillRect(VECTOR2(40, 0), VECTOR2(96, 30), COLOR_GREY);
  g.PutPixel(VECTOR2(2, 2), COLOR_WHITE);
  g.PutPixelAlpha(5, 2, COLOR_YELLOW, 128);
  g.DrawBigPixel(VECTOR2(8, 1), COLOR_RED);
  g.DrawLineXY(14, 2, 36, 2, COLOR_GREEN);
  g.DarkenLine(42, 3, 92, 3, 0x00808080u);
  g.BrightenLine(42, 6, 92, 6, 0x00FFFFFFu);
  g.DrawRect(VECTOR2(2, 10), VECTOR2(20, 24), COLOR_WHITE);
  g.FillRect(VECTOR2(6, 14), VECTOR2(16, 28), COLOR_RED);
  g.FillRect(VECTOR2(10, 18), VECTOR2(24, 32), COLOR(128, 0, 255, 0));
  g.DarkenRect(VECTOR2(44, 10), VECTOR2(56, 22), 0x00C0C0C0u);
  g.BrightenRect(VECTOR2(60, 10), VECTOR2(72, 22), 0x00808080u);
  g.DrawCircle(VECTOR2(84, 16), 8, COLOR_YELLOW);
  g.DrawLineAA(28, 12, 38, 30, COLOR_WHITE);
  g.DrawLineAA(26, 36, 92, 44, COLOR_WHITE);
  g.PrintfXY(4, 46, "GRAPH %i", 42);
  End();
  EXPECT_TRUE(gwtest::SurfaceMatchesGolden("graph_primitives", graph_->GetBackBuffer()));
}

// The renderer's default viewport in a window with a frame: the client
// area's place within the window (4, 23 here) to its far corner. A full-
// screen light grey rectangle shows where drawing reaches, a white outline
// marks the viewport's own edges (lines leave out their last pixel, so the
// lower right corner stays grey), the rest of the back buffer stays black.
TEST_F(Graph2DTest, AWindowRelativeViewport) {
  RECT frame{0, 0, 60, 30};
  plat::AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, false, 0);
  plat::MoveWindow(window_, 10, 10, frame.right - frame.left, frame.bottom - frame.top, false);
  GRAPH& g = Make();
  ASSERT_EQ(g.Init(window_), 0);
  EXPECT_TRUE(log_.Contains("SetViewPort (4,23) - (64,53)\r\n")) << log_.Text();
  ASSERT_EQ(g.PreTact(), 0);
  g.GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 0, 0);
  g.FillRect(VECTOR2(0, 0), VECTOR2(kWidth, kHeight), COLOR(200, 200, 200));
  g.DrawRect(g.GetViewportMin(), g.GetViewportMax() - VECTOR2(1, 1), COLOR_WHITE);
  End();
  EXPECT_TRUE(gwtest::SurfaceMatchesGolden("graph_window_viewport", graph_->GetBackBuffer()));
}

}  // namespace
