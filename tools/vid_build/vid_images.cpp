// Palette frames and heights from image files.
#include <map>

#include "platform/gfx/image_file.h"
#include "tools/vid_build/vid_writer.h"

namespace {

// Reads one image into ARGB words, top row first. The outputs are set only after a successful
// read, so a failure changes nothing but `error`.
bool ReadArgb(const std::string& path, std::vector<uint32_t>& argb, int& width, int& height, std::string& error) {
  plat::gfx::Image image;
  std::string why;
  if (!plat::gfx::ReadImageFile(path, image, why)) {
    error = "cannot read the image '" + path + "': " + why;
    return false;
  }
  argb = image.ToArgb();
  width = image.width;
  height = image.height;
  return true;
}

// Alpha 128 is the first value that counts as a pixel; 127 is left out.
bool IsOpaque(uint32_t argb) { return (argb >> 24) >= 128; }

// The 3-3-2 level of a colour, and the colour of each level.
int Level332(uint32_t argb) { return int((argb >> 16 & 0xE0) | (argb >> 11 & 0x1C) | (argb >> 6 & 0x03)); }
// Spreads each level over 0 to 255. 0xFF8040C0 has level 139 (red 4, green 2, blue 3), which comes
// back as 0xFF9148FF.
uint32_t Colour332(int level) {
  const uint32_t r = uint32_t(level >> 5 & 7) * 255 / 7, g = uint32_t(level >> 2 & 7) * 255 / 7,
                 b = uint32_t(level & 3) * 255 / 3;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

}  // namespace

// Works in two passes, because no pixel can get its index before the colours of all images are
// known. On a failed read `frames` is already reset and partly filled, while `palette` is
// untouched.
bool FramesFromImages(const std::vector<std::string>& images, uint32_t palette[256],
                      std::vector<PALETTE_FRAME>& frames, std::string& error) {
  std::vector<std::vector<uint32_t>> pixels(images.size());
  std::map<uint32_t, int> colours;
  frames.assign(images.size(), PALETTE_FRAME());
  for (size_t i = 0; i < images.size(); ++i) {
    if (!ReadArgb(images[i], pixels[i], frames[i].width, frames[i].height, error)) return false;
    // Alpha is forced to 255 in the key, so 0x80102030 and 0xFF102030 share one entry.
    for (uint32_t p : pixels[i])
      if (IsOpaque(p)) colours.emplace(p | 0xFF000000u, 0);
  }
  const bool exact = colours.size() <= 256;
  for (int i = 0; i < 256; ++i) palette[i] = exact ? 0xFF000000u : Colour332(i);
  if (exact) {
    int next = 0;
    // The map runs in rising colour order, so the palette does not depend on the order of pixels
    // or images. Entries after the last colour stay opaque black.
    for (auto& [colour, index] : colours) {
      palette[next] = colour;
      index = next++;
    }
  }
  for (size_t i = 0; i < images.size(); ++i) {
    std::vector<int16_t>& index = frames[i].index;
    index.resize(pixels[i].size());
    for (size_t k = 0; k < pixels[i].size(); ++k) {
      const uint32_t p = pixels[i][k];
      if (!IsOpaque(p))
        index[k] = -1;
      else
        index[k] = int16_t(exact ? colours[p | 0xFF000000u] : Level332(p));
    }
  }
  return true;
}

bool HeightsFromImage(const std::string& image, PALETTE_FRAME& frame, std::string& error) {
  std::vector<uint32_t> argb;
  int width = 0, height = 0;
  if (!ReadArgb(image, argb, width, height, error)) return false;
  // `z` is read with the same offsets as `index`, so both need the same size.
  if (width != frame.width || height != frame.height) {
    error = "the heights '" + image + "' are " + std::to_string(width) + " x " + std::to_string(height) +
            ", the frame " + std::to_string(frame.width) + " x " + std::to_string(frame.height);
    return false;
  }
  frame.z.resize(argb.size());
  // The grey level: the mean of red, green and blue.
  for (size_t k = 0; k < argb.size(); ++k)
    frame.z[k] = int(((argb[k] >> 16 & 0xFF) + (argb[k] >> 8 & 0xFF) + (argb[k] & 0xFF)) / 3);
  return true;
}
