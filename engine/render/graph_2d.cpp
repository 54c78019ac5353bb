// Immediate drawing in screen pixels: points, lines, rectangles, circles and
// short texts in the debug font, each its own draw call with vertices in
// this memory, never hidden by depth and writing none. They draw between the
// frame's begin and end of scene.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/foundation/int_arith.h"
#include "engine/render/graph.h"
#include "engine/render/vertices.h"

namespace {

// The quad helpers pass this as the specular colour. With specular enabled Direct3D adds it to the
// diffuse colour, which would turn the quad white, so the callers that want a plain tint turn the
// state off first.
constexpr uint32_t kWhiteSpecular = 0xFFFFFFFFu;
constexpr int kPrintfBuffer = 1024;
// Works as a marker because no D3DBLEND factor has the value 0; even D3DBLEND_ZERO is 1.
constexpr DWORD kNoBlend = 0;

PLAIN_VERTEX Plain(float x, float y, uint32_t colour) { return PLAIN_VERTEX{x, y, kQuadZ, 1.0f, colour}; }

}  // namespace

// Blending stays on afterwards, as nothing here restores it. Each primitive therefore chooses its
// own blending through Prepare2D instead of relying on what the last one left.
void GRAPH::SetBlend(DWORD src, DWORD dest) {
  SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  SetRenderState(D3DRS_SRCBLEND, src);
  SetRenderState(D3DRS_DESTBLEND, dest);
}

// What every primitive sets first: no texture, no depth test, no depth
// written; its blending (none for kNoBlend) and no alpha test.
bool GRAPH::Prepare2D(DWORD srcBlend, DWORD destBlend) {
  // Callers turn this false into E_FAIL before they build any vertex, so without a device the
  // primitives do nothing.
  if (!device_) return false;
  device_->SetTexture(0, nullptr);
  SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  // destBlend is ignored in this case, so callers may pass any value with kNoBlend.
  if (srcBlend == kNoBlend)
    SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  else
    SetBlend(srcBlend, destBlend);
  SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  return true;
}

HRESULT GRAPH::DrawPicture(TEXTURE& texture, const RECT& dest, const RECT& source) {
  if (!Prepare2D(kNoBlend, 0)) return E_FAIL;
  return texture.Draw(&dest, &source, nullptr);
}

// ---- points and lines ------------------------------------------------------------------

HRESULT GRAPH::PutPixel(const VECTOR2& p, COLOR c) {
  if (!Prepare2D(kNoBlend, 0)) return E_FAIL;
  PLAIN_VERTEX v = Plain(p.x, p.y, c.GetARGB());
  return DrawPrimitiveUP(D3DPT_POINTLIST, PLAIN_VERTEX::FVF, &v, sizeof v, 1);
}

HRESULT GRAPH::PutPixelXY(int x, int y, COLOR c) { return PutPixel(VECTOR2(float(x), float(y)), c); }

// The alpha argument replaces the alpha of the colour: 0xFF102030 with alpha 128 becomes
// 0x80102030. Only the low eight bits count, so 256 acts as 0 and the caller must stay within 0 to
// 255.
HRESULT GRAPH::PutPixelAlpha(float x, float y, COLOR c, int alpha) {
  if (!Prepare2D(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA)) return E_FAIL;
  PLAIN_VERTEX v = Plain(x, y, (c.GetARGB() & 0x00FFFFFFu) | uint32_t(alpha & 0xFF) << 24);
  return DrawPrimitiveUP(D3DPT_POINTLIST, PLAIN_VERTEX::FVF, &v, sizeof v, 1);
}

// A filled square of 2 by 2 pixels with p as its upper left corner, drawn as a fan in the corner
// order upper left, upper right, lower right, lower left.
HRESULT GRAPH::DrawBigPixel(const VECTOR2& p, COLOR c) {
  if (!Prepare2D(kNoBlend, 0)) return E_FAIL;
  const uint32_t k = c.GetARGB();
  PLAIN_VERTEX v[4] = {Plain(p.x, p.y, k), Plain(p.x + 2, p.y, k), Plain(p.x + 2, p.y + 2, k), Plain(p.x, p.y + 2, k)};
  return DrawPrimitiveUP(D3DPT_TRIANGLEFAN, PLAIN_VERTEX::FVF, v, sizeof v[0], 4);
}

HRESULT GRAPH::DrawLine(const VECTOR2& a, const VECTOR2& b, COLOR c) {
  if (!Prepare2D(kNoBlend, 0)) return E_FAIL;
  PLAIN_VERTEX v[2] = {Plain(a.x, a.y, c.GetARGB()), Plain(b.x, b.y, c.GetARGB())};
  return DrawPrimitiveUP(D3DPT_LINELIST, PLAIN_VERTEX::FVF, v, sizeof v[0], 2);
}

HRESULT GRAPH::DrawLineXY(float x1, float y1, float x2, float y2, COLOR c) {
  return DrawLine(VECTOR2(x1, y1), VECTOR2(x2, y2), c);
}

// The screen times (1 - colour).
HRESULT GRAPH::DarkenLine(float x1, float y1, float x2, float y2, uint32_t colour) {
  // The source factor ZERO drops the colour itself; it acts only through the factor on the screen.
  // A channel of 255 turns the screen black there, and 0 leaves it as it was.
  if (!Prepare2D(D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR)) return E_FAIL;
  PLAIN_VERTEX v[2] = {Plain(x1, y1, colour), Plain(x2, y2, colour)};
  return DrawPrimitiveUP(D3DPT_LINELIST, PLAIN_VERTEX::FVF, v, sizeof v[0], 2);
}

// The screen times (1 + colour).
HRESULT GRAPH::BrightenLine(float x1, float y1, float x2, float y2, uint32_t colour) {
  // The source is multiplied by the screen and the screen is added, so a black screen pixel stays
  // black and a colour channel of 255 doubles what is there.
  if (!Prepare2D(D3DBLEND_DESTCOLOR, D3DBLEND_ONE)) return E_FAIL;
  PLAIN_VERTEX v[2] = {Plain(x1, y1, colour), Plain(x2, y2, colour)};
  return DrawPrimitiveUP(D3DPT_LINELIST, PLAIN_VERTEX::FVF, v, sizeof v[0], 2);
}

// ---- rectangles ---------------------------------------------------------------------------

void GRAPH::DrawRect(const VECTOR2& a, const VECTOR2& b, COLOR c) {
  DrawLineXY(a.x, a.y, b.x, a.y, c);
  DrawLineXY(a.x, b.y, b.x, b.y, c);
  DrawLineXY(a.x, a.y, a.x, b.y, c);
  DrawLineXY(b.x, a.y, b.x, b.y, c);
}

// The corners a, (b.x, a.y), b, (a.x, b.y) as a fan of tint vertices.
HRESULT GRAPH::DrawQuad2D(const VECTOR2& a, const VECTOR2& b, uint32_t diffuse, uint32_t specular) {
  TINT_VERTEX v[4] = {{a.x, a.y, kQuadZ, 1.0f, diffuse, specular},
                      {b.x, a.y, kQuadZ, 1.0f, diffuse, specular},
                      {b.x, b.y, kQuadZ, 1.0f, diffuse, specular},
                      {a.x, b.y, kQuadZ, 1.0f, diffuse, specular}};
  return DrawPrimitiveUP(D3DPT_TRIANGLEFAN, TINT_VERTEX::FVF, v, sizeof v[0], 4);
}

HRESULT GRAPH::FillRect(const VECTOR2& a, const VECTOR2& b, COLOR c) {
  // A fully opaque colour needs no blending, since the result would be the colour itself. Any
  // lower alpha mixes it with the screen by that alpha.
  const bool opaque = c.GetA() == 255;
  if (!Prepare2D(opaque ? kNoBlend : DWORD(D3DBLEND_SRCALPHA), D3DBLEND_INVSRCALPHA)) return E_FAIL;
  // Has to be off before the quad is drawn, or the white specular passed below would be added to
  // the fill colour.
  SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  return DrawQuad2D(a, b, c.GetARGB(), kWhiteSpecular);
}

HRESULT GRAPH::DarkenRect(const VECTOR2& a, const VECTOR2& b, uint32_t colour) {
  if (!Prepare2D(D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR)) return E_FAIL;
  return DrawQuad2D(a, b, colour, kWhiteSpecular);
}

HRESULT GRAPH::BrightenRect(const VECTOR2& a, const VECTOR2& b, uint32_t colour) {
  if (!Prepare2D(D3DBLEND_DESTCOLOR, D3DBLEND_ONE)) return E_FAIL;
  SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  return DrawQuad2D(a, b, colour, kWhiteSpecular);
}

// ---- circles and anti-aliased lines --------------------------------------------------------

// The midpoint circle in integers, each point of the eight octants once.
void GRAPH::DrawCircle(const VECTOR2& centre, float radius, COLOR c) {
  const int cx = TruncToInt(centre.x), cy = TruncToInt(centre.y), r = TruncToInt(radius);
  // d tells whether the midpoint between the next two candidate pixels lies inside the circle; dE
  // and dSE are its increments for a straight and a diagonal step. Radius 2 starts with d -1, dE
  // 3, dSE 1: the points at (0, 2) give d 2, the points at (1, 2) then lower y to 1 while x
  // becomes 2, and the loop ends after 4 + 8 = 12 pixels.
  int x = 0, y = r, d = 1 - r, dE = 3, dSE = 5 - 2 * r;
  // A radius of 0 draws the centre pixel once, and a negative radius draws nothing.
  while (y >= x) {
    PutPixelXY(cx + x, cy + y, c);
    // These tests skip mirror images that fall on the same pixel: x of 0 or y of 0 lies on an
    // axis, and x equal to y lies on the diagonal, where swapping the two changes nothing.
    if (x != 0) PutPixelXY(cx - x, cy + y, c);
    if (y != 0) PutPixelXY(cx + x, cy - y, c);
    if (x != 0 && y != 0) PutPixelXY(cx - x, cy - y, c);
    if (x != y) {
      PutPixelXY(cx + y, cy + x, c);
      if (x != 0) PutPixelXY(cx + y, cy - x, c);
      if (y != 0) PutPixelXY(cx - y, cy + x, c);
      if (x != 0 && y != 0) PutPixelXY(cx - y, cy - x, c);
    }
    if (d < 0) {
      d += dE;
      dE += 2;
      dSE += 2;
    } else {
      d += dSE;
      dE += 2;
      dSE += 4;
      y -= 1;
    }
    x += 1;
  }
}

// A line whose pixels share their colour with a neighbour across the line by
// a 16-bit error accumulator: its top byte is the neighbour's alpha.
void GRAPH::DrawLineAA(float x1, float y1, float x2, float y2, COLOR c) {
  // Ordering the ends by y leaves only downward lines, so y always steps by +1 and only x needs
  // the sign in dir.
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  PutPixel(VECTOR2(x1, y1), c);
  int dx = TruncToInt(x2 - x1), dy = TruncToInt(y2 - y1);
  const float dir = dx < 0 ? -1.0f : 1.0f;
  dx = std::abs(dx);
  // Must come before the divisions below; a line less than one pixel wide or high needs no blended
  // neighbours and also ends here.
  if (dx == 0 || dy == 0) {
    DrawLine(VECTOR2(x1, y1), VECTOR2(x2, y2), c);
    return;
  }
  float x = x1, y = y1;
  // An exact diagonal passes through pixel centres, so it is drawn with full pixels and no
  // sharing.
  if (dx == dy) {
    for (int i = 0; i < dy; ++i) {
      x += dir;
      y += 1;
      PutPixel(VECTOR2(x, y), c);
    }
    return;
  }
  uint16_t error = 0;
  if (dy > dx) {
    // The sideways move per row as a fraction of 65536. For dx 1 and dy 4 the step is 16384, the
    // error runs 16384, 32768, 49152, and the neighbour's alpha is 64, 128, 192 while the pixel
    // itself gets the rest of 255.
    const uint16_t step = uint16_t((uint32_t(dx) << 16) / uint32_t(dy));
    for (int i = 0; i < dy - 1; ++i) {
      const uint16_t before = error;
      error = uint16_t(error + step);
      // The 16-bit sum wraps when the fraction passes a whole pixel; a sum not above the old one
      // shows the wrap, and the line moves one pixel sideways.
      if (error <= before) x += dir;
      y += 1;
      const int w = error >> 8;
      PutPixelAlpha(x, y, c, 255 - w);
      PutPixelAlpha(x + dir, y, c, w);
    }
  } else {
    const uint16_t step = uint16_t((uint32_t(dy) << 16) / uint32_t(dx));
    // One step fewer than dx, because the last pixel is drawn in full colour after the loop.
    for (int i = 0; i < dx - 1; ++i) {
      const uint16_t before = error;
      error = uint16_t(error + step);
      if (error <= before) y += 1;
      x += dir;
      const int w = error >> 8;
      PutPixelAlpha(x, y, c, 255 - w);
      PutPixelAlpha(x, y + 1, c, w);
    }
  }
  PutPixel(VECTOR2(x2, y2), c);
}

// ---- text ----------------------------------------------------------------------------------

void GRAPH::DrawTextAtPoint(const VECTOR2& p, const char* text, COLOR c) { TextOut(p.x, p.y, text, c); }

void GRAPH::DrawStringAt(const VECTOR2& p, const STRING& s, COLOR c) { TextOut(p.x, p.y, s.c_str(), c); }

void GRAPH::DrawChar(const VECTOR2& p, char ch, COLOR c) {
  // TextOut is given a C string, so the character gets its own terminator; a ch of 0 gives an
  // empty text.
  const char text[2] = {ch, 0};
  TextOut(p.x, p.y, text, c);
}

// A text longer than the buffer is cut.
void GRAPH::PrintArgs(float x, float y, const char* format, va_list args) {
  char text[kPrintfBuffer];
  // vsnprintf writes at most 1023 characters and the closing zero, so a long text cannot run past
  // the buffer. The arguments must match the format, which is not checked here.
  std::vsnprintf(text, sizeof text, format, args);
  TextOut(x, y, text, COLOR_GREEN);
}

void GRAPH::Printf(const VECTOR2& p, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintArgs(p.x, p.y, format, args);
  // PrintArgs has used up the list by now, so it may only be ended, not read again.
  va_end(args);
}

void GRAPH::PrintfXY(float x, float y, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PrintArgs(x, y, format, args);
  va_end(args);
}
