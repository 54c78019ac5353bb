// The editor's own work in a frame - the cursor snapped and raised, the tints
// of tactic mode with the search under the pointer, the height keys, the
// keyboard moves of 50 selected sprites (Shift and an arrow held, the run
// speeding up), delete mode and the toolbar's states - without drawing and
// without the sprites' steps. The same frames run on a map of 200 sprites
// (the baseline) and on one of 20,000 of the same kinds at the same density:
// the editor's work follows the selection, not the map, so the second should
// cost at most 1.5 times the first.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/editor/demo_editor.h"
#include "engine/input/input_map.h"
#include "engine/render/graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/base/clock.h"
#include "ratio_reporter.h"

namespace {

constexpr int kSelected = 50;
constexpr int kFramesPerIteration = 100;
constexpr uint32_t kFrameMs = 16;
// Sprites stand this far apart on a regular grid, 256 units from the map's
// edges: the larger map holds the more sprites at the same density.
constexpr float kSpacing = 64.0f;
constexpr float kMargin = 256.0f;

MAP_EDIT* TheEditor() {
  static DEMO_EDITOR editor(GW_DEMO_TREE_DIR, "gw-bench-editor", 100000);
  return editor.Edit();
}

// A new empty map with `count` units and objects on a regular grid, 50 units
// of them selected in tactic mode and the pointer over the first of them.
bool BuildMap(MAP_EDIT& edit, int count) {
  int columns = 1;
  while (columns * columns < count) ++columns;
  const float side = float(columns) * kSpacing + 2.0f * kMargin;
  const VECTOR2 size(side, side);
  edit.DeleteAll();
  edit.SetSize(size);
  edit.NewSpriteIndex(size);
  VID* unit = FirstVidOfKind(edit, U_UNIT);
  VID* object = FirstVidOfKind(edit, U_OBJECT);
  if (!unit || !object) return false;
  edit.SetCurrentVid(unit, KIND_UNIT);
  for (int i = 0; i < count; ++i) {
    const VECTOR3 at(kMargin + kSpacing * float(i % columns), kMargin + kSpacing * float(i / columns), 0.0f);
    SPRITE* s = edit.CreateSprite(i % 2 ? object : unit, at, DIRECTION(0), nullptr);
    if (!s) return false;
    s->SetSide(1);
  }
  // The selection: 50 units around the view's corner.
  edit.SetEditFlag(EDIT_TACTIC, true);
  edit.SetEditFlag(EDIT_GROUND0, true);
  SPRITE_LIST& selection = edit.GetSelection();
  selection.Clear();
  for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s && selection.Count() < kSelected;
       s = GlobalSpriteCollector->NextSprite())
    if (s->GetVid() == unit) selection.Add(s);
  edit.LookAt(selection[0]->GetCoor2(), 0);
  edit.GetInput().SetMousePos(edit.MapToScreen(selection[0]->GetCoor2()));
  return selection.Count() == kSelected;
}

// Shift and Right on even frames, Shift and Left on odd ones: the run of
// moves goes on and speeds up while the selection stays in place.
void PressMoveKey(INPUT& input, int frame) {
  input.Update();
  input.Press(IM_SHIFT, 0);
  input.ProcessMessage(nullptr, WM_KEYDOWN, frame % 2 ? VK_LEFT : VK_RIGHT, 0);
}

void BM_EditorFrameWork(benchmark::State& state) {
  MAP_EDIT* edit = TheEditor();
  if (!edit) {
    state.SkipWithError("the demo tree did not start (build the demo_data target)");
    return;
  }
  if (!BuildMap(*edit, int(state.range(0)))) {
    state.SkipWithError("the demo tree has no unit or object type");
    return;
  }
  INPUT& input = edit->GetInput();
  int frame = 0;
  for (auto _ : state) {
    for (int f = 0; f < kFramesPerIteration; ++f, ++frame) {
      plat::AdvanceClock(kFrameMs);
      PressMoveKey(input, frame);
      edit->TypedKeys();
      edit->PlaceCursor();
      edit->TintSelection();
      edit->RestoreTints();
      edit->HeightKeys();
      edit->MoveSelectionByKeys();
      edit->EndCtrlDeleteMode();
      edit->UpdateToolbarStates();
    }
  }
  state.counters["frames"] = benchmark::Counter(double(state.iterations()) * kFramesPerIteration);
  state.counters["sprites"] = double(state.range(0));
}

BENCHMARK(BM_EditorFrameWork)->Arg(200)->Arg(20000)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double small = reporter.Median("BM_EditorFrameWork/200");
  const double large = reporter.Median("BM_EditorFrameWork/20000");
  if (small > 0 && large > 0)
    std::printf("editor frame work, 20,000 sprites against 200: %.2fx (goal: at most 1.5x)\n", large / small);
  benchmark::Shutdown();
  return 0;
}
