// What the civil robot and balloon tests share: a scripted draw source for
// SPRITE::Random, and a small map made by the tests (weapons and game
// constants written with the engine's resource writer and read back) with a
// region, robots with heads, target objects, balloons and train cars on a
// short rail, stepped frame by frame as the map's frame walk steps it.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/units/balloon.h"
#include "engine/units/civ_robot.h"
#include "engine/units/engine.h"
#include "tests/trains/train_fixture.h"
#include "tests/units/units_fixture.h"

namespace gwtest {

// Scripts the draws of SPRITE::Random for the sprites it watches: a queue of
// (n, value) pairs taken in order. A watched draw that asks another n, or
// finds the queue empty, fails the test, and so do pairs left untaken when it
// goes. Draws of other sprites use the seeded generators.
class ScriptedDraws {
 public:
  using Draw = std::pair<int, int>;
  ScriptedDraws();
  ~ScriptedDraws();
  ScriptedDraws(const ScriptedDraws&) = delete;
  ScriptedDraws& operator=(const ScriptedDraws&) = delete;

  void Watch(const SPRITE* s);
  void Queue(std::initializer_list<Draw> draws);
  // The pairs still queued; the queue is emptied.
  std::vector<Draw> TakeLeft();
  // The draws taken so far, in order.
  const std::vector<Draw>& Taken() const { return taken_; }

 private:
  static bool Source(const SPRITE& s, int n, int* value);
  std::vector<int32_t> watched_;
  std::deque<Draw> queue_;
  std::vector<Draw> taken_;
  SpriteDrawSource old_ = nullptr;
};

class TransportMap : public UnitTest {
 protected:
  // Sprite types.
  static constexpr int kRobotType = 70;
  static constexpr int kHeadType = 71;
  static constexpr int kParkType = 72;      // the robots' region
  static constexpr int kBalloonType = 74;
  static constexpr int kOtherBalloonType = 75;
  static constexpr int kLookedAtType = 76;  // class 21 in the home cells: what a decision finds
  static constexpr int kHookType = 77;      // hangs in a carrying balloon's chain
  static constexpr int kCarType = 35;       // carried by kBalloonType; its claim clears every 1024 ms
  static constexpr int kForeignCarType = 36;  // carried by kOtherBalloonType
  static constexpr int kStatueType = 170;     // target objects
  static constexpr int kFountainType = 803;
  // Weapon records past the unit fixture's.
  static constexpr int kCarWeapon = 6;      // length 40, set-down distance kSetDown
  static constexpr int kBalloonWeapon = 7;  // maximum ammunition 8
  static constexpr float kSetDown = 60.0f;
  static constexpr int kReloadDivisor = 4;
  static constexpr float kRobotSpeed = 0.05f;
  static constexpr float kFlight = 100.0f;
  static constexpr float kClimb = 0.05f;
  // The park covers the map's middle.
  static constexpr float kParkCentre = 1024.0f;
  static constexpr float kParkSize = 1600.0f;

  TransportMap();
  ~TransportMap() override;

  // The objects file of the fixture with the transport weapons and a "CNST"
  // element whose value at byte 76 is the divisor.
  ObjectsFile MakeTransportFile(int reloadDivisor) const;
  // Writes and reads the objects file again, and the game constants from it.
  void LoadTransportFile(int reloadDivisor);

  REGION* MakePark();
  CIV_ROBOT* MakeRobot(VECTOR3 at, DIRECTION d = DIRECTION(0), bool withHead = true);
  SPRITE* MakeObject(int type, VECTOR3 at, DIRECTION d = DIRECTION(0));
  BALLOON* MakeBalloon(VECTOR3 at, int type = kBalloonType, int side = 0);
  // A car standing on the rail along y = kRailY, without a balloon.
  ENGINE* MakeCar(float x, int type = kCarType, int side = 0);
  // The car's chain: balloon, then a hook hanging on the balloon.
  void Board(BALLOON* b, ENGINE* car, bool withHook = true);

  // Deletes every sprite as a map release does and frees the rail's dots.
  void ClearMap();

  // One frame: the clock moves by ms, then every active sprite takes its
  // step as the map's frame walk runs it.
  void Frame(int ms);
  void Frames(int n, int ms);

  static constexpr float kRailY = 1600.0f;
  VID* robotVid_ = nullptr;
  VID* headVid_ = nullptr;
  VID* balloonVid_ = nullptr;
  traintest::RecordingSound sound_;
};

}  // namespace gwtest
