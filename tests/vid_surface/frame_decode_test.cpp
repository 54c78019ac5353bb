// Frames decoded into textures and read back: each surface format, the
// palette choices, skipped pixels, DXT blocks, height samples, and frame
// data that a damaged file makes impossible.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/format_names.h"
#include "platform/gfx/pixel_format.h"
#include "tests/vid_surface/surface_fixture.h"

namespace {

using surfacetest::Picture;
using surfacetest::PicturePalette;
using surfacetest::SurfaceTest;

// What a pixel of the picture reads back as from a texture of the format.
// A palette colour reduced to 16 bits keeps the top five bits of each channel.
uint32_t Expected(uint32_t argb, D3DFORMAT texture, bool paletted) {
  uint8_t bytes[4] = {};  // a skipped pixel stays all zero bytes
  uint32_t back = 0;
  if (argb >> 24 != 0 && paletted && texture == D3DFMT_A1R5G5B5) {
    const uint16_t w = uint16_t(0x8000 | ((argb >> 19) & 0x1F) << 10 | ((argb >> 11) & 0x1F) << 5 | ((argb >> 3) & 0x1F));
    std::memcpy(bytes, &w, 2);
  } else if (argb >> 24 != 0) {
    plat::gfx::ArgbToRow(texture, &argb, 1, bytes, nullptr);
  }
  plat::gfx::RowToArgb(texture, bytes, 1, &back, nullptr);
  return back;
}

struct DecodeCase {
  const char* name;
  uint16_t format;        // format word besides the surface bit
  D3DFORMAT surface;      // of the file
  D3DFORMAT texture;      // that the frame gets
};

class FrameDecodeTest : public SurfaceTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(FrameDecodeTest, FrameReadsBackAsItsPicture) {
  const DecodeCase& c = GetParam();
  SURFACE_VID_SOURCE vid;
  vid.format = c.format;
  vid.surfaceFormat = int32_t(c.surface);
  vid.frameWidth = vid.frameHeight = 10;
  if (c.format & 0x8) vid.palette = PicturePalette();
  vid.frames.push_back(Picture(10, 10));  // rows of 12 in the stream
  Write("pic.vid", vid);
  VID_SURFACE* v = Load("pic.vid");
  ASSERT_TRUE(v && v->Frames);
  v->Frames[0].GetTexture(v, 0);
  ASSERT_NE(v->Frames[0].Texture, nullptr) << log_.Text();
  EXPECT_EQ(v->Frames[0].Texture->GetFormat(), c.texture);
  EXPECT_EQ(FrameBytes(), v->Frames[0].Texture->GetByteSize());
  const std::vector<uint32_t> got = TexturePixels(v->Frames[0]);
  const SURFACE_FRAME_SOURCE pic = Picture(10, 10);
  ASSERT_EQ(got.size(), pic.argb.size());
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(got[i], Expected(pic.argb[i], c.texture, c.format & 0x8)) << "pixel " << i % 10 << "," << i / 10;
  EXPECT_FALSE(log_.Contains("!!!ERROR")) << log_.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FrameDecodeTest,
    ::testing::Values(DecodeCase{"PalettedOpaque", 0x8, D3DFMT_P8, D3DFMT_A1R5G5B5},
                      DecodeCase{"PalettedTranslucent", 0x8 | 0x2, D3DFMT_P8, D3DFMT_A8R8G8B8},
                      DecodeCase{"PalettedWithAlphaAndHeights", 0x8 | 0x2000 | 0x4, D3DFMT_P8, D3DFMT_A1R5G5B5},
                      DecodeCase{"A8R8G8B8", 0, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
                      DecodeCase{"A8R8G8B8WithHeights", 0x4, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8},
                      DecodeCase{"R8G8B8", 0, D3DFMT_R8G8B8, D3DFMT_R8G8B8},
                      DecodeCase{"R5G6B5", 0, D3DFMT_R5G6B5, D3DFMT_R5G6B5},
                      DecodeCase{"A1R5G5B5", 0x2000, D3DFMT_A1R5G5B5, D3DFMT_A1R5G5B5}),
    [](const auto& info) { return std::string(info.param.name); });

// The alpha bit of a paletted frame in A1R5G5B5 is set for every stored
// pixel, whatever the palette's alpha; a skipped pixel stays 0.
TEST_F(SurfaceTest, PalettedFrameIn16BitsSetsTheAlphaBit) {
  SURFACE_VID_SOURCE vid;
  vid.format = 0x8;
  vid.surfaceFormat = int32_t(D3DFMT_P8);
  vid.palette = PicturePalette();
  vid.palette[1] = 0x00F82000u;
  SURFACE_FRAME_SOURCE f;
  f.width = f.height = 4;
  f.stored = {0, 1, 1, 1, 1, 1, 0, 0};  // index 1, a skipped pixel, index 1
  vid.frames = {f};
  Write("p.vid", vid);
  VID_SURFACE* v = Load("p.vid");
  v->Frames[0].GetTexture(v, 0);
  ASSERT_NE(v->Frames[0].Texture, nullptr);
  EXPECT_EQ(v->Frames[0].Texture->GetFormat(), D3DFMT_A1R5G5B5);
  const std::vector<uint32_t> got = TexturePixels(v->Frames[0]);
  ASSERT_EQ(got.size(), 16u);
  EXPECT_EQ(got[0], 0xFFFF2100u);
  EXPECT_EQ(got[1], 0u);
  EXPECT_EQ(got[2], 0xFFFF2100u);
  EXPECT_EQ(got[3], 0u);
}

// DXT1 blocks made by hand: colour 0 red, colour 1 blue, every texel of the
// first block colour 0, of the second colour 1.
TEST_F(SurfaceTest, DxtBlocksAreCopiedAsTheyAre) {
  SURFACE_VID_SOURCE vid;
  vid.surfaceFormat = int32_t(D3DFMT_DXT1);
  SURFACE_FRAME_SOURCE f;
  f.width = 8;
  f.height = 4;
  f.stored = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00,   // red > blue: four-colour block, index 0
              0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55};  // index 1 everywhere
  vid.frames.push_back(f);
  Write("dxt.vid", vid);
  VID_SURFACE* v = Load("dxt.vid");
  v->Frames[0].GetTexture(v, 0);
  ASSERT_NE(v->Frames[0].Texture, nullptr) << log_.Text();
  EXPECT_EQ(v->Frames[0].Texture->GetFormat(), D3DFMT_DXT1);
  const std::vector<uint32_t> got = TexturePixels(v->Frames[0]);
  ASSERT_EQ(got.size(), 32u);
  EXPECT_EQ(got[0], 0xFFFF0000u);
  EXPECT_EQ(got[3 * 8 + 3], 0xFFFF0000u);
  EXPECT_EQ(got[4], 0xFF0000FFu);
  EXPECT_EQ(got[3 * 8 + 7], 0xFF0000FFu);
}

TEST(PackedSample, UnpacksPlaceAndHeight) {
  const uint32_t s = 5u | 7u << 10 | 512u << 20 | 2u << 30;
  EXPECT_EQ(UnpackSampleX(s), 5.0f);
  EXPECT_EQ(UnpackSampleY(s), 7.0f);
  EXPECT_EQ(UnpackSampleZ(s), 96.0f);  // 512 / 4 - 32
  EXPECT_EQ(UnpackSampleZ(0), -32.0f);
  EXPECT_EQ(UnpackSampleZ(PackHeightSample(3, 4, 40.0f)), 40.0f);
}

TEST_F(SurfaceTest, HeightRangeComesFromTheSamplesOnce) {
  SURFACE_VID_SOURCE vid;
  SURFACE_FRAME_SOURCE flat = Picture(4, 4), hilly = Picture(4, 4);
  hilly.samples = {PackHeightSample(0, 0, 5.0f), PackHeightSample(3, 0, 96.0f), PackHeightSample(0, 3, -2.0f)};
  hilly.indices = {0, 1, 2};
  vid.frames = {flat, hilly};
  Write("z.vid", vid);
  VID_SURFACE* v = Load("z.vid");
  CADR_DATA& a = v->Frames[0];
  CADR_DATA& b = v->Frames[1];
  EXPECT_EQ(a.HeightMin, CADR_Z_UNSET);
  a.CalcZRange(v);
  EXPECT_FLOAT_EQ(a.HeightMin, 0.0012f);
  EXPECT_EQ(a.HeightMax, 10.0f);
  b.CalcZRange(v);
  EXPECT_EQ(b.HeightMin, -2.0f);
  EXPECT_EQ(b.HeightMax, 96.0f);
  b.HeightMax = 1.0f;  // a second call keeps what the first computed
  b.CalcZRange(v);
  EXPECT_EQ(b.HeightMax, 1.0f);
}

TEST_F(SurfaceTest, FrameOfHeightZeroNeverGetsATexture) {
  SURFACE_VID_SOURCE vid;
  SURFACE_FRAME_SOURCE empty;
  empty.width = 8;
  vid.frames = {empty};
  Write("e.vid", vid);
  VID_SURFACE* v = Load("e.vid");
  v->Frames[0].GetTexture(v, 0);
  EXPECT_EQ(v->Frames[0].Texture, nullptr);
  EXPECT_EQ(FrameRingHead, nullptr);
  EXPECT_EQ(FrameBytes(), 0);
}

// Damaged pixel streams: each run is held to the frame's rows and to the
// frame data; the frame is reported and nothing is written past it.
struct DamageCase {
  const char* name;
  std::vector<uint8_t> stream;
};

class DamagedStreamTest : public SurfaceTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedStreamTest, IsReportedAndStaysInsideTheTexture) {
  SURFACE_VID_SOURCE vid;
  SURFACE_FRAME_SOURCE f;
  f.width = 4;
  f.height = 4;
  f.stored = GetParam().stream;
  vid.frames = {f};
  Write("d.vid", vid);
  VID_SURFACE* v = Load("d.vid");
  v->Frames[0].GetTexture(v, 0);
  ASSERT_NE(v->Frames[0].Texture, nullptr);
  EXPECT_TRUE(log_.Contains("frame data")) << log_.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Streams, DamagedStreamTest,
    ::testing::Values(DamageCase{"RunPastTheLastRow", {0, 255, 1, 2, 3, 4}},
                      DamageCase{"SkipPastTheLastRow", {200, 1, 1, 2, 3, 4, 0, 0}},
                      DamageCase{"CutInARun", {0, 3, 1, 2, 3, 4}},
                      DamageCase{"NoEnd", {0, 1, 1, 2, 3, 4}},
                      DamageCase{"Nothing", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A record whose counts reach past the file: no texture data, no mesh, a
// report, no crash.
TEST_F(SurfaceTest, CountsPastTheFileAreReported) {
  SURFACE_VID_SOURCE vid;
  vid.frames = {Picture(4, 4)};
  Write("c.vid", vid);
  VID_SURFACE* v = Load("c.vid");
  v->Frames[0].SampleCount = 60000;
  v->Frames[0].CalcZRange(v);
  EXPECT_TRUE(log_.Contains("frame data"));
  v->Frames[0].DataOffset = 1 << 30;
  v->Frames[0].GetTexture(v, 0);
  EXPECT_NE(v->Frames[0].Texture, nullptr);
  EXPECT_EQ(log_.Count("frame data"), 2) << log_.Text();
}

}  // namespace
