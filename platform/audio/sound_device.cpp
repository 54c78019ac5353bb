/*
 * Implements sound devices and buffers over a reference-counted audio::DeviceCore, which holds the
 * voices, the primary format and the output. DirectSoundCreate8 picks the output by backend name;
 * the device then needs a cooperative level before it can make buffers. A secondary buffer owns
 * one voice in the core's list, while the primary buffer has none and works on the core's own
 * format, volume and pan. Calls that change a voice's playback run Sync first, so that time
 * already passed is played under the old settings, and then lock the core's mutex, which the mixer
 * takes too.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/audio/device_core.h"
#include "platform/audio/dsound.h"

namespace plat {

namespace {

std::string& BackendName() {
  // The environment is read once, on the first call. Only the exact value "null" picks the null
  // output; anything else, or no value, gives "sdl". SetAudioBackend overwrites the result later.
  static std::string name = [] {
    const char* env = std::getenv("GW_AUDIO");
    return std::string(env && (std::strcmp(env, "null") == 0) ? "null" : "sdl");
  }();
  return name;
}

bool ValidPcm(const WAVEFORMATEX& f) {
  if (f.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (f.nChannels < 1 || f.nChannels > 2) return false;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
  if (f.nSamplesPerSec < DSBFREQUENCY_MIN || f.nSamplesPerSec > DSBFREQUENCY_MAX) return false;
  // The block size must agree with the other fields, as positions are turned into bytes with it:
  // 16-bit stereo needs 2 * 16 / 8 = 4. The average byte rate is not checked, since
  // CreateSoundBuffer works it out anew.
  return f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

}  // namespace

// Names are matched exactly, and an unknown one keeps the present choice. Devices that exist
// already keep their output; the name counts at the next DirectSoundCreate8.
bool SetAudioBackend(std::string_view name) {
  if (name != "sdl" && name != "null") return false;
  BackendName() = std::string(name);
  return true;
}

std::string AudioBackend() { return BackendName(); }

HRESULT DirectSoundCreate8(SoundDevice** out) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  // The new core's first reference passes to the SoundDevice, whose destructor gives it back. If
  // the output does not open, it is given back here instead.
  auto core = new audio::DeviceCore(BackendName() == "null" ? audio::MakeNullOutput() : audio::MakeSdlOutput());
  if (!core->OpenOutput()) {
    core->Release();
    return DSERR_NODRIVER;
  }
  *out = new SoundDevice(core);
  return DS_OK;
}

// ---- SoundDevice

SoundDevice::SoundDevice(audio::DeviceCore* core) : core_(core) {}

SoundDevice::~SoundDevice() {
  // Buffers may outlive the device; they keep the core but go silent.
  core_->CloseOutput();
  core_->Release();
}

ULONG SoundDevice::AddRef() { return ++refs_; }

ULONG SoundDevice::Release() {
  // The count is kept in a local because the object is gone after the delete.
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT SoundDevice::SetCooperativeLevel(HWND, DWORD level) {
  if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
  // Writing the primary buffer directly is not offered: the mixer owns it.
  if (level == DSSCL_WRITEPRIMARY) return DSERR_UNSUPPORTED;
  HRESULT hr = core_->output()->Allow(level == DSSCL_NORMAL ? audio::Step::CooperativeNormal
                                                            : audio::Step::CooperativePriority);
  if (FAILED(hr)) return hr;
  // Stored only once the output agrees. A level of 0 means that none was set, and
  // CreateSoundBuffer refuses to work until then.
  core_->level = level;
  return DS_OK;
}

HRESULT SoundDevice::CreateSoundBuffer(const DSBUFFERDESC* desc, SoundBuffer** out) {
  if (!desc || !out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (core_->level == 0) return DSERR_PRIOLEVELNEEDED;
  core_->Sync();
  if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
    // The primary buffer is described without size or format; its format is changed later with
    // SetFormat.
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    if (desc->dwFlags & DSBCAPS_CTRLFREQUENCY) return DSERR_INVALIDPARAM;
    HRESULT hr = core_->output()->Allow(audio::Step::Primary);
    if (FAILED(hr)) return hr;
    // A core has one primary buffer. A second request gets the same object with one more
    // reference, and the flags of the first request stay in force. The core's pointer holds no
    // reference; the buffer's destructor clears it.
    if (core_->primary) {
      core_->primary->AddRef();
    } else {
      core_->primary = new SoundBuffer(core_, nullptr, desc->dwFlags, true, false);
    }
    *out = core_->primary;
    return DS_OK;
  }
  if (!desc->lpwfxFormat) return DSERR_INVALIDPARAM;
  if (!ValidPcm(*desc->lpwfxFormat)) return DSERR_BADFORMAT;
  const WAVEFORMATEX& f = *desc->lpwfxFormat;
  if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
  // Only whole frames fit: with 4 bytes a frame, 1000 bytes pass and 1002 are refused.
  if (desc->dwBufferBytes % f.nBlockAlign != 0) return DSERR_INVALIDPARAM;
  HRESULT hr = core_->output()->Allow(audio::Step::Secondary);
  if (FAILED(hr)) return hr;

  auto data = std::make_shared<audio::SampleData>();
  data->format = f;
  // Fields that ValidPcm does not check are set here, so GetFormat returns consistent values:
  // 22050 Hz at 4 bytes a frame gives 88200 bytes a second.
  data->format.cbSize = 0;
  data->format.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  // Silence is 0x80 in unsigned 8-bit samples and 0 in signed 16-bit ones.
  data->bytes.assign(desc->dwBufferBytes, f.wBitsPerSample == 8 ? 0x80 : 0);
  auto voice = new audio::Voice;
  voice->data = std::move(data);
  voice->frequency = f.nSamplesPerSec;
  // The constructor puts the voice into the core's list, where the mixer's thread can reach it, so
  // the voice must be complete by now. From here on the buffer owns it.
  auto buffer = new SoundBuffer(core_, voice, desc->dwFlags, false, false);
  *out = buffer;
  return DS_OK;
}

HRESULT SoundDevice::DuplicateSoundBuffer(SoundBuffer* original, SoundBuffer** out) {
  if (!original || !out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  // The voice of the copy joins this core's list, so the original must belong to the same core,
  // and a primary buffer has no voice to copy.
  if (original->primary_ || original->core_ != core_) return DSERR_INVALIDCALL;
  HRESULT hr = core_->output()->Allow(audio::Step::Duplicate);
  if (FAILED(hr)) return hr;
  core_->Sync();
  auto voice = new audio::Voice;
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    const audio::Voice* from = original->voice_;
    // Both buffers share one block of samples, so a write through either is heard in both.
    // Frequency, volume and pan are copied and then change separately; position and play state are
    // not copied.
    voice->data = from->data;
    voice->frequency = from->frequency;
    voice->volume = from->volume;
    voice->pan = from->pan;
  }
  *out = new SoundBuffer(core_, voice, original->flags_, false, true);
  return DS_OK;
}

// ---- SoundBuffer

SoundBuffer::SoundBuffer(audio::DeviceCore* core, audio::Voice* voice, DWORD flags, bool primary, bool duplicate)
    : core_(core), voice_(voice), flags_(flags), primary_(primary), duplicate_(duplicate) {
  core_->AddRef();
  if (voice_) {
    // The owner is set before the voice enters the list, since whoever finds a voice there may use
    // its owner.
    voice_->owner = this;
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->voices.push_back(voice_);
  }
}

SoundBuffer::~SoundBuffer() {
  if (voice_) {
    {
      // Once the voice is out of the list, under the lock, the mixer cannot reach it any more and
      // it can be deleted.
      std::lock_guard<std::mutex> lock(core_->mutex);
      auto& v = core_->voices;
      v.erase(std::remove(v.begin(), v.end(), voice_), v.end());
    }
    delete voice_;
  }
  if (primary_ && core_->primary == this) core_->primary = nullptr;
  // Comes last, with the lock let go: this may be the final reference, and the mutex lives in the
  // core.
  core_->Release();
}

ULONG SoundBuffer::AddRef() { return ++refs_; }

ULONG SoundBuffer::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

// Takes no lock, because the null backend calls it with the core's mutex held. The primary buffer
// reports 0 bytes.
HRESULT SoundBuffer::GetCaps(DSBCAPS* caps) {
  if (!caps) return DSERR_INVALIDPARAM;
  caps->dwFlags = flags_ | DSBCAPS_LOCSOFTWARE;
  caps->dwBufferBytes = voice_ ? static_cast<DWORD>(voice_->data->bytes.size()) : 0;
  caps->dwUnlockTransferRate = 0;
  caps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

HRESULT SoundBuffer::GetFormat(WAVEFORMATEX* format) {
  if (!format) return DSERR_INVALIDPARAM;
  if (primary_) {
    format->wFormatTag = WAVE_FORMAT_PCM;
    format->nChannels = core_->channels;
    format->nSamplesPerSec = core_->rate;
    format->wBitsPerSample = core_->bits;
    format->nBlockAlign = static_cast<WORD>(core_->channels * core_->bits / 8);
    format->nAvgBytesPerSec = core_->rate * format->nBlockAlign;
    format->cbSize = 0;
  } else {
    *format = voice_->data->format;
  }
  return DS_OK;
}

HRESULT SoundBuffer::SetFormat(const WAVEFORMATEX* format) {
  if (!format) return DSERR_INVALIDPARAM;
  if (!primary_) return DSERR_INVALIDCALL;
  if (core_->level < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
  if (!ValidPcm(*format)) return DSERR_BADFORMAT;
  HRESULT hr = core_->output()->Allow(audio::Step::PrimaryFormat);
  if (FAILED(hr)) return hr;
  // The same format again leaves the output running instead of closing and reopening it.
  if (format->nSamplesPerSec == core_->rate && format->nChannels == core_->channels &&
      format->wBitsPerSample == core_->bits) {
    return DS_OK;
  }
  core_->Sync();  // what played so far played at the old rate
  const bool wasOpen = core_->outputOpen;
  // The output is closed before the fields change, because the SDL callback divides by the channel
  // count on its own thread. If reopening fails, the new format stays stored and the output stays
  // closed.
  core_->CloseOutput();
  {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->rate = format->nSamplesPerSec;
    core_->channels = format->nChannels;
    core_->bits = format->wBitsPerSample;
  }
  if (wasOpen && !core_->OpenOutput()) return DSERR_GENERIC;
  return DS_OK;
}

// Gives out pointers straight into the sample memory, without a copy. The buffer is a ring, so a
// range that runs past the end comes back as two parts. Both results are cleared first, so a
// failed call leaves no old pointers.
HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                          DWORD flags) {
  if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
  *part1 = nullptr;
  *bytes1 = 0;
  if (part2) *part2 = nullptr;
  if (bytes2) *bytes2 = 0;
  if (primary_) return DSERR_PRIOLEVELNEEDED;  // only the mixer writes the primary buffer
  core_->Sync();
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (voice_->lost) return DSERR_BUFFERLOST;
  std::vector<uint8_t>& data = voice_->data->bytes;
  const DWORD size = static_cast<DWORD>(data.size());
  if (flags & DSBLOCK_FROMWRITECURSOR) {
    const DWORD align = voice_->data->format.nBlockAlign;
    // The write cursor runs 15 ms ahead of the play position. At 22050 Hz and 4 bytes a frame that
    // is 330 whole frames, or 1320 bytes, wrapped at the buffer's end.
    const DWORD lead = voice_->frequency * 15 / 1000 * align;
    offset = static_cast<DWORD>(((voice_->position >> 32) * align + lead) % size);
  }
  if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  // With a size of 1000, offset 800 and 400 bytes asked for, the first part is 200 bytes at 800
  // and the second is 200 bytes at 0. Without room to return the second part, the call fails
  // rather than give a short range.
  const DWORD first = std::min(bytes, size - offset);
  if (first < bytes && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
  *part1 = data.data() + offset;
  *bytes1 = first;
  if (first < bytes) {
    *part2 = data.data();
    *bytes2 = bytes - first;
  }
  return DS_OK;
}

// The caller wrote into the buffer itself, so nothing is copied back; only the ranges are checked.
// A null part passes only with a count of 0.
HRESULT SoundBuffer::Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) {
  if (primary_) return DSERR_INVALIDCALL;
  const uint8_t* begin = voice_->data->bytes.data();
  const uint8_t* end = begin + voice_->data->bytes.size();
  auto inside = [&](void* p, DWORD n) {
    if (!p) return n == 0;
    auto b = static_cast<const uint8_t*>(p);
    return b >= begin && b + n <= end;
  };
  if (!inside(part1, bytes1) || !inside(part2, bytes2)) return DSERR_INVALIDPARAM;
  return DS_OK;
}

HRESULT SoundBuffer::Play(DWORD, DWORD, DWORD flags) {
  core_->Sync();
  if (primary_) {
    // The primary buffer has no end to stop at, so it can only be played looping.
    if (!(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
    core_->primaryPlaying = true;
    return DS_OK;
  }
  std::lock_guard<std::mutex> lock(core_->mutex);
  if (voice_->lost) return DSERR_BUFFERLOST;
  // The position is not touched: play goes on from where it was stopped or set. On a buffer
  // already playing, this only changes whether it loops.
  voice_->looping = (flags & DSBPLAY_LOOPING) != 0;
  voice_->playing = true;
  return DS_OK;
}

HRESULT SoundBuffer::Stop() {
  core_->Sync();
  if (primary_) {
    core_->primaryPlaying = false;
    return DS_OK;
  }
  std::lock_guard<std::mutex> lock(core_->mutex);
  // The position stays, so the next Play continues here; going back to the start takes
  // SetCurrentPosition(0).
  voice_->playing = false;
  return DS_OK;
}

HRESULT SoundBuffer::GetStatus(DWORD* status) {
  if (!status) return DSERR_INVALIDPARAM;
  core_->Sync();
  if (primary_) {
    *status = core_->primaryPlaying ? (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING) : 0;
    return DS_OK;
  }
  std::lock_guard<std::mutex> lock(core_->mutex);
  DWORD s = 0;
  if (voice_->lost) s |= DSBSTATUS_BUFFERLOST;
  if (voice_->playing) s |= DSBSTATUS_PLAYING;
  // The looping flag may outlast a stop, so it is reported only while the buffer plays.
  if (voice_->playing && voice_->looping) s |= DSBSTATUS_LOOPING;
  *status = s;
  return DS_OK;
}

HRESULT SoundBuffer::GetCurrentPosition(DWORD* play, DWORD* write) {
  if (primary_) return DSERR_INVALIDCALL;
  core_->Sync();
  std::lock_guard<std::mutex> lock(core_->mutex);
  const DWORD align = voice_->data->format.nBlockAlign;
  const DWORD size = static_cast<DWORD>(voice_->data->bytes.size());
  const DWORD p = static_cast<DWORD>((voice_->position >> 32) * align) % size;
  if (play) *play = p;
  if (write) {
    // While the buffer plays, the write cursor leads by the same 15 ms as in Lock; when it is
    // stopped, both cursors are equal. Either pointer may be null.
    const DWORD lead = voice_->playing ? voice_->frequency * 15 / 1000 * align : 0;
    *write = (p + lead) % size;
  }
  return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD position) {
  if (primary_) return DSERR_INVALIDCALL;
  core_->Sync();
  std::lock_guard<std::mutex> lock(core_->mutex);
  const DWORD size = static_cast<DWORD>(voice_->data->bytes.size());
  if (position >= size) return DSERR_INVALIDPARAM;
  // Rounds down to a whole frame and clears the fraction: byte 1003 at 4 bytes a frame is frame
  // 250, which reads back as byte 1000.
  voice_->position = static_cast<uint64_t>(position / voice_->data->format.nBlockAlign) << 32;
  return DS_OK;
}

// Needs the control flag given at creation. On the primary buffer it sets the core's master volume
// instead of a voice's own.
HRESULT SoundBuffer::SetVolume(LONG volume) {
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  core_->Sync();
  std::lock_guard<std::mutex> lock(core_->mutex);
  (primary_ ? core_->masterVolume : voice_->volume) = volume;
  return DS_OK;
}

HRESULT SoundBuffer::GetVolume(LONG* volume) {
  if (!volume) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::mutex> lock(core_->mutex);
  *volume = primary_ ? core_->masterVolume : voice_->volume;
  return DS_OK;
}

// Follows the same rules as SetVolume, with the core's master pan for the primary buffer.
HRESULT SoundBuffer::SetPan(LONG pan) {
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  core_->Sync();
  std::lock_guard<std::mutex> lock(core_->mutex);
  (primary_ ? core_->masterPan : voice_->pan) = pan;
  return DS_OK;
}

HRESULT SoundBuffer::GetPan(LONG* pan) {
  if (!pan) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::mutex> lock(core_->mutex);
  *pan = primary_ ? core_->masterPan : voice_->pan;
  return DS_OK;
}

HRESULT SoundBuffer::SetFrequency(DWORD hz) {
  if (primary_ || !(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  if (hz != DSBFREQUENCY_ORIGINAL && (hz < DSBFREQUENCY_MIN || hz > DSBFREQUENCY_MAX)) return DSERR_INVALIDPARAM;
  core_->Sync();
  std::lock_guard<std::mutex> lock(core_->mutex);
  // DSBFREQUENCY_ORIGINAL goes back to the rate of the sample format. The rate belongs to the
  // voice, so duplicates of the same samples keep theirs.
  voice_->frequency = hz == DSBFREQUENCY_ORIGINAL ? voice_->data->format.nSamplesPerSec : hz;
  return DS_OK;
}

HRESULT SoundBuffer::GetFrequency(DWORD* hz) {
  if (!hz) return DSERR_INVALIDPARAM;
  if (primary_ || !(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  std::lock_guard<std::mutex> lock(core_->mutex);
  *hz = voice_->frequency;
  return DS_OK;
}

HRESULT SoundBuffer::Restore() {
  if (primary_) return DS_OK;
  core_->Sync();
  if (!core_->outputOpen) return DSERR_BUFFERLOST;  // no device to come back to yet
  std::lock_guard<std::mutex> lock(core_->mutex);
  // A buffer that is not lost keeps its samples, position and play state.
  if (!voice_->lost) return DS_OK;
  voice_->lost = false;
  voice_->playing = false;
  voice_->position = 0;
  const uint8_t silence = voice_->data->format.wBitsPerSample == 8 ? 0x80 : 0;
  // The old sound is gone, and the caller must write it again. Duplicates share these samples, so
  // restore all of them before writing: a later Restore of a lost duplicate would silence the new
  // sound.
  std::fill(voice_->data->bytes.begin(), voice_->data->bytes.end(), silence);
  return DS_OK;
}

}  // namespace plat
