// The quest editor in a real window: the SDL backend under a virtual X
// server, with the library loaded by name from this program's folder as the
// map editor loads it. A double click opens the property window on the first
// quest; the captured frame is checked and saved as a PNG beside the program
// for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/dynamic_library.h"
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
// "Редактирование квеста " in code page 1251: the property window's caption
// while it shows a quest.
const std::string kPropCaption =
    "\xD0\xE5\xE4\xE0\xEA\xF2\xE8\xF0\xEE\xE2\xE0\xED\xE8\xE5 \xEA\xE2\xE5\xF1\xF2\xE0 ";

void Pump(int rounds) {
  MSG m;
  for (int i = 0; i < rounds; ++i)
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
}

TEST(QuestEditorUnderSdl, TheFrameShowsTheCentredWindowItsButtonsAndADoubleClickedQuestInThePropertyWindow) {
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
  HMODULE lib = LoadLibrary("liblorewright.so");
  ASSERT_TRUE(lib) << GetLibraryError();
  auto create = reinterpret_cast<CreateFn>(GetProcAddress(lib, "CreateNew_qLorewrightMainWnd"));
  ASSERT_TRUE(create);
  HWND h = create(GetModuleHandle(nullptr), 0, GetCommandLine(), 0, host);
  ASSERT_TRUE(h);
  Pump(5);
  // A double click on the box of quest 1_1_0 (time line 0, the first column)
  // selects it and opens the property window on it.
  HWND view = nullptr;
  for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowTextString(c) == "qLorewrightWnd") view = c;
  ASSERT_TRUE(view);
  constexpr int kBoxX = 10, kBoxY = 65;  // the first column's box: one step left of the grid's origin (78, 65)
  LPARAM click = MAKELPARAM(kBoxX + 25, kBoxY + 20);
  for (UINT msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
    PostMessage(view, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, click);
  Pump(10);
  HWND prop = FindWindow(nullptr, (kPropCaption + "1_0").c_str());
  ASSERT_TRUE(prop);
  EXPECT_TRUE(IsWindowVisible(prop));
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
  // The selected box is green.
  POINT box{kBoxX + 40, kBoxY + 38};  // right of the wrapped comment, below the flag dots
  ClientToScreen(view, &box);
  EXPECT_EQ(at(box.x - hr.left, box.y - hr.top), 0x96FF96u);
  // The property window's painted grey with its OK and Cancel.
  POINT po{0, 0};
  ClientToScreen(prop, &po);
  EXPECT_EQ(at(po.x - hr.left + 5, po.y - hr.top + 300), 0xC8C8C8u);
  reinterpret_cast<VoidFn>(GetProcAddress(lib, "Delete_qLorewrightMainWnd"))();
  EXPECT_TRUE(FreeLibrary(lib));
  DestroyWindow(host);
  StopWindowSystem();
}

}  // namespace
