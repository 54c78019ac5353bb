// The spatial index on maps of one density (one sprite per 128 x 128 map
// units) holding 1,000, 10,000 and 100,000 sprites: box walks over a
// 1024 x 768 view that scrolls across the map, Find and FindInRadius around
// points in that view, and sprites in view leaving and entering the index
// again or moving. Seven in ten sprites are
// static hashed objects, three in ten animated ones kept in the active list.
// A query follows the sprites around it, not all sprites: after the table the
// cost per operation at 10,000 and 100,000 is printed as a ratio to its cost
// at 1,000 (CPU time), where the same work is done on a small map.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/script/ratio_reporter.h"
#include "bench/world/world_cache.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"

namespace {

constexpr float kSpacing = 128.0f;  // one sprite per kSpacing x kSpacing
constexpr float kViewW = 1024.0f;
constexpr float kViewH = 768.0f;
constexpr int kStatic = 1;
constexpr int kAnimated = 2;
constexpr int kPoints = 256;
constexpr float kScroll = 24.0f;  // map units the view moves per step
const int kCounts[] = {1000, 10000, 100000};

// A small generator of its own, so that every run places the same map.
struct Lcg {
  uint32_t state;
  float Next(float range) {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24) * range;
  }
};

struct World {
  explicit World(int count) : side(std::sqrt(float(count)) * kSpacing) {
    GlobalMap = &map;
    VID* still = new VID;
    still->Number = kStatic;
    still->Format = 1;
    still->Flags = 0;
    still->Property = P_Hash;
    still->SpriteType = U_OBJECT;
    still->SpriteClass = B_SPRITE;
    still->Layer = 3;
    still->AnimFrameCount[ANI_STAND] = 1;
    VID* animated = new VID(*still);
    animated->Number = kAnimated;
    animated->Property = 0;
    animated->Flags = optActive;
    animated->AnimFrameCount[ANI_STAND] = 8;
    map.SetVid(kStatic, still);
    map.SetVid(kAnimated, animated);
    index = std::make_unique<SPRITE_COLLECTOR>(VECTOR2(side, side));
    GlobalSpriteCollector = index.get();
    Lcg rng{12345};
    for (int i = 0; i < count; ++i) {
      VID* v = i % 10 < 7 ? still : animated;
      sprites.push_back(new SPRITE(v, VECTOR3(rng.Next(side), rng.Next(side), 0.0f), 0, nullptr));
    }
    // The view scrolls across the map as a player moves it, row after row,
    // wholly on the map at every size; the queries fall near its centre (a
    // pick under the mouse, a search around a unit on screen). The sprites
    // that move or re-enter the index are those in view.
    VECTOR2 centre(kViewW / 2, kViewH / 2);
    for (int i = 0; i < kPoints; ++i) {
      centre.x += kScroll;
      if (centre.x > side - kViewW / 2) centre = VECTOR2(kViewW / 2, centre.y + kViewH / 2);
      if (centre.y > side - kViewH / 2) centre.y = kViewH / 2;
      views.push_back(centre);
      points.push_back(centre + VECTOR2(rng.Next(kViewW) - kViewW / 2, rng.Next(kViewH) - kViewH / 2) * 0.5f);
      std::vector<SPRITE*> seen;
      for (SPRITE* s = index->FirstInBox(centre.x - kViewW / 2, centre.y - kViewH / 2, centre.x + kViewW / 2,
                                         centre.y + kViewH / 2);
           s; s = index->NextInBox())
        seen.push_back(s);
      inView.push_back(seen);
    }
  }
  // The k-th sprite in view at step i.
  SPRITE* InView(size_t i, size_t k) {
    const std::vector<SPRITE*>& v = inView[i % inView.size()];
    return v[k % v.size()];
  }
  ~World() {
    Use();
    index.reset();
    GlobalSpriteCollector = nullptr;
    GlobalMap = nullptr;
  }
  void Use() {
    GlobalMap = &map;
    GlobalSpriteCollector = index.get();
  }

  float side;
  MAP map;
  std::unique_ptr<SPRITE_COLLECTOR> index;
  std::vector<SPRITE*> sprites;
  std::vector<VECTOR2> views;
  std::vector<VECTOR2> points;
  std::vector<std::vector<SPRITE*>> inView;
};

World& WorldOf(int count) { return CachedWorld<World>(count); }

void BM_BoxWalk(benchmark::State& state) {
  World& w = WorldOf(int(state.range(0)));
  size_t i = 0;
  int seen = 0;
  for (auto _ : state) {
    const VECTOR2& c = w.views[i++ % w.views.size()];
    for (SPRITE* s = w.index->FirstInBox(c.x - kViewW / 2, c.y - kViewH / 2, c.x + kViewW / 2, c.y + kViewH / 2); s;
         s = w.index->NextInBox())
      ++seen;
  }
  benchmark::DoNotOptimize(seen);
}

void BM_Find(benchmark::State& state) {
  World& w = WorldOf(int(state.range(0)));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(w.index->Find(kStatic, w.points[i++ % w.points.size()], nullptr));
}

void BM_FindInRadius(benchmark::State& state) {
  World& w = WorldOf(int(state.range(0)));
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(w.index->FindInRadius(kStatic, w.points[i++ % w.points.size()], 300.0f, nullptr));
}

// A sprite leaves the index and enters it again, as around a change of its
// type or scale.
void BM_RemoveInsert(benchmark::State& state) {
  World& w = WorldOf(int(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    SPRITE* s = w.InView(i / 8, i);
    ++i;
    w.index->Remove(s);
    w.index->Insert(s);
  }
  w.index->CompactFlag80List();
}

void BM_Move(benchmark::State& state) {
  World& w = WorldOf(int(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    SPRITE* s = w.InView(i / 8, i);
    ++i;
    // Far enough to change cells now and then, and back.
    VECTOR3 away = s->coor + VECTOR3(90.0f, 60.0f, 0.0f);
    VECTOR3 home = s->coor;
    w.index->Move(s, away);
    s->coor = away;
    w.index->Move(s, home);
    s->coor = home;
  }
}

const char* const kNames[] = {"box_walk", "find", "find_in_radius", "remove_insert", "move"};

}  // namespace

int main(int argc, char** argv) {
  void (*const functions[])(benchmark::State&) = {BM_BoxWalk, BM_Find, BM_FindInRadius, BM_RemoveInsert, BM_Move};
  for (int f = 0; f < 5; ++f) {
    auto* b = benchmark::RegisterBenchmark(kNames[f], functions[f]);
    for (int n : kCounts) b->Arg(n);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-16s %12s %12s   (cost per operation / cost at 1000, CPU time)\n", "operation", "10000", "100000");
  for (const char* name : kNames) {
    const double base = reporter.Median(std::string(name) + "/1000");
    if (base <= 0) continue;
    std::printf("%-16s %12.2f %12.2f\n", name, reporter.Median(std::string(name) + "/10000") / base,
                reporter.Median(std::string(name) + "/100000") / base);
  }
  benchmark::Shutdown();
  return 0;
}
