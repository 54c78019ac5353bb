/*
 * Turns a logical font into a FreeType face and its characters into coverage maps. The constructor
 * picks a font file by name, weight, slant and kind, sets the size and takes the line metrics;
 * GlyphFor then renders each character on first request and keeps it in the raster's cache. All
 * rasters share one FreeType library. When the library, the file or the size request fails, the
 * raster keeps no face and measures with widths derived from the height alone.
 */
#include "platform/win/font_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/gfx/font_match.h"
#include "platform/win/gdi.h"
#include "platform/win/window_impl.h"

namespace plat::win {

namespace {

// Started on the first call and shared by every raster. A failed start is remembered as null, so
// it is logged once and not tried again.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) {
      Log("FreeType did not start; text will not be drawn");
      return static_cast<FT_Library>(nullptr);
    }
    return l;
  }();
  return lib;
}

// The face names that stand for a fixed-pitch face.
bool IsFixedFaceName(const std::string& family) {
  return EqualsNoCase(family, "Fixedsys") || EqualsNoCase(family, "Courier") || EqualsNoCase(family, "Courier New");
}

// The font file of the program's faces for a logical font; empty when none.
// A face name the program does not know takes the kind of face the font's
// pitch and family ask for, as the system would.
std::string MatchFile(const LOGFONTA& lf, int* index) {
  // The name may fill the whole array without an ending null, so the length is bounded by the
  // array's size.
  const std::string family(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof(lf.lfFaceName)));
  gfx::FontKind kind = gfx::FontKind::Sans;
  // Fixed pitch is tested first and wins over roman. The mask 0xF0 keeps the family bits and drops
  // the pitch bits below them.
  if (IsFixedPitchFace(lf))
    kind = gfx::FontKind::Mono;
  else if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN)
    kind = gfx::FontKind::Serif;
  const gfx::FontMatch m = gfx::MatchFont(family, lf.lfWeight >= FW_BOLD, lf.lfItalic != 0, kind);
  *index = m.index;
  return m.file;
}

}  // namespace

bool IsFixedPitchFace(const LOGFONTA& lf) {
  const std::string family(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof(lf.lfFaceName)));
  return IsFixedFaceName(family) || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN;
}

std::string FindFontFile(const char* family) {
  LOGFONTA lf;
  std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "%s", family ? family : "");
  int index = 0;
  return MatchFile(lf, &index);
}

FontRaster::FontRaster(const LOGFONTA& lf) {
  bold_ = lf.lfWeight >= FW_BOLD;
  // Height 0 asks for a default size, here a character height of 13 pixels.
  int height = lf.lfHeight == 0 ? -13 : lf.lfHeight;
  FT_Library lib = Library();
  int index = 0;
  std::string file = lib ? MatchFile(lf, &index) : std::string();
  FT_Face face = nullptr;
  if (!file.empty() && FT_New_Face(lib, file.c_str(), index, &face) == 0) {
    FT_Size_RequestRec req;
    std::memset(&req, 0, sizeof(req));
    // A negative height is the character height (em), a positive one the cell height.
    req.type = height < 0 ? FT_SIZE_REQUEST_TYPE_NOMINAL : FT_SIZE_REQUEST_TYPE_REAL_DIM;
    // FreeType sizes are in 64ths of a pixel: a height of -13 becomes 832. A width of 0 lets it
    // follow from the height.
    req.height = static_cast<FT_Long>(std::abs(height)) * 64;
    req.width = lf.lfWidth > 0 ? static_cast<FT_Long>(lf.lfWidth) * 64 * 2 : 0;
    if (FT_Request_Size(face, &req) == 0) {
      // face_ must be set before GlyphFor is called below, or the average width would be read from
      // the fallback path.
      face_ = face;
      // Rounded up to whole pixels, so that no part of a line is cut: 833 64ths give 14 pixels.
      // FreeType's descender is negative below the baseline, hence the sign change.
      ascent_ = static_cast<int>((face->size->metrics.ascender + 63) / 64);
      descent_ = static_cast<int>((-face->size->metrics.descender + 63) / 64);
      averageWidth_ = std::max(1, static_cast<int>(GlyphFor(U'x').advance));
    } else {
      FT_Done_Face(face);
    }
  }
  // Makes up metrics from the height: 13 gives an ascent of 10, a descent of 3 and a width of 6.
  if (!face_) {
    int h = std::abs(height);
    ascent_ = h * 4 / 5;
    descent_ = h - ascent_;
    averageWidth_ = std::max(1, h / 2);
  }
}

FontRaster::~FontRaster() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

// The reference stays valid as long as the raster lives, because a std::map does not move its
// elements. A character that fails to load is cached too, as an empty glyph with no advance.
const Glyph& FontRaster::GlyphFor(char32_t c) {
  auto it = cache_.find(c);
  if (it != cache_.end()) return it->second;
  Glyph g;
  if (!face_) {
    g.advance = averageWidth_;
    return cache_[c] = g;
  }
  FT_Face face = static_cast<FT_Face>(face_);
  if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) {
    // Thickens the outline by 48 64ths, three quarters of a pixel. It has to happen before
    // rendering, while the glyph is still an outline.
    if (bold_ && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&face->glyph->outline, 48);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
      const FT_Bitmap& bm = face->glyph->bitmap;
      g.width = static_cast<int>(bm.width);
      g.height = static_cast<int>(bm.rows);
      g.left = face->glyph->bitmap_left;
      g.top = face->glyph->bitmap_top;
      g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
      // Copied row by row, since FreeType's rows may be padded (pitch) while coverage holds them
      // without gaps.
      for (int y = 0; y < g.height; ++y)
        std::memcpy(&g.coverage[static_cast<size_t>(y) * static_cast<size_t>(g.width)], bm.buffer + y * bm.pitch,
                    static_cast<size_t>(g.width));
    }
    // Rounded to the nearest pixel: 480 64ths, or 7.5 pixels, give 8.
    g.advance = static_cast<int>((face->glyph->advance.x + 32) / 64);
  }
  return cache_[c] = g;
}

}  // namespace plat::win
