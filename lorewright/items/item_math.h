// Arithmetic of item values. Money, hit points and shares stay 32-bit values;
// their products are taken in 64 bits and brought back into range, so a large
// value from the data never wraps into a wrong sign.
#pragma once

#include <cstdint>

namespace lw {

inline int ClampToInt(long long _v) {
  if (_v > INT32_MAX) return INT32_MAX;
  if (_v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(_v);
}

// _iValue * _llNum / _llDen, rounded toward zero; _llDen must not be 0.
inline int ScaleInt(int _iValue, long long _llNum, long long _llDen) {
  return ClampToInt(static_cast<long long>(_iValue) * _llNum / _llDen);
}

}  // namespace lw
