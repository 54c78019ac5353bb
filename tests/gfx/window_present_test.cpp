// The device on a window of the headless window layer: the offscreen image
// stands for the window's client area, which starts below the menu bar;
// full-screen requests reach the window layer, and a full-screen device is
// lost while the program is switched away.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/d3d9.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/gfx/test_controls.h"
#include "platform/win/headless/headless.h"
#include "platform/win/menu.h"
#include "platform/win/window.h"

using namespace plat;

namespace {

// Two things are observed here: the window image read back after Present, and the list of
// full-screen requests that the headless layer records. The fixture makes a 96 by 64 window whose
// menu bar takes 20 rows, which leaves a client area of 96 by 44. Each test then calls Create for
// its device, and params_ stays available for later Reset calls.
constexpr int kW = 96, kH = 64, kMenu = 20;
constexpr D3DCOLOR kHidden = 0xFFFF0000, kFirst = 0xFF00FF00, kMiddle = 0xFF0000FF, kLast = 0xFFFFFF00;

class WindowDevice : public ::testing::Test {
 protected:
  // The backend is chosen before Direct3DCreate9. The client height is asserted (64 - 20 = 44)
  // because the expected sizes and rows in the tests rest on it.
  void SetUp() override {
    ASSERT_TRUE(StartWindowSystem("headless"));
    headless::Reset();
    gfx::UseBackend(gfx::Backend::Offscreen);
    WNDCLASSA wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "View";
    RegisterClass(wc);
    HMENU menu = CreateMenu();
    AppendMenu(menu, MF_STRING, 1, "&Run");
    // A window without frame or caption: its client area is the window less the menu bar.
    main_ = CreateWindowEx(0, "View", "View", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, menu, nullptr, nullptr);
    ASSERT_TRUE(main_);
    RECT client;
    GetClientRect(main_, &client);
    ASSERT_EQ(client.bottom, kH - kMenu);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_TRUE(d3d_);
  }

  // Runs even when an assertion stops SetUp early, hence the null checks. A test that releases the
  // device itself must set device_ to null, or it would be released twice here.
  void TearDown() override {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    headless::Reset();
    StopWindowSystem();
  }

  // Fills the member params_ rather than a local, so that tests can read what CreateDevice writes
  // back and pass the same block to Reset. A windowed device must have a refresh rate of 0.
  HRESULT Create(BOOL windowed, UINT width = kW, UINT height = kH) {
    params_ = D3DPRESENT_PARAMETERS{};
    params_.BackBufferWidth = width;
    params_.BackBufferHeight = height;
    params_.BackBufferFormat = D3DFMT_X8R8G8B8;
    params_.BackBufferCount = 1;
    // Present accepts source and destination rectangles only with the copy swap effect, which in
    // turn allows just one back buffer.
    params_.SwapEffect = D3DSWAPEFFECT_COPY;
    params_.Windowed = windowed;
    params_.FullScreen_RefreshRateInHz = windowed ? 0 : 60;
    params_.hDeviceWindow = main_;
    return d3d_->CreateDevice(0, D3DDEVTYPE_HAL, main_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params_, &device_);
  }

  // The frame: rows above the viewport (hidden under the menu bar), the
  // viewport's first row, its middle and its last row, each a colour of its own.
  void DrawFrame() {
    // Right and bottom are exclusive: rows 0 to 19 are hidden, row 20 is first, rows 21 to 62 are
    // the middle and row 63 is last.
    const RECT bands[] = {{0, 0, kW, kMenu}, {0, kMenu, kW, kMenu + 1}, {0, kMenu + 1, kW, kH - 1}, {0, kH - 1, kW, kH}};
    const D3DCOLOR colours[] = {kHidden, kFirst, kMiddle, kLast};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(device_->Clear(1, &bands[i], D3DCLEAR_TARGET, colours[i], 1.f, 0), D3D_OK);
  }

  HWND main_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  D3DPRESENT_PARAMETERS params_{};
};

TEST_F(WindowDevice, TheViewportUnderTheMenuBarLandsAtTheClientAreasTop) {
  ASSERT_EQ(Create(TRUE), D3D_OK);
  DrawFrame();
  // Both rectangles are 96 by 44, so nothing is scaled: back buffer row 20 lands on client row 0,
  // and row 63 on row 43.
  const RECT source{0, kMenu, kW, kH}, dest{0, 0, kW, kH - kMenu};
  ASSERT_EQ(device_->Present(&source, &dest, nullptr, nullptr), D3D_OK);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(gfx::ReadWindowPixels(device_, px, w, h));
  ASSERT_EQ(w, kW);
  ASSERT_EQ(h, kH - kMenu) << "the window image is the client area";
  for (int x : {0, kW / 2, kW - 1}) {
    // The back buffer format has no alpha, so the top byte is forced to FF before comparing.
    EXPECT_EQ(px[size_t(x)] | 0xFF000000u, kFirst) << x;
    // Row 1 must already be the middle colour; a first band shifted or stretched by one row would
    // show here.
    EXPECT_EQ(px[size_t(1) * kW + size_t(x)] | 0xFF000000u, kMiddle) << x;
    EXPECT_EQ(px[size_t(h - 1) * kW + size_t(x)] | 0xFF000000u, kLast) << x;
  }
  for (uint32_t p : px) ASSERT_NE(p | 0xFF000000u, kHidden) << "rows above the viewport stay hidden";
}

TEST_F(WindowDevice, ABackBufferOfZeroSizeTakesTheClientArea) {
  ASSERT_EQ(Create(TRUE, 0, 0), D3D_OK);
  // CreateDevice replaces the zeros in params_ with the size it picked, 96 by 44.
  EXPECT_EQ(params_.BackBufferWidth, UINT(kW));
  EXPECT_EQ(params_.BackBufferHeight, UINT(kH - kMenu));
}

TEST_F(WindowDevice, FullScreenIsAskedOfTheWindowAndGivenBack) {
  ASSERT_EQ(Create(FALSE, 640, 480), D3D_OK);
  // Held by reference, so the size checks below see requests added by later Reset calls.
  const auto& requests = headless::FullScreenRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].window, main_);
  EXPECT_TRUE(requests[0].fullScreen);
  EXPECT_EQ(requests[0].mode.width, 640);
  EXPECT_EQ(requests[0].mode.height, 480);
  EXPECT_EQ(requests[0].mode.refreshRate, 60);
  // The depth follows the back buffer format: 32 for X8R8G8B8 here, 16 for R5G6B5 after the first
  // Reset.
  EXPECT_EQ(requests[0].mode.bitsPerPixel, 32);

  // Another full-screen mode, then a window again.
  params_.BackBufferWidth = 800;
  params_.BackBufferHeight = 600;
  params_.BackBufferFormat = D3DFMT_R5G6B5;
  ASSERT_EQ(device_->Reset(&params_), D3D_OK);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[1].fullScreen);
  EXPECT_EQ(requests[1].mode.width, 800);
  EXPECT_EQ(requests[1].mode.bitsPerPixel, 16);
  params_.Windowed = TRUE;
  params_.FullScreen_RefreshRateInHz = 0;
  ASSERT_EQ(device_->Reset(&params_), D3D_OK);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_FALSE(requests[2].fullScreen);
  // A windowed device asks nothing when it goes.
  device_->Release();
  device_ = nullptr;
  EXPECT_EQ(requests.size(), 3u);
}

TEST_F(WindowDevice, ReleasingAFullScreenDeviceGivesTheDesktopBack) {
  ASSERT_EQ(Create(FALSE, 640, 480), D3D_OK);
  device_->Release();
  device_ = nullptr;
  const auto& requests = headless::FullScreenRequests();
  // The first request came from creating the device, the second from its release.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[1].fullScreen);
  EXPECT_EQ(requests[1].window, main_);
}

TEST_F(WindowDevice, AFullScreenDeviceIsLostWhileTheProgramIsSwitchedAway) {
  ASSERT_EQ(Create(FALSE, 640, 480), D3D_OK);
  headless::SwitchApp(false);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  // Reset cannot succeed while the program is still away; the device stays lost.
  EXPECT_EQ(device_->Reset(&params_), D3DERR_DEVICELOST);
  headless::SwitchApp(true);
  // Coming back does not restore the device by itself: it moves from lost to not reset, and only a
  // successful Reset makes it usable again.
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device_->Reset(&params_), D3D_OK);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(WindowDevice, AWindowedDeviceIsNotLostWhenSwitchedAway) {
  ASSERT_EQ(Create(TRUE), D3D_OK);
  headless::SwitchApp(false);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  headless::SwitchApp(true);
}

}  // namespace
