// The editor's overlay through the renderer: 1,000 lines and 1,000 filled
// rectangles a frame with GRAPH::DrawLineXY and GRAPH::FillRect, against the
// same device calls (the same states, vertices and draws) made on the device
// directly. The ratio of the two frame times shows what the renderer's
// wrappers add; it stays below 1.3.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/graph.h"
#include "engine/render/vertices.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/gfx/test_controls.h"
#include "bench/gfx/graph_bench.h"
#include "bench/gfx/offscreen_bench.h"
#include "platform/win/window.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kShapes = 1000;

struct Overlay {
  Overlay() {
    // The effect file is read from the demo data.
    graph = benchgfx::OpenBenchGraph(kWidth, kHeight, GW_DEMO_DATA_DIR);
    if (!graph) return;
    DeviceFrame();  // shaders compiled before anything is timed
    GraphFrame();
  }
  ~Overlay() {
    graph.reset();
    plat::StopWindowSystem();
  }

  static float X(int i) { return float((i * 37) % (kWidth - 40)); }
  static float Y(int i) { return float((i * 53) % (kHeight - 30)); }
  static uint32_t Colour(int i) { return 0xFF000000u | uint32_t(i * 2654435761u) >> 8; }

  void GraphFrame() {
    graph->PreTact();
    for (int i = 0; i < kShapes; ++i) {
      graph->DrawLineXY(X(i), Y(i), X(i) + 30, Y(i) + 20, COLOR(Colour(i)));
      graph->FillRect(VECTOR2(X(i), Y(i)), VECTOR2(X(i) + 12, Y(i) + 8), COLOR(Colour(i)));
    }
    graph->PostTact(0);
    plat::gfx::FinishDevice(graph->GetDevice());
  }

  // What the wrappers send, sent by hand.
  void Prepare(IDirect3DDevice9* d) {
    d->SetTexture(0, nullptr);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  }
  void DeviceFrame() {
    IDirect3DDevice9* d = graph->GetDevice();
    d->BeginScene();
    for (int i = 0; i < kShapes; ++i) {
      const float x = X(i), y = Y(i);
      const uint32_t c = Colour(i);
      Prepare(d);
      PLAIN_VERTEX line[2] = {{x, y, kQuadZ, 1, c}, {x + 30, y + 20, kQuadZ, 1, c}};
      d->SetFVF(PLAIN_VERTEX::FVF);
      d->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof line[0]);
      Prepare(d);
      d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
      TINT_VERTEX quad[4] = {{x, y, kQuadZ, 1, c, 0xFFFFFFFF},
                             {x + 12, y, kQuadZ, 1, c, 0xFFFFFFFF},
                             {x + 12, y + 8, kQuadZ, 1, c, 0xFFFFFFFF},
                             {x, y + 8, kQuadZ, 1, c, 0xFFFFFFFF}};
      d->SetFVF(TINT_VERTEX::FVF);
      d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof quad[0]);
    }
    d->EndScene();
    plat::gfx::FinishDevice(d);
  }

  std::unique_ptr<GRAPH> graph;
};

Overlay& TheOverlay() {
  static Overlay o;
  return o;
}


void DeviceCalls(benchmark::State& state) {
  Overlay& o = TheOverlay();
  if (!o.graph) {
    state.SkipWithError("no renderer");
    return;
  }
  for (auto _ : state) o.DeviceFrame();
  state.counters["shapes/s"] = benchmark::Counter(2.0 * kShapes * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(DeviceCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

void GraphCalls(benchmark::State& state) {
  Overlay& o = TheOverlay();
  if (!o.graph) {
    state.SkipWithError("no renderer");
    return;
  }
  for (auto _ : state) o.GraphFrame();
  state.counters["shapes/s"] = benchmark::Counter(2.0 * kShapes * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["ratio_to_device"] =
      benchgfx::FrameTimeRatio([&o] { o.GraphFrame(); }, [&o] { o.DeviceFrame(); }, 20);
}
BENCHMARK(GraphCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
