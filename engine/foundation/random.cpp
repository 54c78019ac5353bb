/*
 * Draws pseudo-random numbers from two independent generators, each with its own state variable,
 * so draws from one never shift the other's sequence. The ranged and float helpers scale raw
 * draws, and an integer square root stands apart.
 */
#include "engine/foundation/random.h"

#include "platform/base/clock.h"

namespace {

int32_t g_parkMiller = 0;
uint32_t g_crt = 1;

}  // namespace

int RandomNext() {
  if (g_parkMiller == 0) {
    g_parkMiller = static_cast<int32_t>(plat::TimeGetTime() & 0x3FFFFFFF);
    // A seed of 0 would keep the generator at 0 for ever.
    if (g_parkMiller == 0) g_parkMiller = 1;
  }
  // Schrage's method: 48271 * state mod (2^31 - 1) without overflow.
  int32_t s = g_parkMiller;
  int32_t r = (s % 44488) * 48271 - (s / 44488) * 3399;
  if (r < 0) r += 0x7FFFFFFF;
  g_parkMiller = r;
  return r;
}

int Random(int n) {
  if (n == -1) return 0;
  // The 64-bit sum keeps n + 1 from overflowing when n is INT_MAX.
  return static_cast<int>(RandomNext() % (int64_t{n} + 1));
}

float RandomFloat(float x) { return static_cast<float>(RandomNext()) * x / static_cast<float>(2147483647); }

// The state wraps modulo 2^32 and bits 16 to 30 are returned: from state 1 it becomes 2745024,
// giving 41.
int CrtRand() {
  g_crt = g_crt * 214013u + 2531011u;
  return static_cast<int>((g_crt >> 16) & 0x7FFF);
}

void SeedCrtRandom(uint32_t seed) { g_crt = seed; }

int RandomCrt(int n) {
  if (n == -1) return 0;
  return static_cast<int>(CrtRand() % (int64_t{n} + 1));
}

float RandomCrtFloat(float x) { return static_cast<float>(CrtRand()) * x / 32767.0f; }

VECTOR2 RandomVector2(float lo, float hi) {
  float y = lo + RandomFloat(hi - lo);
  float x = lo + RandomFloat(hi - lo);
  return VECTOR2(x, y);
}

int32_t GetRandomState() { return g_parkMiller; }
void SetRandomState(int32_t state) { g_parkMiller = state; }
uint32_t GetCrtRandomState() { return g_crt; }

// Finds the root bit by bit, from the highest power of four down; for 10, subtracting 4 and then 5
// leaves 1 and returns 3.
int ISqrt(int a) {
  if (a < 0) return 0;
  uint32_t v = static_cast<uint32_t>(a);
  uint32_t b = 1u << 30;
  uint32_t r = 0;
  while (b != 0) {
    if (v >= b + r) {
      v -= b + r;
      r = (r >> 1) | b;
    } else {
      r >>= 1;
    }
    b >>= 2;
  }
  return static_cast<int>(r);
}
