#include "platform/gfx/pixel_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace plat::gfx {

FormatInfo GetFormatInfo(D3DFORMAT f) {
  FormatInfo i;
  i.known = true;
  switch (f) {
    case D3DFMT_A8R8G8B8: i.bitsPerPixel = 32; i.hasAlpha = true; break;
    case D3DFMT_X8R8G8B8: i.bitsPerPixel = 32; break;
    case D3DFMT_A8B8G8R8: i.bitsPerPixel = 32; i.hasAlpha = true; break;
    case D3DFMT_X8B8G8R8: i.bitsPerPixel = 32; break;
    case D3DFMT_R8G8B8: i.bitsPerPixel = 24; break;
    case D3DFMT_R5G6B5: i.bitsPerPixel = 16; break;
    case D3DFMT_X1R5G5B5: i.bitsPerPixel = 16; break;
    case D3DFMT_A1R5G5B5: i.bitsPerPixel = 16; i.hasAlpha = true; break;
    case D3DFMT_A4R4G4B4: i.bitsPerPixel = 16; i.hasAlpha = true; break;
    case D3DFMT_X4R4G4B4: i.bitsPerPixel = 16; break;
    case D3DFMT_A8R3G3B2: i.bitsPerPixel = 16; i.hasAlpha = true; break;
    case D3DFMT_R3G3B2: i.bitsPerPixel = 8; break;
    case D3DFMT_A8: i.bitsPerPixel = 8; i.hasAlpha = true; break;
    case D3DFMT_L8: i.bitsPerPixel = 8; break;
    case D3DFMT_A8L8: i.bitsPerPixel = 16; i.hasAlpha = true; break;
    case D3DFMT_A4L4: i.bitsPerPixel = 8; i.hasAlpha = true; break;
    case D3DFMT_P8: i.bitsPerPixel = 8; i.paletted = true; break;
    case D3DFMT_A8P8: i.bitsPerPixel = 16; i.paletted = true; i.hasAlpha = true; break;
    case D3DFMT_DXT1: i.bitsPerPixel = 4; i.blockCompressed = true; i.hasAlpha = true; break;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: i.bitsPerPixel = 8; i.blockCompressed = true; i.hasAlpha = true; break;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE: i.bitsPerPixel = 16; i.isDepth = true; break;
    case D3DFMT_D15S1: i.bitsPerPixel = 16; i.isDepth = true; i.hasStencil = true; break;
    case D3DFMT_D24X8:
    case D3DFMT_D32: i.bitsPerPixel = 32; i.isDepth = true; break;
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4: i.bitsPerPixel = 32; i.isDepth = true; i.hasStencil = true; break;
    default: i = FormatInfo{}; break;
  }
  return i;
}

size_t RowPitch(D3DFORMAT format, int width) {
  FormatInfo i = GetFormatInfo(format);
  if (width < 0) width = 0;
  if (i.blockCompressed) return size_t((width + 3) / 4) * (i.bitsPerPixel == 4 ? 8 : 16);
  return size_t(width) * size_t(i.bitsPerPixel / 8);
}

int StorageRows(D3DFORMAT format, int height) {
  if (height < 0) height = 0;
  return GetFormatInfo(format).blockCompressed ? (height + 3) / 4 : height;
}

size_t SurfaceBytes(D3DFORMAT format, int width, int height) {
  return RowPitch(format, width) * size_t(StorageRows(format, height));
}

bool CanConvert(D3DFORMAT format) {
  FormatInfo i = GetFormatInfo(format);
  return i.known && !i.isDepth && !i.blockCompressed;
}

uint32_t PaletteEntryToArgb(const PALETTEENTRY& e) {
  return (uint32_t(e.peFlags) << 24) | (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
}

namespace {

// Widening by bit replication: 5 bits 0x1F become 0xFF, and 0x10 becomes 0x84,
// which is the rounded value of x * 255 / 31 as well.
inline uint32_t Expand(uint32_t v, int bits) {
  switch (bits) {
    case 1: return v ? 255 : 0;
    case 2: return v * 0x55;
    case 3: return (v << 5) | (v << 2) | (v >> 1);
    case 4: return v * 0x11;
    case 5: return (v << 3) | (v >> 2);
    case 6: return (v << 2) | (v >> 4);
    default: return v;
  }
}
// Narrowing with rounding to the nearest value of the smaller width.
inline uint32_t Reduce(uint32_t v8, int bits) {
  uint32_t max = (1u << bits) - 1;
  return (v8 * max + 127) / 255;
}

inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
inline uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline void Store16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline uint32_t Load32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
inline void Store32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline uint32_t Luma(uint32_t c) {
  uint32_t r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
  return (r * 77 + g * 150 + b * 29 + 128) >> 8;
}

int NearestPaletteIndex(uint32_t c, const uint32_t* palette) {
  if (!palette) return int(Luma(c));
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 256; ++i) {
    uint32_t p = palette[i];
    long d = 0;
    for (int s = 0; s < 32; s += 8) {
      long x = long((c >> s) & 255) - long((p >> s) & 255);
      d += x * x;
    }
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
      if (d == 0) break;
    }
  }
  return best;
}

}  // namespace

void RowToArgb(D3DFORMAT format, const uint8_t* s, int count, uint32_t* out, const uint32_t* palette) {
  for (int x = 0; x < count; ++x) {
    uint32_t c = 0;
    switch (format) {
      case D3DFMT_A8R8G8B8: c = Load32(s + 4 * x); break;
      case D3DFMT_X8R8G8B8: c = Load32(s + 4 * x) | 0xFF000000u; break;
      case D3DFMT_A8B8G8R8:
      case D3DFMT_X8B8G8R8: {
        uint32_t v = Load32(s + 4 * x);
        c = (v & 0xFF00FF00u) | ((v & 0xFF) << 16) | ((v >> 16) & 0xFF);
        if (format == D3DFMT_X8B8G8R8) c |= 0xFF000000u;
        break;
      }
      case D3DFMT_R8G8B8: c = Argb(255, s[3 * x + 2], s[3 * x + 1], s[3 * x]); break;
      case D3DFMT_R5G6B5: {
        uint32_t v = Load16(s + 2 * x);
        c = Argb(255, Expand(v >> 11, 5), Expand((v >> 5) & 63, 6), Expand(v & 31, 5));
        break;
      }
      case D3DFMT_X1R5G5B5:
      case D3DFMT_A1R5G5B5: {
        uint32_t v = Load16(s + 2 * x);
        uint32_t a = format == D3DFMT_X1R5G5B5 ? 255 : ((v >> 15) ? 255 : 0);
        c = Argb(a, Expand((v >> 10) & 31, 5), Expand((v >> 5) & 31, 5), Expand(v & 31, 5));
        break;
      }
      case D3DFMT_A4R4G4B4:
      case D3DFMT_X4R4G4B4: {
        uint32_t v = Load16(s + 2 * x);
        uint32_t a = format == D3DFMT_X4R4G4B4 ? 255 : Expand(v >> 12, 4);
        c = Argb(a, Expand((v >> 8) & 15, 4), Expand((v >> 4) & 15, 4), Expand(v & 15, 4));
        break;
      }
      case D3DFMT_R3G3B2:
      case D3DFMT_A8R3G3B2: {
        uint32_t v = format == D3DFMT_R3G3B2 ? s[x] : Load16(s + 2 * x);
        uint32_t a = format == D3DFMT_R3G3B2 ? 255 : (v >> 8);
        c = Argb(a, Expand((v >> 5) & 7, 3), Expand((v >> 2) & 7, 3), Expand(v & 3, 2));
        break;
      }
      case D3DFMT_A8: c = uint32_t(s[x]) << 24; break;
      case D3DFMT_L8: c = Argb(255, s[x], s[x], s[x]); break;
      case D3DFMT_A8L8: c = Argb(s[2 * x + 1], s[2 * x], s[2 * x], s[2 * x]); break;
      case D3DFMT_A4L4: {
        uint32_t l = Expand(s[x] & 15, 4);
        c = Argb(Expand(s[x] >> 4, 4), l, l, l);
        break;
      }
      case D3DFMT_P8: c = palette ? palette[s[x]] : Argb(255, s[x], s[x], s[x]); break;
      case D3DFMT_A8P8: {
        uint32_t p = palette ? palette[s[2 * x]] : Argb(255, s[2 * x], s[2 * x], s[2 * x]);
        c = (p & 0xFFFFFF) | (uint32_t(s[2 * x + 1]) << 24);
        break;
      }
      default: c = 0; break;
    }
    out[x] = c;
  }
}

void ArgbToRow(D3DFORMAT format, const uint32_t* in, int count, uint8_t* d, const uint32_t* palette) {
  for (int x = 0; x < count; ++x) {
    uint32_t c = in[x];
    uint32_t a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    switch (format) {
      case D3DFMT_A8R8G8B8: Store32(d + 4 * x, c); break;
      case D3DFMT_X8R8G8B8: Store32(d + 4 * x, c | 0xFF000000u); break;
      case D3DFMT_A8B8G8R8:
      case D3DFMT_X8B8G8R8: {
        uint32_t v = (c & 0xFF00FF00u) | (r) | (b << 16);
        if (format == D3DFMT_X8B8G8R8) v |= 0xFF000000u;
        Store32(d + 4 * x, v);
        break;
      }
      case D3DFMT_R8G8B8:
        d[3 * x] = uint8_t(b);
        d[3 * x + 1] = uint8_t(g);
        d[3 * x + 2] = uint8_t(r);
        break;
      case D3DFMT_R5G6B5: Store16(d + 2 * x, (Reduce(r, 5) << 11) | (Reduce(g, 6) << 5) | Reduce(b, 5)); break;
      case D3DFMT_X1R5G5B5:
      case D3DFMT_A1R5G5B5: {
        uint32_t abit = format == D3DFMT_X1R5G5B5 ? 1 : (a >= 128 ? 1 : 0);
        Store16(d + 2 * x, (abit << 15) | (Reduce(r, 5) << 10) | (Reduce(g, 5) << 5) | Reduce(b, 5));
        break;
      }
      case D3DFMT_A4R4G4B4:
      case D3DFMT_X4R4G4B4: {
        uint32_t a4 = format == D3DFMT_X4R4G4B4 ? 15 : Reduce(a, 4);
        Store16(d + 2 * x, (a4 << 12) | (Reduce(r, 4) << 8) | (Reduce(g, 4) << 4) | Reduce(b, 4));
        break;
      }
      case D3DFMT_R3G3B2: d[x] = uint8_t((Reduce(r, 3) << 5) | (Reduce(g, 3) << 2) | Reduce(b, 2)); break;
      case D3DFMT_A8R3G3B2: Store16(d + 2 * x, (a << 8) | (Reduce(r, 3) << 5) | (Reduce(g, 3) << 2) | Reduce(b, 2)); break;
      case D3DFMT_A8: d[x] = uint8_t(a); break;
      case D3DFMT_L8: d[x] = uint8_t(Luma(c)); break;
      case D3DFMT_A8L8:
        d[2 * x] = uint8_t(Luma(c));
        d[2 * x + 1] = uint8_t(a);
        break;
      case D3DFMT_A4L4: d[x] = uint8_t((Reduce(a, 4) << 4) | Reduce(Luma(c), 4)); break;
      case D3DFMT_P8: d[x] = uint8_t(NearestPaletteIndex(c, palette)); break;
      case D3DFMT_A8P8:
        d[2 * x] = uint8_t(NearestPaletteIndex(c | 0xFF000000u, palette));
        d[2 * x + 1] = uint8_t(a);
        break;
      default: break;
    }
  }
}

namespace {

uint32_t Color565ToArgb(uint32_t v) {
  return Argb(255, Expand(v >> 11, 5), Expand((v >> 5) & 63, 6), Expand(v & 31, 5));
}
uint16_t ArgbTo565(uint32_t c) {
  return uint16_t((Reduce((c >> 16) & 255, 5) << 11) | (Reduce((c >> 8) & 255, 6) << 5) | Reduce(c & 255, 5));
}
uint32_t Mix(uint32_t a, uint32_t b, int wa, int wb, int div) {
  uint32_t out = 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    uint32_t v = (((a >> s) & 255) * wa + ((b >> s) & 255) * wb + div / 2) / div;
    out |= v << s;
  }
  return out;
}

// The four colours of a colour block's end points. DXT1 blocks whose first
// end point is not above the second have three colours and transparent black;
// the colour blocks of DXT2 to DXT5 always have four.
void BlockPalette(uint32_t c0, uint32_t c1, bool fourColours, uint32_t colors[4]) {
  colors[0] = Color565ToArgb(c0);
  colors[1] = Color565ToArgb(c1);
  if (fourColours) {
    colors[2] = Mix(colors[0], colors[1], 2, 1, 3);
    colors[3] = Mix(colors[0], colors[1], 1, 2, 3);
  } else {
    colors[2] = Mix(colors[0], colors[1], 1, 1, 2);
    colors[3] = 0;
  }
}

void DecodeColorBlock(const uint8_t* p, uint32_t out[16], bool allowTransparent) {
  uint32_t c0 = Load16(p), c1 = Load16(p + 2);
  uint32_t colors[4];
  BlockPalette(c0, c1, c0 > c1 || !allowTransparent, colors);
  uint32_t bits = Load32(p + 4);
  for (int i = 0; i < 16; ++i) out[i] = colors[(bits >> (2 * i)) & 3];
}

// Squared distance of two colours; 16 texels' worth stays far below 2^31.
int ColorDistance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s = 0; s < 24; s += 8) {
    int x = int((a >> s) & 255) - int((b >> s) & 255);
    d += x * x;
  }
  return d;
}

// One choice of end points for a colour block: the end points as stored, the
// index of each texel and the squared error of the opaque texels.
struct ColorFit {
  uint16_t e0 = 0, e1 = 0;
  uint32_t bits = 0;
  int error = -1;
  bool fourColours = true;
};

// What a colour block holds: its texels, which of them are opaque, and how
// its end points must be ordered.
struct ColorBlock {
  const uint32_t* texels;
  bool opaque[16];
  bool dxt1;          // the order of the end points selects the mode
  bool threeColours;  // DXT1 with transparent texels: three colours and transparent black
};

// Orders the end points for the block's mode and puts every opaque texel on
// its nearest palette colour (every other texel on transparent black).
ColorFit Fit(const ColorBlock& block, uint16_t a, uint16_t b) {
  ColorFit f;
  if (block.threeColours ? a > b : a < b) std::swap(a, b);
  f.e0 = a;
  f.e1 = b;
  // A DXT1 block with equal end points decodes as three colours; its entry 3
  // is transparent and never given to an opaque texel.
  f.fourColours = !block.dxt1 || a > b;
  uint32_t colors[4];
  BlockPalette(a, b, f.fourColours, colors);
  int candidates = f.fourColours ? 4 : 3;
  f.error = 0;
  for (int i = 0; i < 16; ++i) {
    int best = 3;
    if (block.opaque[i]) {
      int bestDistance = ColorDistance(block.texels[i], colors[0]);
      best = 0;
      for (int k = 1; k < candidates; ++k) {
        int d = ColorDistance(block.texels[i], colors[k]);
        if (d < bestDistance) {
          bestDistance = d;
          best = k;
        }
      }
      f.error += bestDistance;
    }
    f.bits |= uint32_t(best) << (2 * i);
  }
  return f;
}

uint16_t QuantizeTo565(const float c[3]) {
  auto q = [](float v, float max) { return uint32_t(std::clamp(v, 0.f, 255.f) * max / 255.f + 0.5f); };
  return uint16_t(q(c[0], 31) << 11 | q(c[1], 63) << 5 | q(c[2], 31));
}

// The end points that fit the texels' present palette choices best in the
// least-squares sense: each opaque texel is a known mix w * a + (1 - w) * b
// of the two end points a and b. False when the choices do not fix both.
bool LeastSquaresEndPoints(const ColorBlock& block, const ColorFit& f, float a[3], float b[3]) {
  static constexpr float kFour[4] = {1.f, 0.f, 2.f / 3.f, 1.f / 3.f};
  static constexpr float kThree[4] = {1.f, 0.f, 0.5f, 0.f};
  const float* weight = f.fourColours ? kFour : kThree;
  float aa = 0, bb = 0, ab = 0, ax[3] = {0, 0, 0}, bx[3] = {0, 0, 0};
  for (int i = 0; i < 16; ++i) {
    if (!block.opaque[i]) continue;
    float w = weight[(f.bits >> (2 * i)) & 3], v = 1.f - w;
    aa += w * w;
    bb += v * v;
    ab += w * v;
    for (int k = 0; k < 3; ++k) {
      float x = float((block.texels[i] >> (16 - 8 * k)) & 255);
      ax[k] += w * x;
      bx[k] += v * x;
    }
  }
  float det = aa * bb - ab * ab;
  if (std::fabs(det) < 1e-6f) return false;
  for (int k = 0; k < 3; ++k) {
    a[k] = (ax[k] * bb - bx[k] * ab) / det;
    b[k] = (bx[k] * aa - ax[k] * ab) / det;
  }
  return true;
}

// The fit of two end points, then of the least-squares end points of its
// palette choices for as long as the error falls.
ColorFit RefinedFit(const ColorBlock& block, uint16_t a, uint16_t b) {
  ColorFit best = Fit(block, a, b);
  for (int round = 0; round < 4 && best.error > 0; ++round) {
    float ea[3], eb[3];
    if (!LeastSquaresEndPoints(block, best, ea, eb)) break;
    ColorFit refined = Fit(block, QuantizeTo565(ea), QuantizeTo565(eb));
    if (refined.error >= best.error) break;
    best = refined;
  }
  return best;
}

// Chooses end points from the block's own colours: the two texels furthest
// apart along the principal axis of the opaque texels' colours, then the
// least-squares end points of the palette choices those give, kept while the
// error falls. Transparent texels of a DXT1 block take the transparent entry
// of the three-colour mode.
void EncodeColorBlock(const uint32_t in[16], uint8_t* p, bool dxt1) {
  ColorBlock block{in, {}, dxt1, false};
  float mean[3] = {0, 0, 0};
  int opaque = 0;
  for (int i = 0; i < 16; ++i) {
    block.opaque[i] = !dxt1 || (in[i] >> 24) >= 128;
    if (!block.opaque[i]) {
      block.threeColours = true;
      continue;
    }
    ++opaque;
    for (int k = 0; k < 3; ++k) mean[k] += float((in[i] >> (16 - 8 * k)) & 255);
  }
  if (opaque == 0) {  // all transparent: equal end points, every index 3
    Store16(p, 0);
    Store16(p + 2, 0);
    Store32(p + 4, 0xFFFFFFFFu);
    return;
  }
  for (float& m : mean) m /= float(opaque);
  // Covariance of the opaque colours (rr, rg, rb, gg, gb, bb).
  float cov[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 16; ++i) {
    if (!block.opaque[i]) continue;
    float d[3];
    for (int k = 0; k < 3; ++k) d[k] = float((in[i] >> (16 - 8 * k)) & 255) - mean[k];
    cov[0] += d[0] * d[0];
    cov[1] += d[0] * d[1];
    cov[2] += d[0] * d[2];
    cov[3] += d[1] * d[1];
    cov[4] += d[1] * d[2];
    cov[5] += d[2] * d[2];
  }
  // The principal axis by power iteration, starting from the covariance row
  // of the channel that varies most: unlike the variances alone, it points
  // along the colours' spread when two channels change against each other.
  int widest = cov[0] >= cov[3] && cov[0] >= cov[5] ? 0 : cov[3] >= cov[5] ? 1 : 2;
  static constexpr int kRow[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
  float axis[3] = {cov[kRow[widest][0]], cov[kRow[widest][1]], cov[kRow[widest][2]]};
  for (int iteration = 0; iteration < 8; ++iteration) {
    float next[3] = {cov[0] * axis[0] + cov[1] * axis[1] + cov[2] * axis[2],
                     cov[1] * axis[0] + cov[3] * axis[1] + cov[4] * axis[2],
                     cov[2] * axis[0] + cov[4] * axis[1] + cov[5] * axis[2]};
    float largest = std::max({std::fabs(next[0]), std::fabs(next[1]), std::fabs(next[2])});
    if (largest <= 0.f) break;
    for (int k = 0; k < 3; ++k) axis[k] = next[k] / largest;
  }
  int lo = -1, hi = -1;
  float loDot = 0, hiDot = 0;
  for (int i = 0; i < 16; ++i) {
    if (!block.opaque[i]) continue;
    float dot = 0;
    for (int k = 0; k < 3; ++k) dot += float((in[i] >> (16 - 8 * k)) & 255) * axis[k];
    if (lo < 0 || dot < loDot) {
      lo = i;
      loDot = dot;
    }
    if (hi < 0 || dot > hiDot) {
      hi = i;
      hiDot = dot;
    }
  }
  ColorFit best = RefinedFit(block, ArgbTo565(in[hi]), ArgbTo565(in[lo]));
  Store16(p, best.e0);
  Store16(p + 2, best.e1);
  Store32(p + 4, best.bits);
}

}  // namespace

void DecodeDxtBlock(D3DFORMAT format, const uint8_t* block, uint32_t out[16]) {
  if (format == D3DFMT_DXT1) {
    DecodeColorBlock(block, out, true);
    return;
  }
  DecodeColorBlock(block + 8, out, false);
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
    for (int i = 0; i < 16; ++i) {
      uint32_t a4 = (block[i / 2] >> ((i & 1) * 4)) & 15;
      out[i] = (out[i] & 0xFFFFFF) | (Expand(a4, 4) << 24);
    }
    return;
  }
  uint32_t a0 = block[0], a1 = block[1];
  uint32_t alphas[8] = {a0, a1};
  if (a0 > a1) {
    for (int k = 1; k <= 6; ++k) alphas[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7;
  } else {
    for (int k = 1; k <= 4; ++k) alphas[k + 1] = ((5 - k) * a0 + k * a1 + 2) / 5;
    alphas[6] = 0;
    alphas[7] = 255;
  }
  uint64_t bits = 0;
  for (int k = 0; k < 6; ++k) bits |= uint64_t(block[2 + k]) << (8 * k);
  for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0xFFFFFF) | (alphas[(bits >> (3 * i)) & 7] << 24);
}

void EncodeDxtBlock(D3DFORMAT format, const uint32_t in[16], uint8_t* block) {
  if (format == D3DFMT_DXT1) {
    EncodeColorBlock(in, block, true);
    return;
  }
  EncodeColorBlock(in, block + 8, false);
  if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) {
    std::memset(block, 0, 8);
    for (int i = 0; i < 16; ++i) block[i / 2] |= uint8_t(Reduce(in[i] >> 24, 4) << ((i & 1) * 4));
    return;
  }
  uint32_t lo = 255, hi = 0;
  for (int i = 0; i < 16; ++i) {
    lo = std::min(lo, in[i] >> 24);
    hi = std::max(hi, in[i] >> 24);
  }
  // Eight-value mode with a0 > a1; a flat block keeps a0 == a1 (all index 0).
  block[0] = uint8_t(hi);
  block[1] = uint8_t(lo);
  uint32_t alphas[8] = {hi, lo};
  for (int k = 1; k <= 6; ++k) alphas[k + 1] = ((7 - k) * hi + k * lo + 3) / 7;
  uint64_t bits = 0;
  if (hi != lo) {
    for (int i = 0; i < 16; ++i) {
      uint32_t a = in[i] >> 24;
      int best = 0;
      uint32_t bestD = 1000;
      for (int k = 0; k < 8; ++k) {
        uint32_t d = a > alphas[k] ? a - alphas[k] : alphas[k] - a;
        if (d < bestD) {
          bestD = d;
          best = k;
        }
      }
      bits |= uint64_t(best) << (3 * i);
    }
  }
  for (int k = 0; k < 6; ++k) block[2 + k] = uint8_t(bits >> (8 * k));
}

void ConvertImage(D3DFORMAT srcFormat, const uint8_t* src, size_t srcPitch, const uint32_t* srcPalette,
                  D3DFORMAT dstFormat, uint8_t* dst, size_t dstPitch, const uint32_t* dstPalette, int width,
                  int height) {
  if (width <= 0 || height <= 0) return;
  if (srcFormat == dstFormat && !GetFormatInfo(srcFormat).paletted) {
    size_t row = RowPitch(srcFormat, width);
    for (int y = 0; y < StorageRows(srcFormat, height); ++y) std::memcpy(dst + y * dstPitch, src + y * srcPitch, row);
    return;
  }
  // Decode into an ARGB image, then encode it.
  std::vector<uint32_t> argb(size_t(width) * height);
  FormatInfo si = GetFormatInfo(srcFormat);
  if (si.blockCompressed) {
    uint32_t px[16];
    for (int by = 0; by < (height + 3) / 4; ++by)
      for (int bx = 0; bx < (width + 3) / 4; ++bx) {
        DecodeDxtBlock(srcFormat, src + by * srcPitch + bx * (si.bitsPerPixel == 4 ? 8 : 16), px);
        for (int i = 0; i < 16; ++i) {
          int x = bx * 4 + (i & 3), y = by * 4 + i / 4;
          if (x < width && y < height) argb[size_t(y) * width + x] = px[i];
        }
      }
  } else {
    for (int y = 0; y < height; ++y) RowToArgb(srcFormat, src + y * srcPitch, width, &argb[size_t(y) * width], srcPalette);
  }
  FormatInfo di = GetFormatInfo(dstFormat);
  if (di.blockCompressed) {
    uint32_t px[16];
    for (int by = 0; by < (height + 3) / 4; ++by)
      for (int bx = 0; bx < (width + 3) / 4; ++bx) {
        for (int i = 0; i < 16; ++i) {
          int x = std::min(bx * 4 + (i & 3), width - 1), y = std::min(by * 4 + i / 4, height - 1);
          px[i] = argb[size_t(y) * width + x];
        }
        EncodeDxtBlock(dstFormat, px, dst + by * dstPitch + bx * (di.bitsPerPixel == 4 ? 8 : 16));
      }
  } else {
    for (int y = 0; y < height; ++y) ArgbToRow(dstFormat, &argb[size_t(y) * width], width, dst + y * dstPitch, dstPalette);
  }
}

}  // namespace plat::gfx
