// The sprite-id table: ids name their sprites while they are registered and
// nothing afterwards, through any mix of registrations and releases, the
// growth of the table and the wrap of the id counter. The table never looks
// at a sprite, so the tests register stand-in addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "engine/world/sprite_ids.h"

namespace {

SPRITE* StandIn(uintptr_t n) { return reinterpret_cast<SPRITE*>(n * 16 + 16); }

// Registers stand-ins and releases whatever is left at the end, so that the
// other tests of the program see the table as they left it.
class SpriteIds : public ::testing::Test {
 protected:
  ~SpriteIds() override {
    for (const auto& [id, sprite] : live_) ReleaseSpriteId(id);
    EXPECT_EQ(LiveSpriteIdCount(), before_);
  }
  int32_t Register(uintptr_t n) {
    const int32_t id = RegisterSpriteId(StandIn(n));
    live_[id] = StandIn(n);
    return id;
  }
  void Release(int32_t id) {
    ReleaseSpriteId(id);
    live_.erase(id);
  }
  // Every registered id gives its sprite.
  void ExpectAllFound() const {
    for (const auto& [id, sprite] : live_) ASSERT_EQ(SpriteFromId(id), sprite) << "id " << id;
  }

  const int before_ = LiveSpriteIdCount();
  std::map<int32_t, SPRITE*> live_;
};

TEST_F(SpriteIds, ReservedAndUnknownIdsNameNothing) {
  const int32_t id = Register(1);
  for (int32_t none : {0, -1, id + 1, id - 1, INT32_MIN, INT32_MAX}) EXPECT_EQ(SpriteFromId(none), nullptr) << none;
  ReleaseSpriteId(0);
  ReleaseSpriteId(-1);
  ReleaseSpriteId(id + 1);  // unknown: nothing changes
  EXPECT_EQ(SpriteFromId(id), StandIn(1));
  EXPECT_EQ(LiveSpriteIdCount(), before_ + 1);
}

// Releases in every pattern against a model of the table, through several
// doublings: a release that breaks a run of pairs would hide the pairs after
// it, one that leaves a pair behind would keep a dead id alive.
TEST_F(SpriteIds, ReleasesKeepEveryOtherIdFound) {
  struct Case {
    const char* name;
    int count;
    int releaseEvery;  // releases ids whose position is a multiple of it
    bool newestFirst;
  };
  const Case cases[] = {
      {"every other, oldest first", 3000, 2, false},
      {"every third, newest first", 3000, 3, true},
      {"all, oldest first", 1500, 1, false},
      {"all, newest first", 1500, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> ids;
    for (int i = 0; i < c.count; ++i) ids.push_back(Register(uintptr_t(i)));
    ExpectAllFound();
    std::vector<int32_t> gone;
    for (int k = 0; k < c.count; ++k) {
      const int i = c.newestFirst ? c.count - 1 - k : k;
      if (i % c.releaseEvery != 0) continue;
      Release(ids[size_t(i)]);
      gone.push_back(ids[size_t(i)]);
    }
    ExpectAllFound();
    for (int32_t id : gone) EXPECT_EQ(SpriteFromId(id), nullptr) << id;
    EXPECT_EQ(LiveSpriteIdCount(), before_ + int(live_.size()));
    for (int32_t id : ids) Release(id);
  }
}

// A world that keeps changing: sprites made and deleted in a mixed order,
// the table at every size from empty to thousands.
TEST_F(SpriteIds, MixedChurnMatchesAModel) {
  uint32_t random = 12345;
  auto next = [&random]() {
    random = random * 1103515245u + 12345u;
    return random >> 8;
  };
  std::vector<int32_t> order;
  for (int step = 0; step < 40000; ++step) {
    const bool make = order.empty() || next() % 100 < (step < 20000 ? 60u : 35u);
    if (make) {
      order.push_back(Register(uintptr_t(step)));
    } else {
      const size_t k = next() % order.size();
      const int32_t id = order[k];
      order[k] = order.back();
      order.pop_back();
      Release(id);
      ASSERT_EQ(SpriteFromId(id), nullptr);
    }
    if (step % 997 == 0) ExpectAllFound();
  }
  ExpectAllFound();
  EXPECT_EQ(LiveSpriteIdCount(), before_ + int(live_.size()));
}

// Ids count up and wrap past the top of the 32-bit range; 0 and -1 are never
// given out and an id still in use is skipped.
TEST_F(SpriteIds, CounterWrapsAndSkipsReservedAndLiveIds) {
  const int32_t kept = Register(1);
  const int32_t following = Register(2);
  sprite_ids::ids.next = kept;  // as though the counter had come round
  const int32_t after = Register(3);
  EXPECT_NE(after, kept);
  EXPECT_NE(after, following);
  EXPECT_EQ(after, following + 1);

  sprite_ids::ids.next = -2;
  EXPECT_EQ(Register(4), -2);
  const int32_t wrapped = Register(5);
  EXPECT_NE(wrapped, -1);
  EXPECT_NE(wrapped, 0);
  EXPECT_GT(wrapped, 0);
  ExpectAllFound();
}


// Room made ahead for a map's sprites: the table grows once, every id still
// names its sprite, and the ids registered afterwards need no more growth.
// Counts of nothing, or beyond the largest table, leave it as it is.
TEST_F(SpriteIds, ReserveGrowsOnceAndKeepsEveryIdFound) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 300; ++i) ids.push_back(Register(uintptr_t(i)));
  for (size_t i = 0; i < ids.size(); i += 3) Release(ids[i]);
  const uint32_t before = sprite_ids::ids.mask;
  for (int count : {0, -5, INT32_MAX}) {
    ReserveSpriteIds(count);
    EXPECT_EQ(sprite_ids::ids.mask, before) << count;
  }
  constexpr int kMore = 5000;
  ReserveSpriteIds(kMore);
  const uint32_t reserved = sprite_ids::ids.mask;
  EXPECT_GE(uint64_t(reserved) + 1, 2 * uint64_t(LiveSpriteIdCount() + kMore));
  ExpectAllFound();
  for (int i = 0; i < kMore; ++i) Register(uintptr_t(1000 + i));
  EXPECT_EQ(sprite_ids::ids.mask, reserved);
  ExpectAllFound();
  EXPECT_EQ(LiveSpriteIdCount(), before_ + int(live_.size()));
}

}  // namespace
