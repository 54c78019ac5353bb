// The first frame of each edition on the demo map, in a real SDL window
// under a virtual X server, as a newcomer sees it after scripts/run: the
// window shows the map from its own start view (no black space, no black
// strip), the ground of grass and dirt roads, the houses, the depot on the
// railway, the walkers and the scout, the dirt patch of a region cut at its
// rectangle and the train on a track of joined pieces. The window's picture
// is compared with a reference that was looked at when it was made.
//
// Game time is stopped as soon as the map is loaded, so that every
// animation shows its first frame, and the frames-per-second counter is
// off; the pointer rests in the middle of the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "engine/render/graph.h"
#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/demo_under_sdl.h"
#include "tests/support/golden_image.h"
#include "tests/support/temp_dir.h"

namespace {

// The view point where the pointer rests: inside the map, away from the
// edges that scroll the view.
const VECTOR2 kPointer(560.0f, 240.0f);

struct Shot {
  bool setUp = false;
  bool stopped = false;  // game time stopped before the first frame was drawn
  std::vector<uint32_t> window;
  int width = 0, height = 0;
  int viewportTop = 0;
  bool captured = false;
};
Shot g_shot;

void UserTick(HWND, UINT, UINT_PTR, DWORD) {
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  if (!edit || !edit->GetWindow()) return;
  // A virtual X server has no window manager to activate the window.
  edit->SetFlag(MAP_ACTIVE, true);
  edit->GetInput().SetMousePos(kPointer);
  if (!g_shot.setUp) {
    g_shot.setUp = true;
    g_shot.stopped = edit->GetDrawnFrames() == 0;
    edit->SetSpeed(0.0f);
    edit->SetFlag(MAP_DRAW_FPS, false);
    return;
  }
  if (g_shot.captured) return;
  // Two frames drawn with the pointer in place.
  if (edit->GetDrawnFrames() < 3) return;
  g_shot.captured = plat::sdl::CaptureFrame(&g_shot.window, &g_shot.width, &g_shot.height);
  if (GlobalGraph) g_shot.viewportTop = int(GlobalGraph->GetViewportTop());
  plat::PostMessage(edit->GetWindow(), WM_CLOSE, 0, 0);
}

// The pure black pixels of the rows from `top` down.
int BlackPixelsBelow(const Shot& s, int top) {
  int n = 0;
  for (int y = std::max(0, top); y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) n += (s.window[size_t(y * s.width + x)] & 0xFFFFFFu) == 0;
  return n;
}

void ExpectFirstFrame(Edition edition, const char* golden) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  gwtest::TempDir dir;
  const std::string tree = editortest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty()) << "the built demo tree (GW_DEMO_TREE)";
  g_shot = Shot();
  EXPECT_EQ(editortest::RunEditorUnderSdl(tree, edition, UserTick), 0);
  ASSERT_TRUE(g_shot.stopped) << "game time was stopped before the first frame";
  ASSERT_TRUE(g_shot.captured);
  const std::string shot = plat::ModuleDir() + "/" + golden + ".png";
  std::vector<uint32_t> rgb(g_shot.window.size());
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = g_shot.window[i] & 0xFFFFFFu;
  EXPECT_TRUE(plat::WriteFileAtomic(shot, plat::gfx::EncodePng(rgb.data(), g_shot.width, g_shot.height))) << shot;

  // Below the menu bar and the toolbar the window shows the map and nothing
  // black: a view off the map, a strip between the toolbar and the map or
  // ground that is not drawn would all be black.
  EXPECT_LT(BlackPixelsBelow(g_shot, g_shot.viewportTop), 20) << shot;
  gwtest::GoldenOptions options;
  options.tolerance = 6;
  options.allowedPixels = 200;
  // Left out: the status line's pointer place and the waving flag, which
  // follow the frames drawn before the tick that stops game time and sets
  // the pointer (on a busy machine, more of them).
  options.ignored = {{190, 44, 300, 68}, {180, 335, 225, 400}};
  EXPECT_TRUE(gwtest::MatchesGolden(golden, g_shot.window, g_shot.width, g_shot.height, options)) << shot;
}

TEST(DemoFirstFrameUnderSdl, FirstEdition) { ExpectFirstFrame(Edition::First, "demo_first_frame"); }

TEST(DemoFirstFrameUnderSdl, LaterEdition) { ExpectFirstFrame(Edition::Later, "demo_first_frame_later"); }

}  // namespace
