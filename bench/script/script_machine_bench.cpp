// The byte-code machine against Lua 5.4 on the same small programs: a loop
// summing integers, recursive fib(25), string concatenation in a loop, and
// filling and summing an array. Prints the CPU-time ratio (machine / Lua) of
// each program after the table; below 1 the machine is faster. CPU time, not
// wall time, since the machine that runs this is often busy with other work.
//
// Each program is written as a programmer of each language would write it,
// with the same algorithm. Where the script language forces a form, the Lua
// program takes the same form: script functions share their parameter slots
// between calls, so fib keeps n on an explicit array stack in both.
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/script/script.h"

namespace {

struct Program {
  const char* name;
  const char* script;  // this language; main() gives the result
  const char* lua;     // Lua; the chunk returns the result
  int32_t expected;
  // A string variable the script leaves behind and the count of 'x' it must
  // hold after each run; none when null.
  const char* textVariable = nullptr;
  int textLength = 0;
};

const Program kPrograms[] = {
    {"sum_loop",
     "main() { int i, s = 0; for (i = 0; i < 1000000; i++) s += i; return s; }",
     "local s = 0 for i = 0, 999999 do s = s + i end return s & 0xffffffff", 1783293664},
    {"fib25",
     "int st[64], sp;\n"
     "fib(int n);\n"
     "fib(int n) {\n"
     "  if (n < 2) return n;\n"
     "  st[sp++] = n;\n"
     "  int a = fib(n - 1);\n"
     "  n = st[sp - 1];\n"
     "  st[sp - 1] = a;\n"
     "  a = fib(n - 2);\n"
     "  sp--;\n"
     "  return a + st[sp];\n"
     "}\n"
     "main() { sp = 0; return fib(25); }",
     "local st, sp = {}, 0\n"
     "local function fib(n)\n"
     "  if n < 2 then return n end\n"
     "  sp = sp + 1\n"
     "  st[sp] = n\n"
     "  local a = fib(n - 1)\n"
     "  n = st[sp]\n"
     "  st[sp] = a\n"
     "  a = fib(n - 2)\n"
     "  sp = sp - 1\n"
     "  return a + st[sp + 1]\n"
     "end\n"
     "return fib(25)",
     75025},
    {"string_concat",
     "string s;\nmain() { int i; s = \"\"; for (i = 0; i < 20000; i++) s = s + \"x\"; return i; }",
     "local s = '' for i = 1, 20000 do s = s .. 'x' end return #s", 20000, "s", 20000},
    {"array_fill_sum",
     "int a[1000];\n"
     "main() { int k, i, s = 0;\n"
     "  for (k = 0; k < 100; k++) { for (i = 0; i < 1000; i++) a[i] = i + k; for (i = 0; i < 1000; i++) s += a[i]; }\n"
     "  return s; }",
     "local a = {} local s = 0 for k = 0, 99 do for i = 1, 1000 do a[i] = i - 1 + k end "
     "for i = 1, 1000 do s = s + a[i] end end return s",
     54900000},
};

class Scratch {
 public:
  Scratch() {
    char folder[] = "/tmp/gw-bench-machine-XXXXXX";
    if (mkdtemp(folder) && chdir(folder) == 0) folder_ = folder;
    ErrorLog = new MYERROR(std::fopen("/dev/null", "w"));
  }
  ~Scratch() {
    delete ErrorLog;
    ErrorLog = nullptr;
  }

 private:
  std::string folder_;
};

void BM_Machine(benchmark::State& state, const Program* p) {
  static Scratch scratch;
  const std::string file = std::string(p->name) + ".lgc";
  FILE* f = std::fopen(file.c_str(), "wb");
  std::fputs(p->script, f);
  std::fclose(f);
  SCRIPT script;
  if (script.LoadScript(file.c_str()) != 0) {
    state.SkipWithError("the program did not compile");
    return;
  }
  for (auto _ : state) {
    const int result = script.Run(-1, "iii", 0, 0, 0);
    if (result != p->expected) {
      state.SkipWithError(("wrong result " + std::to_string(result)).c_str());
      break;
    }
    if (p->textVariable && script.GetVariableString(p->textVariable) != STRING(std::string(p->textLength, 'x').c_str())) {
      state.SkipWithError("wrong text left in the variable");
      break;
    }
  }
}

void BM_Lua(benchmark::State& state, const Program* p) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadstring(L, p->lua) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
    lua_call(L, 0, 1);
    const int32_t result = static_cast<int32_t>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    if (result != p->expected) {
      state.SkipWithError(("wrong result " + std::to_string(result)).c_str());
      break;
    }
  }
  lua_close(L);
}

// Prints the usual table and keeps the CPU time per iteration of each run
// (with --benchmark_repetitions=N, of each repetition).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (!r.error_occurred && r.iterations > 0 && r.run_type == Run::RT_Iteration)
        times[r.run_name.function_name].push_back(r.GetAdjustedCPUTime());
  }
  // The median over the repetitions of a benchmark; 0 when it did not run.
  double Median(const std::string& name) const {
    const auto it = times.find(name);
    if (it == times.end() || it->second.empty()) return 0;
    std::vector<double> t = it->second;
    std::sort(t.begin(), t.end());
    return t.size() % 2 ? t[t.size() / 2] : (t[t.size() / 2 - 1] + t[t.size() / 2]) / 2;
  }
  std::map<std::string, std::vector<double>> times;
};

}  // namespace

int main(int argc, char** argv) {
  for (const Program& p : kPrograms) {
    benchmark::RegisterBenchmark((std::string("machine/") + p.name).c_str(), BM_Machine, &p)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("lua/") + p.name).c_str(), BM_Lua, &p)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-16s %s\n", "program", "machine / lua (CPU time, median of the repetitions)");
  for (const Program& p : kPrograms) {
    const double m = reporter.Median(std::string("machine/") + p.name);
    const double l = reporter.Median(std::string("lua/") + p.name);
    if (m <= 0 || l <= 0) std::printf("%-16s %s\n", p.name, "n/a");
    else std::printf("%-16s %.2f\n", p.name, m / l);
  }
  benchmark::Shutdown();
  return 0;
}
