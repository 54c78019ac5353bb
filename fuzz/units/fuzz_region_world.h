// What the region and creature fuzzers share: one map for the whole run with
// a region type, a creature type and two object types (a source and its
// conversion), the clock of an input, and the version and code an input's
// first two bytes pick: format versions 5 to 20, the sprite's own data
// (code 81) or the tail of an old sprite record (code 200).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/foundation/game_clock.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/units/region.h"
#include "engine/units/terrain.h"
#include "engine/world/sprite_collector.h"
#include "fuzz/world/fuzz_world.h"

namespace regionfuzz {

constexpr int kRegionType = 1;
constexpr int kCreatureType = 2;
constexpr int kTreeType = 3;
constexpr int kPalmType = 4;

inline MAP& World() {
  static MAP* map = [] {
    InitSinCosTables();
    auto* m = new MAP;
    VID* region = AddFuzzVid(*m, kRegionType, B_REGION);
    region->Flags = optActive;
    region->Layer = REGION::kRegionLayer;
    VID* creature = AddFuzzVid(*m, kCreatureType, B_CREATURE);
    creature->SpriteType = U_UNIT;
    creature->Flags = optActive;
    creature->Property = P_Hash;
    creature->MoveMask = 1;
    creature->MaxSpeed[0] = 0.1f;
    AddFuzzVid(*m, kTreeType, B_OBJECT);
    AddFuzzVid(*m, kPalmType, B_OBJECT);
    GlobalMap = m;
    GlobalSpriteCollector = new SPRITE_COLLECTOR(VECTOR2(2048.0f, 2048.0f));
    return m;
  }();
  return *map;
}

struct Input {
  int version;
  int code;
};

inline Input Start(const uint8_t* data) {
  GameClock = 1000 + data[1];
  PreviousGameClock = GameClock - 16;
  return {5 + data[0] % 16, (data[1] & 1) ? TERRAIN::ACT_LOAD_OLD_RECORD : TERRAIN::ACT_LOAD_DATA};
}

// A region standing over the place where the inputs' sprites are made.
inline REGION* MakeRegion() {
  MAP& map = World();
  return dynamic_cast<REGION*>(
      map.CreateSprite(map.GetVid(kRegionType), VECTOR3(100.0f, 100.0f, 50.0f), DIRECTION(0), nullptr));
}

// Every sprite of the input goes, and a type a region marked is plain again.
inline void Finish() {
  World().GetVid(kTreeType)->Flags &= ~VF_REGION_CONVERSION;
  GlobalSpriteCollector->DeleteAll();
}

}  // namespace regionfuzz
