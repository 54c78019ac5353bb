// Reads arbitrary bytes as a menu screen (".men") into a small map with menu
// frame and text types, saves the menu, reads the saved file back and deletes
// the items the input file names: nothing may crash or loop for ever.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/foundation/text_string.h"
#include "engine/map/map.h"
#include "engine/world/menu.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "fuzz/foundation/fuzz_files.h"
#include "fuzz/world/fuzz_world.h"

namespace {

class MENU_MAP : public MAP {
 public:
  MENU* GetMenu() override { return &menu; }
  VECTOR2 GetScreenSize() const override { return VECTOR2(1024.0f, 768.0f); }
  MENU menu;
};

// The menu types of the seed files: a button, a text and a button with halves.
void AddTypes(MAP& map) {
  const int classes[] = {B_FRAME, B_TEXT, B_FRAME};
  for (int i = 0; i < 3; ++i) AddFuzzVid(map, 100 + i, classes[i])->SpriteType = U_MENU;
  AddFuzzVid(map, 1, B_SPRITE);
}

bool WriteFile(const char* name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitSinCosTables();
    return !FuzzFolder().empty();
  }();
  if (!ready || !WriteFile("in.men", data, size)) return 0;
  // One small map for the run; each input gets an index of its own.
  static MENU_MAP* map = [] {
    auto* m = new MENU_MAP;
    m->SetSize(VECTOR2(256.0f, 256.0f));
    AddTypes(*m);
    return m;
  }();
  GlobalMap = map;
  auto* index = new SPRITE_COLLECTOR(VECTOR2(2048.0f, 2048.0f));
  GlobalSpriteCollector = index;
  if (map->menu.LoadFromFile("in.men") == 0 && map->menu.SaveToFile("out.men") == 0) {
    const int count = map->menu.Count();
    if (map->menu.LoadFromFile("out.men") != 0 || map->menu.Count() != 2 * count) std::abort();
  }
  map->menu.DeleteFromFile("in.men");
  delete index;  // destroys the items, which leave the menu
  if (map->menu.Count() != 0) std::abort();
  GlobalSpriteCollector = nullptr;
  GlobalMap = nullptr;
  map->GetSpriteIdTable().Clear();
  return 0;
}
