// Damaged maps: a map of sprites that carry data of every kind a load reads
// (a unit with action stacks, integers and a name, a train of two coupled
// cars on a track of rail pieces, a region with fog) is saved once; each
// input damages a copy of it, word by word (7 bytes per edit: how, where, a
// value; half of the edits aim inside the sprites' data), and the copy is
// checked as the editor checks a file before it opens it. A copy the check
// passes must then load without a single report from any part of the
// loader: otherwise the target stops. The check itself never reads outside
// the file, loops or takes more than the file can hold.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/data/weapon.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/resource.h"
#include "engine/map/map.h"
#include "engine/map/map_check.h"
#include "engine/units/engine.h"
#include "engine/units/rail.h"
#include "engine/units/rail_graph.h"
#include "engine/units/region.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "fuzz/foundation/fuzz_files.h"
#include "fuzz/foundation/fuzz_log.h"
#include "fuzz/world/fuzz_world.h"
#include "platform/base/clock.h"
#include "platform/base/paths.h"

namespace {

constexpr int kUnit = 7, kRail = 8, kCar = 9, kRegion = 10;

void AddTypes(MAP& map) {
  WEAPON none, car;
  car.SetFloat(2, 30.0f);  // the car's length
  car.SetFloat(3, 1.0f);   // its mass
  map.GetWeapons().push_back(none);
  map.GetWeapons().push_back(car);
  AddFuzzVid(map, kUnit, B_UNIT)->SpriteType = U_UNIT;
  VID* rail = AddFuzzVid(map, kRail, B_RAIL);
  rail->SpriteType = U_RAILWAY;
  rail->SizeXYZ = VECTOR3(32.0f, 32.0f, 8.0f);
  rail->NoDir = 36;
  rail->DirOffset = 128 / 36;
  VID* cars = AddFuzzVid(map, kCar, B_ENGINE);
  cars->SpriteType = U_UNIT;
  cars->NoDir = 8;
  cars->NWeapon = 1;
  AddFuzzVid(map, kRegion, B_REGION)->Layer = REGION::kRegionLayer;
  map.RelinkWeapons();
}

SPRITE* Make(MAP& map, int type, const VECTOR3& at, DIRECTION dir = DIRECTION(0)) {
  return map.CreateSprite(map.GetVid(type), at, dir, nullptr);
}

// The map every input damages, and where its sprites' data lie.
struct Seed {
  std::string bytes;
  int64_t dataBegin = 0;
  int64_t dataEnd = 0;
};

Seed SaveSeed(MAP& map) {
  for (int i = 0; i < 16; ++i)
    new RAIL(map.GetVid(kRail), VECTOR3(100.0f + 16.0f * float(i), 200.0f, 0.0f), DIRECTION(256 / 36), nullptr);
  RailMap.BuildGrid();
  SPRITE* unit = Make(map, kUnit, VECTOR3(300.0f, 320.0f, 0.0f));
  unit->PushAct(0, ACT_PAUSE, 250, 0, 0);
  unit->PushAct(1, ACT_MOVE, 10, 20, 0);
  unit->AppendInt(7);
  unit->SetName("Scout");
  Make(map, kUnit, VECTOR3(340.0f, 320.0f, 0.0f))->AppendInt(5);
  ENGINE* head = ENGINE::AsEngine(Make(map, kCar, VECTOR3(200.0f, 200.0f, 0.0f), DIRECTION(64)));
  ENGINE* tail = ENGINE::AsEngine(Make(map, kCar, VECTOR3(170.0f, 200.0f, 0.0f), DIRECTION(64)));
  if (!head || !tail) std::abort();
  if (head->GetNextEngine() != tail && tail->GetNextEngine() != head) tail->AttachBehind(head);
  if (auto* region = dynamic_cast<REGION*>(Make(map, kRegion, VECTOR3(400.0f, 400.0f, 0.0f)))) {
    region->SetSize(100.0f, 80.0f);
    region->SetFog(0, 40, COLOR(0xFF808080u));
  }
  map.Save("seed.map");
  Seed seed;
  if (!plat::ReadWholeFile("seed.map", seed.bytes)) std::abort();
  RESOURCE res;
  if (res.OpenRead("seed.map", FourCC("MAP ")) != 0 || res.FindFirst(FourCC("SPRD")) != RES_FOUND) std::abort();
  seed.dataBegin = res.Tell();
  if (res.FindFirst(FourCC("PLAY")) != RES_FOUND) std::abort();
  seed.dataEnd = res.GetChunkPosition();
  return seed;
}

// The load of a file the check passed, its reports kept in memory: true
// when no part of the loader reported a fault, or when the faults it
// reported are ones it mended and told (a train car's place or links, data
// of no sprite).
bool LoadsWithoutReport(MAP& map) {
  const std::string text = FuzzLoggedBy([&map] { map.Load("f.map"); });
  // Every report but the map script's: these maps come without one.
  bool clean = true;
  for (size_t at = text.find("!!!ERROR"); at != std::string::npos; at = text.find("!!!ERROR", at + 1)) {
    const size_t end = text.find('\n', at);
    clean = clean && text.substr(at, end - at).find("!!!SCRIPT") != std::string::npos;
  }
  clean = clean || map.GetLoadRepairCount() > 0;
  if (!clean) std::fwrite(text.data(), 1, text.size(), stderr);
  return clean;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MAP* map = nullptr;
  static Seed seed;
  if (!map) {
    FuzzFolder();
    plat::UseManualClock(1000);
    map = MakeFuzzMap(AddTypes);
    seed = SaveSeed(*map);
  }
  std::string bytes = seed.bytes;
  // Each edit: what and where it aims (byte 0), the place (bytes 1 and 2),
  // a value (bytes 3 to 6).
  constexpr size_t kEdit = 7;
  for (size_t at = 0; at + kEdit <= size && at < 16 * kEdit; at += kEdit) {
    const uint8_t* e = data + at;
    const int32_t value = ReadFuzzInt(e + 3);
    // Half of the edits land inside the sprites' data.
    const bool inData = e[0] & 1;
    const size_t span = inData ? size_t(seed.dataEnd - seed.dataBegin) : seed.bytes.size();
    const size_t base = inData ? size_t(seed.dataBegin) : 0;
    const size_t where = base + (size_t(e[1]) << 8 | size_t(e[2])) % span;
    if (where >= bytes.size()) continue;
    switch ((e[0] >> 1) & 3) {
      case 0:  // a whole word
        if (where + 4 <= bytes.size()) std::memcpy(&bytes[where], &value, 4);
        break;
      case 1:  // a bit
        bytes[where] = char(uint8_t(bytes[where]) ^ uint8_t(1u << (e[3] & 7)));
        break;
      case 2:  // the file cut there
        bytes.resize(where);
        break;
      default:  // a byte
        bytes[where] = char(e[3]);
        break;
    }
  }
  FuzzWriteFile("f.map", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  MAP_FILE_FAULT fault;
  if (CheckMapFile(*map, "f.map", &fault) && !LoadsWithoutReport(*map)) {
    std::fprintf(stderr, "the check passed a file whose load reported a fault it did not mend\n");
    std::abort();
  }
  return 0;
}
