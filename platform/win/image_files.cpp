/*
 * Turns bitmap bytes held in memory into 32-bit pixels, rows top to bottom. Both public readers
 * end in one decoder: the BMP path strips the 14-byte file header and passes on the pixel offset,
 * while the icon path asks for a halved height and a mask. The decoder checks header, palette and
 * pixel extents first, then converts row by row, and settles the alpha channel last.
 */
#include "platform/win/image_files.h"

#include <algorithm>
#include <cstring>

namespace plat::win {

uint32_t ReadU32Le(std::string_view b, size_t at) {
  // The unsigned char cast stops sign extension where char is signed: a byte of 0xFF would
  // otherwise widen to 0xFFFFFFFF and swamp the other bytes.
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}
uint16_t ReadU16Le(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

namespace {

bool Fail(std::string* error, const char* what) {
  if (error) *error = what;
  return false;
}

constexpr int kMaxSide = 8192;

// Decodes a bitmap whose info header starts at 0 of dib; pixels follow the
// palette unless pixelOffset says otherwise (file bitmaps). rows is the
// number of colour rows; a mask of the same size may follow (icons).
bool Decode(std::string_view dib, size_t pixelOffset, bool icon, Image* out, std::string* error) {
  if (dib.size() < 40) return Fail(error, "truncated bitmap header");
  uint32_t headerSize = ReadU32Le(dib, 0);
  if (headerSize < 40 || headerSize > dib.size()) return Fail(error, "bad bitmap header size");
  int32_t width = static_cast<int32_t>(ReadU32Le(dib, 4));
  int32_t height = static_cast<int32_t>(ReadU32Le(dib, 8));
  uint16_t bpp = ReadU16Le(dib, 14);
  uint32_t compression = ReadU32Le(dib, 16);
  uint32_t colorsUsed = ReadU32Le(dib, 32);
  bool topDown = height < 0;
  // A negative height marks rows stored top first. It is widened before the negation because the
  // lowest 32-bit value has no positive counterpart in 32 bits.
  int64_t h64 = topDown ? -static_cast<int64_t>(height) : height;
  // An icon of 32 rows declares 64, colour and mask together.
  if (icon) h64 /= 2;
  if (width <= 0 || h64 <= 0 || width > kMaxSide || h64 > kMaxSide) return Fail(error, "bad bitmap size");
  int h = static_cast<int>(h64);
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return Fail(error, "unsupported bits per pixel");
  if (compression != 0 && !(compression == 3 && bpp == 32)) return Fail(error, "compressed bitmaps are not supported");
  size_t paletteCount = 0;
  if (bpp <= 8) paletteCount = colorsUsed ? colorsUsed : (1u << bpp);
  if (paletteCount > 256) return Fail(error, "bad palette size");
  // With a 40-byte header, compression 3 puts three 4-byte channel masks before the palette
  // position, which moves to 52.
  size_t paletteAt = headerSize + (compression == 3 && headerSize == 40 ? 12 : 0);
  if (paletteAt + paletteCount * 4 > dib.size()) return Fail(error, "truncated palette");
  std::vector<uint32_t> palette(paletteCount);
  for (size_t i = 0; i < paletteCount; ++i) palette[i] = 0xFF000000u | (ReadU32Le(dib, paletteAt + i * 4) & 0xFFFFFFu);
  size_t at = pixelOffset ? pixelOffset : paletteAt + paletteCount * 4;
  // Rows are padded to 4 bytes: 10 pixels of 24 bits fill 30 bytes, and (240 + 31) / 32 * 4 gives
  // 32.
  size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  // Testing the start first keeps the subtraction from wrapping round.
  if (at > dib.size() || stride * static_cast<size_t>(h) > dib.size() - at) return Fail(error, "truncated pixels");
  size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  size_t maskAt = at + stride * static_cast<size_t>(h);
  // A missing or short mask is no error; the icon just goes without one.
  bool hasMask = icon && maskAt <= dib.size() && maskStride * static_cast<size_t>(h) <= dib.size() - maskAt;
  // No check fails past this point, so a failed decode leaves the caller's image untouched.
  out->width = width;
  out->height = h;
  out->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(h), 0);
  bool anyAlpha = false;
  for (int y = 0; y < h; ++y) {
    int srcRow = topDown ? y : h - 1 - y;
    const unsigned char* row = reinterpret_cast<const unsigned char*>(dib.data()) + at + stride * static_cast<size_t>(srcRow);
    for (int x = 0; x < width; ++x) {
      uint32_t px;
      switch (bpp) {
        // The leftmost pixel is the highest bit. The clamp covers a palette with fewer entries
        // than the index can reach.
        case 1: px = palette[std::min<size_t>((row[x / 8] >> (7 - x % 8)) & 1, paletteCount - 1)]; break;
        case 4: px = palette[std::min<size_t>((row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF, paletteCount - 1)]; break;
        case 8: px = palette[std::min<size_t>(row[x], paletteCount - 1)]; break;
        case 24: px = 0xFF000000u | row[x * 3] | (row[x * 3 + 1] << 8) | (static_cast<uint32_t>(row[x * 3 + 2]) << 16); break;
        default:
          px = row[x * 4] | (row[x * 4 + 1] << 8) | (static_cast<uint32_t>(row[x * 4 + 2]) << 16) |
               (static_cast<uint32_t>(row[x * 4 + 3]) << 24);
          if (px >> 24) anyAlpha = true;
      }
      out->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = px;
    }
  }
  // An alpha byte of zero in every pixel is taken as unused; kept as it is, the whole image would
  // be transparent.
  if (bpp == 32 && !anyAlpha)
    for (uint32_t& p : out->pixels) p |= 0xFF000000u;
  // Real alpha values win over the mask. Otherwise a set mask bit clears the pixel's alpha and
  // keeps its colour.
  if (hasMask && !(bpp == 32 && anyAlpha)) {
    for (int y = 0; y < h; ++y) {
      int srcRow = topDown ? y : h - 1 - y;
      const unsigned char* row =
          reinterpret_cast<const unsigned char*>(dib.data()) + maskAt + maskStride * static_cast<size_t>(srcRow);
      for (int x = 0; x < width; ++x)
        if ((row[x / 8] >> (7 - x % 8)) & 1)
          out->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] &= 0x00FFFFFFu;
    }
  }
  return true;
}

}  // namespace

bool ReadBmp(std::string_view bytes, Image* out, std::string* error) {
  if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') return Fail(error, "not a BMP file");
  uint32_t offset = ReadU32Le(bytes, 10);
  // The lower bound also keeps the offset passed on at 40 or more, since the decoder reads 0 as
  // "pixels follow the palette".
  if (offset < 14 + 40 || offset > bytes.size()) return Fail(error, "bad pixel offset");
  return Decode(bytes.substr(14), offset - 14, false, out, error);
}

bool ReadIconDib(std::string_view bytes, Image* out, std::string* error) { return Decode(bytes, 0, true, out, error); }

}  // namespace plat::win
