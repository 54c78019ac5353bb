// OGG_MUSIC: streams an Ogg Vorbis file through vorbisfile into a looping
// 256 KB ring buffer, refilled from the frame step (no thread of its own).
#pragma once

#include "engine/media/music.h"
#include "platform/audio/dsound.h"
#include "platform/audio/vorbis_file.h"

constexpr DWORD OGG_MUSIC_RING = 0x40000;  // bytes of the streaming ring
constexpr int OGG_MUSIC_BLOCK = 4096;      // bytes decoded at a time
// A stream whose decoding fails in this many frames in a row is stopped.
constexpr int OGG_MUSIC_MAX_FAILURES = 8;

class OGG_MUSIC : public MUSIC {
 public:
  OGG_MUSIC(SOUND* sound, const STRING& name);
  ~OGG_MUSIC() override;

  bool IsPlaying() override;
  void Update() override;
  void Pause() override;
  void Resume() override;
  void Stop() override;
  void Play() override;
  void SetVolume(int v) override;

  // The end state: 0 decoding, 1 the end was written ahead of the play
  // position, 2 the end was written while the write position had wrapped
  // behind the play position.
  int endState = 0;
  DWORD writePosition = 0;
  bool playing = false;
  plat::SoundBuffer* buffer = nullptr;

 private:
  DWORD FreeSpace(DWORD play) const;
  void WriteRing(const void* data, DWORD bytes, bool zeros);

  plat::VorbisFile stream_;
  int failures_ = 0;  // frames in a row whose decoding failed
};
