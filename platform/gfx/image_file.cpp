/*
 * Decodes BMP, TGA, PNG, JPEG, GIF and TIFF bytes into an Image, and encodes 32-bit pixels as BMP
 * or PNG. The file readers load the whole file under a byte limit and pass it to DecodeImage,
 * which picks a decoder from the leading bytes. A decoder checks the declared size, reserves the
 * pixels through Allocate and fills them from the top row down, keeping palette indices where the
 * source has a palette and the format allows it. Failure is reported as false with a message in
 * the error string, and the Image must then not be used. The PNG, JPEG, GIF and TIFF libraries
 * read from memory through small source structs or memory calls, and errors inside libpng's
 * classic reader and libjpeg come back by longjmp.
 */
#include "platform/gfx/image_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "platform/base/paths.h"
#include "platform/gfx/pixel_format.h"
#include "platform/win/window_impl.h"

namespace plat::gfx {

namespace {

constexpr long long kMaxPixels = 64ll << 20;  // refuse images of more than 64 million pixels

// Assembling the value byte by byte works at unaligned offsets and on a host of either byte order;
// the bytes 36 00 in hex give 54.
uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }

// The sides are tested before the product, so w * h is formed only from values up to 65535 and
// cannot overflow. 8192 x 8192 is exactly kMaxPixels and passes; 8193 x 8192 is refused. After a
// pass, both sides also fit an int.
bool SizeOk(long long w, long long h, std::string& error) {
  if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || w * h > kMaxPixels) {
    error = "bad image size " + std::to_string(w) + " x " + std::to_string(h);
    return false;
  }
  return true;
}

// What a compressed image's bytes can fill: a large image needs some bytes
// for every few hundred pixels (a flat deflated or JPEG image takes about
// one byte per 250 pixels), so a declared size far beyond what its data can
// fill is a file made to spend memory and time, not an image. Small images
// pass whatever their size.
constexpr long long kFreePixels = 1ll << 20;
constexpr long long kPixelsPerByte = 1024;

// For 10000 bytes the limit is 1048576 + 1024 * 10000 = 11288576 pixels: 3000 x 3000 passes and
// 4000 x 3000 is refused. Callers run SizeOk first, which keeps the product small.
bool FillableSize(long long w, long long h, size_t bytes, std::string& error) {
  if (w * h <= kFreePixels + kPixelsPerByte * (long long)bytes) return true;
  error = "the image size " + std::to_string(w) + " x " + std::to_string(h) + " is far more than its " +
          std::to_string(bytes) + " bytes can hold";
  return false;
}

// Sets the size and format and zeroes the pixels, but leaves the palette alone, so a decoder may
// fill the palette before or after this call.
void Allocate(Image& img, int w, int h, D3DFORMAT f) {
  img.width = w;
  img.height = h;
  img.format = f;
  img.pixels.assign(SurfaceBytes(f, w, h), 0);
}

// ---- BMP

int MaskShift(uint32_t mask) {
  // Counts the zero bits below the lowest set bit, 11 for 0xF800. The test for zero ends the loop
  // on an empty mask.
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}
int MaskBits(uint32_t mask) {
  int n = 0;
  for (; mask; mask >>= 1) n += int(mask & 1);
  return n;
}
// Scales one masked field to 0..255. Fields of 8 bits or more lose their low bits; narrower ones
// are scaled with rounding, so that full scale maps to 255. With mask 0x7C00 and v = 0x4000, x is
// 16 of 31 and the result is (16 * 255 + 15) / 31 = 132. The mask's bits must be contiguous, as
// shift and width are worked out separately.
uint32_t Channel(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  uint32_t x = (v & mask) >> MaskShift(mask);
  int bits = MaskBits(mask);
  if (bits >= 8) return x >> (bits - 8);
  uint32_t max = (1u << bits) - 1;
  return (x * 255 + max / 2) / max;
}

bool DecodeBmp(std::string_view b, Image& img, std::string& error) {
  const uint8_t* d = reinterpret_cast<const uint8_t*>(b.data());
  size_t n = b.size();
  // 26 bytes are the 14-byte file header and the smallest, 12-byte, info header. The comma form
  // used for errors here assigns the message and then returns false.
  if (n < 26) return error = "BMP: truncated header", false;
  uint32_t dataOffset = Le32(d + 10), headerSize = Le32(d + 14);
  if (headerSize < 12 || 14 + size_t(headerSize) > n) return error = "BMP: truncated header", false;
  // Kept in 64 bits so that negating the lowest 32-bit height below cannot overflow; SizeOk then
  // refuses it.
  long long w, h;
  int bpp;
  uint32_t compression = 0, colors = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  if (headerSize == 12) {
    w = Le16(d + 18);
    // The height is signed in both header kinds: a negative one means that the rows are stored
    // from the top down.
    h = int16_t(Le16(d + 20));
    bpp = int(Le16(d + 24));
  } else {
    if (n < 14 + 40) return error = "BMP: truncated header", false;
    w = int32_t(Le32(d + 18));
    h = int32_t(Le32(d + 22));
    bpp = int(Le16(d + 28));
    compression = Le32(d + 30);
    colors = Le32(d + 46);
    if (compression == 3 || compression == 6) {
      // The three colour masks start 40 bytes into the info header: inside a header of 52 bytes or
      // more, directly behind one of 40 bytes.
      size_t at = headerSize >= 52 ? 14 + 40 : 14 + headerSize;
      if (at + 12 > n) return error = "BMP: truncated masks", false;
      for (int i = 0; i < 3; ++i) masks[i] = Le32(d + at + 4 * size_t(i));
      // The alpha mask is read only where the header is long enough to have one or the compression
      // value calls for it. If the file ends before it, the mask stays zero, which means no alpha.
      if (headerSize >= 56 || compression == 6) masks[3] = at + 16 <= n ? Le32(d + at + 12) : 0;
    }
  }
  bool topDown = h < 0;
  if (topDown) h = -h;
  if (!SizeOk(w, h, error)) return false;
  if (compression != 0 && compression != 3 && compression != 6)
    return error = "BMP: compression " + std::to_string(compression) + " is not read", false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return error = "BMP: " + std::to_string(bpp) + " bits per pixel is not read", false;
  // Bit fields describe 16- and 32-bit pixels; other depths with them are malformed.
  if (compression != 0 && bpp != 16 && bpp != 32)
    return error = "BMP: bit fields with " + std::to_string(bpp) + " bits per pixel", false;
  // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 * 4 =
  // 12 bytes.
  size_t stride = (size_t(w) * size_t(bpp) + 31) / 32 * 4;
  // The offset is tested first, so that n - dataOffset cannot wrap round.
  if (dataOffset > n || stride * size_t(h) > n - dataOffset) return error = "BMP: truncated pixel data", false;
  int W = int(w), H = int(h);
  if (bpp <= 8) {
    size_t paletteAt = 14 + headerSize;
    size_t entry = headerSize == 12 ? 3 : 4;
    // A colour count of zero means a full palette of 2 to the power bpp. Larger counts are cut to
    // the 256 entries that the image's palette holds.
    size_t count = colors ? colors : (size_t(1) << bpp);
    if (count > 256) count = 256;
    if (paletteAt + count * entry > n) return error = "BMP: truncated palette", false;
    Allocate(img, W, H, D3DFMT_P8);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* e = d + paletteAt + i * entry;
      // Entries are stored blue, green, red. A fourth byte, where there is one, is ignored and the
      // colour made opaque.
      img.palette[i] = 0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
    }
    for (int y = 0; y < H; ++y) {
      // Output row 0 is the top of the picture, so a bottom-up file is read from its last stored
      // row backwards.
      const uint8_t* row = d + dataOffset + stride * size_t(topDown ? y : H - 1 - y);
      uint8_t* out = &img.pixels[size_t(y) * size_t(W)];
      for (int x = 0; x < W; ++x) {
        int bit = x * bpp;
        // The leftmost pixel sits in a byte's highest bits. At 4 bits, x = 3 gives bit 12: byte 1,
        // shift 8 - 4 - 4 = 0, the low half of that byte.
        out[x] = uint8_t((row[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1));
      }
    }
    return true;
  }
  D3DFORMAT f;
  // Sixteen-bit pixels become R5G6B5 only when the green mask is 0x07E0; other 16-bit layouts are
  // stored as X1R5G5B5. A 32-bit image counts as having alpha only if the file gives an alpha
  // mask.
  if (bpp == 24) f = D3DFMT_R8G8B8;
  else if (bpp == 16) f = (compression == 3 && masks[1] == 0x07E0) ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
  else f = (compression != 0 && masks[3] != 0) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  Allocate(img, W, H, f);
  size_t rowBytes = RowPitch(f, W);
  for (int y = 0; y < H; ++y) {
    const uint8_t* row = d + dataOffset + stride * size_t(topDown ? y : H - 1 - y);
    uint8_t* out = &img.pixels[size_t(y) * rowBytes];
    // Here the file's pixels already have the layout of the chosen format and rows are copied
    // whole. Other mask layouts go through 8-bit channels, one pixel at a time.
    if (compression == 0 || (bpp == 16 && f == D3DFMT_R5G6B5 && masks[0] == 0xF800 && masks[2] == 0x1F) ||
        (bpp == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF)) {
      std::memcpy(out, row, rowBytes);
    } else {
      for (int x = 0; x < W; ++x) {
        uint32_t v = bpp == 16 ? Le16(row + 2 * x) : Le32(row + 4 * x);
        uint32_t c = (Channel(v, masks[3]) << 24) | (Channel(v, masks[0]) << 16) | (Channel(v, masks[1]) << 8) |
                     Channel(v, masks[2]);
        // Without an alpha mask Channel gives 0, which would make the pixel transparent, so alpha
        // is forced to 255.
        if (!masks[3]) c |= 0xFF000000u;
        ArgbToRow(f, &c, 1, out + x * (bpp / 8), nullptr);
      }
    }
  }
  return true;
}

// ---- TGA

bool DecodeTga(std::string_view b, Image& img, std::string& error) {
  const uint8_t* d = reinterpret_cast<const uint8_t*>(b.data());
  size_t n = b.size();
  if (n < 18) return error = "TGA: truncated header", false;
  int idLength = d[0], mapType = d[1], type = d[2];
  int mapFirst = int(Le16(d + 3)), mapLength = int(Le16(d + 5)), mapBits = d[7];
  int W = int(Le16(d + 12)), H = int(Le16(d + 14)), bpp = d[16], desc = d[17];
  if (!SizeOk(W, H, error)) return false;
  // Types 9 to 11 are the run-length coded forms of types 1 to 3, so taking off 8 leaves one
  // number for each kind of pixel.
  bool rle = type >= 9;
  int base = rle ? type - 8 : type;
  if (base < 1 || base > 3) return error = "TGA: image type " + std::to_string(type) + " is not read", false;
  size_t at = 18 + size_t(idLength);
  std::array<uint32_t, 256> palette{};
  // A colour map is read even if the pixels turn out not to use it, because the pixel data starts
  // behind it and at has to move past it.
  if (mapType == 1) {
    int entryBytes = (mapBits + 7) / 8;
    if (entryBytes < 2 || entryBytes > 4) return error = "TGA: bad colour map", false;
    if (at + size_t(mapLength) * size_t(entryBytes) > n) return error = "TGA: truncated colour map", false;
    for (int i = 0; i < mapLength; ++i) {
      const uint8_t* e = d + at + size_t(i) * size_t(entryBytes);
      uint32_t c;
      if (entryBytes == 2) {
        uint32_t v = Le16(e);
        RowToArgb(D3DFMT_X1R5G5B5, reinterpret_cast<const uint8_t*>(&v), 1, &c, nullptr);
      } else {
        c = (entryBytes == 4 ? uint32_t(e[3]) << 24 : 0xFF000000u) | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
      }
      // The map may start at an index other than 0. Entries that land beyond 255 are dropped,
      // since an 8-bit pixel cannot refer to them.
      int index = mapFirst + i;
      if (index >= 0 && index < 256) palette[size_t(index)] = c;
    }
    at += size_t(mapLength) * size_t(entryBytes);
  }
  // The low four bits of the descriptor give the number of alpha bits. Zero selects the X formats,
  // so that the unused bits are not taken for transparency.
  int alphaBits = desc & 15;
  D3DFORMAT f;
  if (base == 1) {
    if (bpp != 8 || mapType != 1) return error = "TGA: colour-mapped images need 8 bits and a map", false;
    f = D3DFMT_P8;
  } else if (base == 3) {
    if (bpp != 8) return error = "TGA: grey images need 8 bits", false;
    f = D3DFMT_L8;
  } else if (bpp == 15 || bpp == 16) {
    f = alphaBits ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
  } else if (bpp == 24) {
    f = D3DFMT_R8G8B8;
  } else if (bpp == 32) {
    f = alphaBits ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  } else {
    return error = "TGA: " + std::to_string(bpp) + " bits per pixel is not read", false;
  }
  int pixelBytes = (bpp + 7) / 8;
  // A 64 x 64 image of 24 bits has 4096 pixels. Run-length coded it needs at least 32 packets of 1
  // + 3 bytes, so fewer than 128 remaining bytes are refused before raw is reserved.
  size_t total = size_t(W) * size_t(H);
  // The pixels must fit in what is left before they are allocated: a run
  // packet gives at most 128 pixels for its header byte and one pixel.
  size_t least = rle ? (total + 127) / 128 * (1 + size_t(pixelBytes)) : total * size_t(pixelBytes);
  if (at > n || least > n - at) return error = "TGA: truncated pixel data", false;
  std::vector<uint8_t> raw(total * size_t(pixelBytes));
  if (!rle) {
    std::memcpy(raw.data(), d + at, raw.size());
  } else {
    // Here out counts pixels while at counts bytes. The pixels are unpacked in file order first;
    // the orientation is dealt with afterwards.
    size_t out = 0;
    while (out < total) {
      if (at >= n) return error = "TGA: truncated run", false;
      int header = d[at++];
      // The low seven bits hold the count less one and the top bit tells the packet kind: 0x83
      // repeats one pixel 4 times, 0x03 is followed by 4 separate pixels.
      size_t count = size_t(header & 0x7F) + 1;
      // A packet may run across the end of a row but not past the end of the image. This test also
      // keeps the copies below inside raw.
      if (count > total - out) return error = "TGA: run beyond the image", false;
      if (header & 0x80) {
        if (at + size_t(pixelBytes) > n) return error = "TGA: truncated run", false;
        for (size_t k = 0; k < count; ++k) std::memcpy(&raw[(out + k) * size_t(pixelBytes)], d + at, size_t(pixelBytes));
        at += size_t(pixelBytes);
      } else {
        if (at + count * size_t(pixelBytes) > n) return error = "TGA: truncated run", false;
        std::memcpy(&raw[out * size_t(pixelBytes)], d + at, count * size_t(pixelBytes));
        at += count * size_t(pixelBytes);
      }
      out += count;
    }
  }
  Allocate(img, W, H, f);
  img.palette = palette;
  // Without these flags the file starts at the bottom left. The copy below flips either axis as
  // needed, so that the image starts at the top left.
  bool topOrigin = (desc & 0x20) != 0, rightOrigin = (desc & 0x10) != 0;
  size_t rowBytes = RowPitch(f, W);
  for (int y = 0; y < H; ++y) {
    int sy = topOrigin ? y : H - 1 - y;
    for (int x = 0; x < W; ++x) {
      int sx = rightOrigin ? W - 1 - x : x;
      std::memcpy(&img.pixels[size_t(y) * rowBytes + size_t(x) * size_t(pixelBytes)],
                  &raw[(size_t(sy) * size_t(W) + size_t(sx)) * size_t(pixelBytes)], size_t(pixelBytes));
    }
  }
  return true;
}

// ---- PNG

struct PngSource {
  const uint8_t* data;
  size_t size;
  // Read position; it never passes size, because PngRead checks the remainder before it advances.
  size_t at;
  // Filled by PngFail before the jump and read in the setjmp branch of DecodePng16. While it is
  // empty, that branch reports lack of memory.
  char message[200];
};

// libpng expects the full count or an error. On a short source png_error does not return here but
// ends in PngFail.
void PngRead(png_structp png, png_bytep out, size_t count) {
  auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > s->size - s->at) png_error(png, "truncated file");
  std::memcpy(out, s->data + s->at, count);
  s->at += count;
}

// An error handler must not return to libpng, hence the jump to the setjmp in DecodePng16. The
// message is copied first, cut to fit if too long, since the library's text need not outlive the
// jump.
void PngFail(png_structp png, png_const_charp message) {
  auto* s = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", message);
  png_longjmp(png, 1);
}

// Returning normally lets libpng carry on, so a warning does not fail the image.
void PngWarn(png_structp, png_const_charp message) { plat::win::Log("PNG: %s", message); }

// Images of 16 bits per channel: libpng's simplified reader gives wrong pixels
// when it scales interlaced ones to 8 bits, so these images are read through
// the classic interface, which takes the passes apart and scales each channel
// to 8 bits with rounding; plain and interlaced images give the same pixels.
// The colours follow the simplified reader's rule for every depth: samples
// are encoded with the file's gamma (its sRGB or gAMA chunk, else sRGB) and
// come out in sRGB with straight alpha, so that an image and its 8-bit twin
// give the same picture.
bool DecodePng16(std::string_view b, Image& img, std::string& error) {
  // One struct serves as both the error pointer and the read pointer, so it must outlive png.
  PngSource source{reinterpret_cast<const uint8_t*>(b.data()), b.size(), 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngFail, PngWarn);
  if (!png) return error = "PNG: out of memory", false;
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  // Errors raised by libpng calls further down return to this point with a non-zero value, and the
  // read struct is freed here. Exits below that do not come from libpng have to free it
  // themselves.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    error = std::string("PNG: ") + (source.message[0] ? source.message : "out of memory");
    return false;
  }
  png_set_read_fn(png, &source, PngRead);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (!SizeOk(w, h, error)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  int type = png_get_color_type(png, info);
  // A transparency chunk counts as alpha too: png_set_expand turns it into an alpha channel.
  bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS);
  constexpr png_fixed_point kSrgbEncoding = 45455;  // 1 / 2.2
  png_fixed_point fileGamma = kSrgbEncoding;
  // An sRGB chunk takes precedence over gAMA. If neither is present, the call leaves fileGamma at
  // its sRGB default.
  if (!png_get_valid(png, info, PNG_INFO_sRGB)) png_get_gAMA_fixed(png, info, &fileGamma);
  png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
  png_set_gamma_fixed(png, PNG_DEFAULT_sRGB, fileGamma);
  png_set_expand(png);
  png_set_scale_16(png);
  if (!(type & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  // Images without alpha get a fourth byte of 255 behind blue, green and red, so that both cases
  // take four bytes per pixel.
  if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Applies the transformations requested above, so it must follow the last of them; only then
  // does the row size describe the converted pixels.
  png_read_update_info(png, info);
  // The row pointers below assume exactly four bytes per pixel; with any longer row libpng would
  // write past its place in the image.
  if (png_get_rowbytes(png, info) != size_t(w) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    return error = "PNG: unexpected pixel layout", false;
  }
  Allocate(img, int(w), int(h), alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
  rows.resize(h);
  // The rows point straight into img.pixels, so that buffer must not be resized until the reading
  // is done.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = &img.pixels[size_t(y) * size_t(w) * 4];
  png_read_image(png, rows.data());
  // Reads the chunks behind the pixels too, so a file that breaks off before its end marker is
  // refused even if its pixels were complete.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Chooses between the two readers by the bit depth at byte 24: 8 signature bytes, 4 of length, 4
// of type, 4 of width and 4 of height come before it. Files too short for a whole header go to the
// simplified reader, which reports the error.
bool DecodePng(std::string_view b, Image& img, std::string& error) {
  // The header: 8 signature bytes, the IHDR length and type, then width,
  // height, bit depth, ...
  if (b.size() >= 29 && uint8_t(b[24]) == 16) return DecodePng16(b, img, error);
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, b.data(), b.size())) return error = std::string("PNG: ") + png.message, false;
  if (!SizeOk(png.width, png.height, error)) {
    png_image_free(&png);
    return false;
  }
  bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0 || (png.flags & 0) != 0;
  // The same four-byte layout is requested with or without alpha; it matches the byte order of
  // both formats used in Allocate.
  png.format = PNG_FORMAT_BGRA;
  Allocate(img, int(png.width), int(png.height), alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
  // A row stride of 0 means tightly packed rows, which is how Allocate's buffer is used here.
  if (!png_image_finish_read(&png, nullptr, img.pixels.data(), 0, nullptr)) {
    error = std::string("PNG: ") + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

// ---- JPEG

struct JpegError {
  // Must stay the first member: libjpeg knows only this part, and JpegFail casts its address back
  // to the whole JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The text is formatted first, while the
// decoder's state is still there, and then control jumps to the setjmp in DecodeJpeg.
void JpegFail(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

// Warnings (a damaged stream that libjpeg goes on decoding) go to the log.
void JpegWarn(j_common_ptr info) {
  char message[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, message);
  plat::win::Log("JPEG: %s", message);
}

// What libjpeg may hold at once: the coefficients of a progressive image (at
// most three channels of two bytes a pixel) and its working buffers, in
// proportion to the pixels the file's bytes can fill, and never more than for
// the largest size read (64 million pixels). Beyond it the decoder fails
// instead of allocating.
constexpr long kJpegMemoryBase = 16l << 20;
constexpr long kJpegMemoryMost = 512l << 20;

// A file of 10000 bytes gives 11288576 fillable pixels, hence 67731456 bytes plus the 16 MiB base,
// 84508672 in all. At 100000 bytes the sum is already beyond the 512 MiB limit, which then
// applies.
long JpegMemoryFor(size_t bytes) {
  const long long fillable = kFreePixels + kPixelsPerByte * (long long)bytes;
  return long(std::min<long long>(kJpegMemoryMost, kJpegMemoryBase + fillable * 6));
}

bool DecodeJpeg(std::string_view b, Image& img, std::string& error) {
  jpeg_decompress_struct info;
  JpegError err;
  // The handlers and the jump point are set up before jpeg_create_decompress, because that call
  // can itself report an error.
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegFail;
  err.mgr.output_message = JpegWarn;
  err.message[0] = 0;
  std::vector<uint8_t> row;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    error = std::string("JPEG: ") + err.message;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(b.data()), static_cast<unsigned long>(b.size()));
  // The memory manager exists only once the decompressor is created, and the limit must be in
  // place before the header and the coefficient buffers are read.
  info.mem->max_memory_to_use = JpegMemoryFor(b.size());
  jpeg_read_header(&info, TRUE);
  // The declared size is checked before decompression sets up its buffers
  // (a progressive image holds all its coefficients at once).
  if (!SizeOk(info.image_width, info.image_height, error) ||
      !FillableSize(info.image_width, info.image_height, b.size(), error)) {
    jpeg_destroy_decompress(&info);
    error = "JPEG: " + error;
    return false;
  }
  // Has to come between reading the header, which sets a default output space, and starting
  // decompression, which fixes it.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  // The scanline buffer holds three bytes per pixel, so the output size and component count are
  // checked again before anything is written to it.
  if (!SizeOk(info.output_width, info.output_height, error) || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    if (error.empty()) error = "JPEG: unexpected colour layout";
    return false;
  }
  Allocate(img, int(info.output_width), int(info.output_height), D3DFMT_X8R8G8B8);
  row.resize(size_t(info.output_width) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    // Taken before the read, since jpeg_read_scanlines advances output_scanline.
    int y = int(info.output_scanline);
    jpeg_read_scanlines(&info, rows, 1);
    uint8_t* out = &img.pixels[size_t(y) * size_t(img.width) * 4];
    for (int x = 0; x < img.width; ++x) {
      // libjpeg delivers red, green, blue; the image stores blue, green, red and an opaque fourth
      // byte.
      out[4 * x] = row[3 * size_t(x) + 2];
      out[4 * x + 1] = row[3 * size_t(x) + 1];
      out[4 * x + 2] = row[3 * size_t(x)];
      out[4 * x + 3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// ---- GIF

struct GifSource {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// At the end of the data it returns fewer bytes than asked for, which giflib treats as a read
// error, so no separate error path is needed.
int GifRead(GifFileType* gif, GifByteType* out, int count) {
  auto* s = static_cast<GifSource*>(gif->UserData);
  size_t n = std::min(size_t(count), s->size - s->at);
  std::memcpy(out, s->data + s->at, n);
  s->at += n;
  return int(n);
}

// Reads the first frame record by record (never the whole file at once, which
// would reserve every frame at its declared size): the frame's size is checked
// against the pixel cap before any of it is read, and its rows are read one at
// a time into a row buffer and clipped to the screen.
bool DecodeGif(std::string_view b, Image& img, std::string& error) {
  GifSource source{reinterpret_cast<const uint8_t*>(b.data()), b.size(), 0};
  int code = 0;
  GifFileType* gif = DGifOpen(&source, GifRead, &code);
  if (!gif) return error = std::string("GIF: ") + GifErrorString(code), false;
  // Exits after a successful open go through here, so that the giflib handle is closed with the
  // message set.
  auto fail = [&](const std::string& why) {
    error = "GIF: " + why;
    DGifCloseFile(gif, &code);
    return false;
  };
  auto libraryError = [&]() -> std::string {
    const char* text = GifErrorString(gif->Error);
    return text ? text : "the file cannot be read";
  };
  int W = gif->SWidth, H = gif->SHeight;
  if (!SizeOk(W, H, error)) return fail(error);
  int transparent = -1;
  // Walks the records up to the first image descriptor. Extensions come before the frame they
  // apply to, so the transparent index is known by then; a later graphics control block replaces
  // an earlier one.
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return fail(libraryError());
    if (type == TERMINATE_RECORD_TYPE) return fail("no image");
    if (type == EXTENSION_RECORD_TYPE) {
      int extCode = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &extCode, &ext) == GIF_ERROR) return fail(libraryError());
      GraphicsControlBlock gcb;
      if (extCode == GRAPHICS_EXT_FUNC_CODE && ext && DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
        transparent = gcb.TransparentColor;
      // An extension is a chain of blocks that must be read to its end, or the next record type
      // would be taken from the middle of it.
      while (ext)
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return fail(libraryError());
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return fail(libraryError());
    break;
  }
  const GifImageDesc r = gif->Image;
  // The frame's own colour map takes precedence over the one shared by the file.
  const ColorMapObject* map = r.ColorMap ? r.ColorMap : gif->SColorMap;
  if (!map) return fail("no colour map");
  // The frame has its own declared size, separate from the screen's, and the line buffer below is
  // as wide as the frame.
  if (!SizeOk(r.Width, r.Height, error)) return fail("frame: " + error);
  Allocate(img, W, H, D3DFMT_P8);
  for (int i = 0; i < map->ColorCount && i < 256; ++i) {
    const GifColorType& c = map->Colors[i];
    img.palette[size_t(i)] = 0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
  }
  // Only the alpha is cleared; the entry keeps its colour. Pixels stay palette indices, so
  // transparency lives in the palette alone.
  if (transparent >= 0 && transparent < 256) img.palette[size_t(transparent)] &= 0x00FFFFFF;
  // The frame may cover only part of the screen. The rest shows the transparent index if there is
  // one, else the background index.
  uint8_t fill = uint8_t(transparent >= 0 ? transparent : gif->SBackGroundColor);
  std::fill(img.pixels.begin(), img.pixels.end(), fill);
  std::vector<GifPixelType> line(size_t(r.Width));
  // An interlaced frame stores every 8th row from 0, every 8th from 4, every
  // 4th from 2, then every 2nd from 1.
  static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
  // For 10 rows, the interlaced passes deliver rows 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7
  // and 9. A plain frame takes a single pass with step 1.
  for (int pass = 0; pass < (r.Interlace ? 4 : 1); ++pass) {
    for (int y = r.Interlace ? kStart[pass] : 0; y < r.Height; y += r.Interlace ? kStep[pass] : 1) {
      // The line is read even if it falls off the screen, because the compressed rows can only be
      // decoded in sequence.
      if (DGifGetLine(gif, line.data(), r.Width) == GIF_ERROR) return fail(libraryError());
      int ty = r.Top + y;
      if (ty < 0 || ty >= H) continue;
      for (int x = 0; x < r.Width; ++x) {
        int tx = r.Left + x;
        if (tx >= 0 && tx < W) img.pixels[size_t(ty) * size_t(W) + size_t(tx)] = line[size_t(x)];
      }
    }
  }
  DGifCloseFile(gif, &code);
  return true;
}

// ---- TIFF

struct TiffSource {
  const uint8_t* data;
  toff_t size;
  toff_t at;
};
tsize_t TiffRead(thandle_t h, tdata_t out, tsize_t n) {
  auto* s = static_cast<TiffSource*>(h);
  // A position at or beyond the end reads nothing; otherwise the count is cut to the bytes left.
  toff_t count = std::min<toff_t>(toff_t(n), s->at < s->size ? s->size - s->at : 0);
  std::memcpy(out, s->data + s->at, size_t(count));
  s->at += count;
  return tsize_t(count);
}
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<TiffSource*>(h);
  // SEEK_SET leaves the base at 0, so off is then the absolute position.
  toff_t base = whence == SEEK_CUR ? s->at : whence == SEEK_END ? s->size : 0;
  s->at = base + off;
  return s->at;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TiffSource*>(h)->size; }
// The file is in memory already: libtiff reads it as a mapping.
int TiffMap(thandle_t h, tdata_t* base, toff_t* size) {
  auto* s = static_cast<TiffSource*>(h);
  *base = const_cast<uint8_t*>(s->data);
  *size = s->size;
  // Non-zero tells libtiff that the mapping succeeded. The bytes stay the caller's, which is why
  // TiffUnmap and TiffClose release nothing.
  return 1;
}
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

bool DecodeTiff(std::string_view b, Image& img, std::string& error) {
  TiffSource source{reinterpret_cast<const uint8_t*>(b.data()), toff_t(b.size()), 0};
  // These handlers are global to libtiff. With null ones it prints nothing, and failures show only
  // in the return values of its calls.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFClientOpen("memory", "r", &source, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                             TiffUnmap);
  if (!tif) return error = "TIFF: not a readable file", false;
  uint32_t w = 0, h = 0;
  uint16_t extra = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  if (!SizeOk(w, h, error) || !FillableSize(w, h, b.size(), error)) {
    TIFFClose(tif);
    if (error.rfind("TIFF", 0) != 0) error = "TIFF: " + error;
    return false;
  }
  // The pixels are read straight into the image (strips or tiles alike), and
  // turned from the reader's byte order into the image's in place: no second
  // full copy of the image is made.
  Allocate(img, int(w), int(h), extra ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
  // The orientation argument asks for the top row first, as the image needs; the final 0 lets
  // libtiff go on after a decoding error instead of stopping.
  if (!TIFFReadRGBAImageOriented(tif, w, h, reinterpret_cast<uint32_t*>(img.pixels.data()), ORIENTATION_TOPLEFT, 0)) {
    TIFFClose(tif);
    return error = "TIFF: the pixels cannot be read", false;
  }
  TIFFClose(tif);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    uint32_t p;
    std::memcpy(&p, &img.pixels[4 * i], 4);
    // The reader's word has red in its low byte, the image's has blue there, so the two change
    // places: 0x80112233 becomes 0x80332211. Alpha and green stay put.
    p = (p & 0xFF00FF00u) | ((p & 0xFF) << 16) | ((p >> 16) & 0xFF);
    std::memcpy(&img.pixels[4 * i], &p, 4);
  }
  return true;
}

}  // namespace

// Converts a copy to A8R8G8B8 and leaves the image itself as it is. The palette is passed along
// for the indexed format.
std::vector<uint32_t> Image::ToArgb() const {
  std::vector<uint32_t> argb(size_t(width) * size_t(height));
  ConvertImage(format, pixels.data(), RowPitch(format, width), palette.data(), D3DFMT_A8R8G8B8,
               reinterpret_cast<uint8_t*>(argb.data()), size_t(width) * 4, nullptr, width, height);
  return argb;
}

// Identifies the format by content alone, never by file name. Formats with a signature are tried
// first and TGA last, since its loose header test could also match other data.
bool DecodeImage(std::string_view b, Image& out, std::string& error) {
  // Clears what an earlier decode left. On failure the format tag and some pixels may already be
  // set, so callers go by the return value.
  out = Image{};
  // Compares a given number of bytes rather than a C string, because the TIFF signatures contain a
  // zero byte.
  auto starts = [&](const char* magic, size_t n) { return b.size() >= n && std::memcmp(b.data(), magic, n) == 0; };
  if (starts("\x89PNG", 4)) {
    out.fileFormat = D3DXIFF_PNG;
    return DecodePng(b, out, error);
  }
  if (starts("\xFF\xD8", 2)) {
    out.fileFormat = D3DXIFF_JPG;
    return DecodeJpeg(b, out, error);
  }
  if (starts("GIF8", 4)) {
    out.fileFormat = D3DXIFF_GIF;
    return DecodeGif(b, out, error);
  }
  if (starts("II*\0", 4) || starts("MM\0*", 4)) {
    out.fileFormat = D3DXIFF_TIFF;
    return DecodeTiff(b, out, error);
  }
  if (starts("BM", 2)) {
    out.fileFormat = D3DXIFF_BMP;
    return DecodeBmp(b, out, error);
  }
  // TGA has no magic number: the header's types must make sense.
  if (b.size() >= 18) {
    uint8_t mapType = uint8_t(b[1]), type = uint8_t(b[2]);
    if (mapType <= 1 && (type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11)) {
      out.fileFormat = D3DXIFF_TGA;
      return DecodeTga(b, out, error);
    }
  }
  error = "not an image file this program reads";
  return false;
}

namespace {
// The largest image file read: the largest image stored uncompressed at four
// bytes a pixel, with room for its headers and palette.
constexpr unsigned long long kMaxImageFileBytes = (unsigned long long)kMaxPixels * 4 + (1u << 20);

// Shared by both readers below, which differ only in the function that fetches the bytes. The name
// is put in front of the message, so that an error says which file it concerns.
bool ReadImageWith(bool (*read)(std::string_view, std::string&, unsigned long long), std::string_view name,
                   Image& out, std::string& error) {
  std::string bytes;
  if (!read(name, bytes, kMaxImageFileBytes)) {
    error = std::string(name) + ": the file cannot be read";
    return false;
  }
  if (!DecodeImage(bytes, out, error)) {
    error = std::string(name) + ": " + error;
    return false;
  }
  return true;
}
}  // namespace

bool ReadImageFile(std::string_view name, Image& out, std::string& error) {
  return ReadImageWith(ReadWholeFile, name, out, error);
}

bool ReadDataImageFile(std::string_view name, Image& out, std::string& error) {
  return ReadImageWith(ReadDataFile, name, out, error);
}

// Writes 14 + 40 = 54 header bytes followed by bottom-up rows padded to 4 bytes; 3 pixels of 24
// bits take 12 bytes. With alpha, the fourth byte is stored but no mask describes it, so DecodeBmp
// reads such a file back as X8R8G8B8.
std::string EncodeBmp(const uint32_t* argb, int width, int height, bool alpha) {
  int bpp = alpha ? 32 : 24;
  size_t stride = (size_t(width) * size_t(bpp) / 8 + 3) / 4 * 4;
  size_t dataSize = stride * size_t(height);
  // The zero fill matters: it supplies the row padding and the header fields not written below,
  // among them compression 0, plain pixels.
  std::string out(54 + dataSize, '\0');
  auto put16 = [&](size_t at, uint32_t v) {
    out[at] = char(v & 255);
    out[at + 1] = char((v >> 8) & 255);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    put16(at, v & 0xFFFF);
    put16(at + 2, v >> 16);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, uint32_t(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(height));
  put16(26, 1);
  put16(28, uint32_t(bpp));
  put32(34, uint32_t(dataSize));
  put32(38, 2835);
  put32(42, 2835);
  for (int y = 0; y < height; ++y) {
    // The positive height in the header promises the bottom row first, so picture row 0 goes to
    // the end of the data.
    size_t row = 54 + stride * size_t(height - 1 - y);  // bottom-up
    for (int x = 0; x < width; ++x) {
      uint32_t c = argb[size_t(y) * size_t(width) + size_t(x)];
      size_t at = row + size_t(x) * size_t(bpp / 8);
      out[at] = char(c & 255);
      out[at + 1] = char((c >> 8) & 255);
      out[at + 2] = char((c >> 16) & 255);
      if (alpha) out[at + 3] = char(c >> 24);
    }
  }
  return out;
}

}  // namespace plat::gfx

namespace plat::gfx {

// Encodes an opaque picture: the top byte of the input is ignored. Returns an empty string for a
// null pointer, a size that is not positive or a libpng failure.
std::string EncodePng(const uint32_t* rgb, int width, int height) {
  if (!rgb || width <= 0 || height <= 0) return std::string();
  size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // The alpha is set on a copy, as the input is const and its top byte may hold anything; left at
  // 0, it would make the picture transparent.
  std::vector<uint32_t> opaque(rgb, rgb + count);
  for (uint32_t& p : opaque) p |= 0xFF000000u;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB as little-endian bytes
  png_alloc_size_t size = 0;
  // With a null buffer libpng only works out the size needed; the second call writes the data and
  // sets size to the bytes used, to which the string is then trimmed.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, opaque.data(), 0, nullptr)) return std::string();
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, opaque.data(), 0, nullptr)) return std::string();
  out.resize(size);
  return out;
}

}  // namespace plat::gfx
