// Feeds arbitrary bytes to the sound system as a WAVE effect, an Ogg effect,
// Ogg music and, when they begin as a resource file does, as the effects
// table itself, then plays them for a few frames on the silent audio
// backend: nothing may crash, loop for ever or read outside its buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/foundation/resource.h"
#include "engine/media/sound.h"
#include "fuzz/foundation/fuzz_files.h"
#include "platform/audio/dsound.h"
#include "platform/base/clock.h"

namespace {

// An effects table of two effects, one on each sound file.
void WriteTable() {
  RESOURCE out;
  if (out.Create("objects.res", FourCC("DATA")) != 0) std::abort();
  for (const char* name : {"input.wav", "input.ogg"}) {
    // Flags and priority, the name, then the ends of it and of the empty names.
    const std::string element = std::string(5, '\0') + name + std::string(16, '\0');
    if (out.BeginElement(FourCC("SFX ")) != 0 || out.Write(element.data(), static_cast<int>(element.size())) != 0 ||
        out.EndElement() != 0)
      std::abort();
  }
  if (out.Close() != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    plat::SetAudioBackend("null");
    plat::UseManualClock(1000);
    FuzzFolder();
    return true;
  }();
  (void)ready;
  FuzzWriteFile("input.wav", data, size);
  FuzzWriteFile("input.ogg", data, size);
  if (size >= 4 && std::memcmp(data, "RES ", 4) == 0) {
    FuzzWriteFile("objects.res", data, size);
  } else {
    WriteTable();
  }
  RESOURCE objects;
  objects.OpenRead("objects.res", FourCC("DATA"));
  SOUND sound(nullptr, &objects, 1);
  objects.Close();
  sound.StartMusic("input.ogg", 1);
  for (int frame = 0; frame < 4; ++frame) {
    for (int sfx = 0; sfx < 3; ++sfx) sound.PlaySfx(sfx, 0, 0, 1.0f);
    plat::AdvanceClock(50);
    sound.Update();
    sound.UpdateMusic();
  }
  sound.StopMusic(0);
  return 0;
}
