// Text for the canvas: one of the program's faces (platform/gfx/font_match.h)
// found for a logical font and rendered by FreeType, glyph by glyph, into
// coverage maps. When no font can be found, text measures as fixed-width
// cells and draws nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/winuser_defs.h"

namespace plat::win {

struct Glyph {
  int width = 0;
  int height = 0;
  int left = 0;     // from the pen position to the first column
  int top = 0;      // from the baseline up to the first row
  int advance = 0;  // pixels
  std::vector<uint8_t> coverage;
};

// The file of the program's faces for a face name ("sans-serif" and
// "monospace" too); empty when none.
std::string FindFontFile(const char* family);
// Whether a logical font asks for fixed-width glyphs: the fixed system face
// ("Fixedsys"), "Courier", "Courier New", or the modern family.
bool IsFixedPitchFace(const LOGFONTA& lf);

class FontRaster {
 public:
  explicit FontRaster(const LOGFONTA& lf);
  ~FontRaster();
  FontRaster(const FontRaster&) = delete;
  FontRaster& operator=(const FontRaster&) = delete;

  const Glyph& GlyphFor(char32_t c);
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int Height() const { return ascent_ + descent_; }
  int AverageWidth() const { return averageWidth_; }
  bool HasFace() const { return face_ != nullptr; }

 private:
  void* face_ = nullptr;  // FT_Face
  int ascent_ = 0;
  int descent_ = 0;
  int averageWidth_ = 0;
  bool bold_ = false;
  std::map<char32_t, Glyph> cache_;
};

}  // namespace plat::win
