// Loads arbitrary bytes as a map file into a map with a few sprite types of
// the classes the map makes, saves what was loaded and loads that again:
// nothing may crash, loop for ever or read outside its buffers, and a file
// the loader refuses leaves the running map as it was.
#include <cstdint>

#include "engine/map/map.h"
#include "engine/world/vid.h"
#include "fuzz/foundation/fuzz_files.h"
#include "fuzz/world/fuzz_world.h"
#include "platform/base/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MAP* map = [] {
    FuzzFolder();
    InitSinCosTables();
    plat::UseManualClock(1000);
    GlobalMap = new MAP;
    const int classes[] = {B_SPRITE, B_PRIMITIVE, B_LINKER, B_BUILDED_TERRAIN, B_FRAME, B_TEXT, B_SPRITE};
    for (int n = 0; n < 7; ++n) AddFuzzVid(*GlobalMap, n + 1, classes[n]);
    GlobalMap->GetVid(7)->Flags |= optActive;
    return GlobalMap;
  }();
  FuzzWriteFile("f.map", data, size);
  map->Load("f.map");
  map->Save("g.map");
  map->Load("g.map");
  return 0;
}
