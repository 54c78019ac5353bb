// The rail and region tools on the demo map in a real SDL window under a
// virtual X server.
//
// RailToolUnderSdl, driven by a timer of the window layer: a railway drawn
// by a left drag that runs right, climbs two height steps, turns down-right
// and then down; a region dragged beside it and kept with OK in its dialog;
// then tactic mode with the railway selected. The frame is kept as
// "rail_tool_sdl.png" beside the program, for a person to look at: the
// railway's pieces (the climbing ones lighter toward their high end), the
// selection's tint and boxes, and the held region's red outline.
//
// RailDragsUnderSdl, in both editions: straight railways dragged with the X
// server's own pointer and buttons, as a person's mouse drags them, up and
// down, across and along both diagonals, each over three lengths and
// pressed away from the middle of its cell; the first four as designers
// reported them, 200 pixels down from window point (580, 90), and three
// let go nearer the start of their cells than they were pressed. Each track
// is checked piece by piece: from the cell pressed to the cell of the
// release, straight pieces one cell apart (a diagonal let go beside the
// cell along it turns into the release cell at its end) and the rail graph
// joined through them. Then six drags between straight and 45 degrees, each
// checked to run from the cell pressed into the cell of the release,
// turning at most 45 degrees a piece. The picture of each direction's three
// tracks, and of each angled one, is kept as
// "rail_drags_sdl_<edition>_<direction>.png" beside the program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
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
#include "tests/editor/rail_track.h"
#include "tests/editor/sdl/demo_under_sdl.h"
#include "tests/editor/sdl/x_pointer.h"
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

namespace {

// ---- Straight drags with the real pointer ----

MAP_EDIT* Editor() { return dynamic_cast<MAP_EDIT*>(GlobalMap.Get()); }

// The X server's left button.
constexpr int kLeftButton = 1;
// The pointer moves by at most this many pixels between two frames, as a
// quick hand moves it.
constexpr float kMoveStep = 40.0f;

// One straight drag: its direction (octant, 0 up, clockwise), its length in
// cells along each axis, and the press point's offset from the middle of its
// cell (map units; within the cell, a few units from its edges).
struct DRAG {
  int octant;
  float cells;
  VECTOR2 offset;
  VECTOR2 cell;  // the map cell pressed (column, row)
};

// The tracks of one direction, dragged side by side; the view shows the
// map's north-east field, clear of sprites.
struct GROUP {
  const char* name;
  std::vector<DRAG> drags;
};

const VECTOR2 kGroupView(760.0f, -100.0f);
// The view the demo map opens with (data/demo/maps/demo.txt).
const VECTOR2 kDemoView = editortest::kDemoViewCorner;

std::vector<GROUP> Groups() {
  // Lengths of 200 units (four pieces), 1.3 cells (two) and 2.4 cells
  // (three); both ways along each axis.
  const float a = 200.0f / kCell, b = 1.3f, c = 2.4f;
  return {
      {"vertical", {{4, a, {-28.0f, -6.0f}, {14, 1}}, {0, b, {25.0f, 29.0f}, {17, 4}}, {4, c, {-20.0f, 12.0f}, {20, 1}}}},
      {"across", {{2, a, {9.0f, -27.0f}, {14, 1}}, {6, b, {-29.0f, 20.0f}, {18, 3}}, {2, c, {21.0f, 24.0f}, {14, 5}}}},
      {"down_right", {{3, a, {-25.0f, 14.0f}, {13, 0}}, {7, b, {27.0f, -18.0f}, {21, 1}}, {3, c, {3.0f, 28.0f}, {19, 3}}}},
      {"up_right", {{1, a, {-14.0f, -26.0f}, {13, 6}}, {5, b, {28.0f, 5.0f}, {19, 1}}, {1, c, {-27.0f, 27.0f}, {18, 6}}}},
  };
}

// A drag between straight and 45 degrees: its angle clockwise from up, its
// length in cells, the press point's offset from the middle of its cell and
// the map cell pressed. At 63 degrees the track goes diagonal, straight and
// diagonal again; at 9 degrees it goes straight up and turns into the
// column beside at its end.
struct ANGLED_DRAG {
  float degrees;
  float cells;
  VECTOR2 offset;
  VECTOR2 cell;
};
const ANGLED_DRAG kAngledDrags[] = {
    {63.0f, 3.3f, {0.0f, 0.0f}, {14, 4}},    {9.0f, 3.3f, {0.0f, 0.0f}, {18, 5}},
    {27.0f, 4.1f, {-9.0f, -28.0f}, {16, 6}}, {117.0f, 3.7f, {-20.0f, 12.0f}, {14, 1}},
    {200.0f, 3.3f, {27.0f, 8.0f}, {20, 1}},  {290.0f, 4.1f, {22.0f, 19.0f}, {21, 4}},
};

struct RESULT {
  std::string what;
  std::vector<std::string> faults;
};

class DragScript {
 public:
  explicit DragScript(Edition edition) : edition_(edition) {}
  void Build();
  void Tick();
  bool Done() const { return next_ >= acts_.size(); }
  const char* Stopped() const { return next_ < acts_.size() ? acts_[next_].what.c_str() : "end"; }

  std::vector<RESULT> results;
  std::vector<std::string> failures;
  // Pictures of the laid tracks, by name.
  std::vector<std::pair<std::string, std::vector<uint32_t>>> shots;
  int shotWidth = 0, shotHeight = 0;

 private:
  struct ACT {
    std::string what;
    // True when done; false to be asked again on the next tick.
    std::function<bool()> run;
  };
  void Act(const std::string& what, std::function<bool()> run) { acts_.push_back({what, std::move(run)}); }
  static RECT WindowRect() {
    RECT r{};
    plat::GetWindowRect(Editor()->GetWindow(), &r);
    return r;
  }
  // The pointer to a window pixel.
  static void MoveTo(const VECTOR2& window) {
    const RECT r = WindowRect();
    editortest::MoveXPointer(int(r.left) + int(std::lround(window.x)), int(r.top) + int(std::lround(window.y)));
  }
  // The window pixel that shows a map point on the ground.
  static VECTOR2 WindowOf(const VECTOR2& map) { return map - *Editor()->GetViewOrigin(); }
  // Whether the view's origin has not moved for three ticks.
  bool ViewStill() {
    const VECTOR2 origin = *Editor()->GetViewOrigin();
    stillTicks_ = origin == lastOrigin_ ? stillTicks_ + 1 : 0;
    lastOrigin_ = origin;
    return stillTicks_ >= 3;
  }
  // A drag from a window pixel to another, pressed, moved a step a frame and
  // let go; then its track checked against what it should be.
  void AddDrag(const std::string& what, std::function<VECTOR2()> from, std::function<VECTOR2()> to,
               std::function<std::vector<std::string>(const std::vector<SPRITE*>&, const VECTOR2&)> check);
  void Shoot(const std::string& name);
  void Clear(const std::string& name);

  const Edition edition_;
  std::vector<ACT> acts_;
  size_t next_ = 0;
  int lastFrames_ = -1;
  int tries_ = 0;
  // Ticks an act may wait for what it expects; the steps of a drag's move
  // are fewer than that.
  static constexpr int kMaxTries = 30;
  VECTOR2 lastOrigin_{-1e9f, -1e9f};
  int stillTicks_ = 0;
  // The drag under way: its window points and the map point pressed.
  VECTOR2 from_, to_, pressedAt_;
  int steps_ = 0, step_ = 0;
  // The tracks of the current group.
  std::vector<int32_t> laid_;
};

void DragScript::Tick() {
  MAP_EDIT* edit = Editor();
  if (!edit || !edit->GetWindow() || Done()) return;
  // A virtual X server has no window manager to activate the window.
  edit->SetFlag(MAP_ACTIVE, true);
  // Each act waits for two frames after the last one, however slow the
  // frames are.
  const int frames = edit->GetDrawnFrames();
  if (lastFrames_ >= 0 && frames >= lastFrames_ && frames - lastFrames_ < 2) return;
  lastFrames_ = frames;
  if (!acts_[next_].run()) {
    if (++tries_ < kMaxTries) return;
    failures.push_back("waited in vain: " + acts_[next_].what);
  }
  tries_ = 0;
  ++next_;
}

void DragScript::AddDrag(const std::string& what, std::function<VECTOR2()> from, std::function<VECTOR2()> to,
                         std::function<std::vector<std::string>(const std::vector<SPRITE*>&, const VECTOR2&)> check) {
  Act(what + ": press", [this, from, to] {
    from_ = from();
    to_ = to();
    const VECTOR2 d = to_ - from_;
    steps_ = std::max(1, int(std::ceil(std::max(std::fabs(d.x), std::fabs(d.y)) / kMoveStep)));
    step_ = 0;
    MoveTo(from_);
    editortest::PressXButton(kLeftButton, true);
    return true;
  });
  Act(what + ": pressed", [this] {
    if (!Editor()->IsDragging()) return false;
    pressedAt_ = VECTOR2(Editor()->GetDragStart().x, Editor()->GetDragStart().y);
    return true;
  });
  // One step every two frames, until the pointer is at the drag's end.
  Act(what + ": move", [this] {
    ++step_;
    MoveTo(from_ + (to_ - from_) * (float(step_) / float(steps_)));
    return step_ >= steps_;
  });
  Act(what + ": let go", [] {
    editortest::PressXButton(kLeftButton, false);
    return true;
  });
  Act(what + ": the track", [this, what, check] {
    if (Editor()->IsDragging()) return false;
    std::vector<SPRITE*> track;
    SPRITE_LIST& stroke = Editor()->GetSelection();
    for (int i = 0; i < stroke.Count(); ++i) {
      track.push_back(stroke[i]);
      laid_.push_back(stroke[i]->GetId());
    }
    results.push_back({what, check(track, pressedAt_)});
    return true;
  });
}

void DragScript::Shoot(const std::string& name) {
  // The pointer rests in the window's lower right corner, away from the
  // tracks: the lone piece the picture shows there is the pointer's
  // preview of the next piece, not part of a track.
  Act("pointer away for " + name, [] {
    MoveTo(VECTOR2(700.0f, 560.0f));
    return true;
  });
  Act("picture " + name, [this, name] {
    const RECT r = WindowRect();
    std::vector<uint32_t> pixels;
    if (!editortest::GrabXScreen(int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top), &pixels))
      return false;
    shotWidth = int(r.right - r.left);
    shotHeight = int(r.bottom - r.top);
    shots.emplace_back(name, std::move(pixels));
    return true;
  });
}

void DragScript::Clear(const std::string& name) {
  // The tracks go, so that the next ones lie alone.
  Act("clear " + name, [this] {
    for (int32_t id : laid_)
      if (SPRITE* s = SpriteFromId(id)) s->Delete();
    laid_.clear();
    Editor()->GetSelection().Clear();
    return true;
  });
}

void DragScript::Build() {
  Act("the map drawn", [] { return Editor()->GetDrawnFrames() >= 3; });
  Act("the railway", [] {
    MAP_EDIT& edit = *Editor();
    edit.SetEditFlag(EDIT_GROUND0, false);
    edit.SetZOffset(0.0f);
    edit.SetCurrentVid(edit.GetVid(kRailway), KIND_RAILWAY);
    // The pointer rests near the middle of the window, away from the edges
    // that scroll the view: the program knows where it is once it moves.
    const RECT r = WindowRect();
    MoveTo(VECTOR2(float(r.right - r.left) / 2.0f + 17.0f, float(r.bottom - r.top) / 2.0f + 13.0f));
    return true;
  });
  // The demo's own view.
  Act("the demo's view", [] {
    Editor()->LookAt(kDemoView + GlobalGraph->GetScreenSize() * 0.5f, 0);
    return true;
  });
  Act("the view stands still", [this] { return ViewStill(); });
  const VECTOR2 cell(kCell, kCell);
  auto straight = [cell](int octant, int count) {
    return [cell, octant, count](const std::vector<SPRITE*>& track, const VECTOR2& pressed) {
      const VECTOR2 first = Editor()->CellMiddle(pressed, Editor()->GetVid(kRailway));
      return editortest::StraightTrackFaults(track, first, octant, cell, count, 0.0f);
    };
  };
  // Up to the cell of a release at a map point.
  auto toRelease = [cell](int octant, const VECTOR2& release) {
    return [cell, octant, release](const std::vector<SPRITE*>& track, const VECTOR2& pressed) {
      const VID* rail = Editor()->GetVid(kRailway);
      const VECTOR2 first = Editor()->CellMiddle(pressed, rail);
      return editortest::DragTrackFaults(track, first, Editor()->CellMiddle(release, rail), octant, cell, 0.0f);
    };
  };
  // As reported, in the demo's own view: 200 pixels down from (580, 90),
  // 28 units left of the middle of the cell pressed. Four pieces at x 608,
  // the last one straight.
  AddDrag(
      "the reported drag", [] { return VECTOR2(580.0f, 90.0f); }, [] { return VECTOR2(580.0f, 290.0f); },
      [straight](const std::vector<SPRITE*>& track, const VECTOR2& pressed) {
        std::vector<std::string> faults = straight(4, 4)(track, pressed);
        if (!track.empty() && track[0]->GetX() != 608.0f) faults.push_back("the track is not at x 608");
        return faults;
      });
  // As reported, in the demo's own view: across, back and down, each let go
  // nearer the start of its cell than it was pressed.
  for (const editortest::REPORTED_DRAG& r : editortest::kReportedDrags)
    AddDrag(
        "the reported drag to " + std::to_string(int(r.to.x)) + ", " + std::to_string(int(r.to.y)),
        [r] { return r.from; }, [r] { return r.to; },
        [cell, r](const std::vector<SPRITE*>& track, const VECTOR2&) {
          const int count = int(std::lround((r.last - r.first).Length() / kCell)) + 1;
          return editortest::StraightTrackFaults(track, r.first, r.octant, cell, count, 0.0f);
        });
  Shoot("reported");
  for (const GROUP& group : Groups()) {
    Act(std::string("view for ") + group.name, [] {
      Editor()->LookAt(kGroupView + GlobalGraph->GetScreenSize() * 0.5f, 0);
      return true;
    });
    Act(std::string("view still for ") + group.name, [this] { return ViewStill(); });
    for (const DRAG& d : group.drags) {
      const VECTOR2 press = d.cell * kCell + cell * 0.5f + d.offset;
      const VECTOR2 release = press + editortest::OctantStep(d.octant) * (d.cells * kCell);
      const std::string what = std::string(group.name) + " octant " + std::to_string(d.octant) + ", " +
                               std::to_string(d.cells).substr(0, 4) + " cells";
      AddDrag(
          what, [press] { return WindowOf(press); }, [release] { return WindowOf(release); },
          toRelease(d.octant, release));
    }
    Shoot(group.name);
    Clear(group.name);
  }
  // Drags between straight and 45 degrees, each alone in the north-east
  // field: from the cell pressed into the cell of the release.
  for (const ANGLED_DRAG& d : kAngledDrags) {
    const std::string name = "angled_" + std::to_string(int(d.degrees));
    Act("view for " + name, [] {
      Editor()->LookAt(kGroupView + GlobalGraph->GetScreenSize() * 0.5f, 0);
      return true;
    });
    Act("view still for " + name, [this] { return ViewStill(); });
    const float a = d.degrees * 3.14159265f / 180.0f;
    const VECTOR2 press = d.cell * kCell + cell * 0.5f + d.offset;
    const VECTOR2 release = press + VECTOR2(std::sin(a), -std::cos(a)) * (d.cells * kCell);
    AddDrag(
        name + " degrees, " + std::to_string(d.cells).substr(0, 4) + " cells", [press] { return WindowOf(press); },
        [release] { return WindowOf(release); },
        [cell, release](const std::vector<SPRITE*>& track, const VECTOR2& pressed) {
          const VID* rail = Editor()->GetVid(kRailway);
          return editortest::TrackToCellFaults(track, Editor()->CellMiddle(pressed, rail),
                                               Editor()->CellMiddle(release, rail), cell, 0.0f);
        });
    Shoot(name);
    Clear(name);
  }
  Act("close", [] {
    editortest::CloseWithoutSaving(Editor()->GetWindow());
    return true;
  });
}

DragScript* g_drags = nullptr;

void DragTick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_drags) g_drags->Tick();
}

class RailDragsUnderSdl : public editortest::UnderXPointer<::testing::TestWithParam<Edition>> {};

TEST_P(RailDragsUnderSdl, StraightDragsLayJoinedTracksFromThePressToTheRelease) {
  DragScript script(GetParam());
  script.Build();
  g_drags = &script;
  EXPECT_EQ(editortest::RunEditorUnderSdl(tree_, GetParam(), DragTick), 0);
  g_drags = nullptr;

  const std::string edition = GetParam() == Edition::Later ? "later" : "first";
  const std::string shot = plat::ModuleDir() + "/rail_drags_sdl_" + edition;
  for (const auto& [name, pixels] : script.shots) {
    const std::string file = shot + "_" + name + ".png";
    EXPECT_TRUE(plat::WriteFileAtomic(file, plat::gfx::EncodePng(pixels.data(), script.shotWidth, script.shotHeight)))
        << file;
  }
  EXPECT_TRUE(script.Done()) << "the script stopped at: " << script.Stopped();
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_EQ(script.results.size(), 16u + std::size(kAngledDrags));
  for (const RESULT& r : script.results)
    EXPECT_TRUE(r.faults.empty()) << r.what << editortest::JoinedFaults(r.faults) << "\n  see " << shot << "_*.png";
}

INSTANTIATE_TEST_SUITE_P(Editions, RailDragsUnderSdl, ::testing::Values(Edition::First, Edition::Later),
                         [](const ::testing::TestParamInfo<Edition>& info) {
                           return std::string(info.param == Edition::Later ? "Later" : "First");
                         });

}  // namespace
