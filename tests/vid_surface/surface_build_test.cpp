// vid-build for surface types: ".vid" files from PNG frames in each format,
// with height images, a mesh, link points and repeats; the fast-load pair
// written over a list of files.
#include <gtest/gtest.h>

#include "platform/gfx/image_file.h"
#include "tests/vid_surface/surface_fixture.h"
#include "tools/vid_build/surface_build.h"

namespace {

using surfacetest::Picture;
using surfacetest::SurfaceTest;

// Writes one colour image and one height image into the test's folder; the tests name them in a
// SURFACE_BUILD and load the built file back.
class SurfaceBuildTest : public SurfaceTest {
 protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    pic_ = Picture(12, 10);
    dir_.Write("frame.png", plat::gfx::EncodePng(pic_.argb.data(), 12, 10));
    std::vector<uint32_t> grey(120);
    // The grey level equals the column, 0 to 11, so a height read back tells which column it came
    // from.
    for (int i = 0; i < 120; ++i) grey[size_t(i)] = 0xFF000000u | uint32_t(i % 12 * 0x010101);
    dir_.Write("height.png", plat::gfx::EncodePng(grey.data(), 12, 10));
  }
  SURFACE_FRAME_SOURCE pic_;
};

TEST_F(SurfaceBuildTest, FramesFromImagesInEachFormat) {
  for (const char* format : {"A8R8G8B8", "A1R5G5B5", "R5G6B5", "P8"}) {
    SCOPED_TRACE(format);
    SURFACE_BUILD build;
    build.format = format;
    // "=0" repeats frame 0 instead of naming an image, so both frames must share one data offset.
    build.frames = {"frame.png", "=0"};
    std::string error;
    ASSERT_TRUE(BuildSurfaceVid(build, "built.vid", error)) << error;
    VID_SURFACE* v = Load("built.vid");
    ASSERT_EQ(v->noCadr, 2);
    EXPECT_EQ(v->FrameWidth, 12);
    EXPECT_EQ(v->Frames[1].DataOffset, v->Frames[0].DataOffset);
    v->Frames[0].GetTexture(v, 0);
    const std::vector<uint32_t> px = TexturePixels(v->Frames[0]);
    // 12 x 10 pixels. The tolerance of 8 in the colour check allows for formats that keep fewer
    // bits per channel.
    ASSERT_EQ(px.size(), 120u);
    // The upper-left quadrant is red in every format; an empty corner is 0 or black.
    EXPECT_TRUE(gfxtest::Near(px[2 * 12 + 4], 0xFFF82000u, 8)) << std::hex << px[2 * 12 + 4];
    // Alpha is masked off because R5G6B5 has none to give back.
    EXPECT_EQ(px[0] & 0x00FFFFFFu, 0u);
    v->Frames[0].Unload();
  }
}

TEST_F(SurfaceBuildTest, HeightImageGivesHeightBytesAndAMesh) {
  SURFACE_BUILD build;
  build.frames = {"frame.png"};
  build.heights = {"height.png"};
  // Step 4 samples every fourth pixel and also the last column and row, so the 12 x 10 image gives
  // 4 x 4 samples and 3 x 3 cells of six indices, 54.
  build.meshStep = 4;
  build.links = {{1.0f, 2.0f, 3.0f}};
  std::string error;
  ASSERT_TRUE(BuildSurfaceVid(build, "h.vid", error)) << error;
  VID_SURFACE* v = Load("h.vid");
  EXPECT_TRUE(v->HasZ());
  EXPECT_TRUE(v->IsFormat200());
  EXPECT_EQ(v->LinkDots[0].z, 3.0f);
  EXPECT_EQ(v->Frames[0].SampleCount, 4 * 4);  // x 0, 4, 8, 11; y 0, 4, 8, 9
  EXPECT_EQ(v->Frames[0].IndexCount, 3 * 3 * 6);
  v->Frames[0].CalcZRange(v);
  EXPECT_EQ(v->Frames[0].HeightMin, 0.0f);
  // The highest grey is in column 11, which is sampled only because the mesh includes the last
  // column.
  EXPECT_EQ(v->Frames[0].HeightMax, 11.0f);
  // Pixel (7, 5) of the image, (1, 0) from the centre of a 12 x 10 frame.
  EXPECT_EQ(v->GetZAt(0, 1, 0), 7);
}

TEST_F(SurfaceBuildTest, RefusesWhatItCannotBuild) {
  std::string error;
  SURFACE_BUILD build;
  build.frames = {"frame.png"};
  build.format = "X4R4G4B4";
  EXPECT_FALSE(BuildSurfaceVid(build, "x.vid", error));
  build.format = "P8";
  // A repeat as the very first frame has no earlier frame to refer to.
  build.frames = {"=0"};
  EXPECT_FALSE(BuildSurfaceVid(build, "x.vid", error));
  build.frames = {"missing.png"};
  EXPECT_FALSE(BuildSurfaceVid(build, "x.vid", error));
  // None of the three refusals may leave an output file behind.
  EXPECT_FALSE(dir_.Exists("x.vid"));
}

TEST_F(SurfaceBuildTest, FastLoadPairOverAListOfFiles) {
  SURFACE_BUILD build;
  build.frames = {"frame.png", "frame.png"};
  std::string error;
  ASSERT_TRUE(BuildSurfaceVid(build, "one.vid", error)) << error;
  build.format = "P8";
  ASSERT_TRUE(BuildSurfaceVid(build, "two.vid", error)) << error;
  // Writing an empty file makes sure the vid folder exists before the pair is built.
  dir_.Write("vid/keep", "");
  ASSERT_TRUE(BuildFastLoadPair({"one.vid", "two.vid"}, error)) << error;
  // The pair has to be mapped before the types load, or they would not get the FastLoad flag
  // checked below.
  ASSERT_TRUE(map_.GetFastLoadPair().Map());
  for (const char* file : {"one.vid", "two.vid"}) {
    VID_SURFACE* v = Load(file);
    EXPECT_TRUE(v->LoadFlags & FastLoad) << file;
    // Frame 1 is a stored picture of its own here, so its pixels must be found beyond those of
    // frame 0.
    v->Frames[1].GetTexture(v, 0);
    EXPECT_TRUE(gfxtest::Near(TexturePixels(v->Frames[1]).at(2 * 12 + 4), 0xFFF82000u, 8)) << file;
  }
  // A list naming a file that does not exist makes the whole build fail.
  EXPECT_FALSE(BuildFastLoadPair({"nothing.vid"}, error));
}

}  // namespace
