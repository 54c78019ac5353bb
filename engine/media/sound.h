// SOUND: the program's one sound system. It owns the sound device, the effect
// table read from the "SFX " chunks of "objects.res", a queue of 64 play
// requests that collects one frame's requests, 30 playing channels, the two
// music players and CD audio. SOUND::Update decides once per frame which
// requests become sounds.
//
// Volumes are attenuations in hundredths of a decibel (0 full, -10000
// silent), pans run from -10000 (left) to 10000 (right), times are game-clock
// milliseconds (music fades: real milliseconds of the frame). Settings of
// effect, music and second-music volume run from 0 to 100.
#pragma once

#include <cstdint>

#include "engine/foundation/text_string.h"
#include "engine/foundation/vectors.h"
#include "engine/media/music.h"
#include "engine/media/sfx.h"
#include "engine/media/sfx_buffer.h"
#include "platform/audio/dsound.h"
#include "platform/audio/vorbis_file.h"

class RESOURCE;

constexpr int SOUND_CHANNELS = 30;
constexpr int SOUND_REQUESTS = 64;

// States of the sound system.
constexpr int SOUND_READY = 0;
constexpr int SOUND_NOT_SET_UP = 1;
constexpr int SOUND_CREATE_FAILED = 2;
constexpr int SOUND_LEVEL_REFUSED = 3;

constexpr uint32_t SOUND_HIGH_QUALITY = 0x1;

// Requests quieter than this (after the effect volume) are not played.
constexpr int SOUND_QUIET_LIMIT = -3000;
// A looped effect's channel follows a request whose pan and volume each differ by less.
constexpr int SOUND_CONTINUE_RANGE = 500;
// A channel refuses its effect again within this many ms of its start.
constexpr int32_t SOUND_RESTART_GAP = 40;
// A looped effect stops when no request renewed it for longer.
constexpr int32_t SOUND_LOOP_HOLD = 200;
// An Ogg effect whose decoding fails this many times in a row is cut short.
constexpr int SOUND_MAX_DECODE_FAILURES = 8;

struct SOUND_REQUEST {
  int sfx = -1;  // -1: free
  int reserved = 0;
  int pan = 0;
  int volume = 0;
  float scale = 1.0f;
};

class SOUND {
 public:
  SOUND(HWND window, RESOURCE* resource, int highQuality);
  ~SOUND();
  SOUND(const SOUND&) = delete;
  SOUND& operator=(const SOUND&) = delete;

  // ---- Effects
  void InitDirectSound();
  void LoadSFX(RESOURCE* resource);
  int PlaySfx(int sfx, int pan, int volume, float scale);
  int PlaySfxAt(int sfx, const VECTOR2& offset, float scale);
  void StopSfx(int sfx);
  void Update();
  int GetChannel(int sfx);
  void Pause();
  void Resume();
  void PauseAllSfx();
  void ResumeAllSfx();
  void StopAllSfx();
  void SetSfxVolume(int v);
  static int VolumeToDb(int v) { return (v - 100) * 32; }
  int GetPlayingCount() const;
  bool IsSfxValid(int sfx) const;
  bool IsSfxLooped(int sfx) const;
  void Restore() { InitDirectSound(); }
  void Release() { ReleaseDirectSound(); }
  void ReleaseDirectSound();
  void RestoreBuffers();

  // Buffers. An Ogg buffer comes with its stream, left open for the caller
  // (size 0: the whole stream's PCM). A WAVE buffer leaves the resource
  // positioned at the "data" chunk.
  plat::SoundBuffer* CreateOggBuffer(const STRING& name, DWORD size, plat::VorbisFile& stream);
  plat::SoundBuffer* CreateWavBuffer(const STRING& name, RESOURCE& file);

  // ---- Music
  int StartMusic(const STRING& name, int repeat);
  void PlayMusic(const STRING& name, int repeat, int fadeMs);
  int StopMusic(int fadeMs);
  void CloseMusic();
  void SetMusicVolume(int v);
  bool IsMusicActive();
  void PauseMusic();
  void ResumeMusic();
  void UpdateMusic();
  int PlaySecondMusic(const STRING& name);
  void SetSecondMusicVolume(int v);
  void PauseSecondMusic();
  void ResumeSecondMusic();
  void StopSecondMusic();
  void DeleteSecondMusic();
  bool IsSecondMusicPlaying();
  // CD audio (the first edition's; no drive here, so both give 1).
  int PlayCD(int t0, int t1, int t2, int t3);
  int RepeatCD();

  // Reports with the tag "SOUND".
  void Error(unsigned kind, const char* text, int number);
  // Whether a sound file named by data or a script may be opened: it must
  // stay inside the data tree; anything else is reported and refused.
  bool IsAllowedSoundFile(const STRING& name);

  // ---- State, in the order the sound system keeps it
  uint32_t flags = 0;
  int count = 0;
  SFX* table = nullptr;  // count + 1 records
  SOUND_REQUEST requests[SOUND_REQUESTS];
  HWND window = nullptr;
  plat::SoundDevice* device = nullptr;
  SFXBUFFER channels[SOUND_CHANNELS];
  int cdTrack = 0;
  int cdPlaylist[4] = {-1, -1, -1, -1};
  int state = SOUND_NOT_SET_UP;
  int sfxVolume = 100;
  int musicVolume = 100;
  int secondMusicVolume = 100;
  int repeat = 0;
  MUSIC* music = nullptr;
  MUSIC* secondMusic = nullptr;
  STRING queuedMusic;
  int fadeDuration = 0;
  uint32_t fadeStart = 0;  // real ms of the frame the fade began; 0: none
  int cdOpen = 0;

 private:
  int RequestVolumeOffset(int sfx) const;
  // Ready and a valid effect; an invalid number is reported.
  bool CanQueue(int sfx);
  // Makes the slot's player for the file unless it has it already, and plays
  // it from the start at the setting (0-100); at 0 nothing is made.
  void PlayInSlot(MUSIC*& slot, const STRING& name, int setting);
  int McI(const char* command);
};

// The one sound system, made at start-up.
extern SOUND* GlobalSound;
