// The animated buildings' path of the height grid: buildings whose type marks
// its height in the grid (63 points over a 64 x 48 footprint, 32 units high)
// and whose stand animation turns four frames of 100 ms, so that every frame
// change takes the building's marks out of the grid and puts them back, in
// the frame walk of a running map. Maps of 2,500 buildings, standing apart
// (one per 96 x 96 units) and in overlapping pairs (the second of each pair
// 24 units beside the first, whose marks it shares); each tick is 16 ms of
// game time, every map is measured over the same 400 ticks after a warm-up
// past the first two seconds (in which a new building marks the grid anew
// at every step). After the table: the cost of a tick at each shape (CPU time), and
// the overlapping pairs' cost against the buildings apart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/world/bench_map.h"
#include "engine/map/map.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"

namespace {

constexpr int kBuilding = 1;
constexpr int kBuildings = 2500;
constexpr float kSpacing = 96.0f;
constexpr float kPairOffset = 24.0f;
constexpr int kTickMs = 16;
constexpr int kWarmUpTicks = 150;
constexpr int kMeasuredTicks = 400;

// A building type whose every frame marks 63 points, 32 units high.
VID* NewBuildingVid() {
  auto* v = new VID;
  v->Number = kBuilding;
  v->Format = 1;
  v->Flags = optActive;
  v->Property = P_Hash | P_BuildVidZToGridZ;
  v->SpriteType = U_OBJECT;
  v->SpriteClass = B_SPRITE;
  v->Layer = 3;
  v->SizeXYZ = VECTOR3(64.0f, 48.0f, 32.0f);
  v->LifeTime = kUnlimitedLife;
  v->NeedsStep = 1;
  v->NoFrame[ANI_STAND] = v->AnimFrameCount[ANI_STAND] = 4;
  v->FrameSpeed[ANI_STAND] = 100;
  std::vector<VECTOR3> points;
  for (float y = -24.0f; y <= 24.0f; y += 8.0f)
    for (float x = -32.0f; x <= 32.0f; x += 8.0f) points.emplace_back(x, y, 32.0f);
  v->GridPointCount = int(points.size());
  v->GridPoints = new VECTOR3[points.size()];
  std::copy(points.begin(), points.end(), v->GridPoints);
  v->ResetMapData();
  return v;
}

struct World : BENCH_MAP {
  explicit World(bool pairs) : BENCH_MAP(std::sqrt(float(kBuildings)) * kSpacing) {
    VID* building = NewBuildingVid();
    map.SetVid(kBuilding, building);
    map.CreateGridZ();
    const int sites = pairs ? kBuildings / 2 : kBuildings;
    const int columns = int(std::ceil(std::sqrt(float(sites))));
    for (int i = 0; i < sites; ++i) {
      const VECTOR3 at((float(i % columns) + 0.5f) * kSpacing, (float(i / columns) + 0.5f) * kSpacing, 0.0f);
      for (int k = 0; k < (pairs ? 2 : 1); ++k)
        map.CreateSprite(building, at + VECTOR3(kPairOffset * float(k), 0.0f, 0.0f), DIRECTION(0), nullptr);
    }
    for (int t = 0; t < kWarmUpTicks; ++t) Tick(kTickMs);
  }
};

void BM_Tick(benchmark::State& state, bool pairs) {
  World world(pairs);
  for (auto _ : state) world.Tick(kTickMs);
  state.counters["buildings"] = double(kBuildings);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Apart", [](benchmark::State& s) { BM_Tick(s, false); })
      ->Iterations(kMeasuredTicks)
      ->Repetitions(7);
  benchmark::RegisterBenchmark("OverlappingPairs", [](benchmark::State& s) { BM_Tick(s, true); })
      ->Iterations(kMeasuredTicks)
      ->Repetitions(7);
  InitializeInterleaved(argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double apart = reporter.Median("Apart"), pairs = reporter.Median("OverlappingPairs");
  std::printf("\nmedian CPU time of a tick of %d animated buildings: apart %.1f us, in overlapping pairs %.1f us\n",
              kBuildings, apart / 1e3, pairs / 1e3);
  if (apart > 0) std::printf("overlapping pairs / apart: %.2f\n", pairs / apart);
  benchmark::Shutdown();
  return 0;
}
