/*
 * Checks the engine's plane and space vectors and its directions, which divide the turn into 256
 * steps: 0 points up the screen, to -y, and 64 to the right. Directions index the sine and cosine
 * tables, and from these come unit vectors, rotations and lengths. Many expected values are exact
 * floats, since the tables, the length estimates and the order of rounding are part of the result.
 * The scaled tables have to be filled by InitSinCosTables before anything reads them.
 */
#include "engine/foundation/vectors.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>

#include "engine/foundation/stream.h"

namespace {

// Each entry is the sine or cosine of k / 256 of a turn, rounded from long double to float. The
// entries listed lie one float nearer to zero than that, and a table computed afresh would differ
// there.
TEST(AngleTables, HoldTheNearestFloatsWithTheListedExceptions) {
  const std::set<int> sinLower = {2, 126, 129, 130};
  const std::set<int> cosLower = {62, 65, 66, 190, 193, 194};
  const long double pi = 3.141592653589793238462643383279502884L;
  for (int k = 0; k < 256; ++k) {
    long double a = 2.0L * pi * k / 256.0L;
    float s = static_cast<float>(std::sin(a));
    float c = static_cast<float>(std::cos(a));
    // The long double pi is itself rounded, so the sine of half a turn comes out tiny but not
    // zero. The zeros are therefore set by hand, with a positive sign.
    if (k == 0 || k == 128) s = 0.0f;
    if (k == 64 || k == 192) c = 0.0f;
    if (sinLower.count(k)) s = std::nextafter(s, 0.0f);
    if (cosLower.count(k)) c = std::nextafter(c, 0.0f);
    // Comparing the bits tells 0.0 from -0.0, which a comparison of floats takes as equal.
    EXPECT_EQ(std::bit_cast<uint32_t>(SinTable[k]), std::bit_cast<uint32_t>(s)) << "sin " << k;
    EXPECT_EQ(std::bit_cast<uint32_t>(CosTable[k]), std::bit_cast<uint32_t>(c)) << "cos " << k;
  }
  EXPECT_EQ(SinTable[2], 0.049067672f);
  EXPECT_EQ(SinTable[129], -0.024541227f);
  EXPECT_EQ(CosTable[193], 0.024541227f);
  EXPECT_EQ(CosTable[64], 0.0f);
  EXPECT_FALSE(std::signbit(CosTable[192]));
}

TEST(AngleTables, ScaledCopiesAndConstants) {
  EXPECT_EQ(std::bit_cast<uint32_t>(ScreenYScale), 0x3F3501E6u);
  EXPECT_EQ(ScreenYScale, 0.7070602f);
  // Must run before the scaled tables are read. The scale is slightly below the root of one half,
  // 0.7071068, so that root can't stand in for it in exact comparisons.
  InitSinCosTables();
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(SinTableScaled[k], SinTable[k] * 0.7070602f) << k;
    EXPECT_EQ(CosTableScaled[k], CosTable[k] * 0.7070602f) << k;
  }
  EXPECT_EQ(CordicAngles[0], 64);
  EXPECT_EQ(CordicAngles[6], 1);
}

// The angle is cut toward zero and then wrapped to 0..255. (-0.01, -1) lies about 0.4 steps left
// of up, and -0.4 is cut to 0 and not wrapped to 255; (-1, -1) is -32, which wraps to 224.
TEST(Direction, FromXY) {
  struct Case {
    float x, y;
    int dir;
  } cases[] = {
      {0, -1, 0}, {1, 0, 64}, {0, 1, 128}, {-1, 0, 192}, {1, -1, 32}, {-0.01f, -1, 0}, {-1, -1, 224},
      {0, 0, 128},  // atan2(0, -0) is pi
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectionFromXY(c.x, c.y).GetValue(), c.dir) << c.x << "," << c.y;
    EXPECT_EQ(DIRECTION(c.x, c.y).GetValue(), c.dir);
    EXPECT_EQ(DIRECTION(VECTOR2(c.x, c.y)).GetValue(), c.dir);
  }
}

// Values are kept modulo 256: 200 + 100 = 300 becomes 44, and 10 - 20 = -10 becomes 246.
// Difference takes the shorter way round, so 250 and 10 are 16 apart and 128 is the largest
// result. The comparisons, however, go by the plain value: 255 is greater than 0 although they are
// neighbours on the circle.
TEST(Direction, ArithmeticAndComparison) {
  EXPECT_EQ(DIRECTION(250).Difference(DIRECTION(10)), 16);
  EXPECT_EQ(DIRECTION(10).Difference(DIRECTION(250)), 16);
  EXPECT_EQ(DIRECTION(0).Difference(DIRECTION(128)), 128);
  EXPECT_EQ((DIRECTION(200) + DIRECTION(100)).GetValue(), 44);
  EXPECT_EQ((DIRECTION(10) - DIRECTION(20)).GetValue(), 246);
  EXPECT_EQ(DIRECTION(10).Opposite().GetValue(), 138);
  DIRECTION d(300);
  EXPECT_EQ(d.GetValue(), 44);
  d += DIRECTION(250);
  EXPECT_EQ(d.GetValue(), 38);
  d.Reverse();
  EXPECT_EQ(d.GetValue(), 166);
  EXPECT_TRUE(DIRECTION(255) > DIRECTION(0));
  EXPECT_TRUE(DIRECTION(0) < DIRECTION(255));
  EXPECT_TRUE(DIRECTION(7) <= DIRECTION(7));
  EXPECT_TRUE(DIRECTION(7) != DIRECTION(8));
  EXPECT_TRUE(DIRECTION(263) == DIRECTION(7));
}

TEST(Direction, VectorsOfADirection) {
  InitSinCosTables();
  EXPECT_EQ(DIRECTION(0).GetVector(), VECTOR2(0.0f, -1.0f));
  EXPECT_EQ(DIRECTION(64).GetVector(), VECTOR2(1.0f, 0.0f));
  // The screen form scales y alone, so a step up the screen is shorter than one to the side.
  EXPECT_EQ(DIRECTION(0).GetScreenVector(), VECTOR2(0.0f, -0.7070602f));
  EXPECT_EQ(DIRECTION(0).GetScreenNormal(), VECTOR2(1.0f, 0.0f));
  VECTOR2 r = DIRECTION(64).RotateScreen(VECTOR2(0.0f, -10.0f));  // up turned right
  EXPECT_FLOAT_EQ(r.x, 10.0f);
  EXPECT_NEAR(r.y, 0.0f, 1e-6f);
  // The third component takes no part: half a turn changes (1, 2) to (-1, -2).
  VECTOR2 v = DIRECTION(128).RotateVector(VECTOR3(1.0f, 2.0f, 99.0f));
  EXPECT_FLOAT_EQ(v.x, -1.0f);
  EXPECT_FLOAT_EQ(v.y, -2.0f);
}

TEST(Direction, LengthEstimates) {
  float length = 0;
  DIRECTION d = DirectionAndLength(3, 4, &length);
  EXPECT_EQ(d.GetValue(), 101);
  // The length is y divided by the table's cosine. The exact direction is about 101.8 and is cut
  // to 101, so the result is near 5.07 where the true length is 5.
  EXPECT_EQ(length, -4.0f / CosTable[101]);
  EXPECT_NEAR(length, 5.0f, 0.1f);  // the cosine of the truncated direction
  DIRECTION e;
  e.Set(VECTOR2(10.0f, 0.0f), &length);
  EXPECT_EQ(e.GetValue(), 64);
  // At 64 the cosine is 0, so this length can't come from dividing by it and has to be taken from
  // x.
  EXPECT_EQ(length, 10.0f);
}

// The integer form takes the nearest step in these cases: (300, 400) gives 102 where the float
// form cuts the same direction to 101. The length can come out slightly high, 1415 for a true
// 1414.2, and its pointer may be null.
TEST(Direction, Cordic) {
  struct Case {
    int x, y, dir, length;
  } cases[] = {
      {300, 400, 102, 500},
      {1000, -1000, 32, 1415},
      {-300, -400, 230, 500},
  };
  for (const Case& c : cases) {
    int length = 0;
    EXPECT_EQ(CordicAtan2(c.x, c.y, &length).GetValue(), c.dir) << c.x << "," << c.y;
    EXPECT_EQ(length, c.length) << c.x << "," << c.y;
    EXPECT_EQ(CordicAtan2(c.x, c.y, nullptr).GetValue(), c.dir);
  }
  // Beyond 2048 the length wraps in 32 bits; the direction still holds.
  int length = 0;
  EXPECT_EQ(CordicAtan2(100000, 0, &length).GetValue(), CordicAtan2(100, 0, nullptr).GetValue());
}

// A direction is stored in 32 bits but only its low 8 count on loading: 0x1FF becomes 255. A load
// past the end fails and leaves the value as it was.
TEST(Direction, SaveAndLoad) {
  STRING_STREAM s;
  DIRECTION(200).Save(s);
  EXPECT_EQ(s.GetText(), "C8 00 00 00 ");
  s.WriteInt32(0x1FF);
  s.Rewind();
  DIRECTION d;
  ASSERT_TRUE(d.Load(s));
  EXPECT_EQ(d.GetValue(), 200);
  ASSERT_TRUE(d.Load(s));
  EXPECT_EQ(d.GetValue(), 255);
  EXPECT_FALSE(d.Load(s));
  EXPECT_EQ(d.GetValue(), 255);
}

// The upper part of the byte is the heading and the low part the tilt in steps of 16. In 0x44 the
// heading is 0x40 = 64, to +x, and the tilt 4 * 16 = 64, which is level, so z is 0.
TEST(Direction, PackedDirectionBytes) {
  struct Case {
    uint8_t byte;
    VECTOR3 v;
  } cases[] = {
      {0x44, VECTOR3(1.0f, 0.0f, 0.0f)},
      {0x84, VECTOR3(0.0f, 1.0f, 0.0f)},
      {0x04, VECTOR3(0.0f, -1.0f, 0.0f)},
      {0xC4, VECTOR3(-1.0f, 0.0f, 0.0f)},
  };
  for (const Case& c : cases) {
    VECTOR3 v = DirectionByteToVector(c.byte);
    EXPECT_NEAR(v.x, c.v.x, 1e-6f) << int{c.byte};
    EXPECT_NEAR(v.y, c.v.y, 1e-6f) << int{c.byte};
    EXPECT_NEAR(v.z, c.v.z, 1e-6f) << int{c.byte};
    EXPECT_EQ(VectorToDirectionByte(c.v), c.byte);
  }
  VECTOR3 down = DirectionByteToVector(0x00);  // tilt 0 points to -z
  EXPECT_FLOAT_EQ(down.z, -1.0f);
  VECTOR3 tilted = DirectionByteToVector(0x42);  // tilt 32: half way down, to +x
  EXPECT_NEAR(tilted.Length(), 1.0f, 1e-6f);
  // At tilt 32 the sine and cosine are equal, so x and -z have the same size.
  EXPECT_NEAR(tilted.x, -tilted.z, 1e-6f);
}

TEST(Vector2, Operators) {
  VECTOR2 a(1, 2), b(3.0f, 5.0f);
  EXPECT_EQ(a + b, VECTOR2(4, 7));
  EXPECT_EQ(b - a, VECTOR2(2, 3));
  EXPECT_EQ(-a, VECTOR2(-1, -2));
  EXPECT_EQ(a * b, VECTOR2(3, 10));
  EXPECT_EQ(b / VECTOR2(2, 5), VECTOR2(1.5f, 1.0f));
  EXPECT_EQ(a * 2.0f, VECTOR2(2, 4));
  EXPECT_EQ(2.0f * a, VECTOR2(2, 4));
  EXPECT_EQ(6.0f / VECTOR2(2, 3), VECTOR2(3, 2));
  // Division multiplies by the reciprocal rounded to a float.
  VECTOR2 third = VECTOR2(10, 10) / 3.0f;
  EXPECT_EQ(third.x, 10.0f * (1.0f / 3.0f));
  EXPECT_NE(third.x, 10.0f / 3.0f);
  // From (1, 2): plus (3, 5) is (4, 7), less (1, 1) is (3, 6), doubled is (6, 12), and divided by
  // (2, 4) is (3, 3).
  VECTOR2 c = a;
  c += b;
  c -= VECTOR2(1, 1);
  c *= VECTOR2(2, 2);
  c /= VECTOR2(2, 4);
  EXPECT_EQ(c, VECTOR2(3.0f, 3.0f));
  EXPECT_TRUE(a != b);
}

// A comparison holds when it holds for both components. (2, 1) and (1, 5) are neither less nor
// greater nor equal in either direction, so "not less" must not be read as "greater or equal".
TEST(Vector2, ComponentWiseComparisons) {
  struct Case {
    VECTOR2 a, b;
    bool less, greater, lessEq, greaterEq;
  } cases[] = {
      {VECTOR2(1, 5), VECTOR2(1, 5), false, false, true, true},
      {VECTOR2(2, 1), VECTOR2(1, 5), false, false, false, false},
      {VECTOR2(0, 0), VECTOR2(1, 5), true, false, true, false},
      {VECTOR2(2, 6), VECTOR2(1, 5), false, true, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a < c.b, c.less);
    EXPECT_EQ(c.a > c.b, c.greater);
    EXPECT_EQ(c.a <= c.b, c.lessEq);
    EXPECT_EQ(c.a >= c.b, c.greaterEq);
  }
}

TEST(Vector2, LengthsAndHelpers) {
  EXPECT_EQ(VECTOR2(3, 4).Length(), 5.0f);
  // The estimate is the larger component plus 0.398 of the smaller, without a root: 5.194 for a
  // true 5, and 6.99 for (5, 5), whose length is 7.07.
  EXPECT_EQ(VECTOR2(3, 4).ApproxLength(), 4.0f + 0.398f * 3.0f);
  EXPECT_NEAR(VECTOR2(3, 4).ApproxLength(), 5.194f, 1e-6f);
  EXPECT_NEAR(VECTOR2(5, 5).ApproxLength(), 6.99f, 1e-6f);
  EXPECT_EQ(std::bit_cast<uint32_t>(0.398f), 0x3ECBC6A8u);
  EXPECT_EQ(VECTOR2(1, 1).ApproxDistance(VECTOR2(4, 5)), VECTOR2(3, 4).ApproxLength());
  EXPECT_EQ(VECTOR2(-7, 3).MaxAbs(), 7.0f);
  EXPECT_EQ(Abs(VECTOR2(-7, 3)), VECTOR2(7, 3));
  EXPECT_EQ(Max(VECTOR2(1, 5), VECTOR2(2, 4)), VECTOR2(2, 5));
  EXPECT_EQ(Min(VECTOR2(1, 5), VECTOR2(2, 4)), VECTOR2(1, 4));
  EXPECT_TRUE(std::signbit(Max(VECTOR2(0.0f, 1.0f), VECTOR2(-0.0f, 1.0f)).x));  // the second on a tie
  EXPECT_TRUE(std::signbit(Min(VECTOR2(0.0f, 1.0f), VECTOR2(-0.0f, 1.0f)).x));
  EXPECT_EQ(ApproxHypot(-3, 4), 4.0f + 0.398f * 3.0f);
  EXPECT_EQ(ApproxHypotInt(-3, 4), 5);
  EXPECT_EQ(ApproxHypotInt(7, 7), 10);
  // The two bounds may come in either order, and both belong to the range.
  EXPECT_TRUE(IsBetween(5, 7, 3));
  EXPECT_TRUE(IsBetween(7, 7, 3));
  EXPECT_FALSE(IsBetween(8, 7, 3));
  EXPECT_TRUE(IsBetweenInt(3, 7, 3));
  EXPECT_FALSE(IsBetweenInt(2, 3, 7));
  EXPECT_EQ(Max(3, -4), 3);
  EXPECT_EQ(Min(3, -4), -4);
  EXPECT_EQ(FAbs(-2.5f), 2.5f);
  EXPECT_EQ(Sqrt(16.0f), 4.0f);
  EXPECT_EQ(CeilF(1.2f), 2.0f);
  EXPECT_EQ(Sqr(1.5f), 2.25f);
  EXPECT_EQ(Square(-2.0f), 4.0f);
  EXPECT_EQ(SqrInt(-12), 144);
  EXPECT_EQ(SqrDouble(0.5), 0.25);
  EXPECT_FLOAT_EQ(Atan2F(1.0f, 1.0f), 0.78539816f);
  EXPECT_EQ(Length3(2, 3, 6), 7.0f);
  EXPECT_EQ(ILength3(3, 4, 12), 13);
  EXPECT_EQ(ILength3(-3, -4, 0), 5);
}

// The three loads take different widths from one stream: two floats, two 32-bit integers, two
// 16-bit ones. Each must match what was written there, as nothing in the stream marks the kind.
// The failed load at the end leaves the vector unchanged.
TEST(Vector2, SaveAndLoad) {
  STRING_STREAM s;
  VECTOR2(1.0f, -2.0f).Save(s);
  EXPECT_EQ(s.GetText(), "00 00 80 3F 00 00 00 C0 ");
  s.WriteInt32(-5);
  s.WriteInt32(7);
  s.WriteInt16(-3);
  s.WriteInt16(9);
  s.Rewind();
  VECTOR2 v;
  ASSERT_TRUE(v.Load(s));
  EXPECT_EQ(v, VECTOR2(1.0f, -2.0f));
  ASSERT_TRUE(v.LoadInt(s));
  EXPECT_EQ(v, VECTOR2(-5, 7));
  ASSERT_TRUE(v.LoadShort(s));
  EXPECT_EQ(v, VECTOR2(-3, 9));
  EXPECT_FALSE(v.Load(s));
  EXPECT_EQ(v, VECTOR2(-3, 9));
}

TEST(Vector3, OperatorsAndEstimates) {
  VECTOR3 a(1, 2, 3), b(4.0f, 6.0f, 8.0f);
  EXPECT_EQ(a + b, VECTOR3(5, 8, 11));
  EXPECT_EQ(b - a, VECTOR3(3, 4, 5));
  EXPECT_EQ(a * b, VECTOR3(4, 12, 24));
  EXPECT_EQ(a * 2.0f, VECTOR3(2, 4, 6));
  EXPECT_EQ(2.0f * a, VECTOR3(2, 4, 6));
  EXPECT_EQ(b / 2.0f, VECTOR3(2, 3, 4));
  // From (1, 2, 3): added to itself (2, 4, 6), doubled (4, 8, 12), times (1, 2, 3) is (4, 16, 36),
  // and halved (2, 8, 18).
  VECTOR3 c = a;
  c += a;
  c *= 2.0f;
  c *= VECTOR3(1, 2, 3);
  c /= 2.0f;
  EXPECT_EQ(c, VECTOR3(2, 8, 18));
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(VECTOR3(1, 9, 3) < b);
  EXPECT_TRUE(a != VECTOR3(1, 2, 4));
  EXPECT_EQ(Abs(VECTOR3(-1, 2, -3)), VECTOR3(1, 2, 3));
  EXPECT_EQ(VECTOR3(2, 3, 6).Length(), 7.0f);
  EXPECT_NEAR(VECTOR3(2, 3, 6).Normalized().Length(), 1.0f, 1e-6f);
  // The octagonal estimate of (3, 4) is 5.194; z = 10 exceeds it.
  float m = 4.0f + 0.398f * 3.0f;
  // The plane's estimate is applied twice, first to x and y and then to that result and z, with
  // the larger of the two taken whole: 5.194 + 0.398 is about 5.59, and for z = 10 it is 10 +
  // 0.398 * 5.194, about 12.07.
  EXPECT_EQ(VECTOR3(3, 4, 1).ApproxLength(), m + 0.398f * 1.0f);
  EXPECT_EQ(VECTOR3(3, 4, 10).ApproxLength(), 10.0f + 0.398f * m);
  // Height moves a point up the screen: y becomes 20 - 3 = 17.
  EXPECT_EQ(VECTOR3(5, 20, 3).Project(), VECTOR2(5, 17));
  EXPECT_EQ(VECTOR3(VECTOR2(1, 2), 3.0f), VECTOR3(1, 2, 3));
}

TEST(Vector3, SeenAsAVector2) {
  VECTOR3 v(1, 2, 3);
  // The result refers to the vector's own x and y, so adding to it changes the vector and leaves z
  // alone.
  v.AsVector2() += VECTOR2(10, 20);
  EXPECT_EQ(v, VECTOR3(11, 22, 3));
  const VECTOR3& cv = v;
  EXPECT_EQ(cv.AsVector2Const(), VECTOR2(11, 22));

  STRING_STREAM s;
  v.Save(s);
  s.Rewind();
  VECTOR3 back;
  ASSERT_TRUE(back.Load(s));
  EXPECT_EQ(back, v);
  EXPECT_FALSE(back.Load(s));
}

}  // namespace
