// Compiling a generated map script of 10,000 lines; reports lines per second.
// And a script of many names (labels cost no code), whose compile time must
// grow with the names, not with their square.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/foundation/error_log.h"
#include "engine/script/script.h"

namespace {

// Globals, built-in declarations, defines and functions of typical shape:
// loops, conditions, calls, arrays and strings.
std::string GenerateScript(int lines) {
  std::string s =
      "#define LIMIT 100\n"
      "extern Say(string text) 200;\n"
      "extern Count(int a, int b = 2) 201;\n"
      "int total, table[16];\n"
      "string names[4] = {\"a\", \"b\", \"c\", \"d\"};\n";
  int written = 5;
  for (int f = 0; written < lines; ++f) {
    char head[128];
    std::snprintf(head, sizeof head, "fn%d(int a, int b, string t) {\n  int i, k = a * 3 + %d;\n", f, f % 17);
    s += head;
    written += 2;
    for (int k = 0; k < 20 && written < lines - 1; ++k, ++written) {
      switch (k % 10) {
        case 0: s += "  for (i = 0; i < LIMIT; i++) total++;\n"; break;
        case 1: s += "  if (k > b) Say(t); else k--;\n"; break;
        case 2: s += "  // the loop halves k until it reaches seven\n"; break;
        case 3: s += "  while (k > 7) k = k / 2;\n"; break;
        case 4: s += "  table[k & 15] = Count(k) % 7;\n"; break;
        case 5: s += "\n"; break;
        case 6: s += "  iff (a == 1) total--;\n"; break;
        case 7: s += "  /* a comment on a line of its own */\n"; break;
        case 8: s += "  k += 0x1F ^ (a | b);\n"; break;
        default: s += "  i = k;\n"; break;
      }
    }
    s += "  return k;\n}\n";
    written += 2;
  }
  s += "main() { return fn0(1, 2, \"x\"); }\n";
  return s;
}

// One function whose body is `names` labels.
std::string GenerateLabels(int names) {
  std::string s = "main() {";
  for (int i = 0; i < names; ++i) s += " L" + std::to_string(i) + ":";
  return s + " ; }\n";
}

// Compiles the source over and over; `lines` counts what a second means.
void CompileSource(benchmark::State& state, const std::string& source, int lines) {
  char folder[] = "/tmp/gw-bench-script-XXXXXX";
  if (!mkdtemp(folder) || chdir(folder) != 0) {
    state.SkipWithError("no scratch folder");
    return;
  }
  ErrorLog = new MYERROR(std::fopen("/dev/null", "w"));
  FILE* f = std::fopen("bench.lgc", "wb");
  std::fwrite(source.data(), 1, source.size(), f);
  std::fclose(f);
  SCRIPT script;
  for (auto _ : state) {
    if (script.LoadScript("bench.lgc") != 0) {
      state.SkipWithError("the generated script did not compile");
      break;
    }
    benchmark::DoNotOptimize(script.CodeSize());
  }
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["code_bytes"] = script.CodeSize();
  delete ErrorLog;
  ErrorLog = nullptr;
  std::remove("bench.lgc");
  if (chdir("/") == 0) rmdir(folder);
}

void BM_CompileScript(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  CompileSource(state, GenerateScript(lines), lines);
}

void BM_CompileManyNames(benchmark::State& state) {
  const int names = static_cast<int>(state.range(0));
  CompileSource(state, GenerateLabels(names), names);
}

BENCHMARK(BM_CompileScript)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileManyNames)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
