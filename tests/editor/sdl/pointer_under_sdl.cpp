// The editor's tools under the real pointer: the editor on the demo map in a
// real SDL window under a virtual X server, in both editions, each in a
// window and in full screen (a window of the mode's size stands in for the
// screen there). The X server's own pointer is moved and its buttons pressed
// through its test extension, as a person's mouse would, and what the
// editor does is checked against the point under the pointer: the map point
// of a pixel comes from the picture the server shows, where the map's white
// border runs, and the ground is drawn where the border says (the dirt of
// the demo's roads begins at x 640 and at y 512). Every tool is used right
// after a toolbar button or a menu command,
// in the same instant, as a quick hand does: placing, the air brush, the
// rectangle, the tactic pick, the region and rail drags and a click into the
// map panel's minimap. The pictures after the tools and after the minimap's
// click are left beside the program as "pointer_sdl_<case>_tools.png" and
// "..._minimap.png" for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "engine/render/graph.h"
#include "engine/units/region.h"
#include "engine/world/mouse.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/demo_under_sdl.h"
#include "tests/editor/sdl/x_pointer.h"
#include "tests/support/temp_dir.h"

namespace {

// The demo's roads (data/demo/maps/demo.txt): dirt from x 640 and from y 512.
constexpr int kRoadLeft = 640;
constexpr int kRoadTop = 512;
// The view's corner: the map's upper left corner and both roads in view.
const VECTOR2 kViewOrigin(-40.0f, -60.0f);
// The types the tools lay: an oak (12 by 12), the demo's railway.
constexpr int kOak = 26;
constexpr int kRailway = 32;
constexpr float kRailCell = 64.0f;
// The left button of the X server.
constexpr int kLeft = 1;

// Map points of the north-west field, clear of the demo's sprites.
const VECTOR2 kPlaceAt(330.0f, 251.0f);
const VECTOR2 kPlaceAfterMenuAt(362.0f, 227.0f);
const VECTOR2 kBrushAt(471.0f, 119.0f);
const VECTOR2 kRectangleFrom(547.0f, 333.0f), kRectangleTo(641.0f, 407.0f);
// The region is dragged between two points of the window: choosing the
// region kind steps the view to the map's first region.
const POINT kRegionFrom{521, 379}, kRegionTo{629, 459};
const VECTOR2 kRailFrom(301.0f, 97.0f);

struct RUN {
  Edition edition;
  bool fullScreen;
  const char* name;
};

// ---- What the script sees and keeps ----

MAP_EDIT* Editor() { return dynamic_cast<MAP_EDIT*>(GlobalMap.Get()); }

RECT WindowRect() {
  RECT r{};
  plat::GetWindowRect(Editor()->GetWindow(), &r);
  return r;
}

// The window as the X server shows it.
struct PICTURE {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
bool Grab(PICTURE* picture) {
  const RECT r = WindowRect();
  picture->width = r.right - r.left;
  picture->height = r.bottom - r.top;
  return editortest::GrabXScreen(r.left, r.top, picture->width, picture->height, &picture->pixels);
}

bool IsDirt(uint32_t p) {
  const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF, b = int(p) & 0xFF;
  return r >= g && r > b + 20;
}
bool IsGrass(uint32_t p) {
  const int r = int(p >> 16) & 0xFF, g = int(p >> 8) & 0xFF;
  return g > r + 30;
}

// The first pixel of a line (its coordinate along the line) where at least
// four pixels of dirt follow four of grass; -1 when none.
int GrassToDirt(const std::function<uint32_t(int)>& pixel, int from, int to) {
  for (int i = from + 4; i + 4 <= to; ++i) {
    bool edge = true;
    for (int k = 1; k <= 4 && edge; ++k) edge = IsGrass(pixel(i - k)) && IsDirt(pixel(i + k - 1));
    if (edge) return i;
  }
  return -1;
}

// The middle of the values found (most lines agree; a sprite in one does not
// move the edge).
int Median(std::vector<int> v) {
  v.erase(std::remove(v.begin(), v.end(), -1), v.end());
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool IsWhite(uint32_t p) { return (p & 0xF0F0F0u) == 0xF0F0F0u; }

// The first white pixel of a line; -1 when none.
int FirstWhite(const std::function<uint32_t(int)>& pixel, int from, int to) {
  for (int i = from; i < to; ++i)
    if (IsWhite(pixel(i))) return i;
  return -1;
}

// Where the picture shows the map: the window pixel of map point (0, 0),
// one right of and below the map's white border.
struct MAP_IN_PICTURE {
  int x = 0, y = 0;
  bool found = false;
  POINT PixelOf(const VECTOR2& m) const { return POINT{LONG(x + int(m.x)), LONG(y + int(m.y))}; }
};
MAP_IN_PICTURE FindMap(const PICTURE& p) {
  // Rows across the left border, columns down the top one (below the
  // toolbar).
  std::vector<int> xs, ys;
  for (int row = 200; row <= 400; row += 20) xs.push_back(FirstWhite([&](int x) { return p.At(x, row); }, 0, p.width));
  for (int column = 200; column <= 400; column += 20)
    ys.push_back(FirstWhite([&](int y) { return p.At(column, y); }, 50, p.height));
  MAP_IN_PICTURE m;
  const int borderX = Median(xs), borderY = Median(ys);
  m.found = borderX >= 0 && borderY >= 0;
  m.x = borderX + 1;
  m.y = borderY + 1;
  return m;
}

// The window column where the picture's grass gives way to the road's dirt,
// on rows across the north-west field, east of the railway along the map's
// west edge; -1 when the ground is not drawn.
int FindRoad(const PICTURE& p, int fromColumn) {
  std::vector<int> xs;
  for (int row = 200; row <= 400; row += 20)
    xs.push_back(GrassToDirt([&](int x) { return p.At(x, row); }, std::max(0, fromColumn), p.width));
  return Median(xs);
}

// The window row where the grass gives way to the horizontal road's dirt, on
// columns down the north-west field; -1 when the ground is not drawn.
int FindRoadTop(const PICTURE& p, int fromColumn, int fromRow) {
  std::vector<int> ys;
  for (int column = fromColumn; column <= fromColumn + 200; column += 20)
    ys.push_back(GrassToDirt([&](int y) { return p.At(column, y); }, std::max(0, fromRow), p.height));
  return Median(ys);
}

// The box of the pure red pixels of a part of the picture (the held
// region's outline); right < left when none.
RECT RedBox(const PICTURE& p, const RECT& within) {
  RECT box{p.width, p.height, -1, -1};
  for (int y = std::max<int>(0, within.top); y < std::min<int>(p.height, within.bottom); ++y)
    for (int x = std::max<int>(0, within.left); x < std::min<int>(p.width, within.right); ++x) {
      if (p.At(x, y) != 0xFF0000u) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x);
      box.bottom = std::max<LONG>(box.bottom, y);
    }
  return box;
}

// The map panel's minimap in the picture: its blue ground, in the lower
// right quarter.
struct MINIMAP_IN_PICTURE {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool found = false;
};
MINIMAP_IN_PICTURE FindMinimap(const PICTURE& p) {
  MINIMAP_IN_PICTURE m{p.width, p.height, -1, -1, false};
  for (int y = p.height / 2; y < p.height; ++y)
    for (int x = p.width / 2; x < p.width; ++x) {
      const uint32_t c = p.At(x, y);
      const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c) & 0xFF;
      if (b < r + 30 || b < g + 30) continue;
      m.left = std::min(m.left, x);
      m.top = std::min(m.top, y);
      m.right = std::max(m.right, x);
      m.bottom = std::max(m.bottom, y);
    }
  m.found = m.right >= m.left && m.bottom >= m.top;
  return m;
}

// Where the titles of the menu bar begin: runs of dark text on the bar,
// apart by more than a few pixels.
std::vector<int> MenuTitles(const PICTURE& p) {
  std::vector<int> starts;
  int gap = 1 << 20;
  for (int x = 0; x < p.width; ++x) {
    bool dark = false;
    for (int y = 4; y < 16 && !dark; ++y) dark = (p.At(x, y) & 0xFF) < 96;
    if (dark && gap > 8) starts.push_back(x);
    gap = dark ? 0 : gap + 1;
  }
  return starts;
}

// Whether a sprite stands on the map (an undone one is hidden).
bool OnMap(int32_t id) {
  for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite())
    if (s->GetId() == id) return true;
  return false;
}

// ---- The script: one act a tick, each after two drawn frames ----

struct ACT {
  const char* what;
  // True when the act is done; false to be asked again on the next tick.
  std::function<bool()> run;
};

class PointerScript {
 public:
  explicit PointerScript(const RUN& run) : run_(run) {}
  void Build();
  void Tick();
  bool Done() const { return next_ >= acts_.size(); }
  const char* Stopped() const { return next_ < acts_.size() ? acts_[next_].what : "end"; }

  // Checks kept to be reported by the test after the program has ended.
  struct CHECK {
    std::string what;
    double got, want, tolerance;
  };
  std::vector<CHECK> checks;
  std::vector<std::string> failures;
  // Pictures for a person to look at, by name; those that showed what they
  // should not are named "wrong".
  std::vector<std::pair<std::string, PICTURE>> shots;

 private:
  void Act(const char* what, std::function<bool()> run) { acts_.push_back({what, std::move(run)}); }
  void Expect(const std::string& what, double got, double want, double tolerance) {
    checks.push_back({what, got, want, tolerance});
  }
  void Fail(const std::string& what) { failures.push_back(what); }

  // The screen point of a window pixel.
  POINT Screen(POINT window) const {
    const RECT r = WindowRect();
    return POINT{window.x + r.left, window.y + r.top};
  }
  void MoveTo(POINT window) {
    const POINT s = Screen(window);
    editortest::MoveXPointer(int(s.x), int(s.y));
  }
  void MoveToMap(const VECTOR2& m) { MoveTo(map_.PixelOf(m)); }
  void Click(POINT window) {
    MoveTo(window);
    editortest::PressXButton(kLeft, true);
    editortest::PressXButton(kLeft, false);
  }
  // The middle of a toolbar button where the toolbar shows it.
  static POINT ButtonPoint(UINT command) {
    MAP_EDIT& edit = *Editor();
    RECT button{}, toolbar{};
    plat::SendMessage(edit.GetToolbar(), TB_GETRECT, command, reinterpret_cast<LPARAM>(&button));
    plat::GetWindowRect(edit.GetToolbar(), &toolbar);
    const RECT window = WindowRect();
    return POINT{toolbar.left - window.left + (button.left + button.right) / 2,
                 toolbar.top - window.top + (button.top + button.bottom) / 2};
  }
  void ClickButton(UINT command) { Click(ButtonPoint(command)); }
  // The pointer moved from a map point to another in steps, one a tick, and
  // the left button let go there.
  void AddDrag(const char* what, const VECTOR2& from, const VECTOR2& to, int steps) {
    for (int i = 1; i <= steps; ++i)
      Act(what, [this, from, to, i, steps] {
        MoveToMap(from + (to - from) * (float(i) / float(steps)));
        return true;
      });
    Act(what, [] {
      editortest::PressXButton(kLeft, false);
      return true;
    });
  }
  // A toolbar button, then at once the left button pressed at a map point.
  void ButtonThenPress(UINT command, const VECTOR2& at) {
    ClickButton(command);
    MoveToMap(at);
    editortest::PressXButton(kLeft, true);
  }
  // Whether the picture shows a tool-tip near the toolbar: pixels that
  // differ from the picture without one, other than the button under the
  // pointer (its hover colour), the frame counter and the status line (the
  // pointer's map point).
  bool ShowsTooltip(const PICTURE& p, POINT pointer) const {
    RECT toolbar{};
    plat::GetWindowRect(Editor()->GetToolbar(), &toolbar);
    const RECT window = WindowRect();
    const int statusTop = toolbar.bottom - window.top, statusBottom = statusTop + 18;
    int differ = 0;
    for (int y = 20; y < 120 && y < p.height; ++y) {
      if (y >= statusTop && y < statusBottom) continue;
      for (int x = 30; x < p.width; ++x) {
        const bool underPointer = std::abs(x - int(pointer.x)) <= 14 && std::abs(y - int(pointer.y)) <= 14;
        differ += !underPointer && p.At(x, y) != plain_.At(x, y);
      }
    }
    return differ > 300;
  }
  // Rests the pointer somewhere; after a few ticks, whether a tool-tip shows.
  void ExpectTooltip(const char* what, std::function<POINT()> where, bool shown) {
    Act(what, [this, where] {
      MoveTo(where());
      return true;
    });
    Act(what, [this, what, where, shown] {
      // The pointer rests a moment.
      if (++restTicks_ < 5) return false;
      restTicks_ = 0;
      PICTURE p;
      if (!Grab(&p)) return false;
      const bool tip = ShowsTooltip(p, where());
      Expect(std::string(what) + ": a tool-tip shows", tip ? 1 : 0, shown ? 1 : 0, 0);
      if (tip != shown) shots.emplace_back("wrong", p);
      return true;
    });
  }
  // What the editor was doing, for a message.
  static std::string State() {
    MAP_EDIT& edit = *Editor();
    const VECTOR2 mouse = edit.GetInput().GetMousePos(), at = edit.GetInput().GetCursorPtr();
    char text[256];
    std::snprintf(text, sizeof text, "kind %d, tactic %d, dialog %d, dragging %d, selected %d, pointer %.0f,%.0f at %.0f,%.0f",
                  edit.GetKind(), edit.TestEditFlag(EDIT_TACTIC) ? 1 : 0, GlobalGraph->IsGDIMode() ? 1 : 0,
                  edit.IsDragging() ? 1 : 0, edit.GetSelection().Count(), double(mouse.x), double(mouse.y),
                  double(at.x), double(at.y));
    return text;
  }
  void Shoot(const char* name) {
    PICTURE p;
    if (Grab(&p)) shots.emplace_back(name, p);
  }
  // One sprite laid since the last Settle, at a map point under the pointer.
  void ExpectOnePlacedAt(const std::string& what, const VECTOR2& at) {
    ExpectPointerAt(what.c_str(), at);
    const std::vector<SPRITE*> laid = Settle();
    Expect(what + ": sprites laid", double(laid.size()), 1.0, 0.0);
    for (SPRITE* s : laid) {
      placed_ = s->GetId();
      Expect(what + ": x", s->GetX(), at.x, 1.0);
      Expect(what + ": y", s->GetY(), at.y, 1.0);
    }
  }
  // A point near the middle of the window.
  POINT Resting() const {
    const RECT r = WindowRect();
    return POINT{(r.right - r.left) / 2 + 17, (r.bottom - r.top) / 2 + 13};
  }
  // The sprites laid since the last Settle.
  std::vector<SPRITE*> Laid() const {
    std::vector<SPRITE*> found;
    for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite())
      if (!known_.count(s->GetId())) found.push_back(s);
    return found;
  }
  std::vector<SPRITE*> Settle() {
    std::vector<SPRITE*> laid = Laid();
    for (SPRITE* s : laid) known_.insert(s->GetId());
    return laid;
  }
  // Whether the view's origin has not moved for three ticks.
  bool ViewStill() {
    const VECTOR2 origin = *Editor()->GetViewOrigin();
    stillTicks_ = origin.x == lastOrigin_.x && origin.y == lastOrigin_.y ? stillTicks_ + 1 : 0;
    lastOrigin_ = origin;
    return stillTicks_ >= 3;
  }
  // The map point under the pointer as the editor has it, against the one
  // the picture shows there (the view has not moved since).
  void ExpectPointerAt(const char* what, const VECTOR2& m) {
    const VECTOR2 origin = *Editor()->GetViewOrigin();
    Expect(std::string(what) + ": the view stays, x", origin.x, viewAt_.x, 0.0);
    Expect(std::string(what) + ": the view stays, y", origin.y, viewAt_.y, 0.0);
    const VECTOR2 got = Editor()->GetInput().GetCursorPtr();
    Expect(std::string(what) + ": pointer x", got.x, m.x, 1.0);
    Expect(std::string(what) + ": pointer y", got.y, m.y, 1.0);
  }

  const RUN run_;
  std::vector<ACT> acts_;
  size_t next_ = 0;
  int lastFrames_ = -1;
  int tries_ = 0;
  int restTicks_ = 0;
  static constexpr int kMaxTries = 30;
  MAP_IN_PICTURE map_;
  VECTOR2 viewAt_;
  int framesAfterDialog_ = -1;
  // The picture without a tool-tip.
  PICTURE plain_;
  std::set<int32_t> known_;
  int32_t placed_ = 0;
  POINT editMenu_{0, 0};
  VECTOR2 minimapTarget_;
  VECTOR2 lastOrigin_;
  int stillTicks_ = 0;
};

void PointerScript::Tick() {
  MAP_EDIT* edit = Editor();
  if (!edit || !edit->GetWindow() || Done()) return;
  // A virtual X server has no window manager to activate the window.
  edit->SetFlag(MAP_ACTIVE, true);
  const int frames = edit->GetDrawnFrames();
  if (lastFrames_ >= 0 && frames >= lastFrames_ && frames - lastFrames_ < 2) return;
  if (!acts_[next_].run()) {
    // An act waits for what it expects for a while, then gives up.
    if (++tries_ < kMaxTries) return;
    Fail(std::string("waited in vain: ") + acts_[next_].what + " (" + State() + ")");
  }
  tries_ = 0;
  lastFrames_ = edit->GetDrawnFrames();
  ++next_;
}

void PointerScript::Build() {
  // The input record is reset until the map's first frames are drawn.
  Act("the map drawn", [] { return Editor()->GetDrawnFrames() >= 3; });
  Act("set up", [this] {
    MAP_EDIT& edit = *Editor();
    edit.SetEditFlag(EDIT_GROUND0, false);
    edit.SetZOffset(0.0f);
    // The railway is the rail kind's type; the oak is current.
    edit.SetCurrentVid(edit.GetVid(kRailway), KIND_RAILWAY);
    edit.SetCurrentVid(edit.GetVid(kOak), KIND_OBJECT);
    edit.LookAt(kViewOrigin + GlobalGraph->GetScreenSize() * 0.5f, 0);
    // The pointer rests near the middle of the window, away from the edges
    // that scroll the view: the program knows where it is once it moves.
    MoveTo(Resting());
    Settle();
    return true;
  });
  Act("find the map", [this] {
    // Once the view stands still: it scrolled while the program thought the
    // pointer was at the window's corner, before the pointer first moved.
    if (!ViewStill()) return false;
    PICTURE p;
    if (!Grab(&p)) return false;
    map_ = FindMap(p);
    if (!map_.found) {
      Fail("the map's border is not in the picture");
      shots.emplace_back("wrong", p);
      next_ = acts_.size() - 1;
      return false;
    }
    // The picture shows the map where the editor draws it, and the ground
    // (where it is drawn) where the border is.
    const VECTOR2 origin = *Editor()->GetViewOrigin();
    Expect("the picture's map x against the view", map_.x, -origin.x, 1.0);
    Expect("the picture's map y against the view", map_.y, -origin.y, 1.0);
    if (const int road = FindRoad(p, map_.x + kRoadLeft / 2); road >= 0)
      Expect("the road against the border", road, map_.x + kRoadLeft, 1.0);
    else
      Fail("the vertical road is not in the picture");
    if (const int road = FindRoadTop(p, map_.x + 200, map_.y + kRoadTop / 2); road >= 0)
      Expect("the road's top against the border", road, map_.y + kRoadTop, 1.0);
    else
      Fail("the horizontal road is not in the picture");
    viewAt_ = origin;
    plain_ = p;
    return true;
  });
  // The status line's place: the pointer over the map's corner and on the
  // road's edge.
  Act("pointer on the map's corner", [this] {
    MoveToMap(VECTOR2(0.0f, 0.0f));
    return true;
  });
  Act("the editor's point at the corner", [this] {
    ExpectPointerAt("map corner", VECTOR2(0.0f, 0.0f));
    MoveToMap(VECTOR2(float(kRoadLeft), 200.0f));
    return true;
  });
  Act("the editor's point on the road", [this] {
    ExpectPointerAt("road edge", VECTOR2(float(kRoadLeft), 200.0f));
    return true;
  });

  // Tool-tips: shown while the pointer rests on a button that has one, gone
  // when it leaves; a button without one shows none.
  ExpectTooltip("rest on the air brush button", [] { return ButtonPoint(CMD_AIR_BRUSH); }, true);
  ExpectTooltip("on to the map", [this] { return map_.PixelOf(kPlaceAt); }, false);
  ExpectTooltip("rest on the undo button", [] { return ButtonPoint(CMD_UNDO); }, true);
  ExpectTooltip("on to a kind button", [] { return ButtonPoint(CMD_KIND_UNIT); }, false);
  ExpectTooltip("back on the map", [this] { return map_.PixelOf(kPlaceAt); }, false);

  // Placing, right after the kind's toolbar button.
  Act("object button, then a click", [this] {
    ClickButton(CMD_KIND_OBJECT);
    Click(map_.PixelOf(kPlaceAt));
    return true;
  });
  Act("the oak placed", [this] {
    if (Laid().empty()) return false;
    ExpectOnePlacedAt("place", kPlaceAt);
    return true;
  });
  // The first click after a menu command: Edit, its first item (Undo takes
  // the oak back), then a click on the map.
  Act("open the Edit menu", [this] {
    PICTURE p;
    if (!Grab(&p)) return false;
    // The second title of the menu bar is Edit.
    const std::vector<int> starts = MenuTitles(p);
    if (starts.size() < 2) {
      Fail("no Edit title in the menu bar");
      return true;
    }
    editMenu_ = POINT{starts[1] + 10, 10};
    Click(editMenu_);
    return true;
  });
  Act("Undo from the menu, then a click", [this] {
    // The first item lies right below the bar, under the title.
    Click(POINT{editMenu_.x + 10, 20 + 14});
    Click(map_.PixelOf(kPlaceAfterMenuAt));
    return true;
  });
  Act("the menu's command and the click", [this] {
    if (Laid().empty()) return false;
    Expect("menu: the undone oak is gone", OnMap(placed_) ? 1 : 0, 0, 0);
    ExpectOnePlacedAt("place after the menu", kPlaceAfterMenuAt);
    return true;
  });

  // The air brush: its button, then the button held at a point.
  Act("air brush button, then press", [this] {
    ButtonThenPress(CMD_AIR_BRUSH, kBrushAt);
    return true;
  });
  for (int i = 0; i < 6; ++i) Act("air brush held", [] { return true; });
  Act("air brush let go", [this] {
    editortest::PressXButton(kLeft, false);
    return true;
  });
  Act("the brushed oaks", [this] {
    if (Laid().empty()) return false;
    ExpectPointerAt("air brush", kBrushAt);
    const std::vector<SPRITE*> laid = Settle();
    // Each within half the brush's radius of the pointer.
    const double reach = Editor()->GetAirBrushRadius() / 2.0 + 1.0;
    for (SPRITE* s : laid) {
      Expect("air brush: x", s->GetX(), kBrushAt.x, reach);
      Expect("air brush: y", s->GetY(), kBrushAt.y, reach);
    }
    ClickButton(CMD_AIR_BRUSH);
    return true;
  });

  // A rectangle of oaks dragged from one point to another.
  Act("rectangle press", [this] {
    MoveToMap(kRectangleFrom);
    editortest::PressXButton(kLeft, true);
    return true;
  });
  AddDrag("rectangle drag", kRectangleFrom, kRectangleTo, 4);
  Act("the rectangle's oaks", [this] {
    if (Laid().empty()) return false;
    ExpectPointerAt("rectangle", kRectangleTo);
    const std::vector<SPRITE*> laid = Settle();
    // The oaks fill the cells from the press to the pointer: the first
    // cell's middle half a cell in from the press, the last cell reaching
    // the pointer.
    const VECTOR3 size = Editor()->GetVid(kOak)->SizeXYZ;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (SPRITE* s : laid) {
      x0 = std::min(x0, s->GetX());
      y0 = std::min(y0, s->GetY());
      x1 = std::max(x1, s->GetX());
      y1 = std::max(y1, s->GetY());
    }
    Expect("rectangle: first column", x0, kRectangleFrom.x + size.x / 2, 1.0);
    Expect("rectangle: first row", y0, kRectangleFrom.y + size.y / 2, 1.0);
    Expect("rectangle: last column reaches the pointer", x1 + size.x / 2, kRectangleTo.x, size.x / 2 + 1.0);
    Expect("rectangle: last row reaches the pointer", y1 + size.y / 2, kRectangleTo.y, size.y / 2 + 1.0);
    return true;
  });

  // Tactic mode's pick of the oak placed after the menu, right after the
  // tactic button.
  Act("tactic button, then a click on the oak", [this] {
    ClickButton(CMD_TACTIC_MODE);
    Click(map_.PixelOf(kPlaceAfterMenuAt));
    return true;
  });
  Act("the picked oak", [this] {
    SPRITE_LIST& selection = Editor()->GetSelection();
    if (selection.Count() == 0) return false;
    ExpectPointerAt("tactic pick", kPlaceAfterMenuAt);
    Expect("tactic pick: selected", selection.Count(), 1, 0);
    if (selection.Count() == 1) Expect("tactic pick: the oak", selection[0]->GetId(), placed_, 0);
    ClickButton(CMD_TACTIC_MODE);
    return true;
  });

  // A railway laid right after the railway button: three cells to the right.
  Act("railway button, then press", [this] {
    ButtonThenPress(CMD_KIND_RAILWAY, kRailFrom);
    return true;
  });
  AddDrag("rail drag", kRailFrom, kRailFrom + VECTOR2(3.0f * kRailCell, 0.0f), 8);
  Act("the rails", [this] {
    if (Laid().empty()) return false;
    std::vector<SPRITE*> laid = Settle();
    laid.erase(std::remove_if(laid.begin(), laid.end(), [](SPRITE* s) { return s->GetVid()->Number != kRailway; }),
               laid.end());
    if (laid.empty()) {
      Fail("the railway laid nothing");
      return true;
    }
    std::sort(laid.begin(), laid.end(), [](SPRITE* a, SPRITE* b) { return a->GetX() < b->GetX(); });
    // The first piece stands in the cell pressed, the last three cells on,
    // where the button went up.
    const VECTOR3 cell = Editor()->GetVid(kRailway)->SizeXYZ;
    Expect("rail: the railway's cell", cell.x, kRailCell, 0.0);
    const VECTOR2 first = SnapToCell(kRailFrom, VECTOR2(cell.x, cell.y), false, 0, 0);
    Expect("rail: first piece x", laid[0]->GetX(), first.x, 1.0);
    Expect("rail: first piece y", laid[0]->GetY(), first.y, 1.0);
    Expect("rail: pieces", double(laid.size()), 4.0, 0.0);
    Expect("rail: last piece x", laid.back()->GetX(), first.x + 3.0f * kRailCell, 1.0);
    Expect("rail: last piece y", laid.back()->GetY(), first.y, 1.0);
    Shoot("tools");
    return true;
  });

  // A region dragged right after the region button, which steps the view to
  // the map's first region (so the drag is given in window pixels); its
  // dialog kept with OK. The new region's outline runs one pixel outside the
  // dragged rectangle.
  Act("region button, then press", [this] {
    ClickButton(CMD_KIND_REGION);
    MoveTo(kRegionFrom);
    editortest::PressXButton(kLeft, true);
    // The release opens the region's dialog.
    plat::headless::OnNextModalDialog([](HWND dialog) { plat::headless::Click(dialog, IDOK); });
    return true;
  });
  for (int i = 1; i <= 4; ++i)
    Act("region drag", [this, i] {
      MoveTo(POINT{kRegionFrom.x + (kRegionTo.x - kRegionFrom.x) * i / 4, kRegionFrom.y + (kRegionTo.y - kRegionFrom.y) * i / 4});
      return true;
    });
  Act("region let go", [] {
    editortest::PressXButton(kLeft, false);
    return true;
  });
  Act("the region", [this] {
    // A new one made and held, its dialog closed and two frames drawn since.
    REGION* region = Editor()->GetHeldRegion();
    if (!region || known_.count(region->GetId()) || GlobalGraph->IsGDIMode()) {
      framesAfterDialog_ = -1;
      return false;
    }
    if (framesAfterDialog_ < 0) framesAfterDialog_ = Editor()->GetDrawnFrames();
    if (Editor()->GetDrawnFrames() - framesAfterDialog_ < 2) return false;
    const VECTOR2 size = region->GetSize();
    Expect("region: width", size.x, kRegionTo.x - kRegionFrom.x, 1.0);
    Expect("region: height", size.y, kRegionTo.y - kRegionFrom.y, 1.0);
    PICTURE p;
    if (!Grab(&p)) return false;
    const RECT box = RedBox(p, RECT{kRegionFrom.x - 20, kRegionFrom.y - 20, kRegionTo.x + 20, kRegionTo.y + 20});
    Expect("region: outline's left", box.left, kRegionFrom.x - 1, 1.0);
    Expect("region: outline's top", box.top, kRegionFrom.y - 1, 1.0);
    Expect("region: outline's right", box.right, kRegionTo.x + 1, 1.0);
    Expect("region: outline's bottom", box.bottom, kRegionTo.y + 1, 1.0);
    shots.emplace_back("region", p);
    Settle();
    return true;
  });

  // The map panel (Tab), then a click into its minimap.
  Act("map panel", [this] {
    // Back to placing objects, with the pointer resting.
    ClickButton(CMD_KIND_OBJECT);
    MoveTo(Resting());
    editortest::PressXKey("Tab", true);
    editortest::PressXKey("Tab", false);
    return true;
  });
  Act("click into the minimap", [this] {
    // Until Tab has shown the map panel.
    if (!Editor()->TestEditFlag(EDIT_MAP_PANEL)) return false;
    PICTURE p;
    if (!Grab(&p)) return false;
    // The minimap: the whole map in 120 by 80 pixels in the view's lower
    // right corner, wholly in the window.
    const MINIMAP_IN_PICTURE mini = FindMinimap(p);
    // Until a frame shows it.
    if (!mini.found) return false;
    // Whole: 120 by 80 pixels, not cut at the window's bottom edge.
    Expect("minimap: width", mini.right - mini.left + 1, 120, 1);
    Expect("minimap: height", mini.bottom - mini.top + 1, 80, 1);
    // A point three fifths across and two fifths down the minimap.
    const POINT at{LONG(mini.left + 72), LONG(mini.top + 32)};
    const VECTOR2 mapSize = Editor()->GetSize();
    minimapTarget_ = VECTOR2(72.5f * mapSize.x / 120.0f, 32.5f * mapSize.y / 80.0f);
    Click(at);
    return true;
  });
  Act("the view pans there", [this] {
    // It has moved, and stands still again.
    if (*Editor()->GetViewOrigin() == viewAt_ || !ViewStill()) return false;
    const VECTOR2 origin = *Editor()->GetViewOrigin();
    const VECTOR2 middle = origin + GlobalGraph->GetScreenSize() * 0.5f;
    // One pixel of the minimap.
    const VECTOR2 pixel = Editor()->GetSize() / VECTOR2(120.0f, 80.0f);
    Expect("minimap: view x", middle.x, minimapTarget_.x, pixel.x);
    Expect("minimap: view y", middle.y, minimapTarget_.y, pixel.y);
    Shoot("minimap");
    return true;
  });
  Act("close", [] {
    editortest::CloseWithoutSaving(Editor()->GetWindow());
    return true;
  });
}

}  // namespace

namespace {

PointerScript* g_script = nullptr;

void UserTick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_script) g_script->Tick();
}

class PointerUnderSdl : public editortest::UnderXPointer<::testing::TestWithParam<RUN>> {};

TEST_P(PointerUnderSdl, EveryToolActsAtThePointUnderThePointer) {
  const RUN run = GetParam();
  PointerScript script(run);
  script.Build();
  g_script = &script;
  EXPECT_EQ(editortest::RunEditorUnderSdl(tree_, run.edition, UserTick, run.fullScreen), 0);
  g_script = nullptr;

  const std::string shot = plat::ModuleDir() + "/pointer_sdl_" + run.name;
  for (size_t i = 0; i < script.shots.size(); ++i) {
    const PICTURE& p = script.shots[i].second;
    const std::string name = shot + "_" + script.shots[i].first + std::to_string(i) + ".png";
    EXPECT_TRUE(plat::WriteFileAtomic(name, plat::gfx::EncodePng(p.pixels.data(), p.width, p.height))) << name;
    if (script.shots[i].first == "wrong") ADD_FAILURE() << "see " << name;
  }
  EXPECT_TRUE(script.Done()) << "the script stopped at: " << script.Stopped();
  for (const std::string& f : script.failures) ADD_FAILURE() << f << " " << shot;
  for (const PointerScript::CHECK& c : script.checks)
    EXPECT_NEAR(c.got, c.want, c.tolerance) << c.what << " " << shot;
}

INSTANTIATE_TEST_SUITE_P(Editions, PointerUnderSdl,
                         ::testing::Values(RUN{Edition::First, true, "FirstFullScreen"},
                                           RUN{Edition::First, false, "FirstWindow"},
                                           RUN{Edition::Later, true, "LaterFullScreen"},
                                           RUN{Edition::Later, false, "LaterWindow"}),
                         [](const ::testing::TestParamInfo<RUN>& info) { return std::string(info.param.name); });

}  // namespace
