// What the rail tests share: an empty rail graph per test, dots and links
// laid by hand, and fake trains that stand on the graph in place of train
// cars.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "engine/units/rail_graph.h"
#include "engine/units/route_search.h"
#include "engine/world/sprite.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"

namespace railtest {

class FakeTrain;

// One car of a fake train: a marker sprite stands for it as a goal.
class FakeCar : public RAIL_CAR {
 public:
  FakeCar(FakeTrain& train, VECTOR3 at);
  bool IsInTrain(const SPRITE* sprite) const override;
  bool IsSameTrain(const RAIL_CAR* other) const override;
  bool IsHead() const override;
  bool IsLast() const override;
  int GetSide() const override;
  float GetSpeed() const override;
  VECTOR2 GetPosition() const override { return VECTOR2(sprite->GetCoor().x, sprite->GetCoor().y); }
  const R_POS& GetHeadPos() const override { return head; }
  const R_POS& GetTailPos() const override { return tail; }
  SPRITE* GetGoal() const override;
  R_DOT* GetGoalDot() const override;
  int GetCommand() const override;
  float GetTrainLength() const override;
  bool PathReachesTail(const R_DOT* dot) const override;
  float GetAttackRange() const override;
  RAIL_PATH* GetPath() override;

  FakeTrain& train;
  std::unique_ptr<SPRITE> sprite;
  R_POS head;
  R_POS tail;
};

class FakeTrain {
 public:
  // A train of `cars` cars; each car stands on the dot at the same index of
  // `dots` (none past the list), its head toward the dot's link `link`.
  explicit FakeTrain(int cars = 1);
  ~FakeTrain();
  // Puts car i on a dot with its head along the link toward `ahead` and its
  // tail along the link toward `behind` (either may be none).
  void Place(int i, R_DOT* dot, R_DOT* ahead, R_DOT* behind);
  FakeCar& Head() { return *cars.front(); }
  FakeCar& Last() { return *cars.back(); }
  SPRITE* Sprite(int i = 0) { return cars[i]->sprite.get(); }

  std::vector<std::unique_ptr<FakeCar>> cars;
  int side = 0;
  float speed = 0.0f;
  SPRITE* goal = nullptr;
  R_DOT* goalDot = nullptr;
  int command = 0;
  float length = 0.0f;
  float attackRange = 0.0f;
  RAIL_PATH path;
  // The dot behind the last car: PathReachesTail asks whether the planned
  // path from a dot passes it.
  R_DOT* tailDot = nullptr;
};

// The planned path walked from a dot: the dots it passes, the dot itself
// first.
std::vector<const R_DOT*> WalkPath(const R_DOT* from, const RAIL_PATH& path);

// An empty graph and search record for each test; the graph lives for the
// run otherwise.
class RailGraphTest : public ::testing::Test {
 protected:
  void SetUp() override { RailMap.ResetForTests(); }
  void TearDown() override { RailMap.ResetForTests(); }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};

  // A dot of its own at the point (one reference).
  static R_DOT* Dot(int x, int y, int z = 0) { return RailMap.CreateDot(float(x), float(y), float(z)); }
  static void Join(R_DOT* a, R_DOT* b) { a->Link(b); }
  // A straight run of `count` dots from (x, y), `step` apart along x or y,
  // each linked to the one before; the dots in order.
  static std::vector<R_DOT*> Track(int x, int y, int dx, int dy, int count);
};

// Generated graphs with trains on them, for the tests that run many
// searches: a jittered grid of dots linked to some of their neighbours
// (across, down and diagonally, so that segments cross), side locks, routes
// planned by scripts and fake trains standing or moving.
class GeneratedGraphTest : public RailGraphTest {
 protected:
  void TearDown() override {
    trains_.clear();
    RailGraphTest::TearDown();
  }

  // A grid of minSize to maxSize dots a side, at most 6 links a dot.
  void Generate(std::mt19937& rng, int minSize = 3, int maxSize = 9);
  R_DOT* AnyDot(std::mt19937& rng) { return RailMap.GetDot(int(rng() % RailMap.GetDotCount())); }
  R_DOT* AnyLinkedDot(std::mt19937& rng);
  // Trains of 1 to 3 cars on free dots, standing or moving, with goals.
  void PlaceTrains(std::mt19937& rng, int count);

  std::vector<std::unique_ptr<FakeTrain>> trains_;
};

}  // namespace railtest
