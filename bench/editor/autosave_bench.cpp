// A frame of the editor that autosaves a map of 20,000 sprites, against its
// baseline: the same map written by the map's own save to a file in the
// same folder, plus an ordinary frame of the editor that does not autosave.
// Both write the same bytes and run the same frame (drawing included); the
// autosave should cost at most 1.2 times the baseline.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/editor/demo_editor.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"
#include "platform/base/clock.h"
#include "ratio_reporter.h"

namespace {

constexpr int kSprites = 20000;
constexpr uint32_t kFrameMs = 16;
constexpr uint32_t kAutoSaveDueMs = 30001;
constexpr float kSpacing = 32.0f;
constexpr float kMargin = 128.0f;

MAP_EDIT* TheEditor() {
  static DEMO_EDITOR editor(GW_DEMO_TREE_DIR, "gw-bench-autosave", 100000);
  return editor.Edit();
}

// A new map of the demo's objects on a regular grid, edited as
// "maps\edited.map".
bool BuildMap(MAP_EDIT& edit) {
  int columns = 1;
  while (columns * columns < kSprites) ++columns;
  const float side = float(columns) * kSpacing + 2.0f * kMargin;
  edit.DeleteAll();
  edit.SetSize(VECTOR2(side, side));
  edit.NewSpriteIndex(VECTOR2(side, side));
  VID* object = nullptr;
  for (int n = 0; n < edit.GetVidCount() && !object; ++n)
    if (edit.IsVidLoaded(n) && (edit.GetVid(n)->SpriteType & U_OBJECT)) object = edit.GetVid(n);
  if (!object) return false;
  for (int i = 0; i < kSprites; ++i) {
    const VECTOR3 at(kMargin + kSpacing * float(i % columns), kMargin + kSpacing * float(i / columns), 0.0f);
    if (!edit.CreateSprite(object, at, DIRECTION(0), nullptr)) return false;
  }
  edit.SetFileName("maps\\edited.map");
  edit.SetEditFlag(EDIT_TACTIC, false);
  return true;
}

MAP_EDIT* Prepared(benchmark::State& state) {
  MAP_EDIT* edit = TheEditor();
  if (!edit) {
    state.SkipWithError("the demo tree did not start (build the demo_data target)");
    return nullptr;
  }
  static bool built = false;
  if (!built && !BuildMap(*edit)) {
    state.SkipWithError("the demo tree has no object type");
    return nullptr;
  }
  built = true;
  return edit;
}

// One frame with the autosave due: it writes "maps\autosave.map".
void BM_AutosaveFrame(benchmark::State& state) {
  MAP_EDIT* edit = Prepared(state);
  if (!edit) return;
  for (auto _ : state) {
    plat::AdvanceClock(kAutoSaveDueMs);
    edit->Tact();
  }
  state.counters["bytes"] = double(std::filesystem::file_size("maps/autosave.map"));
}

// The map's own save of the same map beside it, then a frame without the
// autosave.
void BM_SaveThenFrame(benchmark::State& state) {
  MAP_EDIT* edit = Prepared(state);
  if (!edit) return;
  for (auto _ : state) {
    edit->Save("maps\\baseline.map");
    plat::AdvanceClock(kFrameMs);
    edit->SetLastAutoSave(int(plat::TimeGetTime()));
    edit->Tact();
  }
  state.counters["bytes"] = double(std::filesystem::file_size("maps/baseline.map"));
}

BENCHMARK(BM_SaveThenFrame)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_AutosaveFrame)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double baseline = reporter.Median("BM_SaveThenFrame");
  const double autosave = reporter.Median("BM_AutosaveFrame");
  if (baseline > 0 && autosave > 0)
    std::printf("autosave frame against the map's save and a frame, %i sprites: %.2fx (goal: at most 1.2x)\n",
                kSprites, autosave / baseline);
  benchmark::Shutdown();
  return 0;
}
