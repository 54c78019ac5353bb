// The SDL backend in a real window under a virtual X server: a main window
// with a menu and a dialog over it, checked on a captured frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/base/hooks.h"
#include "platform/gfx/d3d9.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/win/menu.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/window.h"

using namespace plat;

namespace {

constexpr COLORREF kBackground = RGB(0, 128, 0);

LRESULT PaintsGreen(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH b = CreateSolidBrush(kBackground);
    FillRect(dc, &r, b);
    DeleteObject(b);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

INT_PTR Modeless(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

void Pump(int rounds) {
  MSG m;
  for (int i = 0; i < rounds; ++i)
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
}

uint32_t Pixel(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

TEST(SdlWindowTest, AMenuAndADialogAreDrawnOverTheWindowsOwnPixels) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  ASSERT_TRUE(StartWindowSystem("sdl"));
  WNDCLASSA wc;
  wc.lpfnWndProc = PaintsGreen;
  wc.lpszClassName = "Green";
  RegisterClass(wc);
  HMENU menu = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 1, "&Open");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  HWND main = CreateWindowEx(0, "Green", "SDL test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480,
                             nullptr, menu, nullptr, nullptr);
  ASSERT_TRUE(main);
  ShowWindow(main, SW_SHOW);
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  t.x = 20;
  t.y = 20;
  t.cx = 160;
  t.cy = 80;
  t.caption = "Dialog";
  DialogItemTemplate ok;
  ok.className = WC_BUTTONA;
  ok.id = IDOK;
  ok.text = "OK";
  ok.style = WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON;
  ok.x = 100;
  ok.y = 60;
  ok.cx = 50;
  ok.cy = 14;
  t.items.push_back(ok);
  HWND dlg = CreateDialogIndirectParam(nullptr, &t, main, Modeless, 0);
  ASSERT_TRUE(dlg);
  Pump(5);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(sdl::CaptureFrame(&px, &w, &h));
  EXPECT_GT(sdl::FramesShown(), 0);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  ASSERT_EQ(px.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
  // The window's own pixels below the dialog and the menu bar.
  EXPECT_EQ(px[static_cast<size_t>(h - 5) * static_cast<size_t>(w) + static_cast<size_t>(w - 5)], Pixel(kBackground));
  // The menu bar covers the top.
  EXPECT_NE(px[5 * static_cast<size_t>(w) + 5], Pixel(kBackground));
  // Most of the dialog's pixels are not the background.
  RECT r;
  GetWindowRect(dlg, &r);
  POINT o{0, 0};
  RECT mr;
  GetWindowRect(main, &mr);
  o.x = r.left - mr.left;
  o.y = r.top - mr.top;
  int inside = 0, differ = 0;
  for (int y = o.y + 2; y < o.y + (r.bottom - r.top) - 2; ++y)
    for (int x = o.x + 2; x < o.x + (r.right - r.left) - 2; ++x) {
      if (x < 0 || y < 0 || x >= w || y >= h) continue;
      ++inside;
      if (px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] != Pixel(kBackground)) ++differ;
    }
  ASSERT_GT(inside, 1000);
  EXPECT_GT(differ, inside * 9 / 10);
  StopWindowSystem();
}

HWND g_box = nullptr;
int g_boxFrames = 0;
int g_framesBeforeBox = 0;
int g_boxTicks = 0;

void CALLBACK_AnswerBox(HWND, UINT, UINT_PTR id, DWORD) {
  // The message box runs its own loop, drawn like any dialog. Answer it once
  // the loop has shown a frame (or after enough ticks, so that a box that is
  // never drawn fails the test instead of hanging it).
  g_boxFrames = sdl::FramesShown();
  if (g_boxFrames <= g_framesBeforeBox && ++g_boxTicks < 200) return;
  KillTimer(nullptr, id);
  g_box = GetActiveWindow();
  if (g_box) PostMessage(g_box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
}

TEST(SdlWindowTest, AMessageBoxRunsItsOwnLoopInTheRealWindow) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  ASSERT_TRUE(StartWindowSystem("sdl"));
  WNDCLASSA wc;
  wc.lpfnWndProc = PaintsGreen;
  wc.lpszClassName = "Green";
  RegisterClass(wc);
  HWND main = CreateWindowEx(0, "Green", "SDL test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                             320, 240, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(main);
  Pump(2);
  int before = sdl::FramesShown();
  g_framesBeforeBox = before;
  SetTimer(nullptr, 0, 50, CALLBACK_AnswerBox);
  EXPECT_EQ(MessageBox(main, "Save?", "Question", MB_YESNO), IDNO);
  ASSERT_TRUE(g_box);
  EXPECT_NE(g_box, main);
  EXPECT_GT(g_boxFrames, before);  // frames were drawn while the box waited
  EXPECT_FALSE(IsWindow(g_box));
  EXPECT_TRUE(IsWindowEnabled(main));
  StopWindowSystem();
}

TEST(SdlWindowTest, TheGraphicsDevicePresentsTheGameViewWithTheMenuOverIt) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  ASSERT_TRUE(StartWindowSystem("sdl"));
  WNDCLASSA wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "View";
  RegisterClass(wc);
  HMENU menu = CreateMenu();
  AppendMenu(menu, MF_STRING, 1, "&Run");
  HWND main = CreateWindowEx(0, "View", "Game view", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                             320, 240, nullptr, menu, nullptr, nullptr);
  ASSERT_TRUE(main);
  gfx::UseBackend(gfx::Backend::Window);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_TRUE(d3d);
  D3DPRESENT_PARAMETERS pp;
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.hDeviceWindow = main;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, main, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device), S_OK);
  int before = sdl::FramesShown();
  device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(sdl::FramesShown(), before + 1);  // the device's present shows the interface too
  // A frame drawn while the device does not draw keeps its last picture.
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(sdl::CaptureFrame(&px, &w, &h));
  ASSERT_EQ(w, 320);
  EXPECT_EQ(px[static_cast<size_t>(h - 4) * static_cast<size_t>(w) + 4], 0xFF0000u);
  EXPECT_NE(px[4 * static_cast<size_t>(w) + 4], 0xFF0000u);  // the menu bar
  device->Release();
  d3d->Release();
  StopWindowSystem();
}

}  // namespace
