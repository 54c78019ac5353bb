// Inside the sound device: the software mixer that every output backend
// drives, and the state of the buffers it mixes. Not for the engine.
//
// Threads: the main thread calls the buffers; an output backend may render
// from its own callback thread. Everything the callback reads is guarded by the
// core's one mutex.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/dsound.h"

namespace plat::audio {

// The sound data of a secondary buffer, shared by the buffer and its duplicates.
struct SampleData {
  std::vector<uint8_t> bytes;
  WAVEFORMATEX format;
};

// The playing state of one secondary buffer.
struct Voice {
  std::shared_ptr<SampleData> data;
  SoundBuffer* owner = nullptr;
  bool playing = false;
  bool looping = false;
  bool lost = false;
  uint64_t position = 0;  // in frames, 32.32 fixed point
  DWORD frequency = 0;    // Hz
  LONG volume = 0;
  LONG pan = 0;

  uint32_t Frames() const { return static_cast<uint32_t>(data->bytes.size() / data->format.nBlockAlign); }
};

class DeviceCore;

// Steps of the device that a backend may refuse (the null backend does on request).
enum class Step { CooperativeNormal, CooperativePriority, Primary, PrimaryFormat, Secondary, Duplicate };

// An output backend: where the mixed sound goes.
class Output {
 public:
  virtual ~Output() = default;
  virtual const char* Name() const = 0;
  // Starts the output at a rate and channel count; false when there is no device.
  virtual bool Open(DeviceCore* core, uint32_t rate, uint16_t channels) = 0;
  virtual void Close() = 0;
  // Brings the mixer up to date before the main thread reads or changes the
  // buffers. False when the output device has gone away.
  virtual bool Sync(DeviceCore* core) = 0;
  // DS_OK, or the failure the device reports for that step.
  virtual HRESULT Allow(Step) { return DS_OK; }
};

std::unique_ptr<Output> MakeSdlOutput();
std::unique_ptr<Output> MakeNullOutput();

class DeviceCore {
 public:
  explicit DeviceCore(std::unique_ptr<Output> output);

  void AddRef() { ++refs_; }
  void Release();

  // Mixes the next frames into interleaved signed 16-bit samples of the
  // output's channel count, moving every playing voice on.
  void Render(int16_t* out, uint32_t frames);
  // Moves every playing voice on by that many output frames without sound.
  void Advance(uint64_t frames);

  // Called by the main thread before it touches buffers: lets the output
  // catch up, and loses every buffer when the output device has gone.
  void Sync();

  bool OpenOutput();
  void CloseOutput();

  std::mutex mutex;
  std::vector<Voice*> voices;  // guarded by mutex
  uint32_t rate = 22050;       // output rate and channels (the primary format)
  uint16_t channels = 2;
  uint16_t bits = 8;
  LONG masterVolume = 0;
  LONG masterPan = 0;

  // Main thread only.
  Output* output() const { return output_.get(); }
  bool outputOpen = false;
  DWORD level = 0;
  SoundBuffer* primary = nullptr;
  bool primaryPlaying = false;

  // Every core alive, for the test backend.
  static const std::vector<DeviceCore*>& All();

 private:
  ~DeviceCore();
  std::unique_ptr<Output> output_;
  int refs_ = 1;
};

// The amplitude factor of an attenuation in hundredths of a decibel; 0 at -10000.
float GainOf(LONG hundredthsDb);

}  // namespace plat::audio
