// The table of saved ids read with a map: a lookup finds the sprite of the
// last entry of its saved id, whatever the order of lookups and adds, and a
// sprite deleted since resolves to nothing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/map/sprite_id_table.h"
#include "tests/world/test_world.h"

namespace {

class SpriteIdTableTest : public ::testing::Test {
 protected:
  SpriteIdTableTest() { vid_ = world_.AddVid(5); }
  SPRITE* Make() { return new SPRITE(vid_, VECTOR3(100.0f, 100.0f, 0.0f), DIRECTION(0), nullptr); }

  gwtest::TestWorld world_;
  VID* vid_ = nullptr;
  SPRITE_ID_TABLE table_;
};

TEST_F(SpriteIdTableTest, LookupsInAnyOrderFindTheLastEntryOfTheirId) {
  // Saved ids as a file gives them: scattered, with one given twice.
  constexpr int kCount = 600;
  std::vector<int32_t> saved;
  std::vector<SPRITE*> sprites;
  for (int i = 0; i < kCount; ++i) {
    saved.push_back(int32_t((i * 7919) % 100003 + 1) * 16);
    sprites.push_back(Make());
  }
  saved[400] = saved[100];  // entry 400 replaces entry 100
  table_.Reserve(kCount);
  for (int i = 0; i < kCount; ++i) table_.Add(saved[size_t(i)], sprites[size_t(i)]);
  EXPECT_EQ(table_.Count(), kCount);
  auto expected = [&](int i) { return i == 100 ? sprites[400] : sprites[size_t(i)]; };

  // In the order added (the way a file's data follow its records), backwards,
  // and striding through.
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(table_.Find(saved[size_t(i)]), expected(i)) << i;
  for (int i = kCount - 1; i >= 0; --i) ASSERT_EQ(table_.Find(saved[size_t(i)]), expected(i)) << i;
  for (int k = 0; k < kCount; ++k) {
    const int i = (k * 37) % kCount;
    ASSERT_EQ(table_.Find(saved[size_t(i)]), expected(i)) << i;
  }
  for (int32_t none : {0, 1, 15, -1, 999999999}) EXPECT_EQ(table_.Find(none), nullptr) << none;

  // A sprite deleted since names nothing.
  sprites[3]->Delete();
  EXPECT_EQ(table_.Find(saved[3]), nullptr);
  table_.Clear();
  EXPECT_EQ(table_.Find(saved[5]), nullptr);
  EXPECT_EQ(table_.Count(), 0);
}

TEST_F(SpriteIdTableTest, EntriesAddedAfterALookupAreFoundAndReplaceEarlierOnes) {
  SPRITE* a = Make();
  SPRITE* b = Make();
  SPRITE* c = Make();
  table_.Add(5, a);
  table_.Add(6, b);
  table_.Add(0, c);  // id 0 is never entered
  EXPECT_EQ(table_.Count(), 2);
  EXPECT_EQ(table_.Find(5), a);
  table_.Add(5, c);
  table_.Add(7, nullptr);  // a record whose sprite was not made
  EXPECT_EQ(table_.Find(6), b);
  EXPECT_EQ(table_.Find(5), c);
  EXPECT_EQ(table_.Find(7), nullptr);
  // Enough entries that the index grows on the next lookup.
  for (int i = 0; i < 200; ++i) table_.Add(1000 + i, i % 2 ? a : b);
  EXPECT_EQ(table_.Find(5), c);
  EXPECT_EQ(table_.Find(1199), a);
  EXPECT_EQ(table_.Find(1000), b);
}

}  // namespace
