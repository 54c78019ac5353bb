// The cost of calling a built-in from a script: a loop that asks
// GetSpriteVid of a sprite, against the same loop calling an empty script
// function with the same argument. Both loops run on the small map of the
// built-in tests with the map's own built-ins (GetSpriteVid reads one int of
// a sprite, so the machine runs it in place when its argument is a live
// sprite); the goal is a built-in call no slower than the script call. Prints the CPU-time ratio
// (built-in / script function) after the table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/script/ratio_reporter.h"
#include "engine/foundation/error_log.h"
#include "engine/world/sprite.h"
#include "tests/builtins/builtin_world.h"

namespace {

constexpr int kCalls = 100000;

// The two loops differ only in what they call.
const std::string kLoop = "main(int s, int b, int c) {\n"
                          "  int i;\n"
                          "  for (i = 0; i < " + std::to_string(kCalls) + "; i++) CALL(s);\n"
                          "  return i;\n"
                          "}\n";

std::string Program(const char* declaration, const char* name) {
  std::string loop = kLoop;
  loop.replace(loop.find("CALL"), 4, name);
  return std::string(declaration) + loop;
}

// The world lives from the first benchmark to the end of main: the sprites it
// owns go before the engine's statics do. Its folder goes with it.
std::unique_ptr<builtintest::BuiltinWorld> world;
std::string worldFolder;

builtintest::BuiltinWorld& World() {
  if (!world) {
    char folder[] = "/tmp/gw-bench-builtins-XXXXXX";
    // Scripts are read from the data tree: the working folder.
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    ErrorLog = new MYERROR(std::fopen("/dev/null", "w"));
    world = std::make_unique<builtintest::BuiltinWorld>(folder);
    worldFolder = folder;
  }
  return *world;
}

void RunLoop(benchmark::State& state, const std::string& source) {
  builtintest::BuiltinWorld& world = World();
  if (!world.Compile(source)) {
    state.SkipWithError("the script does not compile");
    return;
  }
  const int32_t sprite = world.tanks[0]->GetId();
  for (auto _ : state) {
    const int calls = world.Run("main", "pii", sprite, 0, 0);
    if (calls != kCalls) state.SkipWithError("the loop ended early");
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_BuiltinGetSpriteVid(benchmark::State& state) {
  RunLoop(state, Program("extern GetSpriteVid(int s) 83;\n", "GetSpriteVid"));
}

void BM_EmptyScriptFunction(benchmark::State& state) {
  RunLoop(state, Program("Empty(int s) {}\n", "Empty"));
}

BENCHMARK(BM_BuiltinGetSpriteVid)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_EmptyScriptFunction)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  world.reset();
  if (!worldFolder.empty()) std::filesystem::remove_all(worldFolder);
  const double builtin = reporter.Median("BM_BuiltinGetSpriteVid");
  const double script = reporter.Median("BM_EmptyScriptFunction");
  if (builtin > 0 && script > 0)
    std::printf("\nGetSpriteVid / empty script function (CPU time, medians): %.2f\n", builtin / script);
  return 0;
}
