// WEAPON: the weapon record that every sprite type points to, filled from one
// 640-byte element of a "WEAP" chunk. The combat code reads it; this file
// holds the record, its loading and its lookups.
#pragma once

#include <cstdint>

#include "engine/foundation/vectors.h"

class WEAPON {
 public:
  static constexpr int kElementSize = 640;
  static constexpr int kValueCount = 64;
  static constexpr int kCurveSize = 8;

  WEAPON();

  // Fills the record from one element of kElementSize bytes, little-endian.
  void Init(const uint8_t* element);

  // One of the 64 copied values, as an integer or as a float.
  int32_t GetInt(int i) const { return values_[i]; }
  float GetFloat(int i) const;
  void SetInt(int i, int32_t v) { values_[i] = v; }
  void SetFloat(int i, float v);

  int GetAttackMask() const { return GetInt(0); }
  uint32_t GetFlags() const { return uint32_t(GetInt(1)); }
  float GetMass() const { return GetFloat(3); }
  float GetPushThreshold() const { return GetFloat(4); }
  int GetThinkPeriod() const { return GetInt(5); }
  float GetSearchRange() const { return GetFloat(6); }
  float GetFireRange() const { return GetFloat(7); }
  float GetSpread() const { return GetFloat(8); }
  int GetBurst() const { return GetInt(9); }
  int GetMaxAmmo() const { return GetInt(10); }
  int GetReloadTime() const { return GetInt(11); }
  int GetShotPause() const { return GetInt(12); }
  int GetDepotTime() const { return GetInt(13); }
  int GetDefaultSide() const { return GetInt(14); }
  int GetDefaultBehave() const { return GetInt(15); }
  int GetTargetPriority() const { return GetInt(21); }
  float GetMinRange() const { return GetFloat(22); }
  int GetCurveDuration() const { return GetInt(23); }
  // The curve's time points (values 24 to 31).
  float GetCurveTime(int i) const { return GetFloat(24 + i); }
  // Colour curve c (0 red, 1 green, 2 blue, 3 alpha): values 32 + 8c to 39 + 8c.
  const int32_t* GetColorCurve(int c) const { return values_ + 32 + 8 * c; }

  // Piecewise-linear lookup of an 8-entry table at a fractional index.
  static float Interpolate(const float* table, float x);
  static int InterpolateInt(const int32_t* table, float x);
  static VECTOR3 InterpolatePoint(const VECTOR3* table, float x);

  bool IsFlag1() const { return GetFlags() & 0x1; }
  bool IsFlag2() const { return GetFlags() & 0x2; }
  bool IsFlag4() const { return GetFlags() & 0x4; }
  bool IsFlag8() const { return GetFlags() & 0x8; }
  bool IsFlag10() const { return GetFlags() & 0x10; }
  bool IsFlag20() const { return GetFlags() & 0x20; }
  bool IsFlag40() const { return GetFlags() & 0x40; }
  bool IsFlag80() const { return GetFlags() & 0x80; }
  bool IsFlag100() const { return GetFlags() & 0x100; }
  bool IsFlag200() const { return GetFlags() & 0x200; }
  bool IsFlag400() const { return GetFlags() & 0x400; }
  bool IsFlag800() const { return GetFlags() & 0x800; }
  bool IsFlag1000() const { return GetFlags() & 0x1000; }
  bool IsFlag2000() const { return GetFlags() & 0x2000; }
  bool IsFlag4000() const { return GetFlags() & 0x4000; }
  bool IsFlag8000() const { return GetFlags() & 0x8000; }
  bool IsFlag20000() const { return GetFlags() & 0x20000; }

  int32_t values_[kValueCount] = {};
  VECTOR3 scale[kCurveSize];    // first point set: the drawn picture's scale
  VECTOR3 offset[kCurveSize];   // second point set: the drawn picture's offset
  DIRECTION direction[3][kCurveSize];
  int32_t integers[kCurveSize] = {};
  float speed[kCurveSize] = {};  // added to the type's base speed, per millisecond
  float speed2[kCurveSize] = {};
  int lastIndex = kCurveSize - 1;
};
