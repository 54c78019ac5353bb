/*
 * Mixes voices in software for an output backend, which pulls sound with Render or only moves time
 * on with Advance. Both hold the mutex and step playing voices by the same fixed-point increment,
 * so loops and ends come out alike. Sync lets the backend catch up and, when its device is gone,
 * marks the voices lost and reopens the output. A static list holds the living cores.
 */
#include "platform/audio/device_core.h"

#include <algorithm>
#include <cmath>

namespace plat::audio {

namespace {

std::vector<DeviceCore*>& Cores() {
  static std::vector<DeviceCore*> cores;
  return cores;
}

// One sample of channel c (0 or 1) of frame i, as a signed 16-bit value.
inline float SampleAt(const SampleData& d, uint32_t frame, int c) {
  const uint8_t* p = d.bytes.data() + static_cast<size_t>(frame) * d.format.nBlockAlign;
  if (d.format.nChannels == 2) p += c * (d.format.wBitsPerSample / 8);
  // 8-bit samples are unsigned with silence at 128; scaled to the 16-bit range, 0 becomes -32768
  // and 255 becomes 32512.
  if (d.format.wBitsPerSample == 8) return static_cast<float>((static_cast<int>(*p) - 128) * 256);
  return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))));
}

// The 32.32 step of a voice per output frame.
inline uint64_t StepOf(DWORD frequency, uint32_t rate) {
  // A 44100 Hz voice on a 22050 Hz output steps by 2 << 32, two source frames per output frame.
  return (static_cast<uint64_t>(frequency) << 32) / rate;
}

}  // namespace

float GainOf(LONG hundredthsDb) {
  if (hundredthsDb <= DSBVOLUME_MIN) return 0.0f;
  if (hundredthsDb >= 0) return 1.0f;
  // Twenty decibels are a factor of ten, hence 2000 hundredths: -2000 gives 0.1.
  return std::pow(10.0f, static_cast<float>(hundredthsDb) / 2000.0f);
}

DeviceCore::DeviceCore(std::unique_ptr<Output> output) : output_(std::move(output)) {
  Cores().push_back(this);
}

// The output closes first, while the mutex and voices that its callback may use still exist.
DeviceCore::~DeviceCore() {
  CloseOutput();
  auto& all = Cores();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

const std::vector<DeviceCore*>& DeviceCore::All() { return Cores(); }

void DeviceCore::Release() {
  if (--refs_ == 0) delete this;
}

bool DeviceCore::OpenOutput() {
  if (outputOpen) return true;
  outputOpen = output_->Open(this, rate, channels);
  return outputOpen;
}

void DeviceCore::CloseOutput() {
  if (!outputOpen) return;
  output_->Close();  // never under the mutex: a callback may be waiting on it
  outputOpen = false;
}

void DeviceCore::Sync() {
  if (!outputOpen) return;
  if (output_->Sync(this)) return;
  // The output device went away: every buffer is lost, as when another
  // program takes the sound card. Try to continue on the new default device.
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (Voice* v : voices) {
      v->lost = true;
      v->playing = false;
    }
  }
  CloseOutput();
  OpenOutput();
}

void DeviceCore::Render(int16_t* out, uint32_t frames) {
  std::vector<float> mix(static_cast<size_t>(frames) * channels, 0.0f);
  std::lock_guard<std::mutex> lock(mutex);
  const float master = GainOf(masterVolume);
  // Panning only attenuates the opposite side: a pan of 2000 cuts the left to 0.1 and leaves the
  // right alone.
  const float masterLeft = master * (masterPan > 0 ? GainOf(-masterPan) : 1.0f);
  const float masterRight = master * (masterPan < 0 ? GainOf(masterPan) : 1.0f);
  for (Voice* v : voices) {
    if (!v->playing || v->lost) continue;
    const SampleData& d = *v->data;
    const uint32_t n = v->Frames();
    if (n == 0) {
      v->playing = false;
      continue;
    }
    const float gain = GainOf(v->volume);
    const float left = gain * masterLeft * (v->pan > 0 ? GainOf(-v->pan) : 1.0f);
    const float right = gain * masterRight * (v->pan < 0 ? GainOf(v->pan) : 1.0f);
    const uint64_t step = StepOf(v->frequency, rate);
    const uint64_t end = static_cast<uint64_t>(n) << 32;
    const bool stereo = d.format.nChannels == 2;
    for (uint32_t i = 0; i < frames; ++i) {
      if (v->position >= end) {
        if (!v->looping) {
          v->playing = false;
          v->position = 0;
          break;
        }
        // The remainder keeps the overshoot: with 100 frames, position 100.5 goes on at 0.5, not
        // 0.
        v->position %= end;
      }
      const uint32_t idx = static_cast<uint32_t>(v->position >> 32);
      const float frac = static_cast<float>(v->position & 0xFFFFFFFFu) / 4294967296.0f;
      uint32_t next = idx + 1;
      // Past the last frame a loop blends into frame 0, while a one-shot voice repeats its last
      // frame.
      if (next >= n) next = v->looping ? 0 : idx;
      float l = SampleAt(d, idx, 0);
      l += (SampleAt(d, next, 0) - l) * frac;
      float r = l;
      if (stereo) {
        r = SampleAt(d, idx, 1);
        r += (SampleAt(d, next, 1) - r) * frac;
      }
      if (channels == 2) {
        mix[i * 2] += l * left;
        mix[i * 2 + 1] += r * right;
      } else {
        mix[i] += (l * left + r * right) * 0.5f;
      }
      v->position += step;
    }
    // A voice can reach its end on the block's last frame; settling it here keeps the stored
    // position inside the data.
    if (v->playing && v->position >= end) {
      if (v->looping) {
        v->position %= end;
      } else {
        v->playing = false;
        v->position = 0;
      }
    }
  }
  for (size_t i = 0; i < mix.size(); ++i) {
    // Summed voices can pass the 16-bit range, and converting such a float to int16_t is
    // undefined.
    out[i] = static_cast<int16_t>(std::clamp(mix[i], -32768.0f, 32767.0f));
  }
}

void DeviceCore::Advance(uint64_t frames) {
  std::lock_guard<std::mutex> lock(mutex);
  for (Voice* v : voices) {
    if (!v->playing || v->lost) continue;
    const uint32_t n = v->Frames();
    if (n == 0) {
      v->playing = false;
      continue;
    }
    // The product can exceed 64 bits: a step of 2 << 32 over 2^31 frames is 2^64. Once wrapped,
    // the position fits again.
    const unsigned __int128 end = static_cast<unsigned __int128>(n) << 32;
    unsigned __int128 pos = v->position;
    pos += static_cast<unsigned __int128>(StepOf(v->frequency, rate)) * frames;
    if (pos >= end) {
      if (!v->looping) {
        v->playing = false;
        pos = 0;
      } else {
        pos %= end;
      }
    }
    v->position = static_cast<uint64_t>(pos);
  }
}

}  // namespace plat::audio
