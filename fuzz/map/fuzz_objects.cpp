// Feeds arbitrary bytes to the sprite-type registry: the first two bytes give
// the length of a load-list text that follows, the rest is "objects.res".
// The map loads its types under that list, walks them by kind, re-reads them,
// releases those the map brought and deletes the rest: nothing may crash,
// loop for ever or read outside its buffers.
#include <algorithm>
#include <cstdint>

#include "engine/foundation/resource.h"
#include "engine/map/map.h"
#include "engine/world/vid.h"
#include "fuzz/foundation/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MAP* map = [] {
    FuzzFolder();
    GlobalMap = new MAP;
    return GlobalMap;
  }();
  const size_t listSize = size >= 2 ? std::min<size_t>(size - 2, size_t(data[0] | data[1] << 8)) : 0;
  const uint8_t* list = data + std::min<size_t>(size, 2);
  FuzzWriteFile("objects_load_list.txt", list, listSize);
  const uint8_t* objects = list + listSize;
  FuzzWriteFile("objects.res", objects, size_t(data + size - objects));

  {
    RESOURCE res;
    if (res.OpenRead("objects.res", FourCC("DATA")) == 0) map->LoadVid(res);
  }
  for (uint32_t kind : {U_UNIT, U_OBJECT | U_MENU, 0xFFFFFFFFu}) {
    map->NextVidOfKind(map->GetVidCount() + 3, kind);
    map->PrevVidOfKind(-7, kind);
  }
  map->ReloadVid();
  for (int n = 0; n < map->GetVidCount(); n += 2)
    if (map->IsVidLoaded(n)) map->GetVid(n)->SetStoredInMap();
  map->ReleaseMapVids();
  map->DeleteAllVids();
  map->GetWeapons().clear();
  map->RelinkWeapons();
  return 0;
}
