// The mouse tool's live rectangle fill: while the left button is held beyond
// the drag's reach, every frame takes back the last frame's fill and fills
// the rectangle again for the pointer, here 64 x 64 cells of the current
// object type. The same frames run on an empty map (the baseline) and on one
// of the same size with 50,000 units and objects standing elsewhere: a
// placement asks the spatial index about its own place only, so the second
// should cost at most 1.5 times the first.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/editor/demo_editor.h"
#include "engine/input/input_map.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/base/clock.h"
#include "ratio_reporter.h"

namespace {

constexpr int kCells = 64;
constexpr int kElsewhere = 50000;
constexpr uint32_t kFrameMs = 16;
// The map: the fill's corner of 1024 x 1024 units kept free, the other
// sprites on a grid over the rest.
constexpr float kMapSide = 8192.0f;
constexpr float kFillArea = 1024.0f;
constexpr float kSpacing = 34.0f;

MAP_EDIT* TheEditor() {
  static DEMO_EDITOR editor(GW_DEMO_TREE_DIR, "gw-bench-place", 100000);
  return editor.Edit();
}

// A new map, empty or with `count` units and objects outside the fill's
// corner; the object type current, 16 x 16 cells, placing with no flags.
VID* BuildMap(MAP_EDIT& edit, int count) {
  const VECTOR2 size(kMapSide, kMapSide);
  edit.DeleteAll();
  edit.SetSize(size);
  edit.NewSpriteIndex(size);
  VID* unit = FirstVidOfKind(edit, U_UNIT);
  VID* object = FirstVidOfKind(edit, U_OBJECT);
  if (!unit || !object) return nullptr;
  int placed = 0;
  for (float y = kSpacing; y < kMapSide && placed < count; y += kSpacing)
    for (float x = kSpacing; x < kMapSide && placed < count; x += kSpacing) {
      if (x < kFillArea + kSpacing && y < kFillArea + kSpacing) continue;
      if (!edit.CreateSprite(placed % 2 ? object : unit, VECTOR3(x, y, 0.0f), DIRECTION(0), nullptr)) return nullptr;
      ++placed;
    }
  if (placed < count) return nullptr;
  edit.GetUndo().Clear();
  edit.SetEditFlag(EDIT_TACTIC, false);
  for (uint32_t flag : {EDIT_GROUND0, EDIT_CELL_STEP, EDIT_ODD_ROWS, EDIT_AIR_BRUSH, EDIT_RANDOM_DIR, EDIT_DELETE})
    edit.SetEditFlag(flag, false);
  edit.SetZOffset(0.0f);
  object->SizeXYZ.x = object->SizeXYZ.y = 16.0f;
  edit.SetCurrentVid(object, KIND_OBJECT);
  edit.ResetMouseTool();
  return object;
}

void BM_LiveFill(benchmark::State& state) {
  MAP_EDIT* edit = TheEditor();
  if (!edit) {
    state.SkipWithError("the demo tree did not start (build the demo_data target)");
    return;
  }
  VID* object = BuildMap(*edit, int(state.range(0)));
  if (!object || !MouseCursorSprite) {
    state.SkipWithError("the demo tree has no unit or object type");
    return;
  }
  INPUT& input = edit->GetInput();
  // The press at the corner, then the pointer 64 cells away.
  const VECTOR2 start(8.0f, 8.0f);
  MouseCursorSprite->SetCoor(VECTOR3(start.x, start.y, 0.0f));
  input.Update();
  input.GetCursorPtr() = start;
  input.Press(IM_LBUTTONCLICK, 0);
  input.Press(IM_LBUTTONDOWN, 0);
  edit->MouseTool(input);
  int frame = 0;
  for (auto _ : state) {
    plat::AdvanceClock(kFrameMs);
    input.Update();
    // The pointer trembles within the last cell: the same cells each frame.
    const float end = start.x + float(kCells * 16) - 4.0f + float(frame++ % 2);
    input.GetCursorPtr() = VECTOR2(end, end);
    edit->MouseTool(input);
  }
  // The release: the fill is one step of the history.
  input.Update();
  input.Release(IM_LBUTTONDOWN, 0);
  input.Press(IM_LBUTTONUP, 0);
  edit->MouseTool(input);
  const int placed = edit->GetUndo().GetLevel() > 0 ? edit->GetUndo().GetRecords(0).Count() : 0;
  if (placed != kCells * kCells) state.SkipWithError("the fill did not place 64 x 64 sprites");
  state.counters["sprites"] = double(state.range(0));
  state.counters["placed"] = double(placed);
}

BENCHMARK(BM_LiveFill)->Arg(0)->Arg(kElsewhere)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double empty = reporter.Median("BM_LiveFill/0");
  const double full = reporter.Median("BM_LiveFill/50000");
  if (empty > 0 && full > 0)
    std::printf("live 64 x 64 fill, 50,000 sprites elsewhere against an empty map: %.2fx (goal: at most 1.5x)\n",
                full / empty);
  benchmark::Shutdown();
  return 0;
}
