// Height-grid points of surface types that raise the map's grid from their
// frames. A fast-loaded type finds them in the fast-load data; any other
// type rasterises its frames: the pixel stream tells which pixels the frame
// covers, and the mesh triangles (or, for one old type, each pixel's own
// stored height) tell how high each covered pixel stands.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/world/vid_surface.h"

namespace {

// Coverage of one frame's pixels, in image pixels.
constexpr int kCoverageSide = 1024;
// The one type whose stored per-pixel heights replace its mesh.
constexpr int kPixelHeightType = 632;
constexpr int kPixelHeightMeshMode = 3;

struct MESH_POINT {
  float x, y, z;
};

}  // namespace

// Finds, for each frame, the highest point in each 8 by 8 pixel cell. Pixels come first because
// the triangles are clipped to the coverage they mark. The cells of each frame are appended to one
// shared list, and starts holds where each frame begins in it; GridFrameStart takes over that
// array at the end.
void VID_SURFACE::RasteriseGridPoints() {
  if (ErrorLog)
    ErrorLog->Log("not fast for %s %i %i", FileName.c_str(), (LoadFlags & FastLoad) ? 1 : 0, GridPointCount);
  GridMinX = GridMaxX = GridMinY = GridMaxY = 0.0f;
  std::vector<VECTOR3> points;
  std::vector<int16_t> cells(size_t(GRID_CELLS) * GRID_CELLS);
  std::vector<uint8_t> covered(size_t(kCoverageSide) * kCoverageSide);
  int* starts = new int[size_t(noCadr)];
  const bool pixelHeights = Number == kPixelHeightType && HasZ() && MeshMode == kPixelHeightMeshMode;
  const int colourBytes = ColourBytes(), zAt = colourBytes + (HasAlpha() ? 1 : 0);

  // A pixel at x 20, row 9 falls in column 2 of cell row 1. Since the cell keeps the larger
  // height, GRID_CELL_EMPTY has to lie below every real one. Points outside the grid are dropped.
  auto put = [&](int64_t x, int64_t row, int z) {
    if (x < 0 || row < 0 || x >= GRID_PIXELS || row >= GRID_PIXELS) return;
    int16_t& cell = cells[size_t(row / 8) * GRID_CELLS + size_t(x / 8)];
    cell = std::max<int16_t>(cell, int16_t(z));
  };

  for (int f = 0; f < noCadr; ++f) {
    // Recorded before any continue, so that a skipped frame still has a start, equal to that of
    // the next.
    starts[f] = int(points.size());
    const CADR_DATA& frame = Frames[f];
    if (frame.Height <= 0 || frame.Width <= 0) continue;
    std::fill(cells.begin(), cells.end(), GRID_CELL_EMPTY);
    // Block formats are not walked as a pixel stream, so their triangles count without the
    // coverage test.
    const bool coverage = !IsBlockFormat(SurfaceFormat);
    const int rowLength = (frame.Width + 3) & ~3;
    const int coverWidth = std::min<int>(frame.Width, kCoverageSide);
    const int coverHeight = std::min<int>(frame.Height, kCoverageSide);
    if (coverage) {
      for (int y = 0; y < coverHeight; ++y) std::fill_n(covered.begin() + int64_t(y) * kCoverageSide, coverWidth, 0);
      const uint8_t* start = FrameBytes(frame.PixelOffset(), 0);
      if (!start) continue;
      const int stored = StoredPixelBytes();
      WalkPixelStream(start, FrameData + FrameDataSize, stored, [&](int64_t at, int, int count, const uint8_t* p) {
        for (int i = 0; i < count; ++i) {
          // Positions in the stream count rows padded to a multiple of 4. A frame 13 wide has rows
          // of 16, so position 35 is x 3, y 2, and x from 13 to 15 is padding.
          const int64_t x = (at + i) % rowLength, y = (at + i) / rowLength;
          if (x >= frame.Width || y >= frame.Height) continue;
          if (x < kCoverageSide && y < kCoverageSide) covered[size_t(y) * kCoverageSide + size_t(x)] = 1;
          const int64_t fx = x + frame.Left, fy = y + frame.Top;
          if (pixelHeights) {
            const uint8_t* pixel = p + int64_t(i) * stored;
            // The stored 16-bit height has its zero at 1024 and 8 steps to a unit, so 1104 is
            // height 10. Adding the height to the row undoes the lift it has in the picture and
            // gives the ground row.
            const int height = (int(pixel[zAt] | pixel[zAt + 1] << 8) - 1024) / 8;
            put(fx, fy + height, height);
          } else if (frame.SampleCount == 0) {
            put(fx, fy, 0);
          }
        }
        return true;
      });
    }
    if (!pixelHeights && frame.SampleCount != 0 && frame.IndexCount >= 3) {
      const uint8_t* data = FrameBytes(frame.DataOffset, int64_t(frame.IndexCount) * 2 + int64_t(frame.SampleCount) * 4);
      if (!data) {
        Error(ERR_LOAD, "frame data", f);
        continue;
      }
      const uint8_t* samples = data + int64_t(frame.IndexCount) * 2;
      auto point = [&](int i) {
        const uint32_t s = FrameDataU32(samples + int64_t(i) * 4);
        return MESH_POINT{UnpackSampleX(s), UnpackSampleY(s), UnpackSampleZ(s)};
      };
      for (int t = 0; t + 2 < frame.IndexCount; t += 3) {
        int index[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
          index[k] = FrameDataU16(data + int64_t(t + k) * 2);
          // A triangle with an index past the samples is left out, or point would read beyond
          // them.
          valid = valid && index[k] < frame.SampleCount;
        }
        if (!valid) continue;
        const MESH_POINT a = point(index[0]), b = point(index[1]), c = point(index[2]);
        // The triangle's plane: z = a.z + gx (x - a.x) + gy (y - a.y).
        const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
        if (area == 0.0f) continue;
        // With a (0, 0, 0), b (8, 0, 4) and c (0, 8, 0) the area is 64, gx 0.5 and gy 0, so x = 6
        // has height 3.
        const float gx = ((b.z - a.z) * (c.y - a.y) - (c.z - a.z) * (b.y - a.y)) / area;
        const float gy = ((c.z - a.z) * (b.x - a.x) - (b.z - a.z) * (c.x - a.x)) / area;
        const MESH_POINT v[3] = {a, b, c};
        // Rows and columns run from ceil to ceil with the end left out: 2.3 to 5 covers 3 and 4.
        // Triangles that meet at an edge thus do not both fill its pixels.
        const int rowFirst = int(std::ceil(std::min({a.y, b.y, c.y})));
        const int rowEnd = int(std::ceil(std::max({a.y, b.y, c.y})));
        for (int y = rowFirst; y < rowEnd; ++y) {
          float left = 1e30f, right = -1e30f;
          for (int e = 0; e < 3; ++e) {
            const MESH_POINT& p = v[e];
            const MESH_POINT& q = v[(e + 1) % 3];
            // Level edges are skipped, as their slope would divide by zero; the other two already
            // bound the row.
            if ((float(y) < std::min(p.y, q.y)) || (float(y) > std::max(p.y, q.y)) || p.y == q.y) continue;
            const float x = p.x + (q.x - p.x) * (float(y) - p.y) / (q.y - p.y);
            left = std::min(left, x);
            right = std::max(right, x);
          }
          if (left > right) continue;
          for (int x = int(std::ceil(left)); x < int(std::ceil(right)); ++x) {
            const int ix = x - frame.Left, iy = y - frame.Top;
            if (coverage && (ix < 0 || iy < 0 || ix >= coverWidth || iy >= coverHeight ||
                             !covered[size_t(iy) * kCoverageSide + size_t(ix)]))
              continue;
            const float z = a.z + gx * (float(x) - a.x) + gy * (float(y) - a.y);
            const int height = int(z);
            put(x, int64_t(y) + height, height);
          }
        }
      }
    }
    AppendCellPoints(cells.data(), points);
  }
  StoreGridPoints(points.data(), int(points.size()));
  GridFrameStart = starts;
}
