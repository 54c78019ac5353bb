// How long one run of a hostile map script takes at the default bounds. Each
// shape does one kind of work on long texts (or one call) again and again
// until its run stops: a join of two 8 MiB texts, a comparison and a search
// of 16 MiB texts, reading a number after 16 MiB of blanks, a log line that
// formats a 16 MiB text, a line of 16 MiB read from a file, a checksum, a
// whole sprite state set, sprites made without end, a file opened and
// closed, lines written and the map saved without end. The baseline is the
// tightest loop of the language (`while (1) {}`), which spends the whole step
// budget on steps alone. The goal: every run stops within a few seconds of
// CPU, whatever its statements do. Prints each run's CPU time and its ratio
// to the baseline after the table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/map/bench_world.h"
#include "bench/script/ratio_reporter.h"
#include "engine/foundation/error_log.h"
#include "engine/map/builtins/script_files.h"
#include "tests/builtins/builtin_world.h"

namespace {

constexpr char kExterns[] =
    "extern StrLen(string s) 218;\nextern Log(string t) 171;\nextern OpenRead(string f) 202;\n"
    "extern ReadLine(int h) 201;\nextern CloseFile(int h) 203;\nextern Crc(string t) 224;\n"
    "extern SetStack(int s, string t) 92;\nextern CreateSprite(int v, int x, int y, int z, int d, int p) 65;\n"
    "extern DeleteSprite(int s) 84;\nextern IntToStr(int n) 216;\nextern OpenWrite(string f) 204;\n"
    "extern WriteLine(int h, string t) 200;\nextern SaveMap(string f) 111;\n"
    "string t, u, v; int n, h;\n"
    // A text of 2^k copies of the seed.
    "Grow(string seed, int k) { int i; string g = seed; for (i = 0; i < k; i++) g = g + g; return g; }\n";

struct Shape {
  const char* name;
  const char* body;  // the body of main(s)
};

const Shape kShapes[] = {
    {"steps_only", "while (1) {}"},
    {"join_8MiB", "t = Grow(\"01234567\", 20); while (1) { u = t + t; }"},
    {"compare_16MiB", "t = Grow(\"01234567\", 21); u = Grow(\"01234567\", 21); while (1) { if (t == u) n++; }"},
    {"search_16MiB", "t = Grow(\"01234567\", 21); while (1) { v = t - \"zz\"; }"},
    {"number_after_blanks", "t = Grow(\"        \", 21) + \"7\"; while (1) { n = t * 1; }"},
    {"log_of_16MiB", "t = Grow(\"abcdefgh\", 21); while (1) { n = 1 * t; }"},
    {"read_line_16MiB", "while (1) { h = OpenRead(\"line.txt\"); t = ReadLine(h); CloseFile(h); }"},
    {"checksum_16MiB", "t = Grow(\"01234567\", 21); while (1) { n = n + Crc(t); }"},
    {"set_stack_2_20", "t = Grow(\"\\0011\", 20); while (1) { SetStack(s, t); }"},
    {"sprites_without_end", "while (1) { CreateSprite(10, 100 + n % 1000, 300, 0, 0, 0); n++; }"},
    {"open_and_close", "CloseFile(OpenWrite(\"opened.txt\")); while (1) { CloseFile(OpenRead(\"opened.txt\")); }"},
    {"lines_written", "h = OpenWrite(\"lines.txt\"); while (1) { WriteLine(h, \"a line of a log a script keeps\"); }"},
    {"map_saved", "while (1) { SaveMap(\"saved.map\"); }"},
};

std::unique_ptr<builtintest::BuiltinWorld> world;

builtintest::BuiltinWorld& World() {
  if (!world) {
    // A file of one line of 16 MiB less one byte.
    if (FILE* f = std::fopen("line.txt", "wb")) {
      const std::string line((16 << 20) - 1, 'x');
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
    world = std::make_unique<builtintest::BuiltinWorld>(plat::CurrentDir());
  }
  return *world;
}

void BM_HostileRun(benchmark::State& state) {
  const Shape& shape = kShapes[state.range(0)];
  state.SetLabel(shape.name);
  const std::string source = std::string(kExterns) + "main(int s) { " + shape.body + " return 0; }";
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh script and map each time: the sprites and files of the last
    // run go.
    world.reset();
    builtintest::BuiltinWorld& fresh = World();
    if (!fresh.Compile(source)) std::abort();
    state.ResumeTiming();
    fresh.Run("main", "p", fresh.tanks[0]->GetId());
    ScriptFiles().CloseAll(nullptr);
  }
}

BENCHMARK(BM_HostileRun)
    ->DenseRange(0, int(sizeof kShapes / sizeof kShapes[0]) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  const BenchWorldFolder folder("gw-bench-bounds", argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  world.reset();
  std::vector<std::string> names;
  for (const Shape& shape : kShapes) names.push_back(shape.name);
  reporter.PrintAgainstFirst("BM_HostileRun", "run", "/ steps", names);
  return 0;
}
