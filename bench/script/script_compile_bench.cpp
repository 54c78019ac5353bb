// Compiling generated map scripts, against Lua 5.4's `load` of twin sources
// of the same shape (the same lines, each written as a Lua programmer would):
// a map script of 10,000 lines (globals, built-in declarations, defines and
// functions with loops, conditions, calls, arrays and strings) and a script
// of 30,000 global names. Reports lines per second, and after the table the
// CPU-time ratio of each script to its twin and how the time per line grows
// from a script of 5,000 lines to one of 50,000 (functions and globals mixed,
// so that the code stays within its limit). The ratios come from the two
// sides compiled in turn in one loop, each timed by the thread's CPU clock. A
// script of many labels checks that compile time grows with the names, not
// with their square.
//
// The compiler keeps its buffers between compilations, so a repeated
// compilation is not the whole story: the `fresh/` benchmarks time the first
// compilation of a process, each side in a process of its own started for it
// (this program again, with --first-compile), the two sides in turn: the
// compiler reads its file as the program does, Lua loads the twin from
// memory (luaL_loadbuffer; the text is read before the clock starts), and
// once more reading the file itself. No benchmark changes the allocator's
// settings. A script declaring an array of
// 1,000,000 slots is compared with one declaring 10 slots, repeated and first
// in a process: the compiler allocates nothing in proportion to the size.
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/error_log.h"
#include "bench/script/ratio_reporter.h"
#include "engine/script/script.h"

namespace {

// A source in both languages, line for line.
struct Twin {
  std::string script;
  std::string lua;
};

void AddLine(Twin& t, const std::string& script, const std::string& lua) {
  t.script += script + "\n";
  t.lua += lua + "\n";
}

// One function of up to `lines` lines (at least 4) of the shapes a map
// script holds; `f` numbers it.
int AddFunction(Twin& t, int f, int lines) {
  AddLine(t, "fn" + std::to_string(f) + "(int a, int b, string t) {", "function fn" + std::to_string(f) + "(a, b, t)");
  AddLine(t, "  int i, k = a * 3 + " + std::to_string(f % 17) + ";",
          "  local i, k = 0, a * 3 + " + std::to_string(f % 17));
  int written = 2;
  for (int k = 0; k < 20 && written < lines - 2; ++k, ++written) {
    switch (k % 10) {
      case 0: AddLine(t, "  for (i = 0; i < LIMIT; i++) total++;", "  for i = 0, LIMIT - 1 do total = total + 1 end"); break;
      case 1: AddLine(t, "  if (k > b) Say(t); else k--;", "  if k > b then Say(t) else k = k - 1 end"); break;
      case 2: AddLine(t, "  // the loop halves k until it reaches seven", "  -- the loop halves k until it reaches seven"); break;
      case 3: AddLine(t, "  while (k > 7) k = k / 2;", "  while k > 7 do k = k // 2 end"); break;
      case 4: AddLine(t, "  table[k & 15] = Count(k) % 7;", "  table[(k & 15) + 1] = Count(k) % 7"); break;
      case 5: AddLine(t, "", ""); break;
      case 6: AddLine(t, "  iff (a == 1) total--;", "  if a == 1 then total = total - 1 end"); break;
      case 7: AddLine(t, "  /* a comment on a line of its own */", "  --[[ a comment on a line of its own ]]"); break;
      case 8: AddLine(t, "  k += 0x1F ^ (a | b);", "  k = k + (0x1F ~ (a | b))"); break;
      default: AddLine(t, "  i = k;", "  i = k"); break;
    }
  }
  AddLine(t, "  return k;", "  return k");
  AddLine(t, "}", "end");
  return written + 2;
}

void AddHeader(Twin& t) {
  AddLine(t, "#define LIMIT 100", "local LIMIT = 100");
  AddLine(t, "extern Say(string text) 200;", "local Say = print");
  AddLine(t, "extern Count(int a, int b = 2) 201;", "local Count = function(a, b) return a end");
  AddLine(t, "int total, table[16];", "total, table = 0, {}");
  AddLine(t, "string names[4] = {\"a\", \"b\", \"c\", \"d\"};", "names = {\"a\", \"b\", \"c\", \"d\"}");
}

void AddMain(Twin& t) { AddLine(t, "main() { return fn0(1, 2, \"x\"); }", "return fn0(1, 2, \"x\")"); }

// Globals, built-in declarations, defines and functions of typical shape.
Twin MapScript(int lines) {
  Twin t;
  AddHeader(t);
  int written = 5;
  for (int f = 0; written < lines - 1; ++f) written += AddFunction(t, f, std::max(4, lines - 1 - written));
  AddMain(t);
  return t;
}

// One global of each line, integers and strings, read by main.
Twin GlobalNames(int names) {
  Twin t;
  for (int i = 0; i < names; ++i) {
    const std::string n = std::to_string(i);
    if (i % 4 == 3) AddLine(t, "string g" + n + " = \"v" + n + "\";", "g" + n + " = \"v" + n + "\"");
    else AddLine(t, "int g" + n + " = " + n + ";", "g" + n + " = " + n);
  }
  AddLine(t, "main() { return g0 + g1; }", "return g0 + g1");
  return t;
}

// Functions and globals mixed: per block a function of 20 lines and 100
// lines of globals.
Twin MixedScript(int lines) {
  Twin t;
  AddHeader(t);
  int written = 5, f = 0, g = 0;
  while (written < lines - 1) {
    written += AddFunction(t, f++, std::min(22, lines - 1 - written));
    for (int k = 0; k < 100 && written < lines - 1; ++k, ++written, ++g)
      AddLine(t, "int v" + std::to_string(g) + " = " + std::to_string(g) + ";", "v" + std::to_string(g) + " = " + std::to_string(g));
  }
  AddMain(t);
  return t;
}

// One function whose body is `names` labels.
std::string Labels(int names) {
  std::string s = "main() {";
  for (int i = 0; i < names; ++i) s += " L" + std::to_string(i) + ":";
  return s + " ; }\n";
}

// A global array of `slots` slots, one element set and read by main (the
// twin is there for the generator's shape only: it is not compared).
Twin ArrayDeclaration(int slots) {
  Twin t;
  const std::string last = std::to_string(slots - 1);
  AddLine(t, "int a[" + std::to_string(slots) + "];", "a = {}");
  AddLine(t, "main() { a[" + last + "] = 3; return a[" + last + "]; }", "a[" + last + "] = 3 return a[" + last + "]");
  return t;
}

// CPU time of this thread, in seconds.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A scratch folder made the working folder while it lives (the compiler
// reads scripts from the working folder's tree only).
class ScratchFolder {
 public:
  ScratchFolder() {
    char folder[] = "/tmp/gw-bench-script-XXXXXX";
    if (mkdtemp(folder) && chdir(folder) == 0) folder_ = folder;
  }
  ~ScratchFolder() {
    for (const std::string& f : files_) std::remove(f.c_str());
    if (chdir("/") == 0 && !folder_.empty()) rmdir(folder_.c_str());
  }
  bool Made() const { return !folder_.empty(); }
  void Write(const std::string& name, const std::string& source) {
    FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) return;
    std::fwrite(source.data(), 1, source.size(), f);
    std::fclose(f);
    files_.push_back(name);
  }

 private:
  std::string folder_;
  std::vector<std::string> files_;
};

// Compiles the source over and over; `lines` counts what a second means.
void CompileSource(benchmark::State& state, const std::string& source, int lines) {
  ScratchFolder folder;
  if (!folder.Made()) {
    state.SkipWithError("no scratch folder");
    return;
  }
  ErrorLog = new MYERROR(std::fopen("/dev/null", "w"));
  folder.Write("bench.lgc", source);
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
}

// Lua's load of the twin source (compiled to a function, not run).
void LoadLua(benchmark::State& state, const std::string& source, int lines) {
  lua_State* L = luaL_newstate();
  for (auto _ : state) {
    if (luaL_loadbufferx(L, source.data(), source.size(), "twin", "t") != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    lua_pop(L, 1);
  }
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  lua_close(L);
}

int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

void BM_CompileScript(benchmark::State& state, Twin (*make)(int)) {
  const Twin t = make(static_cast<int>(state.range(0)));
  CompileSource(state, t.script, Lines(t.script));
}

void BM_LoadLua(benchmark::State& state, Twin (*make)(int)) {
  const Twin t = make(static_cast<int>(state.range(0)));
  LoadLua(state, t.lua, Lines(t.lua));
}

void BM_CompileManyLabels(benchmark::State& state) {
  const int names = static_cast<int>(state.range(0));
  CompileSource(state, Labels(names), names);
}

// A script file in the working folder, compiled on request; the CPU time of
// each compilation is timed by the thread's clock.
class TimedCompile {
 public:
  explicit TimedCompile(std::string file) : file_(std::move(file)) {}
  // Seconds of one compilation; negative when it fails.
  double Seconds() {
    const double t0 = ThreadSeconds();
    const int failed = script_.LoadScript(file_.c_str());
    const double t1 = ThreadSeconds();
    return failed ? -1 : t1 - t0;
  }

 private:
  std::string file_;
  SCRIPT script_;
};

// Two sides compared in one loop, in turn, so that the machine's other work
// weighs on both alike: `ratio` is the CPU time of the first side over the
// second's, each per `lines` of its source.
void Compare(benchmark::State& state, const std::function<double()>& first, double firstLines,
             const std::function<double()>& second, double secondLines) {
  double a = 0, b = 0;
  for (auto _ : state) {
    const double ta = first();
    const double tb = second();
    if (ta < 0 || tb < 0) {
      state.SkipWithError("a source did not compile or load");
      return;
    }
    a += ta;
    b += tb;
  }
  if (a <= 0 || b <= 0) return;
  state.counters["ratio"] = (a / firstLines) / (b / secondLines);
  // Each side's time per run, for the figures behind the ratio.
  const double runs = static_cast<double>(state.iterations());
  state.counters["first_ms"] = a * 1e3 / runs;
  state.counters["second_ms"] = b * 1e3 / runs;
}

// The compiler against Lua's load of the twin source, side by side.
void BM_CompareWithLua(benchmark::State& state, Twin (*make)(int)) {
  const Twin t = make(static_cast<int>(state.range(0)));
  ScratchFolder folder;
  folder.Write("bench.lgc", t.script);
  TimedCompile compile("bench.lgc");
  lua_State* L = luaL_newstate();
  auto load = [&]() {
    const double t0 = ThreadSeconds();
    const bool ok = luaL_loadbufferx(L, t.lua.data(), t.lua.size(), "twin", "t") == LUA_OK;
    const double t1 = ThreadSeconds();
    lua_pop(L, 1);
    return ok ? t1 - t0 : -1.0;
  };
  ErrorLog = new MYERROR(std::fopen("/dev/null", "w"));
  Compare(state, [&]() { return compile.Seconds(); }, 1, load, 1);
  delete ErrorLog;
  ErrorLog = nullptr;
  lua_close(L);
}

// Time per line of a mixed script of 50,000 lines over that of one of 5,000
// lines, side by side: ten compilations of the small one per large one.
void BM_LineGrowth(benchmark::State& state) {
  ScratchFolder folder;
  folder.Write("small.lgc", MixedScript(5000).script);
  folder.Write("large.lgc", MixedScript(50000).script);
  TimedCompile small("small.lgc"), large("large.lgc");
  auto tenSmall = [&]() {
    double sum = 0;
    for (int i = 0; i < 10; ++i) {
      const double t = small.Seconds();
      if (t < 0) return -1.0;
      sum += t;
    }
    return sum;
  };
  ErrorLog = new MYERROR(std::fopen("/dev/null", "w"));
  Compare(state, [&]() { return large.Seconds(); }, 50000, tenSmall, 50000);
  delete ErrorLog;
  ErrorLog = nullptr;
}

// What one compilation cost its thread: CPU seconds, the minor page faults
// (memory touched for the first time) and the seconds of those spent in the
// kernel.
struct Cost {
  double seconds = -1;
  double faults = 0;
  double kernelSeconds = 0;
};

struct ThreadUsage {
  ThreadUsage() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    faults = static_cast<double>(u.ru_minflt);
    kernel = static_cast<double>(u.ru_stime.tv_sec) + static_cast<double>(u.ru_stime.tv_usec) * 1e-6;
    seconds = ThreadSeconds();
  }
  double seconds, faults, kernel;
};

// The whole file as a text; empty when it cannot be read.
std::string ReadWhole(const std::string& file) {
  std::string text;
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return text;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  return text;
}

// In a child process: the cost of the first compilation (side "script") or
// load of the file (side "lua": Lua reads the file; side "lua-memory": the
// file is read into memory first, and Lua loads it from there), printed; 1
// when it fails.
int FirstCompile(const std::string& side, const std::string& file) {
  bool ok;
  ThreadUsage before, after;
  if (side == "script") {
    ErrorLog = new MYERROR(std::fopen("/dev/null", "w"));
    SCRIPT script;
    before = ThreadUsage();
    ok = script.LoadScript(file.c_str()) == 0;
    after = ThreadUsage();
  } else if (side == "lua-memory") {
    const std::string text = ReadWhole(file);
    lua_State* L = luaL_newstate();
    before = ThreadUsage();
    ok = !text.empty() && luaL_loadbufferx(L, text.data(), text.size(), "twin", "t") == LUA_OK;
    after = ThreadUsage();
    lua_close(L);
  } else {
    lua_State* L = luaL_newstate();
    before = ThreadUsage();
    ok = luaL_loadfilex(L, file.c_str(), "t") == LUA_OK;
    after = ThreadUsage();
    lua_close(L);
  }
  if (!ok) return 1;
  std::printf("%.9f %.0f %.9f\n", after.seconds - before.seconds, after.faults - before.faults,
              after.kernel - before.kernel);
  return 0;
}

// Starts this program again to time the first compilation of a file in a
// fresh process; the child's cost (seconds -1 when it failed).
Cost ChildCost(const char* side, const std::string& file) {
  int out[2];
  if (pipe(out) != 0) return Cost();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string self = "/proc/self/exe", flag = "--first-compile";
  std::string sideArg = side, fileArg = file;
  char* argv[] = {self.data(), flag.data(), sideArg.data(), fileArg.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[64];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  int status = 1;
  Cost cost;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return cost;
  if (std::sscanf(text.c_str(), "%lf %lf %lf", &cost.seconds, &cost.faults, &cost.kernelSeconds) != 3) cost.seconds = -1;
  return cost;
}

double ChildSeconds(const char* side, const std::string& file) { return ChildCost(side, file).seconds; }

// The first compilation of a fresh process against Lua's first load in one,
// side by side, with each side's page faults and kernel time per run. Lua
// loads the twin from memory (luaL_loadbuffer) or, with `luaSide` "lua",
// reads the file itself.
void BM_FreshWithLua(benchmark::State& state, Twin (*make)(int), const char* luaSide) {
  const Twin t = make(static_cast<int>(state.range(0)));
  ScratchFolder folder;
  folder.Write("bench.lgc", t.script);
  folder.Write("bench.lua", t.lua);
  Cost script, lua;
  auto add = [](Cost& sum, const Cost& one) {
    if (one.seconds < 0) return -1.0;
    sum.faults += one.faults;
    sum.kernelSeconds += one.kernelSeconds;
    return one.seconds;
  };
  Compare(state, [&]() { return add(script, ChildCost("script", "bench.lgc")); }, 1,
          [&]() { return add(lua, ChildCost(luaSide, "bench.lua")); }, 1);
  const double runs = static_cast<double>(state.iterations());
  if (runs <= 0) return;
  state.counters["first_faults"] = script.faults / runs;
  state.counters["second_faults"] = lua.faults / runs;
  state.counters["first_kernel_ms"] = script.kernelSeconds * 1e3 / runs;
  state.counters["second_kernel_ms"] = lua.kernelSeconds * 1e3 / runs;
}

// A script declaring a large array against one declaring a small one,
// compiled in turn, repeated.
void BM_ArraySize(benchmark::State& state) {
  ScratchFolder folder;
  folder.Write("large.lgc", ArrayDeclaration(static_cast<int>(state.range(0))).script);
  folder.Write("small.lgc", ArrayDeclaration(10).script);
  TimedCompile large("large.lgc"), small("small.lgc");
  ErrorLog = new MYERROR(std::fopen("/dev/null", "w"));
  Compare(state, [&]() { return large.Seconds(); }, 1, [&]() { return small.Seconds(); }, 1);
  delete ErrorLog;
  ErrorLog = nullptr;
}

// The same, each compilation the first of a fresh process.
void BM_FreshArraySize(benchmark::State& state) {
  ScratchFolder folder;
  folder.Write("large.lgc", ArrayDeclaration(static_cast<int>(state.range(0))).script);
  folder.Write("small.lgc", ArrayDeclaration(10).script);
  Compare(state, [&]() { return ChildSeconds("script", "large.lgc"); }, 1,
          [&]() { return ChildSeconds("script", "small.lgc"); }, 1);
}

void PrintRatio(const char* what, double ratio) {
  if (ratio <= 0) std::printf("%-44s n/a\n", what);
  else std::printf("%-44s %.2f\n", what, ratio);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--first-compile") == 0) return FirstCompile(argv[2], argv[3]);
  benchmark::RegisterBenchmark("compile/map_script", BM_CompileScript, MapScript)->Arg(10000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("lua_load/map_script", BM_LoadLua, MapScript)->Arg(10000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("compile/global_names", BM_CompileScript, GlobalNames)->Arg(30000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("lua_load/global_names", BM_LoadLua, GlobalNames)->Arg(30000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("compile/mixed_script", BM_CompileScript, MixedScript)
      ->Arg(5000)
      ->Arg(50000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("compile/many_labels", BM_CompileManyLabels)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ratio/map_script", BM_CompareWithLua, MapScript)->Arg(10000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ratio/global_names", BM_CompareWithLua, GlobalNames)->Arg(30000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ratio/line_growth", BM_LineGrowth)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ratio/array_1000000_slots", BM_ArraySize)->Arg(1000000)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fresh/map_script", BM_FreshWithLua, MapScript, "lua-memory")
      ->Arg(10000)
      ->Iterations(10)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fresh/map_script_lua_file", BM_FreshWithLua, MapScript, "lua")
      ->Arg(10000)
      ->Iterations(10)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fresh/global_names", BM_FreshWithLua, GlobalNames, "lua-memory")
      ->Arg(30000)
      ->Iterations(10)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("fresh/array_1000000_slots", BM_FreshArraySize)
      ->Arg(1000000)
      ->Iterations(10)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-44s %s\n", "compiler", "ratio (CPU time side by side, median of the repetitions)");
  PrintRatio("map script, 10,000 lines / Lua load", reporter.MedianCounter("ratio/map_script/10000", "ratio"));
  PrintRatio("30,000 global names / Lua load", reporter.MedianCounter("ratio/global_names/30000", "ratio"));
  PrintRatio("time per line, 50,000 lines / 5,000 lines", reporter.MedianCounter("ratio/line_growth", "ratio"));
  PrintRatio("array of 1,000,000 slots / of 10 slots", reporter.MedianCounter("ratio/array_1000000_slots/1000000", "ratio"));
  std::printf("first compilation of a fresh process (Lua loads from memory unless said)\n");
  for (const char* name : {"fresh/map_script/10000", "fresh/map_script_lua_file/10000"}) {
    const bool file = std::strstr(name, "lua_file") != nullptr;
    PrintRatio(file ? "map script, 10,000 lines / Lua reading the file" : "map script, 10,000 lines / Lua load",
               reporter.MedianCounter(name, "ratio"));
    std::printf("%-44s %.0f / %.0f\n", "  its page faults / Lua's", reporter.MedianCounter(name, "first_faults"),
                reporter.MedianCounter(name, "second_faults"));
    std::printf("%-44s %.2f / %.2f\n", "  its kernel ms / Lua's", reporter.MedianCounter(name, "first_kernel_ms"),
                reporter.MedianCounter(name, "second_kernel_ms"));
  }
  PrintRatio("30,000 global names / Lua load", reporter.MedianCounter("fresh/global_names/30000", "ratio"));
  PrintRatio("array of 1,000,000 slots / of 10 slots",
             reporter.MedianCounter("fresh/array_1000000_slots/1000000", "ratio"));
  benchmark::Shutdown();
  return 0;
}
