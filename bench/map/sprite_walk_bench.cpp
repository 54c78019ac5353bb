// How long a map script's endless loop of one built-in that searches or walks
// the sprites runs before the step budget (the default, 200,000,000 steps)
// stops it, on the small map of the built-in tests with 100,000 tanks the
// script made (as many as a script may keep). Each built-in is charged for
// the sprites, cells and grid samples it looks at and the sprites it makes or
// deletes; the baseline is the tightest loop of the language
// (`while (1) {}`), which spends the whole budget on steps alone. The goal:
// every loop stops within five times the baseline's CPU time. Prints each
// run's CPU seconds and its ratio to the baseline after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/map/bench_world.h"
#include "bench/script/ratio_reporter.h"
#include "engine/world/sprite.h"
#include "tests/builtins/builtin_world.h"

namespace {

constexpr int kTanks = 100000;

constexpr char kExterns[] =
    "extern CreateSprite(int v, int x, int y, int z, int d, int p) 65;\n"
    "extern FirstUnit(int mask, int side) 68;\nextern NextUnit() 69;\n"
    "extern GetSprite(int w, int x, int y, int p) 70;\nextern GetSpriteScr(int w, int x, int y) 71;\n"
    "extern FindNearestSprite(int w, int x, int y, int r, int p) 72;\n"
    "extern FirstInBox(int x1, int y1, int x2, int y2) 74;\nextern NextInBox() 75;\n"
    "extern FirstSprite() 76;\nextern NextSprite() 77;\n"
    "extern ChangeZUnit(int v, int z) 173;\nextern CanPlace(int v, int x, int y, int z) 176;\n"
    "extern Genocide(int v) 183;\nextern ReplaceUnit(int from, int to) 184;\n"
    "extern IsSegmentBlocked(int x1, int y1, int z1, int x2, int y2, int z2) 190;\n"
    "extern GetTime() 174;\nextern DeleteSprite(int s) 84;\n"
    "int s;\n";

struct Shape {
  const char* name;
  const char* body;  // the body of main()
};

// 10 is the tanks' type, 11 the scouts' (the map's own two, killed or
// replaced by the first call of a shape that does).
const Shape kShapes[] = {
    {"steps_only", "while (1) {}"},
    {"FindNearestSprite", "while (1) FindNearestSprite(10, 700, 700, 100000, 0);"},
    {"GetSprite", "while (1) GetSprite(10, 700, 700, 0);"},
    {"GetSpriteScr", "while (1) GetSpriteScr(10, 700, 700);"},
    // A type mask no unit has: each call walks every unit.
    {"FirstUnit", "while (1) FirstUnit(16384, -1);"},
    {"NextUnit", "while (1) { s = NextUnit(); if (!s) s = FirstUnit(-1, -1); }"},
    {"FirstInBox", "while (1) FirstInBox(0, 0, 1536, 1536);"},
    {"NextInBox", "while (1) { s = NextInBox(); if (!s) s = FirstInBox(0, 0, 1536, 1536); }"},
    {"FirstSprite", "while (1) FirstSprite();"},
    {"NextSprite", "while (1) { s = NextSprite(); if (!s) s = FirstSprite(); }"},
    {"CanPlace", "while (1) CanPlace(10, 700, 700, 0);"},
    {"ChangeZUnit", "while (1) ChangeZUnit(10, 0);"},
    {"Genocide", "while (1) Genocide(11);"},
    {"ReplaceUnit", "while (1) ReplaceUnit(11, 10);"},
    {"IsSegmentBlocked", "while (1) IsSegmentBlocked(0, 0, 0, 1536, 1536, 0);"},
    // Beside the walks: a built-in whose work does not grow, and sprites
    // made and deleted.
    {"GetTime", "while (1) GetTime();"},
    {"CreateSprite+DeleteSprite", "while (1) DeleteSprite(CreateSprite(10, 700, 700, 0, 0, 0));"},
};

// The world and its tanks, made anew for each run: a run that deletes
// sprites leaves places in the index's lists that the next would walk.
std::unique_ptr<builtintest::BuiltinWorld> world;

builtintest::BuiltinWorld& NewWorld() {
  world.reset();
  world = std::make_unique<builtintest::BuiltinWorld>(plat::CurrentDir());
  const std::string maker = std::string(kExterns) + "main() { int i; for (i = 0; i < " + std::to_string(kTanks) +
                            "; i++) CreateSprite(10, 8 + (i % 380) * 4, 8 + (i / 380) * 5, 0, 0, 0); return i; }";
  world->GetScript().SetStepLimit(0);
  if (!world->Compile(maker) || world->Run("main") != kTanks) {
    std::fprintf(stderr, "the tanks were not made\n");
    std::exit(1);
  }
  world->GetScript().SetStepLimit(SCRIPT::kDefaultStepLimit);
  return *world;
}

void BM_WalkUntilStopped(benchmark::State& state) {
  const Shape& shape = kShapes[state.range(0)];
  state.SetLabel(shape.name);
  for (auto _ : state) {
    state.PauseTiming();
    builtintest::BuiltinWorld& w = NewWorld();
    if (!w.Compile(std::string(kExterns) + "main() { " + shape.body + " return 0; }")) {
      state.SkipWithError("the script does not compile");
      return;
    }
    state.ResumeTiming();
    w.Run("main");
  }
}

BENCHMARK(BM_WalkUntilStopped)
    ->DenseRange(0, int(sizeof kShapes / sizeof kShapes[0]) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  const BenchWorldFolder folder("gw-bench-walks", argc, argv);
  InitializeInterleaved(argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  world.reset();
  std::vector<std::string> names;
  for (const Shape& shape : kShapes) names.push_back(shape.name);
  reporter.PrintAgainstFirst("BM_WalkUntilStopped", "loop of", "/ steps", names);
  return 0;
}
