// Fonts: one of the program's faces (font_match.h), glyphs rendered by
// FreeType into an atlas texture, texts drawn as textured quads into the
// current target.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/base/codepage.h"
#include "platform/gfx/d3dx9.h"
#include "platform/gfx/font_match.h"
#include "platform/gfx/gl/gl_device.h"
#include "platform/gfx/gl/gl_shader_text.h"

namespace plat::gfx {

namespace {

// FreeType starts on the first call. The result is kept even when it is null, so after a failed
// start each later Open fails too.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return FT_Library(nullptr);
    return l;
  }();
  return library;
}

constexpr int kAtlasSize = 512;

// Zero w or h means there is nothing to draw, while advance still moves the pen.
struct Glyph {
  int x = 0, y = 0, w = 0, h = 0;  // place in the atlas
  int left = 0, top = 0;           // bearing from the pen position (top above the baseline)
  int advance = 0;
};

// Neither shader text has a version line, and d3d_screen and gw_FragColor are not declared here;
// Draw puts the version line and the helper text in front.
constexpr const char* kFontVertex = R"(
in vec4 gw_Position;
in vec4 gw_Diffuse;
in vec4 gw_TexCoord0;
out vec4 vColor;
out vec2 vUv;
void main() {
  gl_Position = d3d_screen(vec4(gw_Position.xy, 0.0, 1.0));
  vColor = gw_Diffuse;
  vUv = gw_TexCoord0.xy;
}
)";
// The atlas has one channel holding coverage, so only alpha is scaled and the text colour stays as
// given.
constexpr const char* kFontFragment = R"(
uniform sampler2D gw_Atlas;
in vec4 vColor;
in vec2 vUv;
void main() {
  gw_FragColor = vec4(vColor.rgb, vColor.a * texture(gw_Atlas, vUv).r);
}
)";

// DrawTextA has Layout turn bytes into lines of code points, measures them through GetGlyph,
// builds two triangles per visible glyph and hands them to Draw. GetGlyph renders a character on
// first use and keeps the result, so atlas and cache grow as text is measured or drawn.
class GlFont final : public ID3DXFont, public GlDeviceChild {
 public:
  GlFont(GlDevice* device, const LOGFONTA& logFont) : GlDeviceChild(device), logFont_(logFont) { device->AddRef(); }
  ~GlFont() override {
    if (face_) FT_Done_Face(face_);
    if (device_) {
      device_->MakeCurrent();
      FreeGl();
      // Detach clears device_, so the pointer is copied first. Release comes last because it may
      // destroy the device whose context FreeGl has just used.
      IDirect3DDevice9* d = device_;
      Detach();
      d->Release();
    }
  }

  // Must succeed before text is measured or drawn, since GetGlyph loads from face_ and the line
  // metrics are set here.
  bool Open() {
    if (!Library()) return false;
    bool bold = logFont_.lfWeight >= 600;
    bool italic = logFont_.lfItalic != 0;
    // A name that fills the whole array has no terminating zero, hence the bounded length.
    std::string face(logFont_.lfFaceName, strnlen(logFont_.lfFaceName, LF_FACESIZE));
    FontMatch m = MatchFont(face, bold, italic);
    if (m.file.empty() || FT_New_Face(Library(), m.file.c_str(), m.index, &face_) != 0) return false;
    // Weight and slant are imitated only where the matched face lacks them, otherwise they would
    // be applied twice.
    emboldenNeeded_ = bold && !m.bold;
    slantNeeded_ = italic && !m.italic;
    // The size: a negative height is the character height, a positive one
    // the cell height (ascent plus descent); a width asks for that average
    // character width.
    TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    // The design units are a divisor below, so a face that reports none gets a usable value.
    double units = face_->units_per_EM ? face_->units_per_EM : 2048;
    double ascent = os2 ? os2->usWinAscent : face_->ascender;
    // FreeType counts the descender as negative below the baseline; it is negated to agree with
    // usWinDescent.
    double descent = os2 ? os2->usWinDescent : -face_->descender;
    // With 1000 units, ascent 900 and descent 300, a height of 24 gives an em of 24 * 1000 / 1200
    // = 20, hence ascent_ 18, descent_ 6 and a line of 24. A height of -24 gives an em of 24 and a
    // line of 29 + 0 rounding, that is 22 + 8 = 30. Height zero keeps 16.
    double em = 16;
    if (logFont_.lfHeight < 0) em = -logFont_.lfHeight;
    else if (logFont_.lfHeight > 0) em = logFont_.lfHeight * units / std::max(1.0, ascent + descent);
    // The horizontal em differs only when a width is asked for: width 10 with an average of 500 in
    // 1000 units gives 20.
    double emWidth = em;
    if (logFont_.lfWidth != 0 && os2 && os2->xAvgCharWidth > 0)
      emWidth = std::abs(logFont_.lfWidth) * units / os2->xAvgCharWidth;
    // A size rounded to zero would make FreeType take the other dimension instead, so both are
    // kept at one or more.
    FT_Set_Pixel_Sizes(face_, FT_UInt(std::max(1L, std::lround(emWidth))), FT_UInt(std::max(1L, std::lround(em))));
    ascent_ = int(std::ceil(ascent * em / units));
    descent_ = int(std::ceil(descent * em / units));
    lineHeight_ = std::max(1, ascent_ + descent_);
    return true;
  }

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // Runs without MakeCurrent, so the context must already be current. Afterwards device_ is null:
  // DrawTextA returns 0, GetDevice fails and the destructor gives back no device reference.
  void Orphan() override {
    FreeGl();
    Detach();
  }
  HRESULT GetDevice(IDirect3DDevice9** out) override {
    if (!out || !device_) return D3DERR_INVALIDCALL;
    *out = device_;
    device_->AddRef();
    return D3D_OK;
  }
  HRESULT GetLogFont(LOGFONTA* out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = logFont_;
    return D3D_OK;
  }
  HRESULT OnLostDevice() override { return D3D_OK; }
  HRESULT OnResetDevice() override { return D3D_OK; }

  // Returns the height of the laid-out text in pixels, or 0 without text, rectangle or device. A
  // negative count means the text ends at its zero byte.
  INT DrawTextA(const char* text, INT count, RECT* rect, DWORD format, D3DCOLOR color) override {
    if (!text || !rect || !device_) return 0;
    size_t n = count < 0 ? std::strlen(text) : size_t(count);
    std::vector<std::vector<char32_t>> lines = Layout(std::string_view(text, n), format, rect->right - rect->left);
    int height = int(lines.size()) * lineHeight_;
    std::vector<int> widths;
    int maxWidth = 0;
    for (const auto& l : lines) {
      int w = 0;
      // Measuring goes through GetGlyph, so even a DT_CALCRECT call can fill the atlas.
      for (char32_t c : l) w += GetGlyph(c).advance;
      widths.push_back(w);
      maxWidth = std::max(maxWidth, w);
    }
    // Only the rectangle changes here and nothing is drawn. Centred text 30 wide in 0..100 has its
    // middle at 50 and yields 35..65.
    if (format & DT_CALCRECT) {
      if (format & DT_CENTER) {
        int mid = (rect->left + rect->right) / 2;
        rect->left = mid - maxWidth / 2;
        rect->right = rect->left + maxWidth;
      } else if (format & DT_RIGHT) {
        rect->left = rect->right - maxWidth;
      } else {
        rect->right = rect->left + maxWidth;
      }
      rect->bottom = rect->top + height;
      return height;
    }
    if (device_->IsLost()) return height;
    int y = rect->top;
    // Vertical alignment counts for single-line text alone. A height of 20 in 10..50 centres at 10
    // + (40 - 20) / 2 = 20.
    if (format & DT_SINGLELINE) {
      if (format & DT_BOTTOM) y = rect->bottom - height;
      else if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - height) / 2;
    }
    // The field order must match the vertex format named in Draw: 16 bytes of position, 4 of
    // colour and 8 of texture coordinates, 28 together.
    struct V {
      float x, y, z, rhw;
      uint32_t color;
      float u, v;
    };
    std::vector<V> quads;
    for (size_t i = 0; i < lines.size(); ++i, y += lineHeight_) {
      int x = rect->left;
      if (format & DT_RIGHT) x = rect->right - widths[i];
      else if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - widths[i]) / 2;
      for (char32_t c : lines[i]) {
        const Glyph& g = GetGlyph(c);
        if (g.w > 0 && g.h > 0) {
          // The baseline lies at y + ascent_. With y 100, ascent 18 and a glyph top of 12, the
          // quad starts at 106.
          float x0 = float(x + g.left), y0 = float(y + ascent_ - g.top);
          float x1 = x0 + float(g.w), y1 = y0 + float(g.h);
          float u0 = float(g.x) / kAtlasSize, v0 = float(g.y) / kAtlasSize;
          float u1 = float(g.x + g.w) / kAtlasSize, v1 = float(g.y + g.h) / kAtlasSize;
          // The positions move by the device's pixel shift; take it back so
          // that glyph texels land on whole pixels.
          V a{x0 - 0.484375f, y0 - 0.484375f, 0, 1, color, u0, v0}, b{x1 - 0.484375f, y0 - 0.484375f, 0, 1, color, u1, v0};
          V cc{x1 - 0.484375f, y1 - 0.484375f, 0, 1, color, u1, v1}, d{x0 - 0.484375f, y1 - 0.484375f, 0, 1, color, u0, v1};
          quads.insert(quads.end(), {a, b, cc, a, cc, d});
        }
        x += g.advance;
      }
    }
    if (!quads.empty()) Draw(quads.data(), quads.size(), sizeof(V), *rect, (format & DT_NOCLIP) == 0);
    return height;
  }

 private:
  // The cached places refer to the deleted atlas, so the cache goes with it. A zero atlas_ makes
  // PlaceInAtlas start afresh. The context must be current.
  void FreeGl() {
    if (atlas_) glDeleteTextures(1, &atlas_);
    DeleteProgram(program_);
    atlas_ = 0;
    program_ = 0;
    glyphs_.clear();
  }

  // Splits at line ends first, then wraps if asked. There is at least one line, so empty text
  // still has the height of one.
  std::vector<std::vector<char32_t>> Layout(std::string_view text, DWORD format, int width) {
    std::vector<std::vector<char32_t>> lines(1);
    bool single = (format & DT_SINGLELINE) != 0;
    for (size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      // A zero byte ends the text even when count reaches further.
      if (c == 0) break;
      if (c == '\r' || c == '\n') {
        if (single) continue;
        // CR LF counts as one break; a lone CR or LF breaks as well.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        lines.emplace_back();
        continue;
      }
      // A doubled ampersand becomes one and a single one vanishes: "A&B" is laid out as "AB",
      // without an underline.
      if (c == '&' && !(format & DT_NOPREFIX)) {
        if (i + 1 < text.size() && text[i + 1] == '&') ++i;
        else continue;
      }
      if (c == '\t' && (format & DT_EXPANDTABS)) {
        int w = 0;
        for (char32_t k : lines.back()) w += GetGlyph(k).advance;
        // Stops lie eight widths of "x" apart. With x 7, a blank 5 and 20 pixels used, 56 - 20 =
        // 36 gives 7 blanks, ending at 55. At least one blank is added.
        int tab = 8 * std::max(1, GetGlyph(U'x').advance);
        int spaces = std::max(1, (tab - w % tab) / std::max(1, GetGlyph(U' ').advance));
        for (int s = 0; s < spaces; ++s) lines.back().push_back(U' ');
        continue;
      }
      lines.back().push_back(char32_t(Cp1251ToUnicode(c)));
    }
    if (!(format & DT_WORDBREAK) || single || width <= 0) return lines;
    // Breaks lines at blanks so that each fits the rectangle's width.
    std::vector<std::vector<char32_t>> wrapped;
    for (const auto& line : lines) {
      std::vector<char32_t> current;
      int w = 0;
      size_t lastBlank = std::string::npos;
      for (char32_t c : line) {
        int a = GetGlyph(c).advance;
        // The test for an empty line lets a glyph wider than the rectangle stand alone instead of
        // producing empty lines.
        if (w + a > width && !current.empty()) {
          if (lastBlank != std::string::npos) {
            // The blank at the break is dropped. If "e" overflows "ab cd", lastBlank is 2, "ab" is
            // finished and "cd" starts the next line, which becomes "cde". Without a blank the
            // word itself is cut.
            std::vector<char32_t> rest(current.begin() + ptrdiff_t(lastBlank) + 1, current.end());
            current.resize(lastBlank);
            wrapped.push_back(current);
            current = rest;
          } else {
            wrapped.push_back(current);
            current.clear();
          }
          w = 0;
          for (char32_t k : current) w += GetGlyph(k).advance;
          lastBlank = std::string::npos;
        }
        // Taken before the push, so it is the index of the blank itself.
        if (c == U' ') lastBlank = current.size();
        current.push_back(c);
        w += a;
      }
      wrapped.push_back(current);
    }
    return wrapped;
  }

  // A character that cannot be loaded is cached too, with no size and no advance, so it is not
  // tried again until FreeGl clears the cache.
  const Glyph& GetGlyph(char32_t c) {
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    FT_Int32 flags = FT_LOAD_DEFAULT | (logFont_.lfQuality == NONANTIALIASED_QUALITY ? FT_LOAD_TARGET_MONO : 0);
    if (FT_Load_Char(face_, FT_ULong(c), flags) == 0) {
      FT_GlyphSlot slot = face_->glyph;
      // Both effects come before rendering, because slanting works on the outline and not on a
      // finished bitmap.
      if (emboldenNeeded_) FT_GlyphSlot_Embolden(slot);
      if (slantNeeded_) FT_GlyphSlot_Oblique(slot);
      FT_Render_Glyph(slot, logFont_.lfQuality == NONANTIALIASED_QUALITY ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL);
      FT_Bitmap& bm = slot->bitmap;
      // Advances are in 64ths of a pixel; adding 32 rounds to the nearest, so 480 (7.5 pixels)
      // becomes 8.
      g.advance = int((slot->advance.x + 32) >> 6);
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.w = int(bm.width);
      g.h = int(bm.rows);
      if (g.w > 0 && g.h > 0 && PlaceInAtlas(g)) {
        // Rows are repacked to exactly w bytes. Mono bitmaps hold eight pixels a byte, highest bit
        // first: x = 10 is bit 5 of byte 1, widened to 0 or 255.
        std::vector<uint8_t> pixels(size_t(g.w) * size_t(g.h));
        for (int y = 0; y < g.h; ++y)
          for (int x = 0; x < g.w; ++x) {
            const uint8_t* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
            pixels[size_t(y) * size_t(g.w) + size_t(x)] =
                bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0) : row[x];
          }
        device_->MakeCurrent();
        glActiveTexture(GL_TEXTURE0 + 31);
        glBindTexture(GL_TEXTURE_2D, atlas_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, g.x, g.y, g.w, g.h, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
      } else {
        // A glyph without pixels or without room keeps its advance, so the rest of the text stays
        // in place.
        g.w = g.h = 0;
      }
    }
    return glyphs_[c] = g;
  }

  // Fills shelves from left to right and top to bottom with a one-pixel gap. At shelfX_ 500 a
  // glyph 20 wide needs 521 and opens a new shelf below the tallest glyph so far. Places are not
  // reused until FreeGl.
  bool PlaceInAtlas(Glyph& g) {
    if (!atlas_) {
      device_->MakeCurrent();
      glGenTextures(1, &atlas_);
      glActiveTexture(GL_TEXTURE0 + 31);
      glBindTexture(GL_TEXTURE_2D, atlas_);
      std::vector<uint8_t> zeros(size_t(kAtlasSize) * kAtlasSize, 0);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, zeros.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      shelfX_ = shelfY_ = shelfH_ = 0;
    }
    if (g.w + 1 > kAtlasSize || g.h + 1 > kAtlasSize) return false;
    if (shelfX_ + g.w + 1 > kAtlasSize) {
      shelfX_ = 0;
      shelfY_ += shelfH_ + 1;
      shelfH_ = 0;
    }
    if (shelfY_ + g.h + 1 > kAtlasSize) return false;  // full: the glyph is left out
    g.x = shelfX_;
    g.y = shelfY_;
    shelfX_ += g.w + 1;
    shelfH_ = std::max(shelfH_, g.h);
    return true;
  }

  void Draw(const void* vertices, size_t count, size_t stride, const RECT& clip, bool clipToRect) {
    if (!device_->renderTarget()) return;
    device_->MakeCurrent();
    // Built on the first draw and kept. The sampler unit is stored in the program, so it is set
    // just this once.
    if (!program_) {
      std::string vs = std::string("#version 330 core\n") + kVertexHelpers + kFontVertex;
      std::string fs = std::string("#version 330 core\n") + kFragmentHelpers + kFontFragment;
      std::string log;
      program_ = BuildProgram(vs, fs, log);
      if (!program_) return;
      glUseProgram(program_);
      glUniform1i(glGetUniformLocation(program_, "gw_Atlas"), 0);
    }
    // The device's target, viewport and stencil apply; the font sets its own
    // blending and turns depth and culling off.
    VertexLayout layout = LayoutOfFvf(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    // PrepareDraw works with the device's current program user, so the font's own stands in for
    // that call. It lives on the stack, so the previous one is restored before the result is
    // tested.
    GlProgramUser* previous = device_->programUser();
    FontProgram user(program_);
    device_->SetProgramUser(&user);
    bool ok = device_->PrepareDraw(layout);
    device_->SetProgramUser(previous);
    if (!ok) return;
    const D3DVIEWPORT9& vp = device_->viewport();
    // Uniforms go to the program in use, so this must follow PrepareDraw.
    glUniform4f(glGetUniformLocation(program_, "gw_Viewport"), float(vp.X), float(vp.Y), float(vp.Width), float(vp.Height));
    glUniform2f(glGetUniformLocation(program_, "gw_DepthRange"), 0.f, 1.f);
    glUniform1i(glGetUniformLocation(program_, "gw_AlphaFunc"), 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 =
    // 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBlendEquation(GL_FUNC_ADD);
    if (clipToRect) {
      glEnable(GL_SCISSOR_TEST);
      // OpenGL rejects negative sizes, so an inverted rectangle becomes an empty one.
      glScissor(clip.left, clip.top, std::max<LONG>(0, clip.right - clip.left), std::max<LONG>(0, clip.bottom - clip.top));
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // A bound sampler object would override the atlas's own nearest filtering.
    glBindSampler(0, 0);
    size_t offset = device_->StreamVertices(vertices, count * stride, stride);
    device_->SetVertexPointers(layout, device_->StreamBuffer(), 0);
    // The byte offset becomes a vertex index, so it has to be a multiple of the stride: 280 / 28
    // starts at vertex 10.
    glDrawArrays(GL_TRIANGLES, GLint(offset / stride), GLsizei(count));
    device_->CountDraw(UINT(count / 3));
    // Blending, depth, culling, scissor and bindings were changed by direct OpenGL calls, so what
    // the device remembers of them no longer holds.
    device_->InvalidateState();
  }

  struct FontProgram final : GlProgramUser {
    explicit FontProgram(GLuint p) : program(p) {}
    GLuint Program() override { return program; }
    // Empty because Draw sets the uniforms itself after PrepareDraw.
    void Apply() override {}
    GLuint program;
  };

  ULONG refs_ = 1;
  LOGFONTA logFont_;
  FT_Face face_ = nullptr;
  bool emboldenNeeded_ = false, slantNeeded_ = false;
  int ascent_ = 0, descent_ = 0, lineHeight_ = 1;
  std::unordered_map<char32_t, Glyph> glyphs_;
  GLuint atlas_ = 0;
  GLuint program_ = 0;
  // Next free column, top row of the current shelf and its tallest glyph.
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
};

}  // namespace

}  // namespace plat::gfx

HRESULT D3DXCreateFontIndirect(IDirect3DDevice9* device, const LOGFONTA* font, ID3DXFont** out) {
  if (!device || !font || !out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  HRESULT injected = plat::gfx::TakeInjectedFailure(plat::gfx::GfxCall::CreateFont);
  if (FAILED(injected)) return injected;
  auto* f = new plat::gfx::GlFont(plat::gfx::AsGlDevice(device), *font);
  if (!f->Open()) {
    // Drops the sole reference, which deletes the font and returns its device reference; the
    // caller's pointer stays null.
    f->Release();
    return D3DERR_NOTAVAILABLE;
  }
  *out = f;
  return D3D_OK;
}
