// One frame's layer drawing of a 1024 x 768 view on maps of one density (one
// sprite per 128 x 128 map units) holding 1,000 and 100,000 sprites, with
// sprite types that only count their draws. The drawing follows the cells
// the view can touch, not the map: after the table the cost per frame at
// 100,000 is printed as a ratio to its cost at 1,000 (CPU time); the view
// scrolls over the same part of the map at both sizes.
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

constexpr float kSpacing = 128.0f;
constexpr float kViewW = 1024.0f;
constexpr float kViewH = 768.0f;
constexpr int kViews = 64;
constexpr float kScroll = 48.0f;
constexpr float kFirst = 512.0f;  // the views' corners stay within [kFirst, kLast]
constexpr float kLast = 2200.0f;
const int kCounts[] = {1000, 100000};

struct Lcg {
  uint32_t state;
  float Next(float range) {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1u << 24) * range;
  }
};

// A sprite type that counts the draws asked of it.
class CountingVid : public VID {
 public:
  void Draw(SPRITE*) override { ++draws; }
  long draws = 0;
};

struct World {
  explicit World(int count) : side(std::sqrt(float(count)) * kSpacing) {
    GlobalMap = &map;
    // Ground, objects and units in three layers, as a map holds them.
    const int layers[] = {1, 3, 5};
    for (int i = 0; i < 3; ++i) {
      auto* v = new CountingVid;
      v->Number = i + 1;
      v->Format = 1;
      v->Flags = 0;
      v->Property = i == 0 ? P_Hash : 0;
      v->SpriteClass = B_SPRITE;
      v->Layer = layers[i];
      v->AnimFrameCount[ANI_STAND] = 1;
      map.SetVid(i + 1, v);
      types.push_back(v);
    }
    index = std::make_unique<SPRITE_COLLECTOR>(VECTOR2(side, side));
    GlobalSpriteCollector = index.get();
    Lcg rng{4321};
    for (int i = 0; i < count; ++i)
      new SPRITE(types[size_t(i % 3)], VECTOR3(rng.Next(side), rng.Next(side), 0.0f), 0, nullptr);
    // The same views at both sizes, far enough inside the smaller map that
    // the cells the view can touch (its margin included) are never cut off
    // by an edge.
    VECTOR2 corner(kFirst, kFirst);
    for (int i = 0; i < kViews; ++i) {
      corner.x += kScroll;
      if (corner.x > kLast) corner = VECTOR2(kFirst, corner.y + kViewH / 2);
      if (corner.y > kLast) corner.y = kFirst;
      views.push_back(corner);
    }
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
  long Draws() const {
    long n = 0;
    for (const CountingVid* v : types) n += v->draws;
    return n;
  }

  float side;
  MAP map;
  std::vector<CountingVid*> types;
  std::unique_ptr<SPRITE_COLLECTOR> index;
  std::vector<VECTOR2> views;
};

World& WorldOf(int count) { return CachedWorld<World>(count); }

// Every draw layer of one view, as the frame asks for them.
void BM_DrawView(benchmark::State& state) {
  World& w = WorldOf(int(state.range(0)));
  size_t i = 0;
  const long before = w.Draws();
  for (auto _ : state) {
    const VECTOR2& a = w.views[i++ % w.views.size()];
    const VECTOR2 b = a + VECTOR2(kViewW, kViewH);
    for (int layer = 0; layer < kCellLayers; ++layer) w.index->DrawLayer(layer, a, b);
  }
  state.counters["draws_per_frame"] = double(w.Draws() - before) / double(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  auto* b = benchmark::RegisterBenchmark("draw_view", BM_DrawView);
  for (int n : kCounts) b->Arg(n);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double base = reporter.Median("draw_view/1000");
  if (base > 0)
    std::printf("\n%-16s %12.2f   (cost per frame at 100000 / cost at 1000, CPU time)\n", "draw_view",
                reporter.Median("draw_view/100000") / base);
  benchmark::Shutdown();
  return 0;
}
