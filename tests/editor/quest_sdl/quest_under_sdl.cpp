// The quest editor above the map editor in a real SDL window under a virtual
// X server: the program runs on a copy of the demo tree with the quest
// library beside it; a timer of the window layer presses Q, lets a few frames
// pass, takes the frame the window shows as "quest_editor_over_map_sdl.png"
// beside the program (for a person to look at) and closes the editor with the
// quest editor still open.
#include <gtest/gtest.h>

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

constexpr int kMapShotTick = 4;
constexpr int kQuestTick = 5;
constexpr int kShotTick = 14;
constexpr int kCloseTick = 16;

int g_tick = 0;
std::vector<uint32_t> g_pixels;
int g_width = 0, g_height = 0;
bool g_captured = false;
// The map's view as the renderer drew it before the quest editor opened.
std::vector<uint32_t> g_view;
int g_viewW = 0, g_viewH = 0, g_viewportTop = 0;
bool g_viewOk = false;
bool g_gdiWhileOpen = false;
HWND g_quest = nullptr;
RECT g_questRect{}, g_mainRect{};

void UserTick(HWND, UINT, UINT_PTR, DWORD) {
  ++g_tick;
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  if (!edit || !edit->GetWindow()) return;
  // A virtual X server has no window manager to activate the window.
  edit->SetFlag(MAP_ACTIVE, true);
  if (g_tick == kMapShotTick && GlobalGraph) {
    g_viewportTop = int(GlobalGraph->GetViewportTop());
    g_viewOk = plat::gfx::ReadSurfacePixels(GlobalGraph->GetBackBuffer(), g_view, g_viewW, g_viewH);
  }
  if (g_tick == kQuestTick) plat::PostMessage(edit->GetWindow(), WM_COMMAND, CMD_QUEST_EDITOR, 0);
  if (g_tick == kShotTick) {
    g_gdiWhileOpen = GlobalGraph && GlobalGraph->IsGDIMode();
    g_quest = plat::FindWindow(nullptr, "Lorewright");
    if (g_quest) plat::GetWindowRect(g_quest, &g_questRect);
    plat::GetWindowRect(edit->GetWindow(), &g_mainRect);
    g_captured = plat::sdl::CaptureFrame(&g_pixels, &g_width, &g_height);
  }
  if (g_tick == kCloseTick) plat::PostMessage(edit->GetWindow(), WM_CLOSE, 0, 0);
}

TEST(QuestEditorOverMapUnderSdl, QOpensTheQuestEditorAboveTheDemoMap) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  gwtest::TempDir dir;
  const std::string tree = editortest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty()) << "the built demo tree (GW_DEMO_TREE)";
  EXPECT_EQ(editortest::RunEditorUnderSdl(tree, Edition::First, UserTick), 0);

  ASSERT_TRUE(g_captured);
  ASSERT_TRUE(g_quest) << "Q opened no quest editor";
  EXPECT_TRUE(g_gdiWhileOpen);
  // The window's picture shows its own canvas where the map's view lies; the
  // view comes from the renderer's back buffer, except where the quest
  // editor's window stands above it.
  const int qx0 = g_questRect.left - g_mainRect.left, qy0 = g_questRect.top - g_mainRect.top;
  const int qx1 = g_questRect.right - g_mainRect.left, qy1 = g_questRect.bottom - g_mainRect.top;
  int menu = -1;
  for (int y = 0; y < g_height && menu < 0; ++y) {
    bool black = true;
    for (int x = 0; x < g_width && black; ++x) black = (g_pixels[size_t(y * g_width + x)] & 0xFFFFFFu) == 0;
    if (black) menu = y - g_viewportTop;
  }
  std::vector<uint32_t> rgb(g_pixels.size());
  for (int y = 0; y < g_height; ++y)
    for (int x = 0; x < g_width; ++x) {
      const bool quest = x >= qx0 && x < qx1 && y >= qy0 && y < qy1;
      const int vy = menu > 0 ? (y - menu) * g_viewH / (g_height - menu) : -1;
      const bool view = g_viewOk && menu > 0 && !quest && y >= menu + g_viewportTop && x < g_viewW && vy < g_viewH;
      rgb[size_t(y * g_width + x)] =
          (view ? g_view[size_t(vy * g_viewW + x)] : g_pixels[size_t(y * g_width + x)]) & 0xFFFFFFu;
    }
  const std::string shot = plat::ModuleDir() + "/quest_editor_over_map_sdl.png";
  EXPECT_TRUE(plat::WriteFileAtomic(shot, plat::gfx::EncodePng(rgb.data(), g_width, g_height))) << shot;
  // The quest editor: 700 by 500, centred on the editor's window, inside the frame.
  EXPECT_EQ(g_questRect.right - g_questRect.left, 700);
  EXPECT_EQ(g_questRect.bottom - g_questRect.top, 500);
  ASSERT_TRUE(qx0 >= 0 && qy0 >= 0 && qx1 <= g_width && qy1 <= g_height) << shot;
  // Its client area's grey below the graph, beside its buttons.
  int grey = 0;
  for (int x = qx0 + 20; x < qx0 + 300; ++x) grey += (g_pixels[size_t((qy1 - 15) * g_width + x)] & 0xFFFFFFu) == 0x808080u;
  EXPECT_GT(grey, 200) << shot;
}

}  // namespace
