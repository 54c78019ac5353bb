// What the action and command-step tests share: the test world with a manual
// game clock, sprites that record the actions they are sent or answer the
// busy query, and the error-log capture.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/data/game_constants.h"
#include "engine/foundation/game_clock.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/world/recording_sprite.h"
#include "tests/world/test_world.h"

namespace gwtest {

// Answers the busy query (114) with `busy`; everything else as a sprite.
class BusySprite : public SPRITE {
 public:
  using SPRITE::SPRITE;
  int Action(int code, int var1, int var2, int var3) override {
    if ((code & 255) == 114) return busy;
    return SPRITE::Action(code, var1, var2, var3);
  }
  int busy = 1;
};

class CommandTest : public ::testing::Test {
 protected:
  CommandTest() {
    saved_ = GameConstants;
    GameConstants = GAME_CONSTANTS();
    GameClock = PreviousGameClock = 1000;
  }
  ~CommandTest() override { GameConstants = saved_; }

  // Advances the game clock by dt ms, as the frame step does.
  void Tick(int dt) {
    PreviousGameClock = GameClock;
    GameClock += dt;
  }
  // Advances the clock and lets the sprite take its step.
  void Step(SPRITE* s, int dt) {
    Tick(dt);
    s->DoCommand();
  }
  // A type with `frames` frames of animation 0, each shown for `delay` ms;
  // its sprites start at the first frame and live until they are deleted.
  VID* AnimatedVid(int number, int frames, int delay, const std::function<void(VID&)>& more = {}) {
    return world_.AddVid(number, [&](VID& v) {
      v.NoFrame[ANI_STAND] = frames;
      v.AnimFrameCount[ANI_STAND] = frames;
      v.FrameSpeed[ANI_STAND] = delay;
      v.Property |= P_OnePhase;
      v.LifeTime = kUnlimitedLife;
      if (more) more(v);
    });
  }
  SPRITE* Make(VID* v, VECTOR3 at = VECTOR3(500.0f, 500.0f, 0.0f)) { return new SPRITE(v, at, 0, nullptr); }
  RecordingSprite* MakeRecorder(VID* v, VECTOR3 at = VECTOR3(500.0f, 500.0f, 0.0f)) {
    return new RecordingSprite(v, at, 0, nullptr);
  }
  static bool Alive(int32_t id) { return SpriteFromId(id) != nullptr; }
  bool Reported(const std::string& text) const { return log_.Contains(text); }
  int ReportCount(const std::string& text) const { return log_.Count(text); }

  TempDir dir_;
  LogCapture log_{dir_};
  TestWorld world_;
  GAME_CONSTANTS saved_;
};

}  // namespace gwtest
