// Loads arbitrary bytes as a demo file: when they name a map ("m.map" is
// there, made at the start) it is loaded with the recorded seed and clock,
// and the frames are played until the playback ends. Nothing may crash,
// wait on the real clock or read outside its buffers.
#include <cstdint>

#include "engine/map/map.h"
#include "engine/world/vid.h"
#include "fuzz/foundation/fuzz_files.h"
#include "fuzz/world/fuzz_world.h"
#include "platform/base/clock.h"

namespace {

// More frames than this are not worth playing: each costs the same.
constexpr int kMaxFrames = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MAP* map = [] {
    FuzzFolder();
    InitSinCosTables();
    plat::UseManualClock(1000);
    GlobalMap = new MAP;
    AddFuzzVid(*GlobalMap, 1, B_SPRITE);
    // The sprite index owns the map's sprite.
    GlobalMap->NewSpriteIndex(GlobalMap->GetSize());
    GlobalMap->CreateSprite(GlobalMap->GetVid(1), VECTOR3(10.0f, 10.0f, 0.0f), DIRECTION(0), nullptr);
    GlobalMap->Save("m.map");
    return GlobalMap;
  }();
  FuzzWriteFile("f.dem", data, size);
  map->Load("f.dem");
  for (int i = 0; i < kMaxFrames && map->IsDemoPlaying(); ++i) map->DemoTact();
  map->DeleteAll();
  return 0;
}
