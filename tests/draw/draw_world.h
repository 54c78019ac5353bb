// A test world for drawing the sprite world: sprite types that record what
// they are asked to draw (with the published view rectangle and the
// player-unit pass flag of the moment), a screen size and a tip text the test
// sets, and the mouse tips as a map-wide holder.
#pragma once

#include <functional>
#include <vector>

#include "engine/world/mouse.h"
#include "engine/world/vid_surface.h"
#include "tests/world/test_world.h"

namespace drawtest {

struct DrawCall {
  char kind;  // 'D' draw, 'S' shadow, 'G' ground, '6' see-through pass, '7' wireframe pass
  SPRITE* sprite;
  VECTOR2 viewMin, viewMax;
  int playerPass;
  VECTOR3 light;
};

class RecordingVid : public VID {
 public:
  explicit RecordingVid(std::vector<DrawCall>* log) : log_(log) {}
  void Draw(SPRITE* s) override { Record('D', s, VECTOR3()); }
  void DrawShadow(SPRITE* s, const VECTOR3& light) override { Record('S', s, light); }
  void DrawGround(SPRITE* s) override { Record('G', s, VECTOR3()); }
  void DrawPass6(SPRITE* s) override { Record('6', s, VECTOR3()); }
  void DrawPass7(SPRITE* s) override { Record('7', s, VECTOR3()); }

 private:
  void Record(char kind, SPRITE* s, const VECTOR3& light) {
    log_->push_back({kind, s, DrawWindowMin, DrawWindowMax, PlayerUnitPass, light});
  }
  std::vector<DrawCall>* log_;
};

class DrawWorld : public gwtest::TestWorld {
 public:
  explicit DrawWorld(VECTOR2 size = VECTOR2(4096.0f, 4096.0f)) : TestWorld(size) {}
  ~DrawWorld() override {
    tips.DeleteTip();
    MouseCursorSprite = nullptr;
  }

  VECTOR2 GetScreenSize() const override { return screen; }
  STRING GetLocalPlayerUnits() override { return tipText; }
  void OnSpriteDelete(SPRITE* s) override {
    tips.OnSpriteDelete(s);
    TestWorld::OnSpriteDelete(s);
  }

  // A recording type of the number drawn in the layer.
  VID* AddRecording(int number, int layer, const std::function<void(VID&)>& setUp = {}) {
    return AddVid(number, new RecordingVid(&calls), [&](VID& v) {
      v.Layer = layer;
      if (setUp) setUp(v);
    });
  }
  SPRITE* Put(int number, float x, float y, float z = 0.0f) {
    return CreateSprite(GetVid(number), VECTOR3(x, y, z), DIRECTION(0), nullptr);
  }
  // The sprites of the recorded calls of a kind, in order.
  std::vector<SPRITE*> Recorded(char kind = 'D') const {
    std::vector<SPRITE*> out;
    for (const DrawCall& c : calls)
      if (c.kind == kind) out.push_back(c.sprite);
    return out;
  }

  VECTOR2 screen{1024.0f, 768.0f};
  STRING tipText;
  MOUSETIPS tips;
  std::vector<DrawCall> calls;
};

}  // namespace drawtest
