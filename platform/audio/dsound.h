// The sound device the engine plays through, shaped as the engine expects a
// DirectSound 8 device: one primary buffer that sets the output format, and
// secondary buffers (static or streaming) that are mixed in software into the
// backend's output. Buffers are reference counted; volumes are attenuations in
// hundredths of a decibel, pans run from -10000 (left) to 10000 (right).
//
// Backends: "sdl" (the default, SDL2's audio output) and "null" (consumes
// samples at the platform clock without a sound card; see null/null_audio.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/wintypes.h"

// Wave format (PCM only).
constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
  WORD wFormatTag = 0;
  WORD nChannels = 0;
  DWORD nSamplesPerSec = 0;
  DWORD nAvgBytesPerSec = 0;
  WORD nBlockAlign = 0;
  WORD wBitsPerSample = 0;
  WORD cbSize = 0;
};

// Buffer description and capability flags.
constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr DWORD DSBCAPS_STATIC = 0x00000002;
constexpr DWORD DSBCAPS_LOCHARDWARE = 0x00000004;
constexpr DWORD DSBCAPS_LOCSOFTWARE = 0x00000008;
constexpr DWORD DSBCAPS_CTRL3D = 0x00000010;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x00008000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

struct DSBUFFERDESC {
  DWORD dwSize = sizeof(DSBUFFERDESC);
  DWORD dwFlags = 0;
  DWORD dwBufferBytes = 0;
  DWORD dwReserved = 0;
  const WAVEFORMATEX* lpwfxFormat = nullptr;
};

struct DSBCAPS {
  DWORD dwSize = sizeof(DSBCAPS);
  DWORD dwFlags = 0;
  DWORD dwBufferBytes = 0;
  DWORD dwUnlockTransferRate = 0;
  DWORD dwPlayCpuOverhead = 0;
};

// Cooperative levels.
constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;
constexpr DWORD DSSCL_EXCLUSIVE = 3;
constexpr DWORD DSSCL_WRITEPRIMARY = 4;

// Play, lock and status flags.
constexpr DWORD DSBPLAY_LOOPING = 0x00000001;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x00000001;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x00000002;
constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x00000002;
constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;

// Ranges.
constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;
constexpr LONG DSBPAN_LEFT = -10000;
constexpr LONG DSBPAN_CENTER = 0;
constexpr LONG DSBPAN_RIGHT = 10000;
constexpr DWORD DSBFREQUENCY_ORIGINAL = 0;
constexpr DWORD DSBFREQUENCY_MIN = 100;
constexpr DWORD DSBFREQUENCY_MAX = 200000;
constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

// Result codes.
constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000Au);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT DSERR_GENERIC = E_FAIL;
constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046u);
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);

namespace plat {

namespace audio {
class DeviceCore;
struct Voice;
}  // namespace audio

class SoundDevice;

// One primary or secondary buffer. Created by SoundDevice, released with
// Release(); a duplicate shares the sound data of its original and has its own
// position, status, volume, pan and frequency.
class SoundBuffer {
 public:
  ULONG AddRef();
  ULONG Release();  // the remaining count; the object is gone at 0

  HRESULT GetCaps(DSBCAPS* caps);
  HRESULT GetFormat(WAVEFORMATEX* format);
  HRESULT SetFormat(const WAVEFORMATEX* format);  // primary buffer only

  // Locks a range for writing; a range that runs past the end continues at
  // the start of the buffer as the second part (null and 0 when there is none).
  HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
               DWORD flags);
  HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2);

  HRESULT Play(DWORD reserved, DWORD priority, DWORD flags);
  HRESULT Stop();
  HRESULT GetStatus(DWORD* status);
  // Play and write positions in bytes; the write position runs a little ahead.
  HRESULT GetCurrentPosition(DWORD* play, DWORD* write);
  HRESULT SetCurrentPosition(DWORD position);

  HRESULT SetVolume(LONG volume);
  HRESULT GetVolume(LONG* volume);
  HRESULT SetPan(LONG pan);
  HRESULT GetPan(LONG* pan);
  HRESULT SetFrequency(DWORD hz);  // DSBFREQUENCY_ORIGINAL returns to the format's rate
  HRESULT GetFrequency(DWORD* hz);

  // Takes a lost buffer back; its contents must be written again.
  HRESULT Restore();

  // For the test backend and tools: identity and state without side effects.
  bool IsPrimary() const { return primary_; }
  bool IsDuplicate() const { return duplicate_; }

 private:
  friend class SoundDevice;
  friend class audio::DeviceCore;
  SoundBuffer(audio::DeviceCore* core, audio::Voice* voice, DWORD flags, bool primary, bool duplicate);
  ~SoundBuffer();

  audio::DeviceCore* core_;  // shared with the device; outlives both
  audio::Voice* voice_;      // null for the primary buffer
  DWORD flags_;
  bool primary_;
  bool duplicate_;
  ULONG refs_ = 1;
};

class SoundDevice {
 public:
  ULONG AddRef();
  ULONG Release();

  HRESULT SetCooperativeLevel(HWND window, DWORD level);
  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, SoundBuffer** out);
  HRESULT DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** out);

  audio::DeviceCore* core() const { return core_; }

 private:
  friend HRESULT DirectSoundCreate8(SoundDevice** out);
  explicit SoundDevice(audio::DeviceCore* core);
  ~SoundDevice();

  audio::DeviceCore* core_;
  ULONG refs_ = 1;
};

// Creates a device on the default output of the chosen backend. Fails with
// DSERR_NODRIVER when the backend has no output.
HRESULT DirectSoundCreate8(SoundDevice** out);

// The backend that devices (and media graphs) are created with: "sdl" or
// "null". The environment variable GW_AUDIO chooses the start value.
bool SetAudioBackend(std::string_view name);
std::string AudioBackend();

}  // namespace plat
