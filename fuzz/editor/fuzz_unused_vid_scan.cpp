// Runs the unused sprite-type report's map scan over arbitrary bytes as a
// map file, in a map with a few types that link to each other and a gap in
// their numbers. Nothing may crash, loop for ever or read outside its
// buffers; only loaded types are marked, and every number the scan finds
// missing is one the map has not loaded.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "editor/dialogs/unused_vid_report.h"
#include "engine/map/map.h"
#include "engine/render/vid.h"
#include "fuzz/foundation/fuzz_files.h"
#include "fuzz/world/fuzz_world.h"

namespace {

void AddTypes(MAP& map) {
  VID* house = AddFuzzVid(map, 2, B_OBJECT);
  VID* turret = AddFuzzVid(map, 3, B_OBJECT);
  VID* gunner = AddFuzzVid(map, 7, B_UNIT);
  house->ChildVidPtr[ANI_DEATH] = turret;
  turret->LinkVidPtr = gunner;
  gunner->LinkVidPtr = house;  // a ring
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MAP* map = [] {
    FuzzFolder();
    std::filesystem::create_directories("maps");
    return MakeFuzzMap(AddTypes);
  }();
  FuzzWriteFile("maps/f.map", data, size);
  VID_MARKS marks = NewVidMarks();
  std::vector<int> missing;
  ScanMapForVids(*map, "maps\\f.map", marks, missing);
  for (int n = 0; n < int(marks.size()); ++n)
    if (marks[size_t(n)] && !map->IsVidLoaded(n)) std::abort();
  for (int n : missing)
    if (map->IsVidLoaded(n)) std::abort();
  return 0;
}
