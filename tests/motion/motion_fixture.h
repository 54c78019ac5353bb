// What the motion tests share: the test world, a manual game clock, a sprite
// that records the actions it receives, and the error-log capture.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/data/game_constants.h"
#include "engine/foundation/game_clock.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/world/recording_sprite.h"
#include "tests/world/test_world.h"

namespace gwtest {

class MotionTest : public ::testing::Test {
 protected:
  MotionTest() {
    saved_ = GameConstants;
    GameConstants = GAME_CONSTANTS();
    GameClock = PreviousGameClock = 1000;
  }
  ~MotionTest() override { GameConstants = saved_; }

  // Advances the game clock by dt ms, as the frame step does.
  void Tick(int dt) {
    PreviousGameClock = GameClock;
    GameClock += dt;
  }
  SPRITE* Make(VID* v, VECTOR3 at = VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION d = 0, SPRITE* creator = nullptr) {
    return new SPRITE(v, at, d, creator);
  }
  RecordingSprite* MakeRecorder(VID* v, VECTOR3 at, DIRECTION d = 0) { return new RecordingSprite(v, at, d, nullptr); }
  bool Reported(const char* text) const { return log_.Contains(text); }

  TempDir dir_;
  LogCapture log_{dir_};
  TestWorld world_;
  GAME_CONSTANTS saved_;
};

}  // namespace gwtest
