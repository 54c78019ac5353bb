// What the map-file, player, group and demo tests share: a test world that
// makes its own sprite index for each loaded map and tells its players and
// groups of deleted sprites, a working folder, the log, the game clock.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/game_constants.h"
#include "engine/foundation/game_clock.h"
#include "engine/map/group.h"
#include "engine/map/player.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/world/test_world.h"

namespace maptest {

class MapWorld : public gwtest::TestWorld {
 public:
  // The test world's index goes after this class's part of the object, when
  // the notice no longer reaches the groups and players: they let go first.
  ~MapWorld() override {
    GetGroups().DeleteRing();
    for (int side = 0; side < 8; ++side) GetPlayer(side)->Reset();
  }
  // The test world records the notice; the map's own passes it on to the
  // players, the script and the groups.
  void OnSpriteDelete(SPRITE* sprite) override {
    TestWorld::OnSpriteDelete(sprite);
    MAP::OnSpriteDelete(sprite);
  }
  void NewSpriteIndex(const VECTOR2& size) override { ResetIndex(size); }
};

class MapTest : public ::testing::Test {
 protected:
  MapTest() {
    saved_ = GameConstants;
    GameConstants = GAME_CONSTANTS();
    GameClock = PreviousGameClock = 1000;
  }
  ~MapTest() override { GameConstants = saved_; }

  void Tick(int dt) {
    PreviousGameClock = GameClock;
    GameClock += dt;
  }
  SPRITE* Make(VID* v, VECTOR3 at = VECTOR3(500.0f, 500.0f, 0.0f), DIRECTION dir = DIRECTION(0)) {
    return new SPRITE(v, at, dir, nullptr);
  }
  VID* Plain(int number) { return world_.AddVid(number); }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  MapWorld world_;
  GAME_CONSTANTS saved_;
};

}  // namespace maptest
