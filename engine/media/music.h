// MUSIC: a music player of the sound system. OGG_MUSIC streams an Ogg Vorbis
// file through a 256 KB ring buffer refilled every frame; DIRECT_SHOW_MUSIC
// plays any other file through the platform's media graph.
#pragma once

#include <cstdint>

#include "engine/foundation/text_string.h"

class SOUND;

class MUSIC {
 public:
  explicit MUSIC(const STRING& name) : name(name) {}
  virtual ~MUSIC() = default;
  MUSIC(const MUSIC&) = delete;
  MUSIC& operator=(const MUSIC&) = delete;

  virtual bool IsPlaying() { return false; }
  virtual void Update() {}
  virtual void Pause() {}
  virtual void Resume() {}
  virtual void Stop() {}
  virtual void Play() {}
  virtual void SetVolume(int v) { volume = v; }

  // Reports with the tag "MUSIC '<file name>'".
  void Error(unsigned kind, const char* text, int number);

  STRING name;
  int volume = 0;  // hundredths of a decibel
};

// A player for the file: OGG_MUSIC for Ogg Vorbis names, else DIRECT_SHOW_MUSIC.
MUSIC* MakeMusicPlayer(SOUND* sound, const STRING& name);
