/*
 * Draws in software on 32-bit pixel arrays what programs ask for through GDI calls. Handles lead
 * to records in two tables, one for pens, brushes, fonts and bitmaps and one for device contexts,
 * and all of it hangs on the single state behind G(). A device context points at a target Bitmap,
 * either a window's lasting canvas or a bitmap in memory. Shapes and text end in Put or Blend,
 * which respect the clip, and then in Touch, which raises the version that GetWindowCanvas hands
 * out with the pixels.
 */
#include "platform/win/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "platform/base/codepage.h"
#include "platform/win/font_raster.h"
#include "platform/win/handle_table.h"
#include "platform/win/window.h"
#include "platform/win/window_impl.h"

namespace plat {

using namespace win;

namespace {

// Pixels are stored row by row from the top, without padding. Device contexts, window canvases and
// bitmap objects share it through shared_ptr, so drawing through one is seen by the others.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  // Grows whenever the contents may have changed, so a reader can compare it with the number it
  // saw last.
  uint32_t version = 0;
};

enum class ObjKind { None, Pen, Brush, Font, Bitmap };

// One record for every kind of object; kind says which of the fields count. The raster is built
// when the font is first measured or drawn.
struct GdiObject {
  uint16_t generation = 0;
  bool used = false;
  bool stock = false;
  ObjKind kind = ObjKind::None;
  int penStyle = PS_SOLID;
  int penWidth = 1;
  COLORREF color = 0;
  bool nullBrush = false;
  LOGFONTA font;
  std::unique_ptr<FontRaster> raster;
  std::shared_ptr<Bitmap> bitmap;
};

// The drawing state of one device context. Pen, brush and font are kept as handles and looked up
// at each use, so an object deleted while selected is noticed and not followed through a dead
// pointer.
struct Dc {
  uint16_t generation = 0;
  bool used = false;
  HWND hwnd = nullptr;  // a window's client area, or null for a memory DC
  std::shared_ptr<Bitmap> target;
  HGDIOBJ pen = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ font = nullptr;
  // Null until SelectObject puts a bitmap in.
  HGDIOBJ bitmap = nullptr;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  POINT pos;
  // In the target's pixels; right and bottom lie just outside.
  RECT clip;
};

struct GdiState {
  HandleTable<GdiObject> objects;
  HandleTable<Dc> dcs;
  // Holds a window's pixels between paints; an entry stays until DestroyWindowCanvas removes it.
  std::map<uintptr_t, std::shared_ptr<Bitmap>> canvases;  // by window handle
  // Indexed by the stock object numbers; a slot that G() does not fill stays null.
  HGDIOBJ stock[20] = {};
  HBRUSH sysBrushes[32] = {};
  bool ready = false;
};

// Declared ahead because Obj needs it, while its own setup makes the stock objects through Obj.
GdiState& G();

GdiObject* Obj(HGDIOBJ h) { return G().objects.Get(reinterpret_cast<uintptr_t>(h)); }
// An object a caller names: a stale or forged handle is reported.
GdiObject* Named(HGDIOBJ h) {
  GdiObject* o = Obj(h);
  if (!o && h) Log("stale or invalid GDI object handle");
  return o;
}
// A null handle fails silently; any other that is not found is also logged.
Dc* DcOf(HDC h) {
  Dc* d = G().dcs.Get(reinterpret_cast<uintptr_t>(h));
  if (!d && h) Log("stale or invalid device context");
  return d;
}

HGDIOBJ NewObject(ObjKind kind) {
  uintptr_t h = G().objects.Add();
  GdiObject* o = G().objects.Get(h);
  if (!o) return nullptr;
  o->kind = kind;
  return reinterpret_cast<HGDIOBJ>(h);
}

// The stock mark makes DeleteObject leave the object in place.
HGDIOBJ MakeStockPen(int style, COLORREF c) {
  HGDIOBJ h = NewObject(ObjKind::Pen);
  Obj(h)->penStyle = style;
  Obj(h)->color = c;
  Obj(h)->stock = true;
  return h;
}

// With null set the brush has no colour to give: BrushColor fails, and shapes stay unfilled.
HGDIOBJ MakeStockBrush(COLORREF c, bool null) {
  HGDIOBJ h = NewObject(ObjKind::Brush);
  Obj(h)->color = c;
  Obj(h)->nullBrush = null;
  Obj(h)->stock = true;
  return h;
}

HGDIOBJ MakeStockFont(const char* face, int height) {
  HGDIOBJ h = NewObject(ObjKind::Font);
  GdiObject* o = Obj(h);
  o->font.lfHeight = height;
  o->font.lfWeight = FW_NORMAL;
  std::snprintf(o->font.lfFaceName, sizeof(o->font.lfFaceName), "%s", face);
  o->stock = true;
  return h;
}

// Makes the state on the first call and fills in the stock objects. It is allocated once and not
// deleted, so it can still be used while other static objects are being destroyed.
GdiState& G() {
  static auto* g = new GdiState();
  if (!g->ready) {
    // Must be set before the stock objects are made: the makers call G() again, and without it
    // that would recurse without end.
    g->ready = true;
    auto& s = g->stock;
    s[WHITE_BRUSH] = MakeStockBrush(RGB(255, 255, 255), false);
    s[LTGRAY_BRUSH] = MakeStockBrush(RGB(192, 192, 192), false);
    s[GRAY_BRUSH] = MakeStockBrush(RGB(128, 128, 128), false);
    s[DKGRAY_BRUSH] = MakeStockBrush(RGB(64, 64, 64), false);
    s[BLACK_BRUSH] = MakeStockBrush(RGB(0, 0, 0), false);
    s[NULL_BRUSH] = MakeStockBrush(0, true);
    s[WHITE_PEN] = MakeStockPen(PS_SOLID, RGB(255, 255, 255));
    s[BLACK_PEN] = MakeStockPen(PS_SOLID, RGB(0, 0, 0));
    s[NULL_PEN] = MakeStockPen(PS_NULL, 0);
    s[OEM_FIXED_FONT] = MakeStockFont("Fixedsys", 15);
    s[ANSI_FIXED_FONT] = MakeStockFont("Courier", 13);
    s[ANSI_VAR_FONT] = MakeStockFont("MS Sans Serif", 13);
    s[SYSTEM_FONT] = MakeStockFont("System", 16);
    s[DEVICE_DEFAULT_FONT] = MakeStockFont("System", 16);
    s[SYSTEM_FIXED_FONT] = MakeStockFont("Fixedsys", 15);
    s[DEFAULT_GUI_FONT] = MakeStockFont("MS Shell Dlg", -11);
  }
  return *g;
}

// A handle that is not a live font falls back to the system font, so text calls always have a
// raster. The raster is kept in the font object for later calls.
FontRaster* RasterOf(HGDIOBJ font) {
  GdiObject* o = Obj(font);
  if (!o || o->kind != ObjKind::Font) o = Obj(G().stock[SYSTEM_FONT]);
  if (!o->raster) o->raster = std::make_unique<FontRaster>(o->font);
  return o->raster.get();
}

// Swaps red and blue: a COLORREF has red in the low byte, a pixel has it at bit 16. RGB(255, 0, 0)
// is 0x0000FF and becomes 0xFF0000.
uint32_t ToPixel(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}
COLORREF ToColor(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }

// A brush handle or a system colour index plus one, as the system accepts.
bool BrushColor(HBRUSH brush, COLORREF* out) {
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  // Values 1 to 31 are colour indexes plus one: COLOR_WINDOW + 1 arrives as 6 and reads colour 5.
  // Handles of real brushes must therefore lie above 31.
  if (v > 0 && v <= 31) {
    *out = GetSysColor(static_cast<int>(v - 1));
    return true;
  }
  GdiObject* o = Obj(reinterpret_cast<HGDIOBJ>(brush));
  // False tells the caller to paint nothing: a null brush, a stale handle or an object of another
  // kind.
  if (!o || o->kind != ObjKind::Brush || o->nullBrush) return false;
  *out = o->color;
  return true;
}

// The pixels a window DC draws on: the window's canvas, sized to its client area.
std::shared_ptr<Bitmap> CanvasFor(HWND hwnd) {
  RECT c;
  GetClientRect(hwnd, &c);
  auto& slot = G().canvases[reinterpret_cast<uintptr_t>(hwnd)];
  if (!slot) slot = std::make_shared<Bitmap>();
  Bitmap& b = *slot;
  if (b.width != c.right || b.height != c.bottom) {
    // After a change of size the part common to both sizes is kept and the rest is white. When a 2
    // x 2 canvas grows to 3 x 2, pixel (1, 1) moves from index 3 to index 4.
    std::vector<uint32_t> px(static_cast<size_t>(std::max<LONG>(0, c.right)) * static_cast<size_t>(std::max<LONG>(0, c.bottom)), 0xFFFFFF);
    for (int y = 0; y < std::min<int>(b.height, c.bottom); ++y)
      for (int x = 0; x < std::min<int>(b.width, c.right); ++x)
        px[static_cast<size_t>(y) * static_cast<size_t>(c.right) + static_cast<size_t>(x)] =
            b.pixels[static_cast<size_t>(y) * static_cast<size_t>(b.width) + static_cast<size_t>(x)];
    // The Bitmap is changed in place and not replaced, so device contexts already open on the
    // window go on drawing on its current pixels.
    b.width = c.right;
    b.height = c.bottom;
    b.pixels = std::move(px);
    ++b.version;
  }
  return slot;
}

// A new context starts with the black pen, the white brush and the system font, and with its clip
// on the whole target. For a window, the font it reports to WM_GETFONT is used if that handle is
// alive.
HDC NewDc(HWND hwnd, std::shared_ptr<Bitmap> target) {
  uintptr_t h = G().dcs.Add();
  Dc* d = G().dcs.Get(h);
  if (!d) return nullptr;
  d->hwnd = hwnd;
  d->target = std::move(target);
  d->pen = G().stock[BLACK_PEN];
  d->brush = G().stock[WHITE_BRUSH];
  d->font = G().stock[SYSTEM_FONT];
  if (hwnd) {
    HFONT f = reinterpret_cast<HFONT>(SendMessage(hwnd, WM_GETFONT, 0, 0));
    if (f && Obj(reinterpret_cast<HGDIOBJ>(f))) d->font = reinterpret_cast<HGDIOBJ>(f);
  }
  SetRect(&d->clip, 0, 0, d->target ? d->target->width : 0, d->target ? d->target->height : 0);
  return reinterpret_cast<HDC>(h);
}

void Put(Dc* d, int x, int y, uint32_t px) {
  if (!d->target) return;
  // Both checks are needed: the clip may come from a caller's rectangle or from before a resize
  // and reach outside the bitmap.
  if (x < d->clip.left || x >= d->clip.right || y < d->clip.top || y >= d->clip.bottom) return;
  if (x < 0 || y < 0 || x >= d->target->width || y >= d->target->height) return;
  d->target->pixels[static_cast<size_t>(y) * static_cast<size_t>(d->target->width) + static_cast<size_t>(x)] = px;
}

// Mixes a colour into a pixel by its coverage, 0 to 255; text uses it for smooth edges.
void Blend(Dc* d, int x, int y, uint32_t px, unsigned alpha) {
  if (!d->target || alpha == 0) return;
  if (x < d->clip.left || x >= d->clip.right || y < d->clip.top || y >= d->clip.bottom) return;
  if (x < 0 || y < 0 || x >= d->target->width || y >= d->target->height) return;
  uint32_t& dst = d->target->pixels[static_cast<size_t>(y) * static_cast<size_t>(d->target->width) + static_cast<size_t>(x)];
  if (alpha >= 255) {
    dst = px;
    return;
  }
  // Works on one 8-bit channel. The weights add up to 255, so a result stays within its byte and
  // cannot spill into the next channel: 255 over 0 at alpha 128 gives 128.
  auto mix = [&](int shift) {
    unsigned a = (px >> shift) & 0xFF, b = (dst >> shift) & 0xFF;
    return ((a * alpha + b * (255 - alpha)) / 255) << shift;
  };
  dst = mix(16) | mix(8) | mix(0);
}

// Called once at the end of a drawing call, as Put and Blend do not raise the version themselves.
void Touch(Dc* d) {
  if (d->target) ++d->target->version;
}

// x1 itself is not drawn; an empty or reversed span draws nothing.
void FillSpan(Dc* d, int x0, int x1, int y, uint32_t px) {
  for (int x = x0; x < x1; ++x) Put(d, x, y, px);
}

// The pen draws a square of its width around each point.
void PenPoint(Dc* d, const GdiObject* pen, int x, int y) {
  uint32_t px = ToPixel(pen->color);
  int w = std::max(1, pen->penWidth);
  // Width 3 gives an offset of 1 and covers x - 1 to x + 1; width 2 gives 0 and covers x and x +
  // 1.
  int off = (w - 1) / 2;
  for (int dy = 0; dy < w; ++dy)
    for (int dx = 0; dx < w; ++dx) Put(d, x - off + dx, y - off + dy, px);
}

// Null means that no outline is drawn. Only PS_NULL is told apart here; the other styles draw as
// solid lines.
const GdiObject* PenOf(Dc* d) {
  const GdiObject* p = Obj(d->pen);
  if (!p || p->kind != ObjKind::Pen || p->penStyle == PS_NULL) return nullptr;
  return p;
}

}  // namespace

namespace win {
// Only the table's share goes: a device context still open on the window keeps the pixels alive
// until it lets go.
void DestroyWindowCanvas(HWND hwnd) { G().canvases.erase(reinterpret_cast<uintptr_t>(hwnd)); }
}  // namespace win

// The view points straight into the canvas, so it holds only until the canvas is resized or
// destroyed. A window that has not been drawn on gives an empty view.
CanvasView GetWindowCanvas(HWND hwnd) {
  CanvasView v;
  auto it = G().canvases.find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == G().canvases.end() || !it->second) return v;
  v.width = it->second->width;
  v.height = it->second->height;
  v.pixels = it->second->pixels.data();
  v.version = it->second->version;
  return v;
}

// Takes over the window's pending paint request, opens a device context clipped to the invalid
// area and lets the window erase its background first. The caller must hand the context back
// through EndPaint.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Window* w = Get(hwnd);
  if (!w) return nullptr;
  RECT paint = w->needsPaint ? w->invalid : RECT{};
  bool erase = w->needsErase;
  // Cleared before WM_ERASEBKGND is sent, so that an area invalidated while that message is
  // handled is not wiped out here.
  w->needsPaint = false;
  w->needsErase = false;
  SetRectEmpty(&w->invalid);
  HDC dc = NewDc(hwnd, CanvasFor(hwnd));
  if (Dc* d = DcOf(dc)) {
    // With nothing invalid the clip stays on the whole canvas.
    if (!IsRectEmpty(&paint)) d->clip = paint;
  }
  bool erased = false;
  if (erase) erased = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
  if (ps) {
    ps->hdc = dc;
    ps->rcPaint = paint;
    // Stays set only when erasing was due and the handler returned 0, which leaves the background
    // to the caller.
    ps->fErase = erase && !erased;
  }
  return dc;
}

// Only frees the context; BeginPaint has already cleared the paint request.
bool EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (!ps) return false;
  return DeleteDC(ps->hdc);
}

HDC GetDC(HWND hwnd) {
  // Without a window the context gets a black bitmap of the screen's size for itself. What is
  // drawn there does not show up in any window.
  if (!hwnd) {
    auto screen = std::make_shared<Bitmap>();
    screen->width = GetSystemMetrics(SM_CXSCREEN);
    screen->height = GetSystemMetrics(SM_CYSCREEN);
    screen->pixels.assign(static_cast<size_t>(screen->width) * static_cast<size_t>(screen->height), 0);
    return NewDc(nullptr, screen);
  }
  if (!Get(hwnd)) return nullptr;
  return NewDc(hwnd, CanvasFor(hwnd));
}

int ReleaseDC(HWND, HDC dc) { return DeleteDC(dc) ? 1 : 0; }

// Starts with a single pixel as its target; a bitmap has to be selected before there is room to
// draw. The context passed in does not matter, since all bitmaps have the same pixel format.
HDC CreateCompatibleDC(HDC) {
  auto one = std::make_shared<Bitmap>();
  one->width = one->height = 1;
  one->pixels.assign(1, 0);
  return NewDc(nullptr, one);
}

// Objects selected into the context are not deleted with it; they remain their owner's to delete.
bool DeleteDC(HDC dc) {
  if (!DcOf(dc)) return false;
  G().dcs.Free(reinterpret_cast<uintptr_t>(dc));
  return true;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // Sizes outside 1 to 16384 are refused on either side, which bounds the memory one call can ask
  // for.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  HGDIOBJ h = NewObject(ObjKind::Bitmap);
  GdiObject* o = Obj(h);
  if (!o) return nullptr;
  o->bitmap = std::make_shared<Bitmap>();
  o->bitmap->width = width;
  o->bitmap->height = height;
  o->bitmap->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  return reinterpret_cast<HBITMAP>(h);
}

// pixels must hold width times height values, row by row from the top. The top byte of each is
// cleared to keep to the 0x00RRGGBB form. With null pixels the bitmap stays black.
HBITMAP CreateBitmapFromPixels(int width, int height, const uint32_t* pixels) {
  HBITMAP b = CreateCompatibleBitmap(nullptr, width, height);
  if (!b || !pixels) return b;
  auto& px = Obj(reinterpret_cast<HGDIOBJ>(b))->bitmap->pixels;
  for (size_t i = 0; i < px.size(); ++i) px[i] = pixels[i] & 0xFFFFFF;
  return b;
}

// Hands out a copy, so later drawing does not alter it. Each of the three outputs may be null.
bool GetBitmapPixels(HBITMAP bitmap, std::vector<uint32_t>* pixels, int* width, int* height) {
  GdiObject* o = Named(reinterpret_cast<HGDIOBJ>(bitmap));
  if (!o || o->kind != ObjKind::Bitmap || !o->bitmap) return false;
  if (pixels) *pixels = o->bitmap->pixels;
  if (width) *width = o->bitmap->width;
  if (height) *height = o->bitmap->height;
  return true;
}

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= 20) return nullptr;
  return G().stock[index];
}

// The kind of the object decides which slot it takes, and the handle that was there is returned so
// that the caller can put it back.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  Dc* d = DcOf(dc);
  GdiObject* o = Named(object);
  if (!d || !o) return nullptr;
  HGDIOBJ old = nullptr;
  switch (o->kind) {
    case ObjKind::Pen: old = d->pen; d->pen = object; break;
    case ObjKind::Brush: old = d->brush; d->brush = object; break;
    case ObjKind::Font: old = d->font; d->font = object; break;
    case ObjKind::Bitmap:
      // A window's context must go on drawing on the window's canvas, so it takes no bitmap.
      if (d->hwnd) return nullptr;
      old = d->bitmap;
      d->bitmap = object;
      // The target is shared, not copied: drawing changes the bitmap object itself. The clip is
      // set anew because the size may differ.
      d->target = o->bitmap;
      SetRect(&d->clip, 0, 0, o->bitmap->width, o->bitmap->height);
      if (!old) old = object;  // the default 1 x 1 bitmap stands for itself
      break;
    default: return nullptr;
  }
  return old;
}

// Deleting a stock object succeeds and does nothing. A bitmap deleted while selected keeps its
// pixels as long as the context holds them as its target.
bool DeleteObject(HGDIOBJ object) {
  GdiObject* o = Named(object);
  if (!o) return false;
  if (o->stock) return true;
  G().objects.Free(reinterpret_cast<uintptr_t>(object));
  return true;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  HGDIOBJ h = NewObject(ObjKind::Pen);
  if (GdiObject* o = Obj(h)) {
    o->penStyle = style;
    o->penWidth = std::max(1, width);
    o->color = color;
  }
  return reinterpret_cast<HPEN>(h);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  HGDIOBJ h = NewObject(ObjKind::Brush);
  if (GdiObject* o = Obj(h)) o->color = color;
  return reinterpret_cast<HBRUSH>(h);
}

// Copies the description; no font file is looked for until text is measured or drawn.
HFONT CreateFontIndirect(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  HGDIOBJ h = NewObject(ObjKind::Font);
  if (GdiObject* o = Obj(h)) o->font = *lf;
  return reinterpret_cast<HFONT>(h);
}

bool IsFixedPitchFont(HFONT font) {
  const GdiObject* o = Obj(reinterpret_cast<HGDIOBJ>(font));
  return o && o->kind == ObjKind::Font && IsFixedPitchFace(o->font);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONTA lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // A null name leaves lfFaceName as LOGFONTA sets it up; a name too long for the array is cut.
  if (faceName) std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "%s", faceName);
  return CreateFontIndirect(&lf);
}

COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNFACE: return RGB(212, 208, 200);
    default: return RGB(192, 192, 192);
  }
}

// Each brush is made on first request and then shared. It is marked as stock so that a caller's
// DeleteObject does not take it from the others.
HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= 32) return nullptr;
  HBRUSH& b = G().sysBrushes[index];
  if (!b) {
    b = CreateSolidBrush(GetSysColor(index));
    Obj(reinterpret_cast<HGDIOBJ>(b))->stock = true;
  }
  return b;
}

// Returns the previous colour for the caller to restore, or CLR_INVALID for a bad context.
COLORREF SetTextColor(HDC dc, COLORREF color) {
  Dc* d = DcOf(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->textColor;
  d->textColor = color;
  return old;
}
COLORREF GetTextColor(HDC dc) {
  Dc* d = DcOf(dc);
  return d ? d->textColor : CLR_INVALID;
}
COLORREF SetBkColor(HDC dc, COLORREF color) {
  Dc* d = DcOf(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->bkColor;
  d->bkColor = color;
  return old;
}
COLORREF GetBkColor(HDC dc) {
  Dc* d = DcOf(dc);
  return d ? d->bkColor : CLR_INVALID;
}
int SetBkMode(HDC dc, int mode) {
  Dc* d = DcOf(dc);
  if (!d) return 0;
  int old = d->bkMode;
  d->bkMode = mode;
  return old;
}
int GetBkMode(HDC dc) {
  Dc* d = DcOf(dc);
  return d ? d->bkMode : 0;
}

// The answers are the same for every context. At 96 dots per inch a 10 point font is 10 * 96 / 72,
// about 13 pixels.
int GetDeviceCaps(HDC, int index) {
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return 32;
    default: return 0;
  }
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  Dc* d = DcOf(dc);
  if (!d || !d->target || x < 0 || y < 0 || x >= d->target->width || y >= d->target->height) return CLR_INVALID;
  Put(d, x, y, ToPixel(color));
  Touch(d);
  return color;
}

// Reads wherever the target has pixels; the clip limits drawing only.
COLORREF GetPixel(HDC dc, int x, int y) {
  Dc* d = DcOf(dc);
  if (!d || !d->target || x < 0 || y < 0 || x >= d->target->width || y >= d->target->height) return CLR_INVALID;
  return ToColor(d->target->pixels[static_cast<size_t>(y) * static_cast<size_t>(d->target->width) + static_cast<size_t>(x)]);
}

bool MoveToEx(HDC dc, int x, int y, POINT* previous) {
  Dc* d = DcOf(dc);
  if (!d) return false;
  if (previous) *previous = d->pos;
  d->pos.x = x;
  d->pos.y = y;
  return true;
}

// Draws from the current position and moves it to the end point, even when there is no visible
// pen. Joined lines can therefore be drawn by calling it repeatedly.
bool LineTo(HDC dc, int x, int y) {
  Dc* d = DcOf(dc);
  if (!d) return false;
  const GdiObject* pen = PenOf(d);
  int x0 = d->pos.x, y0 = d->pos.y;
  d->pos.x = x;
  d->pos.y = y;
  if (!pen) return true;
  // The end point itself is not drawn, as on the real system.
  int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
  int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
  // Bresenham's method: err tells which way the line has drifted. From (0, 0) to (3, 1) dx is 3,
  // dy is -1 and err starts at 2; the points drawn are (0, 0), (1, 0) and (2, 1).
  int err = dx + dy;
  int cx = x0, cy = y0;
  // Ends the loop after about a million points, however far away the end lies.
  int guard = 0;
  while (!(cx == x && cy == y) && guard++ < 1 << 20) {
    PenPoint(d, pen, cx, cy);
    // Doubled once for both tests: err changes in the first, and the second must still compare the
    // old value.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      cx += sx;
    }
    if (e2 <= dx) {
      err += dx;
      cy += sy;
    }
  }
  Touch(d);
  return true;
}

// The right column and the bottom row are left out. Returns 0 when the brush has no colour; an
// empty rectangle draws nothing and still gives 1.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Dc* d = DcOf(dc);
  COLORREF c;
  if (!d || !rect || !BrushColor(brush, &c)) return 0;
  uint32_t px = ToPixel(c);
  for (int y = rect->top; y < rect->bottom; ++y) FillSpan(d, rect->left, rect->right, y, px);
  Touch(d);
  return 1;
}

// The frame is one pixel wide, lies inside the rectangle and is drawn with the brush; the pen
// plays no part.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Dc* d = DcOf(dc);
  COLORREF c;
  if (!d || !rect || !BrushColor(brush, &c) || IsRectEmpty(rect)) return 0;
  uint32_t px = ToPixel(c);
  FillSpan(d, rect->left, rect->right, rect->top, px);
  FillSpan(d, rect->left, rect->right, rect->bottom - 1, px);
  for (int y = rect->top; y < rect->bottom; ++y) {
    Put(d, rect->left, y, px);
    Put(d, rect->right - 1, y, px);
  }
  Touch(d);
  return 1;
}

bool Rectangle(HDC dc, int left, int top, int right, int bottom) {
  Dc* d = DcOf(dc);
  if (!d) return false;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  const GdiObject* pen = PenOf(d);
  COLORREF c;
  if (BrushColor(reinterpret_cast<HBRUSH>(d->brush), &c)) {
    uint32_t px = ToPixel(c);
    // The outline takes the outer pixels, so the fill starts one further in. For 0 to 10 the pen
    // draws at 0 and 9 and the fill covers 1 to 8; without a pen it covers 0 to 8.
    int inset = pen ? 1 : 0;
    for (int y = top + inset; y < bottom - 1; ++y) FillSpan(d, left + inset, right - 1, y, px);
  }
  if (pen) {
    for (int x = left; x < right; ++x) {
      PenPoint(d, pen, x, top);
      PenPoint(d, pen, x, bottom - 1);
    }
    for (int y = top; y < bottom; ++y) {
      PenPoint(d, pen, left, y);
      PenPoint(d, pen, right - 1, y);
    }
  }
  Touch(d);
  return true;
}

bool Ellipse(HDC dc, int left, int top, int right, int bottom) {
  Dc* d = DcOf(dc);
  if (!d) return false;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Centre and radii are measured between pixel centres. For 0 to 5 both are 2, so the middle
  // pixel is the centre.
  double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
  double rx = (right - left - 1) / 2.0, ry = (bottom - top - 1) / 2.0;
  if (rx < 0 || ry < 0) return true;
  const GdiObject* pen = PenOf(d);
  COLORREF c;
  bool fill = BrushColor(reinterpret_cast<HBRUSH>(d->brush), &c);
  uint32_t fillPx = fill ? ToPixel(c) : 0;
  // Each row's span inside the ellipse; the pen draws the span's ends and
  // the rows' outer edges.
  std::vector<std::pair<int, int>> spans;
  for (int y = top; y < bottom; ++y) {
    double t = ry > 0 ? (y - cy) / (ry + 0.5) : 0;
    double k = 1 - t * t;
    if (k < 0) {
      // An empty span, its start after its end, keeps one entry per row, as the outline pass finds
      // rows by y - top.
      spans.emplace_back(1, 0);
      continue;
    }
    // Half a pixel is added to the radius to reach the pixels' outer edges. In the 5 x 5 case row
    // 0 has t = -0.8 and k = 0.36, so half is 2.5 * 0.6 = 1.5 and the span runs from 1 to 3.
    double half = (rx + 0.5) * std::sqrt(k);
    int a = static_cast<int>(std::ceil(cx - half));
    int b = static_cast<int>(std::floor(cx + half));
    spans.emplace_back(a, b);
    if (fill) FillSpan(d, a, b + 1, y, fillPx);
  }
  if (pen) {
    // A pixel belongs to the outline when one of its four neighbours is outside the ellipse; rows
    // above and below count as outside.
    auto inside = [&](int x, int y) {
      if (y < top || y >= bottom) return false;
      auto [a, b] = spans[static_cast<size_t>(y - top)];
      return x >= a && x <= b;
    };
    for (int y = top; y < bottom; ++y) {
      auto [a, b] = spans[static_cast<size_t>(y - top)];
      for (int x = a; x <= b; ++x)
        if (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)) PenPoint(d, pen, x, y);
    }
  }
  Touch(d);
  return true;
}

namespace {

// Adds up the advances, one byte per character in code page 1251. The cast matters: where char is
// signed, bytes from 0x80 up would become negative.
int TextWidth(FontRaster* f, const char* text, int length) {
  int w = 0;
  for (int i = 0; i < length; ++i) w += f->GlyphFor(Cp1251ToUnicode(static_cast<unsigned char>(text[i]))).advance;
  return w;
}

}  // namespace

// x and y name the top left corner of the text cell, not the baseline. A negative length means
// that the text ends at its null.
bool TextOut(HDC dc, int x, int y, LPCSTR text, int length) {
  Dc* d = DcOf(dc);
  if (!d || !text) return false;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  FontRaster* f = RasterOf(d->font);
  // The background is filled for the whole string before any glyph, so that it cannot cover a
  // glyph reaching into its neighbour's cell.
  if (d->bkMode == OPAQUE) {
    uint32_t bk = ToPixel(d->bkColor);
    int w = TextWidth(f, text, length);
    for (int yy = y; yy < y + f->Height(); ++yy) FillSpan(d, x, x + w, yy, bk);
  }
  uint32_t color = ToPixel(d->textColor);
  int pen = x;
  int baseline = y + f->Ascent();
  for (int i = 0; i < length; ++i) {
    const Glyph& g = f->GlyphFor(Cp1251ToUnicode(static_cast<unsigned char>(text[i])));
    for (int gy = 0; gy < g.height; ++gy)
      for (int gx = 0; gx < g.width; ++gx)
        Blend(d, pen + g.left + gx, baseline - g.top + gy, color,
              g.coverage[static_cast<size_t>(gy) * static_cast<size_t>(g.width) + static_cast<size_t>(gx)]);
    pen += g.advance;
  }
  Touch(d);
  return true;
}

// Uses the same width and height as TextOut's background, so measured and drawn text agree.
bool GetTextExtentPoint32(HDC dc, LPCSTR text, int length, SIZE* size) {
  Dc* d = DcOf(dc);
  if (!d || !text || !size) return false;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  FontRaster* f = RasterOf(d->font);
  size->cx = TextWidth(f, text, length);
  size->cy = f->Height();
  return true;
}

bool GetTextMetrics(HDC dc, TEXTMETRICA* tm) {
  Dc* d = DcOf(dc);
  if (!d || !tm) return false;
  FontRaster* f = RasterOf(d->font);
  *tm = TEXTMETRICA();
  tm->tmHeight = f->Height();
  tm->tmAscent = f->Ascent();
  tm->tmDescent = f->Descent();
  tm->tmAveCharWidth = f->AverageWidth();
  // An estimate, twice the average width; the glyphs are not searched for the widest.
  tm->tmMaxCharWidth = f->AverageWidth() * 2;
  GdiObject* o = Obj(d->font);
  tm->tmWeight = o ? o->font.lfWeight : FW_NORMAL;
  return true;
}

// Breaks the text into lines, then either measures them (DT_CALCRECT) or draws them through
// TextOut. The result is the height of all lines together, even where the clip cuts some off.
int DrawText(HDC dc, LPCSTR text, int length, RECT* rect, UINT format) {
  Dc* d = DcOf(dc);
  if (!d || !text || !rect) return 0;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  FontRaster* f = RasterOf(d->font);
  int lineHeight = f->Height();
  // Lines: split at line ends, and at blanks when words must wrap.
  std::vector<std::string> lines;
  std::string cur;
  int maxWidth = rect->right - rect->left;
  auto flush = [&] {
    lines.push_back(cur);
    cur.clear();
  };
  for (int i = 0; i < length; ++i) {
    char c = text[i];
    if (!(format & DT_SINGLELINE) && (c == '\n' || c == '\r')) {
      // A carriage return and the line feed after it count as one line end.
      if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
      flush();
      continue;
    }
    // An ampersand marks a shortcut letter and is left out, without underlining the letter:
    // "&File" gives "File", and "&&" gives one "&".
    if (c == '&' && !(format & DT_NOPREFIX)) {
      if (i + 1 < length && text[i + 1] == '&') ++i;
      else continue;
    }
    cur += c;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) &&
        TextWidth(f, cur.data(), static_cast<int>(cur.size())) > maxWidth) {
      // Once the line is too wide it is cut at its last blank; the blank goes and the rest starts
      // the next line. If "one tw" is the first to exceed the width, "one" is a line and "tw" goes
      // on. A single word that is too long stays whole.
      size_t blank = cur.find_last_of(' ');
      if (blank != std::string::npos && blank > 0) {
        std::string rest = cur.substr(blank + 1);
        cur.resize(blank);
        flush();
        cur = rest;
      }
    }
  }
  // The last line has no line end to push it; empty text therefore counts as one line.
  flush();
  int height = lineHeight * static_cast<int>(lines.size());
  // Only the right and bottom edges are changed, to fit the widest line and the total height;
  // nothing is drawn.
  if (format & DT_CALCRECT) {
    int w = 0;
    for (const auto& l : lines) w = std::max(w, TextWidth(f, l.data(), static_cast<int>(l.size())));
    rect->right = rect->left + w;
    rect->bottom = rect->top + height;
    return height;
  }
  int y = rect->top;
  // Vertical placement applies to single lines only; other text starts at the top. With both flags
  // set, the bottom wins.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  RECT oldClip = d->clip;
  // Narrows the clip already in force, so the text cannot leave the rectangle or the area being
  // painted.
  if (!(format & DT_NOCLIP)) IntersectRect(&d->clip, &d->clip, rect);
  for (const auto& l : lines) {
    int w = TextWidth(f, l.data(), static_cast<int>(l.size()));
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (maxWidth - w) / 2;
    if (format & DT_RIGHT) x = rect->right - w;
    TextOut(dc, x, y, l.data(), static_cast<int>(l.size()));
    y += lineHeight;
  }
  // The old clip is put back, so the narrowing lasts for this call only.
  d = DcOf(dc);
  if (d) d->clip = oldClip;
  return height;
}

// Copies pixels one to one and knows only SRCCOPY; other operations return false. Where the source
// has no pixel the destination keeps its own, and Put applies the destination's clip.
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  Dc* d = DcOf(dest);
  Dc* s = DcOf(src);
  if (!d || !s || !s->target || rop != SRCCOPY) return false;
  for (int yy = 0; yy < height; ++yy) {
    int sy = srcY + yy;
    if (sy < 0 || sy >= s->target->height) continue;
    for (int xx = 0; xx < width; ++xx) {
      int sx = srcX + xx;
      if (sx < 0 || sx >= s->target->width) continue;
      Put(d, x + xx, y + yy,
          s->target->pixels[static_cast<size_t>(sy) * static_cast<size_t>(s->target->width) + static_cast<size_t>(sx)]);
    }
  }
  Touch(d);
  return true;
}

}  // namespace plat
