// Releasing a map of units, as every map load and the exit do: the spatial
// index destroys its sprites, and each unit that goes tells the sprites that
// may hold it. Maps of one density (one unit per 96 x 96 map units) hold
// 1,000 and 16,000 units of four sides: a third attack a unit nearby (their
// goal holds it), a third keep a line that follows a unit nearby in their
// action stacks, a third name nobody. Each repetition builds its map anew
// (not timed) and times the release alone; the sizes are interleaved at
// random. After the table: the release of 16,000 units as a ratio to 16
// times the release of 1,000 (medians of the CPU time), which stays near 1
// when the cost grows with the units and the references to them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/script/ratio_reporter.h"
#include "bench/world/bench_map.h"
#include "engine/foundation/random.h"
#include "engine/map/map.h"
#include "engine/world/vid.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"

namespace {

constexpr float kSpacing = 96.0f;
constexpr int kUnitType = 1;
constexpr int kSides = 4;
constexpr int kRepetitions = 15;
const int kCounts[] = {1000, 16000};

struct UnitMap : BENCH_MAP {
  explicit UnitMap(int count) : BENCH_MAP(std::sqrt(float(count)) * kSpacing) {
    SetRandomState(4711);
    VID* type = NewWalkingVid(kUnitType, U_UNIT, B_UNIT, 0.0f, 0.5f, {0});
    type->ResetMapData();
    for (int& f : type->ScriptFunction) f = -1;
    map.SetVid(kUnitType, type);
    BenchLcg rng{uint32_t(count)};
    const int columns = int(std::sqrt(float(count)));
    std::vector<SPRITE*> units;
    for (int i = 0; i < count; ++i) {
      SPRITE_CREATE_PARAMS& record = SpriteCreateRecord();
      record.side = i % kSides;
      SpriteCreateParams = &record;
      const float x = (float(i % columns) + 0.5f) * kSpacing, y = (float(i / columns) + 0.5f) * kSpacing;
      if (SPRITE* u = map.CreateSprite(type, VECTOR3(x, y, 0.0f), DIRECTION(0), nullptr)) units.push_back(u);
      record = SPRITE_CREATE_PARAMS();
    }
    for (size_t i = 0; i < units.size(); ++i) {
      // A neighbour a few places on in the row.
      SPRITE* other = units[(i + 1 + rng.Next() % 5) % units.size()];
      if (i % 3 == 0) units[i]->SetCommand(CMD_ATTACK, other);
      if (i % 3 == 1) units[i]->PushAct(1, ACT_FOLLOW, other->GetId(), 0, 0);
    }
  }
};

void BM_ReleaseUnits(benchmark::State& state) {
  for (auto _ : state) {
    UnitMap world(int(state.range(0)));
    const auto wall = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    world.index.reset();
    GlobalSpriteCollector = nullptr;
    const double cpuSeconds = CpuSeconds() - cpu;
    state.SetIterationTime(cpuSeconds);
    state.counters["cpu_ms"] = cpuSeconds * 1e3;
    state.counters["wall_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
  }
  state.counters["units"] = double(state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark("ReleaseUnits", BM_ReleaseUnits);
  for (int n : kCounts) b->Arg(n);
  b->Iterations(1)->Repetitions(kRepetitions)->UseManualTime()->Unit(benchmark::kMillisecond);
  InitializeInterleaved(argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double small = reporter.MedianCounter("ReleaseUnits/1000", "cpu_ms");
  const double large = reporter.MedianCounter("ReleaseUnits/16000", "cpu_ms");
  if (small > 0 && large > 0) {
    std::printf("\nreleasing 1000 units: %.2f ms, 16000 units: %.2f ms (medians of the CPU time)\n", small, large);
    std::printf("releasing 16000 / (16 x releasing 1000): %.2f (goal: at most 2)\n", large / (16.0 * small));
  }
  benchmark::Shutdown();
  return 0;
}
