// Runs arbitrary action lines against a small world: each record of the
// input either sends a line to a sprite's Action (as a script does) or pushes
// it on one of the sprite's stacks, and every few records the clock moves
// on and every active sprite takes its step. Lines may name sprites by id,
// types by number, any stack or side, and may delete any sprite, the acting
// one included. With bit 1 of the first byte, one type's values stand at the
// ends of int, as a sprite type's file may give them. Nothing may crash,
// overflow, read freed memory or hang.
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine/data/weapon.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "fuzz/world/fuzz_world.h"

namespace {

// A map whose action variables, quests and events answer from the input.
class FuzzMap : public MAP {
 public:
  int GetScriptActionVar(int n) override { return n & 1; }
  int CallScriptEvent(int, SPRITE*, int32_t, int32_t) override { return events++ % 3 == 0; }
  int CallScriptEventInt(int, SPRITE*, int32_t, int32_t) override { return 0; }
  int IsNetworkGame() const override { return network; }
  int events = 0;
  int network = 0;
};

constexpr size_t kRecordSize = 18;
constexpr int kMaxRecords = 96;
constexpr int kTypes = 6;

// A variable: as given, or (by its selector bits) a live sprite's id or a
// type number, which reach the paths behind the checks.
int32_t Variable(const uint8_t* p, uint8_t selector, const std::vector<int32_t>& ids) {
  int32_t raw = ReadFuzzInt(p);
  switch (selector & 3) {
    case 1:
      return ids.empty() ? raw : ids[uint32_t(raw) % ids.size()];
    case 2:
      return 1 + int(uint32_t(raw) % kTypes);
    default:
      return selector & 4 ? raw % 1024 : raw;
  }
}

void MakeTypes(MAP& map, bool extreme) {
  // One weapon record with a looping curve whose last time points are equal.
  WEAPON w;
  w.SetInt(23, 300);
  const float times[8] = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f, 1.0f};
  for (int i = 0; i < 8; ++i) {
    w.SetFloat(24 + i, times[i]);
    w.speed[i] = 0.01f * float(i);
  }
  w.SetFloat(3, 10.0f);
  map.GetWeapons().push_back(w);
  for (int n = 1; n <= kTypes; ++n) {
    VID* v = AddFuzzVid(map, n, n == 5 ? B_BUILDED_TERRAIN : B_SPRITE);
    v->Flags = optActive | (n & 1 ? VF_SYNC : 0) | (n == 4 ? VF_WEAPON_CURVE : 0);
    v->SpriteType = n == 3 ? U_UNIT : U_OBJECT;
    v->Property = (n == 2 ? P_Hash | P_RadialDamage : 0) | (n == 6 ? P_Track : 0);
    v->MaxHp = n * 10;
    v->LifeTime = n == 4 ? 500 : kUnlimitedLife;
    v->NeedsStep = n >= 4;
    v->DeathRange = 40.0f;
    v->DeathDamageMinMax[0] = 5;
    v->DeathDamageMinMax[1] = n == 2 ? 15 : 0;
    v->DeathPush = 2.0f;
    v->MaxSpeed[0] = v->MaxSpeed[1] = 0.05f * float(n);
    for (int a = 0; a < ANI_COUNT; ++a) {
      v->NoFrame[a] = v->AnimFrameCount[a] = 1 + a % 3;
      v->AnimFirstFrame[a] = 0;
      v->FrameSpeed[a] = 10 * n;
    }
    if (extreme && n == 2) {
      v->MaxHp = INT32_MAX;
      v->LifeTime = INT32_MAX - 1;
      v->DeathDamageMinMax[0] = INT32_MIN;
      v->DeathDamageMinMax[1] = INT32_MAX;
      v->Acceleration[0] = 1e10f;
      v->Acceleration[1] = -1e10f;
      v->Property |= P_MoveWithAnyDirection;
      v->NeedsStep = 1;
    }
    v->ResetMapData();
    map.AssignWeapon(*v);
  }
  map.GetVid(3)->LinkVidPtr = map.GetVid(6);
  map.GetVid(1)->ChildVidPtr[ANI_DEATH] = map.GetVid(2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitSinCosTables();
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  FuzzMap map;
  map.network = data[0] & 1;
  MakeTypes(map, data[0] & 2);
  GlobalMap = &map;
  auto* index = new SPRITE_COLLECTOR(VECTOR2(2048.0f, 2048.0f));
  GlobalSpriteCollector = index;
  GameClock = PreviousGameClock = 10;
  for (int n = 0; n < 8; ++n)
    map.CreateSprite(map.GetVid(1 + n % kTypes), VECTOR3(100.0f + 60.0f * float(n), 300.0f, 0.0f), 0, nullptr);

  std::vector<int32_t> ids;
  std::set<int32_t> seen;
  int records = 0;
  for (size_t at = 1; at + kRecordSize <= size && records < kMaxRecords; at += kRecordSize, ++records) {
    const uint8_t* r = data + at;
    // The live sprites of the moment, by id: a line may have deleted any.
    ids.clear();
    int cursor = 0;
    for (SPRITE* s = index->FirstFlagged(&cursor); s; s = index->NextFlagged(&cursor)) ids.push_back(s->GetId());
    seen.insert(ids.begin(), ids.end());
    if (ids.empty()) break;
    SPRITE* s = SpriteFromId(ids[r[0] % ids.size()]);
    int32_t code = int32_t(r[2]) | (int32_t(r[3] & 0x1F) << 8);
    int32_t v1 = Variable(r + 4, r[1], ids);
    int32_t v2 = Variable(r + 8, uint8_t(r[1] >> 3), ids);
    int32_t v3 = Variable(r + 12, uint8_t(r[1] >> 5), ids);
    if (r[16] & 0x80) {
      // A line on a stack, worked by the sprite's own step; numbers outside
      // the four stacks are refused there.
      s->PushAct((r[16] & 7) - 2, code, v1, v2, v3);
    } else {
      s->Action(code, v1, v2, v3);
    }
    if (r[17] & 1) {
      PreviousGameClock = GameClock;
      GameClock += 1 + r[17];
      index->StepActiveSprites(!(r[17] & 2));
    }
  }
  delete index;  // destroys the sprites it holds
  GlobalSpriteCollector = nullptr;
  // A hidden sprite (action 132) has left the index; its holder in a map is
  // the editor. Here the run frees what is left, so that no id outlives it.
  for (int32_t id : seen)
    if (SPRITE* s = SpriteFromId(id)) delete s;
  GlobalMap = nullptr;
  return 0;
}
