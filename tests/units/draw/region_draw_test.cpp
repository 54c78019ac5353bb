// A region drawn through the renderer on the offscreen device: its picture
// tiled over its rectangle, each tile stepping the frame on, and nothing
// drawn outside the rectangle. The fog is handed to the renderer's fog
// drawing, which draws nothing in this edition.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/render/vid_surface.h"
#include "engine/units/region.h"
#include "tests/frame/frame_fixture.h"
#include "tests/later/later_fixture.h"
#include "tests/support/golden_image.h"

namespace {

using frametest::FrameTest;
using latertest::LaterTest;

constexpr uint32_t kRed = 0xFFE02020u;
constexpr uint32_t kGreen = 0xFF20C040u;
constexpr uint32_t kBlue = 0xFF3040E0u;

SURFACE_FRAME_SOURCE Tile(uint32_t argb) {
  SURFACE_FRAME_SOURCE f;
  f.width = f.height = 32;
  f.argb.assign(32 * 32, argb);
  // A dark edge shows where one tile ends and the next begins.
  for (int i = 0; i < 32; ++i) f.argb[size_t(i)] = f.argb[size_t(i) * 32] = 0xFF101010u;
  return f;
}

uint32_t At(const std::vector<uint32_t>& p, int width, int x, int y) { return p[size_t(y) * width + x] & 0xFFFFFFu; }

TEST_F(FrameTest, RegionTilesItsRectangleSteppingTheFrames) {
  GRAPH& g = OpenAt(0);
  SURFACE_VID_SOURCE source;
  source.frameWidth = 32;
  source.frameHeight = 32;
  source.meshMode = 1;
  source.frames = {Tile(kRed), Tile(kGreen), Tile(kBlue)};
  VID_SURFACE* v = AddSurface(30, source, 0, B_REGION);
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->Layer, REGION::kRegionLayer);
  auto* r = dynamic_cast<REGION*>(Place(v, VECTOR3(160.0f, 120.0f, 0.0f)));
  ASSERT_NE(r, nullptr);
  r->SetSize(128.0f, 64.0f);
  r->SetFog(0, 40, COLOR(0xFF8090A0u));
  r->frame = 0;
  DrawWindowMin = VECTOR2(0, 0);
  DrawWindowMax = VECTOR2(320, 240);
  ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
  g.Clear(COLOR(0, 0, 0));
  r->Draw();
  g.GetDevice()->EndScene();
  EXPECT_EQ(r->GetFogLevel(), 320);
  int w = 0;
  std::vector<uint32_t> p = Pixels(g.GetBackBuffer(), &w);
  // Tiles from (96, 88): frames 0 2 0 0 in the first row, 2 0 0 2 in the
  // second ((f + 2i) mod 3 from the previous tile's frame).
  const uint32_t expected[2][4] = {{kRed, kBlue, kRed, kRed}, {kBlue, kRed, kRed, kBlue}};
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 4; ++col)
      EXPECT_EQ(At(p, w, 96 + 32 * col + 16, 88 + 32 * row + 16), expected[row][col] & 0xFFFFFFu) << row << "," << col;
  EXPECT_EQ(At(p, w, 90, 120), 0u) << "left of the rectangle";
  EXPECT_EQ(At(p, w, 160, 156), 0u) << "below it";
  EXPECT_TRUE(gwtest::MatchesGolden("region_tiles", p, w, int(p.size()) / w));

  // The editor's outline: white, one pixel outside the rectangle.
  ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
  g.Clear(COLOR(0, 0, 0));
  r->DebugText();
  g.GetDevice()->EndScene();
  p = Pixels(g.GetBackBuffer(), &w);
  EXPECT_EQ(At(p, w, 95, 120), 0xFFFFFFu);
  EXPECT_EQ(At(p, w, 160, 87), 0xFFFFFFu);
  EXPECT_EQ(At(p, w, 160, 120), 0u);
}

// Draws the region alone and checks that the pixels drawn are exactly the
// rectangle from (left, top) to (right, bottom), right and bottom outside.
void ExpectDrawnOver(GRAPH& g, REGION* r, int left, int top, int right, int bottom) {
  ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
  g.Clear(COLOR(0, 0, 0));
  r->Draw();
  g.GetDevice()->EndScene();
  int w = 0;
  const std::vector<uint32_t> p = gfxtest::ReadPixels(g.GetBackBuffer(), &w);
  const int h = int(p.size()) / w;
  int outside = 0, inside = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool in = x >= left && x < right && y >= top && y < bottom;
      if (At(p, w, x, y) != 0) ++(in ? inside : outside);
    }
  EXPECT_EQ(outside, 0) << "pixels drawn outside the rectangle";
  EXPECT_EQ(inside, std::max(0, right - left) * std::max(0, bottom - top)) << "the rectangle is covered";
}

struct ClipCase {
  VECTOR2 size;
  VECTOR2 origin;                // the view's
  int left, top, right, bottom;  // where the rectangle lies on the screen
};

// The region at (160, 120), tiled with 32 x 32 pictures, drawn at cases of size and view:
// the last tile of each row and column is cut at the rectangle's edge; a
// region wholly off the screen draws nothing and leaves the scissor test
// as it was.
void ExpectTilesCutAtTheEdge(GRAPH& g, REGION* r, const std::vector<ClipCase>& cases) {
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.x << "x" << c.size.y << " from " << c.origin.x << "," << c.origin.y);
    r->SetSize(c.size.x, c.size.y);
    *GlobalMap->GetViewOrigin() = c.origin;
    ExpectDrawnOver(g, r, c.left, c.top, c.right, c.bottom);
  }
  r->SetSize(100.0f, 50.0f);
  *GlobalMap->GetViewOrigin() = VECTOR2(2000.0f, 0.0f);
  ExpectDrawnOver(g, r, 0, 0, 0, 0);
  DWORD scissor = TRUE;
  g.GetDevice()->GetRenderState(D3DRS_SCISSORTESTENABLE, &scissor);
  EXPECT_EQ(scissor, DWORD(FALSE));
}

// A region at (160, 120) with one 32 x 32 green tile, in either edition.
template <class Fixture>
class RegionClip : public Fixture {
 protected:
  REGION* GreenRegion() {
    SURFACE_VID_SOURCE source;
    source.frameWidth = 32;
    source.frameHeight = 32;
    source.meshMode = 1;
    source.frames = {Tile(kGreen)};
    VID_SURFACE* type = this->AddSurface(31, source, 0, B_REGION);
    if (!type) return nullptr;
    DrawWindowMin = VECTOR2(-1000, -1000);
    DrawWindowMax = VECTOR2(1000, 1000);
    return dynamic_cast<REGION*>(this->Place(type, VECTOR3(160.0f, 120.0f, 0.0f)));
  }
};
using FirstEditionRegion = RegionClip<FrameTest>;
using LaterEditionRegion = RegionClip<LaterTest>;

// Where the rectangle lies on the screen for sizes and views: at the map's
// own screen place, in both editions.
const std::vector<ClipCase> kClipCases = {{{100.0f, 50.0f}, {0.0f, 0.0f}, 110, 95, 210, 145},
                                          {{70.0f, 90.0f}, {0.0f, 0.0f}, 125, 75, 195, 165},
                                          {{100.0f, 50.0f}, {30.0f, -20.0f}, 80, 115, 180, 165}};

TEST_F(FirstEditionRegion, TilesStopAtTheRectanglesEdge) {
  GRAPH& g = OpenAt(0);
  REGION* r = GreenRegion();
  ASSERT_NE(r, nullptr);
  ExpectTilesCutAtTheEdge(g, r, kClipCases);
}

// The later edition draws a map point where the first does, also with the
// viewport below a band of the window (as the editor's, below its toolbar):
// the cut follows the tiles there.
TEST_F(LaterEditionRegion, TilesStopAtTheRectanglesEdge) {
  GRAPH& g = OpenLater(3);
  g.SetViewPort(VECTOR2(0, 40), g.GetScreenSize());
  REGION* r = GreenRegion();
  ASSERT_NE(r, nullptr);
  ExpectTilesCutAtTheEdge(g, r, kClipCases);
}

}  // namespace
