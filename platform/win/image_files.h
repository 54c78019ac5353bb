// Readers for the small image formats the window layer loads itself: BMP
// files (toolbar strips) and the device-independent bitmaps inside cursor and
// icon files. Every size and offset is checked against the bytes at hand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::win {

// Little-endian fields; the caller has checked that they lie within the bytes.
uint32_t ReadU32Le(std::string_view b, size_t at);
uint16_t ReadU16Le(std::string_view b, size_t at);

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top to bottom
};

// A whole ".bmp" file.
bool ReadBmp(std::string_view bytes, Image* out, std::string* error);
// A bitmap header and its pixels without the file header, as in a cursor or
// icon: the height counts the colour rows and the transparency mask's rows.
bool ReadIconDib(std::string_view bytes, Image* out, std::string* error);

}  // namespace plat::win
