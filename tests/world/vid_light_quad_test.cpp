// What a light sprite gives the light pass: colour with gamma, size with the
// type's and sprite's scale and the weapon curves, the wave, the shadow shift.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/data/weapon.h"
#include "engine/foundation/game_clock.h"
#include "engine/world/sprite.h"
#include "engine/world/vid_light.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/world/test_world.h"

namespace {

using gwtest::TestWorld;

// The fixture sets up light types and sprites by hand, and each test asks the type for its quad
// directly, without a light pass. The log capture is built from the temporary folder, so that
// folder must stay declared before it.
class LightQuadTest : public ::testing::Test {
 protected:
  // A light type in the map's table with the colours as its table.
  VID_LIGHT* AddLight(int number, std::initializer_list<uint32_t> colours, uint32_t property = 0) {
    auto* v = new VID_LIGHT;
    v->Number = number;
    v->Format = 0x80;
    v->Property = property;
    v->SizeXYZ = VECTOR3(40.0f, 20.0f, 10.0f);
    // The three frame counts and the byte size below must all agree with the length of the colour
    // table; two colours give 2, 2, 2 and 8 bytes.
    v->NoFrame[ANI_STAND] = int(colours.size());
    v->AnimFrameCount[ANI_STAND] = int(colours.size());
    v->noCadr = int16_t(colours.size());
    auto* table = static_cast<uint32_t*>(std::malloc(colours.size() * 4));
    std::memcpy(table, colours.begin(), colours.size() * 4);
    v->LightColors = table;
    v->LightColorBytes = int(colours.size() * 4);
    // The shared total is raised by the same number that the type keeps, so the two stay in step.
    LightTableBytes += v->LightColorBytes;
    v->ChooseLayer();
    v->ResetMapData();
    world_.SetVid(number, v);
    return v;
  }
  SPRITE* Make(VID* v, VECTOR3 at = VECTOR3(100.0f, 100.0f, 0.0f)) {
    auto* s = new SPRITE(v, at, 0, nullptr);
    sprites_.push_back(s);
    return s;
  }
  // The sprites go while the world and their types still stand, since members are destroyed only
  // after this. The clock is a global, so a time set by one test must not reach the next.
  void TearDown() override {
    for (SPRITE* s : sprites_) delete s;
    GameClock = 0;
  }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  TestWorld world_;
  std::vector<SPRITE*> sprites_;
};

// A size of 40 by 20 must come out as half sizes 20 and 10. Frame 1 gives a light before the type
// is hidden, so the last refusal can come only from the hiding.
TEST_F(LightQuadTest, BlackFramesAndHiddenTypesGiveNoLight) {
  VID_LIGHT* v = AddLight(20, {0xFF000000u, 0x00402010u});
  SPRITE* s = Make(v);
  LIGHT_QUAD q;
  s->frame = 0;
  EXPECT_FALSE(v->GetLightQuad(s, GAMMA(0, 100, 100, 100), q)) << "black whatever the gamma";
  s->frame = 1;
  ASSERT_TRUE(v->GetLightQuad(s, GAMMA(), q));
  EXPECT_EQ(q.colour.GetARGB(), 0xFF402010u) << "alpha 255, the table's alpha unused";
  EXPECT_FLOAT_EQ(q.halfSize.x, 20.0f);
  EXPECT_FLOAT_EQ(q.halfSize.y, 10.0f);
  s->frame = 2;  // past the table
  EXPECT_FALSE(v->GetLightQuad(s, GAMMA(), q));
  s->frame = 1;
  v->SetHideOnly(1);
  EXPECT_FALSE(v->GetLightQuad(s, GAMMA(), q));
}

// Red 0x40 plus the screen's 16 is 0x50 for the plain type, while the P_Gamma type stays at 0x40.
// The sprite's own gamma then adds 8 to blue, giving 0x48, and red shows that the screen is still
// left out.
TEST_F(LightQuadTest, ScreenGammaTintsUnlessTheTypeHasItsOwn) {
  VID_LIGHT* plain = AddLight(21, {0x00404040u});
  VID_LIGHT* own = AddLight(22, {0x00404040u}, P_Gamma);
  const GAMMA screen(0, 16, 0, 0);  // adds 16 to red
  LIGHT_QUAD q;
  ASSERT_TRUE(plain->GetLightQuad(Make(plain), screen, q));
  EXPECT_EQ(q.colour.GetARGB(), 0xFF504040u);
  ASSERT_TRUE(own->GetLightQuad(Make(own), screen, q));
  EXPECT_EQ(q.colour.GetARGB(), 0xFF404040u);
  // The sprite's own gamma counts in both.
  SPRITE* tinted = Make(own);
  tinted->CreateExData()->gamma = GAMMA(0, 0, 0, 8);
  ASSERT_TRUE(own->GetLightQuad(tinted, screen, q));
  EXPECT_EQ(q.colour.GetARGB(), 0xFF404048u);
}

// The expected heights follow 5 + 10 * sin(2 * pi * clock / 2048), with the sprite's z as the
// middle and TopZ as the swing. A quarter period, 512, gives 15 and three quarters give -5. The
// last two cases show that the wave repeats.
TEST_F(LightQuadTest, WaveBobsWithA2048MsPeriod) {
  VID_LIGHT* v = AddLight(23, {0x00FFFFFFu}, P_Wave);
  v->TopZ = 10.0f;
  SPRITE* s = Make(v, VECTOR3(100.0f, 100.0f, 5.0f));
  LIGHT_QUAD q;
  const struct {
    int32_t clock;
    float z;
  } cases[] = {{0, 5.0f}, {512, 15.0f}, {1024, 5.0f}, {1536, -5.0f}, {2048, 5.0f}, {2048 + 512, 15.0f}};
  for (const auto& c : cases) {
    GameClock = c.clock;
    ASSERT_TRUE(v->GetLightQuad(s, GAMMA(), q));
    EXPECT_NEAR(q.position.z, c.z, 1e-3f) << c.clock;
  }
}

TEST_F(LightQuadTest, WeaponCurvesScaleAndMoveTheLightAtTheSpritesPhase) {
  world_.AddWeapon(0, 0);
  WEAPON& w = world_.GetWeapons()[0];
  // Point i holds x scale i + 1 and z offset 10 * i, so a result tells which points it was mixed
  // from.
  for (int i = 0; i < WEAPON::kCurveSize; ++i) {
    w.scale[i] = VECTOR3(float(i + 1), 1.0f, 1.0f);
    w.offset[i] = VECTOR3(0.0f, 0.0f, float(10 * i));
  }
  VID_LIGHT* v = AddLight(24, {0x00FFFFFFu});
  v->Weapon = &w;
  v->Flags |= VF_WEAPON_SCALE | VF_WEAPON_OFFSET;
  v->ScaleXYZ = VECTOR3(2.0f, 1.0f, 1.0f);
  SPRITE* s = Make(v);
  s->CreateExData()->scale = VECTOR3(1.0f, 3.0f, 1.0f);
  LIGHT_QUAD q;
  // Phase 1.5 lies midway between points 1 and 2: the scale is 2.5 and the offset 15, so half x is
  // 20 * 2 * 2.5 = 100. Phase 40 holds at the last point, with scale 8 and offset 70. Half y stays
  // 10 * 3 = 30 because only the sprite scales that axis.
  const struct {
    float phase, halfX, z;
  } cases[] = {
      {1.5f, 20.0f * 2 * 2.5f, 15.0f},
      {-3.0f, 20.0f * 2 * 1.0f, 0.0f},  // a negative phase stays on the first point
      {-0.5f, 20.0f * 2 * 1.0f, 0.0f},
      {40.0f, 20.0f * 2 * 8.0f, 70.0f},
  };
  for (const auto& c : cases) {
    s->GetExData()->phase = c.phase;
    ASSERT_TRUE(v->GetLightQuad(s, GAMMA(), q));
    EXPECT_FLOAT_EQ(q.halfSize.x, c.halfX) << c.phase;
    EXPECT_FLOAT_EQ(q.halfSize.y, 30.0f) << c.phase;
    EXPECT_FLOAT_EQ(q.position.z, c.z) << c.phase;
  }
}

// P_Wind alone casts shadows with no shift; P_HardwareDirect beside it brings the shift in.
TEST_F(LightQuadTest, ShadowCastingLightsShiftTheirScissor) {
  VID_LIGHT* wind = AddLight(25, {0x00FFFFFFu}, P_Wind);
  VID_LIGHT* direct = AddLight(26, {0x00FFFFFFu}, P_Wind | P_HardwareDirect);
  VID_LIGHT* none = AddLight(27, {0x00FFFFFFu});
  LIGHT_QUAD q;
  ASSERT_TRUE(none->GetLightQuad(Make(none), GAMMA(), q));
  EXPECT_FALSE(q.castsShadows);
  ASSERT_TRUE(wind->GetLightQuad(Make(wind), GAMMA(), q));
  EXPECT_TRUE(q.castsShadows);
  EXPECT_FLOAT_EQ(q.shadowShift.x, 0.0f);
  EXPECT_FLOAT_EQ(q.shadowShift.y, 0.0f);

  // Two integers on the sprite give the shift; otherwise 0.3 of the half
  // height turned by the sprite's direction.
  SPRITE* s = Make(direct);
  ASSERT_TRUE(direct->GetLightQuad(s, GAMMA(), q));
  // Half of the height 20 is 10, and 0.3 of that is the 3 turned here.
  const VECTOR2 turned = s->GetDirection().RotateScreen(VECTOR2(0.0f, 3.0f));
  EXPECT_FLOAT_EQ(q.shadowShift.x, turned.x);
  EXPECT_FLOAT_EQ(q.shadowShift.y, turned.y);
  // The two integers are taken as x and y as they stand, neither scaled nor turned, and replace
  // the shift from the direction.
  s->CreateExData()->ints.Add(7);
  s->GetExData()->ints.Add(-4);
  ASSERT_TRUE(direct->GetLightQuad(s, GAMMA(), q));
  EXPECT_FLOAT_EQ(q.shadowShift.x, 7.0f);
  EXPECT_FLOAT_EQ(q.shadowShift.y, -4.0f);
}

}  // namespace
