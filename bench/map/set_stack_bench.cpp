// The cost of SetStack and GetStack with a long number list: a script hands a
// sprite its state as text (the integer list, then the first action stack),
// and GetStack gives it back. The text holds 2^20 numbers in its list and
// 2^16 action lines. SetStack's baseline reads the same numbers from the same
// text in one pass with the C library's strtol into a vector; GetStack's
// writes the same numbers and lines with snprintf into one std::string. The
// goal is each within a small factor of its baseline, and well within a
// second of CPU. Prints the CPU-time ratios after the table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/map/bench_world.h"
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
  if (!world) world = std::make_unique<builtintest::BuiltinWorld>(plat::CurrentDir());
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

void BM_GetStackNumbers(benchmark::State& state) {
  builtintest::BuiltinWorld& w = World();
  SPRITE* tank = w.tanks[1];
  tank->ClearStack(0);
  if (tank->GetExData()) tank->GetExData()->ints.Clear();
  w.GetScript().PushSprite(tank->GetId(), "bench");
  w.GetScript().PushString(STRING(StateText().c_str()));
  w.ExternFunction(w.GetScript(), 92);
  size_t length = 0;
  for (auto _ : state) {
    w.GetScript().PushSprite(tank->GetId(), "bench");
    w.ExternFunction(w.GetScript(), 91);
    length = size_t(w.GetScript().PopString().Length());
  }
  state.counters["bytes"] = double(length);
}

void BM_SnprintfOnePass(benchmark::State& state) {
  std::vector<int> numbers, lines;
  for (int i = 0; i < kNumbers; ++i) numbers.push_back(i * 7 - 3000000);
  for (int i = 0; i < kLines; ++i) lines.push_back(i);
  std::string text;
  for (auto _ : state) {
    text.clear();
    char item[64];
    for (int v : numbers) text.append(item, size_t(std::snprintf(item, sizeof item, "\x01%i", v)));
    text += '\x02';
    for (int v : lines)
      text.append(item, size_t(std::snprintf(item, sizeof item, "%c%i,%i,%i;", ']', v, -v, 31)));
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = double(text.size());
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
BENCHMARK(BM_GetStackNumbers)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_SnprintfOnePass)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  const BenchWorldFolder folder("gw-bench-setstack", argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  world.reset();
  const double set = reporter.Median("BM_SetStackNumbers"), base = reporter.Median("BM_StrtolOnePass");
  if (set > 0 && base > 0) std::printf("\nSetStack / strtol in one pass (CPU time, medians): %.2f\n", set / base);
  const double get = reporter.Median("BM_GetStackNumbers"), write = reporter.Median("BM_SnprintfOnePass");
  if (get > 0 && write > 0) std::printf("GetStack / snprintf in one pass (CPU time, medians): %.2f\n", get / write);
  return 0;
}
