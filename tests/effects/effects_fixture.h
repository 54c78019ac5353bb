// A renderer on the offscreen device (GlobalGraph while the test runs) over
// a small test world whose game time can be paused, with the game clock and
// the platform clock under the test's hand.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/game_clock.h"
#include "engine/render/graph.h"
#include "engine/render/weather.h"
#include "platform/base/clock.h"
#include "tests/render/graph_fixture.h"
#include "tests/world/test_world.h"

namespace effectstest {

class PausableWorld : public gwtest::TestWorld {
 public:
  int paused = 0;
  std::vector<std::pair<VECTOR2, int>> looks;  // LookAt calls
  int IsTimePaused() const override { return paused; }
  void LookAt(const VECTOR2& point, int mode) override {
    looks.emplace_back(point, mode);
    MAP::LookAt(point, mode);
  }
};

// Counts the rebuilds of the ground cache.
class OwnerSpy : public DEVICE_OBJECT_OWNER {
 public:
  int released = 0;
  int restored = 0;
  void ReleaseDeviceObjects() override { ++released; }
  void RestoreDeviceObjects() override { ++restored; }
};

class EffectsTest : public rendertest::GraphTest {
 protected:
  void SetUp() override {
    rendertest::GraphTest::SetUp();
    if (HasFatalFailure()) return;
    savedClock_ = GameClock;
    savedPrevious_ = PreviousGameClock;
    plat::UseManualClock(100000);
    ResetWeather();
  }
  void TearDown() override {
    GlobalGraph = nullptr;
    plat::UseRealClock();
    GameClock = savedClock_;
    PreviousGameClock = savedPrevious_;
    rendertest::GraphTest::TearDown();
  }

  // A renderer of the size with the whole screen as viewport, the global one.
  GRAPH& OpenSized(int width, int height) {
    params_.screenWidth = width;
    params_.screenHeight = height;
    GRAPH& g = Make();
    g.SetViewPort(VECTOR2(0, 0), VECTOR2(float(width), float(height)));
    EXPECT_EQ(g.Init(window_), 0) << log_.Text();
    GlobalGraph = &g;
    return g;
  }

  void SetClock(int32_t now, int32_t previous) {
    GameClock = now;
    PreviousGameClock = previous;
  }

  PausableWorld world_;
  int32_t savedClock_ = 0;
  int32_t savedPrevious_ = 0;
};

}  // namespace effectstest
