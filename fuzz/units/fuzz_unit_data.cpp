// Reads arbitrary bytes as a unit's or a man's saved data: the sprite's own
// data (code 81) or the tail of an old sprite record (code 200), for the
// format versions 5 to 20. The first byte picks the version, the second the
// code and the class. Nothing may crash, read outside its buffers or grow a
// list from a count the bytes cannot hold.
#include <cstdint>

#include "engine/data/weapon.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/units/man.h"
#include "engine/units/unit.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite_collector.h"
#include "fuzz/world/fuzz_world.h"

namespace {

constexpr int kUnitType = 1;
constexpr int kManType = 2;
constexpr int kGunnerType = 3;
constexpr int kShellType = 4;

void AddTypes(MAP& map) {
  map.GetWeapons().resize(2);
  map.GetWeapons()[1].SetInt(10, 12);     // maximum ammunition
  map.GetWeapons()[1].SetInt(1, 0x800);   // a man's gunner
  VID* shell = AddFuzzVid(map, kShellType, B_PRIMITIVE);
  VID* gunner = AddFuzzVid(map, kGunnerType, B_SPRITE);
  gunner->NWeapon = 1;
  gunner->ChildVidPtr[ANI_FIGHT] = shell;
  AddFuzzVid(map, kUnitType, B_UNIT)->NWeapon = 1;
  VID* man = AddFuzzVid(map, kManType, B_MAN);
  man->LinkVidPtr = gunner;
  man->LinkVid = kGunnerType;
  for (int n = 1; n <= 4; ++n) map.AssignWeapon(*map.GetVid(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // One map and index for the whole run; every input's sprites go at its end.
  static MAP* map = MakeFuzzMap(AddTypes);
  if (size < 2) return 0;
  const int version = 5 + data[0] % 16;
  const int code = (data[1] & 1) ? TERRAIN::ACT_LOAD_OLD_RECORD : TERRAIN::ACT_LOAD_DATA;
  const int type = (data[1] & 2) ? kManType : kUnitType;
  SPRITE* s = map->CreateSprite(map->GetVid(type), VECTOR3(100.0f, 100.0f, 0.0f), DIRECTION(0), nullptr);
  if (s) {
    InputStream in(data + 2, size - 2);
    ACTION_ARG arg(&in);
    s->Action(code, arg.Handle(), version, 0);
    // What was read must be usable: a command step and the ammunition.
    s->Action(UNIT::ACT_GET_AMMO, 0, 0, 0);
    s->Action(UNIT::ACT_COMMAND_STEP, 0, 0, 0);
  }
  GlobalSpriteCollector->DeleteAll();
  return 0;
}
