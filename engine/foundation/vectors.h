// Vectors and angles. Positions, offsets, speeds and screen coordinates are
// VECTOR2 and VECTOR3 values of 32-bit floats; a facing is a DIRECTION, one
// byte with 256 steps to the full turn. Map coordinates grow to the right (+x)
// and down the screen (+y); z is height. Direction 0 points to -y (up the
// screen), 64 to +x, 128 to +y and 192 to -x: the value grows clockwise.
#pragma once

#include <cstdint>

#include "engine/foundation/int_arith.h"

class STREAM;

// May alias the first two fields of a VECTOR3 (VECTOR3::AsVector2).
struct __attribute__((may_alias)) VECTOR2 {
  float x = 0.0f;
  float y = 0.0f;

  VECTOR2() = default;
  VECTOR2(float x_, float y_) : x(x_), y(y_) {}
  VECTOR2(int x_, int y_) : x(static_cast<float>(x_)), y(static_cast<float>(y_)) {}

  VECTOR2 operator+(const VECTOR2& o) const { return VECTOR2(x + o.x, y + o.y); }
  VECTOR2 operator-(const VECTOR2& o) const { return VECTOR2(x - o.x, y - o.y); }
  VECTOR2 operator-() const { return VECTOR2(-x, -y); }
  VECTOR2 operator*(const VECTOR2& o) const { return VECTOR2(x * o.x, y * o.y); }
  VECTOR2 operator/(const VECTOR2& o) const { return VECTOR2(x / o.x, y / o.y); }
  VECTOR2 operator*(float s) const { return VECTOR2(x * s, y * s); }
  // Times the reciprocal, the reciprocal first rounded to a float.
  VECTOR2 operator/(float s) const {
    float r = 1.0f / s;
    return VECTOR2(x * r, y * r);
  }
  VECTOR2& operator+=(const VECTOR2& o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  VECTOR2& operator-=(const VECTOR2& o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  VECTOR2& operator*=(const VECTOR2& o) {
    x *= o.x;
    y *= o.y;
    return *this;
  }
  VECTOR2& operator/=(const VECTOR2& o) {
    x /= o.x;
    y /= o.y;
    return *this;
  }
  bool operator==(const VECTOR2& o) const { return x == o.x && y == o.y; }
  bool operator!=(const VECTOR2& o) const { return x != o.x || y != o.y; }
  // Component-wise: < and > hold only when they hold for both components.
  bool operator<(const VECTOR2& o) const { return x < o.x && y < o.y; }
  bool operator>(const VECTOR2& o) const { return x > o.x && y > o.y; }
  bool operator<=(const VECTOR2& o) const { return !(x > o.x) && !(y > o.y); }
  bool operator>=(const VECTOR2& o) const { return x >= o.x && y >= o.y; }

  float Length() const;
  float ApproxLength() const;  // the octagonal estimate
  float ApproxDistance(const VECTOR2& o) const;
  float MaxAbs() const;
  // Both components are less than the value.
  bool IsBelow(float value) const { return x < value && y < value; }

  // x then y as 4-byte floats; LoadInt and LoadShort read two signed 32-bit
  // or 16-bit integers. The loads return false (and leave the vector) when
  // the stream runs short.
  void Save(STREAM& s) const;
  bool Load(STREAM& s);
  bool LoadInt(STREAM& s);
  bool LoadShort(STREAM& s);
};

VECTOR2 operator*(float s, const VECTOR2& v);
VECTOR2 operator/(float s, const VECTOR2& v);
VECTOR2 Abs(const VECTOR2& v);
// Component-wise; on equal components the second argument's value is taken.
VECTOR2 Max(const VECTOR2& a, const VECTOR2& b);
VECTOR2 Min(const VECTOR2& a, const VECTOR2& b);

struct VECTOR3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  VECTOR3() = default;
  VECTOR3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  VECTOR3(int x_, int y_, int z_)
      : x(static_cast<float>(x_)), y(static_cast<float>(y_)), z(static_cast<float>(z_)) {}
  VECTOR3(const VECTOR2& v, float z_) : x(v.x), y(v.y), z(z_) {}

  // The x, y part as a VECTOR2, in the same storage.
  VECTOR2& AsVector2() { return *reinterpret_cast<VECTOR2*>(this); }
  const VECTOR2& AsVector2Const() const { return *reinterpret_cast<const VECTOR2*>(this); }

  VECTOR3 operator+(const VECTOR3& o) const { return VECTOR3(x + o.x, y + o.y, z + o.z); }
  VECTOR3 operator-(const VECTOR3& o) const { return VECTOR3(x - o.x, y - o.y, z - o.z); }
  VECTOR3 operator*(const VECTOR3& o) const { return VECTOR3(x * o.x, y * o.y, z * o.z); }
  VECTOR3 operator*(float s) const { return VECTOR3(x * s, y * s, z * s); }
  VECTOR3 operator/(float s) const {
    float r = 1.0f / s;
    return VECTOR3(x * r, y * r, z * r);
  }
  VECTOR3& operator+=(const VECTOR3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  VECTOR3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  VECTOR3& operator*=(const VECTOR3& o) {
    x *= o.x;
    y *= o.y;
    z *= o.z;
    return *this;
  }
  VECTOR3& operator/=(float s) {
    float r = 1.0f / s;
    return *this *= r;
  }
  bool operator==(const VECTOR3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const VECTOR3& o) const { return !(*this == o); }
  bool operator<(const VECTOR3& o) const { return x < o.x && y < o.y && z < o.z; }

  float Length() const;
  VECTOR3 Normalized() const;
  // Divides each component by the length (the sun light's vectors).
  void Normalize();
  float ApproxLength() const;
  // The point's place in the ground plane of the screen, lifted by its height.
  VECTOR2 Project() const { return VECTOR2(x, y - z); }

  void Save(STREAM& s) const;
  bool Load(STREAM& s);
};

static_assert(sizeof(VECTOR2) == 8 && sizeof(VECTOR3) == 12, "vectors are packed floats");

VECTOR3 operator*(float s, const VECTOR3& v);
VECTOR3 Abs(const VECTOR3& v);

// The sine and cosine of the 256 directions: constant tables, and copies
// scaled by 0.7070602 (the screen's compression of the y axis) that
// InitSinCosTables fills before anything is drawn.
extern const float SinTable[256];
extern const float CosTable[256];
extern float SinTableScaled[256];
extern float CosTableScaled[256];
void InitSinCosTables();
// The float 0.7070602 (bits 0x3F3501E6).
extern const float ScreenYScale;

// The rotation angles of CordicAtan2, in 512ths of a turn.
extern const int CordicAngles[7];

class DIRECTION {
 public:
  DIRECTION() = default;
  DIRECTION(int v) : value(static_cast<uint8_t>(v)) {}  // NOLINT: directions are numbers
  explicit DIRECTION(const VECTOR2& v);
  DIRECTION(float x, float y);

  // Sets the direction of (x, y) and stores an estimate of its length.
  void Set(float x, float y, float* length);
  void Set(const VECTOR2& v, float* length) { Set(v.x, v.y, length); }

  int GetValue() const { return value; }
  DIRECTION operator+(DIRECTION o) const { return DIRECTION(value + o.value); }
  DIRECTION operator-(DIRECTION o) const { return DIRECTION(value - o.value); }
  DIRECTION& operator+=(DIRECTION o) {
    value = static_cast<uint8_t>(value + o.value);
    return *this;
  }
  DIRECTION Opposite() const { return DIRECTION(value - 128); }
  void Reverse() { value = static_cast<uint8_t>(value + 128); }
  // The angle between the two the shorter way round, 0 to 128.
  int Difference(DIRECTION o) const;
  bool operator==(DIRECTION o) const { return value == o.value; }
  bool operator!=(DIRECTION o) const { return value != o.value; }
  bool operator<(DIRECTION o) const { return value < o.value; }
  bool operator>(DIRECTION o) const { return value > o.value; }
  bool operator<=(DIRECTION o) const { return value <= o.value; }

  float Sin() const { return SinTable[value]; }
  float Cos() const { return CosTable[value]; }
  float ScaledSin() const { return SinTableScaled[value]; }
  float ScaledCos() const { return CosTableScaled[value]; }
  // The unit vector (Sin, -Cos): direction 0 gives (0, -1), 64 gives (1, 0).
  VECTOR2 GetVector() const { return VECTOR2(Sin(), -Cos()); }
  VECTOR2 GetScreenVector() const { return VECTOR2(Sin(), -ScaledCos()); }
  // The screen vector turned a quarter turn clockwise.
  VECTOR2 GetScreenNormal() const { return VECTOR2(Cos(), ScaledSin()); }
  // v turned by the direction, then compressed in y for the screen.
  VECTOR2 RotateScreen(const VECTOR2& v) const;
  // v's x and y turned by the direction; z is ignored.
  VECTOR2 RotateVector(const VECTOR3& v) const;

  // A 4-byte integer 0 to 255; Load keeps the low byte.
  void Save(STREAM& s) const;
  bool Load(STREAM& s);

  uint8_t value = 0;
};

DIRECTION DirectionFromXY(float x, float y);
// Also stores x / Sin or -y / Cos of the direction as the length; the zero
// vector is no valid input.
DIRECTION DirectionAndLength(float x, float y, float* length);
// Integer-only direction (and length, when asked for; meaningful for vectors
// shorter than 2048).
DIRECTION CordicAtan2(int x, int y, int* length);
// A byte with a turn in its high nibble and a tilt in its low nibble, each in
// steps of 16 directions; tilt 0 points to -z, tilt 64 lies in the ground.
VECTOR3 DirectionByteToVector(uint8_t byte);
uint8_t VectorToDirectionByte(const VECTOR3& v);

float Atan2F(float a, float b);
float FAbs(float v);
float Sqrt(float v);
float CeilF(float v);
float Sqr(float v);
float Square(float v);
int SqrInt(int v);
double SqrDouble(double v);
int Max(int a, int b);
int Min(int a, int b);
// The value lies in the closed interval between a and b, whichever is larger.
bool IsBetween(float value, float a, float b);
bool IsBetweenInt(int value, int a, int b);
// The octagonal estimate of the length of (a, b).
float ApproxHypot(float a, float b);
// max(|a|, |b|) + min(|a|, |b|) / 2.
int ApproxHypotInt(int a, int b);
float Length3(float a, float b, float c);
int ILength3(int a, int b, int c);
