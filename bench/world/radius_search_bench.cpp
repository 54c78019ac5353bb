// FindInRadius for sprite types that are not hashed, on maps of 10,000 and
// 1,000,000 sprites that hold the same sprites around the points searched:
// one sprite per 128 x 128 map units, placed in its square of a lattice by a
// hash of the square, so that the larger map only adds sprites far away.
// Four in ten are animated (kept in the active list, so a search for their
// type walked that list), four in ten resting (a search for them walked the
// whole index), two in ten hashed. Each query asks for the nearest sprite of
// one type within 300 map units of a point in the shared part of the maps,
// and steps on to the next nearest twice, as callers do. The sizes are
// interleaved at random over the repetitions. After the table: the cost per
// query at 1,000,000 sprites as a ratio to its cost at 10,000 (medians of the
// CPU time), which stays near 1 when a search looks at the sprites near the
// point.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/script/ratio_reporter.h"
#include "bench/world/world_cache.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/world/vid.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"

namespace {

constexpr float kSpacing = 128.0f;
constexpr int kAnimated = 1;
constexpr int kResting = 2;
constexpr int kHashed = 3;
constexpr float kRadius = 300.0f;
constexpr int kPoints = 512;
// The points lie in this square, which both maps cover.
constexpr float kShared = 10000.0f;
constexpr int kRepetitions = 9;
const int kCounts[] = {10000, 1000000};

uint32_t Hash(uint32_t a, uint32_t b) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

VID* NewType(int number, uint32_t flags, uint32_t property) {
  VID* v = new VID;
  v->Number = number;
  v->Format = 1;
  v->Flags = flags;
  v->Property = property;
  v->SpriteType = U_OBJECT;
  v->SpriteClass = B_SPRITE;
  v->Layer = 3;
  v->AnimFrameCount[ANI_STAND] = 1;
  return v;
}

struct World {
  explicit World(int count) {
    const int columns = int(std::lround(std::sqrt(double(count))));
    const float side = float(columns) * kSpacing;
    GlobalMap = &map;
    VID* types[] = {NewType(kAnimated, optActive, 0), NewType(kResting, 0, 0), NewType(kHashed, 0, P_Hash)};
    for (VID* t : types) map.SetVid(t->Number, t);
    index = std::make_unique<SPRITE_COLLECTOR>(VECTOR2(side, side));
    GlobalSpriteCollector = index.get();
    for (int j = 0; j < columns; ++j)
      for (int i = 0; i < columns; ++i) {
        const uint32_t h = Hash(uint32_t(i), uint32_t(j));
        const float x = (float(i) + float(h & 1023) / 1024.0f) * kSpacing;
        const float y = (float(j) + float((h >> 10) & 1023) / 1024.0f) * kSpacing;
        const int kind = int((h >> 20) % 10);
        new SPRITE(types[kind < 4 ? 0 : kind < 8 ? 1 : 2], VECTOR3(x, y, 0.0f), 0, nullptr);
      }
    for (int k = 0; k < kPoints; ++k) {
      const uint32_t h = Hash(uint32_t(k), 977u);
      points.push_back(VECTOR2(500.0f + float(h & 0xFFFF) / 65536.0f * (kShared - 1000.0f),
                               500.0f + float(h >> 16) / 65536.0f * (kShared - 1000.0f)));
    }
  }
  ~World() {
    Use();
    index.reset();
    GlobalSpriteCollector = nullptr;
    map.DeleteAllVids();
    GlobalMap = nullptr;
  }
  void Use() {
    GlobalMap = &map;
    GlobalSpriteCollector = index.get();
  }

  MAP map;
  std::unique_ptr<SPRITE_COLLECTOR> index;
  std::vector<VECTOR2> points;
};

void Search(benchmark::State& state, int type) {
  World& w = CachedWorld<World>(int(state.range(0)));
  size_t i = 0;
  int found = 0;
  for (auto _ : state) {
    const VECTOR2& p = w.points[i++ % w.points.size()];
    SPRITE* s = nullptr;
    for (int step = 0; step < 3; ++step) {
      s = w.index->FindInRadius(type, p, kRadius, s);
      if (!s) break;
      ++found;
    }
  }
  benchmark::DoNotOptimize(found);
  state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}

void BM_Animated(benchmark::State& s) { Search(s, kAnimated); }
void BM_Resting(benchmark::State& s) { Search(s, kResting); }
void BM_Hashed(benchmark::State& s) { Search(s, kHashed); }

const char* const kNames[] = {"animated", "resting", "hashed"};

}  // namespace

int main(int argc, char** argv) {
  void (*const functions[])(benchmark::State&) = {BM_Animated, BM_Resting, BM_Hashed};
  for (int f = 0; f < 3; ++f) {
    auto* b = benchmark::RegisterBenchmark(kNames[f], functions[f]);
    for (int n : kCounts) b->Arg(n);
    b->Repetitions(kRepetitions)->ReportAggregatesOnly(false);
  }
  InitializeInterleaved(argc, argv);
  // Both maps are built before the timing starts.
  for (int n : kCounts) CachedWorld<World>(n);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-10s %14s %14s %8s   (CPU time per query, medians)\n", "type", "10000", "1000000", "ratio");
  for (const char* name : kNames) {
    const double a = reporter.Median(std::string(name) + "/10000");
    const double b = reporter.Median(std::string(name) + "/1000000");
    if (a > 0 && b > 0) std::printf("%-10s %11.0f ns %11.0f ns %8.2f\n", name, a, b, b / a);
  }
  std::printf("goal: an unhashed type (animated, resting) within 1.3 at 1000000 sprites of its cost at 10000\n");
  benchmark::Shutdown();
  return 0;
}
