// Device contexts and drawing objects as objects: a paint DC for WM_PAINT, a
// client DC, and a memory DC that draws into a bitmap and is copied to a
// window with a block copy. Pens, brushes, fonts and bitmaps delete their
// handles when they go; a DC puts its original objects back when it goes.
#pragma once

#include <string_view>
#include <vector>

#include "platform/mfc/window.h"
#include "platform/win/gdi.h"
#include "platform/win/window.h"

namespace plat::mfc {

class GdiObject {
 public:
  GdiObject() = default;
  virtual ~GdiObject();
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  bool DeleteObject();

 protected:
  bool Attach(HGDIOBJ object);
  HGDIOBJ m_hObject = nullptr;
};

class Pen : public GdiObject {
 public:
  bool CreatePen(int style, int width, COLORREF color);
};

class Brush : public GdiObject {
 public:
  bool CreateSolidBrush(COLORREF color);
  HBRUSH Handle() const { return reinterpret_cast<HBRUSH>(m_hObject); }
};

class Font : public GdiObject {
 public:
  bool CreateFontIndirect(const LOGFONTA& lf);
  bool CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, const char* faceName);
};

class Bitmap : public GdiObject {
 public:
  bool CreateCompatibleBitmap(const class DC& dc, int width, int height);
  HBITMAP Handle() const { return reinterpret_cast<HBITMAP>(m_hObject); }
};

class DC {
 public:
  DC() = default;
  virtual ~DC();
  DC(const DC&) = delete;
  DC& operator=(const DC&) = delete;

  HDC GetSafeHdc() const { return m_hDC; }

  // Selects the object and returns the one it displaced (null on failure).
  HGDIOBJ SelectObject(const GdiObject& object);
  HGDIOBJ SelectObject(HGDIOBJ object);
  HGDIOBJ SelectStockObject(int index);
  // Puts back the objects the DC held before this object's first selection
  // of each kind; objects selected in between are never selected again, so
  // they may already be deleted.
  void RestoreObjects();

  COLORREF SetTextColor(COLORREF color);
  COLORREF SetBkColor(COLORREF color);
  int SetBkMode(int mode);

  void FillRect(const RECT& rect, const Brush& brush);
  void FillSolidRect(const RECT& rect, COLORREF color);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(int left, int top, int right, int bottom);
  void Ellipse(int left, int top, int right, int bottom);
  void TextOut(int x, int y, std::string_view text);  // code page 1251 bytes
  SIZE GetTextExtent(std::string_view text);
  COLORREF GetPixel(int x, int y);
  bool BitBlt(int x, int y, int width, int height, const DC& source, int sourceX, int sourceY, DWORD rop = SRCCOPY);

 protected:
  HDC m_hDC = nullptr;

 private:
  std::vector<HGDIOBJ> m_Original;  // what the DC held before
  std::vector<HGDIOBJ> m_Selected;  // what this object selected
};

// BeginPaint / EndPaint around a WM_PAINT handler.
class PaintDC : public DC {
 public:
  explicit PaintDC(Window& window);
  ~PaintDC() override;
  const PAINTSTRUCT& Paint() const { return m_ps; }

 private:
  HWND m_hWnd;
  PAINTSTRUCT m_ps;
};

// The client area of a window outside WM_PAINT.
class ClientDC : public DC {
 public:
  explicit ClientDC(Window& window);
  ~ClientDC() override;

 private:
  HWND m_hWnd;
};

// A DC of its own that draws into the bitmap selected into it.
class MemoryDC : public DC {
 public:
  explicit MemoryDC(const DC* compatible = nullptr);
  ~MemoryDC() override;
};

}  // namespace plat::mfc
