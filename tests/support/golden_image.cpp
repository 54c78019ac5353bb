/*
 * Compares pixels drawn by a test with a stored PNG, or rewrites that PNG on request.
 * SurfaceMatchesGolden reads a surface back and hands its pixels to MatchesGolden, which loads the
 * reference through ReadPng, counts the differing pixels and, on failure, writes pictures through
 * WritePng. PixelIs checks a single pixel and needs no file.
 */
#include "tests/support/golden_image.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/gfx/image_file.h"
#include "platform/gfx/test_controls.h"
#include "tests/support/temp_dir.h"

namespace gwtest {

namespace fs = std::filesystem;

namespace {

// GW_SOURCE_DIR wins over DataDir(), for reading a reference and for writing one alike, so an
// update lands in the tree it names.
std::string ReferencePath(const std::string& name) {
  const char* source = std::getenv("GW_SOURCE_DIR");
  std::string root = source ? std::string(source) + "/tests/data" : DataDir();
  return root + "/golden/" + name + ".png";
}

// "golden-out" beside the test program, whatever the test's working folder.
std::string OutputFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  fs::path folder = (ec ? fs::current_path(ec) : exe.parent_path()) / "golden-out";
  fs::create_directories(folder, ec);
  return folder.string();
}

// A non-empty CI wins over the request: GW_UPDATE_GOLDEN=1 with CI=true gives false, while an
// empty CI counts as unset. Only the exact text "1" asks for an update.
bool UpdateRequested() {
  const char* update = std::getenv("GW_UPDATE_GOLDEN");
  const char* ci = std::getenv("CI");
  return update && std::string(update) == "1" && !(ci && *ci);
}

// Takes one 8-bit channel out: 0xFF102030 with shift 8 gives 0x20. The result is a signed int, so
// two channels can be subtracted either way round.
int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

}  // namespace

bool WritePng(const std::string& path, const std::vector<uint32_t>& argb, int width, int height, std::string& error) {
  // The loop below fills rgb by argb's size, so a count other than width times height must stop
  // here.
  if (width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height)) {
    error = "no pixels";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(width);
  image.height = png_uint_32(height);
  image.format = PNG_FORMAT_RGB;
  // Three bytes for each pixel, red first, with no padding between rows; alpha is dropped.
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (size_t i = 0; i < argb.size(); ++i) {
    rgb[i * 3] = uint8_t(Channel(argb[i], 16));
    rgb[i * 3 + 1] = uint8_t(Channel(argb[i], 8));
    rgb[i * 3 + 2] = uint8_t(Channel(argb[i], 0));
  }
  // The row stride of 0 tells libpng that the rows are tightly packed.
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    error = image.message;
    return false;
  }
  return true;
}

bool ReadPng(const std::string& path, std::vector<uint32_t>& argb, int& width, int& height, std::string& error) {
  plat::gfx::Image image;
  if (!plat::gfx::ReadImageFile(path, image, error)) return false;
  argb = image.ToArgb();
  width = image.width;
  height = image.height;
  return true;
}

::testing::AssertionResult MatchesGolden(const std::string& name, const std::vector<uint32_t>& argb, int width,
                                         int height, const GoldenOptions& options) {
  const std::string reference = ReferencePath(name);
  std::string error;
  // An update returns before any comparison, so the tolerance and the ignored areas play no part
  // in it.
  if (UpdateRequested()) {
    if (!WritePng(reference, argb, width, height, error))
      return ::testing::AssertionFailure() << "cannot write " << reference << ": " << error;
    return ::testing::AssertionSuccess() << "wrote " << reference;
  }
  std::vector<uint32_t> expected;
  int ew = 0, eh = 0;
  if (!ReadPng(reference, expected, ew, eh, error))
    return ::testing::AssertionFailure() << "no reference " << reference << " (" << error
                                         << "); run with GW_UPDATE_GOLDEN=1 to write it, then look at it";
  std::string sizeText;
  int differing = 0;
  std::vector<uint32_t> diff(argb.size());
  if (ew != width || eh != height) {
    sizeText = "size " + std::to_string(width) + " x " + std::to_string(height) + ", reference " +
               std::to_string(ew) + " x " + std::to_string(eh);
  } else {
    for (size_t i = 0; i < argb.size(); ++i) {
      // Pixels run row by row from the top: with a width of 4, index 6 is (2, 1).
      const int x = int(i % size_t(width)), y = int(i / size_t(width));
      bool differs = false;
      // A pixel in an ignored area is never counted, and shows dimmed in the difference picture.
      if (std::none_of(options.ignored.begin(), options.ignored.end(),
                       [&](const GoldenArea& a) { return a.Holds(x, y); }))
        for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(Channel(argb[i], shift) - Channel(expected[i], shift)) > options.tolerance) differs = true;
      if (differs) {
        ++differing;
        diff[i] = 0xFFFF0000u;
      } else {
        // Shifting by 2 quarters each channel, and the mask clears the bits that slide in from the
        // channel above: 0x000100 would otherwise leave 0x40 in blue.
        diff[i] = 0xFF000000u | ((argb[i] >> 2) & 0x3F3F3F);
      }
    }
  }
  // Differing stays 0 when the sizes differ, so sizeText must be tested too or such a picture
  // would pass.
  if (sizeText.empty() && differing <= options.allowedPixels) return ::testing::AssertionSuccess();

  const std::string folder = OutputFolder();
  const std::string actualPath = folder + "/" + name + ".actual.png";
  const std::string diffPath = folder + "/" + name + ".diff.png";
  WritePng(actualPath, argb, width, height, error);
  // With different sizes no pixel was compared and diff holds nothing to show.
  if (sizeText.empty()) WritePng(diffPath, diff, width, height, error);
  auto failure = ::testing::AssertionFailure() << "golden image " << name << " differs: ";
  if (!sizeText.empty())
    failure << sizeText;
  else
    failure << differing << " pixels beyond tolerance " << options.tolerance << " (allowed " << options.allowedPixels
            << "); difference picture " << diffPath;
  return failure << "; actual picture " << actualPath;
}

::testing::AssertionResult SurfaceMatchesGolden(const std::string& name, IDirect3DSurface9* surface,
                                                const GoldenOptions& options) {
  std::vector<uint32_t> argb;
  int width = 0, height = 0;
  if (!plat::gfx::ReadSurfacePixels(surface, argb, width, height))
    return ::testing::AssertionFailure() << "cannot read the surface for " << name;
  return MatchesGolden(name, argb, width, height, options);
}

::testing::AssertionResult PixelIs(const std::vector<uint32_t>& argb, int width, int x, int y, uint32_t rgb) {
  // The caller must keep (x, y) inside the picture, as the index is used directly: (3, 2) at width
  // 10 is index 23.
  uint32_t got = argb[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF;
  for (int shift = 0; shift < 24; shift += 8) {
    int a = int(got >> shift & 255), b = int(rgb >> shift & 255);
    // A difference of exactly 8 still passes: 0xF8 matches 0xFF, but 0xF6 does not.
    if (a - b > 8 || b - a > 8)
      return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << std::hex << got << ", not " << rgb;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace gwtest
