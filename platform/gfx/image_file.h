// Image files read into pixels of a device format: PNG (libpng), JPEG
// (libjpeg), GIF (giflib), TIFF (libtiff), and BMP and TGA by our own readers.
// Malformed or truncated files fail with a message; nothing is read past the
// end of the data.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/d3dx9.h"

namespace plat::gfx {

struct Image {
  int width = 0;
  int height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;  // as the file stores it
  std::vector<uint8_t> pixels;        // rows of RowPitch(format, width) bytes, top row first
  std::array<uint32_t, 256> palette{};  // ARGB, for P8
  D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
  std::vector<uint32_t> ToArgb() const;
};

bool DecodeImage(std::string_view bytes, Image& out, std::string& error);
// An image file the user named by path, wherever it lies (a regular file).
bool ReadImageFile(std::string_view name, Image& out, std::string& error);
// An image file of the data tree named by data: the file opened, after every
// link, must lie in the data tree or the program's folder (plat::ReadDataFile).
bool ReadDataImageFile(std::string_view name, Image& out, std::string& error);

// A BMP file of ARGB pixels (top row first): 24 bits per pixel, or 32 with
// the alpha byte when `alpha`.
std::string EncodeBmp(const uint32_t* argb, int width, int height, bool alpha);
// A PNG file of the pixels (top row first), opaque: screenshots for a person
// to look at. Empty when it cannot be made.
std::string EncodePng(const uint32_t* rgb, int width, int height);

}  // namespace plat::gfx
