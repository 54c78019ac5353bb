// The editor's mouse driven through the window layer on the manual clock: the
// pointer moved and the buttons pressed and let go over map points, then a
// frame run; the sprites of a type read back from the spatial index.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "editor/map_edit.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/win/headless/headless.h"
#include "tests/editor/frame_fixture.h"

namespace editortest {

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
    PointAt(at);
    const VECTOR2 s = Edit().MapToScreen(at);
    plat::headless::MouseMove(Edit().GetWindow(), int(s.x), int(s.y));
  }
  void Button(bool down, plat::headless::Button button) {
    const VECTOR2 s = Edit().MapToScreen(pointer_);
    if (down)
      plat::headless::MouseDown(Edit().GetWindow(), int(s.x), int(s.y), button);
    else
      plat::headless::MouseUp(Edit().GetWindow(), int(s.x), int(s.y), button);
  }
  void LeftDown() { Button(true, plat::headless::Button::Left); }
  void LeftUp() { Button(false, plat::headless::Button::Left); }
  void RightDown() { Button(true, plat::headless::Button::Right); }
  void RightUp() { Button(false, plat::headless::Button::Right); }
  // Press, frame, let go, frame.
  void Click() {
    LeftDown();
    Frame();
    LeftUp();
    Frame();
  }

  // The sprites of a type that stand on the map (hidden ones do not), by
  // position.
  std::vector<SPRITE*> SpritesOf(int type) {
    std::vector<SPRITE*> found;
    for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite())
      if (s->GetVid()->Number == type) found.push_back(s);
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
