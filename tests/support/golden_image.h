// Golden images: pixels drawn by a test (read back from a back buffer, a
// render target or any colour surface) compared with a reference PNG under
// tests/data/golden/. Red, green and blue are compared, each within a
// tolerance; alpha is not, as the references are plain RGB pictures.
//
// On a mismatch the actual picture and a difference picture (red where a
// pixel differs, the actual picture dimmed elsewhere) are written beside the
// test program, in its folder "golden-out", and named in the failure.
//
// A reference is written (or rewritten) only when GW_UPDATE_GOLDEN=1 is set
// and CI is not; a new reference is looked at before it is committed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/d3d9.h"

namespace gwtest {

// A rectangle of a picture, right and bottom excluded.
struct GoldenArea {
  int left, top, right, bottom;
  bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct GoldenOptions {
  int tolerance = 2;      // per channel
  int allowedPixels = 0;  // pixels that may differ by more
  // Areas left out of the comparison: what depends on real time.
  std::vector<GoldenArea> ignored = {};
};

::testing::AssertionResult MatchesGolden(const std::string& name, const std::vector<uint32_t>& argb, int width,
                                         int height, const GoldenOptions& options = {});
// Reads the surface back first.
::testing::AssertionResult SurfaceMatchesGolden(const std::string& name, IDirect3DSurface9* surface,
                                                const GoldenOptions& options = {});

// The pixel at (x, y) of a picture `width` pixels wide is the RGB colour,
// each channel within 8 (what a 16-bit format keeps of it).
::testing::AssertionResult PixelIs(const std::vector<uint32_t>& argb, int width, int x, int y, uint32_t rgb);

// RGB PNG files of ARGB pixels; false (with a message) on failure.
bool WritePng(const std::string& path, const std::vector<uint32_t>& argb, int width, int height,
              std::string& error);
bool ReadPng(const std::string& path, std::vector<uint32_t>& argb, int& width, int& height, std::string& error);

}  // namespace gwtest
