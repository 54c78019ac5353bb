// Reads arbitrary bytes as a building's and a depot's saved data (the
// sprite's own data, code 81, or the tail of an old sprite record, code
// 200) for the format versions 5 to 20: the first byte picks the version,
// the second the code, the rate of the game constants and the entries the
// depot's panel works on. Each then takes an order, runs out its time, makes
// its unit and is saved again; the depot's queue is reworked through its
// panel. Nothing may crash, read outside its buffers or loop for ever.
#include <cstdint>

#include "engine/data/game_constants.h"
#include "engine/data/weapon.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/units/building.h"
#include "engine/units/depo.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite_collector.h"
#include "fuzz/world/fuzz_world.h"

namespace {

constexpr int kBuildingType = 1;
constexpr int kDepotType = 2;
constexpr int kUnitType = 3;
constexpr int kCheapType = 4;

void AddTypes(MAP& map) {
  map.GetWeapons().resize(3);
  map.GetWeapons()[1].SetInt(13, 3000);  // build time
  map.GetWeapons()[2].SetInt(13, 500);   // under a second: price 0
  AddFuzzVid(map, kBuildingType, B_BUILDING)->MaxHp = 100;
  AddFuzzVid(map, kDepotType, B_DEPO)->MaxHp = 100;
  for (int n : {kUnitType, kCheapType}) {
    VID* v = AddFuzzVid(map, n, B_UNIT);
    v->SpriteType = U_UNIT;
    v->MoveMask = 1;
    v->Property = P_Hash;
    v->HalfSize = VECTOR2(8.0f, 8.0f);
    v->NWeapon = n == kUnitType ? 1 : 2;
  }
  for (int n = 1; n <= 4; ++n) map.AssignWeapon(*map.GetVid(n));
}

void Load(SPRITE* s, int code, int version, const uint8_t* data, size_t size) {
  InputStream in(data, size);
  ACTION_ARG arg(&in);
  s->Action(code, arg.Handle(), version, 0);
}

void Save(SPRITE* s) {
  InputStream out(nullptr, 0);
  ACTION_ARG arg(&out);
  s->Action(TERRAIN::ACT_SAVE_DATA, arg.Handle(), 0, 0);
}

void RunOut(SPRITE* s) {
  s->timer = 0;
  s->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MAP* map = MakeFuzzMap(AddTypes);
  if (size < 2) return 0;
  const int version = 5 + data[0] % 16;
  const int options = data[1];
  const int code = (options & 1) ? TERRAIN::ACT_LOAD_OLD_RECORD : TERRAIN::ACT_LOAD_DATA;
  GameConstants.buildTimePerPrice = (options & 2) ? 0 : 10;
  map->GetPlayer(0)->SetMoney(1000);

  auto* building = dynamic_cast<BUILDING*>(
      map->CreateSprite(map->GetVid(kBuildingType), VECTOR3(300.0f, 300.0f, 0.0f), DIRECTION(0), nullptr));
  if (building) {
    Load(building, code, version, data + 2, size - 2);
    // Number 0 picks from whatever item list was read.
    building->Action(ACT_BUILD_UNIT, (options & 4) ? 0 : kUnitType, -40, 0);
    for (int i = 0; i < 8; ++i) RunOut(building);
    Save(building);
  }

  auto* depot = dynamic_cast<DEPO*>(
      map->CreateSprite(map->GetVid(kDepotType), VECTOR3(600.0f, 600.0f, 0.0f), DIRECTION(0), nullptr));
  if (depot) {
    Load(depot, code, version, data + 2, size - 2);
    for (int i = 0; i < 4; ++i) depot->Action(ACT_BUILD_UNIT, (i & 1) ? kCheapType : kUnitType, 0, 0);
    const int entry = (options >> 4) - 2;  // -2 to 13: outside the queue too
    depot->GetProgress(entry);
    depot->TogglePause(entry);
    depot->MoveUp(entry);
    depot->MoveDown(entry + 1);
    depot->SwapQueue(entry, entry + 2);
    depot->ReplaceQueued(entry, (options & 8) ? kCheapType : 99);
    RunOut(depot);
    depot->RemoveQueued(entry - 1);
    for (int i = 0; i < 6; ++i) RunOut(depot);
    depot->GetProgress(0);
    Save(depot);
  }
  GlobalSpriteCollector->DeleteAll();
  return 0;
}
