// The surface scene drawn by each edition, compared with reference pictures
// that were looked at when they were made: detail 3 and 8, the later edition
// turned by 64 and in wireframe, the hero behind the house at a quarter
// strength, and the sun texture. At view 0 the later edition puts the
// coloured markers where the first edition does.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/sun.h"
#include "engine/render/texture.h"
#include "engine/world/sprite.h"
#include "tests/later/later_fixture.h"
#include "tests/support/golden_image.h"
#include "tests/support/temp_dir.h"
#include "tools/graph_check/surface_scene.h"

namespace {

using frametest::FrameTest;

struct SceneCase {
  const char* name;
  bool later;
  unsigned detail;
  uint8_t view;
  bool wireframe;
};

// Draws the scene once into the back buffer; the pixels and the markers'
// centres come back.
class SceneFrame : public FrameTest {
 protected:
  void TearDown() override {
    FrameTest::TearDown();
    SetEdition(Edition::First);
  }

  struct Drawn {
    std::vector<uint32_t> pixels;
    int width = 0;
    std::vector<SURFACE_SCENE::MARKER> markers;
    int seeThrough = 0;
  };

  Drawn Draw(const SceneCase& c) {
    Drawn out;
    world_.reset();
    SetEdition(c.later ? Edition::Later : Edition::First);
    GRAPH& g = OpenAt(c.detail);
    EXPECT_EQ(g.GetGraphDetail(), c.detail);
    g.SetViewPort(VECTOR2(0.0f, float(viewportTop_)), g.GetScreenSize());
    g.SetViewDirection(c.view);
    gwtest::WorkingFolder data(GW_DEMO_TREE);
    SURFACE_SCENE scene;
    std::string error;
    EXPECT_TRUE(scene.Build("vid", error)) << error;
    if (!error.empty()) return out;
    g.SetFrameLayers(&scene.Layers());
    g.SetWireframe(c.wireframe);
    EXPECT_EQ(g.PreTact(), 0);
    g.Draw(1);
    g.PostTact(0);
    g.SetWireframe(0);
    g.SetFrameLayers(nullptr);
    out.markers = scene.GetMarkers();
    out.seeThrough = DrawRequests[scene.GetHero()->GetVid()->Layer];
    out.pixels = BackPixels(&out.width);
    return out;
  }

  // The centre of the pixels of exactly that colour; (-1, -1) when none.
  static VECTOR2 Centre(const Drawn& d, uint32_t rgb) {
    double sx = 0, sy = 0;
    int n = 0;
    for (size_t i = 0; i < d.pixels.size(); ++i)
      if ((d.pixels[i] & 0xFFFFFF) == rgb) {
        sx += double(i % size_t(d.width));
        sy += double(i / size_t(d.width));
        ++n;
      }
    return n ? VECTOR2(float(sx / n), float(sy / n)) : VECTOR2(-1, -1);
  }

  // The viewport's top row: the editor's viewport begins below its toolbar.
  int viewportTop_ = 0;
};

class SceneGolden : public SceneFrame, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(SceneGolden, TheSurfaceSceneLooksAsItDid) {
  const SceneCase& c = GetParam();
  const Drawn d = Draw(c);
  ASSERT_FALSE(d.pixels.empty());
  gwtest::GoldenOptions options;
  options.tolerance = 4;
  options.allowedPixels = 60;
  EXPECT_TRUE(gwtest::MatchesGolden(c.name, d.pixels, d.width, int(d.pixels.size()) / d.width, options));
}

INSTANTIATE_TEST_SUITE_P(
    Editions, SceneGolden,
    ::testing::Values(SceneCase{"surfaces_first_detail3", false, 3, 0, false},
                      SceneCase{"surfaces_first_detail8", false, 8, 0, false},
                      SceneCase{"surfaces_later_detail3", true, 3, 0, false},
                      SceneCase{"surfaces_later_detail8", true, 8, 0, false},
                      SceneCase{"surfaces_later_view64", true, 8, 64, false},
                      SceneCase{"surfaces_later_wireframe", true, 8, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The markers of the later edition at view 0 lie where the first edition
// draws them, at their places on the map, with the viewport over the whole
// screen and with one that begins below a band (as the editor's, below its
// toolbar).
TEST_F(SceneFrame, MarkersStayInPlaceAtViewZero) {
  for (int top : {0, 12}) {
    SCOPED_TRACE(top);
    viewportTop_ = top;
    const Drawn first = Draw(SceneCase{"", false, 8, 0, false});
    const Drawn later = Draw(SceneCase{"", true, 8, 0, false});
    ASSERT_EQ(first.markers.size(), 4u);
    for (const SURFACE_SCENE::MARKER& m : first.markers) {
      const VECTOR2 a = Centre(first, m.rgb), b = Centre(later, m.rgb);
      ASSERT_GE(a.x, 0.0f) << std::hex << m.rgb;
      ASSERT_GE(b.x, 0.0f) << std::hex << m.rgb;
      EXPECT_NEAR(a.x, b.x, 2.0f) << std::hex << m.rgb;
      EXPECT_NEAR(a.y, b.y, 2.0f) << std::hex << m.rgb;
      // Both at the marker's place on the map (the view's origin is 0, 0).
      EXPECT_NEAR(a.x, m.at.x, 2.0f);
      EXPECT_NEAR(a.y, m.at.y - m.at.z, 2.0f);
    }
  }
}

TEST_F(SceneFrame, TheHeroShowsFaintlyBehindTheHouse) {
  const Drawn d = Draw(SceneCase{"surfaces_hero", true, 8, 0, false});
  ASSERT_FALSE(d.pixels.empty());
  // The see-through pass counted itself with the main draws of its layer.
  EXPECT_GT(d.seeThrough, 0);
  gwtest::GoldenOptions options;
  options.tolerance = 4;
  options.allowedPixels = 10;
  // The house and the hero behind it, cut out of the frame.
  std::vector<uint32_t> part;
  for (int y = 50; y < 122; ++y)
    for (int x = 196; x < 276; ++x) part.push_back(d.pixels[size_t(y) * size_t(d.width) + size_t(x)]);
  EXPECT_TRUE(gwtest::MatchesGolden("surfaces_hero", part, 80, 72, options));
}

TEST_F(SceneFrame, TheSunTextureScaledUp) {
  SetEdition(Edition::Later);
  GRAPH& g = OpenAt(3);
  g.BuildSunTexture(COLOR(0xFFFFFFFFu), 32, 40);
  ASSERT_NE(g.GetSunTexture(), nullptr);
  std::vector<uint32_t> texels;
  int w = 0, h = 0;
  ASSERT_TRUE(plat::gfx::ReadSurfacePixels(g.GetSunTexture()->GetSurface(), texels, w, h));
  ASSERT_EQ(w, SUN_TEXTURE_SIDE);
  std::vector<uint32_t> big(256 * 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) big[size_t(y) * 256 + x] = texels[size_t(y / 8) * 32 + size_t(x / 8)];
  EXPECT_TRUE(gwtest::MatchesGolden("sun_texture", big, 256, 256));
}

}  // namespace
