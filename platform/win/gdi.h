// A GDI-like canvas for windows that paint themselves: device contexts on a
// window's pixels or on a memory bitmap, pens, brushes, fonts, lines,
// rectangles, ellipses, text (code page 1251 bytes, drawn with FreeType) and
// block copies. Pixels are 32-bit; the SDL backend shows a window's pixels,
// and tests read them back.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/win/winuser_defs.h"

// Stock objects
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;

// System colours (GetSysColor)
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNTEXT = 18;

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr DWORD SRCCOPY = 0x00CC0020;

constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;


constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

namespace plat {

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
bool EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);  // the client area; null: the screen (a memory surface)
int ReleaseDC(HWND hwnd, HDC dc);
HDC CreateCompatibleDC(HDC dc);
bool DeleteDC(HDC dc);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A 32-bit bitmap from pixels 0xAARRGGBB, rows top to bottom.
HBITMAP CreateBitmapFromPixels(int width, int height, const uint32_t* pixels);

// A bitmap's pixels (0x00RRGGBB, rows top to bottom); false for a stale handle.
bool GetBitmapPixels(HBITMAP bitmap, std::vector<uint32_t>* pixels, int* width, int* height);

HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
bool DeleteObject(HGDIOBJ object);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HFONT CreateFontIndirect(const LOGFONTA* lf);
// Whether the font asks for fixed-width glyphs (a fixed face such as
// "Fixedsys", or the modern family); false for any other handle.
bool IsFixedPitchFont(HFONT font);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR faceName);
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int GetDeviceCaps(HDC dc, int index);

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
bool MoveToEx(HDC dc, int x, int y, POINT* previous);
bool LineTo(HDC dc, int x, int y);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
bool Rectangle(HDC dc, int left, int top, int right, int bottom);
bool Ellipse(HDC dc, int left, int top, int right, int bottom);
bool TextOut(HDC dc, int x, int y, LPCSTR text, int length);  // code page 1251 bytes
int DrawText(HDC dc, LPCSTR text, int length, RECT* rect, UINT format);
bool GetTextExtentPoint32(HDC dc, LPCSTR text, int length, SIZE* size);
bool GetTextMetrics(HDC dc, TEXTMETRICA* tm);
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);

// The pixels of a window's client area as last painted (0x00RRGGBB, rows top
// to bottom), for the backends and tests; empty when it never painted.
struct CanvasView {
  int width = 0;
  int height = 0;
  const uint32_t* pixels = nullptr;
  uint32_t version = 0;  // changes whenever the pixels change
};
CanvasView GetWindowCanvas(HWND hwnd);

}  // namespace plat
