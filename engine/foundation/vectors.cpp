/*
 * Plane and space vector arithmetic in which a full turn is 256 steps, direction 0 points to
 * negative y and direction 64 to positive x. A vector becomes a direction either through atan2
 * scaled to steps or through an integer shift-and-add loop, and constant sine and cosine tables
 * with one entry per step serve the way back. Lengths come from a square root, or from a cheaper
 * estimate that adds a fraction of the smaller component to the larger. The scaled tables are the
 * one piece of shared state that changes at run time: InitSinCosTables has to fill them before
 * their values are used.
 */
#include "engine/foundation/vectors.h"

#include <bit>
#include <cmath>

#include "engine/foundation/random.h"
#include "engine/foundation/stream.h"

namespace {

// The factor of the octagonal length estimate: the float 0.398.
constexpr float kOctagonFactor = std::bit_cast<float>(0x3ECBC6A8u);
// 256 / 2 pi as the float 40.743668.
constexpr float kStepsPerRadian = std::bit_cast<float>(0x4222F984u);

// Both arguments must be magnitudes, so callers take absolute values first. The estimate lies
// between about 1.2% below the true length (p = q) and 7.6% above it (smaller side 0.398 of the
// larger). For 3 and 4 it gives 4 + 0.398 * 3 = 5.194 instead of 5.
float Octagon(float p, float q) { return p > q ? p + kOctagonFactor * q : q + kOctagonFactor * p; }

// 32-bit wrapping arithmetic for the integer estimates.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

}  // namespace

// About 0.70706, slightly less than the square root of one half, so replacing the bit pattern by
// that root would change the scaled tables.
const float ScreenYScale = std::bit_cast<float>(0x3F3501E6u);

// sin(2 pi k / 256) and cos(2 pi k / 256) as floats: each entry the float
// nearest to the exact value, except that the exact zeros are 0.0 and that
// SinTable 2, 126, 129, 130 and CosTable 62, 65, 66, 190, 193, 194 hold the
// float one unit in the last place smaller in magnitude. Constant data, so
// that every machine draws and moves alike.
const float SinTable[256] = {
    0.0f, 0.024541229f, 0.0490676723f, 0.0735645667f,  // 0
    0.0980171412f, 0.122410677f, 0.146730468f, 0.170961887f,  // 4
    0.195090324f, 0.219101235f, 0.242980182f, 0.266712755f,  // 8
    0.290284663f, 0.313681751f, 0.336889863f, 0.359895051f,  // 12
    0.382683426f, 0.405241311f, 0.427555084f, 0.449611336f,  // 16
    0.471396744f, 0.492898196f, 0.514102757f, 0.534997642f,  // 20
    0.555570245f, 0.575808167f, 0.59569931f, 0.615231574f,  // 24
    0.634393275f, 0.653172851f, 0.671558976f, 0.689540565f,  // 28
    0.707106769f, 0.724247098f, 0.740951121f, 0.757208824f,  // 32
    0.773010433f, 0.78834641f, 0.803207517f, 0.817584813f,  // 36
    0.831469595f, 0.84485358f, 0.857728601f, 0.870086968f,  // 40
    0.881921291f, 0.893224299f, 0.903989315f, 0.914209783f,  // 44
    0.923879504f, 0.932992816f, 0.941544056f, 0.949528158f,  // 48
    0.956940353f, 0.963776052f, 0.970031261f, 0.975702107f,  // 52
    0.980785251f, 0.985277653f, 0.989176512f, 0.992479563f,  // 56
    0.99518472f, 0.997290432f, 0.99879545f, 0.999698818f,  // 60
    1.0f, 0.999698818f, 0.99879545f, 0.997290432f,  // 64
    0.99518472f, 0.992479563f, 0.989176512f, 0.985277653f,  // 68
    0.980785251f, 0.975702107f, 0.970031261f, 0.963776052f,  // 72
    0.956940353f, 0.949528158f, 0.941544056f, 0.932992816f,  // 76
    0.923879504f, 0.914209783f, 0.903989315f, 0.893224299f,  // 80
    0.881921291f, 0.870086968f, 0.857728601f, 0.84485358f,  // 84
    0.831469595f, 0.817584813f, 0.803207517f, 0.78834641f,  // 88
    0.773010433f, 0.757208824f, 0.740951121f, 0.724247098f,  // 92
    0.707106769f, 0.689540565f, 0.671558976f, 0.653172851f,  // 96
    0.634393275f, 0.615231574f, 0.59569931f, 0.575808167f,  // 100
    0.555570245f, 0.534997642f, 0.514102757f, 0.492898196f,  // 104
    0.471396744f, 0.449611336f, 0.427555084f, 0.405241311f,  // 108
    0.382683426f, 0.359895051f, 0.336889863f, 0.313681751f,  // 112
    0.290284663f, 0.266712755f, 0.242980182f, 0.219101235f,  // 116
    0.195090324f, 0.170961887f, 0.146730468f, 0.122410677f,  // 120
    0.0980171412f, 0.0735645667f, 0.0490676723f, 0.024541229f,  // 124
    0.0f, -0.0245412271f, -0.0490676723f, -0.0735645667f,  // 128
    -0.0980171412f, -0.122410677f, -0.146730468f, -0.170961887f,  // 132
    -0.195090324f, -0.219101235f, -0.242980182f, -0.266712755f,  // 136
    -0.290284663f, -0.313681751f, -0.336889863f, -0.359895051f,  // 140
    -0.382683426f, -0.405241311f, -0.427555084f, -0.449611336f,  // 144
    -0.471396744f, -0.492898196f, -0.514102757f, -0.534997642f,  // 148
    -0.555570245f, -0.575808167f, -0.59569931f, -0.615231574f,  // 152
    -0.634393275f, -0.653172851f, -0.671558976f, -0.689540565f,  // 156
    -0.707106769f, -0.724247098f, -0.740951121f, -0.757208824f,  // 160
    -0.773010433f, -0.78834641f, -0.803207517f, -0.817584813f,  // 164
    -0.831469595f, -0.84485358f, -0.857728601f, -0.870086968f,  // 168
    -0.881921291f, -0.893224299f, -0.903989315f, -0.914209783f,  // 172
    -0.923879504f, -0.932992816f, -0.941544056f, -0.949528158f,  // 176
    -0.956940353f, -0.963776052f, -0.970031261f, -0.975702107f,  // 180
    -0.980785251f, -0.985277653f, -0.989176512f, -0.992479563f,  // 184
    -0.99518472f, -0.997290432f, -0.99879545f, -0.999698818f,  // 188
    -1.0f, -0.999698818f, -0.99879545f, -0.997290432f,  // 192
    -0.99518472f, -0.992479563f, -0.989176512f, -0.985277653f,  // 196
    -0.980785251f, -0.975702107f, -0.970031261f, -0.963776052f,  // 200
    -0.956940353f, -0.949528158f, -0.941544056f, -0.932992816f,  // 204
    -0.923879504f, -0.914209783f, -0.903989315f, -0.893224299f,  // 208
    -0.881921291f, -0.870086968f, -0.857728601f, -0.84485358f,  // 212
    -0.831469595f, -0.817584813f, -0.803207517f, -0.78834641f,  // 216
    -0.773010433f, -0.757208824f, -0.740951121f, -0.724247098f,  // 220
    -0.707106769f, -0.689540565f, -0.671558976f, -0.653172851f,  // 224
    -0.634393275f, -0.615231574f, -0.59569931f, -0.575808167f,  // 228
    -0.555570245f, -0.534997642f, -0.514102757f, -0.492898196f,  // 232
    -0.471396744f, -0.449611336f, -0.427555084f, -0.405241311f,  // 236
    -0.382683426f, -0.359895051f, -0.336889863f, -0.313681751f,  // 240
    -0.290284663f, -0.266712755f, -0.242980182f, -0.219101235f,  // 244
    -0.195090324f, -0.170961887f, -0.146730468f, -0.122410677f,  // 248
    -0.0980171412f, -0.0735645667f, -0.0490676761f, -0.024541229f,  // 252
};

// A quarter turn ahead of the sine: entry k equals SinTable[(k + 64) & 255] except at 190 and 193,
// which differ in the last bit. Deriving one table from the other would therefore change results.
const float CosTable[256] = {
    1.0f, 0.999698818f, 0.99879545f, 0.997290432f,  // 0
    0.99518472f, 0.992479563f, 0.989176512f, 0.985277653f,  // 4
    0.980785251f, 0.975702107f, 0.970031261f, 0.963776052f,  // 8
    0.956940353f, 0.949528158f, 0.941544056f, 0.932992816f,  // 12
    0.923879504f, 0.914209783f, 0.903989315f, 0.893224299f,  // 16
    0.881921291f, 0.870086968f, 0.857728601f, 0.84485358f,  // 20
    0.831469595f, 0.817584813f, 0.803207517f, 0.78834641f,  // 24
    0.773010433f, 0.757208824f, 0.740951121f, 0.724247098f,  // 28
    0.707106769f, 0.689540565f, 0.671558976f, 0.653172851f,  // 32
    0.634393275f, 0.615231574f, 0.59569931f, 0.575808167f,  // 36
    0.555570245f, 0.534997642f, 0.514102757f, 0.492898196f,  // 40
    0.471396744f, 0.449611336f, 0.427555084f, 0.405241311f,  // 44
    0.382683426f, 0.359895051f, 0.336889863f, 0.313681751f,  // 48
    0.290284663f, 0.266712755f, 0.242980182f, 0.219101235f,  // 52
    0.195090324f, 0.170961887f, 0.146730468f, 0.122410677f,  // 56
    0.0980171412f, 0.0735645667f, 0.0490676723f, 0.024541229f,  // 60
    0.0f, -0.0245412271f, -0.0490676723f, -0.0735645667f,  // 64
    -0.0980171412f, -0.122410677f, -0.146730468f, -0.170961887f,  // 68
    -0.195090324f, -0.219101235f, -0.242980182f, -0.266712755f,  // 72
    -0.290284663f, -0.313681751f, -0.336889863f, -0.359895051f,  // 76
    -0.382683426f, -0.405241311f, -0.427555084f, -0.449611336f,  // 80
    -0.471396744f, -0.492898196f, -0.514102757f, -0.534997642f,  // 84
    -0.555570245f, -0.575808167f, -0.59569931f, -0.615231574f,  // 88
    -0.634393275f, -0.653172851f, -0.671558976f, -0.689540565f,  // 92
    -0.707106769f, -0.724247098f, -0.740951121f, -0.757208824f,  // 96
    -0.773010433f, -0.78834641f, -0.803207517f, -0.817584813f,  // 100
    -0.831469595f, -0.84485358f, -0.857728601f, -0.870086968f,  // 104
    -0.881921291f, -0.893224299f, -0.903989315f, -0.914209783f,  // 108
    -0.923879504f, -0.932992816f, -0.941544056f, -0.949528158f,  // 112
    -0.956940353f, -0.963776052f, -0.970031261f, -0.975702107f,  // 116
    -0.980785251f, -0.985277653f, -0.989176512f, -0.992479563f,  // 120
    -0.99518472f, -0.997290432f, -0.99879545f, -0.999698818f,  // 124
    -1.0f, -0.999698818f, -0.99879545f, -0.997290432f,  // 128
    -0.99518472f, -0.992479563f, -0.989176512f, -0.985277653f,  // 132
    -0.980785251f, -0.975702107f, -0.970031261f, -0.963776052f,  // 136
    -0.956940353f, -0.949528158f, -0.941544056f, -0.932992816f,  // 140
    -0.923879504f, -0.914209783f, -0.903989315f, -0.893224299f,  // 144
    -0.881921291f, -0.870086968f, -0.857728601f, -0.84485358f,  // 148
    -0.831469595f, -0.817584813f, -0.803207517f, -0.78834641f,  // 152
    -0.773010433f, -0.757208824f, -0.740951121f, -0.724247098f,  // 156
    -0.707106769f, -0.689540565f, -0.671558976f, -0.653172851f,  // 160
    -0.634393275f, -0.615231574f, -0.59569931f, -0.575808167f,  // 164
    -0.555570245f, -0.534997642f, -0.514102757f, -0.492898196f,  // 168
    -0.471396744f, -0.449611336f, -0.427555084f, -0.405241311f,  // 172
    -0.382683426f, -0.359895051f, -0.336889863f, -0.313681751f,  // 176
    -0.290284663f, -0.266712755f, -0.242980182f, -0.219101235f,  // 180
    -0.195090324f, -0.170961887f, -0.146730468f, -0.122410677f,  // 184
    -0.0980171412f, -0.0735645667f, -0.0490676723f, -0.024541229f,  // 188
    0.0f, 0.0245412271f, 0.0490676723f, 0.0735645667f,  // 192
    0.0980171412f, 0.122410677f, 0.146730468f, 0.170961887f,  // 196
    0.195090324f, 0.219101235f, 0.242980182f, 0.266712755f,  // 200
    0.290284663f, 0.313681751f, 0.336889863f, 0.359895051f,  // 204
    0.382683426f, 0.405241311f, 0.427555084f, 0.449611336f,  // 208
    0.471396744f, 0.492898196f, 0.514102757f, 0.534997642f,  // 212
    0.555570245f, 0.575808167f, 0.59569931f, 0.615231574f,  // 216
    0.634393275f, 0.653172851f, 0.671558976f, 0.689540565f,  // 220
    0.707106769f, 0.724247098f, 0.740951121f, 0.757208824f,  // 224
    0.773010433f, 0.78834641f, 0.803207517f, 0.817584813f,  // 228
    0.831469595f, 0.84485358f, 0.857728601f, 0.870086968f,  // 232
    0.881921291f, 0.893224299f, 0.903989315f, 0.914209783f,  // 236
    0.923879504f, 0.932992816f, 0.941544056f, 0.949528158f,  // 240
    0.956940353f, 0.963776052f, 0.970031261f, 0.975702107f,  // 244
    0.980785251f, 0.985277653f, 0.989176512f, 0.992479563f,  // 248
    0.99518472f, 0.997290432f, 0.99879545f, 0.999698818f,  // 252
};

// Holds zeros until InitSinCosTables has run, as does the cosine table below it.
float SinTableScaled[256];
float CosTableScaled[256];

// Needs only constant data, so it may run at any point of the start-up, and running it again
// writes the same values.
void InitSinCosTables() {
  for (int k = 0; k < 256; ++k) {
    SinTableScaled[k] = SinTable[k] * ScreenYScale;
    CosTableScaled[k] = CosTable[k] * ScreenYScale;
  }
}

// The angles whose tangents are 1, 1/2, 1/4 and so on to 1/64, in half steps (512 to a turn) and
// cut to whole numbers: 45 degrees is 64, and atan(1/2) = 26.57 degrees is 37.78, kept as 37.
// Entry i belongs to the shift by i in CordicAtan2, so the order matters.
const int CordicAngles[7] = {64, 37, 19, 10, 5, 2, 1};

float VECTOR2::Length() const { return std::sqrt(x * x + y * y); }
float VECTOR2::ApproxLength() const { return Octagon(std::fabs(x), std::fabs(y)); }
float VECTOR2::ApproxDistance(const VECTOR2& o) const { return (*this - o).ApproxLength(); }
// The larger component's magnitude, which is never above the true length: (3, -4) gives 4.
float VECTOR2::MaxAbs() const { return std::fabs(x) > std::fabs(y) ? std::fabs(x) : std::fabs(y); }

void VECTOR2::Save(STREAM& s) const {
  s.WriteFloat(x);
  s.WriteFloat(y);
}

// Reads into locals first, so a stream that ends between the two values leaves the vector as it
// was instead of half replaced. The order x, y must match Save.
bool VECTOR2::Load(STREAM& s) {
  float a, b;
  if (!s.ReadFloat(a) || !s.ReadFloat(b)) return false;
  x = a;
  y = b;
  return true;
}

// For data stored as 32-bit integers. Magnitudes above 2^24 are rounded to the nearest float, so
// 16777217 becomes 16777216.
bool VECTOR2::LoadInt(STREAM& s) {
  int32_t a, b;
  if (!s.ReadInt32(a) || !s.ReadInt32(b)) return false;
  x = static_cast<float>(a);
  y = static_cast<float>(b);
  return true;
}

// Every 16-bit value is exact as a float, so nothing is rounded here.
bool VECTOR2::LoadShort(STREAM& s) {
  int16_t a, b;
  if (!s.ReadInt16(a) || !s.ReadInt16(b)) return false;
  x = static_cast<float>(a);
  y = static_cast<float>(b);
  return true;
}

VECTOR2 operator*(float s, const VECTOR2& v) { return v * s; }
// Divides the scalar by each component, which is not the same as scaling v by 1 / s: 12 / (3, 4)
// gives (4, 3).
VECTOR2 operator/(float s, const VECTOR2& v) { return VECTOR2(s / v.x, s / v.y); }
VECTOR2 Abs(const VECTOR2& v) { return VECTOR2(std::fabs(v.x), std::fabs(v.y)); }
// Works on each component separately, so the result may equal neither argument: (1, 5) and (3, 2)
// give (3, 5). With Min this yields the corners of a box around two points.
VECTOR2 Max(const VECTOR2& a, const VECTOR2& b) { return VECTOR2(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y); }
VECTOR2 Min(const VECTOR2& a, const VECTOR2& b) { return VECTOR2(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y); }

float VECTOR3::Length() const { return std::sqrt(x * x + y * y + z * z); }
VECTOR3 VECTOR3::Normalized() const { return *this / Length(); }
// The vector must not be zero, since the divisions would then yield NaN. The length is taken once
// beforehand, because x has already changed by the time y is divided.
void VECTOR3::Normalize() {
  const float length = Length();
  x /= length;
  y /= length;
  z /= length;
}

// Applies the plane estimate twice, first to x and y, then to that result and z. For (2, 3, 6): m
// = 3 + 0.398 * 2 = 3.796, then 6 + 0.398 * 3.796 = 7.51, where the true length is 7.
float VECTOR3::ApproxLength() const {
  float m = Octagon(std::fabs(x), std::fabs(y));
  float c = std::fabs(z);
  return c < m ? m + kOctagonFactor * c : c + kOctagonFactor * m;
}

void VECTOR3::Save(STREAM& s) const {
  s.WriteFloat(x);
  s.WriteFloat(y);
  s.WriteFloat(z);
}

// As with VECTOR2, the members are assigned only once all three reads have succeeded.
bool VECTOR3::Load(STREAM& s) {
  float a, b, c;
  if (!s.ReadFloat(a) || !s.ReadFloat(b) || !s.ReadFloat(c)) return false;
  x = a;
  y = b;
  z = c;
  return true;
}

VECTOR3 operator*(float s, const VECTOR3& v) { return v * s; }
VECTOR3 Abs(const VECTOR3& v) { return VECTOR3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

DIRECTION::DIRECTION(const VECTOR2& v) : DIRECTION(DirectionFromXY(v.x, v.y)) {}
DIRECTION::DIRECTION(float x, float y) : DIRECTION(DirectionFromXY(x, y)) {}

// The length pointer may be null when only the direction is wanted.
void DIRECTION::Set(float x, float y, float* length) { *this = DirectionAndLength(x, y, length); }

// The shorter way round the circle, from 0 to 128. The casts to a byte wrap each difference modulo
// 256: for 250 and 10 they give 240 and 16, so the result is 16 and not 240.
int DIRECTION::Difference(DIRECTION o) const {
  int a = static_cast<uint8_t>(value - o.value);
  int b = static_cast<uint8_t>(o.value - value);
  return a < b ? a : b;
}

// The same rotation as RotateVector, except that the y row uses ScaledSin and ScaledCos.
VECTOR2 DIRECTION::RotateScreen(const VECTOR2& v) const {
  return VECTOR2(v.x * Cos() - v.y * Sin(), v.x * ScaledSin() + v.y * ScaledCos());
}

// Turns about the z axis and drops z. Positive steps carry positive x toward positive y, so
// turning (0, -1) by 64 gives (1, 0), the very vector DirectionFromXY maps to 64.
VECTOR2 DIRECTION::RotateVector(const VECTOR3& v) const {
  return VECTOR2(v.x * Cos() - v.y * Sin(), v.x * Sin() + v.y * Cos());
}

// The direction takes four bytes in the stream although its value fits in one, and Load must read
// the same width.
void DIRECTION::Save(STREAM& s) const { s.WriteInt32(value); }

// Only the low eight bits are kept, so a stored 261 loads as 5 and -1 as 255.
bool DIRECTION::Load(STREAM& s) {
  int32_t v;
  if (!s.ReadInt32(v)) return false;
  value = static_cast<uint8_t>(v);
  return true;
}

DIRECTION DirectionFromXY(float x, float y) {
  // Swapping the arguments and negating y puts angle zero at negative y. The factor is a hair
  // above 256 / 2 pi, so quarter turns survive the truncation: (1, 0) gives 64.000003 and thus 64,
  // and (-1, 0) gives -64, which is 192 modulo 256.
  double t = std::atan2(static_cast<double>(x), -static_cast<double>(y)) * static_cast<double>(kStepsPerRadian);
  // A NaN coordinate ends up here. Converting NaN to an int is undefined, so it is mapped to
  // direction 0.
  if (!std::isfinite(t)) return DIRECTION(0);
  return DIRECTION(static_cast<int>(t));  // truncated toward zero, then modulo 256
}

DIRECTION DirectionAndLength(float x, float y, float* length) {
  DIRECTION d = DirectionFromXY(x, y);
  // Since x = length * sin and y = -length * cos, either component gives the length; taking the
  // larger keeps the divisor well away from zero. The direction is already cut to a whole step, so
  // the result is approximate: (3, 4) has direction 101 and gives -4 / -0.788 = 5.07.
  if (length) *length = std::fabs(x) >= std::fabs(y) ? x / d.Sin() : -y / d.Cos();
  return d;
}

// Turns the vector onto the positive x axis in seven steps of shifts and adds, summing the angles
// used. For (100, 0) the sum c ends at 130 and x at 166, giving direction 65 and length 100.
// DirectionFromXY gives 64 there, so the two cannot be swapped where results must stay identical.
DIRECTION CordicAtan2(int x, int y, int* length) {
  // Counts half steps, so 128 stands for direction 64, the positive x axis.
  int32_t c = 128;
  // The steps only converge for a vector in the right half plane. One on the left is mirrored
  // through the origin, and the start moves half a turn on, to 384 (direction 192).
  if (x < 0) {
    x = Wrap(-int64_t{x});
    y = Wrap(-int64_t{y});
    c = 384;
  }
  // Each pass turns toward y = 0 by the angle of its shift. Both new coordinates need the old
  // pair, hence nx and ny.
  for (int i = 0; i < 7; ++i) {
    int32_t nx, ny;
    if (y < 0) {
      c -= CordicAngles[i];
      nx = Wrap(int64_t{x} - (y >> i));
      ny = Wrap(int64_t{y} + (x >> i));
    } else {
      c += CordicAngles[i];
      nx = Wrap(int64_t{x} + (y >> i));
      ny = Wrap(int64_t{y} - (x >> i));
    }
    x = nx;
    y = ny;
  }
  // The inverse of the rotations' gain, 636750 / 2^20, in 32-bit arithmetic.
  if (length) *length = Wrap(int64_t{x} * 636750) >> 20;
  return DIRECTION(c >> 1);
}

// The high four bits are the angle around the z axis and the low four the angle from negative z,
// both in units of 16 steps. 0x44 gives (1, 0, 0). Low bits 0 and 8 give negative and positive z,
// where the high bits have no effect. The final division removes the rounding of the sines and
// cosines.
VECTOR3 DirectionByteToVector(uint8_t byte) {
  DIRECTION a(byte & 0xF0);
  DIRECTION e((byte & 0x0F) * 16);
  VECTOR3 v(e.Sin() * a.Sin(), -e.Sin() * a.Cos(), -e.Cos());
  return v / v.Length();
}

// The reverse of DirectionByteToVector: (1, 0, 0) gives 64 for both angles and so 0x44. Both are
// cut down to a multiple of 16, not rounded to the nearest. The root is never negative, so e stays
// within 0 to 128 and the low four bits within 0 to 8.
uint8_t VectorToDirectionByte(const VECTOR3& v) {
  DIRECTION a = DirectionFromXY(v.x, v.y);
  DIRECTION e = DirectionFromXY(std::sqrt(v.x * v.x + v.y * v.y), v.z);
  return static_cast<uint8_t>((a.value & 0xF0) | (e.value >> 4));
}

// Like the three functions below, computes in double and rounds to float once at the end. The
// arguments keep the order of atan2, the y part first.
float Atan2F(float a, float b) { return static_cast<float>(std::atan2(static_cast<double>(a), static_cast<double>(b))); }
float FAbs(float v) { return static_cast<float>(std::fabs(static_cast<double>(v))); }
float Sqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }
float CeilF(float v) { return static_cast<float>(std::ceil(static_cast<double>(v))); }
float Sqr(float v) { return v * v; }
float Square(float v) { return v * v; }
// Multiplies in 64 bits and keeps the low 32, so overflow wraps instead of being undefined: 46340
// is the largest value whose square fits, and 46341 gives -2147479015.
int SqrInt(int v) { return Wrap(int64_t{v} * v); }
double SqrDouble(double v) { return v * v; }
int Max(int a, int b) { return a > b ? a : b; }
int Min(int a, int b) { return a < b ? a : b; }

// The bounds may come in either order and both belong to the range: 5 lies between 10 and 1. With
// equal bounds only that very value passes.
bool IsBetween(float value, float a, float b) {
  return a < b ? value >= a && value <= b : value >= b && value <= a;
}

bool IsBetweenInt(int value, int a, int b) {
  return a < b ? value >= a && value <= b : value >= b && value <= a;
}

float ApproxHypot(float a, float b) { return Octagon(std::fabs(a), std::fabs(b)); }

// Uses half of the smaller side, not the 0.398 of ApproxHypot, so the two differ: (100, 100) gives
// 150 here and 139.8 there. Widening before the negation gives the smallest int a proper
// magnitude.
int ApproxHypotInt(int a, int b) {
  int64_t p = a < 0 ? -int64_t{a} : a;
  int64_t q = b < 0 ? -int64_t{b} : b;
  return Wrap(p > q ? p + q / 2 : q + p / 2);
}

float Length3(float a, float b, float c) { return std::sqrt(a * a + b * b + c * c); }

// The sum of squares is cut to 32 bits before the root, so it arrives intact only below 2^31, for
// instance with three components of at most 26754 each.
int ILength3(int a, int b, int c) { return ISqrt(Wrap(int64_t{a} * a + int64_t{b} * b + int64_t{c} * c)); }
