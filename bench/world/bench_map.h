// What the frame-walk benchmarks share: a fixed generator that places the
// same map every run, a map with its spatial index that is the global one
// while it lives and steps by frames, and the ratio line printed after the
// table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "bench/script/ratio_reporter.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"

struct BenchLcg {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  float Next(float range) { return float(Next()) / float(1u << 24) * range; }
};

// A walking sprite type of the benchmarks: 24 x 16 x 20, instant
// acceleration, unlimited life, stepped every frame, four frames of 100 ms in
// each of the animations given.
inline VID* NewWalkingVid(int number, int spriteType, int spriteClass, float speed, float rotationPeriod,
                          std::initializer_list<int> animations) {
  auto* v = new VID;
  v->Number = number;
  v->Format = 1;
  v->Flags = optActive;
  v->Property = P_Hash;
  v->SpriteType = spriteType;
  v->SpriteClass = spriteClass;
  v->Layer = 3;
  v->Moves = 1;
  v->MoveMask = 1;
  v->SizeXYZ = VECTOR3(24.0f, 16.0f, 20.0f);
  v->MaxSpeed[0] = v->MaxSpeed[1] = speed;
  v->Acceleration[0] = v->Acceleration[1] = 999999.0f;
  v->RotationPeriod = rotationPeriod;
  v->LifeTime = kUnlimitedLife;
  v->NeedsStep = 1;
  for (int a : animations) {
    v->NoFrame[a] = v->AnimFrameCount[a] = 4;
    v->FrameSpeed[a] = 100;
  }
  return v;
}

// A square map of the side with its index; the clock starts at 10 as after a
// map load.
struct BENCH_MAP {
  explicit BENCH_MAP(float side) : side(side) {
    InitSinCosTables();
    GlobalMap = &map;
    map.SetSize(VECTOR2(side, side));
    index = std::make_unique<SPRITE_COLLECTOR>(VECTOR2(side, side));
    GlobalSpriteCollector = index.get();
    GameClock = PreviousGameClock = 10;
  }
  ~BENCH_MAP() {
    Use();
    index.reset();
    GlobalSpriteCollector = nullptr;
    map.DeleteAllVids();
    GlobalMap = nullptr;
  }
  BENCH_MAP(const BENCH_MAP&) = delete;
  BENCH_MAP& operator=(const BENCH_MAP&) = delete;
  // One frame of the running map: every active sprite takes its step.
  void Tick(int ms) {
    PreviousGameClock = GameClock;
    GameClock += ms;
    index->StepActiveSprites(true);
    clock = GameClock;
    previousClock = PreviousGameClock;
  }
  // Makes this map, its index and its clock the global ones again, for a
  // benchmark that takes turns between two maps.
  void Use() {
    GlobalMap = &map;
    GlobalSpriteCollector = index.get();
    GameClock = clock;
    PreviousGameClock = previousClock;
  }

  float side;
  int32_t clock = 10;
  int32_t previousClock = 10;
  MAP map;
  std::unique_ptr<SPRITE_COLLECTOR> index;
};

// "ticks per second" at both sizes and the cost per sprite at the large size
// as a ratio to its cost at the small one; `what` names the sprites counted
// ("sprites", "units").
inline void PrintPerSpriteRatio(const RatioReporter& reporter, const std::string& name, const char* what, int small,
                                int large) {
  const double a = reporter.Median(name + "/" + std::to_string(small));
  const double b = reporter.Median(name + "/" + std::to_string(large));
  if (a <= 0 || b <= 0) return;
  std::printf("\nticks per second (CPU time): %.1f at %d %s, %.1f at %d %s\n", 1e9 / a, small, what, 1e9 / b, large,
              what);
  std::printf("cost per one of %d %s / cost per one of %d: %.2f\n", large, what, small, (b / large) / (a / small));
}
