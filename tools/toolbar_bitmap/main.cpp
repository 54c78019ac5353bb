// toolbar-bitmap FILE: draws the map editor's toolbar strip, 27 images of
// 16 x 15 pixels side by side, and writes it as a 24-bit BMP file. Each
// image is a bevelled tile in its group's colour with a two-letter label in
// a 3 x 5 pixel font: file commands grey, undo green, placing modes blue,
// kinds ochre, tactic and group violet, type stepping and options teal.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kImageWidth = 16;
constexpr int kImageHeight = 15;
constexpr int kImages = 27;

// The 3 x 5 glyphs: five rows of three bits, the high bit on the left.
struct GLYPH {
  char c;
  uint8_t rows[5];
};
constexpr GLYPH kFont[] = {
    {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}}, {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},
    {'E', {7, 4, 6, 4, 7}}, {'G', {3, 4, 5, 5, 3}}, {'I', {7, 2, 2, 2, 7}}, {'L', {4, 4, 4, 4, 7}},
    {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}}, {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},
    {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'U', {5, 5, 5, 5, 7}},
    {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}}, {'Z', {7, 1, 2, 4, 7}},
    {'0', {2, 5, 5, 5, 2}}, {'+', {0, 2, 7, 2, 0}}, {'-', {0, 0, 7, 0, 0}}, {'<', {1, 2, 4, 2, 1}},
    {'>', {4, 2, 1, 2, 4}}, {'#', {5, 7, 5, 7, 5}}, {'.', {0, 0, 0, 0, 2}}, {' ', {0, 0, 0, 0, 0}},
};

struct RGB {
  uint8_t r, g, b;
};
constexpr RGB kFile{150, 150, 150}, kUndo{70, 150, 70}, kMode{70, 110, 190}, kKind{190, 150, 60},
    kTactic{140, 90, 170}, kStep{50, 150, 150};

// The images in toolbar order: label and colour.
struct IMAGE {
  const char* label;
  RGB colour;
};
constexpr IMAGE kButtons[kImages] = {
    {"MP", kFile},   {"OP", kFile},   {"SV", kFile},   {"<.", kUndo},   {".>", kUndo},   {"##", kMode},
    {"OD", kMode},   {"DX", kMode},   {"G0", kMode},   {"AB", kMode},   {"RD", kMode},   {"AL", kKind},
    {"DU", kKind},   {"TE", kKind},   {"OB", kKind},   {"UT", kKind},   {"AV", kKind},   {"RW", kKind},
    {"ME", kKind},   {"RG", kKind},   {"TA", kTactic}, {"GR", kTactic}, {"PR", kTactic}, {" -", kStep},
    {" +", kStep},   {"OT", kStep},   {"CP", kStep},
};

// The program's icon: one tile of 32 x 32 pixels with "GW" on it.
constexpr int kIconSize = 32;
constexpr RGB kIcon{60, 110, 90};

class STRIP {
 public:
  STRIP(int width, int height) : width_(width), height_(height), pixels_(size_t(width * height)) {}
  void Set(int x, int y, RGB c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[size_t(y * width_ + x)] = c;
  }
  // One tile of w x h at x0: a bevel (light top-left, dark bottom-right)
  // around its colour.
  void Tile(int x0, int w, int h, RGB c) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        RGB p = c;
        if (x == 0 || y == 0) p = RGB{uint8_t(c.r / 2 + 127), uint8_t(c.g / 2 + 127), uint8_t(c.b / 2 + 127)};
        if (x == w - 1 || y == h - 1) p = RGB{uint8_t(c.r / 3), uint8_t(c.g / 3), uint8_t(c.b / 3)};
        Set(x0 + x, y, p);
      }
  }
  // A glyph scaled by `scale`, its top-left corner at (x, y).
  void Glyph(int x, int y, char ch, RGB ink, int scale = 2) {
    for (const GLYPH& g : kFont) {
      if (g.c != ch) continue;
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (g.rows[row] & (4 >> col))
            for (int d = 0; d < scale * scale; ++d) Set(x + scale * col + d % scale, y + scale * row + d / scale, ink);
      return;
    }
  }
  bool WriteBmp(const char* path) const {
    const int width = width_, height = height_;
    const int rowBytes = (width * 3 + 3) & ~3;
    const uint32_t dataBytes = uint32_t(rowBytes * height);
    std::vector<uint8_t> out;
    auto u16 = [&out](uint32_t v) {
      out.push_back(uint8_t(v));
      out.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&u16](uint32_t v) {
      u16(v & 0xFFFF);
      u16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    u32(14 + 40 + dataBytes);
    u32(0);
    u32(14 + 40);
    u32(40);
    u32(uint32_t(width));
    u32(uint32_t(height));
    u16(1);
    u16(24);
    u32(0);
    u32(dataBytes);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    // Rows bottom to top, blue green red.
    for (int y = height - 1; y >= 0; --y) {
      const size_t start = out.size();
      for (int x = 0; x < width; ++x) {
        const RGB& p = pixels_[size_t(y * width + x)];
        out.push_back(p.b);
        out.push_back(p.g);
        out.push_back(p.r);
      }
      while (out.size() - start < size_t(rowBytes)) out.push_back(0);
    }
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
  }

 private:
  int width_;
  int height_;
  std::vector<RGB> pixels_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: toolbar-bitmap FILE.bmp [ICON.bmp]\n");
    return 2;
  }
  STRIP strip(kImageWidth * kImages, kImageHeight);
  for (int i = 0; i < kImages; ++i) {
    strip.Tile(i * kImageWidth, kImageWidth, kImageHeight, kButtons[i].colour);
    const int x0 = i * kImageWidth + 1;  // two glyphs of 6 pixels: 1..6 and 8..13
    strip.Glyph(x0, 2, kButtons[i].label[0], RGB{255, 255, 255});
    strip.Glyph(x0 + 7, 2, kButtons[i].label[1], RGB{255, 255, 255});
  }
  if (!strip.WriteBmp(argv[1])) {
    std::fprintf(stderr, "toolbar-bitmap: cannot write %s\n", argv[1]);
    return 1;
  }
  if (argc == 3) {
    // Two glyphs of 9 x 15 pixels, centred.
    STRIP icon(kIconSize, kIconSize);
    icon.Tile(0, kIconSize, kIconSize, kIcon);
    icon.Glyph(6, 8, 'G', RGB{255, 255, 255}, 3);
    icon.Glyph(17, 8, 'W', RGB{255, 255, 255}, 3);
    if (!icon.WriteBmp(argv[2])) {
      std::fprintf(stderr, "toolbar-bitmap: cannot write %s\n", argv[2]);
      return 1;
    }
  }
  return 0;
}
