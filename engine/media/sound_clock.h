// Where the sound system reads the time: the game clock (request and channel
// times) and the real time of the current frame (music fades). The map
// installs its own clocks when it runs the frame loop; until then both read
// the platform's multimedia timer.
#pragma once

#include <cstdint>

using SoundGameTimeFn = int32_t (*)();
using SoundFrameTimeFn = uint32_t (*)();

// Null restores the platform clock for that reading.
void SetSoundClocks(SoundGameTimeFn gameTime, SoundFrameTimeFn frameRealTime);
int32_t SoundGameTime();
uint32_t SoundFrameRealTime();
