// The rail and region tools on the demo map in a real SDL window under a
// virtual X server, driven by a timer of the window layer: a railway drawn
// by a left drag that runs right, climbs two height steps, turns down-right
// and then down; a region dragged beside it and kept with OK in its dialog;
// then tactic mode with the railway selected. The frame is kept as
// "rail_tool_sdl.png" beside the program, for a person to look at: the
// railway's pieces (the climbing ones lighter toward their high end), the
// selection's tint and boxes, and the held region's red outline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "engine/render/graph.h"
#include "engine/units/region.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/gfx/test_controls.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/demo_under_sdl.h"
#include "tests/support/temp_dir.h"

namespace {

// The demo's railway and region types.
constexpr int kRailway = 32;
constexpr int kDirtPatch = 33;
constexpr float kCell = 64.0f;
constexpr float kStep = 16.0f;

// What each tick does, in order; a tick is 100 ms.
enum class Act { SetUp, Point, LeftDown, LeftUp, RaiseZ, Region, Tactic, Shot, Close };
struct TICK {
  Act act;
  VECTOR2 at;  // view point (from the view's corner) for Point
};

std::vector<TICK> g_script;
size_t g_next = 0;
int g_wait = 3;
// The frames drawn when the last act ran.
int g_lastFrames = 0;
// The view's corner when the script starts; the script's points are from it.
VECTOR2 g_origin;
std::vector<int32_t> g_pieces;
std::vector<float> g_heights;
REGION* g_region = nullptr;
bool g_dialogRan = false;
std::vector<uint32_t> g_view;
int g_viewW = 0, g_viewH = 0;
bool g_viewOk = false;

// The pointer moved from `from` to `to` in steps of at most 16 units.
void AddMove(const VECTOR2& from, const VECTOR2& to) {
  const VECTOR2 d = to - from;
  const int n = std::max(1, int(std::ceil(std::max(std::fabs(d.x), std::fabs(d.y)) / 16.0f)));
  for (int i = 1; i <= n; ++i) g_script.push_back({Act::Point, from + d * (float(i) / float(n))});
}

// The view scrolls a little while the pointer waits in its corner before the
// script starts, by as much as the frames drawn meanwhile: the script's points
// move by less than half a cell so that the railway starts in the middle of a
// map cell, and its pieces fall alike on every run.
const VECTOR2 kRailStart(160.0f, 160.0f);
VECTOR2 ToCellMiddle(const VECTOR2& at) {
  auto axis = [](float v) {
    float within = std::fmod(v, kCell);
    if (within < 0.0f) within += kCell;
    return kCell / 2.0f - within;
  };
  return VECTOR2(axis(at.x), axis(at.y));
}

void BuildScript() {
  // In view units; the view's corner is added as the script runs.
  const VECTOR2 rail = kRailStart;
  g_script = {{Act::SetUp, {}}, {Act::Point, rail}, {Act::Point, rail}, {Act::LeftDown, {}}};
  VECTOR2 at = rail;
  auto to = [&](const VECTOR2& next) {
    AddMove(at, next);
    at = next;
  };
  to(rail + VECTOR2(2.0f * kCell + 8.0f, 0.0f));
  g_script.push_back({Act::RaiseZ, {}});
  to(rail + VECTOR2(5.0f * kCell + 8.0f, 0.0f));
  to(rail + VECTOR2(6.0f * kCell + 8.0f, kCell + 8.0f));
  to(rail + VECTOR2(6.0f * kCell + 8.0f, 3.0f * kCell + 8.0f));
  g_script.push_back({Act::LeftUp, {}});
  // The region on the grass below the railway.
  const VECTOR2 r0(48.0f, 420.0f), r1(240.0f, 530.0f);
  g_script.push_back({Act::Region, {}});
  g_script.push_back({Act::Point, r0});
  g_script.push_back({Act::Point, r0});
  g_script.push_back({Act::LeftDown, {}});
  at = r0;
  to(r1);
  g_script.push_back({Act::LeftUp, {}});
  g_script.push_back({Act::Tactic, {}});
  g_script.push_back({Act::Point, VECTOR2(640.0f, 300.0f)});
  g_script.push_back({Act::Point, VECTOR2(640.0f, 300.0f)});
  g_script.push_back({Act::Shot, {}});
  g_script.push_back({Act::Close, {}});
}

void UserTick(HWND, UINT, UINT_PTR, DWORD) {
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  if (!edit || !edit->GetWindow()) return;
  // A virtual X server has no window manager to activate the window.
  edit->SetFlag(MAP_ACTIVE, true);
  if (g_wait > 0) {
    // Away from the edges, which scroll the view.
    if (GlobalGraph) edit->GetInput().SetMousePos(GlobalGraph->GetScreenSize() * 0.5f);
    --g_wait;
    return;
  }
  if (g_next >= g_script.size()) return;
  // Each act waits for two frames after the last one, however slow the
  // frames are: the track lays at most one piece a frame.
  const int frames = edit->GetDrawnFrames();
  if (frames >= g_lastFrames && frames - g_lastFrames < 2) return;
  g_lastFrames = frames;
  const TICK t = g_script[g_next++];
  HWND window = edit->GetWindow();
  switch (t.act) {
    case Act::SetUp:
      edit->SetEditFlag(EDIT_GROUND0, false);
      edit->SetZOffset(0.0f);
      edit->SetCurrentVid(edit->GetVid(kRailway), KIND_RAILWAY);
      g_origin = *edit->GetViewOrigin() + ToCellMiddle(*edit->GetViewOrigin() + kRailStart);
      break;
    case Act::Point:
      edit->GetInput().SetMousePos(edit->MapToScreen(g_origin + t.at));
      break;
    case Act::LeftDown:
      plat::PostMessage(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      break;
    case Act::LeftUp:
      if (edit->GetKind() == KIND_RAILWAY) {
        SPRITE_LIST& stroke = edit->GetSelection();
        for (int i = 0; i < stroke.Count(); ++i) g_pieces.push_back(stroke[i]->GetId());
      } else {
        plat::headless::OnNextModalDialog([edit](HWND dialog) {
          g_dialogRan = true;
          g_region = edit->GetHeldRegion();
          plat::headless::Click(dialog, IDOK);
        });
      }
      plat::PostMessage(window, WM_LBUTTONUP, 0, 0);
      break;
    case Act::RaiseZ:
      edit->SetZOffset(edit->GetZOffset() + 2.0f * kStep);
      break;
    case Act::Region:
      edit->SetCurrentVid(edit->GetVid(kDirtPatch), KIND_REGION);
      break;
    case Act::Tactic:
      edit->ToggleTacticMode();
      edit->GetSelection().Clear();
      for (int32_t id : g_pieces)
        if (SPRITE* s = SpriteFromId(id)) {
          edit->GetSelection().Add(s);
          g_heights.push_back(s->GetZ());
        }
      break;
    case Act::Shot:
      if (GlobalGraph) g_viewOk = plat::gfx::ReadSurfacePixels(GlobalGraph->GetBackBuffer(), g_view, g_viewW, g_viewH);
      break;
    case Act::Close:
      editortest::CloseWithoutSaving(window);
      break;
  }
}

TEST(RailToolUnderSdl, RailwayWithAClimbRegionAndSelection) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  gwtest::TempDir dir;
  const std::string tree = editortest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty()) << "the built demo tree (GW_DEMO_TREE)";
  BuildScript();
  EXPECT_EQ(editortest::RunEditorUnderSdl(tree, Edition::First, UserTick), 0);
  ASSERT_EQ(g_next, g_script.size()) << "the script ran to its end";

  ASSERT_TRUE(g_viewOk);
  std::vector<uint32_t> rgb(g_view.size());
  for (size_t i = 0; i < g_view.size(); ++i) rgb[i] = g_view[i] & 0xFFFFFFu;
  const std::string shot = plat::ModuleDir() + "/rail_tool_sdl.png";
  EXPECT_TRUE(plat::WriteFileAtomic(shot, plat::gfx::EncodePng(rgb.data(), g_viewW, g_viewH))) << shot;

  // Nine pieces: three flat, two climbing, one flat again, the turn and two
  // down.
  EXPECT_EQ(g_heights, (std::vector<float>{0, 0, 0, 16, 32, 32, 32, 32, 32})) << shot;
  EXPECT_TRUE(g_dialogRan);
  EXPECT_NE(g_region, nullptr);
  // The held region's red outline.
  int red = 0;
  for (uint32_t p : rgb) red += p == 0xFF0000u;
  EXPECT_GT(red, 100) << shot;
}

}  // namespace
