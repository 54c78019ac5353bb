// The editor's frames on the demo map, headless on the offscreen device, the
// game clock stepped 16 ms per frame: 1,000 frames in run time (the sprites
// take their command steps) against the same frames while editing (the
// sprites only animate). Reported: frames per second and the shares of the
// frame time in the sprite step and in drawing the world.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "editor/editor_resources.h"
#include "editor/map_edit.h"
#include "platform/base/clock.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 1000;
constexpr uint32_t kFrameMs = 16;

// The program started once in a copy of the demo tree.
class Program {
 public:
  Program() {
    const char* env = std::getenv("GW_DEMO_TREE");
    const fs::path source = env ? env : GW_DEMO_TREE_DIR;
    root_ = fs::temp_directory_path() / ("gw-bench-program-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::copy(source, root_ / "demo", fs::copy_options::recursive);
    fs::create_directories(root_ / "demo" / "logs");
    oldCwd_ = fs::current_path();
    fs::current_path(root_ / "demo");
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("GW_AUDIO", "null", 1);
    plat::StartWindowSystem("headless");
    plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
    LoadEditorResources();
    SetProgramBaseName("gridwright");
    plat::UseManualClock(100000);
    edit_ = std::make_unique<MAP_EDIT>(nullptr, nullptr, STRING(""), SW_SHOWNORMAL, GraphParams);
    GlobalMap = edit_.get();
    plat::headless::SwitchApp(true);
    plat::AdvanceClock(kFrameMs);
    edit_->Step();
  }
  ~Program() {
    edit_.reset();
    plat::UseRealClock();
    plat::StopWindowSystem();
    fs::current_path(oldCwd_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  MAP_EDIT* Edit() { return edit_ && edit_->IsStarted() ? edit_.get() : nullptr; }

 private:
  fs::path root_;
  fs::path oldCwd_;
  std::unique_ptr<MAP_EDIT> edit_;
};

Program& TheProgram() {
  static Program program;
  return program;
}

void RunFrames(benchmark::State& state, bool runTime) {
  MAP_EDIT* edit = TheProgram().Edit();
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
