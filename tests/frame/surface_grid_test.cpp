// Height-grid points of surface types rasterised from their frames: mesh
// triangles over the covered pixels, and the one old type whose pixels carry
// their own heights.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "tests/vid_surface/surface_fixture.h"

namespace {

using surfacetest::SurfaceTest;

using Point = std::tuple<int, int, int>;

std::set<Point> Points(const VID& v) {
  std::set<Point> out;
  for (int i = 0; i < v.GridPointCount; ++i)
    out.emplace(int(v.GridPoints[i].x), int(v.GridPoints[i].y), int(v.GridPoints[i].z));
  return out;
}

SURFACE_FRAME_SOURCE Filled(int w, int h) {
  SURFACE_FRAME_SOURCE f;
  f.width = w;
  f.height = h;
  f.argb.assign(size_t(w) * h, 0xFF806040u);
  return f;
}

TEST_F(SurfaceTest, AMeshRaisesTheCellsUnderItsCoveredPixels) {
  SURFACE_VID_SOURCE src;
  src.frameWidth = 32;
  src.frameHeight = 64;
  src.meshMode = 0;
  SURFACE_FRAME_SOURCE f = Filled(32, 32);
  // A flat square 16 units up, as two triangles.
  f.samples = {PackHeightSample(0, 0, 16), PackHeightSample(32, 0, 16), PackHeightSample(0, 32, 16),
               PackHeightSample(32, 32, 16)};
  f.indices = {0, 1, 2, 1, 3, 2};
  src.frames.push_back(f);
  src.frames.push_back(Filled(8, 8));  // no mesh: its covered cells at height 0
  Write("mesh.vid", src);
  VID_SURFACE* v = Load("mesh.vid", 7, P_BuildVidZToGridZ);
  ASSERT_NE(v, nullptr);
  v->ChooseLayer();
  ASSERT_NE(v->GridFrameStart, nullptr);
  EXPECT_EQ(v->GridFrameStart[0], 0);
  EXPECT_EQ(v->GridFrameStart[1], 16);
  ASSERT_EQ(v->GridPointCount, 17);
  // Pixel rows 0 to 31 stand 16 up: they fall on cell rows (y + 16) / 8 = 2 to 5.
  std::set<Point> expected;
  for (int row = 2; row <= 5; ++row)
    for (int column = 0; column < 4; ++column) expected.emplace(column * 8 - 16, row * 8 - 32, 16);
  expected.emplace(-16, -32, 0);
  EXPECT_EQ(Points(*v), expected);
  // From the bottom row upward.
  EXPECT_EQ(int(v->GridPoints[0].y), 5 * 8 - 32);
  EXPECT_EQ(v->GridMinX, -16.0f);
  EXPECT_EQ(v->GridMaxY, 8.0f);
  EXPECT_TRUE(log_.Contains("not fast for mesh.vid 0 0")) << log_.Text();
}

// Type 632 with stored heights and mesh mode 3 puts each pixel on the row
// its own height gives; any other type without a mesh lays them flat.
TEST_F(SurfaceTest, TheOldPixelHeightTypeUsesEachPixelsOwnHeight) {
  SURFACE_VID_SOURCE src;
  src.format = 0x40 | FORMAT_HEIGHT_BYTES;
  src.frameWidth = 16;
  src.frameHeight = 32;
  src.meshMode = 3;
  SURFACE_FRAME_SOURCE f = Filled(16, 16);
  f.heights.assign(16 * 16, uint16_t(1024 + 8 * 8));  // 8 units up
  f.heights[0] = uint16_t(1024 - 8 * 20);             // one pixel below: not on the grid
  src.frames.push_back(f);
  Write("pixels.vid", src);
  for (int number : {632, 633}) {
    VID_SURFACE* v = Load("pixels.vid", number, P_BuildVidZToGridZ);
    ASSERT_NE(v, nullptr);
    v->ChooseLayer();
    std::set<Point> expected;
    const int height = number == 632 ? 8 : 0;
    const int firstRow = height / 8;
    for (int row = firstRow; row <= firstRow + 1; ++row)
      for (int column = 0; column < 2; ++column) expected.emplace(column * 8 - 8, row * 8 - 16, height);
    EXPECT_EQ(Points(*v), expected) << number;
  }
}

TEST_F(SurfaceTest, TypesWithoutTheGridPropertyGetNoPoints) {
  SURFACE_VID_SOURCE src;
  src.frameWidth = 16;
  src.frameHeight = 16;
  src.frames.push_back(Filled(16, 16));
  Write("plain.vid", src);
  VID_SURFACE* v = Load("plain.vid", 3, 0);
  v->ChooseLayer();
  EXPECT_EQ(v->GridPointCount, 0);
  EXPECT_EQ(v->GridPoints, nullptr);
  EXPECT_FALSE(log_.Contains("not fast for"));
}

}  // namespace
