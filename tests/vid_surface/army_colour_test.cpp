// Army colours of paletted surface types: which palette entries take the
// army colour, the texture made from the army palette, and a shared type
// that stops sharing when it is recoloured.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/vid_surface/surface_fixture.h"

namespace {

using surfacetest::SurfaceTest;

constexpr uint32_t kArmyEntry = 0xFF944690u;  // (148, 70, 140): takes the army colour
constexpr uint32_t kTooGreen = 0xFF945A8Cu;   // (148, 90, 140): stays
constexpr uint32_t kTooBlue = 0xFF9446D0u;    // (148, 70, 208): |r - b| > 30, stays
constexpr uint32_t kDark = 0xFF140000u;       // red 20: stays
constexpr uint32_t kHalfRed = 0xFF4A1E4Au;    // (74, 30, 74): k = 0.5, 30 <= 40, takes it
constexpr uint32_t kArmy = 0xFF4080C0u;

class ArmyColourTest : public SurfaceTest {
 protected:
  void WriteType(const std::string& name) {
    SURFACE_VID_SOURCE vid;
    vid.format = 0x8;
    vid.surfaceFormat = int32_t(D3DFMT_P8);
    vid.palette.assign(256, 0xFF000000u);
    const uint32_t entries[] = {kArmyEntry, kTooGreen, kTooBlue, kDark, kHalfRed};
    for (int i = 0; i < 5; ++i) vid.palette[size_t(i) + 1] = entries[i];
    vid.frameWidth = vid.frameHeight = 4;
    SURFACE_FRAME_SOURCE f;
    f.width = 2;
    f.height = 2;
    f.argb = {kArmyEntry, kTooGreen, kHalfRed, kDark};
    vid.frames = {f};
    Write(name, vid);
  }
  // Texture pixels keep about five bits a channel.
  static bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) return false;
    return true;
  }
  // The army colour scaled by r / 128 plus (g, g, g), limited to 255.
  static uint32_t Expected(int r, int g) {
    const COLOR shade = COLOR(kArmy).Scale(float(r) / 128.0f);
    return COLOR(255, shade.GetR() + g, shade.GetG() + g, shade.GetB() + g).GetARGB();
  }
};

TEST_F(ArmyColourTest, ReddishGreyFreeEntriesTakeTheArmyColour) {
  WriteType("army.vid");
  VID_SURFACE* v = Load("army.vid");
  ASSERT_TRUE(v);
  v->SetReColorForArmy(int(kArmy));
  ASSERT_TRUE(v->ArmyPalette);
  EXPECT_EQ(v->PaletteColour(1), 0xFF90DAFFu);  // (74 + 70, 148 + 70, 222 + 70 -> 255)
  EXPECT_EQ(v->PaletteColour(1), Expected(148, 70));
  EXPECT_EQ(v->PaletteColour(2), kTooGreen);
  EXPECT_EQ(v->PaletteColour(3), kTooBlue);
  EXPECT_EQ(v->PaletteColour(4), kDark);
  EXPECT_EQ(v->PaletteColour(5), Expected(74, 30));

  // The texture is made from the army palette.
  v->Frames[0].GetTexture(v, 0);
  const std::vector<uint32_t> pixels = TexturePixels(v->Frames[0]);
  ASSERT_EQ(pixels.size(), 4u);
  EXPECT_PRED2(Near, pixels[0], 0xFF90DAFFu);
  EXPECT_PRED2(Near, pixels[1], kTooGreen);
}

TEST_F(ArmyColourTest, ASharedTypeRecolouredStopsSharing) {
  WriteType("shared.vid");
  VID_SURFACE* base = Load("shared.vid");
  ASSERT_TRUE(base);
  base->Frames[0].GetTexture(base, 0);
  std::unique_ptr<VID> clone(base->Clone());
  auto* army = static_cast<VID_SURFACE*>(clone.get());
  ASSERT_EQ(army->Frames, base->Frames);

  army->SetReColorForArmy(int(kArmy));
  EXPECT_TRUE(army->IsAloneInRing());
  EXPECT_TRUE(base->IsAloneInRing());
  EXPECT_NE(army->Frames, base->Frames);
  EXPECT_NE(army->FrameData, base->FrameData) << "its own view of the file";
  EXPECT_EQ(base->ArmyPalette, nullptr);

  // Each draws its own texture; the first type keeps its colours, and the
  // recoloured one outlives it.
  base->Frames[0].GetTexture(base, 0);
  army->Frames[0].GetTexture(army, 0);
  EXPECT_PRED2(Near, TexturePixels(base->Frames[0])[0], kArmyEntry);
  EXPECT_PRED2(Near, TexturePixels(army->Frames[0])[0], 0xFF90DAFFu);
  types_.clear();
  army->Frames[0].Unload();
  army->Frames[0].GetTexture(army, 0);
  EXPECT_PRED2(Near, TexturePixels(army->Frames[0])[0], 0xFF90DAFFu);
}

TEST_F(ArmyColourTest, UnpalettedTypesAreReported) {
  SURFACE_VID_SOURCE vid;
  SURFACE_FRAME_SOURCE f;
  f.width = f.height = 2;
  f.argb = {kArmyEntry, kArmyEntry, kArmyEntry, kArmyEntry};
  vid.frames = {f};
  Write("plain.vid", vid);
  VID_SURFACE* v = Load("plain.vid");
  ASSERT_TRUE(v);
  v->SetReColorForArmy(int(kArmy));
  EXPECT_EQ(v->ArmyPalette, nullptr);
  EXPECT_TRUE(log_.Contains("SetReColorForArmy for non paletted vid")) << log_.Text();
}

}  // namespace
