// The height grid: cell counts, clamped reads, the confirmed height over a
// footprint, segments, cover height, the footprint tests and the writers.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/map/map.h"
#include "engine/world/vid.h"
#include "tests/world/test_world.h"

namespace {

class HeightGridTest : public ::testing::Test {
 protected:
  HeightGridTest() {
    InitSinCosTables();
    map_.SetSize(VECTOR2(256.0f, 256.0f));
  }
  HEIGHT_GRID& Grid() { return map_.GetHeightGrid(); }
  // A type whose footprint is one cell: 6 x 6 units narrows to 3 x 3.
  VID& Small(uint32_t property = 0) {
    vid_.Property = property;
    vid_.MoveMask = 1;
    vid_.SizeXYZ = VECTOR3(6.0f, 6.0f, 10.0f);
    vid_.LoadedSize = vid_.SizeXYZ;
    return vid_;
  }
  MAP map_;
  VID vid_;
};

TEST_F(HeightGridTest, CellCountsRoundTheSizeUpToWholeCells) {
  struct Case {
    float x, y;
    int width, height;
  } cases[] = {{4096, 2048, 512, 256}, {100, 100, 13, 13}, {8, 1, 1, 1}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    map_.SetSize(VECTOR2(c.x, c.y));
    EXPECT_EQ(Grid().GetWidth(), c.width) << c.x;
    EXPECT_EQ(Grid().GetHeight(), c.height) << c.y;
  }
  // An empty grid answers flat ground and never blocks.
  EXPECT_EQ(map_.GetGridZ(VECTOR2(5, 5)), 0.0f);
  EXPECT_FALSE(map_.IsBelowGridZ(VECTOR3(5, 5, -10)));
  EXPECT_EQ(map_.TestGridZ(&Small(), VECTOR3(5, 5, -10), DIRECTION(0)), 0);
}

TEST_F(HeightGridTest, EveryCellOfBothLayersHoldsItsOwnValue) {
  // Sides that are and are not whole multiples of the storage's tiles, and
  // a grid of one cell.
  const VECTOR2 sizes[] = {{100, 100}, {256, 24}, {8, 200}, {33, 57}, {8, 8}};
  for (const VECTOR2& size : sizes) {
    map_.SetSize(size);
    HEIGHT_GRID& g = Grid();
    auto value = [&](int layer, int c, int r) { return int16_t((layer * 7919 + r * g.GetWidth() + c + 1) % 30000); };
    for (int layer = 0; layer < 2; ++layer)
      for (int r = 0; r < g.GetHeight(); ++r)
        for (int c = 0; c < g.GetWidth(); ++c) g.At(layer, c, r) = value(layer, c, r);
    int wrong = 0;
    for (int layer = 0; layer < 2; ++layer)
      for (int r = 0; r < g.GetHeight(); ++r)
        for (int c = 0; c < g.GetWidth(); ++c) wrong += g.At(layer, c, r) != value(layer, c, r);
    EXPECT_EQ(wrong, 0) << size.x << " x " << size.y;
    // A new map's grid starts flat again in both layers.
    map_.SetSize(size);
    for (int r = 0; r < g.GetHeight(); ++r)
      for (int c = 0; c < g.GetWidth(); ++c) wrong += g.At(0, c, r) != 0 || g.At(1, c, r) != 0;
    EXPECT_EQ(wrong, 0) << size.x << " x " << size.y;
  }
}

TEST_F(HeightGridTest, ReadsClampToTheBorderCellsAndTakeTheHigherLayer) {
  Grid().At(0, 31, 3) = 40;
  Grid().At(1, 31, 3) = 55;
  Grid().At(0, 0, 0) = 9;
  EXPECT_EQ(map_.GetGridZ(VECTOR2(5000.0f, 30.0f)), 55.0f) << "beyond the right edge reads the last column";
  EXPECT_EQ(map_.GetGridZ(VECTOR2(256.0f, 24.0f)), 55.0f);
  EXPECT_EQ(map_.GetGridZ(VECTOR2(-3.0f, -100.0f)), 9.0f);
  EXPECT_TRUE(map_.IsBelowGridZ(VECTOR3(250.0f, 29.0f, 54.5f)));
  EXPECT_FALSE(map_.IsBelowGridZ(VECTOR3(250.0f, 29.0f, 55.0f)));
}

TEST_F(HeightGridTest, ConfirmedHeightDependsOnTheWalkingOrder) {
  // Three cells in a row: half extents 9 and 3 narrow to 6 and 3, which
  // cover columns 0 to 2 and one row from (12, 12).
  vid_.Property = 0;
  vid_.SizeXYZ = VECTOR3(18.0f, 6.0f, 1.0f);
  struct Case {
    int16_t a, b, c;
    float want;
  } cases[] = {{10, 12, 30, 12.0f}, {10, 30, 12, 30.0f}, {3, 0, 0, 3.0f}};
  for (const Case& c : cases) {
    map_.CreateGridZ();
    Grid().At(0, 0, 1) = c.a;
    Grid().At(0, 1, 1) = c.b;
    Grid().At(0, 2, 1) = c.c;
    HEIGHT_GRID::CELLS rects[2];
    ASSERT_EQ(Grid().Footprint(&vid_, VECTOR2(12.0f, 12.0f), DIRECTION(0), rects), 1);
    ASSERT_EQ(rects[0].c0, 0);
    ASSERT_EQ(rects[0].c1, 2);
    ASSERT_EQ(rects[0].r0, rects[0].r1);
    EXPECT_EQ(map_.GetVidGroundZ(&vid_, VECTOR2(12.0f, 12.0f), DIRECTION(0)), c.want) << c.a << c.b << c.c;
  }
}

TEST_F(HeightGridTest, NoiseTypesStandOnTwoRectanglesTurnedWithTheirDirection) {
  VID& v = Small(P_Noise);
  v.LoadedSize = VECTOR3(10.0f, 100.0f, 1.0f);
  HEIGHT_GRID::CELLS rects[2];
  ASSERT_EQ(Grid().Footprint(&v, VECTOR2(128.0f, 128.0f), DIRECTION(0), rects), 2);
  // Offset (0, 27) turned in screen projection is (0, 19.09); half extent
  // (6, 30) narrowed to (3, 27).
  EXPECT_EQ(rects[0].r0, 15);
  EXPECT_EQ(rects[0].r1, 21);
  EXPECT_EQ(rects[1].r0, 10);
  EXPECT_EQ(rects[1].r1, 16);
  EXPECT_EQ(rects[0].c0, 15);
  EXPECT_EQ(rects[0].c1, 16);
  // Turned a quarter: the offset is (-27, 0).
  ASSERT_EQ(Grid().Footprint(&v, VECTOR2(128.0f, 128.0f), DIRECTION(64), rects), 2);
  EXPECT_EQ(rects[0].c0, 12);
  EXPECT_EQ(rects[1].c0, 19);
  EXPECT_EQ(rects[1].c1, 19);
  // The second rectangle alone too high fails the test.
  Grid().At(0, 16, 10) = 50;
  EXPECT_EQ(map_.TestGridZ(&v, VECTOR3(128.0f, 128.0f, 0.0f), DIRECTION(0)), 1);
}

TEST_F(HeightGridTest, SegmentsSampleEveryTwelveUnitsFromTheFirstStep) {
  Grid().At(0, 0, 0) = 100;  // under the start only
  EXPECT_EQ(map_.IsSegmentBlocked(VECTOR3(4, 4, 10), VECTOR3(15, 4, 10)), 1) << "11 units test the start";
  EXPECT_EQ(map_.IsSegmentBlocked(VECTOR3(4, 4, 10), VECTOR3(100, 4, 10)), 0) << "longer ones skip it";
  map_.CreateGridZ();
  Grid().At(0, 5, 0) = 20;  // x 40 to 47
  // Samples at 16, 28, 40: blocked 36 units along.
  EXPECT_EQ(map_.IsSegmentBlocked(VECTOR3(4, 4, 10), VECTOR3(100, 4, 10)), 36);
  EXPECT_EQ(map_.IsSegmentBlocked(VECTOR3(4, 4, 30), VECTOR3(100, 4, 30)), 0);
}

TEST_F(HeightGridTest, CoverHeightIsTheFurthestRowReachingItsDistance) {
  Grid().At(0, 2, 12) = 16;  // two rows in front of row 10
  EXPECT_EQ(map_.GetCoverHeight(20.0f, 80.0f), 16.0f);
  Grid().At(1, 2, 15) = 39;  // 40 needed five rows on
  EXPECT_EQ(map_.GetCoverHeight(20.0f, 80.0f), 16.0f);
  Grid().At(1, 2, 15) = 40;
  EXPECT_EQ(map_.GetCoverHeight(20.0f, 80.0f), 40.0f);
  EXPECT_EQ(map_.GetCoverHeight(20.0f, 200.0f), 0.0f);
  EXPECT_EQ(map_.GetCoverHeight(9999.0f, 9999.0f), 0.0f) << "clamped to the last cell";
}

TEST_F(HeightGridTest, FootprintTestsStepLimitsAndNeverBlockingTypes) {
  VID& v = Small();
  Grid().At(0, 4, 4) = 12;
  const VECTOR3 at(36.0f, 36.0f, 10.0f);
  EXPECT_EQ(map_.TestGridZ(&v, at, DIRECTION(0)), 1);
  EXPECT_EQ(map_.TestGridZ(&v, VECTOR3(36, 36, 12), DIRECTION(0)), 0);
  v.MoveMask = 0;
  EXPECT_EQ(map_.TestGridZ(&v, at, DIRECTION(0)), 0);
  EXPECT_EQ(map_.GetFreeDirections(&v, at), 255);
  Small(P_ZeroZ);
  v.MoveUpZ = 4.0f;
  v.MoveDownZ = 6.0f;
  EXPECT_EQ(map_.TestGridZ(&v, VECTOR3(36, 36, 7), DIRECTION(0)), 1);
  EXPECT_EQ(map_.TestGridZ(&v, VECTOR3(36, 36, 8), DIRECTION(0)), 0);
  EXPECT_EQ(map_.TestGridZ(&v, VECTOR3(36, 36, 18), DIRECTION(0)), 0);
  EXPECT_EQ(map_.TestGridZ(&v, VECTOR3(36, 36, 19), DIRECTION(0)), 2);
}

TEST_F(HeightGridTest, FootprintTestFindsEachRaisedCellUnderItWhateverWroteIt) {
  VID& v = Small();
  v.SizeXYZ = VECTOR3(40.0f, 24.0f, 10.0f);  // 17 x 9 either side after narrowing
  v.LoadedSize = v.SizeXYZ;
  HEIGHT_GRID& g = Grid();
  // Places whose footprints lie inside one block of cells and across the
  // borders of blocks, and one at the map's corner.
  const VECTOR3 places[] = {VECTOR3(60.0f, 60.0f, 0.0f), VECTOR3(64.0f, 63.0f, 0.0f), VECTOR3(95.0f, 129.0f, 0.0f),
                            VECTOR3(3.0f, 2.0f, 0.0f), VECTOR3(160.5f, 96.5f, 0.0f)};
  for (const VECTOR3& at : places) {
    HEIGHT_GRID::CELLS f[2];
    ASSERT_EQ(g.Footprint(&v, VECTOR2(at.x, at.y), DIRECTION(0), f), 1);
    const int c0 = std::max(0, f[0].c0 - 5), r0 = std::max(0, f[0].r0 - 5);
    for (int r = r0; r <= f[0].r1 + 5; ++r)
      for (int c = c0; c <= f[0].c1 + 5; ++c) {
        const bool under = c >= f[0].c0 && c <= f[0].c1 && r >= f[0].r0 && r <= f[0].r1;
        const int layer = (c + r) & 1;
        const VECTOR3 point(float(c * kGridZCell + 1), float(r * kGridZCell + 1), 5.0f);
        // Written through a cell, or raised by a sprite and cleared again.
        const bool raised = (c * 3 + r) % 4 == 0;
        if (raised)
          layer ? map_.RaiseGridZ1(point) : map_.RaiseGridZ0(point);
        else
          g.At(layer, c, r) = 5;
        EXPECT_EQ(map_.TestGridZ(&v, at, DIRECTION(0)), under ? 1 : 0)
            << at.x << ", " << at.y << ": " << c << ", " << r;
        // As high as the tested point is not above it.
        EXPECT_EQ(map_.TestGridZ(&v, VECTOR3(at.x, at.y, 5.0f), DIRECTION(0)), 0);
        if (raised && layer)
          map_.ClearGridZ1(point);
        else
          g.At(layer, c, r) = 0;
        EXPECT_EQ(map_.TestGridZ(&v, at, DIRECTION(0)), 0) << at.x << ", " << at.y << ": " << c << ", " << r;
      }
  }
  // Both layers below zero everywhere: a point between them and zero stands
  // free, a point below them is blocked.
  for (int r = 0; r < g.GetHeight(); ++r)
    for (int c = 0; c < g.GetWidth(); ++c) g.At(0, c, r) = g.At(1, c, r) = -10;
  EXPECT_EQ(map_.TestGridZ(&v, VECTOR3(100, 100, -5), DIRECTION(0)), 0);
  EXPECT_EQ(map_.TestGridZ(&v, VECTOR3(100, 100, -11), DIRECTION(0)), 1);
}

TEST_F(HeightGridTest, FreeDirectionsClearTheSidesTheGridCloses) {
  VID& v = Small();
  Grid().At(0, 4, 3) = 20;  // above the cell (4, 4)
  Grid().At(1, 5, 4) = 20;  // to its right
  EXPECT_EQ(map_.GetFreeDirections(&v, VECTOR3(36, 36, 10)), 255 & ~0x1 & ~0x8);
  // At the top-left corner the strips outside the grid are not tested.
  EXPECT_EQ(map_.GetFreeDirections(&v, VECTOR3(4, 4, 10)), 255);
  // A P_ZeroZ type: beyond the grid counts as far too deep.
  Small(P_ZeroZ);
  v.MoveUpZ = 4.0f;
  v.MoveDownZ = 4.0f;
  map_.CreateGridZ();
  EXPECT_EQ(map_.GetFreeDirections(&v, VECTOR3(4, 4, 0)), 0x2 | 0x8 | 0x80);
  Grid().At(0, 7, 6) = 8;  // below and right, two cells out
  EXPECT_EQ(map_.GetFreeDirections(&v, VECTOR3(44, 36, 0)), 255 & ~0x80);
}

TEST_F(HeightGridTest, WritersActInsideTheMapAndClearOnlyTheirOwnHeight) {
  map_.RaiseGridZ0(VECTOR3(17.0f, 9.0f, 12.9f));
  EXPECT_EQ(Grid().At(0, 2, 1), 12);
  map_.RaiseGridZ0(VECTOR3(17.0f, 9.0f, 5.0f));
  EXPECT_EQ(Grid().At(0, 2, 1), 12) << "raising never lowers";
  map_.RaiseGridZ1(VECTOR3(256.0f, 9.0f, 30.0f));
  map_.RaiseGridZ1(VECTOR3(-1.0f, 9.0f, 30.0f));
  EXPECT_EQ(Grid().At(1, 31, 1), 0);
  EXPECT_EQ(Grid().At(1, 0, 1), 0);
  map_.RaiseGridZ1(VECTOR3(17.0f, 9.0f, 10.0f));
  map_.RaiseGridZ1(VECTOR3(18.0f, 10.0f, 25.0f));  // another sprite, higher
  map_.ClearGridZ1(VECTOR3(17.0f, 9.0f, 10.0f));
  EXPECT_EQ(Grid().At(1, 2, 1), 25);
  map_.ClearGridZ1(VECTOR3(18.0f, 10.0f, 25.5f));
  EXPECT_EQ(Grid().At(1, 2, 1), 0);
}

// The marks that stand in a cell of the second layer are counted, and those
// at the cell's height: a clear leaves the height to another mark standing
// at it, and takes it where only lower marks stand, answering that these
// are to be raised again. A mark raised again counts only in such a lost
// cell, so that the marks of a cell it did not lose go as they came.
TEST_F(HeightGridTest, AClearLeavesTheMarksOthersStandByInTheCell) {
  HEIGHT_GRID& g = Grid();
  const VECTOR3 low(17.0f, 9.0f, 10.0f), high(18.0f, 10.0f, 25.0f), elsewhere(41.0f, 9.0f, 25.0f);
  g.Raise(1, high);
  g.Raise(1, high);  // a second sprite at the same height
  g.Raise(1, low);
  g.Raise(1, elsewhere);
  EXPECT_FALSE(g.Clear1(high));
  EXPECT_EQ(g.At(1, 2, 1), 25) << "the other mark at 25 stands";
  EXPECT_TRUE(g.Clear1(high)) << "the lower mark is to be raised again";
  EXPECT_EQ(g.At(1, 2, 1), 0);
  for (const VECTOR3& p : {low, elsewhere}) g.Remark1(p);
  g.ForgetLostCells();
  EXPECT_EQ(g.At(1, 2, 1), 10);
  EXPECT_EQ(g.At(1, 5, 1), 25);
  // Raised again outside the lost cells, the mark there still goes at once.
  EXPECT_FALSE(g.Clear1(elsewhere));
  EXPECT_EQ(g.At(1, 5, 1), 0);
  EXPECT_FALSE(g.Clear1(low)) << "no mark stands in the cell any more";
  EXPECT_EQ(g.At(1, 2, 1), 0);
}

TEST_F(HeightGridTest, TheGroundGoesOutAndComesBackRowByRow) {
  // Sides that are and are not whole multiples of the storage's tiles.
  for (const VECTOR2 size : {VECTOR2(100, 100), VECTOR2(33, 57), VECTOR2(64, 8)}) {
    SCOPED_TRACE(size.x);
    map_.SetSize(size);
    HEIGHT_GRID& g = Grid();
    const int w = g.GetWidth(), h = g.GetHeight();
    // A made grid holds no ground; heights of layer 1 are no ground either.
    EXPECT_FALSE(g.HasGround());
    g.At(1, w - 1, h - 1) = 9;
    EXPECT_FALSE(g.HasGround());
    g.At(0, 0, 0) = 5;
    g.At(0, 0, 0) = 0;
    EXPECT_FALSE(g.HasGround()) << "a cell written back to 0";
    auto value = [](int c, int r) { return int16_t((r * 131 + c * 7) % 600 - 300); };
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) g.At(0, c, r) = value(c, r);
    EXPECT_TRUE(g.HasGround());

    gwtest::ByteStream out;
    ASSERT_TRUE(g.WriteGround(out));
    ASSERT_EQ(out.bytes.size(), size_t(w) * size_t(h) * 2);
    // Row by row, each cell a little-endian int16.
    const size_t at = (size_t(h - 1) * size_t(w) + size_t(w - 2)) * 2;
    EXPECT_EQ(int16_t(out.bytes[at] | out.bytes[at + 1] << 8), value(w - 2, h - 1));

    map_.CreateGridZ();
    gwtest::ByteStream in(out.bytes);
    ASSERT_TRUE(g.ReadGround(in));
    int wrong = 0;
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) wrong += g.At(0, c, r) != value(c, r) || g.At(1, c, r) != 0;
    EXPECT_EQ(wrong, 0);
    // The tiles' highest values follow the ground that was read.
    EXPECT_EQ(map_.GetGridZ(VECTOR2(float(w - 1) * 8.0f, 0.0f)), float(std::max<int>(value(w - 1, 0), 0)));

    // A stream that ends early leaves the grid as made: all 0.
    gwtest::ByteStream cut(std::vector<uint8_t>(out.bytes.begin(), out.bytes.end() - 1));
    EXPECT_FALSE(g.ReadGround(cut));
    EXPECT_FALSE(g.HasGround());
    EXPECT_EQ(g.At(0, 1, 0), 0);
  }
}

}  // namespace
