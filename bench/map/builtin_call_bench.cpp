// The cost of calling a built-in from a script: a loop that asks
// GetSpriteVid of a sprite, against the same loop calling an empty script
// function with the same argument; and a built-in that goes through the
// dispatcher (GetDistance) against a script function of the same three
// arguments. The loops run on the small map of the built-in tests with the
// map's own built-ins (GetSpriteVid reads one int of a sprite, so the machine
// runs it in place when its argument is a live sprite); the goal is a
// GetSpriteVid call no slower than the script call. Prints the CPU-time
// ratios (built-in / script function) after the table. The character and
// substring built-ins (GetChar, Mid), which the machine runs in place on a
// text and ints, are set against script functions of the same arguments
// that give an int and a text.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/map/bench_world.h"
#include "bench/script/ratio_reporter.h"
#include "engine/foundation/error_log.h"
#include "engine/world/sprite.h"
#include "tests/builtins/builtin_world.h"

namespace {

constexpr int kCalls = 100000;

// The loops differ only in the call they make.
const std::string kLoop = "main(int s, int b, int c) {\n"
                          "  int i;\n"
                          "  for (i = 0; i < " + std::to_string(kCalls) + "; i++) CALL;\n"
                          "  return i;\n"
                          "}\n";

std::string Program(const char* declaration, const char* call) {
  std::string loop = kLoop;
  loop.replace(loop.find("CALL"), 4, call);
  return std::string(declaration) + loop;
}

// The world lives from the first benchmark to the end of main: the sprites it
// owns go before the engine's statics do, and before its folder.
std::unique_ptr<builtintest::BuiltinWorld> world;

builtintest::BuiltinWorld& World() {
  // Scripts are read from the data tree: the working folder.
  if (!world) world = std::make_unique<builtintest::BuiltinWorld>(plat::CurrentDir());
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
  RunLoop(state, Program("extern GetSpriteVid(int s) 83;\n", "GetSpriteVid(s)"));
}

void BM_EmptyScriptFunction(benchmark::State& state) {
  RunLoop(state, Program("Empty(int s) {}\n", "Empty(s)"));
}

// A built-in that goes through the dispatcher (it is no sprite reader), with
// the script function of the same three arguments: what the other built-ins
// cost.
void BM_BuiltinGetDistance(benchmark::State& state) {
  RunLoop(state, Program("extern GetDistance(int s, int x, int y) 81;\n", "GetDistance(s, 10, 20)"));
}

void BM_EmptyScriptFunction3(benchmark::State& state) {
  RunLoop(state, Program("Empty(int s, int x, int y) {}\n", "Empty(s, 10, 20)"));
}

// The character and substring built-ins, which take and give ints and short
// texts and run in place, with script functions of the same arguments that
// give an int and a text.
const char* const kText = "string t = \"the quick brown fox\";\n";

void BM_BuiltinGetChar(benchmark::State& state) {
  RunLoop(state, Program((std::string("extern GetChar(string s, int i) 215;\n") + kText).c_str(), "GetChar(t, b)"));
}

void BM_ScriptFunctionOfTextAndInt(benchmark::State& state) {
  RunLoop(state, Program((std::string("Pick(string s, int i) { return i; }\n") + kText).c_str(), "Pick(t, b)"));
}

void BM_BuiltinMid(benchmark::State& state) {
  RunLoop(state,
          Program((std::string("extern Mid(string s, int from, int to) 227;\n") + kText).c_str(), "Mid(t, 4, 8)"));
}

void BM_ScriptFunctionGivingText(benchmark::State& state) {
  RunLoop(state, Program((std::string("Cut(string s, int from, int to) { return s; }\n") + kText).c_str(),
                         "Cut(t, 4, 8)"));
}

BENCHMARK(BM_BuiltinGetSpriteVid)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_EmptyScriptFunction)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_BuiltinGetDistance)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_EmptyScriptFunction3)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_BuiltinGetChar)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ScriptFunctionOfTextAndInt)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_BuiltinMid)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ScriptFunctionGivingText)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  const BenchWorldFolder folder("gw-bench-builtins", argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  world.reset();
  auto ratio = [&reporter](const char* builtin, const char* script, const char* what) {
    const double b = reporter.Median(builtin), s = reporter.Median(script);
    if (b > 0 && s > 0) std::printf("%s (CPU time, medians): %.2f\n", what, b / s);
  };
  std::printf("\n");
  ratio("BM_BuiltinGetSpriteVid", "BM_EmptyScriptFunction", "GetSpriteVid / empty script function");
  ratio("BM_BuiltinGetDistance", "BM_EmptyScriptFunction3", "GetDistance / empty script function of three");
  ratio("BM_BuiltinGetChar", "BM_ScriptFunctionOfTextAndInt", "GetChar / script function of a text and an int");
  ratio("BM_BuiltinMid", "BM_ScriptFunctionGivingText", "Mid / script function giving a text");
  return 0;
}
