// The quest editor in a real window: the SDL backend under a virtual X
// server, with the library loaded by name from this program's folder as the
// map editor loads it. The captured frame is checked and saved as a PNG
// beside the program for a person to look at.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/win/gdi.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/window.h"
#include "tests/lorewright/support/quest_tree.h"
#include "tests/support/temp_dir.h"

using namespace plat;

namespace {

using CreateFn = HWND (*)(HINSTANCE, int, const char*, int, HWND);
using VoidFn = void (*)();

constexpr uint32_t kGrey = 0x808080;  // the window classes' grey stock brush

void Pump(int rounds) {
  MSG m;
  for (int i = 0; i < rounds; ++i)
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
}

TEST(QuestEditorUnderSdl, TheFrameShowsTheWindowCentredWithItsGreyBackgroundAndBothButtons) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  gwtest::TempDir dir;
  lwtest::WriteQuestTree(dir);
  ASSERT_TRUE(StartWindowSystem("sdl"));
  WNDCLASSA wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "MapEditor";
  wc.hbrBackground = CreateSolidBrush(RGB(0, 64, 0));
  RegisterClass(wc);
  HWND host = CreateWindowEx(0, "MapEditor", "Gridwright", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                             CW_USEDEFAULT, 1000, 760, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(host);
  std::string path = ModuleDir() + "/liblorewright.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(lib) << dlerror();
  auto create = reinterpret_cast<CreateFn>(dlsym(lib, "CreateNew_qLorewrightMainWnd"));
  ASSERT_TRUE(create);
  HWND h = create(GetModuleHandle(nullptr), 0, "gridwright", 0, host);
  ASSERT_TRUE(h);
  Pump(5);
  std::vector<uint32_t> px;
  int w = 0, fh = 0;
  ASSERT_TRUE(sdl::CaptureFrame(&px, &w, &fh));
  ASSERT_EQ(w, 1000);
  ASSERT_EQ(fh, 760);
  std::string shot = ModuleDir() + "/quest_editor_sdl.png";
  EXPECT_TRUE(WriteFileAtomic(shot, gfx::EncodePng(px.data(), w, fh))) << shot;
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; };
  // Centred on the host: 150 pixels each side, 130 above and below.
  RECT r, hr;
  GetWindowRect(h, &r);
  GetWindowRect(host, &hr);
  EXPECT_EQ(r.left - hr.left, 150);
  EXPECT_EQ(r.top - hr.top, 130);
  // The client area's grey, between the graph view and the buttons.
  RECT client;
  GetClientRect(h, &client);
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  int cx = origin.x - hr.left, cy = origin.y - hr.top;
  EXPECT_EQ(at(cx + 2, cy + 200), kGrey);
  EXPECT_EQ(at(cx + 100, cy + client.bottom - 10), kGrey);
  // Outside the window, the host's own background.
  EXPECT_EQ(at(20, 740), 0x004000u);
  // Both buttons differ from the grey around them over most of their face.
  for (RECT b : {RECT{client.right - 135, client.bottom - 25, client.right - 75, client.bottom - 5},
                 RECT{client.right - 65, client.bottom - 25, client.right - 5, client.bottom - 5}}) {
    int inside = 0, differ = 0;
    for (int y = b.top + 2; y < b.bottom - 2; ++y)
      for (int x = b.left + 2; x < b.right - 2; ++x) {
        ++inside;
        if (at(cx + x, cy + y) != kGrey) ++differ;
      }
    EXPECT_GT(differ, inside / 2) << b.left;
  }
  reinterpret_cast<VoidFn>(dlsym(lib, "Delete_qLorewrightMainWnd"))();
  EXPECT_EQ(dlclose(lib), 0);
  DestroyWindow(host);
  StopWindowSystem();
}

}  // namespace
