// DXT blocks: the encoder keeps the colours of a block (checked against a
// decoder and a reference encoder written here from the format's definition),
// DXT sources load into DXT surfaces block for block, and a write into part
// of a DXT surface re-encodes only the blocks it touches.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gfx/d3dx9.h"
#include "platform/gfx/pixel_format.h"
#include "tests/gfx/gfx_fixture.h"

namespace gfxtest {
namespace {

using plat::gfx::DecodeDxtBlock;
using plat::gfx::EncodeDxtBlock;

// ---- the format's definition, written out independently of the layer

struct Rgb {
  int r, g, b;
};

Rgb From565(uint16_t v) {
  int r = v >> 11, g = (v >> 5) & 63, b = v & 31;
  return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

uint16_t To565(Rgb c) {
  auto q = [](int v, int max) { return int(std::lround(v * max / 255.0)); };
  return uint16_t(q(c.r, 31) << 11 | q(c.g, 63) << 5 | q(c.b, 31));
}

Rgb Blend(Rgb a, Rgb b, int wa, int wb) {
  int d = wa + wb;
  return {(a.r * wa + b.r * wb + d / 2) / d, (a.g * wa + b.g * wb + d / 2) / d, (a.b * wa + b.b * wb + d / 2) / d};
}

// The four colours of a colour block; `transparent` marks entry 3 of the
// three-colour mode (colour 0 not above colour 1), which DXT1 alone has.
void Palette(uint16_t c0, uint16_t c1, bool dxt1, Rgb out[4], bool& transparent) {
  out[0] = From565(c0);
  out[1] = From565(c1);
  transparent = dxt1 && c0 <= c1;
  if (c0 > c1 || !dxt1) {
    out[2] = Blend(out[0], out[1], 2, 1);
    out[3] = Blend(out[0], out[1], 1, 2);
  } else {
    out[2] = Blend(out[0], out[1], 1, 1);
    out[3] = {0, 0, 0};
  }
}

// Decodes a DXT1 block into ARGB.
void ReferenceDecodeDxt1(const uint8_t* b, uint32_t out[16]) {
  uint16_t c0 = uint16_t(b[0] | b[1] << 8), c1 = uint16_t(b[2] | b[3] << 8);
  Rgb pal[4];
  bool transparent = false;
  Palette(c0, c1, true, pal, transparent);
  uint32_t bits = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
  for (int i = 0; i < 16; ++i) {
    int k = (bits >> (2 * i)) & 3;
    uint32_t a = transparent && k == 3 ? 0 : 255;
    out[i] = a == 0 ? 0 : a << 24 | uint32_t(pal[k].r) << 16 | uint32_t(pal[k].g) << 8 | uint32_t(pal[k].b);
  }
}

int Distance(Rgb a, uint32_t c) {
  int dr = a.r - int((c >> 16) & 255), dg = a.g - int((c >> 8) & 255), db = a.b - int(c & 255);
  return dr * dr + dg * dg + db * db;
}

// A reference encoder for opaque blocks: every pair of the block's own
// colours (in 5:6:5) as end points, each texel on its nearest palette entry,
// the pair with the least squared error wins.
void ReferenceEncodeDxt1(const uint32_t in[16], uint8_t* b) {
  std::vector<uint16_t> colours;
  for (int i = 0; i < 16; ++i)
    colours.push_back(To565({int((in[i] >> 16) & 255), int((in[i] >> 8) & 255), int(in[i] & 255)}));
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  long best = -1;
  for (size_t i = 0; i < colours.size(); ++i)
    for (size_t j = 0; j <= i; ++j) {
      uint16_t c0 = colours[i], c1 = colours[j];  // c0 >= c1: four colours, unless equal
      Rgb pal[4];
      bool transparent = false;
      Palette(c0, c1, true, pal, transparent);
      int usable = c0 > c1 ? 4 : 1;
      long error = 0;
      uint32_t bits = 0;
      for (int p = 0; p < 16; ++p) {
        int k = 0;
        for (int q = 1; q < usable; ++q)
          if (Distance(pal[q], in[p]) < Distance(pal[k], in[p])) k = q;
        error += Distance(pal[k], in[p]);
        bits |= uint32_t(k) << (2 * p);
      }
      if (best < 0 || error < best) {
        best = error;
        b[0] = uint8_t(c0);
        b[1] = uint8_t(c0 >> 8);
        b[2] = uint8_t(c1);
        b[3] = uint8_t(c1 >> 8);
        for (int k = 0; k < 4; ++k) b[4 + k] = uint8_t(bits >> (8 * k));
      }
    }
}

// Mean absolute difference per colour channel.
double MeanError(const uint32_t a[16], const uint32_t b[16]) {
  double sum = 0;
  for (int i = 0; i < 16; ++i)
    for (int s = 0; s < 24; s += 8) sum += std::abs(int((a[i] >> s) & 255) - int((b[i] >> s) & 255));
  return sum / 48.0;
}

// Blocks of photographic shape: a smooth ramp across the block in a random
// direction, between two related colours, with a little grain.
struct BlockMaker {
  uint32_t seed = 2024;
  int Next(int n) {
    seed = seed * 214013u + 2531011u;
    return int((seed >> 16) & 0x7FFF) % n;
  }
  void Make(uint32_t out[16]) {
    int base[3] = {Next(256), Next(256), Next(256)};
    int delta[3] = {Next(121) - 60, Next(121) - 60, Next(121) - 60};
    double angle = Next(360) * 3.14159265 / 180;
    for (int i = 0; i < 16; ++i) {
      double t = ((i % 4) * std::cos(angle) + (i / 4) * std::sin(angle)) / 4.25;
      uint32_t c = 0xFF000000u;
      for (int k = 0; k < 3; ++k) {
        int v = int(std::lround(base[k] + delta[k] * t)) + Next(9) - 4;
        c |= uint32_t(std::clamp(v, 0, 255)) << (16 - 8 * k);
      }
      out[i] = c;
    }
  }
};

// ---- the encoder

TEST(DxtEncoder, TwoColourBlocksRoundTripInEveryFormat) {
  // Colours that 5:6:5 holds exactly, in different layouts over the block.
  const uint32_t pairs[][2] = {{0xFFFF0000, 0xFF0000FF}, {0xFF000000, 0xFFFFFFFF}, {0xFF00FF00, 0xFFFF00FF},
                               {0xFF844108, 0xFF84C308}, {0xFF080C10, 0xFFF7F3EF}};
  const char* layouts[] = {"halves", "checker", "one texel", "diagonal"};
  auto second = [](int layout, int i) {
    switch (layout) {
      case 0: return i < 8;
      case 1: return ((i % 4) + (i / 4)) % 2 == 1;
      case 2: return i == 5;
      default: return i % 4 == i / 4;
    }
  };
  for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5})
    for (const auto& pair : pairs)
      for (int layout = 0; layout < 4; ++layout)
        for (bool holes : {false, true}) {
          uint32_t in[16], out[16], expected[16];
          for (int i = 0; i < 16; ++i) {
            in[i] = expected[i] = pair[second(layout, i) ? 1 : 0];
            if (holes && (i == 15 || i == 10)) {  // transparent texels; DXT1 makes them transparent black
              in[i] &= 0x00FFFFFF;
              expected[i] = f == D3DFMT_DXT1 ? 0 : in[i];
            }
          }
          uint8_t block[16];
          EncodeDxtBlock(f, in, block);
          DecodeDxtBlock(f, block, out);
          for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(Near(out[i], expected[i], 1)) << "format " << f << ", colours " << std::hex << pair[0] << "/"
                                                << pair[1] << ", " << layouts[layout] << (holes ? ", holes" : "")
                                                << ", texel " << std::dec << i;
          if (f == D3DFMT_DXT1) {
            uint32_t reference[16];
            ReferenceDecodeDxt1(block, reference);
            for (int i = 0; i < 16; ++i) EXPECT_EQ(reference[i], out[i]) << "texel " << i;
          }
        }
}

TEST(DxtEncoder, PhotographicBlocksStayNearAReferenceEncoder) {
  BlockMaker maker;
  double ours = 0, reference = 0;
  constexpr int kBlocks = 1500;
  for (int n = 0; n < kBlocks; ++n) {
    uint32_t in[16], a[16], b[16];
    maker.Make(in);
    uint8_t mine[8], theirs[8];
    EncodeDxtBlock(D3DFMT_DXT1, in, mine);
    ReferenceEncodeDxt1(in, theirs);
    ReferenceDecodeDxt1(mine, a);
    ReferenceDecodeDxt1(theirs, b);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(a[i] >> 24, 255u) << "an opaque block stays opaque";
    ours += MeanError(in, a);
    reference += MeanError(in, b);
  }
  ours /= kBlocks;
  reference /= kBlocks;
  // Least squares over the palette choices does at least as well as the best
  // pair of the block's own colours, give or take rounding to 5:6:5.
  EXPECT_LE(ours, reference * 1.05) << "mean error per channel: ours " << ours << ", reference " << reference;
  EXPECT_LT(ours, 3.0);
}

TEST(DxtEncoder, TransparentTexelsOfDxt1BecomeTheTransparentEntry) {
  BlockMaker maker;
  for (int n = 0; n < 200; ++n) {
    uint32_t in[16], out[16];
    maker.Make(in);
    for (int i = 0; i < 16; ++i)
      if (maker.Next(3) == 0) in[i] &= 0x00FFFFFF;
    uint8_t block[8];
    EncodeDxtBlock(D3DFMT_DXT1, in, block);
    ReferenceDecodeDxt1(block, out);
    for (int i = 0; i < 16; ++i) {
      if ((in[i] >> 24) == 0) {
        EXPECT_EQ(out[i], 0u) << "block " << n << " texel " << i;
      } else {
        EXPECT_EQ(out[i] >> 24, 255u) << "block " << n << " texel " << i;
        EXPECT_TRUE(Near(out[i] | 0xFF000000u, in[i], 24)) << "block " << n << " texel " << i;
      }
    }
  }
}

// ---- loads into DXT surfaces

class DxtSurfaces : public DeviceTest {
 protected:
  // A managed DXT1 texture of w x h loaded from DXT1 bytes (rows of blocks)
  // with the given colour key; its level in `level_`.
  IDirect3DTexture9* LoadDxt1(const std::vector<uint8_t>& source, int w, int h, D3DCOLOR key) {
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(device_->CreateTexture(UINT(w), UINT(h), 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    if (!tex) return nullptr;
    tex->GetSurfaceLevel(0, &level_);
    RECT all{0, 0, w, h};
    EXPECT_EQ(D3DXLoadSurfaceFromMemory(level_, nullptr, &all, source.data(), D3DFMT_DXT1, UINT(w * 2), nullptr, &all,
                                        D3DX_FILTER_NONE, key),
              D3D_OK);
    return tex;
  }
  void TearDown() override {
    if (level_) level_->Release();
    DeviceTest::TearDown();
  }
  IDirect3DSurface9* level_ = nullptr;
};

// A w x h DXT1 picture of random blocks, in rows of blocks: every other block
// in the three-colour mode (colour 0 not above colour 1). No encoder makes
// such bit patterns again from the decoded texels, so only a copy keeps them.
// End points are never 0, so that no texel decodes to opaque black.
std::vector<uint8_t> Dxt1Picture(int w, int h) {
  BlockMaker maker;
  std::vector<uint8_t> bytes;
  for (int b = 0; b < (w / 4) * (h / 4); ++b) {
    uint16_t c0 = uint16_t(maker.Next(0x8000) * 2 + 1), c1 = uint16_t(maker.Next(0x8000) * 2 + 1);
    if ((c0 > c1) == (b % 2 == 1)) std::swap(c0, c1);
    uint8_t block[8] = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8)};
    for (int k = 4; k < 8; ++k) block[k] = uint8_t(maker.Next(256));
    bytes.insert(bytes.end(), block, block + 8);
  }
  return bytes;
}

std::vector<uint8_t> LevelBytes(IDirect3DTexture9* tex, int w, int h) {
  std::vector<uint8_t> out;
  D3DLOCKED_RECT lr;
  if (tex->LockRect(0, &lr, nullptr, D3DLOCK_READONLY) != D3D_OK) return out;
  for (int row = 0; row < h / 4; ++row) {
    const uint8_t* p = static_cast<const uint8_t*>(lr.pBits) + row * lr.Pitch;
    out.insert(out.end(), p, p + (w / 4) * 8);
  }
  tex->UnlockRect(0);
  return out;
}

TEST_F(DxtSurfaces, Dxt1SourceLoadsIntoADxt1TextureBitForBit) {
  constexpr int kW = 16, kH = 8;
  std::vector<uint8_t> source = Dxt1Picture(kW, kH);
  IDirect3DTexture9* tex = LoadDxt1(source, kW, kH, 0);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(LevelBytes(tex, kW, kH), source);

  // Surface to surface, one block-aligned rectangle to another place.
  IDirect3DTexture9* copy = nullptr;
  ASSERT_EQ(device_->CreateTexture(kW, kH, 1, 0, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
  IDirect3DSurface9* copyLevel = nullptr;
  copy->GetSurfaceLevel(0, &copyLevel);
  RECT from{4, 0, 12, 4}, to{8, 4, 16, 8};
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(copyLevel, nullptr, &to, level_, nullptr, &from, D3DX_FILTER_NONE, 0), D3D_OK);
  std::vector<uint8_t> copied = LevelBytes(copy, kW, kH);
  // Blocks 1 and 2 of the first row land on blocks 2 and 3 of the second; the rest stays zero.
  std::vector<uint8_t> expected(source.size(), 0);
  std::memcpy(&expected[(4 + 2) * 8], &source[1 * 8], 16);
  EXPECT_EQ(copied, expected);
  copyLevel->Release();
  copy->Release();
  tex->Release();
}

TEST_F(DxtSurfaces, ColourKeyReencodesOnlyTheBlocksWithTheKeyColour) {
  // Loading with opaque black as the key, as opaque DXT1 frames are loaded:
  // the block holding black changes (black turns transparent), the others not.
  constexpr int kW = 8, kH = 4;
  std::vector<uint8_t> source = Dxt1Picture(kW, kH);
  uint32_t black[16];
  for (uint32_t& c : black) c = 0xFF808080;
  black[0] = 0xFF000000;
  EncodeDxtBlock(D3DFMT_DXT1, black, &source[8]);
  IDirect3DTexture9* tex = LoadDxt1(source, kW, kH, 0xFF000000);
  ASSERT_NE(tex, nullptr);
  std::vector<uint8_t> loaded = LevelBytes(tex, kW, kH);
  ASSERT_EQ(loaded.size(), source.size());
  EXPECT_TRUE(std::equal(source.begin(), source.begin() + 8, loaded.begin())) << "a block without black is kept";
  uint32_t px[16];
  ReferenceDecodeDxt1(&loaded[8], px);
  EXPECT_EQ(px[0], 0u) << "black became transparent";
  for (int i = 1; i < 16; ++i) EXPECT_TRUE(Near(px[i], 0xFF808080u, 4)) << "texel " << i;
  tex->Release();
}

TEST_F(DxtSurfaces, PartialWritesReencodeOnlyTheBlocksTheyTouch) {
  constexpr int kW = 16, kH = 16;
  std::vector<uint8_t> source = Dxt1Picture(kW, kH);
  const uint8_t grey[8] = {0x10, 0x84, 0x10, 0x84, 0, 0, 0, 0};  // 0xFF848284 throughout
  std::memcpy(&source[5 * 8], grey, 8);
  IDirect3DTexture9* tex = LoadDxt1(source, kW, kH, 0);
  ASSERT_NE(tex, nullptr);
  // Two red pixels at (5, 5) and (6, 5): inside block (1, 1) alone.
  const uint32_t red[2] = {0xFFFF0000, 0xFFFF0000};
  RECT two{0, 0, 2, 1}, at{5, 5, 7, 6};
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(level_, nullptr, &at, red, D3DFMT_A8R8G8B8, 8, nullptr, &two, D3DX_FILTER_NONE, 0),
            D3D_OK);
  std::vector<uint8_t> after = LevelBytes(tex, kW, kH);
  ASSERT_EQ(after.size(), source.size());
  for (int b = 0; b < 16; ++b) {
    bool same = std::equal(source.begin() + b * 8, source.begin() + b * 8 + 8, after.begin() + b * 8);
    if (b == 5)
      EXPECT_FALSE(same) << "the touched block changed";
    else
      EXPECT_TRUE(same) << "block " << b << " is not touched";
  }
  // The grey block now holds two colours, both kept.
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x)
      EXPECT_TRUE(Near(Pixel(level_, x, y), y == 5 && (x == 5 || x == 6) ? 0xFFFF0000u : 0xFF848284u, 1))
          << x << ", " << y;
  tex->Release();
}

TEST_F(DxtSurfaces, StretchRectIntoADxtSurfaceKeepsTheBlocksItDoesNotReach) {
  constexpr int kW = 16, kH = 16;
  std::vector<uint8_t> source = Dxt1Picture(kW, kH);
  IDirect3DSurface9 *from = nullptr, *to = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(kW, kH, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &from, nullptr), D3D_OK);
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(kW, kH, D3DFMT_DXT1, D3DPOOL_DEFAULT, &to, nullptr), D3D_OK);
  RECT all{0, 0, kW, kH};
  ASSERT_EQ(device_->ColorFill(from, nullptr, 0xFFFF0000), D3D_OK);
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(to, nullptr, &all, source.data(), D3DFMT_DXT1, kW * 2, nullptr, &all,
                                      D3DX_FILTER_NONE, 0),
            D3D_OK);
  RECT part{0, 0, 4, 4}, block{4, 4, 8, 8};
  ASSERT_EQ(device_->StretchRect(from, &part, to, &block, D3DTEXF_NONE), D3D_OK);
  // The bytes of `to`, copied as they are into a lockable texture.
  IDirect3DTexture9* copy = nullptr;
  ASSERT_EQ(device_->CreateTexture(kW, kH, 1, 0, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
  IDirect3DSurface9* copyLevel = nullptr;
  copy->GetSurfaceLevel(0, &copyLevel);
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(copyLevel, nullptr, nullptr, to, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
  std::vector<uint8_t> after = LevelBytes(copy, kW, kH);
  ASSERT_EQ(after.size(), source.size());
  for (int b = 0; b < 16; ++b) {
    if (b == 5) continue;
    EXPECT_TRUE(std::equal(source.begin() + b * 8, source.begin() + b * 8 + 8, after.begin() + b * 8)) << "block " << b;
  }
  EXPECT_TRUE(Near(Pixel(to, 5, 6), 0xFFFF0000u, 1));
  copyLevel->Release();
  copy->Release();
  to->Release();
  from->Release();
}

}  // namespace
}  // namespace gfxtest
