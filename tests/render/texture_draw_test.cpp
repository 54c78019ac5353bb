// TEXTURE::Draw as a picture: a hand-made 8 x 8 texture drawn three times,
// unchanged (zero gamma), with its red darkened by half (red -128) and with
// blue added (blue +128). Its four quadrants are red, yellow, blue and white,
// with a black diagonal from the upper-left corner.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/texture.h"
#include "tests/render/render_fixture.h"
#include "tests/support/golden_image.h"

namespace {

class TextureDrawTest : public rendertest::TextureTest {
 protected:
  static constexpr int kSide = 8;

  void SetUp() override {
    rendertest::TextureTest::SetUp();
    if (HasFatalFailure()) return;
    texture_ = std::make_unique<TEXTURE>(kSide, kSide, D3DFMT_A8R8G8B8, TEXTURE::KIND_MANAGED);
    ASSERT_TRUE(texture_->IsCreated());
    int pitch = 0;
    auto* bits = static_cast<uint8_t*>(texture_->Lock(pitch, nullptr));
    ASSERT_NE(bits, nullptr);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        uint32_t c = y < kSide / 2 ? (x < kSide / 2 ? 0xFFFF0000u : 0xFFDCDC28u)
                                   : (x < kSide / 2 ? 0xFF2850FFu : 0xFFFFFFFFu);
        if (x == y) c = 0xFF000000u;
        reinterpret_cast<uint32_t*>(bits + y * pitch)[x] = c;
      }
    texture_->Unlock();
    Plain2D();
    // As the renderer's default states have it: no wrapping at the edges.
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF404040u, 1.0f, 0);
  }
  void TearDown() override {
    texture_.reset();
    rendertest::TextureTest::TearDown();
  }

  // Draws the texture into the three rectangles with the three gammas.
  void DrawThree(const RECT (&dest)[3]) {
    const GAMMA gammas[3] = {GAMMA(), GAMMA(-128, 0, 0), GAMMA(0, 0, 128)};
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(texture_->Draw(&dest[i], nullptr, &gammas[i]), D3D_OK);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
  }

  std::unique_ptr<TEXTURE> texture_;
};

// Three sharp copies at the texture's own size: every texel one pixel.
TEST_F(TextureDrawTest, AtItsOwnSizePointSampled) {
  const RECT dest[3] = {{6, 28, 14, 36}, {28, 28, 36, 36}, {50, 28, 58, 36}};
  DrawThree(dest);
  EXPECT_EQ(BackPixel(6, 28), 0xFF000000u);                  // the diagonal
  EXPECT_TRUE(gfxtest::Near(BackPixel(7, 28), 0xFFFF0000u));   // red
  EXPECT_TRUE(gfxtest::Near(BackPixel(29, 28), 0xFF800000u));  // red darkened: (128 * 255) / 256
  EXPECT_TRUE(gfxtest::Near(BackPixel(51, 28), 0xFFFF0080u));  // red plus blue
  EXPECT_TRUE(gfxtest::Near(BackPixel(50, 28), 0xFF000080u));  // the diagonal plus blue
  EXPECT_TRUE(gwtest::SurfaceMatchesGolden("texture_draw_own_size", backBuffer_));
}

// Three copies stretched to 18 x 56 pixels: linear filtering blends the
// quadrants into each other.
TEST_F(TextureDrawTest, StretchedLinearlyFiltered) {
  const RECT dest[3] = {{2, 4, 20, 60}, {23, 4, 41, 60}, {44, 4, 62, 60}};
  DrawThree(dest);
  EXPECT_TRUE(gfxtest::Near(BackPixel(3, 20), 0xFFFF0000u, 2));
  uint32_t edge = BackPixel(10, 8);  // between red and yellow
  EXPECT_GT((edge >> 8) & 0xFF, 0x10u);
  EXPECT_LT((edge >> 8) & 0xFF, 0xD0u);
  EXPECT_TRUE(gwtest::SurfaceMatchesGolden("texture_draw_stretched", backBuffer_));
}

}  // namespace
