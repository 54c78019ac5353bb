// The draw layer a surface type chooses from its class, blend mode, format
// and ground property.
#include <gtest/gtest.h>

#include "engine/world/vid_surface.h"

namespace {

TEST(VidSurfaceLayer, ClassThenBlendThenGroundDecide) {
  struct Case {
    int spriteClass;
    uint16_t format;
    int fxMode;
    uint32_t property;
    int layer;
    bool light;   // the light bit is set
    bool active;  // optActive kept
  };
  const Case cases[] = {
      {B_BUILDED_TERRAIN, 0x40, 0, 0, 1, false, false},
      {B_BUILDED_TERRAIN, 0x42, 0, 0, 2, false, false},  // translucent
      {B_BUILDED_TERRAIN, 0x40, 6, 0, 2, false, false},  // a blend mode is not opaque
      {B_BUILDED_TERRAIN, 0x40, 4, 0, 2, false, false},  // the class decides before the light blend
      {B_REGION, 0x40, 4, 0, 5, false, true},
      {B_FRAME, 0x40, 0, 0, 9, false, true},
      {B_TEXT, 0x40, 5, 0, 9, false, true},
      {B_SPRITE, 0x40, 4, 0, 7, true, true},
      {B_SPRITE, 0x42, 5, P_Ground, 7, true, true},
      {B_SPRITE, 0x40, 0, 0, 3, false, true},
      {B_SPRITE, 0x40, 6, P_Ground, 3, false, true},
      {B_SPRITE, 0x42, 0, P_Ground, 4, false, true},
      {B_SPRITE, 0x42, 7, 0, 4, false, true},
      {B_SPRITE, 0x40, 7, 0, 4, false, true},
      {B_SPRITE, 0x42, 0, 0, 8, false, true},
      {B_SPRITE, 0x40, 1, 0, 8, false, true},
  };
  for (const Case& c : cases) {
    VID_SURFACE v;
    v.SpriteClass = c.spriteClass;
    v.Format = c.format;
    v.FxMode = c.fxMode;
    v.Property = c.property;
    v.ChooseLayer();
    const std::string what = "class " + std::to_string(c.spriteClass) + " format " + std::to_string(c.format) +
                             " fx " + std::to_string(c.fxMode);
    EXPECT_EQ(v.Layer, c.layer) << what;
    EXPECT_EQ(bool(v.Format & 0x80), c.light) << what;
    EXPECT_EQ(bool(v.Flags & optActive), c.active) << what;
  }
}

}  // namespace
