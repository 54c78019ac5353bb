// The editor's frames on the demo map, headless on the offscreen device, the
// game clock stepped 16 ms per frame: 1,000 frames in run time (the sprites
// take their command steps) against the same frames while editing (the
// sprites only animate). Reported: frames per second and the shares of the
// frame time in the sprite step and in drawing the world.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/editor/demo_editor.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFrames = 1000;
constexpr uint32_t kFrameMs = 16;

// The program started once in a copy of the demo tree; one step taken.
MAP_EDIT* TheProgram() {
  static DEMO_EDITOR program(GW_DEMO_TREE_DIR, "gw-bench-program", 100000);
  static const bool stepped = [] {
    if (MAP_EDIT* edit = program.Edit()) {
      plat::AdvanceClock(kFrameMs);
      edit->Step();
    }
    return true;
  }();
  (void)stepped;
  return program.Edit();
}

void RunFrames(benchmark::State& state, bool runTime) {
  MAP_EDIT* edit = TheProgram();
  if (!edit) {
    state.SkipWithError("the demo tree did not start (build the demo_data target)");
    return;
  }
  if (edit->IsRunTime() != runTime) edit->ToggleRunTime();
  double total = 0, step = 0, draw = 0;
  int frames = 0;
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      plat::AdvanceClock(kFrameMs);
      const auto t0 = Clock::now();
      if (edit->Step() || !edit->BeginFrame()) continue;
      const auto t1 = Clock::now();
      edit->DrawWorld();
      const auto t2 = Clock::now();
      edit->StepSprites();
      const auto t3 = Clock::now();
      edit->EndFrame();
      const auto t4 = Clock::now();
      total += std::chrono::duration<double>(t4 - t0).count();
      draw += std::chrono::duration<double>(t2 - t1).count();
      step += std::chrono::duration<double>(t3 - t2).count();
      ++frames;
    }
  }
  state.counters["fps"] = total > 0 ? frames / total : 0;
  state.counters["sprite_step_share"] = total > 0 ? step / total : 0;
  state.counters["draw_share"] = total > 0 ? draw / total : 0;
  state.counters["frames"] = frames;
}

void BM_DemoFramesRunTime(benchmark::State& state) { RunFrames(state, true); }
void BM_DemoFramesEditing(benchmark::State& state) { RunFrames(state, false); }

BENCHMARK(BM_DemoFramesRunTime)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DemoFramesEditing)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
