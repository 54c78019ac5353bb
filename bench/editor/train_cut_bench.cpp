// Cutting trains in the editor on the demo's types: one train of 2,500 to
// 60,000 cars, a locomotive and wagons, each car on a rail piece of its own
// (rows of straight pieces one size apart, one piece per car), made as a
// map's load makes them, its last step (the check of the cars' links)
// included. In tactic mode the cars are selected and cut as Shift+Delete
// cuts them: every car of the train at once (AllAtOnce), or 200 of its cars
// picked at random along it, each cut on its own (OneAtATime). Each
// repetition builds the map anew and times, in CPU time, the cuts alone,
// counted per car; the sizes are interleaved at random. After the table: the
// medians per car at each size, the largest size's cost per car as a ratio
// to the smallest's (near 1 when a cut costs the same per car however long
// the train), the whole cut of the longest train, and the machine's load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/editor/demo_editor.h"
#include "engine/units/engine.h"
#include "engine/units/rail.h"
#include "engine/world/sprite_ids.h"
#include "ratio_reporter.h"

namespace {

// Sprite types of the demo tree.
constexpr int kRailway = 32;
constexpr int kLocomotive = 30;
constexpr int kWagon = 29;

const int kCounts[] = {2500, 5000, 10000, 20000, 40000, 60000};
constexpr int kOneAtATime = 200;
constexpr int kRepetitions = 5;
// The railway's pieces are 64 units square; rows of 900 pieces, 128 units
// apart.
constexpr float kPiece = 64.0f;
constexpr int kPiecesPerRow = 900;
constexpr float kRowGap = 128.0f;
constexpr float kMargin = 128.0f;

MAP_EDIT* TheEditor() {
  static DEMO_EDITOR editor(GW_DEMO_TREE_DIR, "gw-bench-train-cut", 100000);
  return editor.Edit();
}

// A new map holding one train of the given length, its cars' ids head first.
std::vector<int32_t> BuildTrain(MAP_EDIT& edit, int cars) {
  const int rows = (cars + kPiecesPerRow - 1) / kPiecesPerRow;
  const VECTOR2 size(2.0f * kMargin + kPiece * float(std::min(cars, kPiecesPerRow)),
                     2.0f * kMargin + kRowGap * float(rows));
  edit.DeleteAll();
  edit.SetSize(size);
  edit.NewSpriteIndex(size);
  edit.CreateGridZ();
  VID* railway = edit.GetVid(kRailway);
  std::vector<RAIL*> pieces;
  pieces.reserve(size_t(cars));
  for (int i = 0; i < cars; ++i) {
    const VECTOR3 at(kMargin + kPiece * float(i % kPiecesPerRow), kMargin + kRowGap * float(i / kPiecesPerRow), 0.0f);
    pieces.push_back(dynamic_cast<RAIL*>(edit.CreateSprite(railway, at, DIRECTION(256 / 36), nullptr)));
  }
  // Made as a load makes them: each stands on its piece's own link, its
  // front toward +x, behind the car before it.
  std::vector<int32_t> ids;
  ids.reserve(size_t(cars));
  edit.SetLoading(true);
  ENGINE* previous = nullptr;
  for (int i = 0; i < cars; ++i) {
    RAIL* piece = pieces[size_t(i)];
    auto* car = ENGINE::AsEngine(
        edit.CreateSprite(edit.GetVid(i == 0 ? kLocomotive : kWagon), piece->GetCoor(), DIRECTION(64), nullptr));
    if (!car || !piece) std::abort();
    R_DOT* front = piece->GetDot1();
    R_DOT* back = piece->GetDot2();
    car->head.Set(back, 15, back->FindLink(front));
    car->tail.Set(front, 15, front->FindLink(back));
    car->TakeDots();
    if (previous) {
      previous->next_engine = car;
      car->prev_engine = previous;
    }
    previous = car;
    ids.push_back(car->GetId());
  }
  // The load's last step over the cars it read: their links checked.
  std::vector<ENGINE*> made;
  made.reserve(ids.size());
  for (int32_t id : ids) made.push_back(ENGINE::AsEngine(SpriteFromId(id)));
  ENGINE::CheckLinks(made);
  edit.SetLoading(false);
  edit.SetEditFlag(EDIT_TACTIC, true);
  return ids;
}

// The cars selected and cut by the command of Shift+Delete.
void Cut(MAP_EDIT& edit, const std::vector<int32_t>& ids) {
  SPRITE_LIST& selection = edit.GetSelection();
  selection.Clear();
  for (int32_t id : ids)
    if (SPRITE* s = SpriteFromId(id)) selection.Add(s);
  plat::SendMessage(edit.GetWindow(), WM_COMMAND, MAKEWPARAM(WORD(CMD_CUT), 0), 0);
}

void BM_Cut(benchmark::State& state, bool allAtOnce) {
  MAP_EDIT* edit = TheEditor();
  if (!edit) {
    state.SkipWithError("the demo tree did not start (build the demo_data target)");
    return;
  }
  const int cars = int(state.range(0));
  std::mt19937 random{uint32_t(cars)};
  double seconds = 0;
  int cut = 0;
  for (auto _ : state) {
    const std::vector<int32_t> train = BuildTrain(*edit, cars);
    std::vector<std::vector<int32_t>> cuts;
    if (allAtOnce) {
      cuts.push_back(train);
    } else {
      std::vector<int32_t> picked = train;
      std::shuffle(picked.begin(), picked.end(), random);
      picked.resize(kOneAtATime);
      for (int32_t id : picked) cuts.push_back({id});
    }
    const double start = CpuSeconds();
    for (const std::vector<int32_t>& ids : cuts) Cut(*edit, ids);
    seconds = CpuSeconds() - start;
    cut = 0;
    for (const std::vector<int32_t>& ids : cuts)
      for (int32_t id : ids) {
        ++cut;
        if (SpriteFromId(id)) {
          state.SkipWithError("a cut car is still on the map");
          return;
        }
      }
    state.SetIterationTime(seconds);
    edit->DeleteAll();
  }
  state.counters["us_per_car"] = seconds * 1e6 / std::max(cut, 1);
  state.counters["cut_s"] = seconds;
}

}  // namespace

int main(int argc, char** argv) {
  // BENCH_TRAIN_CUT_MAX_CARS leaves out the larger sizes, for a build whose
  // cut grows faster than the cars (a baseline).
  const char* limit = std::getenv("BENCH_TRAIN_CUT_MAX_CARS");
  const int most = limit ? std::atoi(limit) : 0;
  std::vector<int> counts;
  for (int n : kCounts)
    if (most <= 0 || n <= most) counts.push_back(n);
  for (const bool allAtOnce : {true, false}) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
        allAtOnce ? "AllAtOnce" : "OneAtATime", [allAtOnce](benchmark::State& s) { BM_Cut(s, allAtOnce); });
    for (int n : counts) b->Arg(n);
    b->Iterations(1)->Repetitions(kRepetitions)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  InitializeInterleaved(argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const int smallest = counts.front(), largest = counts.back();
  for (const char* name : {"AllAtOnce", "OneAtATime"}) {
    std::printf("\n%s, medians of the CPU time per car cut (microseconds):\n", name);
    for (int n : counts)
      std::printf("%8d %10.3f\n", n, reporter.MedianCounter(std::string(name) + "/" + std::to_string(n), "us_per_car"));
    const double a = reporter.MedianCounter(std::string(name) + "/" + std::to_string(smallest), "us_per_car");
    const double b = reporter.MedianCounter(std::string(name) + "/" + std::to_string(largest), "us_per_car");
    if (a > 0 && b > 0) std::printf("per car at %d / at %d: %.2f (goal: at most 1.5)\n", largest, smallest, b / a);
  }
  std::printf("\nthe whole cut of %d cars: %.2f s CPU (goal: under 5 s)\n", largest,
              reporter.MedianCounter("AllAtOnce/" + std::to_string(largest), "cut_s"));
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) std::printf("\nload average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  benchmark::Shutdown();
  return 0;
}
