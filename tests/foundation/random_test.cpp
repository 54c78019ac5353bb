/*
 * Checks two random generators, their range helpers and the integer square root against known
 * values. The generators keep their state between calls, so a test sets the state or seed before
 * it draws and the expected numbers follow from that start. Comparing the state before and after a
 * call shows whether the call drew a number.
 */
#include "engine/foundation/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "tests/support/temp_dir.h"

namespace {

TEST(ParkMiller, SequenceFromStateOne) {
  SetRandomState(1);
  EXPECT_EQ(RandomNext(), 48271);
  // 48271 * 48271 = 2330089441; less 2147483647 this leaves 182605794.
  EXPECT_EQ(RandomNext(), 182605794);
  EXPECT_EQ(GetRandomState(), 182605794);
}

TEST(ParkMiller, SeedsItselfFromTheTimerOnce) {
  gwtest::ManualClock clock(0x40000005);
  SetRandomState(0);
  EXPECT_EQ(RandomNext(), 5 * 48271);  // the timer's low 30 bits: 5
  clock.Advance(1000);
  // The clock has moved on, but a state other than 0 is not seeded again. The product,
  // 11650447205, needs 64 bits before the remainder is taken.
  EXPECT_EQ(RandomNext(), static_cast<int>(int64_t{5} * 48271 * 48271 % 2147483647));
}

// A timer value whose low 30 bits are 0 would leave the generator at 0.
TEST(ParkMiller, ZeroSeedBecomesOne) {
  gwtest::ManualClock clock(0x40000000);
  SetRandomState(0);
  EXPECT_EQ(RandomNext(), 48271);
}

TEST(ParkMiller, RangesOfTheDraws) {
  SetRandomState(12345);
  std::set<int> seen;
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(Random(0), 0);
    int v = Random(9);
    ASSERT_TRUE(v >= 0 && v <= 9);
    seen.insert(v);
    float f = RandomFloat(2.5f);
    ASSERT_TRUE(f >= 0.0f && f <= 2.5f);
  }
  EXPECT_EQ(seen.size(), 10u);
  int32_t state = GetRandomState();
  EXPECT_EQ(Random(-1), 0);  // without drawing
  EXPECT_EQ(GetRandomState(), state);
  // INT_MAX + 1 does not fit an int, so the largest range must not wrap to a negative result.
  int big = Random(INT_MAX);
  EXPECT_GE(big, 0);
}

TEST(ParkMiller, RandomVector2DrawsYFirst) {
  SetRandomState(1);
  VECTOR2 v = RandomVector2(10.0f, 20.0f);
  EXPECT_EQ(v.y, 10.0f + 48271.0f * 10.0f / 2147483647.0f);
  EXPECT_EQ(v.x, 10.0f + 182605794.0f * 10.0f / 2147483647.0f);
}

TEST(RuntimeGenerator, ReproducesTheRuntimeSequence) {
  SeedCrtRandom(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  for (int e : expected) EXPECT_EQ(CrtRand(), e);
  SeedCrtRandom(1);
  EXPECT_EQ(GetCrtRandomState(), 1u);
  EXPECT_EQ(RandomCrtFloat(32767.0f), 41.0f);
  // The second number of the sequence, modulo 100 + 1, which gives 85.
  EXPECT_EQ(RandomCrt(100), 18467 % 101);
  uint32_t state = GetCrtRandomState();
  EXPECT_EQ(RandomCrt(-1), 0);
  EXPECT_EQ(GetCrtRandomState(), state);
  for (int i = 0; i < 200; ++i) {
    int v = RandomCrt(3);
    ASSERT_TRUE(v >= 0 && v <= 3);
  }
}

TEST(IntegerSquareRoot, Table) {
  struct Case {
    int a, root;
  } cases[] = {{0, 0}, {1, 1}, {15, 3}, {16, 4}, {99, 9}, {100, 10}, {2147483647, 46340}, {-5, 0}};
  // 46340 squared is 2147395600, while 46341 squared is beyond INT_MAX. A negative input gives 0.
  for (const Case& c : cases) EXPECT_EQ(ISqrt(c.a), c.root) << c.a;
}

}  // namespace
