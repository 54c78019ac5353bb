// The lists of the variables that hold sprites, by sprite: whatever the
// writes, a sprite's deletion finds every variable that holds it, and the
// lists stay within a few entries per variable that holds a sprite.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>
#include <vector>

#include "engine/script/script_stack.h"
#include "engine/script/sprite_slots.h"

namespace {

// Variables written as the machine writes them (a sprite is listed unless
// the variable holds it already), each deletion checked against a walk of
// all the variables.
class SpriteSlotsTest : public ::testing::Test {
 protected:
  void Make(int count) {
    ASSERT_TRUE(values.Reserve(count));
    values.SetCount(count);
    for (int i = 0; i < count; ++i) values[i].SetInt(0);
  }
  bool Holds(int slot, SpriteHandle sprite) const {
    return (values[slot].kind & SK_SPRITE) && values[slot].value == sprite;
  }
  void Write(int slot, SpriteHandle sprite) {
    if (!Holds(slot, sprite)) slots.Hold(slot, sprite, values);
    values[slot].SetSprite(sprite);
  }
  // The sprite is deleted: the variables listed under it that hold it must
  // be those that hold it, and they become 0. Gives how many.
  int Delete(SpriteHandle sprite) {
    std::set<int32_t> holding;
    for (int i = 0; i < values.Count(); ++i)
      if (Holds(i, sprite)) holding.insert(i);
    slots.Take(sprite, &taken);
    std::set<int32_t> found;
    for (const int32_t t : taken) {
      EXPECT_TRUE(t >= 0 && t < values.Count()) << t;
      if (t >= 0 && t < values.Count() && Holds(t, sprite)) found.insert(t);
    }
    EXPECT_EQ(found, holding) << "sprite " << sprite;
    for (const int32_t t : holding) values[t].SetInt(0);
    // Taken once: nothing that holds it is left under it.
    slots.Take(sprite, &taken);
    for (const int32_t t : taken) EXPECT_FALSE(Holds(t, sprite)) << "sprite " << sprite;
    return static_cast<int>(holding.size());
  }

  ScriptValues values;
  ScriptSpriteSlots slots;
  std::vector<int32_t> taken;
};

// Random writes of sprites and integers into variables and deletions of
// sprites. The sprites are drawn from ids given out in turn (events of many
// sprites, one after the other, into the same few variables), ids that
// wrap, and ids of one residue modulo large powers of two (which land on few
// places of a hashed table), so that the probing, the removal and the
// growth of a table of sprites all run.
TEST_F(SpriteSlotsTest, DeletionFindsEveryVariableThatHoldsTheSprite) {
  constexpr int kSlots = 3000;
  Make(kSlots);
  std::mt19937 random(20261218);
  std::vector<SpriteHandle> pool;
  for (int i = 1; i <= 20000; ++i) pool.push_back(i);
  for (int i = 0; i < 200; ++i) {
    pool.push_back(INT32_MIN + i);
    pool.push_back(-1 - i);
    pool.push_back(static_cast<SpriteHandle>((i + 1) * 65536));
    pool.push_back(static_cast<SpriteHandle>(i * 1048576 + 7));
  }
  SpriteHandle nextEvent = 1;
  int found = 0;
  for (int step = 0; step < 100000 && !HasFailure(); ++step) {
    const int what = static_cast<int>(random() % 100);
    const int slot = static_cast<int>(random() % kSlots);
    if (what < 30) {
      Write(slot % 3, nextEvent);
      nextEvent = nextEvent % 20000 + 1;
    } else if (what < 70) {
      Write(slot, pool[random() % pool.size()]);
    } else if (what < 85) {
      values[slot].SetInt(static_cast<int32_t>(random()));
    } else {
      found += Delete(what < 95 ? values[slot].value : pool[random() % pool.size()]);
    }
    // Twice what was held at the last drop (at most every variable), and
    // the few entries listed before a drop is worth it.
    if (step % 997 == 0) {
      EXPECT_LE(slots.Entries(), 2 * static_cast<size_t>(kSlots) + 4096) << step;
    }
  }
  EXPECT_GT(found, 3000);
  // Every sprite still held is found.
  for (int i = 0; i < kSlots; ++i) {
    if (values[i].kind & SK_SPRITE) {
      EXPECT_GT(Delete(values[i].value), 0) << i;
    }
  }
  slots.Clear();
  EXPECT_EQ(slots.Entries(), 0u);
  slots.Take(1, &taken);
  EXPECT_TRUE(taken.empty());
}

// Many variables that held sprites of their own take integers, all but a
// few, and two variables take sprite after sprite, in turn, until the stale
// entries are dropped: the lists made small again still find the few, and
// what comes after.
TEST_F(SpriteSlotsTest, ListsMadeSmallAgainFindWhatIsHeld) {
  constexpr int kSlots = 70000;
  Make(kSlots);
  for (int i = 0; i < kSlots; ++i) Write(i, 100000 + i);
  for (int i = 0; i < kSlots; ++i)
    if (i % 10000 != 5) values[i].SetInt(i);
  // The drop comes at twice the entries the lists held after the last one.
  constexpr int kWrites = 3 * kSlots;
  for (int k = 0; k < kWrites; ++k) Write(kSlots - 1 - 8 * (k % 2), 1 + k % 50000);
  // Seven variables held their sprites, and the two theirs.
  EXPECT_LE(slots.Entries(), 4096u + 2 * 9);
  for (int i = 5; i < kSlots; i += 10000) EXPECT_EQ(Delete(100000 + i), 1) << i;
  for (int i = 0; i < 100; ++i) Write(i, 7);
  Write(kSlots - 2, 7);
  EXPECT_EQ(Delete(7), 101);
  EXPECT_EQ(Delete(1 + (kWrites - 1) % 50000), 1);
  EXPECT_EQ(Delete(1 + (kWrites - 2) % 50000), 1);
}

// A variable that takes sprite after sprite (an event's argument, a walk
// over the sprites) lists each in place of the last, so that the lists do
// not grow; written in between, or through another variable of the same
// sprite listed since, it is still found.
TEST_F(SpriteSlotsTest, VariableThatTakesSpriteAfterSprite) {
  Make(64);
  for (int k = 1; k <= 10000; ++k) {
    Write(3, k);
    Write(12, 50000 + k);
  }
  EXPECT_EQ(slots.Entries(), 2u);
  for (int k = 10001; k <= 20000; ++k) {
    Write(3, k);
    if (k % 3 == 0) Write(4, k);  // listed under the same sprite after the variable
    if (k % 7 == 0) values[3].SetInt(0);
    if (k % 11 == 0) Write(3, k);  // the same sprite again, after an integer
  }
  EXPECT_EQ(Delete(60000), 1);
  EXPECT_EQ(Delete(20000), 1);
  EXPECT_EQ(Delete(19998), 1);
  for (int k = 19990; k < 20000; ++k) EXPECT_EQ(Delete(k), 0) << k;
}

}  // namespace
