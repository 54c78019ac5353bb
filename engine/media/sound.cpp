/*
 * Takes sound effects from request to playing channel. PlaySfx and PlaySfxAt only fill a slot in
 * the request queue; Update then renews looped effects, thins the queue to fit the idle channels,
 * and has GetChannel bind a buffer to a channel before playing it. The state field gates loading,
 * queueing and mixing, so InitDirectSound must succeed before LoadSFX can fill the table, whose
 * indexes serve as the effect numbers. Effects and channels hold separate references on the
 * buffers, and teardown therefore frees channels first, then effects, then the device.
 */
#include "engine/media/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/random.h"
#include "engine/foundation/resource.h"
#include "engine/foundation/vectors.h"
#include "engine/media/sound_clock.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"

SOUND* GlobalSound = nullptr;

namespace {

// The largest "SFX " element read: flags, priority, volume offset and 16
// names of at most a path's length each, with their ends.
constexpr int kMaxSfxElement = 4 + 1 + 4 + 16 * 1024;

// Reads the names of an "SFX " element the way the stream line reader does:
// bytes up to a line feed or a zero byte, carriage returns dropped.
STRING NextName(const std::vector<char>& data, size_t& at) {
  // Leaves at just past the terminator, ready for the next call: from "a.wav\r\nb.wav" the first
  // call returns "a.wav" and sets at to 7. Once the data is used up the loop doesn't run, so
  // missing names come back empty.
  std::string name;
  while (at < data.size()) {
    const char c = data[at++];
    if (c == '\n' || c == '\0') break;
    if (c != '\r') name += c;
  }
  return STRING(name.c_str());
}

// The caller must guarantee four bytes from at onward. The cast to uint8_t keeps a signed char
// from spreading its sign into the higher bytes: 9C FF FF FF gives 0xFFFFFF9C, which is -100.
int32_t Le32(const std::vector<char>& data, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(data[at + i]);
  return static_cast<int32_t>(v);
}

}  // namespace

// If the device can't be set up, LoadSFX returns at once and the object lives on with an empty
// table, refusing requests.
SOUND::SOUND(HWND window, RESOURCE* resource, int highQuality) : window(window) {
  if (highQuality) flags |= SOUND_HIGH_QUALITY;
  for (int i = 0; i < SOUND_CHANNELS; ++i) channels[i].Init(this, i);
  InitDirectSound();
  LoadSFX(resource);
}

// ReleaseDirectSound does nothing unless the state is ready, so the channel and device releases
// after it cover the other states. The music pointer is already null when CloseMusic runs, which
// leaves it only the CD to close.
SOUND::~SOUND() {
  delete music;
  music = nullptr;
  delete secondMusic;
  secondMusic = nullptr;
  CloseMusic();
  ReleaseDirectSound();
  for (SFXBUFFER& c : channels) c.Release();
  delete[] table;
  table = nullptr;
  count = 0;
  if (device) {
    device->Release();
    device = nullptr;
  }
}

void SOUND::Error(unsigned kind, const char* text, int number) {
  if (ErrorLog) ErrorLog->Error("SOUND", kind, text, number);
}

bool SOUND::IsAllowedSoundFile(const STRING& name) {
  if (plat::IsContainedPath(name.c_str())) return true;
  Error(ERR_INVALID, name, 0);
  return false;
}

// Also the way back after ReleaseDirectSound: the table survives that call, and the loop at the
// end reloads its effects on the new device. During construction count is still 0, so the loop
// does nothing.
void SOUND::InitDirectSound() {
  if (state == SOUND_READY || device) return;
  HRESULT hr = plat::DirectSoundCreate8(&device);
  if (FAILED(hr)) {
    device = nullptr;
    state = SOUND_CREATE_FAILED;
    Error(ERR_CREATE, "DirectSound", hr);
    return;
  }
  // A refused priority level costs only the high quality flag. Clearing it makes the next test
  // fall back to the normal level, and hr then holds that second result; only a refusal there
  // gives up the device.
  if (flags & SOUND_HIGH_QUALITY) {
    hr = device->SetCooperativeLevel(window, DSSCL_PRIORITY);
    if (FAILED(hr)) {
      flags &= ~SOUND_HIGH_QUALITY;
      Error(ERR_SET, "PriorityLevel", hr);
    }
  }
  if (!(flags & SOUND_HIGH_QUALITY)) hr = device->SetCooperativeLevel(window, DSSCL_NORMAL);
  if (FAILED(hr)) {
    device->Release();
    device = nullptr;
    state = SOUND_LEVEL_REFUSED;
    Error(ERR_SET, "CooperativeLevel", hr);
    return;
  }
  DSBUFFERDESC desc;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  plat::SoundBuffer* primary = nullptr;
  // Trouble with the primary buffer is reported but doesn't end the setup: the state still becomes
  // ready.
  hr = device->CreateSoundBuffer(&desc, &primary);
  if (FAILED(hr)) {
    Error(ERR_CREATE, "Primary sound buffer", hr);
  } else {
    hr = primary->Play(0, 0, DSBPLAY_LOOPING);
    if (FAILED(hr)) Error(ERR_INVALID, "unable play Primary", hr);
    // DirectSound accepts SetFormat only at priority level or above, hence the flag test. Two
    // channels of 2 bytes make a block of 4, and 44100 * 4 = 176400 bytes per second.
    if (flags & SOUND_HIGH_QUALITY) {
      WAVEFORMATEX f;
      f.wFormatTag = WAVE_FORMAT_PCM;
      f.nChannels = 2;
      f.nSamplesPerSec = 44100;
      f.wBitsPerSample = 16;
      f.nBlockAlign = 4;
      f.nAvgBytesPerSec = 176400;
      hr = primary->SetFormat(&f);
      if (FAILED(hr)) Error(ERR_SET, "format primary buffer", hr);
    }
    primary->Release();
  }
  state = SOUND_READY;
  for (int i = 0; i < count; ++i) table[i].Reload(this);
}

void SOUND::LoadSFX(RESOURCE* resource) {
  if (state != SOUND_READY) return;
  if (!resource || !resource->IsOpen()) {
    Error(ERR_OPEN, "res", 0);
    return;
  }
  // The channels still carry effect numbers and buffer references from the old table, so they are
  // freed before it goes.
  for (SFXBUFFER& c : channels) c.Release();
  delete[] table;
  table = nullptr;
  count = 0;
  const uint32_t tag = FourCC("SFX ");
  const uint32_t start = plat::TimeGetTime();
  int n = resource->CountElements(tag);
  if (n <= 0) {
    Error(ERR_SECTION, "SFX ", 0);
    return;
  }
  // The chunks' count words may promise more effects than the chunks hold:
  // the table is sized by the walk the loading below takes.
  int present = 0;
  for (int r = resource->FindFirst(tag); r == 0 && present < n; r = resource->NextElement(tag)) ++present;
  n = present;
  table = new (std::nothrow) SFX[n + 1];
  if (!table) {
    Error(ERR_MEMORY, "LoadSfx", n);
    return;
  }
  count = n;
  const bool later = IsLaterEdition();
  // Four bytes of flags and one of priority, plus four of volume offset in the later edition. The
  // size check against this value is what makes the Le32 reads below stay inside the data.
  const size_t fixed = later ? 9 : 5;
  int i = 0;
  for (int r = resource->FindFirst(tag); r == 0 && i < n; r = resource->NextElement(tag), ++i) {
    const int size = resource->ElementBytesLeft();
    std::vector<char> data;
    if (size > 0) data.resize(static_cast<size_t>(std::min(size, kMaxSfxElement)));
    // A failed read empties the data, so it takes the same path as an element that is too short.
    if (!data.empty() && resource->Read(data.data(), static_cast<int>(data.size())) != 0) data.clear();
    SFX_RECORD record;
    if (data.size() < fixed) {
      // Too short to hold its own flags: an effect without variants.
      Error(ERR_LOAD, "SFX ", i);
      // The entry is loaded even when empty and i still advances, so the effects after it keep
      // their numbers.
      table[i].Load(this, record);
      continue;
    }
    record.flags = static_cast<uint32_t>(Le32(data, 0));
    record.priority = static_cast<uint8_t>(data[4]);
    if (later) record.volumeOffset = Le32(data, 5);
    size_t at = fixed;
    for (STRING& name : record.names) name = NextName(data, at);
    for (STRING& name : record.further) name = NextName(data, at);
    table[i].Load(this, record);
  }
  if (ErrorLog) {
    ErrorLog->Log("LoadSFX::No   =%-15i   sizeof(SFX)   =%-5i    load time     =%-6ims Quality        =%i", count,
                  static_cast<int>(sizeof(SFX)), static_cast<int>(plat::TimeGetTime() - start),
                  static_cast<int>(flags & SOUND_HIGH_QUALITY));
  }
}

plat::SoundBuffer* SOUND::CreateOggBuffer(const STRING& name, DWORD size, plat::VorbisFile& stream) {
  if (!device) return nullptr;
  FILE* file = plat::OpenDataFile(name.c_str());
  if (!file) {
    Error(ERR_OPEN, name, 0);
    return nullptr;
  }
  const int r = stream.Open(file);
  if (r != 0) {
    // After a failed open the file still has to be closed here; later failures go through the
    // stream instead.
    Error(ERR_INVALID, name, r);
    std::fclose(file);
    return nullptr;
  }
  const int channelCount = stream.Channels();
  const long rate = stream.Rate();
  if (size == 0) {
    // The whole stream decoded: a stream that cannot tell its length, or one
    // too long for a buffer, is refused rather than guessed at.
    const int64_t total = stream.PcmTotal();
    // Two bytes per sample and channel: 44100 stereo frames need 44100 * 2 * 2 = 176400 bytes. The
    // 64-bit product can be compared with DSBSIZE_MAX before it is narrowed to a DWORD.
    const int64_t bytes = channelCount > 0 ? total * channelCount * 2 : 0;
    if (total <= 0 || bytes <= 0 || bytes > static_cast<int64_t>(DSBSIZE_MAX)) {
      Error(ERR_INVALID, name, static_cast<int>(total));
      stream.Clear();
      return nullptr;
    }
    size = static_cast<DWORD>(bytes);
  }
  WAVEFORMATEX f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = static_cast<WORD>(channelCount);
  f.nSamplesPerSec = static_cast<DWORD>(rate);
  f.wBitsPerSample = 16;
  f.nBlockAlign = static_cast<WORD>(channelCount * 2);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  DSBUFFERDESC desc;
  desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_STATIC;
  desc.dwBufferBytes = size;
  desc.lpwfxFormat = &f;
  plat::SoundBuffer* buffer = nullptr;
  const HRESULT hr = device->CreateSoundBuffer(&desc, &buffer);
  if (FAILED(hr)) {
    Error(ERR_CREATE, "SoundBuffer for ogg", hr);
    return nullptr;
  }
  return buffer;
}

plat::SoundBuffer* SOUND::CreateWavBuffer(const STRING& name, RESOURCE& file) {
  if (!device || IsNullSfxName(name)) return nullptr;
  if (file.OpenRead(name, FourCC("WAVE")) != 0) return nullptr;
  if (file.FindFirst(FourCC("fmt ")) != 0) {
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!!SFX:'%s' 'fmt ' not found", name.c_str());
    return nullptr;
  }
  const int fmtSize = file.ElementBytesLeft();
  // The fields up to nBlockAlign fill 14 bytes, the least that is accepted. With exactly 14,
  // wBitsPerSample and cbSize stay zero.
  if (fmtSize <= 13) {
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!!SFX:'%s' incorrect size %i", name.c_str(), fmtSize);
    return nullptr;
  }
  // The wave format is the chunk's first 18 bytes; a shorter chunk leaves
  // the rest zero instead of taking bytes from beyond it.
  uint8_t raw[18] = {};
  if (file.Read(raw, std::min(fmtSize, 18)) != 0) {
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!!SFX:'%s' incorrect size %i", name.c_str(), fmtSize);
    return nullptr;
  }
  WAVEFORMATEX f;
  f.wFormatTag = static_cast<WORD>(raw[0] | (raw[1] << 8));
  f.nChannels = static_cast<WORD>(raw[2] | (raw[3] << 8));
  // Little-endian bytes 44 AC 00 00 give 0xAC44 = 44100. The top byte is widened to DWORD first,
  // because shifting it as an int could run into the sign bit.
  f.nSamplesPerSec = static_cast<DWORD>(raw[4] | (raw[5] << 8) | (raw[6] << 16) | (static_cast<DWORD>(raw[7]) << 24));
  f.nAvgBytesPerSec = static_cast<DWORD>(raw[8] | (raw[9] << 8) | (raw[10] << 16) | (static_cast<DWORD>(raw[11]) << 24));
  f.nBlockAlign = static_cast<WORD>(raw[12] | (raw[13] << 8));
  f.wBitsPerSample = static_cast<WORD>(raw[14] | (raw[15] << 8));
  f.cbSize = static_cast<WORD>(raw[16] | (raw[17] << 8));
  // Looks onward from "fmt " first, then from the beginning, so a "data" chunk placed ahead of the
  // format is found too.
  if (file.FindNext(FourCC("data")) != 0 && file.FindFirst(FourCC("data")) != 0) {
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!!SFX:'%s' 'data' not found", name.c_str());
    return nullptr;
  }
  DSBUFFERDESC desc;
  desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME | DSBCAPS_STATIC;
  // A negative length would turn into a huge DWORD, so it is raised to 0.
  desc.dwBufferBytes = static_cast<DWORD>(std::max(file.ElementBytesLeft(), 0));
  desc.lpwfxFormat = &f;
  plat::SoundBuffer* buffer = nullptr;
  const HRESULT hr = device->CreateSoundBuffer(&desc, &buffer);
  if (FAILED(hr)) {
    Error(ERR_CREATE, "SoundBuffer", hr);
    return nullptr;
  }
  return buffer;
}

int SOUND::RequestVolumeOffset(int sfx) const { return table[sfx].volumeOffset; }

// A system that isn't ready refuses silently; only a bad number is reported. An effect without
// variants counts as invalid too.
bool SOUND::CanQueue(int sfx) {
  if (state != SOUND_READY) return false;
  if (IsSfxValid(sfx)) return true;
  Error(ERR_INVALID, "nsfx", sfx);
  return false;
}

// Returns 0 when the request was queued and 1 when it was dropped; nothing sounds before Update.
// At setting 70, VolumeToDb gives -960, so a request at -2000 comes to -2960 and passes, while at
// 68 it comes to -3024 and is dropped, given a zero offset.
int SOUND::PlaySfx(int sfx, int pan, int volume, float scale) {
  if (!CanQueue(sfx)) return 1;
  const SFX& effect = table[sfx];
  volume += VolumeToDb(sfxVolume) + RequestVolumeOffset(sfx);
  if (volume < SOUND_QUIET_LIMIT) return 1;
  pan = std::clamp(pan, DSBPAN_LEFT, DSBPAN_RIGHT);
  // This follows the quiet test, so an important effect can still be dropped for its requested
  // volume. Once past the test it plays at the setting and its offset alone.
  if (effect.IsImportant()) volume = VolumeToDb(sfxVolume) + RequestVolumeOffset(sfx);
  SOUND_REQUEST request;
  request.sfx = sfx;
  request.pan = pan;
  request.volume = volume;
  request.scale = scale;
  for (SOUND_REQUEST& slot : requests) {
    if (slot.sfx == -1) {
      slot = request;
      return 0;
    }
  }
  // Full: the request of the lowest priority gives way, whatever its own.
  int lowest = 0;
  bool queued = false;
  for (int i = 1; i < SOUND_REQUESTS; ++i) {
    // No slot is free here, so each sfx is a valid table index. The strict comparison keeps the
    // earliest slot when priorities are equal.
    if (table[requests[i].sfx].priority < table[requests[lowest].sfx].priority) lowest = i;
    if (requests[i].sfx == sfx) queued = true;
  }
  // When slot 0 would be the one to give way and the same effect waits in a later slot, the new
  // request is dropped instead.
  if (lowest == 0 && queued) return 1;
  requests[lowest] = request;
  return 0;
}

// Distance is the larger of the two axis offsets, not the diagonal. An offset of (300, -100) gives
// pan 1200 and volume -600; PlaySfx clamps the pan and applies the quiet limit.
int SOUND::PlaySfxAt(int sfx, const VECTOR2& offset, float scale) {
  if (!CanQueue(sfx)) return 1;
  const uint32_t f = table[sfx].flags;
  const bool noAttenuation = (f & SFX_NO_ATTENUATION) != 0;
  const bool noPan = (f & SFX_NO_PAN) != 0;
  if (noAttenuation && noPan) return PlaySfx(sfx, 0, 0, 1.0f);
  // Truncated toward zero; far beyond any screen the values are clamped
  // rather than overflowing the integer.
  auto trunc = [](float v) { return static_cast<int>(std::clamp(v, -1.0e6f, 1.0e6f)); };
  const int d = trunc(std::max(std::fabs(offset.x), std::fabs(offset.y)));
  const int p = trunc(offset.x) * 4;
  if (noAttenuation) return PlaySfx(sfx, p, 0, scale);
  if (noPan) return PlaySfx(sfx, 0, -2 * d, scale);
  return PlaySfx(sfx, p, -2 * d, scale);
}

void SOUND::StopSfx(int sfx) {
  if (sfx == -1) {
    StopAllSfx();
    return;
  }
  for (SFXBUFFER& c : channels) {
    // Release frees the channel and drops its buffer, whereas StopAllSfx above only stops the
    // channels.
    if (c.sfx == sfx) c.Release();
  }
}

void SOUND::Update() {
  UpdateMusic();
  if (secondMusic) secondMusic->Update();
  if (state != SOUND_READY) return;

  // Continuations of looped effects, and the instance limits.
  int pending = 0;
  for (SOUND_REQUEST& r : requests) {
    if (r.sfx == -1) continue;
    const SFX& effect = table[r.sfx];
    // Integer division sets the limit: priority 0 gives 1, priority 25 gives 3. The test below is
    // "more than", so with priority 25 a request still passes while three instances play and is
    // dropped at four.
    const int limit = effect.IsImportant() ? 999999 : (effect.priority + 10) / 10;
    int playingCount = 0;
    bool consumed = false;
    for (SFXBUFFER& c : channels) {
      if (c.sfx != r.sfx || !c.playing) continue;
      ++playingCount;
      if (effect.IsLooped() && std::abs(c.volume - r.volume) < SOUND_CONTINUE_RANGE &&
          std::abs(c.pan - r.pan) < SOUND_CONTINUE_RANGE) {
        // Playing on the channel that already holds the effect renews the loop in place, so the
        // request needs no channel of its own.
        c.Play(r.pan, r.volume, 1.0f);
        consumed = true;
        break;
      }
    }
    if (consumed || playingCount > limit) {
      r.sfx = -1;
      continue;
    }
    ++pending;
  }

  int idle = 0;
  // Must follow the loop above: Update stops looped effects that weren't renewed in time, so
  // continuations have to reach their channels first.
  for (SFXBUFFER& c : channels) idle += c.Update() ? 0 : 1;

  // Too many requests: drop the quietest unimportant ones.
  while (pending > idle) {
    // A slot freed above keeps its old volume, which would otherwise serve as the reference.
    if (requests[0].sfx == -1) requests[0].volume = 0;
    int reference = requests[0].volume;
    int picked = -1;
    for (int i = 0; i < SOUND_REQUESTS; ++i) {
      const SOUND_REQUEST& r = requests[i];
      // Equal volumes pass, so the last of the quietest wins: with -300, -900 and -900 the third
      // is picked. Nothing louder than slot 0 can be picked, and important requests are passed
      // over.
      if (r.sfx == -1 || table[r.sfx].IsImportant() || r.volume > reference) continue;
      picked = i;
      reference = r.volume;
    }
    if (picked < 0) break;
    requests[picked].sfx = -1;
    --pending;
  }
  // Still too many: unimportant effects make room.
  for (SFXBUFFER& c : channels) {
    if (pending <= idle) break;
    if (c.playing && c.sfx >= 0 && !table[c.sfx].IsImportant()) {
      c.Stop();
      ++idle;
    }
  }

  for (SOUND_REQUEST& r : requests) {
    if (r.sfx != -1) {
      const int ch = GetChannel(r.sfx);
      if (ch >= 0) channels[ch].Play(r.pan, r.volume, r.scale);
    }
    // Slots are cleared whether or not a channel was found, so no request lasts beyond this call.
    r = SOUND_REQUEST();
  }
}

// Returns a channel with the effect attached but not yet playing, or -1 if the effect is invalid,
// started too recently or finds no room.
int SOUND::GetChannel(int sfx) {
  if (!IsSfxValid(sfx)) {
    Error(ERR_INVALID, "nsfx", sfx);
    return -1;
  }
  const SFX& effect = table[sfx];
  const int32_t now = SoundGameTime();
  for (int i = 0; i < SOUND_CHANNELS; ++i) {
    SFXBUFFER& c = channels[i];
    if (c.sfx != sfx) continue;
    // An effect started at 1000 is refused up to 1040 and allowed from 1041, which also keeps
    // duplicate requests in one frame from stacking.
    if (now - c.startTime <= SOUND_RESTART_GAP) return -1;
    // With a single variant the idle channel already holds the right buffer. With several, the
    // search goes on so that a new variant can be drawn.
    if (effect.variantCount == 1 && !c.playing) return i;
  }
  int ch = -1;
  for (int i = 0; i < SOUND_CHANNELS && ch < 0; ++i) {
    if (channels[i].sfx == -1) ch = i;
  }
  for (int i = 0; i < SOUND_CHANNELS && ch < 0; ++i) {
    // Free channels are preferred; a finished one is taken over only when none is left, and its
    // old buffer is released first.
    if (!channels[i].playing) {
      channels[i].Release();
      ch = i;
    }
  }
  if (ch < 0) return -1;

  const int variant = Random(effect.variantCount - 1);
  plat::SoundBuffer* own = effect.buffers[variant];
  plat::SoundBuffer* buffer = nullptr;
  if (own) {
    bool held = false;
    for (const SFXBUFFER& c : channels) held = held || c.buffer == own;
    // A buffer has a single play position, so the effect's own buffer can serve only one channel
    // at a time. The first holder adds a reference, which its release later gives back; further
    // channels get a duplicate with its own position.
    if (!held) {
      own->AddRef();
      buffer = own;
    } else {
      const HRESULT hr = device->DuplicateSoundBuffer(own, &buffer);
      if (FAILED(hr)) {
        buffer = nullptr;
        if (ErrorLog) ErrorLog->Log("!!!ERROR!!!SFX:'%s' %X Couldn't duplicate buffer", effect.names[0].c_str(), hr);
      }
    }
  }
  if (buffer) {
    // The effect's own buffer may have been played before, so position and frequency are reset.
    buffer->SetCurrentPosition(0);
    buffer->SetFrequency(DSBFREQUENCY_ORIGINAL);
  }
  channels[ch].Attach(sfx, buffer);
  return ch;
}

void SOUND::Pause() {
  PauseMusic();
  PauseAllSfx();
}

void SOUND::Resume() {
  ResumeMusic();
  ResumeAllSfx();
}

void SOUND::PauseAllSfx() {
  PauseSecondMusic();
  for (SFXBUFFER& c : channels) c.Pause();
}

void SOUND::ResumeAllSfx() {
  ResumeSecondMusic();
  for (SFXBUFFER& c : channels) c.Resume();
}

void SOUND::StopAllSfx() {
  StopSecondMusic();
  for (SFXBUFFER& c : channels) c.Stop();
}

// The setting enters when PlaySfx computes a request's volume, so this changes no effect channel.
// The second music follows the same setting, and 0 deletes its player.
void SOUND::SetSfxVolume(int v) {
  SetSecondMusicVolume(v);
  sfxVolume = std::clamp(v, 0, 100);
}

int SOUND::GetPlayingCount() const {
  if (state != SOUND_READY) return 0;
  int n = 0;
  for (const SFXBUFFER& c : channels) n += c.playing ? 1 : 0;
  return n;
}

bool SOUND::IsSfxValid(int sfx) const { return sfx >= 0 && sfx < count && table[sfx].variantCount > 0; }

bool SOUND::IsSfxLooped(int sfx) const { return IsSfxValid(sfx) && table[sfx].IsLooped(); }

// The table and its count are kept so that InitDirectSound can reload the effects. Buffers go
// before the device, and a count other than 0 from its release means something still refers to it.
void SOUND::ReleaseDirectSound() {
  if (state != SOUND_READY) return;
  for (SFXBUFFER& c : channels) c.Release();
  for (int i = 0; i < count; ++i) table[i].Release();
  if (device) {
    const ULONG left = device->Release();
    device = nullptr;
    if (left != 0) Error(ERR_GENERAL, "DirectSound release !=0", static_cast<int>(left));
  }
  for (SOUND_REQUEST& r : requests) r = SOUND_REQUEST();
  state = SOUND_NOT_SET_UP;
}

void SOUND::RestoreBuffers() {
  // The channels hold the old buffers: free them before the effects decode anew.
  for (SFXBUFFER& c : channels) c.Release();
  for (int i = 0; i < count; ++i) table[i].Reload(this);
}
