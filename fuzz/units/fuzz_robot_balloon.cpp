// Sends arbitrary action lines to civil robots and transport balloons on a
// small map with a park, target objects, a train car on a rail and a balloon
// that carries another: each record of the input either sends a line to a
// sprite's Action or pushes it on one of its stacks, and every few records
// the clock moves on and every active sprite takes its step. Lines may name
// sprites by id, the gone ones included, and may delete any sprite. The
// first byte sets the balloons' reload divisor (0 and negative values too).
// Nothing may crash, read freed memory or hang.
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine/data/game_constants.h"
#include "engine/data/weapon.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/units/balloon.h"
#include "engine/units/civ_robot.h"
#include "engine/units/rail_graph.h"
#include "engine/units/region.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "fuzz/world/fuzz_world.h"

namespace {

class FuzzMap : public MAP {
 public:
  int CallScriptEvent(int, SPRITE*, int32_t, int32_t) override { return 0; }
  int CallScriptEventInt(int, SPRITE*, int32_t, int32_t) override { return 0; }
};

constexpr int kRobotType = 1;
constexpr int kHeadType = 2;
constexpr int kParkType = 3;
constexpr int kBalloonType = 4;
constexpr int kCarType = 35;
constexpr int kHookType = 6;
constexpr int kLookedAtType = 7;
constexpr int kStatueType = 170;
constexpr int kFountainType = 803;
constexpr size_t kRecordSize = 18;
constexpr int kMaxRecords = 64;

// As given, a live sprite's id, or a number below 1024.
int32_t Variable(const uint8_t* p, uint8_t selector, const std::vector<int32_t>& ids) {
  const int32_t raw = ReadFuzzInt(p);
  switch (selector & 3) {
    case 1:
      return ids.empty() ? raw : ids[uint32_t(raw) % ids.size()];
    case 2:
      return raw % 1024;
    default:
      return raw;
  }
}

VID* Walker(MAP& map, int number, int spriteClass, uint32_t spriteType) {
  VID* v = AddFuzzVid(map, number, spriteClass);
  v->Flags = optActive;
  v->SpriteType = spriteType;
  v->Property = P_Hash;
  v->LifeTime = kUnlimitedLife;
  v->MaxHp = 100;
  v->MoveMask = 1;
  v->MaxSpeed[0] = 0.05f;
  v->Acceleration[0] = v->Acceleration[1] = 999999.0f;
  v->RotationPeriod = 0.5f;
  v->MoveUpZ = v->MoveDownZ = 5.0f;
  for (int a = 0; a < ANI_COUNT; ++a) v->NoFrame[a] = v->AnimFrameCount[a] = 1;
  return v;
}

void MakeTypes(MAP& map) {
  map.GetWeapons().resize(3);
  WEAPON& car = map.GetWeapons()[1];
  car.SetFloat(2, 40.0f);  // length
  car.SetFloat(3, 1.0f);   // mass
  car.SetFloat(7, 60.0f);  // set-down distance, byte 28
  map.GetWeapons()[2].SetInt(10, 8);  // the balloon's ammunition
  VID* head = Walker(map, kHeadType, B_SPRITE, 0);
  head->Property = 0;
  VID* robot = Walker(map, kRobotType, B_CIV_ROBOT, U_UNIT);
  robot->LinkVidPtr = head;
  robot->LinkVid = kHeadType;
  VID* park = AddFuzzVid(map, kParkType, B_REGION);
  park->SpriteType = U_REGION;
  park->Flags = optActive;
  park->Layer = REGION::kRegionLayer;
  VID* hook = AddFuzzVid(map, kHookType, B_SPRITE);
  VID* balloon = Walker(map, kBalloonType, B_BALLOON, U_AVIA);
  balloon->Property = 0;
  balloon->MaxZSpeed[0] = 0.05f;
  balloon->TopZ = 100.0f;
  balloon->NWeapon = 2;
  VID* c = Walker(map, kCarType, B_ENGINE, U_UNIT);
  c->Property = 0;
  c->NWeapon = 1;
  c->LinkVidPtr = balloon;
  c->LinkVid = kBalloonType;
  c->LinkXYZ = VECTOR3(0.0f, 0.0f, 12.0f);
  c->ChildVidPtr[ANI_OPEN] = hook;
  c->ChildVid[ANI_OPEN] = kHookType;
  VID* looked = AddFuzzVid(map, kLookedAtType, B_ENGINE);
  looked->SpriteType = U_CANNON;
  looked->Property = P_Hash;
  for (int n : {kStatueType, kFountainType}) {
    VID* o = AddFuzzVid(map, n, B_OBJECT);
    o->SpriteType = U_OBJECT;
    o->Property = P_Hash;
  }
  for (int n : {kRobotType, kHeadType, kParkType, kBalloonType, kCarType, kHookType, kLookedAtType, kStatueType,
                kFountainType}) {
    VID* v = map.GetVid(n);
    v->ResetMapData();
    map.AssignWeapon(*v);
  }
}

void BuildRail() {
  R_DOT* last = nullptr;
  for (int x = 128; x <= 896; x += 64) {
    R_DOT* d = RailMap.CreateDot(float(x), 800.0f, 0.0f);
    if (last) last->Link(d);
    last = d;
  }
  RailMap.BuildGrid();
}

SPRITE* Make(MAP& map, int type, float x, float y, float z, int d) {
  return map.CreateSprite(map.GetVid(type), VECTOR3(x, y, z), DIRECTION(d), nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitSinCosTables();
    BuildRail();
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  FuzzMap map;
  MakeTypes(map);
  GlobalMap = &map;
  auto* index = new SPRITE_COLLECTOR(VECTOR2(2048.0f, 2048.0f));
  GlobalSpriteCollector = index;
  GameClock = PreviousGameClock = 1000;
  GameConstants.balloonReloadDivisor = int8_t(data[0]) % 5;

  if (auto* park = dynamic_cast<REGION*>(Make(map, kParkType, 512.0f, 512.0f, 100.0f, 0))) park->SetSize(900.0f, 900.0f);
  std::vector<SPRITE*> actors;
  actors.push_back(Make(map, kRobotType, 400.0f, 400.0f, 0.0f, 0));
  actors.push_back(Make(map, kRobotType, 460.0f, 420.0f, 0.0f, 64));
  Make(map, kStatueType, 400.0f, 300.0f, 0.0f, 0);
  Make(map, kFountainType, 520.0f, 420.0f, 0.0f, 64);
  new SPRITE(map.GetVid(kLookedAtType), VECTOR3(600.0f, 400.0f, 0.0f), DIRECTION(0), nullptr);
  SPRITE* loose = Make(map, kCarType, 300.0f, 800.0f, 0.0f, 64);
  SPRITE* carried = Make(map, kCarType, 700.0f, 800.0f, 0.0f, 64);
  for (SPRITE* car : {loose, carried})
    if (car && car->GetLink()) car->GetLink()->Delete();
  actors.push_back(Make(map, kBalloonType, 300.0f, 500.0f, 100.0f, 0));
  if (auto* b = dynamic_cast<BALLOON*>(Make(map, kBalloonType, 700.0f, 800.0f, 12.0f, 0)); b && carried) {
    b->lift_state = BALLOON::kDescending;
    b->SetGoalUnit(CMD_GOTO, carried);
    b->Board();
    b->AppendLink(Make(map, kHookType, 700.0f, 800.0f, 12.0f, 0));
    b->SetCommand(int(data[0] >> 4) & 15, Make(map, kStatueType, 760.0f, 800.0f, 0.0f, 0));
    actors.push_back(b);
  }
  std::vector<int32_t> actorIds;
  for (SPRITE* s : actors)
    if (s) actorIds.push_back(s->GetId());

  std::vector<int32_t> ids;
  std::set<int32_t> seen;
  int records = 0;
  for (size_t at = 1; at + kRecordSize <= size && records < kMaxRecords; at += kRecordSize, ++records) {
    const uint8_t* r = data + at;
    ids.clear();
    int cursor = 0;
    for (SPRITE* s = index->FirstFlagged(&cursor); s; s = index->NextFlagged(&cursor)) ids.push_back(s->GetId());
    seen.insert(ids.begin(), ids.end());
    // Mostly a robot or a balloon; now and then any sprite.
    SPRITE* s = nullptr;
    if ((r[0] & 0x80) && !ids.empty())
      s = SpriteFromId(ids[r[0] % ids.size()]);
    else if (!actorIds.empty())
      s = SpriteFromId(actorIds[r[0] % actorIds.size()]);
    const int32_t code = int32_t(r[2]) | (int32_t(r[3] & 0x1) << 8);
    const int32_t v1 = Variable(r + 4, r[1], ids);
    const int32_t v2 = Variable(r + 8, uint8_t(r[1] >> 3), ids);
    const int32_t v3 = Variable(r + 12, uint8_t(r[1] >> 5), ids);
    if (s) {
      if (r[16] & 0x80)
        s->PushAct(r[16] & 3, code, v1, v2, v3);
      else
        s->Action(code, v1, v2, v3);
    }
    if (r[17] & 1) {
      PreviousGameClock = GameClock;
      GameClock += 1 + r[17] * 8;
      index->StepActiveSprites(true);
    }
  }
  // The sprites go while the index still stands, so that a deleted sprite
  // tells every unit that holds it (a goal, a carried car) as in a game.
  for (int32_t id : seen)
    if (SPRITE* s = SpriteFromId(id)) delete s;
  delete index;
  GlobalSpriteCollector = nullptr;
  for (int i = 0; i < RailMap.GetDotCount(); ++i) RailMap.GetDot(i)->occupant = nullptr;
  GameConstants = GAME_CONSTANTS();
  GlobalMap = nullptr;
  return 0;
}
