// The editor's mouse driven through the window layer on the manual clock: the
// pointer moved and the buttons pressed and let go over map points, then a
// frame run; the sprites of a type read back from the spatial index.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "editor/map_edit.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/editor/frame_fixture.h"

namespace editortest {

// The point of the editor's window whose mouse messages put the pointer over
// the screen point: the input record counts the pointer from the window's
// outer corner, not from its client area's.
inline POINT WindowPointOfScreen(MAP_EDIT& edit, LONG x, LONG y) {
  RECT outer{};
  plat::GetWindowRect(edit.GetWindow(), &outer);
  POINT client{0, 0};
  plat::ClientToScreen(edit.GetWindow(), &client);
  return POINT{x - (client.x - outer.left), y - (client.y - outer.top)};
}
// The window's point of a map point, the screen point rounded to whole
// pixels.
inline POINT RoundedWindowPoint(MAP_EDIT& edit, const VECTOR2& at) {
  const VECTOR2 w = edit.MapToScreen(at);
  return WindowPointOfScreen(edit, LONG(std::lround(w.x)), LONG(std::lround(w.y)));
}
// The pointer moved from where the input record has it to the map point in
// steps of at most `step` units, a frame after each (a button held or not).
template <class Frame>
void StepPointerTo(MAP_EDIT& edit, const VECTOR2& to, float step, Frame frame) {
  const VECTOR2 from = edit.GetInput().GetCursorPtr();
  const VECTOR2 d = to - from;
  const int n = std::max(1, int(std::ceil(std::max(std::fabs(d.x), std::fabs(d.y)) / step)));
  for (int i = 1; i <= n; ++i) {
    const POINT p = RoundedWindowPoint(edit, from + d * (float(i) / float(n)));
    plat::headless::MouseMove(edit.GetWindow(), p.x, p.y);
    frame();
  }
}
// A mouse button pressed or let go at a window point.
inline void SendButton(MAP_EDIT& edit, const POINT& at, bool down, plat::headless::Button button) {
  if (down)
    plat::headless::MouseDown(edit.GetWindow(), int(at.x), int(at.y), button);
  else
    plat::headless::MouseUp(edit.GetWindow(), int(at.x), int(at.y), button);
}
// The sprites of the spatial index that the test picks.
template <class Pick>
std::vector<SPRITE*> SpritesWhere(Pick pick) {
  std::vector<SPRITE*> found;
  for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite())
    if (pick(s)) found.push_back(s);
  return found;
}

class MouseTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    ASSERT_NE(MouseCursorSprite, nullptr);
    MAP_EDIT& edit = Edit();
    edit.ResetMouseTool();
    edit.GetUndo().Clear();
    for (uint32_t flag : {EDIT_GROUND0, EDIT_CELL_STEP, EDIT_ODD_ROWS, EDIT_AIR_BRUSH, EDIT_RANDOM_DIR, EDIT_DELETE})
      edit.SetEditFlag(flag, false);
    edit.SetZOffset(0.0f);
    edit.SetCurrentVid(edit.GetVid(VID_OBJECT_A), KIND_OBJECT);
    MoveTo(VECTOR2(200.0f, 200.0f));
    Frame();
  }

  // The pointer over a map point, as a mouse move brings it there.
  void MoveTo(const VECTOR2& at) {
    pointer_ = at;
    const POINT p = ClientPoint(at);
    plat::headless::MouseMove(Edit().GetWindow(), int(p.x), int(p.y));
  }
  // The window's point of a map point, the screen point cut to whole pixels.
  POINT ClientPoint(const VECTOR2& at) {
    const VECTOR2 s = Edit().MapToScreen(at);
    return WindowPointOfScreen(Edit(), LONG(s.x), LONG(s.y));
  }
  void Button(bool down, plat::headless::Button button) { SendButton(Edit(), ClientPoint(pointer_), down, button); }
  void LeftDown() { Button(true, plat::headless::Button::Left); }
  void LeftUp() { Button(false, plat::headless::Button::Left); }
  void RightDown() { Button(true, plat::headless::Button::Right); }
  void RightUp() { Button(false, plat::headless::Button::Right); }
  // The pointer to a point, then a frame.
  void Hover(const VECTOR2& at) {
    MoveTo(at);
    Frame();
  }
  // The left button pressed at a point, a frame; let go, a frame.
  void PressAt(const VECTOR2& at) {
    Hover(at);
    LeftDown();
    Frame();
  }
  void Release() {
    LeftUp();
    Frame();
  }
  void Drag(const VECTOR2& from, const VECTOR2& to) {
    PressAt(from);
    Hover(to);
    Release();
  }
  void ClickAt(const VECTOR2& at) { Drag(at, at); }
  void RightClickAt(const VECTOR2& at) {
    Hover(at);
    RightDown();
    Frame();
    RightUp();
    Frame();
  }

  // The sprites of a type that stand on the map (hidden ones do not), by
  // position.
  std::vector<SPRITE*> SpritesOf(int type) {
    std::vector<SPRITE*> found = SpritesWhere([type](const SPRITE* s) { return s->GetVid()->Number == type; });
    std::sort(found.begin(), found.end(), [](const SPRITE* a, const SPRITE* b) {
      return std::make_pair(a->GetY(), a->GetX()) < std::make_pair(b->GetY(), b->GetX());
    });
    return found;
  }
  std::vector<std::pair<float, float>> PointsOf(int type) {
    std::vector<std::pair<float, float>> points;
    for (SPRITE* s : SpritesOf(type)) points.emplace_back(s->GetX(), s->GetY());
    return points;
  }

  VECTOR2 pointer_{200.0f, 200.0f};
};

}  // namespace editortest
