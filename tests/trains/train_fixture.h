// What the train tests share: a test world with car types of the train roles
// (weapon records carrying length, mass, power, range and ammunition), rail
// tracks laid by hand in an empty rail graph, a clock stepped at a fixed dt,
// a frame step that runs every car's movement, and a sound system that only
// records what was asked of it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/media/sound.h"
#include "engine/units/engine.h"
#include "engine/units/rail_graph.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/units/units_fixture.h"
#include "tests/world/test_world.h"

namespace traintest {

// A sound system in the ready state whose effects have no buffers: requests
// queue and stay, so a test reads which effects were played.
class RecordingSound {
 public:
  RecordingSound();
  ~RecordingSound();
  bool Played(int sfx) const;
  void Clear();

 private:
  SOUND sound_{nullptr, nullptr, 0};
  SOUND* old_ = nullptr;
};

class TrainTest : public ::testing::Test {
 protected:
  // Car types (their own numbers, away from the role numbers).
  static constexpr int kLoco = 10;       // power 10, mass 1, speed 0.1
  static constexpr int kWagon = 11;      // mass 1, no power
  static constexpr int kArmedWagon = 12; // mass 1, an armed gunner of type 13
  static constexpr int kGunner = 13;     // range 300
  static constexpr int kMassless = 14;   // power 0, mass 0
  static constexpr int kHighGunnerWagon = 15;  // gunner 16 aims high
  static constexpr int kHighGunner = 16;
  static constexpr int kShell = 90;
  static constexpr int kRailType = 30;   // a rail piece that turns into 31
  static constexpr int kRepairedRail = 31;
  static constexpr float kCarLength = 40.0f;

  TrainTest();
  ~TrainTest() override;

  // A weapon record: length, mass, power, range, maximum ammunition, kind.
  int AddWeapon(float length, float mass, float power, float range = 0.0f, int maxAmmo = 0, int kind = 0);
  // A car type of class B_ENGINE.
  VID* AddCarType(int number, int weapon, float speed = 0.1f, VID* gunner = nullptr, int maxHp = 100);
  // A gunner type (class B_UNIT) firing shells with the weapon.
  VID* AddGunnerType(int number, int weapon);
  // A plain sprite type (markers, effects).
  VID* AddPlainType(int number);

  // A straight run of dots from (x, y), (dx, dy) apart, each linked to the
  // one before; the grid is rebuilt.
  std::vector<R_DOT*> Track(int x, int y, int dx, int dy, int count);
  static R_DOT* Dot(int x, int y) { return RailMap.CreateDot(float(x), float(y), 0.0f); }

  // Deletes every sprite as a map release does (the cars leave the dots
  // as they are) and empties the dots, keeping the graph.
  void ResetCars();

  ENGINE* MakeCar(int type, float x, float y, DIRECTION d, int side = 0);
  // A train of cars along +x from x (head first), each kCarLength apart.
  std::vector<ENGINE*> MakeTrain(const std::vector<int>& types, float x, float y, int side = 0);

  // One frame of dt ms: the clock, then every live car's movement.
  void Frame(int dt = 20);
  void Frames(int n, int dt = 20);
  // The cars still alive.
  std::vector<ENGINE*> Cars();
  int EventCount(int event) const;
  bool FiredWith(int event, const SPRITE* car) const;

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  gwtest::TestWorld world_;
  gwtest::TestClock clock_{1000};
  RecordingSound sound_;
  VID* shell_ = nullptr;
  std::vector<int32_t> carIds_;
};

}  // namespace traintest
