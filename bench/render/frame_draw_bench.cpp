// A map frame through GRAPH::Draw on the offscreen device (llvmpipe):
// 10,000 surface sprites of 32 x 32 pixels, half opaque on layer 3, half
// blended (alpha) on layer 8, scattered over a 1024 x 768 screen at the
// default detail level (the scene drawn into the frame target and copied to
// the screen through the gamma), against CopyBaseline: the same number of
// pixels (10,000 x 32 x 32) drawn as full-screen copies of a texture, half
// of them blended, in 14 draw calls. The frame should stay within 3 times
// the baseline (the counter "ratio_to_copy").
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/gfx/offscreen_bench.h"
#include "bench/render/bench_renderer.h"
#include "engine/map/map.h"
#include "engine/render/graph.h"
#include "engine/render/vertices.h"
#include "engine/world/cadr_data.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid_surface.h"
#include "platform/gfx/test_controls.h"
#include "platform/win/window.h"
#include "tools/graph_check/layer_walk.h"
#include "tools/graph_check/map_scene.h"
#include "tools/vid_build/cadr_writer.h"

namespace {

// Builds one scene of sprites from two generated surface types and times two ways of drawing the
// same amount of pixels. TheFrame() makes the single Frame on first use: it opens the renderer,
// writes and loads both types, scatters the sprites and creates the texture for the copies.
// CopyBaseline and MapFrame share that scene and skip with an error unless its ready flag is set.
// Each times its own frame, and MapFrame then measures the two against each other.
constexpr int kWidth = 1024, kHeight = 768, kSprites = 10000, kSide = 32;
const VECTOR2 kMapSize(2048.0f, 2048.0f);

// Row-major ARGB gradient, red growing with x and green with y; 31 * 8 = 248 still fits its byte.
// With alpha 0x80 the pixel at x 31, y 0 is 0x80F80040.
SURFACE_FRAME_SOURCE Tile(uint32_t alpha) {
  SURFACE_FRAME_SOURCE f;
  f.width = f.height = kSide;
  f.argb.resize(size_t(kSide) * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      f.argb[size_t(y) * kSide + x] = alpha << 24 | uint32_t(x * 8) << 16 | uint32_t(y * 8) << 8 | 0x40u;
  return f;
}

// Any early return in the constructor leaves ready false, and graph may then still be null, so
// callers test ready before drawing.
struct Frame {
  Frame() {
    if (!renderer.Open(kWidth, kHeight, kMapSize)) return;
    graph = renderer.graph.get();

    VID_SURFACE* opaque = AddType(1, 0xFF, 0);
    VID_SURFACE* blended = AddType(2, 0x80, 0x2);
    if (!opaque || !blended) return;
    uint32_t seed = 12345;
    // The fixed seed makes runs of the same build repeat their scene. The multiplication wraps
    // modulo 2^32, and the shift drops the low bits, which repeat soonest in such a generator.
    auto next = [&seed](int range) {
      seed = seed * 1103515245u + 12345u;
      return float((seed >> 8) % uint32_t(range));
    };
    // Types alternate, 5,000 sprites each; x falls in 16 to 1007 and y in 16 to 751.
    for (int i = 0; i < kSprites; ++i)
      map.CreateSprite(i % 2 ? blended : opaque,
                       VECTOR3(16 + next(kWidth - 32), 16 + next(kHeight - 32), 0.0f), DIRECTION(0), nullptr);
    copySource = std::make_unique<TEXTURE>(kSide, kSide, D3DFMT_A8R8G8B8, TEXTURE::KIND_MANAGED);
    ready = copySource->IsCreated();
  }
  ~Frame() {
    // The texture must go before the renderer that owns the device.
    copySource.reset();
  }

  VID_SURFACE* AddType(int number, uint32_t alpha, uint16_t format) {
    SURFACE_VID_SOURCE src;
    src.format = uint16_t(0x40 | format);
    src.frameWidth = src.frameHeight = kSide;
    src.meshMode = 1;
    src.frames.push_back(Tile(alpha));
    // The relative path works because Open() has made the temporary folder, with its vid
    // subfolder, the working folder.
    const std::string file = "vid/type" + std::to_string(number) + ".vid";
    std::string error;
    if (!WriteSurfaceVid(STRING(file.c_str()), src, error)) return nullptr;
    auto* v = static_cast<VID_SURFACE*>(LoadVidFile(file, number, error));
    if (!v) return nullptr;
    v->ChooseLayer();
    v->ResetMapData();
    map.SetVid(number, v);
    return v;
  }

  void DrawFrame() {
    graph->PreTact();
    graph->Draw(1);
    graph->PostTact(0);
    plat::gfx::FinishDevice(graph->GetDevice());
  }

  // The same pixels as full-screen copies of a texture, half blended.
  void CopyFrame() {
    IDirect3DDevice9* d = graph->GetDevice();
    graph->PreTact();
    // Rounded up: 10,240,000 sprite pixels over 786,432 per screen is just above 13, so 14 copies,
    // about 7.5% more pixels than the sprites have.
    const int copies = (kSprites * kSide * kSide + kWidth * kHeight - 1) / (kWidth * kHeight);
    copySource->Select(0);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    for (int i = 0; i < copies; ++i) {
      // Render states persist between draws, so each copy sets its own blending: seven opaque,
      // seven blended.
      if (i % 2)
        graph->SetBlend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      else
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      TEXTURED_TINT_VERTEX v[4] = {{0, 0, kQuadZ, 1, 0xFFFFFFFFu, 0, 0, 0},
                                   {kWidth, 0, kQuadZ, 1, 0xFFFFFFFFu, 0, 1, 0},
                                   {kWidth, kHeight, kQuadZ, 1, 0xFFFFFFFFu, 0, 1, 1},
                                   {0, kHeight, kQuadZ, 1, 0xFFFFFFFFu, 0, 0, 1}};
      graph->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, TEXTURED_TINT_VERTEX::FVF, v, sizeof v[0], 4);
    }
    graph->PostTact(0);
    plat::gfx::FinishDevice(d);
  }

  benchgfx::BENCH_RENDERER renderer;
  GRAPH* graph = nullptr;
  // Bound to a member of renderer, so renderer has to stay declared above it.
  MAP& map = renderer.map;
  std::unique_ptr<TEXTURE> copySource;
  bool ready = false;
};

Frame& TheFrame() {
  static Frame f;
  return f;
}

void CopyBaseline(benchmark::State& state) {
  Frame& f = TheFrame();
  if (!f.ready) {
    state.SkipWithError("no renderer");
    return;
  }
  for (auto _ : state) f.CopyFrame();
  // Counts the sprites' nominal pixels, not the slightly larger area of the 14 copies, so both
  // benchmarks' rates share one numerator.
  state.counters["pixels/s"] =
      benchmark::Counter(double(kSprites) * kSide * kSide * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(CopyBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void MapFrame(benchmark::State& state) {
  Frame& f = TheFrame();
  if (!f.ready) {
    state.SkipWithError("no renderer");
    return;
  }
  for (auto _ : state) f.DrawFrame();
  state.counters["sprites"] = double(DrawnTotal);
  state.counters["pixels/s"] =
      benchmark::Counter(double(kSprites) * kSide * kSide * double(state.iterations()), benchmark::Counter::kIsRate);
  // Runs after the timed loop, so these extra frames do not enter the reported time.
  state.counters["ratio_to_copy"] = benchgfx::FrameTimeRatio([&f] { f.DrawFrame(); }, [&f] { f.CopyFrame(); }, 5);
}
BENCHMARK(MapFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
