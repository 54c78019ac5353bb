// The editor on the demo map in a real SDL window under a virtual X server:
// a timer of the window layer switches the grid and the map panel on, points
// the mouse into the map, lets a few frames pass, takes the frame the window
// shows as "editor_sdl.png" beside the program (for a person to look at) and
// closes the window. The picture holds the toolbar, the grey grid lines, the
// white map border and status texts, and the map panel's minimap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "editor/win_main.h"
#include "engine/foundation/registry.h"
#include "engine/render/graph.h"
#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/gfx/test_controls.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/demo_under_sdl.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSetUpTick = 3;
constexpr int kShotTick = 12;
constexpr int kCloseTick = 14;

int g_tick = 0;
std::vector<uint32_t> g_pixels;
int g_width = 0, g_height = 0;
bool g_captured = false;
int g_viewportTop = 0;
// The colour of the renderer's debug texts.
constexpr uint32_t kTextColour = 0x00FF00u;
std::vector<uint32_t> g_view;
int g_viewW = 0, g_viewH = 0;
bool g_viewOk = false;

void UserTick(HWND, UINT, UINT_PTR, DWORD) {
  ++g_tick;
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  if (!edit || !edit->GetWindow()) return;
  // A virtual X server has no window manager to activate the window.
  edit->SetFlag(MAP_ACTIVE, true);
  if (g_tick == kSetUpTick) {
    edit->SetGridSteps(64, 64);
    edit->SetEditFlag(EDIT_MAP_PANEL, true);
    edit->GetInput().SetMousePos(VECTOR2(300.0f, 300.0f));
  }
  if (g_tick == kShotTick) {
    g_captured = plat::sdl::CaptureFrame(&g_pixels, &g_width, &g_height);
    if (GlobalGraph) g_viewportTop = int(GlobalGraph->GetViewportTop());
    if (GlobalGraph) g_viewOk = plat::gfx::ReadSurfacePixels(GlobalGraph->GetBackBuffer(), g_view, g_viewW, g_viewH);
  }
  if (g_tick == kCloseTick) plat::PostMessage(edit->GetWindow(), WM_CLOSE, 0, 0);
}

TEST(EditorUnderSdl, DemoMapWithToolbarGridStatusTextsAndMapPanel) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  gwtest::TempDir dir;
  const std::string tree = editortest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty()) << "the built demo tree (GW_DEMO_TREE)";
  EXPECT_EQ(editortest::RunEditorUnderSdl(tree, Edition::First, UserTick), 0);
  // The run's log, filed as "error.log" at the end, ends with the
  // renderer's last line, whole: the status line before it ("backBuffer
  // release") is replaced by it and leaves nothing behind.
  std::string log;
  ASSERT_TRUE(plat::ReadWholeFile(tree + "/logs/error.log", log));
  const size_t last = log.rfind("\r\n", log.size() >= 2 ? log.size() - 3 : 0);
  ASSERT_NE(last, std::string::npos) << log;
  EXPECT_EQ(log.substr(last + 2, 12), "d3d release ") << log.substr(last + 2);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  EXPECT_EQ(log.find("backBuffer release"), std::string::npos);

  ASSERT_TRUE(g_captured);
  ASSERT_TRUE(g_viewOk);
  // The window's picture: the menu bar and the toolbar over the map's last
  // drawn frame. The checks below read the renderer's back buffer.
  std::vector<uint32_t> rgb(g_pixels.size());
  for (size_t i = 0; i < g_pixels.size(); ++i) rgb[i] = g_pixels[i] & 0xFFFFFFu;
  const std::string shot = plat::ModuleDir() + "/editor_sdl.png";
  EXPECT_TRUE(plat::WriteFileAtomic(shot, plat::gfx::EncodePng(rgb.data(), g_width, g_height))) << shot;

  // The pixels of a colour in a box of a picture.
  auto countIn = [](const std::vector<uint32_t>& picture, int w, int h, uint32_t colour, int x0, int y0, int x1,
                    int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) n += (picture[size_t(y * w + x)] & 0xFFFFFFu) == colour;
    return n;
  };
  auto count = [&](uint32_t colour, int x0, int y0, int x1, int y1) {
    return countIn(g_view, g_viewW, g_viewH, colour, x0, y0, x1, y1);
  };
  // The grid's lines cross the view.
  EXPECT_GT(count(0x808080u, 0, g_viewportTop, g_viewW, g_viewH), g_viewW) << shot;
  // The status texts at x 200, 300 and 400 of the view's top line, in the
  // back buffer and in the window below its toolbar (none of them lies under
  // the menu bar or the toolbar).
  for (int x : {200, 300, 400}) {
    EXPECT_GT(count(kTextColour, x, g_viewportTop, x + 60, g_viewportTop + 16), 5) << "text at " << x << " " << shot;
    EXPECT_GT(countIn(rgb, g_width, g_height, kTextColour, x, 0, x + 60, 80), 5)
        << "text at " << x << " in the window " << shot;
  }
  // The map panel: the minimap in the lower-right corner is not the map's
  // ground, and the height preview left of it is black over flat ground.
  EXPECT_GT(count(0x000000u, g_viewW - 160 - 34, g_viewH - 40 - 34, g_viewW - 160 + 34, g_viewH - 40 + 34), 34 * 34)
      << shot;
}

}  // namespace
