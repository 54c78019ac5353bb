// The quest library's random draws. They come from the library's own copy of
// the runtime generator (state * 214013 + 2531011, 15-bit values 0..32767,
// state 1 at start), never from the C library's rand().
#pragma once

#include <cstdint>

namespace lw {

void SrandCrt(uint32_t _uSeed);
int RandCrt();  // 0..32767

// 0 for _iMax == -1, else RandCrt() modulo (_iMax + 1). With a global trace
// server each draw is reported to its tracer 0.
int RandomCrt(int _iMax);
// RandCrt() * _fMax / 32767.
float RandomCrtFloat(float _fMax);

}  // namespace lw
