// Frame textures as a picture: the same 14 x 14 frame stored in each surface
// format, decoded on first use and drawn side by side with TEXTURE::Draw.
// Top row: paletted in 16 bits, paletted translucent (32 bits), A8R8G8B8,
// R8G8B8; bottom row: R5G6B5, A1R5G5B5, DXT1.
#include <gtest/gtest.h>

#include "tests/support/golden_image.h"
#include "tests/vid_surface/surface_fixture.h"

namespace {

using surfacetest::Picture;
using surfacetest::PicturePalette;
using surfacetest::SurfaceTest;

struct Stored {
  uint16_t format;
  D3DFORMAT surface;
};

TEST_F(SurfaceTest, FramesOfEachFormatDrawSideBySide) {
  const Stored kinds[] = {{0x8, D3DFMT_P8},         {0x8 | 0x2, D3DFMT_P8},       {0, D3DFMT_A8R8G8B8},
                          {0, D3DFMT_R8G8B8},       {0, D3DFMT_R5G6B5},           {0x2000, D3DFMT_A1R5G5B5},
                          {0, D3DFMT_DXT1}};
  std::vector<VID_SURFACE*> types;
  for (size_t i = 0; i < std::size(kinds); ++i) {
    SURFACE_VID_SOURCE vid;
    vid.format = kinds[i].format;
    vid.surfaceFormat = int32_t(kinds[i].surface);
    if (vid.format & 0x8) vid.palette = PicturePalette();
    // DXT blocks cover whole 4 x 4 cells: the frame is 16 x 16 there.
    const int side = kinds[i].surface == D3DFMT_DXT1 ? 16 : 14;
    vid.frames = {Picture(side, side)};
    const std::string name = "f" + std::to_string(i) + ".vid";
    Write(name, vid);
    types.push_back(Load(name, int(i) + 1));
  }
  Plain2D();
  device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device_->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF606060u, 1.0f, 0);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  for (size_t i = 0; i < types.size(); ++i) {
    CADR_DATA& frame = types[i]->Frames[0];
    frame.GetTexture(types[i], 0);
    ASSERT_NE(frame.Texture, nullptr) << i << log_.Text();
    const LONG x = LONG(i % 4) * 16, y = i < 4 ? 8 : 32;
    const RECT source{0, 0, frame.Width, frame.Height};
    const RECT dest{x, y, x + frame.Width, y + frame.Height};
    ASSERT_EQ(frame.Texture->Draw(&dest, &source, nullptr), D3D_OK);
  }
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  // The upper-left quadrant of the first frame: red, 5 bits per channel.
  EXPECT_TRUE(gfxtest::Near(BackPixel(5, 10), 0xFFFF2100u, 2));
  EXPECT_TRUE(gwtest::SurfaceMatchesGolden("vid_surface_formats", backBuffer_));
}

}  // namespace
