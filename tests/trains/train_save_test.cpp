// A car's saved data: the unit's record, both rail positions and the ids of
// its neighbours, read back into cars made as a map load makes them.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/map/map.h"
#include "engine/units/engine.h"
#include "engine/world/action_arg.h"
#include "tests/trains/train_fixture.h"

namespace traintest {
namespace {

constexpr int kVersion = 19;

class TrainSaveTest : public TrainTest {
 protected:
  std::vector<uint8_t> Save(ENGINE* car) {
    gwtest::ByteStream out;
    ACTION_ARG arg(&out);
    EXPECT_EQ(car->Action(ENGINE::ACT_SAVE_DATA, arg.Handle(), 0, 0), 0);
    return out.bytes;
  }
  int Load(ENGINE* car, const std::vector<uint8_t>& bytes, int version = kVersion) {
    gwtest::ByteStream in(bytes);
    ACTION_ARG arg(&in);
    return car->Action(ENGINE::ACT_LOAD_DATA, arg.Handle(), version, 0);
  }
  // A car as the map load makes it: at a place, not put on the rails.
  ENGINE* LoadedCar(int type, const VECTOR3& at, DIRECTION d, int32_t savedId) {
    world_.SetLoading(true);
    ENGINE* car = MakeCar(type, at.x, at.y, d);
    world_.SetLoading(false);
    world_.GetSpriteIdTable().Add(savedId, car);
    return car;
  }
};

TEST_F(TrainSaveTest, ATrainRoundTrips) {
  Track(0, 500, 100, 0, 12);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon, kWagon}, 760.0f, 500.0f);
  cars[0]->ReverseTrain();  // the saved train runs the other way round
  struct Saved {
    int32_t id;
    VECTOR3 at;
    DIRECTION dir;
    R_POS head, tail;
    int32_t prev, next;
    int reversed;
    std::vector<uint8_t> bytes;
  };
  std::vector<Saved> saved;
  for (ENGINE* c : cars)
    saved.push_back({c->GetId(), c->GetCoor(), c->GetDirection(), c->head, c->tail,
                     c->GetPrevEngine() ? c->GetPrevEngine()->GetId() : 0,
                     c->GetNextEngine() ? c->GetNextEngine()->GetId() : 0, c->reversed, Save(c)});
  ResetCars();
  std::vector<ENGINE*> loaded;
  for (const Saved& s : saved) loaded.push_back(LoadedCar(kWagon, s.at, s.dir, s.id));
  for (size_t i = 0; i < saved.size(); ++i) {
    EXPECT_EQ(loaded[i]->head.dot, nullptr);
    ASSERT_EQ(Load(loaded[i], saved[i].bytes), 0);
  }
  for (size_t i = 0; i < saved.size(); ++i) {
    SCOPED_TRACE(i);
    const Saved& s = saved[i];
    ENGINE* c = loaded[i];
    EXPECT_EQ(c->head.dot, s.head.dot);
    EXPECT_EQ(c->head.link, s.head.link);
    EXPECT_EQ(c->head.dist, s.head.dist);
    EXPECT_EQ(c->tail.dot, s.tail.dot);
    EXPECT_EQ(c->tail.link, s.tail.link);
    EXPECT_EQ(c->tail.dist, s.tail.dist);
    EXPECT_EQ(c->reversed, s.reversed);
    EXPECT_EQ(c->GetPrevEngine() ? c->GetPrevEngine()->GetId() : 0,
              s.prev ? world_.GetSpriteById(s.prev)->GetId() : 0);
    EXPECT_EQ(c->GetNextEngine() ? c->GetNextEngine()->GetId() : 0,
              s.next ? world_.GetSpriteById(s.next)->GetId() : 0);
    // Every dot a car stands on is held by a car of the train.
    EXPECT_TRUE(c->IsInTrain(ENGINE::OccupantOf(c->head.dot)));
    EXPECT_TRUE(c->IsInTrain(ENGINE::OccupantOf(c->tail.dot)));
  }
  EXPECT_TRUE(loaded[2]->IsHead());
  EXPECT_EQ(loaded[2]->CountCars(), 3);
  EXPECT_FALSE(log_.Contains("!=this"));
}

TEST_F(TrainSaveTest, NeighbourIdsThatNameNoCarAreNone) {
  Track(0, 500, 100, 0, 12);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon}, 760.0f, 500.0f);
  std::vector<uint8_t> bytes = Save(cars[1]);
  ASSERT_GE(bytes.size(), 8u);
  const VECTOR3 at = cars[1]->GetCoor();
  const DIRECTION d = cars[1]->GetDirection();
  // The last 8 bytes are the neighbours' ids: prev, then next.
  auto setIds = [&](int32_t prev, int32_t next) {
    std::vector<uint8_t> b = bytes;
    std::memcpy(&b[b.size() - 8], &prev, 4);
    std::memcpy(&b[b.size() - 4], &next, 4);
    return b;
  };
  ResetCars();
  SPRITE* plain = world_.CreateSprite(shell_, VECTOR3(10.0f, 10.0f, 0.0f), DIRECTION(0), nullptr);
  world_.GetSpriteIdTable().Add(555, plain);
  struct Case {
    const char* name;
    int32_t prev, next;
    bool logged;
  };
  const Case cases[] = {
      {"none", 0, 0, false},
      {"the end marker", -1, -1, false},
      {"a sprite that is no car", 555, 555, true},
      {"an id the map did not read", 4242, 4243, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ENGINE* car = LoadedCar(kWagon, at, d, 7000);
    ASSERT_EQ(Load(car, setIds(c.prev, c.next)), 0);
    EXPECT_EQ(car->GetPrevEngine(), nullptr);
    EXPECT_EQ(car->GetNextEngine(), nullptr);
    EXPECT_EQ(log_.Contains("is not a train car") || log_.Contains("names no sprite"), c.logged);
    car->Delete();
  }
}

TEST_F(TrainSaveTest, ANeighbourTheSaveWritesNoRecordOfIsNamedAsNone) {
  // The middle car of three is hidden (by a script, or deleted and kept for
  // undo): the save writes no record of it, so the cars beside it may not
  // name it, or the file would open only with repairs.
  Track(0, 500, 100, 0, 12);
  std::vector<ENGINE*> cars = MakeTrain({kLoco, kWagon, kWagon}, 760.0f, 500.0f);
  ENGINE* middle = cars[0]->GetNextEngine();
  ASSERT_NE(middle, nullptr);
  auto ids = [&](ENGINE* car) {
    std::vector<uint8_t> b = Save(car);
    int32_t prev = -2, next = -2;
    EXPECT_GE(b.size(), 8u);
    if (b.size() >= 8) {
      std::memcpy(&prev, &b[b.size() - 8], 4);
      std::memcpy(&next, &b[b.size() - 4], 4);
    }
    return std::make_pair(prev, next);
  };
  ENGINE* last = middle->GetNextEngine();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(ids(cars[0]).second, middle->GetId());
  middle->flags |= SF_HIDDEN;
  EXPECT_EQ(ids(cars[0]).second, 0);
  EXPECT_EQ(ids(last).first, 0);
  middle->flags &= ~SF_HIDDEN;
  EXPECT_EQ(ids(last).first, middle->GetId());
}

TEST_F(TrainSaveTest, ShortDataFailsTheLoadAndAPlaceOnNoRailLeavesTheCarOffTheRails) {
  Track(0, 500, 100, 0, 12);
  ENGINE* car = MakeCar(kLoco, 760.0f, 500.0f, DIRECTION(64));
  std::vector<uint8_t> bytes = Save(car);
  const VECTOR3 at = car->GetCoor();
  ResetCars();
  for (size_t cut = 1; cut <= 40 && cut < bytes.size(); cut += 3) {
    SCOPED_TRACE(cut);
    ENGINE* loaded = LoadedCar(kLoco, at, DIRECTION(64), 9000);
    std::vector<uint8_t> shortBytes(bytes.begin(), bytes.end() - std::ptrdiff_t(cut));
    EXPECT_EQ(Load(loaded, shortBytes), 1);
    EXPECT_EQ(loaded->GetPrevEngine(), nullptr);
    Frame();  // a car without rails stands
    loaded->Delete();
  }
  // A rail position naming dots the graph does not have: the car stands
  // where it was saved, off the rails, and says so.
  RailMap.ResetForTests();
  Track(0, 900, 100, 0, 3);
  ENGINE* lost = LoadedCar(kLoco, at, DIRECTION(64), 9001);
  EXPECT_EQ(Load(lost, bytes), 0);
  EXPECT_EQ(lost->head.dot, nullptr);
  EXPECT_EQ(lost->tail.dot, nullptr);
  EXPECT_EQ(lost->GetCoor().x, at.x);
  EXPECT_TRUE(log_.Contains("RAIL: Read error"));
  EXPECT_TRUE(log_.Contains("ENGINE " + std::to_string(kLoco)));
  Frame();  // it stands
  EXPECT_EQ(lost->GetCoor().x, at.x);
  // Saved off the rails, it reads back off the rails without a word.
  const std::vector<uint8_t> off = Save(lost);
  ASSERT_EQ(off.size(), bytes.size());
  lost->Delete();
  const size_t logged = log_.Text().size();
  ENGINE* again = LoadedCar(kLoco, at, DIRECTION(64), 9002);
  EXPECT_EQ(Load(again, off), 0);
  EXPECT_EQ(again->head.dot, nullptr);
  EXPECT_EQ(log_.Text().find("!!!ERROR", logged), std::string::npos) << log_.Text().substr(logged);
}

TEST_F(TrainSaveTest, OldMapsPlaceTheCarAfresh) {
  Track(0, 500, 100, 0, 12);
  ResetCars();
  world_.SetLoading(true);
  ENGINE* old = MakeCar(kLoco, 560.0f, 500.0f, DIRECTION(64));
  world_.SetLoading(false);
  ASSERT_EQ(old->head.dot, nullptr);
  // Before version 6 a car's record holds no rail data: what the sprite and
  // the unit read of zeros is empty.
  gwtest::ByteStream in(std::vector<uint8_t>(64, 0));
  ACTION_ARG arg(&in);
  EXPECT_EQ(old->Action(ENGINE::ACT_LOAD_DATA, arg.Handle(), 5, 0), 0);
  ASSERT_NE(old->head.dot, nullptr);
  EXPECT_NEAR(old->GetX(), 560.0f, 1.0f);
}

}  // namespace
}  // namespace traintest
