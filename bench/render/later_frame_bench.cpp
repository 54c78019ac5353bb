// One map frame of 10,000 surface sprites of 50 types through GRAPH::Draw on
// the offscreen device (llvmpipe), drawn by each edition: 40 types of flat
// 32 x 32 frames (half opaque on layer 3, half blended on layer 8) and 10
// types whose frames carry a height mesh of 25 samples, at detail 3 on a
// 1024 x 768 screen. The later edition draws every sprite through its
// type's mesh and the effect's passes; its frame should stay within 1.25
// times the first edition's (the counter "ratio_to_first"). Both report the
// device's draw calls per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/gfx/offscreen_bench.h"
#include "bench/render/bench_renderer.h"
#include "engine/foundation/edition.h"
#include "engine/map/map.h"
#include "engine/world/cadr_data.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid_surface.h"
#include "platform/gfx/test_controls.h"
#include "tools/graph_check/layer_walk.h"
#include "tools/graph_check/map_scene.h"
#include "tools/vid_build/cadr_writer.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kSprites = 10000, kTypes = 50, kMeshedTypes = 10, kSide = 32;
const VECTOR2 kMapSize(2048.0f, 2048.0f);

SURFACE_FRAME_SOURCE Frame(int type, bool meshed) {
  SURFACE_FRAME_SOURCE f;
  f.width = f.height = kSide;
  const uint32_t alpha = type % 2 ? 0x80u : 0xFFu;
  f.argb.resize(size_t(kSide) * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      f.argb[size_t(y) * kSide + x] = alpha << 24 | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | uint32_t(type * 5);
  if (meshed) {
    std::vector<uint16_t> heights(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) heights[size_t(y) * kSide + x] = uint16_t((x + y) / 4 + type % 7);
    BuildHeightMesh(heights, kSide, kSide, kSide / 4, f.samples, f.indices);
  }
  return f;
}

// The map of one edition: its renderer, its types and its sprites.
struct World {
  explicit World(Edition edition) {
    SetEdition(edition);
    if (!renderer.Open(kWidth, kHeight, kMapSize)) return;
    renderer.graph->SetGraphDetail(DETAIL_LOW);
    MAP& map = renderer.map;
    std::vector<VID*> types;
    for (int t = 0; t < kTypes; ++t) {
      const bool meshed = t < kMeshedTypes;
      SURFACE_VID_SOURCE src;
      src.format = uint16_t(0x40 | (t % 2 && !meshed ? 0x2 : 0));
      src.frameWidth = src.frameHeight = kSide;
      src.meshMode = meshed ? 3 : 1;
      src.frames.push_back(Frame(t, meshed));
      const std::string file = "vid/type" + std::to_string(t + 1) + ".vid";
      std::string error;
      if (!WriteSurfaceVid(STRING(file.c_str()), src, error)) return;
      auto* v = static_cast<VID_SURFACE*>(LoadVidFile(file, t + 1, error));
      if (!v) return;
      v->ChooseLayer();
      v->ResetMapData();
      map.SetVid(t + 1, v);
      types.push_back(v);
    }
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
      seed = seed * 1103515245u + 12345u;
      return float((seed >> 8) % uint32_t(range));
    };
    for (int i = 0; i < kSprites; ++i)
      map.CreateSprite(types[size_t(i % kTypes)], VECTOR3(16 + next(kWidth - 32), 16 + next(kHeight - 32), 0.0f),
                       DIRECTION(0), nullptr);
    ready = true;
  }
  ~World() { SetEdition(Edition::First); }

  void DrawFrame() {
    GRAPH& g = *renderer.graph;
    g.PreTact();
    g.Draw(1);
    g.PostTact(0);
    plat::gfx::FinishDevice(g.GetDevice());
  }
  uint64_t DrawCalls() { return plat::gfx::GetDeviceStats(renderer.graph->GetDevice()).drawCalls; }

  benchgfx::BENCH_RENDERER renderer;
  bool ready = false;
};

constexpr int kRatioFrames = 5;

void Measure(benchmark::State& state, Edition edition) {
  // The first edition's frame time, measured first with its own world.
  double firstSeconds = 0;
  if (edition == Edition::Later) {
    World first(Edition::First);
    if (!first.ready) {
      state.SkipWithError("no renderer");
      return;
    }
    firstSeconds = benchgfx::SecondsPerFrame([&first] { first.DrawFrame(); }, kRatioFrames);
  }
  World w(edition);
  if (!w.ready) {
    state.SkipWithError("no renderer");
    return;
  }
  w.DrawFrame();
  const uint64_t before = w.DrawCalls();
  w.DrawFrame();
  const double calls = double(w.DrawCalls() - before);
  for (auto _ : state) w.DrawFrame();
  state.counters["sprites"] = double(DrawnTotal);
  state.counters["draw_calls"] = calls;
  if (edition == Edition::Later)
    state.counters["ratio_to_first"] =
        benchgfx::SecondsPerFrame([&w] { w.DrawFrame(); }, kRatioFrames) / firstSeconds;
}

void FirstEditionFrame(benchmark::State& state) { Measure(state, Edition::First); }
BENCHMARK(FirstEditionFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void LaterEditionFrame(benchmark::State& state) { Measure(state, Edition::Later); }
BENCHMARK(LaterEditionFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
