// Loads arbitrary bytes as a train car's saved data on a small rail graph:
// the unit's record, two rail positions and two neighbour ids, which may
// name the other car, a sprite that is no car, nothing or the list's end.
// The first byte picks the format version. The loaded car and its
// neighbour then take the map load's link check and run a few frames of
// movement under a drive command: nothing may crash, read outside the
// graph or keep a car pointer to something that is not a car.
#include <cstdint>

#include "engine/data/weapon.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/units/engine.h"
#include "engine/units/rail_graph.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "fuzz/world/fuzz_world.h"

namespace {

constexpr int kLocoType = 1;
constexpr int kWagonType = 2;
constexpr int kPlainType = 3;
// The saved ids the input may name.
constexpr int32_t kOtherCarId = 11;
constexpr int32_t kPlainId = 12;

void AddTypes(MAP& map) {
  map.GetWeapons().resize(3);
  WEAPON& loco = map.GetWeapons()[1];
  loco.SetFloat(2, 40.0f);  // length
  loco.SetFloat(3, 1.0f);   // mass
  loco.SetFloat(4, 10.0f);  // power
  WEAPON& wagon = map.GetWeapons()[2];
  wagon.SetFloat(2, 40.0f);
  wagon.SetFloat(3, 1.0f);
  VID* l = AddFuzzVid(map, kLocoType, B_ENGINE);
  l->NWeapon = 1;
  l->SpriteType = U_UNIT;
  l->MaxHp = 100;
  l->MaxSpeed[0] = 0.1f;
  VID* w = AddFuzzVid(map, kWagonType, B_ENGINE);
  w->NWeapon = 2;
  w->SpriteType = U_UNIT;
  w->MaxHp = 100;
  AddFuzzVid(map, kPlainType, B_PRIMITIVE);
  for (int n = 1; n <= 3; ++n) map.AssignWeapon(*map.GetVid(n));
}

// A line with a junction and a dead-end spur, and a lone dot.
void BuildGraph() {
  R_DOT* prev = nullptr;
  R_DOT* junction = nullptr;
  for (int i = 0; i < 8; ++i) {
    R_DOT* d = RailMap.CreateDot(float(100 + 50 * i), 500.0f, 0.0f);
    if (prev) prev->Link(d);
    if (i == 4) junction = d;
    prev = d;
  }
  R_DOT* spur = RailMap.CreateDot(350.0f, 450.0f, 0.0f);
  junction->Link(spur);
  RailMap.CreateDot(900.0f, 900.0f, 0.0f);
  RailMap.BuildGrid();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MAP* map = [] {
    MAP* m = MakeFuzzMap(AddTypes);
    BuildGraph();
    return m;
  }();
  if (size < 2) return 0;
  const int version = 5 + data[0] % 16;
  map->SetLoading(true);
  SPRITE* car = map->CreateSprite(map->GetVid(data[1] & 1 ? kLocoType : kWagonType), VECTOR3(260.0f, 500.0f, 0.0f),
                                  DIRECTION(64), nullptr);
  SPRITE* other = map->CreateSprite(map->GetVid(kWagonType), VECTOR3(220.0f, 500.0f, 0.0f), DIRECTION(64), nullptr);
  SPRITE* plain = map->CreateSprite(map->GetVid(kPlainType), VECTOR3(50.0f, 50.0f, 0.0f), DIRECTION(0), nullptr);
  map->SetLoading(false);
  map->GetSpriteIdTable().Clear();
  map->GetSpriteIdTable().Add(kOtherCarId, other);
  map->GetSpriteIdTable().Add(kPlainId, plain);
  if (ENGINE* e = ENGINE::AsEngine(car)) {
    InputStream in(data + 2, size - 2);
    ACTION_ARG arg(&in);
    e->Action(TERRAIN::ACT_LOAD_DATA, arg.Handle(), version, 0);
    e->CheckLinks();
    if (ENGINE* o = ENGINE::AsEngine(other)) o->CheckLinks();
    ENGINE::CommandAtDot(e, kTrainDrive, 400, 500);
    GameClock = PreviousGameClock = 1000;
    for (int frame = 0; frame < 8; ++frame) {
      PreviousGameClock = GameClock;
      GameClock += 40;
      for (int32_t id : {car->GetId(), other ? other->GetId() : 0})
        if (ENGINE* c = ENGINE::AsEngine(SpriteFromId(id))) c->MoveZ();
    }
  }
  GlobalSpriteCollector->DeleteAll();
  for (int i = 0; i < RailMap.GetDotCount(); ++i) RailMap.GetDot(i)->occupant = nullptr;
  return 0;
}
