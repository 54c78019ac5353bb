// Pastes arbitrary clipboard text and arbitrary copy-buffer bytes: the first
// byte picks which. Text gives the view's point or nothing; bytes are the
// copy buffer's stream with the count of records from the second byte, read
// back into a small map with a plain, an object, a unit, a menu frame and a
// menu text type. Nothing may crash, read past the buffer or grow a list
// from a count the bytes cannot hold; every sprite made is deleted again.
#include <cstdint>
#include <string>

#include "editor/tools/copy_buffer.h"
#include "engine/map/map.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "fuzz/world/fuzz_world.h"

namespace {

void AddTypes(MAP& map) {
  AddFuzzVid(map, 1, B_SPRITE);
  AddFuzzVid(map, 2, B_OBJECT)->SpriteType = U_OBJECT;
  AddFuzzVid(map, 3, B_UNIT)->SpriteType = U_UNIT;
  AddFuzzVid(map, 4, B_FRAME)->SpriteType = U_MENU;
  AddFuzzVid(map, 5, B_TEXT)->SpriteType = U_MENU;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MAP* map = MakeFuzzMap(AddTypes);
  if (size < 1) return 0;
  if ((data[0] & 1) == 0) {
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    VECTOR2 point;
    if (ReadClipboardPoint(text.c_str(), point)) map->LookAt(point, 0);
    return 0;
  }
  if (size < 2) return 0;
  COPY_BUFFER copy;
  copy.count = data[1] % 16;
  if (size > 2) copy.stream.Write(data + 2, int(size - 2));
  for (int32_t id : copy.Read(*map))
    if (SPRITE* s = SpriteFromId(id)) s->SetCoor(s->GetCoor() + VECTOR3(1.0f, 1.0f, 0.0f));
  GlobalSpriteCollector->DeleteAll();
  return 0;
}
