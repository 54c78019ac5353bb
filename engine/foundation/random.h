// The engine's two random generators and the integer square root.
//
// The engine's own generator is a Park-Miller minimal standard generator
// (multiplier 48271) that seeds itself from the multimedia timer on its first
// draw and is never reseeded. The runtime generator is a linear congruential
// generator of its own (state * 214013 + 2531011, 15-bit values from 0 to
// 32767), the same on every machine, because demo recordings compare its
// values; the map reseeds it at every load. The C library's rand() is never
// used: its sequence differs from one C library to another.
#pragma once

#include <cstdint>

#include "engine/foundation/vectors.h"

int RandomNext();                // 1 to 2147483646
int Random(int n);               // 0 to n; 0 without drawing when n = -1
float RandomFloat(float x);      // 0 to x
int CrtRand();                   // the runtime generator: 0 to 32767
void SeedCrtRandom(uint32_t seed);
int RandomCrt(int n);            // 0 to n from the runtime generator; 0 when n = -1
float RandomCrtFloat(float x);   // 0 to x from the runtime generator
// lo + RandomFloat(hi - lo) for each component, y drawn first.
VECTOR2 RandomVector2(float lo, float hi);

// The generators' states, for tests and diagnostics. A Park-Miller state of 0
// means "not seeded yet": the next draw seeds from the timer.
int32_t GetRandomState();
void SetRandomState(int32_t state);
uint32_t GetCrtRandomState();

// floor(sqrt(a)) for 0 <= a <= 2^31 - 1; 0 for a negative a.
int ISqrt(int a);
