// Reads arbitrary bytes as lists of sprite records of every format version
// (the current record, the 28-byte record with float or integer positions,
// and the oldest 14-byte record) into a small map: nothing may crash, loop
// for ever or leave a creation record behind.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/stream.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "fuzz/world/fuzz_world.h"

namespace {

// Sprite types 1 to 3 of a few classes; other numbers are unknown.
void AddTypes(MAP& map) {
  const int classes[] = {B_SPRITE, B_PRIMITIVE, B_LINKER};
  for (int i = 0; i < 3; ++i) AddFuzzVid(map, i + 1, classes[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitSinCosTables();
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  const int versions[] = {19, 15, 9, -1};
  int version = versions[data[0] % 4];
  MAP map;
  AddTypes(map);
  GlobalMap = &map;
  auto* index = new SPRITE_COLLECTOR(VECTOR2(2048.0f, 2048.0f));
  GlobalSpriteCollector = index;
  InputStream in(data + 1, size - 1);
  for (int i = 0; i < 4096; ++i) {
    bool end = false;
    if (version < 0)
      map.LoadSpriteOld(in, &end);
    else
      map.LoadSprite(in, version, &end);
    if (end || SpriteCreateParams) break;
  }
  if (SpriteCreateParams) std::abort();
  delete index;  // destroys the sprites read
  GlobalSpriteCollector = nullptr;
  GlobalMap = nullptr;
  return 0;
}
