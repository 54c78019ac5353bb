/*
 * Forwards the sound system's time readings to installed callbacks, with each one falling back
 * separately to the platform timer while its pointer is null.
 */
#include "engine/media/sound_clock.h"

#include "platform/base/clock.h"

namespace {

SoundGameTimeFn g_gameTime = nullptr;
SoundFrameTimeFn g_frameTime = nullptr;

}  // namespace

void SetSoundClocks(SoundGameTimeFn gameTime, SoundFrameTimeFn frameRealTime) {
  g_gameTime = gameTime;
  g_frameTime = frameRealTime;
}

int32_t SoundGameTime() {
  return g_gameTime ? g_gameTime() : static_cast<int32_t>(plat::TimeGetTime());
}

uint32_t SoundFrameRealTime() { return g_frameTime ? g_frameTime() : plat::TimeGetTime(); }
