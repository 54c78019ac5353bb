// The canvas of windows that paint themselves.
#include "platform/base/codepage.h"
#include "platform/win/gdi.h"
#include "tests/win/win_fixture.h"

using namespace plat;
using wintest::WinTest;

namespace {

// Draws on a small window through GDI calls and reads the pixels back to see exactly what changed.
// SetUp fills the 100 by 80 canvas with white, so a white pixel means that nothing was drawn
// there. One device context, dc_, is held for the whole test and serves both the drawing and the
// reading in At. The painting test instead draws from WM_PAINT, through a hook that runs when
// messages are pumped. TearDown releases the context before the base fixture cleans up.
class GdiTest : public WinTest {
 protected:
  void SetUp() override {
    WinTest::SetUp();
    // A popup without border or caption has a client area as large as the window, so the canvas is
    // exactly 100 by 80.
    w_ = CreateWindowEx(0, "Recorder", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr, nullptr, nullptr);
    dc_ = GetDC(w_);
    RECT all{0, 0, 100, 80};
    FillRect(dc_, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  void TearDown() override {
    ReleaseDC(w_, dc_);
    WinTest::TearDown();
  }
  COLORREF At(int x, int y) { return GetPixel(dc_, x, y); }
  HWND w_ = nullptr;
  HDC dc_ = nullptr;
};

TEST_F(GdiTest, FillsAndPixelsLandOnTheWindowsCanvas) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT r{10, 10, 20, 15};
  FillRect(dc_, &r, red);
  EXPECT_EQ(At(10, 10), RGB(255, 0, 0));
  EXPECT_EQ(At(19, 14), RGB(255, 0, 0));
  EXPECT_EQ(At(20, 14), RGB(255, 255, 255));  // right and bottom edges are outside
  EXPECT_EQ(At(19, 15), RGB(255, 255, 255));
  // The columns run from 0 to 99, so x = 100 is outside and gives CLR_INVALID.
  EXPECT_EQ(GetPixel(dc_, 100, 0), CLR_INVALID);
  CanvasView v = GetWindowCanvas(w_);
  ASSERT_EQ(v.width, 100);
  // The canvas is stored row by row, so the pixel at 10, 10 has index 10 * 100 + 10. Red is
  // 0xFF0000 here, whereas a COLORREF keeps red in its lowest byte.
  EXPECT_EQ(v.pixels[10 * 100 + 10], 0xFF0000u);
  DeleteObject(red);
}

TEST_F(GdiTest, LinesLeaveOutTheirEndPointAndRectanglesUseBothPenAndBrush) {
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  MoveToEx(dc_, 0, 0, nullptr);
  LineTo(dc_, 5, 0);
  EXPECT_EQ(At(4, 0), RGB(0, 0, 0));
  EXPECT_EQ(At(5, 0), RGB(255, 255, 255));
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  HGDIOBJ old = SelectObject(dc_, green);
  // Covers 30 to 39 in both directions: the pen draws the outermost pixels and the brush fills the
  // inside.
  Rectangle(dc_, 30, 30, 40, 40);
  EXPECT_EQ(At(30, 30), RGB(0, 0, 0));
  EXPECT_EQ(At(39, 39), RGB(0, 0, 0));
  EXPECT_EQ(At(35, 35), RGB(0, 255, 0));
  EXPECT_EQ(At(40, 40), RGB(255, 255, 255));
  SelectObject(dc_, old);
  // With the null pen the ellipse has no outline, so any colour comes from the brush.
  SelectObject(dc_, GetStockObject(NULL_PEN));
  SelectObject(dc_, green);
  Ellipse(dc_, 50, 50, 70, 70);
  EXPECT_EQ(At(60, 60), RGB(0, 255, 0));
  EXPECT_EQ(At(50, 50), RGB(255, 255, 255));  // the corner is outside the ellipse
  DeleteObject(green);
}

TEST_F(GdiTest, TextIsDrawnInTheTextColourAndMeasured) {
  HFONT f = CreateFont(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
  SelectObject(dc_, f);
  SetBkMode(dc_, TRANSPARENT);
  SetTextColor(dc_, RGB(0, 0, 255));
  // Code page 1251 uses one byte per character and suits the font's Russian character set, so
  // text.size() is also the number of characters, 7.
  std::string text = Utf8ToCp1251("Квест 7");
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32(dc_, text.c_str(), static_cast<int>(text.size()), &size));
  EXPECT_GT(size.cx, 20);
  EXPECT_GE(size.cy, 10);
  TextOut(dc_, 5, 5, text.c_str(), static_cast<int>(text.size()));
  // Counts the changed pixels inside the measured box. The check after the loops looks just to the
  // right of it, where the text must not reach.
  int inked = 0;
  for (int y = 5; y < 5 + size.cy; ++y)
    for (int x = 5; x < 5 + size.cx; ++x)
      if (At(x, y) != RGB(255, 255, 255)) ++inked;
  EXPECT_GT(inked, 10);
  EXPECT_EQ(At(5 + size.cx + 2, 5), RGB(255, 255, 255));
  DeleteObject(f);
}

TEST_F(GdiTest, AMemoryBitmapIsCopiedToTheWindowInOneBlock) {
  HDC mem = CreateCompatibleDC(dc_);
  HBITMAP bmp = CreateCompatibleBitmap(dc_, 20, 20);
  // A new memory context has only a one-pixel bitmap, so a real one must be selected before
  // drawing. The old one is put back before bmp is deleted.
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT r{0, 0, 20, 20};
  HBRUSH grey = CreateSolidBrush(RGB(200, 200, 200));
  FillRect(mem, &r, grey);
  SetPixel(mem, 3, 4, RGB(1, 2, 3));
  BitBlt(dc_, 60, 5, 20, 20, mem, 0, 0, SRCCOPY);
  EXPECT_EQ(At(60, 5), RGB(200, 200, 200));
  // The marked pixel 3, 4 lands at 60 + 3, 5 + 4.
  EXPECT_EQ(At(63, 9), RGB(1, 2, 3));
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteObject(grey);
  DeleteDC(mem);
  EXPECT_EQ(SetPixel(mem, 0, 0, 0), CLR_INVALID);  // a deleted DC
}

TEST_F(GdiTest, PaintingValidatesAndClipsToTheInvalidArea) {
  InvalidateRect(w_, nullptr, true);
  Hook() = [](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT* r) {
    if (msg != WM_PAINT) return false;
    PAINTSTRUCT ps;
    // BeginPaint clips the context to the invalid area and marks that area valid; without it the
    // window would go on asking for WM_PAINT.
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all{0, 0, 100, 80};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(hwnd, &ps);
    *r = 0;
    return true;
  };
  headless::PumpMessages();
  EXPECT_EQ(At(99, 79), RGB(0, 0, 0));
  RECT part{0, 0, 10, 10};
  InvalidateRect(w_, &part, false);
  // Fills the whole canvas again, but only 0 to 9 in each direction is invalid this time, so
  // everything else keeps the black of the first pass.
  Hook() = [](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT* r) {
    if (msg != WM_PAINT) return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all{0, 0, 100, 80};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EndPaint(hwnd, &ps);
    *r = 0;
    return true;
  };
  headless::PumpMessages();
  EXPECT_EQ(At(5, 5), RGB(255, 255, 255));
  EXPECT_EQ(At(50, 50), RGB(0, 0, 0));  // outside the invalid area
  RECT u;
  EXPECT_FALSE(GetUpdateRect(w_, &u, false));
}

}  // namespace
