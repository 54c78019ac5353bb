// 32-bit integer arithmetic on values that come from maps, sprite types and
// scripts, which may hold any int: the two's-complement wrap of 32-bit
// values, which stored maps and scripts count on, or a result held to the
// range of int where a wrapped one would be nonsense. Neither is undefined
// behaviour, as a signed overflow is.
#pragma once

#include <cstdint>

inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// A 64-bit result held to the range of int.
inline int32_t ClampToInt32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// a * b / c, truncated toward zero as in int arithmetic, reckoned in 128 bits
// and held to the range of int (c is not 0): a share of hit points, say,
// where the hit points lie far above their maximum.
inline int32_t MulDivToInt32(int64_t a, int64_t b, int64_t c) {
  const __int128 q = static_cast<__int128>(a) * b / c;
  if (q > INT32_MAX) return INT32_MAX;
  if (q < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(q);
}

// A float truncated toward zero and held to the range of int; NaN gives 0.
// Every conversion of a float a map, a sprite type or a script can choose
// goes through it: a conversion of a value outside the range is undefined.
inline int32_t TruncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}
inline int32_t TruncToInt(float v) { return TruncToInt(static_cast<double>(v)); }
