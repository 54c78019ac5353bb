// D3DX surface helpers: image files as textures and surfaces, surface and
// memory loads with format conversion, scaling and a colour key, and saving a
// surface as a BMP file.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/paths.h"
#include "platform/gfx/d3dx9.h"
#include "platform/gfx/gl/gl_device.h"
#include "platform/gfx/image_file.h"
#include "platform/gfx/pixel_format.h"

namespace plat::gfx {

namespace {

// A null table stands for a grey ramp: entry i becomes opaque grey i, so entry 128 is 0xFF808080.
// Callers can therefore use the result without a null check of their own.
std::array<uint32_t, 256> PaletteOf(const PALETTEENTRY* entries) {
  std::array<uint32_t, 256> p{};
  for (int i = 0; i < 256; ++i) p[size_t(i)] = entries ? PaletteEntryToArgb(entries[i]) : 0xFF000000u | uint32_t(i * 0x010101);
  return p;
}

// Scales an ARGB picture: no filter copies what fits, point picks the nearest
// pixel, the others interpolate between the four nearest.
std::vector<uint32_t> Scale(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh, DWORD filter) {
  // Equal sizes return the source as it is, whatever the filter, so a load without scaling doesn't
  // alter a pixel.
  if (sw == dw && sh == dh) return src;
  std::vector<uint32_t> out(size_t(dw) * size_t(dh), 0);
  // The low byte holds the kind of filter. The higher bits are D3DX flags such as mirror and
  // dither, which have no effect here.
  DWORD f = filter & 0xFF;
  // Nothing is stretched: the picture keeps its top-left corner, the excess is cut off, and pixels
  // beyond the source stay 0, transparent black. WritePixels later writes those zeros too, so the
  // whole destination rectangle is replaced.
  if (f == D3DX_FILTER_NONE) {
    for (int y = 0; y < std::min(sh, dh); ++y)
      for (int x = 0; x < std::min(sw, dw); ++x) out[size_t(y) * size_t(dw) + size_t(x)] = src[size_t(y) * size_t(sw) + size_t(x)];
    return out;
  }
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      if (f == D3DX_FILTER_POINT) {
        // The product is taken in 64 bits so that large sizes can't overflow. Going from 4 pixels
        // to 2, x = 1 reads source pixel 1 * 4 / 2 = 2. As x is below dw, the result stays below
        // sw.
        int sx = int((long long)x * sw / dw), sy = int((long long)y * sh / dh);
        out[size_t(y) * size_t(dw) + size_t(x)] = src[size_t(sy) * size_t(sw) + size_t(sx)];
        continue;
      }
      // Pixel centres are mapped onto each other, hence the halves. Going from 2 pixels to 4, x =
      // 1 gives 1.5 * 2 / 4 - 0.5 = 0.25, which is three quarters of pixel 0 and one quarter of
      // pixel 1.
      float fx = (float(x) + 0.5f) * float(sw) / float(dw) - 0.5f;
      float fy = (float(y) + 0.5f) * float(sh) / float(dh) - 0.5f;
      // At the left and top edges the mapped centre can be negative (x = 0 in the same example
      // gives -0.25), so the index is clamped to 0 and the weight below to 0, which leaves the
      // edge pixel unmixed.
      int x0 = std::clamp(int(std::floor(fx)), 0, sw - 1), y0 = std::clamp(int(std::floor(fy)), 0, sh - 1);
      // On the last column or row the neighbour is the pixel itself, which keeps the reads inside
      // the source.
      int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
      float ax = std::clamp(fx - float(x0), 0.f, 1.f), ay = std::clamp(fy - float(y0), 0.f, 1.f);
      uint32_t c00 = src[size_t(y0) * size_t(sw) + size_t(x0)], c10 = src[size_t(y0) * size_t(sw) + size_t(x1)];
      uint32_t c01 = src[size_t(y1) * size_t(sw) + size_t(x0)], c11 = src[size_t(y1) * size_t(sw) + size_t(x1)];
      uint32_t c = 0;
      // Alpha is mixed like the three colour channels, each byte apart. The four weights add up to
      // 1, so the rounded value stays within 0 to 255 and can't spill into the next channel.
      for (int s = 0; s < 32; s += 8) {
        float v = (1 - ay) * ((1 - ax) * float((c00 >> s) & 255) + ax * float((c10 >> s) & 255)) +
                  ay * ((1 - ax) * float((c01 >> s) & 255) + ax * float((c11 >> s) & 255));
        c |= uint32_t(std::lround(v)) << s;
      }
      out[size_t(y) * size_t(dw) + size_t(x)] = c;
    }
  return out;
}

// Writes ARGB pixels into a rectangle of a surface, converting through the
// given palette for P8.
HRESULT WritePixels(GlSurface* dest, const RECT& r, const std::vector<uint32_t>& argb, const PALETTEENTRY* palette) {
  // The pixels must be packed with exactly w to a row, as Scale returns them; no pitch is passed
  // along.
  int w = r.right - r.left, h = r.bottom - r.top;
  FormatInfo info = GetFormatInfo(dest->format());
  if (info.isDepth) return D3DERR_INVALIDCALL;
  // OR-ing left and top tests both for a multiple of 4 at once. A side may end inside a block
  // where the surface itself ends: on a surface 10 wide, 8 to 10 qualifies but 4 to 6 doesn't.
  // Rectangles that don't fit the blocks go to WriteArgb at the end.
  if (info.blockCompressed && ((r.left | r.top) & 3) == 0 &&
      (w % 4 == 0 || r.right == LONG(dest->width())) && (h % 4 == 0 || r.bottom == LONG(dest->height()))) {
    size_t pitch = RowPitch(dest->format(), w);
    std::vector<uint8_t> bytes(pitch * size_t(StorageRows(dest->format(), h)));
    ConvertImage(D3DFMT_A8R8G8B8, reinterpret_cast<const uint8_t*>(argb.data()), size_t(w) * 4, nullptr,
                 dest->format(), bytes.data(), pitch, nullptr, w, h);
    return dest->WriteBytes(r, bytes.data(), pitch) ? D3D_OK : D3DERR_INVALIDCALL;
  }
  // The caller's palette takes precedence here. Without one, a paletted surface is left to
  // WriteArgb, which gets no palette from this function.
  if (info.paletted && palette) {
    auto p = PaletteOf(palette);
    size_t pitch = RowPitch(dest->format(), w);
    std::vector<uint8_t> bytes(pitch * size_t(h));
    for (int y = 0; y < h; ++y) ArgbToRow(dest->format(), &argb[size_t(y) * size_t(w)], w, &bytes[size_t(y) * pitch], p.data());
    return dest->WriteBytes(r, bytes.data(), pitch) ? D3D_OK : D3DERR_INVALIDCALL;
  }
  return dest->WriteArgb(r, argb.data(), size_t(w)) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT LoadArgb(IDirect3DSurface9* destSurface, const PALETTEENTRY* destPalette, const RECT* destRect,
                 std::vector<uint32_t> pixels, int sw, int sh, DWORD filter, D3DCOLOR colorKey) {
  // The file, surface and memory loads end here once their pixels are ARGB. The order is fixed:
  // check the rectangle, apply the key, scale, then write in the surface's format. The pixels come
  // by value, so keying can change them in place.
  GlSurface* dest = AsGlSurface(destSurface);
  if (!dest || sw <= 0 || sh <= 0) return D3DERR_INVALIDCALL;
  RECT r = destRect ? *destRect : RECT{0, 0, LONG(dest->width()), LONG(dest->height())};
  if (r.left < 0 || r.top < 0 || r.right > LONG(dest->width()) || r.bottom > LONG(dest->height()) ||
      r.left >= r.right || r.top >= r.bottom)
    return D3DERR_INVALIDCALL;
  // Key 0 means no key. The comparison includes alpha, so 0xFF000000 hits opaque black but not
  // black with another alpha. Keying has to come before scaling, because interpolation would blend
  // the key colour into its neighbours and those pixels would no longer match.
  if (colorKey != 0)
    for (uint32_t& c : pixels)
      if (c == colorKey) c = 0;
  // Triangle takes the interpolating branch of Scale, as do all kinds but none and point.
  if (filter == D3DX_DEFAULT) filter = D3DX_FILTER_TRIANGLE;
  std::vector<uint32_t> scaled = Scale(pixels, sw, sh, r.right - r.left, r.bottom - r.top, filter);
  return WritePixels(dest, r, scaled, destPalette);
}

// The pixels of a rectangle of any surface as ARGB.
bool ReadRect(GlSurface* s, const PALETTEENTRY* palette, const RECT& r, std::vector<uint32_t>& out) {
  // The whole surface is read and converted, and the rectangle is cut out afterwards, so a small
  // rectangle costs as much as a full one. The rectangle isn't checked here; callers must pass it
  // through ValidSourceRect first.
  std::vector<uint8_t> bytes;
  if (!s->ReadBytes(bytes)) return false;
  std::vector<uint32_t> all(size_t(s->width()) * s->height());
  std::array<uint32_t, 256> p = PaletteOf(palette);
  // A palette from the caller overrides the surface's own.
  ConvertImage(s->format(), bytes.data(), RowPitch(s->format(), int(s->width())),
               palette ? p.data() : s->Palette(), D3DFMT_A8R8G8B8, reinterpret_cast<uint8_t*>(all.data()),
               size_t(s->width()) * 4, nullptr, int(s->width()), int(s->height()));
  int w = r.right - r.left, h = r.bottom - r.top;
  out.assign(size_t(w) * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    std::memcpy(&out[size_t(y) * size_t(w)], &all[size_t(r.top + y) * s->width() + size_t(r.left)], size_t(w) * 4);
  return true;
}

// Bytes from the start of an image of `format` to the pixel (or the block)
// at (x, y); DXT rectangles start on a block corner.
size_t OffsetOf(D3DFORMAT format, size_t pitch, LONG x, LONG y) {
  FormatInfo info = GetFormatInfo(format);
  // Here the pitch spans a row of blocks, not of pixels. With 4 bits per pixel a block takes 8
  // bytes, so (8, 4) lies at 1 * pitch + 2 * 8; the other block formats take 16 bytes.
  if (info.blockCompressed) return size_t(y / 4) * pitch + size_t(x / 4) * (info.bitsPerPixel == 4 ? 8 : 16);
  // In a 16-bit format, pixel (3, 2) lies at 2 * pitch + 3 * 2.
  return size_t(y) * pitch + size_t(x) * size_t(info.bitsPerPixel / 8);
}

// Copies a rectangle of pixels of the destination's own format, at its own
// size, as the bytes are, so that DXT blocks keep their bits instead of being
// decoded and encoded again. `src` is the first byte of the source's
// rectangle. DXT rectangles must start on block corners and the destination's
// must end on block edges or the surface's edges (past which a block holds
// only padding). With a colour key, DXT blocks that hold the key colour are
// decoded, keyed and encoded again, and the other blocks are copied; other
// formats with a key, paletted formats and other rectangles are left to the
// conversion through ARGB (false).
bool CopySameFormat(GlSurface* dst, const RECT& dr, D3DFORMAT srcFormat, const uint8_t* src, size_t srcPitch,
                    const RECT& sr, D3DCOLOR colorKey, HRESULT& result) {
  D3DFORMAT format = dst->format();
  FormatInfo info = GetFormatInfo(format);
  int w = sr.right - sr.left, h = sr.bottom - sr.top;
  // A difference in size would need scaling, and equal palette indices may mean different colours
  // under two palettes, so neither can be copied as bytes.
  if (srcFormat != format || info.paletted || info.isDepth || w != dr.right - dr.left || h != dr.bottom - dr.top)
    return false;
  if (info.blockCompressed) {
    bool corners = ((sr.left | sr.top | dr.left | dr.top) & 3) == 0;
    bool ends = (dr.right % 4 == 0 || dr.right == LONG(dst->width())) &&
                (dr.bottom % 4 == 0 || dr.bottom == LONG(dst->height()));
    if (!corners || !ends) return false;
  } else if (colorKey != 0) {
    return false;
  }
  // For DXT these count blocks: a row of bytes covers four rows of pixels, so the loop below runs
  // over storage rows rather than h.
  size_t rowBytes = RowPitch(format, w);
  int rows = StorageRows(format, h);
  std::vector<uint8_t> bytes(rowBytes * size_t(rows));
  // The rows are packed together, as the source pitch may be wider than the rectangle. The result
  // doesn't share memory with the source.
  for (int y = 0; y < rows; ++y) std::memcpy(&bytes[size_t(y) * rowBytes], src + size_t(y) * srcPitch, rowBytes);
  if (info.blockCompressed && colorKey != 0) {
    size_t blockBytes = info.bitsPerPixel == 4 ? 8 : 16;
    for (size_t at = 0; at < bytes.size(); at += blockBytes) {
      uint32_t px[16];
      // A block decodes to 16 ARGB pixels, which are compared with the key just as LoadArgb does.
      DecodeDxtBlock(format, &bytes[at], px);
      bool keyed = false;
      for (uint32_t& c : px)
        if (c == colorKey) {
          c = 0;
          keyed = true;
        }
      // Encoding again loses quality, so blocks without the key colour keep their original bits.
      if (keyed) EncodeDxtBlock(format, px, &bytes[at]);
    }
  }
  // True means the copy was handled here, even if the write failed; the failure travels in
  // `result`. Callers then return it instead of trying again through ARGB.
  result = dst->WriteBytes(dr, bytes.data(), rowBytes) ? D3D_OK : D3DERR_INVALIDCALL;
  return true;
}

bool ValidSourceRect(const RECT& r, int w, int h) {
  // Right and bottom are exclusive, so they may equal the width and height. Empty and inverted
  // rectangles are refused, which lets callers size buffers from the differences.
  return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.left < r.right && r.top < r.bottom;
}

// Rounds up and keeps exact powers: 64 stays 64, 65 becomes 128, and 0 gives 1.
UINT NextPowerOfTwo(UINT v) {
  UINT p = 1;
  while (p < v) p <<= 1;
  return p;
}

// The format a texture of an image file gets: the file's own unless the
// device lacks it, with alpha when a colour key asks for transparency.
D3DFORMAT TextureFormatFor(const Image& img, D3DCOLOR colorKey, GlDevice* device) {
  D3DFORMAT f = img.format;
  // Paletted files become true colour, with alpha if a key is set or a palette entry isn't fully
  // opaque.
  if (f == D3DFMT_P8) {
    bool alpha = colorKey != 0;
    for (uint32_t c : img.palette)
      if ((c >> 24) != 255) alpha = true;
    f = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  }
  // Keyed pixels are set to 0 and show as transparent only if the format stores alpha. 16-bit
  // colour moves to the format with one alpha bit, which is enough for a key.
  if (colorKey != 0) {
    if (f == D3DFMT_X8R8G8B8 || f == D3DFMT_R8G8B8 || f == D3DFMT_L8) f = D3DFMT_A8R8G8B8;
    if (f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5) f = D3DFMT_A1R5G5B5;
  }
  // The last resort is a 32-bit format that keeps or omits alpha like the one refused.
  if (!device->FormatAllowed(f, 0)) f = GetFormatInfo(f).hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  return f;
}

void FillInfo(const Image& img, D3DXIMAGE_INFO* info) {
  // The loaders take `info` as optional. What it receives describes the file, not the texture or
  // surface made from it.
  if (!info) return;
  *info = D3DXIMAGE_INFO{};
  info->Width = UINT(img.width);
  info->Height = UINT(img.height);
  info->Format = img.format;
  info->ImageFileFormat = img.fileFormat;
}

}  // namespace

}  // namespace plat::gfx

using namespace plat::gfx;

// Goes through the same reader as the loaders, so the size and format reported are the ones they
// start from.
HRESULT D3DXGetImageInfoFromFileA(const char* file, D3DXIMAGE_INFO* info) {
  if (!file || !info) return D3DERR_INVALIDCALL;
  Image img;
  std::string error;
  if (!ReadDataImageFile(file, img, error)) return D3DXERR_INVALIDDATA;
  FillInfo(img, info);
  return D3D_OK;
}

// The two unnamed parameters, the mip level count and the mip filter, are ignored: the texture
// gets a single level.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, const char* file, UINT width, UINT height, UINT,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD,
                                     D3DCOLOR colorKey, D3DXIMAGE_INFO* info, PALETTEENTRY* palette,
                                     IDirect3DTexture9** texture) {
  if (!device || !file || !texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  Image img;
  std::string error;
  if (!ReadDataImageFile(file, img, error)) return D3DXERR_INVALIDDATA;
  GlDevice* d = AsGlDevice(device);
  // Zero and the non-power-of-two default keep the file's size, while D3DX_DEFAULT rounds it up. A
  // picture 100 wide then gets a texture 128 wide and, unless the filter is none, is stretched to
  // fill it.
  UINT w = width, h = height;
  if (w == 0 || w == D3DX_DEFAULT_NONPOW2) w = UINT(img.width);
  if (h == 0 || h == D3DX_DEFAULT_NONPOW2) h = UINT(img.height);
  if (w == D3DX_DEFAULT) w = NextPowerOfTwo(UINT(img.width));
  if (h == D3DX_DEFAULT) h = NextPowerOfTwo(UINT(img.height));
  D3DFORMAT f = format == D3DFMT_UNKNOWN ? TextureFormatFor(img, colorKey, d) : format;
  IDirect3DTexture9* tex = nullptr;
  HRESULT hr = device->CreateTexture(w, h, 1, usage, f, pool, &tex, nullptr);
  if (FAILED(hr)) return hr;
  IDirect3DSurface9* level = nullptr;
  tex->GetSurfaceLevel(0, &level);
  hr = LoadArgb(level, palette, nullptr, img.ToArgb(), img.width, img.height,
                filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : filter, colorKey);
  // GetSurfaceLevel added a reference, which has to be given back on success and on failure alike.
  level->Release();
  // The caller's pointer is still null at this point, so a failed load drops the texture and hands
  // nothing out.
  if (FAILED(hr)) {
    tex->Release();
    return hr;
  }
  // `palette` also returns the file's colours, but for P8 files alone. An entry 0xFF102030 becomes
  // red 0x10, green 0x20, blue 0x30, with its alpha in the flags byte.
  if (palette && img.format == D3DFMT_P8)
    for (int i = 0; i < 256; ++i) {
      uint32_t c = img.palette[size_t(i)];
      palette[i] = PALETTEENTRY{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), BYTE(c >> 24)};
    }
  FillInfo(img, info);
  *texture = tex;
  return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* file, IDirect3DTexture9** texture) {
  // With these defaults the sides are rounded up to powers of two, the format follows the file,
  // and key 0 leaves colours unkeyed.
  return D3DXCreateTextureFromFileExA(device, file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                                 const char* file, const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey,
                                 D3DXIMAGE_INFO* info) {
  if (!dest || !file) return D3DERR_INVALIDCALL;
  Image img;
  std::string error;
  if (!ReadDataImageFile(file, img, error)) return D3DXERR_INVALIDDATA;
  std::vector<uint32_t> argb = img.ToArgb();
  RECT r = sourceRect ? *sourceRect : RECT{0, 0, img.width, img.height};
  if (!ValidSourceRect(r, img.width, img.height)) return D3DERR_INVALIDCALL;
  int w = r.right - r.left, h = r.bottom - r.top;
  // The part is cut out before scaling so that interpolation at its edges can't draw in pixels
  // from outside the source rectangle.
  std::vector<uint32_t> part(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    std::memcpy(&part[size_t(y) * size_t(w)], &argb[size_t(r.top + y) * size_t(img.width) + size_t(r.left)], size_t(w) * 4);
  FillInfo(img, info);
  return LoadArgb(dest, destPalette, destRect, std::move(part), w, h, filter, colorKey);
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                                   IDirect3DSurface9* source, const PALETTEENTRY* sourcePalette,
                                   const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey) {
  GlSurface* src = AsGlSurface(source);
  GlSurface* dst = AsGlSurface(dest);
  if (!src || !dst) return D3DERR_INVALIDCALL;
  RECT sr = sourceRect ? *sourceRect : RECT{0, 0, LONG(src->width()), LONG(src->height())};
  RECT dr = destRect ? *destRect : RECT{0, 0, LONG(dst->width()), LONG(dst->height())};
  if (!ValidSourceRect(sr, int(src->width()), int(src->height())) ||
      !ValidSourceRect(dr, int(dst->width()), int(dst->height())))
    return D3DERR_INVALIDCALL;
  // Equal formats first try the byte copy, which avoids a lossy round trip through ARGB for DXT.
  // If CopySameFormat declines, the conversion below does the work.
  if (src->format() == dst->format()) {
    std::vector<uint8_t> bytes;
    // The source is read into a buffer before anything is written, so copying between overlapping
    // rectangles of one surface works.
    if (!src->ReadBytes(bytes)) return D3DERR_INVALIDCALL;
    size_t pitch = RowPitch(src->format(), int(src->width()));
    HRESULT copied = D3D_OK;
    if (CopySameFormat(dst, dr, src->format(), bytes.data() + OffsetOf(src->format(), pitch, sr.left, sr.top), pitch,
                       sr, colorKey, copied))
      return copied;
  }
  std::vector<uint32_t> pixels;
  if (!ReadRect(src, sourcePalette, sr, pixels)) return D3DERR_INVALIDCALL;
  return LoadArgb(dest, destPalette, &dr, std::move(pixels), sr.right - sr.left, sr.bottom - sr.top, filter, colorKey);
}

HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                                  const void* source, D3DFORMAT sourceFormat, UINT sourcePitch,
                                  const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                                  D3DCOLOR colorKey) {
  // Plain memory carries no size, so the source rectangle is required. Its right and bottom can't
  // be checked against anything; the caller must make sure the memory covers them.
  if (!dest || !source || !sourceRect) return D3DERR_INVALIDCALL;
  FormatInfo info = GetFormatInfo(sourceFormat);
  if (!info.known || info.isDepth) return D3DERR_INVALIDCALL;
  const RECT& sr = *sourceRect;
  if (sr.left < 0 || sr.top < 0 || sr.left >= sr.right || sr.top >= sr.bottom) return D3DERR_INVALIDCALL;
  int w = sr.right - sr.left, h = sr.bottom - sr.top;
  // The rectangle's rows, from its first pixel (or block) on.
  const uint8_t* rect = static_cast<const uint8_t*>(source) + OffsetOf(sourceFormat, sourcePitch, sr.left, sr.top);
  GlSurface* dst = AsGlSurface(dest);
  RECT dr = destRect ? *destRect : RECT{0, 0, LONG(dst->width()), LONG(dst->height())};
  HRESULT copied = D3D_OK;
  // A bad destination rectangle isn't reported here: it skips the byte copy and is refused by
  // LoadArgb.
  if (ValidSourceRect(dr, int(dst->width()), int(dst->height())) &&
      CopySameFormat(dst, dr, sourceFormat, rect, sourcePitch, sr, colorKey, copied))
    return copied;
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  // Memory has no palette of its own to fall back on, so paletted pixels without one are read as
  // greys.
  std::array<uint32_t, 256> p = PaletteOf(sourcePalette);
  ConvertImage(sourceFormat, rect, sourcePitch, p.data(), D3DFMT_A8R8G8B8,
               reinterpret_cast<uint8_t*>(pixels.data()), size_t(w) * 4, nullptr, w, h);
  return LoadArgb(dest, destPalette, destRect, std::move(pixels), w, h, filter, colorKey);
}

HRESULT D3DXSaveSurfaceToFileA(const char* file, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY* palette, const RECT* rect) {
  GlSurface* s = AsGlSurface(surface);
  // DIB is written exactly as BMP; file formats other than these three are refused.
  if (!file || !s || (format != D3DXIFF_BMP && format != D3DXIFF_DIB && format != D3DXIFF_PNG))
    return D3DERR_INVALIDCALL;
  RECT r = rect ? *rect : RECT{0, 0, LONG(s->width()), LONG(s->height())};
  if (!ValidSourceRect(r, int(s->width()), int(s->height()))) return D3DERR_INVALIDCALL;
  std::vector<uint32_t> pixels;
  if (!ReadRect(s, palette, r, pixels)) return D3DERR_INVALIDCALL;
  if (format == D3DXIFF_PNG) {
    const std::string png = EncodePng(pixels.data(), r.right - r.left, r.bottom - r.top);
    // An empty result from the encoder counts as a failure, and no file is written then.
    return !png.empty() && plat::WriteFileAtomic(file, png, plat::FileReach::Anywhere) ? D3D_OK : E_FAIL;
  }
  // Alpha goes into the BMP for uncompressed formats that have it; DXT surfaces are saved without
  // it. The PNG branch above makes no such distinction.
  bool alpha = GetFormatInfo(s->format()).hasAlpha && !GetFormatInfo(s->format()).blockCompressed;
  std::string bmp = EncodeBmp(pixels.data(), r.right - r.left, r.bottom - r.top, alpha);
  return plat::WriteFileAtomic(file, bmp, plat::FileReach::Anywhere) ? D3D_OK : E_FAIL;
}
