/*
 * Ties drawing objects and device contexts to the lifetime of C++ objects. A GdiObject owns one
 * handle and deletes it; a DC notes what its selections replaced, and PaintDC, ClientDC and
 * MemoryDC put that back in their destructors before they give up the handle. The order matters
 * because GDI objects should not be deleted while selected into a DC. Drawing calls go straight to
 * the plat function of the same name.
 */
#include "platform/mfc/dc.h"

#include <algorithm>

namespace plat::mfc {

// ---- Drawing objects ----

GdiObject::~GdiObject() { DeleteObject(); }

bool GdiObject::DeleteObject() {
  if (!m_hObject) return false;
  bool done = plat::DeleteObject(m_hObject);
  // Cleared even when the deletion fails, so the destructor does not delete the same handle again.
  m_hObject = nullptr;
  return done;
}

bool GdiObject::Attach(HGDIOBJ object) {
  // The wrapper takes over the new handle and first deletes the one it had. A null leaves it empty
  // and gives false, which is how the Create methods report failure.
  DeleteObject();
  m_hObject = object;
  return object != nullptr;
}

bool Pen::CreatePen(int style, int width, COLORREF color) { return Attach(plat::CreatePen(style, width, color)); }

bool Brush::CreateSolidBrush(COLORREF color) { return Attach(plat::CreateSolidBrush(color)); }

bool Font::CreateFontIndirect(const LOGFONTA& lf) { return Attach(plat::CreateFontIndirect(&lf)); }

bool Font::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                      BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                      BYTE pitchAndFamily, const char* faceName) {
  return Attach(plat::CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                 outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

bool Bitmap::CreateCompatibleBitmap(const DC& dc, int width, int height) {
  return Attach(plat::CreateCompatibleBitmap(dc.GetSafeHdc(), width, height));
}

// ---- DC ----

DC::~DC() = default;

HGDIOBJ DC::SelectObject(const GdiObject& object) { return SelectObject(object.GetSafeHandle()); }

// The object must outlive its selection. Locals are destroyed in reverse order, so declare a pen
// or bitmap before the DC that selects it.
HGDIOBJ DC::SelectObject(HGDIOBJ object) {
  if (!m_hDC || !object) return nullptr;
  HGDIOBJ old = plat::SelectObject(m_hDC, object);
  if (!old) return nullptr;
  // What this object did not select itself is what the DC started with.
  auto mine = [&](HGDIOBJ h) { return std::find(m_Selected.begin(), m_Selected.end(), h) != m_Selected.end(); };
  // If the DC starts with pen P and A then B are selected, the first call gets P back and records
  // it; the second gets A, which is in m_Selected, and records nothing. Only P is put back later.
  if (old != object && !mine(old)) m_Original.push_back(old);
  if (!mine(object)) m_Selected.push_back(object);
  return old;
}

HGDIOBJ DC::SelectStockObject(int index) { return SelectObject(GetStockObject(index)); }

void DC::RestoreObjects() {
  if (!m_hDC) return;
  for (HGDIOBJ h : m_Original) plat::SelectObject(m_hDC, h);
  // With both lists empty a second call does nothing, and later selections are recorded afresh.
  m_Original.clear();
  m_Selected.clear();
}

COLORREF DC::SetTextColor(COLORREF color) { return plat::SetTextColor(m_hDC, color); }
COLORREF DC::SetBkColor(COLORREF color) { return plat::SetBkColor(m_hDC, color); }
int DC::SetBkMode(int mode) { return plat::SetBkMode(m_hDC, mode); }

void DC::FillRect(const RECT& rect, const Brush& brush) { plat::FillRect(m_hDC, &rect, brush.Handle()); }

void DC::FillSolidRect(const RECT& rect, COLORREF color) {
  // FillRect takes the brush as an argument, so it is never selected and can be deleted at once.
  HBRUSH b = plat::CreateSolidBrush(color);
  plat::FillRect(m_hDC, &rect, b);
  plat::DeleteObject(b);
}

void DC::MoveTo(int x, int y) { plat::MoveToEx(m_hDC, x, y, nullptr); }
void DC::LineTo(int x, int y) { plat::LineTo(m_hDC, x, y); }
void DC::Rectangle(int left, int top, int right, int bottom) { plat::Rectangle(m_hDC, left, top, right, bottom); }
void DC::Ellipse(int left, int top, int right, int bottom) { plat::Ellipse(m_hDC, left, top, right, bottom); }

void DC::TextOut(int x, int y, std::string_view text) {
  // The length is passed along because a string_view need not end in a zero.
  plat::TextOut(m_hDC, x, y, text.data(), static_cast<int>(text.size()));
}

SIZE DC::GetTextExtent(std::string_view text) {
  SIZE s{0, 0};
  plat::GetTextExtentPoint32(m_hDC, text.data(), static_cast<int>(text.size()), &s);
  return s;
}

COLORREF DC::GetPixel(int x, int y) { return plat::GetPixel(m_hDC, x, y); }

bool DC::BitBlt(int x, int y, int width, int height, const DC& source, int sourceX, int sourceY, DWORD rop) {
  return plat::BitBlt(m_hDC, x, y, width, height, source.GetSafeHdc(), sourceX, sourceY, rop);
}

// ---- The three kinds of DC ----

PaintDC::PaintDC(Window& window) : m_hWnd(window.GetSafeHwnd()) { m_hDC = m_hWnd ? BeginPaint(m_hWnd, &m_ps) : nullptr; }

PaintDC::~PaintDC() {
  // Done here and not in the base destructor, which runs only after this body, when the DC has
  // already been given back.
  RestoreObjects();
  if (m_hDC) EndPaint(m_hWnd, &m_ps);
}

ClientDC::ClientDC(Window& window) : m_hWnd(window.GetSafeHwnd()) { m_hDC = m_hWnd ? GetDC(m_hWnd) : nullptr; }

ClientDC::~ClientDC() {
  RestoreObjects();
  if (m_hDC) ReleaseDC(m_hWnd, m_hDC);
}

// Without a model DC, a null handle asks for a DC compatible with the screen.
MemoryDC::MemoryDC(const DC* compatible) { m_hDC = CreateCompatibleDC(compatible ? compatible->GetSafeHdc() : nullptr); }

MemoryDC::~MemoryDC() {
  RestoreObjects();
  if (m_hDC) DeleteDC(m_hDC);
}

}  // namespace plat::mfc
