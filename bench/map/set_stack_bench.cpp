// The cost of SetStack with a long number list: a script hands a sprite its
// state as text (the integer list, then the first action stack), as GetStack
// gives it. The text holds 2^20 numbers in its list and 2^16 action lines.
// The baseline reads the same numbers from the same text in one pass with
// the C library's strtol into a vector; the goal is SetStack within a small
// factor of it (the numbers must also go into the sprite's lists). Prints the
// CPU-time ratio (SetStack / baseline) after the table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/script/ratio_reporter.h"
#include "engine/foundation/error_log.h"
#include "engine/world/sprite.h"
#include "tests/builtins/builtin_world.h"

namespace {

constexpr int kNumbers = 1 << 20;
constexpr int kLines = 1 << 16;

// "\1n" for each number, "\2", then "c1,2,3;" for each action line.
std::string StateText() {
  std::string text;
  for (int i = 0; i < kNumbers; ++i) text += "\x01" + std::to_string(i * 7 - 3000000);
  text += "\x02";
  for (int i = 0; i < kLines; ++i) text += "]" + std::to_string(i) + "," + std::to_string(-i) + ",0x1F;";
  return text;
}

std::unique_ptr<builtintest::BuiltinWorld> world;

builtintest::BuiltinWorld& World() {
  if (!world) {
    char folder[] = "/tmp/gw-bench-setstack-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0) std::abort();
    ErrorLog = new MYERROR(std::fopen("/dev/null", "w"));
    world = std::make_unique<builtintest::BuiltinWorld>(folder);
  }
  return *world;
}

void BM_SetStackNumbers(benchmark::State& state) {
  builtintest::BuiltinWorld& w = World();
  const STRING text(StateText().c_str());
  SPRITE* tank = w.tanks[0];
  for (auto _ : state) {
    state.PauseTiming();
    tank->ClearStack(0);
    if (tank->GetExData()) tank->GetExData()->ints.Clear();
    state.ResumeTiming();
    w.GetScript().PushSprite(tank->GetId(), "bench");
    w.GetScript().PushString(text);
    w.ExternFunction(w.GetScript(), 92);
    benchmark::DoNotOptimize(tank->GetExData());
  }
  state.counters["numbers"] = double(tank->GetExData() ? tank->GetExData()->ints.Count() : 0);
}

void BM_StrtolOnePass(benchmark::State& state) {
  const std::string text = StateText();
  std::vector<long> numbers;
  for (auto _ : state) {
    numbers.clear();
    const char* p = text.c_str();
    while (*p) {
      if (*p == '\x01' || *p == ']' || *p == ',') {
        char* end = nullptr;
        const long v = std::strtol(p + 1, &end, 0);
        if (end != p + 1) numbers.push_back(v);
        p = end != p + 1 ? end : p + 1;
      } else {
        ++p;
      }
    }
    benchmark::DoNotOptimize(numbers.data());
  }
  state.counters["numbers"] = double(numbers.size());
}

BENCHMARK(BM_SetStackNumbers)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_StrtolOnePass)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  world.reset();
  const double set = reporter.Median("BM_SetStackNumbers"), base = reporter.Median("BM_StrtolOnePass");
  if (set > 0 && base > 0) std::printf("\nSetStack / strtol in one pass (CPU time, medians): %.2f\n", set / base);
  return 0;
}
