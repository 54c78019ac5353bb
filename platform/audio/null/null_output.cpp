// The null output: consumes samples at the platform clock, so that positions
// and end of play follow plat::TimeGetTime (the manual clock in tests).
#include <algorithm>

#include "platform/audio/device_core.h"
#include "platform/audio/null/null_audio.h"
#include "platform/base/clock.h"

namespace plat::audio {

namespace {

// Shared by all null outputs and read at the moment of each step, so a changed fault also works on
// devices that are already open.
nullaudio::Faults g_faults;
bool g_capturing = false;
std::vector<int16_t> g_capture;

class NullOutput final : public Output {
 public:
  const char* Name() const override { return "null"; }

  bool Open(DeviceCore*, uint32_t rate, uint16_t channels) override {
    if (g_faults.noDevice) return false;
    rate_ = rate;
    channels_ = channels;
    base_ = TimeGetTime();
    emitted_ = 0;
    return true;
  }

  void Close() override {}

  // Hands the core the frames that the clock has made due since the last call. Nothing runs
  // between calls, so positions move only when somebody calls Sync.
  bool Sync(DeviceCore* core) override {
    const uint32_t now = TimeGetTime();
    const uint32_t elapsed = now - base_;
    if (elapsed > 0x80000000u) {  // the clock went back (a new manual clock): start over
      base_ = now;
      emitted_ = 0;
      return true;
    }
    // Works out the total since base_ and takes off what was already given, so rounding does not
    // pile up from call to call. At 22050 Hz, 100 ms makes 2205 frames; at 101 ms the total is
    // 2227, so 22 more are due.
    const uint64_t due = static_cast<uint64_t>(elapsed) * rate_ / 1000 - emitted_;
    emitted_ += due;
    if (elapsed > 3600u * 1000u) {  // keep the numbers small
      base_ = now;
      emitted_ = 0;
    }
    if (due == 0) return true;
    if (!g_capturing) {
      core->Advance(due);
      return true;
    }
    // One minute in samples, not frames: 22050 Hz stereo gives 2646000. The size is checked before
    // a block is added, so the last block may go over by less than 4096 frames.
    const size_t cap = static_cast<size_t>(rate_) * 60 * channels_;
    uint64_t left = due;
    std::vector<int16_t> block;
    while (left > 0) {
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, 4096));
      if (g_capture.size() >= cap) {
        // With the capture full, the remaining frames still pass, so that buffers go on playing
        // and ending on time.
        core->Advance(left);
        break;
      }
      block.resize(static_cast<size_t>(n) * channels_);
      core->Render(block.data(), n);
      g_capture.insert(g_capture.end(), block.begin(), block.end());
      left -= n;
    }
    return true;
  }

  // The device and buffer methods ask here before they change anything, so a refused step leaves
  // their state as it was.
  HRESULT Allow(Step step) override {
    switch (step) {
      case Step::CooperativeNormal: return g_faults.refuseNormal ? DSERR_ALLOCATED : DS_OK;
      case Step::CooperativePriority: return g_faults.refusePriority ? DSERR_ALLOCATED : DS_OK;
      case Step::Primary: return g_faults.noPrimary ? DSERR_OUTOFMEMORY : DS_OK;
      case Step::PrimaryFormat: return g_faults.refuseFormat ? DSERR_BADFORMAT : DS_OK;
      case Step::Secondary: return g_faults.noSecondary ? DSERR_OUTOFMEMORY : DS_OK;
      case Step::Duplicate: return g_faults.noDuplicate ? DSERR_OUTOFMEMORY : DS_OK;
    }
    return DS_OK;
  }

 private:
  uint32_t rate_ = 22050;
  uint16_t channels_ = 2;
  uint32_t base_ = 0;
  uint64_t emitted_ = 0;
};

// The voice of a buffer and its core, or nulls.
Voice* FindVoice(SoundBuffer* buffer, DeviceCore** coreOut) {
  // The primary buffer has no voice, so it is not found here. When nothing matches, the caller's
  // core pointer is left as it was.
  for (DeviceCore* core : DeviceCore::All()) {
    for (Voice* v : core->voices) {
      if (v->owner == buffer) {
        *coreOut = core;
        return v;
      }
    }
  }
  return nullptr;
}

DeviceCore* FirstNullCore() {
  for (DeviceCore* core : DeviceCore::All()) {
    // A core can outlive its device while buffers hold it; its output is closed then, and it is
    // passed over.
    if (core->outputOpen && std::string(core->output()->Name()) == "null") return core;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<Output> MakeNullOutput() { return std::make_unique<NullOutput>(); }

}  // namespace plat::audio

namespace plat::nullaudio {

using audio::DeviceCore;
using audio::Voice;

void SetFaults(const Faults& faults) { audio::g_faults = faults; }
const Faults& GetFaults() { return audio::g_faults; }

void ResetMediaScripts();  // null_graph.cpp

// Live devices, buffers and graphs stay as they are.
void Reset() {
  audio::g_faults = Faults();
  audio::g_capturing = false;
  audio::g_capture.clear();
  ResetMediaScripts();
}

namespace {

BufferInfo InfoOf(DeviceCore* core, Voice* v) {
  // Sync must come before the lock: the mixer locks the same mutex when it renders, and a
  // std::mutex cannot be taken twice by one thread. GetCaps below runs under the lock, so it must
  // not lock either.
  core->Sync();
  std::lock_guard<std::mutex> lock(core->mutex);
  BufferInfo info;
  info.buffer = v->owner;
  DSBCAPS caps;
  v->owner->GetCaps(&caps);
  info.flags = caps.dwFlags;
  info.bytes = static_cast<DWORD>(v->data->bytes.size());
  info.format = v->data->format;
  info.duplicate = v->owner->IsDuplicate();
  info.playing = v->playing;
  info.looping = v->looping;
  info.lost = v->lost;
  // The upper 32 bits of the position are whole frames, the lower ones a fraction. Frame 1000 of
  // 16-bit stereo, 4 bytes a frame, is byte 4000.
  info.position = static_cast<DWORD>((v->position >> 32) * v->data->format.nBlockAlign);
  info.volume = v->volume;
  info.pan = v->pan;
  info.frequency = v->frequency;
  return info;
}

}  // namespace

std::vector<BufferInfo> Buffers() {
  std::vector<BufferInfo> out;
  for (DeviceCore* core : DeviceCore::All()) {
    // The list is copied and the lock let go, because InfoOf takes the same lock for each voice.
    std::vector<Voice*> voices;
    {
      std::lock_guard<std::mutex> lock(core->mutex);
      voices = core->voices;
    }
    for (Voice* v : voices) out.push_back(InfoOf(core, v));
  }
  return out;
}

BufferInfo Info(SoundBuffer* buffer) {
  DeviceCore* core = nullptr;
  Voice* v = audio::FindVoice(buffer, &core);
  return v ? InfoOf(core, v) : BufferInfo();
}

void FinishBuffer(SoundBuffer* buffer) {
  DeviceCore* core = nullptr;
  Voice* v = audio::FindVoice(buffer, &core);
  if (!v) return;
  core->Sync();
  std::lock_guard<std::mutex> lock(core->mutex);
  v->playing = false;
  v->position = 0;
}

// Positions and samples stay until Restore, which rewinds the buffer and fills it with silence.
void LoseAllBuffers() {
  for (DeviceCore* core : DeviceCore::All()) {
    core->Sync();
    std::lock_guard<std::mutex> lock(core->mutex);
    for (Voice* v : core->voices) {
      v->lost = true;
      v->playing = false;
    }
  }
}

int DeviceCount() {
  int n = 0;
  for (DeviceCore* core : DeviceCore::All()) n += core->outputOpen ? 1 : 0;
  return n;
}

DWORD CooperativeLevel() {
  DeviceCore* core = audio::FirstNullCore();
  return core ? core->level : 0;
}

WAVEFORMATEX PrimaryFormat() {
  WAVEFORMATEX f;
  DeviceCore* core = audio::FirstNullCore();
  if (!core) return f;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = core->channels;
  f.nSamplesPerSec = core->rate;
  f.wBitsPerSample = core->bits;
  f.nBlockAlign = static_cast<WORD>(core->channels * core->bits / 8);
  f.nAvgBytesPerSec = core->rate * f.nBlockAlign;
  return f;
}

bool PrimaryPlaying() {
  DeviceCore* core = audio::FirstNullCore();
  return core && core->primaryPlaying;
}

void StartCapture() {
  for (DeviceCore* core : DeviceCore::All()) core->Sync();  // what played before is not captured
  audio::g_capturing = true;
  audio::g_capture.clear();
}

// Sync first brings in the sound due up to now. The swap empties the store, which makes room for
// another minute while the capture goes on.
std::vector<int16_t> TakeCapture() {
  for (DeviceCore* core : DeviceCore::All()) core->Sync();
  std::vector<int16_t> out;
  out.swap(audio::g_capture);
  return out;
}

// Sound not yet taken is dropped, so call TakeCapture first.
void StopCapture() {
  audio::g_capturing = false;
  audio::g_capture.clear();
}

}  // namespace plat::nullaudio
