// Pixel formats of the device: sizes, and conversion of rows of pixels to and
// from 32-bit ARGB (0xAARRGGBB), including the block-compressed DXT formats
// and palette indices. Shared by the device, the image loaders and the
// surface loads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/wintypes.h"
#include "platform/gfx/d3d9_types.h"

namespace plat::gfx {

struct FormatInfo {
  bool known = false;
  int bitsPerPixel = 0;     // per pixel; DXT1 4, DXT3/5 8
  bool blockCompressed = false;
  bool hasAlpha = false;
  bool isDepth = false;
  bool hasStencil = false;
  bool paletted = false;
};
FormatInfo GetFormatInfo(D3DFORMAT format);

// Bytes of one row of `width` pixels (one row of 4 x 4 blocks for DXT).
size_t RowPitch(D3DFORMAT format, int width);
// Rows of the format's storage: height, or (height + 3) / 4 block rows for DXT.
int StorageRows(D3DFORMAT format, int height);
size_t SurfaceBytes(D3DFORMAT format, int width, int height);

// Whether rows of this format convert to and from ARGB (all colour formats,
// P8 with a palette, not depth or DXT).
bool CanConvert(D3DFORMAT format);
// Converts `count` pixels. Palette: 256 ARGB colours for P8 (null: grey ramp).
void RowToArgb(D3DFORMAT format, const uint8_t* src, int count, uint32_t* argb, const uint32_t* palette);
// Writes `count` pixels; P8 takes the nearest palette colour.
void ArgbToRow(D3DFORMAT format, const uint32_t* argb, int count, uint8_t* dst, const uint32_t* palette);

// DXT blocks: 16 ARGB pixels in rows of 4.
void DecodeDxtBlock(D3DFORMAT format, const uint8_t* block, uint32_t out[16]);
void EncodeDxtBlock(D3DFORMAT format, const uint32_t in[16], uint8_t* block);

// Converts a whole image between any two formats through ARGB: DXT decoded
// and encoded by blocks. Rows are `srcPitch` and `dstPitch` bytes apart.
void ConvertImage(D3DFORMAT srcFormat, const uint8_t* src, size_t srcPitch, const uint32_t* srcPalette,
                  D3DFORMAT dstFormat, uint8_t* dst, size_t dstPitch, const uint32_t* dstPalette, int width,
                  int height);

uint32_t PaletteEntryToArgb(const PALETTEENTRY& e);

}  // namespace plat::gfx
