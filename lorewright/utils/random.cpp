#include "lorewright/utils/random.h"

#include "lorewright/utils/log_console.h"
#include "lorewright/utils/stack_tracer.h"

namespace lw {

namespace {

uint32_t s_uRandState = 1;

// Records a draw with the game clock and its value for a later sync dump.
void TraceDraw(int _iValue) {
  if (!g_pStackTraceSrv) return;
  g_pStackTraceSrv->CaptureStack(0);
  g_pStackTraceSrv->AddUserData(0, g_iLogGameClock);
  g_pStackTraceSrv->AddUserData(0, _iValue);
}

}  // namespace

void SrandCrt(uint32_t _uSeed) { s_uRandState = _uSeed; }

int RandCrt() {
  s_uRandState = s_uRandState * 214013u + 2531011u;
  return static_cast<int>((s_uRandState >> 16) & 0x7FFF);
}

int RandomCrt(int _iMax) {
  if (_iMax == -1) return 0;
  // Computed in 64 bits: _iMax + 1 must not overflow for INT_MAX.
  int64_t m = static_cast<int64_t>(_iMax) + 1;
  int r = static_cast<int>(RandCrt() % m);
  TraceDraw(r);
  return r;
}

float RandomCrtFloat(float _fMax) {
  float r = static_cast<float>(RandCrt()) * _fMax / 32767.0f;
  // The traced value is the draw scaled back to an integer, kept in range.
  double scaled = static_cast<double>(r) * 32767.0;
  int traced = scaled >= 2147483647.0 ? 2147483647 : scaled <= -2147483648.0 ? -2147483647 - 1 : static_cast<int>(scaled);
  TraceDraw(traced);
  return r;
}

}  // namespace lw
