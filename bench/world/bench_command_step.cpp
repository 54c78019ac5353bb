// The frame walk of a running map: every active sprite takes its command step
// (motion with collision tests, the frame gate, animation ends with stack
// lines) once per tick. Maps of one density (one sprite per 96 x 96 map units)
// hold 1,000 and 10,000 sprites that walk in all directions, run into each
// other, stop, and start again from a loop of stack lines. Each tick is 16 ms
// of game time; every size is measured over the same 300 ticks after the
// same warm-up. After the table: ticks per second at each size, and the cost
// per sprite at 10,000 as a ratio to its cost at 1,000 (CPU time), where the
// same work is done on a small map.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/world/bench_map.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"

namespace {

constexpr float kSpacing = 96.0f;  // one sprite per kSpacing x kSpacing
constexpr int kWalker = 1;
constexpr int kTickMs = 16;
constexpr int kWarmUpTicks = 120;
// Every size runs the same stretch of game time, so that the sprites are in
// the same state of their walks.
constexpr int kMeasuredTicks = 300;
const int kCounts[] = {1000, 10000};

struct World : BENCH_MAP {
  explicit World(int count) : BENCH_MAP(std::sqrt(float(count)) * kSpacing) {
    VID* walker = NewWalkingVid(kWalker, U_OBJECT, B_SPRITE, 0.1f, 999999.0f, {0, 1, 2, 3});
    walker->ResetMapData();
    map.SetVid(kWalker, walker);
    BenchLcg rng{uint32_t(count)};
    int columns = int(std::sqrt(float(count)));
    for (int i = 0; i < count; ++i) {
      float x = (float(i % columns) + 0.5f) * kSpacing + rng.Next(20.0f) - 10.0f;
      float y = (float(i / columns) + 0.5f) * kSpacing + rng.Next(20.0f) - 10.0f;
      SPRITE* s = map.CreateSprite(walker, VECTOR3(x, y, 0.0f), DIRECTION(int(rng.Next() & 255)), nullptr);
      // The loop of stack lines, taken one per animation end from the top:
      // face a way, walk, and so on round the four ways, then back to the
      // top. A sprite that ran into another walks off another way.
      int d = int(rng.Next() & 255);
      s->PushAct(0, ACT_GOTO_STACK, 8, 0, 0);
      for (int turn : {192, 64, 128, 0}) {
        s->PushAct(0, 110, 100, 0, 0);
        s->PushAct(0, 60, (d + turn) & 255, 0, 0);
      }
      s->Action(110, 100, 0, 0);
    }
    for (int t = 0; t < kWarmUpTicks; ++t) Tick(kTickMs);
  }
};

void BM_CommandStep(benchmark::State& state) {
  World world(int(state.range(0)));
  for (auto _ : state) world.Tick(kTickMs);
  int moving = 0;
  int cursor = 0;
  for (SPRITE* s = world.index->FirstFlagged(&cursor); s; s = world.index->NextFlagged(&cursor))
    moving += s->GetSpeedXY() != 0.0f;
  state.counters["moving"] = double(moving);
  state.counters["sprites"] = double(state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
  auto* b = benchmark::RegisterBenchmark("CommandStep", BM_CommandStep);
  for (int n : kCounts) b->Arg(n);
  b->Iterations(kMeasuredTicks);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintPerSpriteRatio(reporter, "CommandStep", "sprites", 1000, 10000);
  benchmark::Shutdown();
  return 0;
}
