/*
 * Drives one channel that plays a sound buffer on behalf of an effect. Attach has to supply the
 * buffer before Play has any effect, and Update has to be called to notice that the sound has
 * ended. Release empties the channel again and sets sfx to -1. When a buffer proves lost on
 * starting, the channel turns to SOUND to restore the buffers instead of retrying.
 */
#include "engine/media/sfx_buffer.h"

#include "engine/foundation/error_log.h"
#include "engine/foundation/int_arith.h"
#include "engine/media/sound.h"
#include "engine/media/sound_clock.h"

SFXBUFFER::~SFXBUFFER() { ReleaseBuffer(); }

bool SFXBUFFER::IsLooped() const { return sound_ && sfx >= 0 && sound_->IsSfxLooped(sfx); }

void SFXBUFFER::ReleaseBuffer() {
  if (!buffer) return;
  // A variant's own buffer outlives this release and would go on sounding if it were not stopped.
  buffer->Stop();
  // Asked before Release, after which the buffer may no longer exist.
  const bool duplicate = buffer->IsDuplicate();
  const ULONG left = buffer->Release();
  buffer = nullptr;
  // A duplicate belongs to this channel alone; a variant's own buffer is
  // still held by its effect.
  if (duplicate && left != 0 && ErrorLog) {
    ErrorLog->Error("SFXBUFFER[%i]", ERR_GENERAL, "SoundBuffer(Load()) release !=0", static_cast<int>(left), sfx);
  }
}

void SFXBUFFER::Attach(int effect, plat::SoundBuffer* newBuffer) {
  ReleaseBuffer();
  sfx = effect;
  buffer = newBuffer;
  baseFrequency = 0;
  // If the buffer does not tell its frequency, the sample rate of its format serves; if both fail
  // the base stays 0.
  if (buffer && FAILED(buffer->GetFrequency(&baseFrequency))) {
    WAVEFORMATEX f;
    if (SUCCEEDED(buffer->GetFormat(&f))) baseFrequency = f.nSamplesPerSec;
  }
  playing = false;
  startTime = 0;
}

void SFXBUFFER::BufferLost(const char* what) {
  if (ErrorLog) ErrorLog->Error("SFXBUFFER[%i]", ERR_GENERAL, what, 0, sfx);
  // Every effect is decoded again; this channel is freed with the others.
  if (sound_) sound_->RestoreBuffers();
}

void SFXBUFFER::Play(int newPan, int newVolume, float newScale) {
  if (sfx < 0 || !buffer) return;
  pan = newPan;
  volume = newVolume;
  // The rate is baseFrequency / scale: 22050 at a scale of 0.5 plays at 44100.
  scale = newScale;
  buffer->SetPan(pan);
  buffer->SetVolume(volume);
  // A scale of zero or below would divide by nothing: the rate stays.
  if (scale != 1.0f && scale > 0.0f) buffer->SetFrequency(static_cast<DWORD>(std::max(TruncToInt(baseFrequency / scale), 0)));
  // For a sound already playing, only the settings and startTime are renewed; it does not start
  // over.
  if (!playing) {
    const HRESULT hr = buffer->Play(0, 0, IsLooped() ? DSBPLAY_LOOPING : 0);
    if (hr == DSERR_BUFFERLOST) {
      BufferLost("buffer is lost");
      // The restore has freed this channel, so it must not be marked as playing below.
      return;
    }
  }
  playing = true;
  startTime = SoundGameTime();
}

bool SFXBUFFER::Update() {
  if (sfx >= 0 && buffer && playing) {
    DWORD status = 0;
    buffer->GetStatus(&status);
    if (!(status & DSBSTATUS_PLAYING)) playing = false;
    // A looped sound lasts only while Play keeps renewing startTime; without that it stops after
    // SOUND_LOOP_HOLD.
    if (playing && IsLooped() && SoundGameTime() - startTime > SOUND_LOOP_HOLD) Stop();
  }
  return playing;
}

void SFXBUFFER::Pause() {
  if (buffer) buffer->Stop();
}

void SFXBUFFER::Resume() {
  if (!buffer || !playing) return;
  if (buffer->Play(0, 0, IsLooped() ? DSBPLAY_LOOPING : 0) == DSERR_BUFFERLOST) {
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!! SFXBUFFER::buffer is lost");
    if (sound_) sound_->RestoreBuffers();
  }
}

void SFXBUFFER::Stop() {
  playing = false;
  if (buffer) buffer->Stop();
}

void SFXBUFFER::Release() {
  Stop();
  ReleaseBuffer();
  sfx = -1;
  startTime = 0;
}
