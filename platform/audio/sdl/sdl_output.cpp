// The real output: SDL2's audio device. SDL calls the mixer from its own
// audio thread; the mixer takes the core's lock there.
#include <SDL.h>

#include <cstdio>

#include "platform/audio/device_core.h"

namespace plat::audio {

namespace {

class SdlOutput final : public Output {
 public:
  ~SdlOutput() override { Close(); }
  const char* Name() const override { return "sdl"; }

  bool Open(DeviceCore* core, uint32_t rate, uint16_t channels) override {
    if (device_ != 0) return true;
    if (!subsystem_) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "audio: SDL audio unavailable: %s\n", SDL_GetError());
        return false;
      }
      subsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(rate);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = 1024;
    want.callback = &SdlOutput::Callback;
    want.userdata = core;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to what the hardware wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      std::fprintf(stderr, "audio: no output device: %s\n", SDL_GetError());
      return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  void Close() override {
    if (device_ != 0) {
      SDL_CloseAudioDevice(device_);  // waits for a running callback
      device_ = 0;
    }
    if (subsystem_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      subsystem_ = false;
    }
  }

  bool Sync(DeviceCore*) override {
    return device_ != 0 && SDL_GetAudioDeviceStatus(device_) != SDL_AUDIO_STOPPED;
  }

 private:
  static void Callback(void* userdata, Uint8* stream, int len) {
    auto core = static_cast<DeviceCore*>(userdata);
    // The channel count cannot change while the device is open.
    const uint32_t frames = static_cast<uint32_t>(len) / (2u * core->channels);
    core->Render(reinterpret_cast<int16_t*>(stream), frames);
  }

  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
};

}  // namespace

std::unique_ptr<Output> MakeSdlOutput() { return std::make_unique<SdlOutput>(); }

}  // namespace plat::audio
