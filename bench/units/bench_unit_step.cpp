// The frame walk of a map full of units: every unit takes its command step
// (the dialog update, steering, the move with its collision tests, the dodge,
// the command step of code 130 and, at its weapon's pace, the target search).
// Maps of one density (one unit per 96 x 96 map units) hold 1,000 and 10,000
// units: a third frightened civilians that wander and rest, a third units
// driving between waypoints of their action stack, and a third armed,
// aggressive units of two hostile sides that pick targets in reach and fire
// short-lived shots; and the same map at peace. The ground is flat: the
// footprint tests find no tile of the height grid above a unit, as on open
// ground. Each frame is 16 ms of game time; every size is measured
// over the same 100 frames after the same warm-up, five times over, each time
// on a map built anew. After the table: the cost per unit per frame at 10,000
// as a ratio to its cost at 1,000 (medians of the CPU time): one run of 100
// frames at 1,000 units lasts a few tens of milliseconds, so that a single
// run is easily thrown off by other work on the machine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "bench/world/bench_map.h"
#include "engine/data/weapon.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/random.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/map/player.h"
#include "engine/units/unit.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"

namespace {

constexpr float kSpacing = 96.0f;  // one unit per kSpacing x kSpacing
constexpr int kCivilian = 1;
constexpr int kDriver = 2;
constexpr int kSoldier = 3;
constexpr int kShot = 4;
constexpr int kGun = 1;
constexpr int kTickMs = 16;
// Past the first 3000 ms of a map, before which units search no targets.
constexpr int kWarmUpTicks = 200;
constexpr int kMeasuredTicks = 100;
constexpr int kRepetitions = 5;
const int kCounts[] = {1000, 10000};

VID* NewType(int number, int spriteClass) {
  VID* v = NewWalkingVid(number, U_UNIT, spriteClass, 0.08f, 0.5f, {0, 1, 2, 3, 8});
  v->MaxHp = 100;
  v->NoDir = 8;
  for (int& f : v->ScriptFunction) f = -1;
  return v;
}

struct World : BENCH_MAP {
  World(int count, bool hostile) : BENCH_MAP(std::sqrt(float(count)) * kSpacing) {
    SetRandomState(4711);
    map.GetWeapons().resize(2);
    WEAPON& gun = map.GetWeapons()[kGun];
    gun.SetInt(0, int(U_UNIT));   // attack mask
    gun.SetInt(5, 500);           // think period
    gun.SetFloat(6, 250.0f);      // search range
    gun.SetFloat(7, 200.0f);      // fire range
    gun.SetInt(9, 1);             // burst
    gun.SetInt(10, 999999);       // ammunition
    gun.SetInt(11, 1500);         // reload
    VID* shot = NewType(kShot, B_SPRITE);
    shot->SpriteType = U_SPRITE;
    shot->Property = 0;
    shot->MoveMask = 0;
    shot->LifeTime = 200;
    VID* soldier = NewType(kSoldier, B_UNIT);
    soldier->NWeapon = kGun;
    soldier->ChildVid[ANI_FIGHT] = kShot;
    soldier->ChildVidPtr[ANI_FIGHT] = shot;
    soldier->NoChild[ANI_FIGHT] = 1;
    VID* types[] = {NewType(kCivilian, B_UNIT), NewType(kDriver, B_UNIT), soldier, shot};
    for (VID* v : types) {
      v->ResetMapData();
      map.SetVid(v->Number, v);
      map.AssignWeapon(*v);
    }
    for (VID* v : types) v->LinkVids();
    if (hostile) {
      map.GetPlayer(0)->SetRelation(1, kRelationHostile);
      map.GetPlayer(1)->SetRelation(0, kRelationHostile);
    }
    BenchLcg rng{uint32_t(count)};
    const int columns = int(std::sqrt(float(count)));
    for (int i = 0; i < count; ++i) {
      const float x = (float(i % columns) + 0.5f) * kSpacing + rng.Next(20.0f) - 10.0f;
      const float y = (float(i / columns) + 0.5f) * kSpacing + rng.Next(20.0f) - 10.0f;
      const int kind = i % 3;
      const int type = kind == 0 ? kCivilian : kind == 1 ? kDriver : kSoldier;
      SPRITE* s = map.CreateSprite(map.GetVid(type), VECTOR3(x, y, 0.0f), DIRECTION(int(rng.Next() & 255)), nullptr);
      if (kind == 0) {
        s->SetBehave(UNIT::kFrightened);
      } else if (kind == 1) {
        // Round a square of waypoints, then again from the top.
        s->PushAct(0, ACT_GOTO_STACK, 4, 0, 0);
        for (int corner = 0; corner < 4; ++corner) {
          const float dx = (corner == 1 || corner == 2) ? 150.0f : -150.0f;
          const float dy = corner < 2 ? -150.0f : 150.0f;
          s->PushAct(0, ACT_MOVE, int(std::fmin(std::fmax(x + dx, 0.0f), side)),
                     int(std::fmin(std::fmax(y + dy, 0.0f), side)), 0);
        }
      } else {
        s->SetBehave(UNIT::kAggressive | UNIT::kActive);
        s->SetSide((i / 3) % 2);
      }
    }
    for (int t = 0; t < kWarmUpTicks; ++t) Tick(kTickMs);
  }
};

void Step(benchmark::State& state, bool hostile) {
  World world(int(state.range(0)), hostile);
  for (auto _ : state) world.Tick(kTickMs);
  int moving = 0, attacking = 0;
  int cursor = 0;
  for (SPRITE* s = world.index->FirstUnit(&cursor, -1); s; s = world.index->NextUnit(&cursor)) {
    moving += s->GetSpeedXY() != 0.0f;
    attacking += s->IsCommand(CMD_ATTACK_PLACE);
  }
  state.counters["moving"] = double(moving);
  state.counters["attacking"] = double(attacking);
  state.counters["units"] = double(state.range(0));
}

void BM_UnitStep(benchmark::State& state) { Step(state, true); }
// The same map with the two sides at peace: nobody fires, so no shot is made
// or deleted; the units' own steps without the world's combat.
void BM_UnitStepAtPeace(benchmark::State& state) { Step(state, false); }

}  // namespace

int main(int argc, char** argv) {
  for (auto* b : {benchmark::RegisterBenchmark("UnitStep", BM_UnitStep),
                  benchmark::RegisterBenchmark("UnitStepAtPeace", BM_UnitStepAtPeace)}) {
    for (int n : kCounts) b->Arg(n);
    b->Iterations(kMeasuredTicks)->Repetitions(kRepetitions);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintPerSpriteRatio(reporter, "UnitStep", "units", 1000, 10000);
  PrintPerSpriteRatio(reporter, "UnitStepAtPeace", "units at peace", 1000, 10000);
  std::printf("goal: the cost per unit at 10000 at most 1.5 times the cost at 1000\n");
  benchmark::Shutdown();
  return 0;
}
