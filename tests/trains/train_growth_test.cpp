// What a car or a rail piece costs whatever the size of the trains and of the
// map: placing cars one at a time behind a long train among many rails,
// removing the rails under a long train, and deleting cars one at a time
// among many. Each bound lies far above the linear time (a tenth of it or
// less under the sanitizers) and well below what a walk over every car or
// every dot per car or per piece costs at these sizes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/units/engine.h"
#include "tests/trains/train_fixture.h"

namespace traintest {
namespace {

class TrainGrowthTest : public TrainTest {
 protected:
  static constexpr float kMap = 8192.0f;

  TrainGrowthTest() { world_.ResetIndex(VECTOR2(kMap, kMap)); }

  static double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  // The place a car put on the rails at (x, y) takes, the probe car gone.
  std::pair<R_POS, R_POS> PlaceAt(float x, float y) {
    ENGINE* probe = MakeCar(kWagon, x, y, DIRECTION(64));
    EXPECT_TRUE(probe && probe->head.dot && probe->tail.dot);
    const std::pair<R_POS, R_POS> place(probe->head, probe->tail);
    probe->Delete();
    return place;
  }

  // Cars made as a load makes them, spread over the map so that the sprite
  // index's cells stay small, each standing at `place(i)`, in trains of
  // `trainLength` cars (head first).
  template <typename Place>
  std::vector<ENGINE*> LoadCars(int count, int trainLength, Place place) {
    std::vector<ENGINE*> cars;
    cars.reserve(size_t(count));
    world_.SetLoading(true);
    for (int i = 0; i < count; ++i) {
      ENGINE* c = MakeCar(kWagon, float(300 + (i % 240) * 32), float(300 + (i / 240) * 32), DIRECTION(64));
      if (!c) break;
      const std::pair<R_POS, R_POS> at = place(i);
      c->head = at.first;
      c->tail = at.second;
      c->TakeDots();
      if (i % trainLength != 0) {
        cars.back()->next_engine = c;
        c->prev_engine = cars.back();
      }
      cars.push_back(c);
    }
    world_.SetLoading(false);
    return cars;
  }

  // Rows of short rail runs over the map, `dots` in all, away from the
  // tracks (laid after them: the crossing grid is not made again).
  void ManyRails(int dots) {
    for (int i = 0; i < dots / 2; ++i) {
      const int x = 20 + (i % 400) * 20, y = 1000 + (i / 400) * 24;
      Dot(x, y)->Link(Dot(x + 10, y));
    }
  }
};

// Cars placed one at a time behind a train of 20,000 cars, on a map of
// 200,000 rail dots: each finds its dot near its place and the train's two
// ends without walking the dots or the train.
TEST_F(TrainGrowthTest, PlacingCarsOneAtATimeBehindALongTrainAmongManyRails) {
  constexpr int kLongTrain = 20000;
  constexpr int kPlaced = 190;
  constexpr int kRows = 4;
  constexpr double kBoundSeconds = 2.0;
  for (int r = 0; r < kRows; ++r) Track(0, 300 + 100 * r, 100, 0, 81);
  ManyRails(200000);
  double placing = 0.0;
  for (int r = 0; r < kRows; ++r) {
    const float y = float(300 + 100 * r);
    // The long train: its cars stacked on the row's far end but the last,
    // which stands at x 7700; the head is the car farthest from the cars
    // placed behind it.
    const std::pair<R_POS, R_POS> stacked = PlaceAt(7900.0f, y);
    const std::pair<R_POS, R_POS> last = PlaceAt(7700.0f, y);
    std::vector<ENGINE*> train =
        LoadCars(kLongTrain, kLongTrain, [&](int i) { return i + 1 < kLongTrain ? stacked : last; });
    ASSERT_EQ(int(train.size()), kLongTrain);
    train.front()->SetCoor(VECTOR3(7900.0f, y, 0.0f));
    train.back()->SetCoor(VECTOR3(7700.0f, y, 0.0f));
    const auto start = std::chrono::steady_clock::now();
    for (int k = 1; k <= kPlaced; ++k) {
      ENGINE* car = MakeCar(kWagon, 7700.0f - kCarLength * float(k), y, DIRECTION(64));
      ASSERT_NE(car, nullptr);
      ASSERT_NE(car->GetPrevEngine(), nullptr) << "car " << k << " of row " << r << " was not coupled";
    }
    placing += Since(start);
    EXPECT_EQ(train.front()->CountCars(), kLongTrain + kPlaced);
    EXPECT_TRUE(train.front()->IsHead());
  }
  std::printf("%d cars placed behind trains of %d cars among %d dots in %.2f s\n", kRows * kPlaced, kLongTrain,
              RailMap.GetDotCount(), placing);
  EXPECT_LT(placing, kBoundSeconds);
}

// A track of 6,000 dots goes dot by dot while a train of 60,000 cars stands
// at its start: the cars on each dot learn of it, the others are not looked
// at.
TEST_F(TrainGrowthTest, RemovingTheRailsUnderALongTrain) {
  constexpr int kCars = 60000;
  constexpr int kDots = 6000;
  constexpr double kBoundSeconds = 10.0;
  std::vector<R_DOT*> track;
  for (int i = 0; i < kDots; ++i) {
    track.push_back(Dot(100 + (i % 75) * 100, 500 + (i / 75) * 90));
    if (i) track[size_t(i) - 1]->Link(track.back());
  }
  RailMap.BuildGrid();
  const std::pair<R_POS, R_POS> at = PlaceAt(230.0f, 500.0f);
  std::vector<ENGINE*> train = LoadCars(kCars, kCars, [&](int) { return at; });
  ASSERT_EQ(int(train.size()), kCars);
  const auto start = std::chrono::steady_clock::now();
  for (R_DOT* d : track) d->Release();
  const double removing = Since(start);
  int onRails = 0;
  for (ENGINE* c : train) onRails += c->head.dot != nullptr || c->tail.dot != nullptr;
  EXPECT_EQ(onRails, 0);
  EXPECT_EQ(train.front()->CountCars(), kCars);
  std::printf("%d dots removed under a train of %d cars in %.2f s\n", kDots, kCars, removing);
  EXPECT_LT(removing, kBoundSeconds);
}

// 10,005 of 60,000 cars (in trains of ten) are deleted one at a time, the
// last of them the goal of a coupling train: each deletion tells the cars
// that aim at it and the cars linked to it, not every car.
TEST_F(TrainGrowthTest, DeletingCarsOneAtATimeAmongMany) {
  constexpr int kCars = 60000;
  constexpr int kDeleted = 10005;
  constexpr double kBoundSeconds = 10.0;
  Track(0, 500, 100, 0, 40);
  const std::pair<R_POS, R_POS> at = PlaceAt(530.0f, 500.0f);
  std::vector<ENGINE*> cars = LoadCars(kCars, 10, [&](int) { return at; });
  ASSERT_EQ(int(cars.size()), kCars);
  // A train coupling to the last car deleted: told, it aims at that car's
  // neighbour.
  ENGINE* coupler = MakeCar(kLoco, 3030.0f, 500.0f, DIRECTION(64));
  ASSERT_NE(coupler, nullptr);
  ENGINE* target = cars[size_t(kDeleted - 1)];
  ENGINE::SetTrainCommand(coupler, kTrainCouple, target, nullptr, nullptr);
  ASSERT_EQ(coupler->GetGoal(), target);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kDeleted; ++i) cars[size_t(i)]->Delete();
  const double deleting = Since(start);
  EXPECT_EQ(coupler->GetGoal(), cars[size_t(kDeleted)]);
  EXPECT_EQ(coupler->GetCommand(), kTrainCouple);
  EXPECT_TRUE(cars[size_t(kDeleted)]->IsHead());
  EXPECT_EQ(cars[size_t(kDeleted)]->CountCars(), 5);
  std::printf("%d of %d cars deleted one at a time in %.2f s\n", kDeleted, kCars, deleting);
  EXPECT_LT(deleting, kBoundSeconds);
}

}  // namespace
}  // namespace traintest
