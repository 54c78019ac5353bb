#include "engine/data/weapon.h"

#include <cstring>

namespace {

int32_t ReadInt(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

float ReadFloat(const uint8_t* p) {
  int32_t bits = ReadInt(p);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Milliseconds to per-millisecond units; 999999 stands for "unlimited".
float PerMillisecond(float v) { return v == 999999.0f ? v : v / 1000.0f; }

}  // namespace

WEAPON::WEAPON() = default;

float WEAPON::GetFloat(int i) const {
  float f;
  std::memcpy(&f, &values_[i], sizeof f);
  return f;
}

void WEAPON::SetFloat(int i, float v) { std::memcpy(&values_[i], &v, sizeof v); }

void WEAPON::Init(const uint8_t* e) {
  for (int i = 0; i < kValueCount; ++i) values_[i] = ReadInt(e + 4 * i);
  for (int i = 0; i < kCurveSize; ++i) {
    scale[i] = VECTOR3(ReadFloat(e + 256 + 4 * i), ReadFloat(e + 288 + 4 * i), ReadFloat(e + 320 + 4 * i));
    offset[i] = VECTOR3(ReadFloat(e + 352 + 4 * i), ReadFloat(e + 384 + 4 * i), ReadFloat(e + 416 + 4 * i));
    for (int t = 0; t < 3; ++t) direction[t][i] = DIRECTION(ReadInt(e + 448 + 32 * t + 4 * i) & 0xFF);
    integers[i] = ReadInt(e + 544 + 4 * i);
    speed[i] = PerMillisecond(ReadFloat(e + 576 + 4 * i));
    speed2[i] = PerMillisecond(ReadFloat(e + 608 + 4 * i));
  }
  lastIndex = kCurveSize - 1;
}

// A phase before the first point (or NaN) stays on it, one beyond the last
// on the last.
float WEAPON::Interpolate(const float* table, float x) {
  if (!(x > -1.0f)) return table[0];
  if (x >= float(kCurveSize - 1)) return table[kCurveSize - 1];
  const int i = int(x);
  return table[i] + (table[i + 1] - table[i]) * (x - float(i));
}

// The table's values may be any int: their difference is taken in 64 bits.
int WEAPON::InterpolateInt(const int32_t* table, float x) {
  if (!(x > -1.0f)) return table[0];
  if (x >= float(kCurveSize - 1)) return table[kCurveSize - 1];
  const int i = int(x);
  return TruncToInt(float(table[i]) + float(int64_t(table[i + 1]) - table[i]) * (x - float(i)));
}

VECTOR3 WEAPON::InterpolatePoint(const VECTOR3* table, float x) {
  // A negative phase (or NaN) stays on the first point.
  if (!(x >= 0.0f)) return table[0];
  if (x >= float(kCurveSize - 1)) return table[kCurveSize - 1];
  const int i = int(x);
  return table[i] + (table[i + 1] - table[i]) * (x - float(i));
}
