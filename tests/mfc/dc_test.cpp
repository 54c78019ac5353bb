// Device contexts: a double-buffered paint into a memory bitmap, copied to the
// window with a block copy, gives exactly the pixels drawn.
#include <vector>

#include "platform/mfc/dc.h"
#include "platform/mfc/module_state.h"
#include "tests/mfc/mfc_fixture.h"

using namespace plat;
using mfctest::MfcTest;

namespace {

// Checks drawing by reading back single pixels, first for a buffered paint and then for a partial
// block copy. In the first test a paint message makes the window draw into a memory bitmap, keep a
// copy of its pixels and copy the bitmap to the window, whose canvas must then match. Canvas
// pixels are 0xRRGGBB while a COLORREF keeps red in the low byte, so expected colours are
// converted here: RGB(115, 0, 0) becomes 0x730000. The second test compares COLORREF values from
// GetPixel and needs no conversion.
constexpr uint32_t Px(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

class Buffered : public mfc::Window {
 public:
  std::vector<uint32_t> drawn;  // the memory bitmap as it was copied
  int paints = 0;
  void OnPaint() {
    ++paints;
    mfc::PaintDC dc(*this);
    RECT rc;
    GetClientRect(&rc);
    mfc::MemoryDC mem(&dc);
    mfc::Bitmap bitmap;
    // Made to match the window's context, not mem: in GDI a new memory context holds a one-pixel
    // monochrome bitmap, and matching that would lose the colours.
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(dc, rc.right, rc.bottom));
    mem.SelectObject(bitmap);
    mem.FillSolidRect(rc, RGB(200, 200, 200));
    mem.FillSolidRect(RECT{10, 10, 60, 50}, RGB(190, 190, 190));
    mfc::Pen pen;
    ASSERT_TRUE(pen.CreatePen(PS_SOLID, 1, RGB(115, 0, 0)));
    HGDIOBJ oldPen = mem.SelectObject(pen);
    EXPECT_NE(oldPen, nullptr);
    mem.MoveTo(0, 70);
    mem.LineTo(80, 70);
    mfc::Brush brush;
    ASSERT_TRUE(brush.CreateSolidBrush(RGB(0, 255, 0)));
    mem.SelectObject(brush);
    // Without a pen the ellipse has no outline, so its pixels come from the green brush alone.
    mem.SelectStockObject(NULL_PEN);
    mem.Ellipse(70, 10, 90, 30);
    mem.SetBkMode(TRANSPARENT);
    // SetBkMode returns the mode before the call, so the second call shows that the first one took
    // effect.
    EXPECT_EQ(mem.SetBkMode(TRANSPARENT), TRANSPARENT);
    // Taken before the copy to the window, so the test can compare the source pixels with what
    // arrived.
    GetBitmapPixels(bitmap.Handle(), &drawn, nullptr, nullptr);
    dc.BitBlt(0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
    // The objects go back before the bitmap and pen are deleted.
  }
  GW_DECLARE_MESSAGE_MAP()
};

GW_BEGIN_MESSAGE_MAP(Buffered, mfc::Window)
  GW_ON_WM_PAINT()
GW_END_MESSAGE_MAP()

TEST_F(MfcTest, AMemoryBitmapPaintCopiedToTheWindowGivesExactPixels) {
  std::string cls = mfc::RegisterWindowClass(0, nullptr, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Buffered w;
  ASSERT_TRUE(w.CreateEx(0, cls.c_str(), "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 120, 90}, nullptr, 0));
  w.Invalidate(false);
  // Invalidating only marks the window; the paint handler runs while messages are pumped.
  headless::PumpMessages();
  ASSERT_GE(w.paints, 1);
  CanvasView v = GetWindowCanvas(w.GetSafeHwnd());
  ASSERT_EQ(v.width, 120);
  ASSERT_EQ(v.height, 90);
  ASSERT_EQ(w.drawn.size(), 120u * 90u);
  EXPECT_TRUE(std::equal(w.drawn.begin(), w.drawn.end(), v.pixels));
  // Rows lie one after another, 120 pixels each, so (0, 70) is index 8400. The width check above
  // must hold for this.
  auto at = [&](int x, int y) { return v.pixels[y * 120 + x]; };
  EXPECT_EQ(at(0, 0), Px(RGB(200, 200, 200)));
  EXPECT_EQ(at(10, 10), Px(RGB(190, 190, 190)));
  // Right and bottom edges are left out: the box from 10,10 to 60,50 ends at pixel 59,49.
  EXPECT_EQ(at(59, 49), Px(RGB(190, 190, 190)));
  EXPECT_EQ(at(60, 49), Px(RGB(200, 200, 200)));
  EXPECT_EQ(at(0, 70), Px(RGB(115, 0, 0)));
  EXPECT_EQ(at(79, 70), Px(RGB(115, 0, 0)));
  EXPECT_EQ(at(80, 70), Px(RGB(200, 200, 200)));  // a line leaves out its end point
  EXPECT_EQ(at(80, 20), Px(RGB(0, 255, 0)));       // the ellipse's middle
  EXPECT_EQ(at(70, 10), Px(RGB(200, 200, 200)));   // its bounding box's corner
}

TEST_F(MfcTest, APartialBlockCopyMovesTheSourceRectangle) {
  std::string cls = mfc::RegisterWindowClass(0);
  mfc::Window w;
  ASSERT_TRUE(w.CreateEx(0, cls.c_str(), "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 30}, nullptr, 0));
  mfc::ClientDC dc(w);
  dc.FillSolidRect(RECT{0, 0, 40, 30}, RGB(255, 255, 255));
  mfc::MemoryDC mem(&dc);
  mfc::Bitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(dc, 20, 20));
  mem.SelectObject(bitmap);
  // Each source pixel gets a colour that encodes its own position, so a copy from the wrong place
  // shows. The largest value is 19 * 10 = 190, which fits a colour byte.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) mem.FillSolidRect(RECT{x, y, x + 1, y + 1}, RGB(x * 10, y * 10, 7));
  ASSERT_TRUE(dc.BitBlt(5, 6, 10, 8, mem, 4, 3));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      bool inside = x >= 5 && x < 15 && y >= 6 && y < 14;
      // Window pixel (5, 6) comes from source (4, 3), giving RGB(40, 30, 7), and the last one,
      // (14, 13), from source (13, 10), giving RGB(130, 100, 7). Everything outside stays white.
      COLORREF want = inside ? RGB((x - 5 + 4) * 10, (y - 6 + 3) * 10, 7) : RGB(255, 255, 255);
      ASSERT_EQ(dc.GetPixel(x, y), want) << x << "," << y;
    }
}

}  // namespace
