// The sun light and the turned view of the later edition: the light
// direction, the texels of the sun texture (worked out here from the
// formula in double precision), a texture that cannot be made, the view
// transform, and the "GRPH" record with the sun.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/sun.h"
#include "engine/render/texture.h"
#include "tests/later/later_fixture.h"
#include "tests/world/test_world.h"

namespace {

using latertest::LaterTest;

constexpr double kPi = 3.14159265358979323846;

double Sin(int i) { return std::sin(2 * kPi * (i & 255) / 256); }
double Cos(int i) { return std::cos(2 * kPi * (i & 255) / 256); }

// The grey of the lit sphere at (c, r), apart from the renderer's code.
int ReferenceGrey(int c, int r, int azimuth, int elevation, int view) {
  const int a = (view - azimuth + 64) & 255, e = elevation;
  const double l[3] = {Sin(e) * Cos(a), -Sin(e) * Sin(a), Cos(e)};
  double h[3] = {l[0], l[1] + 0.816515, l[2] + 0.577325};
  const double len = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
  for (double& x : h) x /= len;
  const int t = (99 - r * 128 / 31) & 255, p = (c * 128 / 31 + 128) & 255;
  const double n[3] = {Sin(t) * Cos(p), -Sin(t) * Sin(p), Cos(t)};
  const double nh = n[0] * h[0] + n[1] * h[1] + n[2] * h[2];
  const double nl = n[0] * l[0] + n[1] * l[1] + n[2] * l[2];
  const double v = std::clamp(std::pow(nh, 20) + nl, 0.0, 2.0);
  return int(v * 255 * 0.5);
}

TEST(SunLight, DirectionFollowsAzimuthElevationAndView) {
  for (int e : {0, 20, 40, 63}) {
    // Azimuth 64 seen from view 0: the light comes from +x.
    const VECTOR3 l = SunLightDirection(64, uint8_t(e), 0);
    EXPECT_NEAR(l.x, Sin(e), 1e-6) << e;
    EXPECT_NEAR(l.y, 0.0, 1e-6) << e;
    EXPECT_NEAR(l.z, Cos(e), 1e-6) << e;
  }
  for (int a : {0, 32, 200}) {
    const VECTOR3 l = SunLightDirection(uint8_t(a), 0, 17);  // elevation 0: straight along +z
    EXPECT_NEAR(l.x, 0.0, 1e-6);
    EXPECT_NEAR(l.y, 0.0, 1e-6);
    EXPECT_NEAR(l.z, 1.0, 1e-6);
  }
  // Row 0 of the texture takes t = 99, row 31 t = 99 - 128, wrapped to 227.
  EXPECT_NEAR(SunTextureNormal(5, 0).z, Cos(99), 1e-6);
  EXPECT_NEAR(SunTextureNormal(5, 31).z, Cos(227), 1e-6);
  // Column 0 takes p = 128, column 31 p = 256, wrapped to 0.
  EXPECT_NEAR(SunTextureNormal(0, 0).x, Sin(99) * Cos(128), 1e-6);
  EXPECT_NEAR(SunTextureNormal(31, 0).x, Sin(99) * Cos(0), 1e-6);
}

TEST(SunLight, TexelsMatchTheFormulaWorkedOutApart) {
  struct Triple {
    int azimuth, elevation, view;
  };
  for (const Triple& k : {Triple{32, 40, 0}, Triple{64, 10, 0}, Triple{200, 60, 100}}) {
    int off = 0, bright = 0;
    for (int r = 0; r < 32; ++r)
      for (int c = 0; c < 32; ++c) {
        const uint32_t texel = SunTexel(c, r, uint8_t(k.azimuth), uint8_t(k.elevation), uint8_t(k.view));
        const int g = int(texel & 0xFF);
        EXPECT_EQ(texel, 0xFF000000u + uint32_t(g) * 0x10101u);
        const int want = ReferenceGrey(c, r, k.azimuth, k.elevation, k.view);
        EXPECT_NEAR(g, want, 1) << k.azimuth << "/" << k.elevation << "/" << k.view << " at " << c << "," << r;
        off += g != want;
        bright += g > 200;
      }
    EXPECT_LE(off, 8) << "single-precision rounding moves only a few texels";
    EXPECT_GT(bright, 0) << "the lit side is there";
  }
}

TEST_F(LaterTest, TheSunTextureHoldsTheTexelsAndTheValuesStayOnFailure) {
  GRAPH& g = OpenLater();
  EXPECT_EQ(g.GetSunColour().GetARGB(), 0xFFFFFFFFu);
  EXPECT_EQ(g.GetSunAzimuth(), 32);
  EXPECT_EQ(g.GetSunElevation(), 40);
  g.SetViewDirection(100);
  g.BuildSunTexture(COLOR(0xFFFF8000u), 200, 60);
  ASSERT_NE(g.GetSunTexture(), nullptr);
  std::vector<uint32_t> texels;
  int w = 0, h = 0;
  ASSERT_TRUE(plat::gfx::ReadSurfacePixels(g.GetSunTexture()->GetSurface(), texels, w, h));
  ASSERT_EQ(w, 32);
  ASSERT_EQ(h, 32);
  for (int r = 0; r < 32; r += 5)
    for (int c = 0; c < 32; c += 3) EXPECT_EQ(texels[size_t(r) * 32 + c], SunTexel(c, r, 200, 60, 100)) << c << "," << r;
  EXPECT_EQ(g.GetSunColour().GetARGB(), 0xFFFF8000u);  // kept, not folded into the texels

  // Released with the device objects; a texture that cannot be made is
  // reported and the values are kept.
  g.Reset();
  EXPECT_EQ(g.GetSunTexture(), nullptr);
  g.CreateDeviceObjects();
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateTexture, E_OUTOFMEMORY, 4);
  g.BuildSunTexture(COLOR(0xFF0000FFu), 10, 20);
  plat::gfx::ClearInjectedFailures();
  EXPECT_EQ(g.GetSunTexture(), nullptr);
  EXPECT_TRUE(log_.Contains("sunTexture")) << log_.Text();
  EXPECT_EQ(g.GetSunColour().GetARGB(), 0xFF0000FFu);
  EXPECT_EQ(g.GetSunAzimuth(), 10);
  EXPECT_EQ(g.GetSunElevation(), 20);
}

TEST_F(LaterTest, ViewMatricesTurnAndScale) {
  GRAPH& g = OpenLater();
  struct Case {
    uint8_t dir;
    float sx, sy;
  };
  for (const Case& c : {Case{0, 1, 1}, Case{64, 1, 1}, Case{0, 2, 0.5f}, Case{64, 2, 0.5f}}) {
    g.SetViewMatrix(c.dir, c.sx, c.sy);
    D3DMATRIX m{};
    ASSERT_EQ(g.GetEffect()->GetMatrix(g.GetEffectHandle(FX_VIEW), &m), D3D_OK);
    const float cs = c.dir == 0 ? 1.0f : 0.0f, sn = c.dir == 0 ? 0.0f : 1.0f;
    const float want[4][4] = {{c.sx * cs, c.sy * sn, 0, 0}, {-c.sx * sn, c.sy * cs, 0, 0}, {0, -c.sy, 1, 0}, {0, 0, 128, 1}};
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(m.m[r][k], want[r][k], 1e-6f) << int(c.dir) << " " << r << k;
  }
}

// The map's look-at step gives the later edition's view matrix, turned by
// the renderer's view direction, instead of the first edition's translation.
TEST_F(LaterTest, TheLookAtStepSetsTheTurnedViewMatrix) {
  GRAPH& g = OpenLater();
  g.SetViewDirection(64);
  world_->SetBounds(VECTOR2(0.0f, 0.0f), VECTOR2(1024.0f, 1024.0f));
  world_->LookAt(VECTOR2(500.0f, 400.0f), 0);
  D3DMATRIX m{};
  ASSERT_EQ(g.GetEffect()->GetMatrix(g.GetEffectHandle(FX_VIEW), &m), D3D_OK);
  const float want[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, -1, 1, 0}, {0, 0, 128, 1}};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(m.m[r][k], want[r][k], 1e-6f) << r << k;
  EXPECT_EQ(*world_->GetViewOrigin(), VECTOR2(340.0f, 280.0f)) << "the origin still moves";
}

// ---- the "GRPH" record ------------------------------------------------------------

class GraphRecordTest : public LaterTest {};

TEST_F(GraphRecordTest, TheLaterRecordCarriesTheSunAndRoundTrips) {
  GRAPH& g = OpenLater();
  g.SetEnvironment(int(GRAPH::ENV_SUN_LIGHT | 0x1));
  g.SetWind(2500, DIRECTION(40));
  g.BuildSunTexture(COLOR(0xFF102030u), 77, 12);
  gwtest::ByteStream out;
  ASSERT_TRUE(g.Save(out));
  ASSERT_EQ(out.bytes.size(), 56u);
  for (size_t i = 32; i < 56; ++i) EXPECT_EQ(out.bytes[i], 0) << i;
  EXPECT_EQ(out.bytes[20], 0x30);
  EXPECT_EQ(out.bytes[24], 77);
  EXPECT_EQ(out.bytes[28], 12);

  GRAPH_PARAMS params;
  GRAPH other(params);
  gwtest::ByteStream in(out.bytes);
  ASSERT_TRUE(other.Load(in));
  EXPECT_EQ(other.TestEnvironment(0xFFFFFFFFu), GRAPH::ENV_SUN_LIGHT | 0x1);
  EXPECT_EQ(other.GetWindDirection(), DIRECTION(40));
  EXPECT_FLOAT_EQ(other.GetWindSpeed(), g.GetWindSpeed());
  EXPECT_EQ(other.GetSunColour().GetARGB(), 0xFF102030u);
  EXPECT_EQ(other.GetSunAzimuth(), 77);
  EXPECT_EQ(other.GetSunElevation(), 12);

  // The first edition writes the first 20 bytes only, and reads the sun.
  SetEdition(Edition::First);
  gwtest::ByteStream first;
  ASSERT_TRUE(g.Save(first));
  EXPECT_EQ(first.bytes.size(), 20u);
  GRAPH reader(params);
  gwtest::ByteStream again(out.bytes);
  ASSERT_TRUE(reader.Load(again));
  EXPECT_EQ(reader.GetSunAzimuth(), 77);
}

// A record of 20 bytes keeps the sun's defaults; one cut inside the sun
// keeps them too and says so.
TEST_F(GraphRecordTest, ShortRecordsKeepTheSunDefaults) {
  OpenLater();
  std::vector<uint8_t> full(56, 0);
  full[20] = 0x11;
  full[24] = 5;
  full[28] = 6;
  for (size_t size : {size_t(20), size_t(21), size_t(27), size_t(31), size_t(32)}) {
    GRAPH_PARAMS params;
    GRAPH g(params);
    gwtest::ByteStream in(std::vector<uint8_t>(full.begin(), full.begin() + long(size)));
    EXPECT_TRUE(g.Load(in)) << size;
    const bool read = size >= 32;
    EXPECT_EQ(g.GetSunAzimuth(), read ? 5 : 32) << size;
    EXPECT_EQ(g.GetSunElevation(), read ? 6 : 40) << size;
    EXPECT_EQ(g.GetSunColour().GetARGB(), read ? 0x11u : 0xFFFFFFFFu) << size;
  }
  EXPECT_EQ(log_.Count("GRPH sun"), 3) << log_.Text();
}

}  // namespace
