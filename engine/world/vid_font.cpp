// The font sprite type: the device font of a face name, the measuring and
// drawing of tagged texts run by run, and the sample its sprites show.
#include "engine/world/vid_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/int_arith.h"
#include "engine/render/graph.h"
#include "engine/render/text_tags.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/world_host.h"
#include "platform/win/gdi.h"
#include "platform/win/window.h"

namespace {

constexpr DWORD kMeasure = DT_NOPREFIX | DT_CALCRECT | DT_NOCLIP | DT_SINGLELINE;
constexpr DWORD kDraw = DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE;
constexpr int kDefaultFrameSpeed = 71;
constexpr int kFontFrames = 256;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr char kSample[] = "abcABC";
constexpr int kSampleLength = 6;
constexpr float kTwoPi = 6.2831853f;

// A colour with alpha 255, or white when its red, green and blue are 0.
COLOR Opaque(uint32_t argb) { return COLOR((argb & 0x00FFFFFFu) ? argb | 0xFF000000u : kWhite); }

// The width and height of count characters in a font.
RECT Measure(ID3DXFont* font, const char* text, int count) {
  RECT r{0, 0, 1, 1};
  font->DrawTextA(text, count, &r, kMeasure, 0);
  return r;
}

// A tab stop: base + cells x the cell width, wrapping as 32-bit arithmetic
// does, since the number of cells comes from the text.
int TabStop(int base, int cells, int cellWidth) {
  return int(uint32_t(base) + uint32_t(cells) * uint32_t(cellWidth));
}

int OffsetOf(const LIST<int>& offsets, int line) { return line >= 0 && line < offsets.Count() ? offsets[line] : 0; }

}  // namespace

VID_FONT* GetUsableFont(int number) {
  if (!GlobalWorld || !GlobalWorld->IsVidLoaded(number)) return nullptr;
  VID* v = GlobalWorld->GetVid(number);
  if (!v->IsFont()) return nullptr;
  auto* f = static_cast<VID_FONT*>(v);
  return f->GetFont() ? f : nullptr;
}

VID_FONT::VID_FONT(const VID& head, const STRING& faceName) : VID(head) {
  TakeHead(faceName);
  MakeFont();
}

VID_FONT::VID_FONT(const VID& head, const STRING& faceName, ID3DXFont* font) : VID(head) {
  TakeHead(faceName);
  font_ = font;
  if (font_) MeasureX();
}

// The head's values without what belongs to the head's own ring: a font
// shares no frame data and no footprint grid.
void VID_FONT::TakeHead(const STRING& faceName) {
  VID* before = NextSharer;
  while (before->NextSharer != this) before = before->NextSharer;
  before->NextSharer = NextSharer;
  NextSharer = this;
  LoadFlags |= VLF_OWNER;
  LoadFlags &= ~FastLoad;
  LinkDots = nullptr;
  GridPoints = nullptr;
  GridFrameStart = nullptr;
  GridPointCount = 0;

  FrameWidth = FrameSideFromSize(SizeXYZ.x);
  FrameHeight = FrameSideFromSize(SizeXYZ.y);
  FrameSize = VECTOR2(SizeXYZ.x, SizeXYZ.y);
  Format = FORMAT_FONT;
  DefaultFrameSpeed = kDefaultFrameSpeed;
  noCadr = kFontFrames;
  FileName = faceName;
}

// The font's cell: the size of "X".
void VID_FONT::MeasureX() {
  const RECT x = Measure(font_, "X", 1);
  FrameWidth = int16_t(x.right);
  FrameHeight = int16_t(x.bottom);
}

void VID_FONT::MakeFont() {
  IDirect3DDevice9* device = GlobalGraph ? GlobalGraph->GetDevice() : nullptr;
  HDC screen = plat::GetDC(nullptr);
  LOGFONTA lf;
  lf.lfHeight = -plat::MulDiv(FrameHeight, TruncToInt(float(plat::GetDeviceCaps(screen, LOGPIXELSY)) * ScaleXYZ.y), 72);
  lf.lfWidth = -plat::MulDiv(FrameWidth, TruncToInt(float(plat::GetDeviceCaps(screen, LOGPIXELSX)) * ScaleXYZ.x), 72);
  plat::ReleaseDC(nullptr, screen);
  lf.lfWeight = IsBoldFont() ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = IsItalicFont() ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = IsLaterEdition() ? DRAFT_QUALITY : ANTIALIASED_QUALITY;
  lf.lfPitchAndFamily = FIXED_PITCH;
  // The record holds 31 characters of the face name and its zero; a longer
  // name from the list is cut.
  std::memcpy(lf.lfFaceName, FileName.c_str(), strnlen(FileName.c_str(), kFaceNameMax));
  const HRESULT hr = device ? D3DXCreateFontIndirect(device, &lf, &font_) : E_FAIL;
  if (FAILED(hr)) {
    font_ = nullptr;
    Error(ERR_CREATE, (STRING("font") + (IsLaterEdition() ? STRING(": ") : STRING()) + FileName).c_str(), hr);
    return;
  }
  MeasureX();
}

VID_FONT::~VID_FONT() {
  if (IsAloneInRing() && font_) font_->Release();
  font_ = nullptr;
}

VID* VID_FONT::Clone() {
  auto* v = new VID_FONT;
  v->font_ = font_;
  FillClone(*v);
  return v;
}

void VID_FONT::ReleaseDeviceObjects() {
  if ((LoadFlags & VLF_OWNER) && font_) font_->OnLostDevice();
}

void VID_FONT::RestoreDeviceObjects() {
  if ((LoadFlags & VLF_OWNER) && font_) font_->OnResetDevice();
}

bool VID_FONT::Load(RESOURCE&) { return true; }

void VID_FONT::CalcText(const STRING& text, int& width, int& height, int& lineCount, LIST<int>& lineOffsets,
                        int flags) {
  if (!font_) {
    Error(ERR_GENERAL, "not font for CalcText", 0);
    return;
  }
  width = height = lineCount = 0;
  lineOffsets.Clear();
  VID_FONT* current = this;
  int w = 0;
  auto endLine = [&] {
    ++lineCount;
    lineOffsets.Add(w);
    width = std::max(width, w);
    w = 0;
  };
  const char* s = text.c_str();
  TEXT_SCANNER scan(s, -1);
  for (TEXT_PIECE p = scan.Next(); p.kind != TEXT_TOKEN::END; p = scan.Next()) {
    switch (p.kind) {
      case TEXT_TOKEN::RUN: {
        const RECT r = Measure(current->font_, s + p.start, p.length);
        w = WrapAdd(w, r.right);  // a tab stop may have left it anywhere
        // The last run of the text gives the last line its height.
        if (scan.Position() >= text.Length()) height += r.bottom;
        break;
      }
      case TEXT_TOKEN::BREAK:
        height += current->FrameHeight;
        endLine();
        break;
      case TEXT_TOKEN::ALIGN:
        w = TabStop(0, p.value, current->FrameWidth);
        break;
      case TEXT_TOKEN::FONT:
        if (VID_FONT* f = GetUsableFont(p.value)) current = f;
        break;
      default:
        break;
    }
  }
  endLine();
  for (int i = 0; i < lineOffsets.Count(); ++i) {
    int& offset = lineOffsets[i];
    // Negated through unsigned arithmetic: a wrapped tab stop may leave the
    // lowest int.
    offset = (flags & ALIGN_CENTRE) ? -(offset / 2) : (flags & ALIGN_RIGHT) ? int(0u - uint32_t(offset)) : 0;
  }
}

void VID_FONT::DrawText(int x, int y, const STRING& text, int length, int firstLine, int lastLine, COLOR colour,
                        const LIST<int>& lineOffsets) {
  if (!font_ || length <= 0 || text.IsEmpty()) return;
  const COLOR base = Opaque(colour.GetARGB());
  COLOR c = base;
  VID_FONT* current = this;
  int line = 0;
  // The pen may start anywhere a sprite can be: it moves with the 32-bit
  // wrap.
  int penX = WrapAdd(x, OffsetOf(lineOffsets, 0)), penY = y;
  const char* s = text.c_str();

  // Draws a run from the pen; characters left of the screen are measured
  // and dropped. With advance the pen moves past the run.
  auto flush = [&](const TEXT_PIECE& run, bool advance) {
    if (run.length == 0 || line < firstLine) return;
    const char* p = s + run.start;
    int n = run.length;
    while (penX < 0 && n > 0) {
      penX = WrapAdd(penX, Measure(current->font_, p, 1).right);
      ++p;
      --n;
    }
    if (n == 0) return;
    RECT r{penX, penY, penX + 1, penY + 1};
    current->font_->DrawTextA(p, n, &r, kDraw, c.GetARGB());
    if (advance) penX = WrapAdd(penX, Measure(current->font_, p, n).right);
  };

  TEXT_SCANNER scan(s, length);
  for (TEXT_PIECE p = scan.Next(); p.kind != TEXT_TOKEN::END && line - 1 <= lastLine; p = scan.Next()) {
    switch (p.kind) {
      case TEXT_TOKEN::RUN:
        // Only a tag leaves the pen where the run ended.
        flush(p, scan.Position() < length && s[scan.Position()] == '<');
        break;
      case TEXT_TOKEN::BREAK:
        penY = WrapAdd(penY, current->FrameHeight);
        ++line;
        penX = WrapAdd(x, OffsetOf(lineOffsets, line));
        break;
      case TEXT_TOKEN::ALIGN:
        penX = TabStop(x, p.value, current->FrameWidth);
        break;
      case TEXT_TOKEN::FONT:
        if (VID_FONT* f = GetUsableFont(p.value)) {
          current = f;
          c = Opaque(f->Gamma.GetAddWord());
        } else {
          Error(ERR_INVALID, "font in DrawText()", p.value);
        }
        break;
      case TEXT_TOKEN::COLOR:
        if (p.hasValue) c = p.value == 0 ? base : COLOR(uint32_t(p.value) | 0xFF000000u);
        break;
      default:
        break;
    }
  }
}

void VID_FONT::Draw(SPRITE* sprite) {
  if (!font_ || !sprite) return;
  const COLOR colour = Opaque(sprite->GetGamma().GetAddWord());
  const VECTOR2 at = sprite->GetScreenPosition();
  // The sprite may stand anywhere: the place is reckoned in 64 bits, and
  // drawn only when it is near the screen.
  int64_t x = TruncToInt(at.x), y = TruncToInt(at.y);
  if (IsWave()) y -= TruncToInt(TopZ * std::sin(kTwoPi * float((uint32_t(GameClock) / 8) % 256) / 256));
  const int behave = sprite->GetBehave();
  if (sprite == MouseCursorSprite || (behave & ALIGN_MIDDLE))
    y -= FrameHeight / 2;
  else if (behave & ALIGN_BOTTOM)
    y -= FrameHeight;
  const VECTOR2 screen = GlobalGraph ? GlobalGraph->GetScreenSize() : VECTOR2();
  if (float(x) > screen.x || float(y) > screen.y) return;
  if (x + 6 * int64_t(FrameWidth) + 10 < 0 || y + int64_t(FrameHeight) + 10 < 0) return;
  if (GlobalGraph) {
    GlobalGraph->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    GlobalGraph->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  }
  RECT r{LONG(x), LONG(y), LONG(x + 1), LONG(y + 1)};
  font_->DrawTextA(kSample, kSampleLength, &r, kDraw, colour.GetARGB());
}
