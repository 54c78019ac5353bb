// Making sprites on a map with regions: 10,000 sprites of types that no
// region lists as a source (trees, rocks and bushes, spread over the map) are
// made through the map's factory and deleted again, on a map with 200
// regions of six source pairs each and on the same map without regions.
// Types without the conversion mark never ask the regions, so the regions
// should cost next to nothing. After the table: the time with regions as a
// ratio to the time without (CPU time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/world/bench_map.h"
#include "engine/map/map.h"
#include "engine/units/region.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"

namespace {

constexpr int kSprites = 10000;
constexpr float kSide = 9600.0f;
constexpr int kRegionType = 1;
constexpr int kFirstPlantType = 2;
constexpr int kPlantTypes = 3;
constexpr int kFirstSourceType = 10;  // listed by the regions, never made here
constexpr int kSourceTypes = 12;

// A standing type of the benchmarks (no speed), in the draw layer given.
VID* NewPlainVid(int number, int spriteClass, uint32_t spriteType, int layer) {
  VID* v = NewWalkingVid(number, int(spriteType), spriteClass, 0.0f, 0.0f, {ANI_STAND});
  v->Layer = layer;
  v->Moves = 0;
  for (int& f : v->ScriptFunction) f = -1;
  return v;
}

struct World : BENCH_MAP {
  explicit World(int regions) : BENCH_MAP(kSide) {
    std::vector<VID*> types = {NewPlainVid(kRegionType, B_REGION, U_REGION, REGION::kRegionLayer)};
    for (int i = 0; i < kPlantTypes; ++i) types.push_back(NewPlainVid(kFirstPlantType + i, B_OBJECT, U_OBJECT, 3));
    for (int i = 0; i < kSourceTypes; ++i) types.push_back(NewPlainVid(kFirstSourceType + i, B_OBJECT, U_OBJECT, 3));
    for (VID* v : types) {
      v->ResetMapData();
      map.SetVid(v->Number, v);
      map.AssignWeapon(*v);
    }
    BenchLcg lcg{99};
    for (int r = 0; r < regions; ++r) {
      VECTOR3 at(lcg.Next(kSide), lcg.Next(kSide), 1000.0f);
      auto* region = static_cast<REGION*>(map.CreateSprite(map.GetVid(kRegionType), at, DIRECTION(0), nullptr));
      region->SetSize(400.0f, 300.0f);
      for (int p = 0; p < REGION::kPairs; ++p) {
        region->sourceVids[p] = map.GetVid(kFirstSourceType + (r + 2 * p) % kSourceTypes);
        region->convertVids[p] = map.GetVid(kFirstSourceType + (r + 2 * p + 1) % kSourceTypes);
        region->sourceVids[p]->Flags |= VF_REGION_CONVERSION;
      }
    }
    for (int i = 0; i < kSprites; ++i) places.push_back(VECTOR3(lcg.Next(kSide), lcg.Next(kSide), 0.0f));
  }
  std::vector<VECTOR3> places;
};

void BM_MakeSprites(benchmark::State& state) {
  World world(int(state.range(0)));
  std::vector<SPRITE*> made(kSprites);
  for (auto _ : state) {
    for (int i = 0; i < kSprites; ++i)
      made[size_t(i)] = world.map.CreateSprite(world.map.GetVid(kFirstPlantType + i % kPlantTypes),
                                               world.places[size_t(i)], DIRECTION(i & 255), nullptr);
    for (SPRITE* s : made) s->Delete();
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
}

}  // namespace

int main(int argc, char** argv) {
  // Repeated, so that the ratio compares medians on a machine busy with
  // other work.
  benchmark::RegisterBenchmark("MakeSprites", BM_MakeSprites)
      ->Arg(0)
      ->Arg(200)
      ->Repetitions(9)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double without = reporter.Median("MakeSprites/0");
  const double with = reporter.Median("MakeSprites/200");
  if (without > 0 && with > 0)
    std::printf("\n10000 sprites with 200 regions / without regions: %.3f (goal: at most 1.1)\n", with / without);
  benchmark::Shutdown();
  return 0;
}
