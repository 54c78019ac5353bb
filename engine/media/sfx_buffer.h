// SFXBUFFER: one of the sound system's 30 playing channels. It holds one
// reference on the buffer it plays (an effect variant's own buffer or a
// duplicate of it).
#pragma once

#include <cstdint>

#include "platform/audio/dsound.h"

class SOUND;

class SFXBUFFER {
 public:
  SFXBUFFER() = default;
  virtual ~SFXBUFFER();
  SFXBUFFER(const SFXBUFFER&) = delete;
  SFXBUFFER& operator=(const SFXBUFFER&) = delete;

  void Init(SOUND* sound, int index) {
    sound_ = sound;
    index_ = index;
  }

  // Takes a buffer for an effect (this channel's reference), releasing the old one.
  void Attach(int sfx, plat::SoundBuffer* buffer);
  void Play(int pan, int volume, float scale);
  // Refreshes the playing flag; stops a looped effect nobody asked for
  // within 200 ms. Returns the playing flag.
  bool Update();
  void Pause();
  void Resume();
  void Stop();
  // Stops, releases the buffer and frees the channel.
  void Release();

  plat::SoundBuffer* buffer = nullptr;
  bool playing = false;
  int sfx = -1;  // -1: free
  int volume = 0;
  int pan = 0;
  float scale = 1.0f;
  DWORD baseFrequency = 0;
  int32_t startTime = 0;  // game time of the last play or continuation

 private:
  void ReleaseBuffer();
  bool IsLooped() const;
  void BufferLost(const char* what);

  SOUND* sound_ = nullptr;
  int index_ = 0;
};
