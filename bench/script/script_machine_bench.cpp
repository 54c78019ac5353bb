// The byte-code machine against Lua 5.4 on programs of ordinary shape:
// loops of several statements, recursion with parameters, while and do loops,
// strings built in several ways, string comparison and character access,
// arrays and sorting, calls with several arguments, global and local
// variables, a built-in called in a loop and code full of `iff` tests; then
// shapes that are no special case of the machine's: loop bodies of one to four
// statements, the same statement on each kind of operand (locals, globals,
// elements, constants), recursion with one and with two calls per level, a
// sieve, a matrix product and an empty main(). Prints the CPU-time ratio
// (machine / Lua) of each program after the table and their geometric mean;
// below 1 the machine is faster. Both sides of a program run in turn in one
// loop and are timed by the thread's CPU clock, not wall time, since the
// machine that runs this is often busy with other work.
//
// Each program is written as a programmer of each language would write it,
// with the same algorithm; both give the same integer, which is checked on
// every run. Where the script language forces a form, the script takes it and
// Lua does not: script functions share their parameter and local slots
// between calls, so the script's recursive functions put their parameter back
// before they return, while Lua's are the plain recursion; and the script
// keeps a matrix in one array indexed by row and column, where Lua keeps a
// table per row. The built-ins are host
// functions on both sides: Nop takes an integer and does nothing, Char gives
// the code of one character of a text.
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/error_log.h"
#include "bench/script/ratio_reporter.h"
#include "engine/script/script.h"

namespace {

struct Program {
  const char* name;
  const char* script;  // this language; main() gives the result
  const char* lua;     // Lua; the chunk returns the result
  // A string variable the script leaves behind and the count of characters
  // it must hold after each run; none when null.
  const char* textVariable = nullptr;
  int textLength = 0;
  // Runs of each side per timed sample, for programs too short to time once.
  int repeat = 1;
};

// The built-ins both sides declare.
constexpr const char* kBuiltins = "extern Nop(int a) 100;\nextern Char(string s, int i) 101;\n";

const Program kPrograms[] = {
    {"sum_loop",
     "main() { int i, s = 0; for (i = 0; i < 1000000; i++) s += i; return s; }",
     "local s = 0 for i = 0, 999999 do s = s + i end return s & 0xffffffff"},
    {"fib_recursive",
     "fib(int n);\n"
     "fib(int n) {\n"
     "  if (n < 2) return n;\n"
     "  int r = fib(n - 1) + fib(n - 1);\n"  // the first call leaves n one lower
     "  n += 2;\n"
     "  return r;\n"
     "}\n"
     "main() { return fib(24); }",
     "local function fib(n)\n"
     "  if n < 2 then return n end\n"
     "  return fib(n - 1) + fib(n - 2)\n"
     "end\n"
     "return fib(24)"},
    {"nested_loops",
     "main() { int i, j, t, s = 0;\n"
     "  for (i = 0; i < 400; i++)\n"
     "    for (j = 0; j < 400; j++) { t = i * j + 3; s = s + t % 7 - j; }\n"
     "  return s; }",
     "local s = 0\n"
     "for i = 0, 399 do\n"
     "  for j = 0, 399 do local t = i * j + 3 s = s + t % 7 - j end\n"
     "end\n"
     "return s"},
    {"while_do",
     "main() { int i = 0, k = 0, s = 0;\n"
     "  while (i < 300000) { s += i & 15; i++; }\n"
     "  do { s -= k & 3; k = k + 1; } while (k < 300000)\n"
     "  return s; }",
     "local i, k, s = 0, 0, 0\n"
     "while i < 300000 do s = s + (i & 15) i = i + 1 end\n"
     "repeat s = s - (k & 3) k = k + 1 until k >= 300000\n"
     "return s"},
    {"string_concat",
     "string s;\nmain() { int i; s = \"\"; for (i = 0; i < 20000; i++) s = s + \"x\"; return i; }",
     "local s = '' for i = 1, 20000 do s = s .. 'x' end return #s", "s", 20000},
    {"string_temporary",
     "string s, t;\nmain() { int i; s = \"\"; for (i = 0; i < 20000; i++) { t = s + \"x\"; s = t; } return i; }",
     "local s = '' for i = 1, 20000 do local t = s .. 'x' s = t end return #s", "s", 20000},
    {"string_appends",
     "string s;\n"
     "main() { int i; s = \"\"; for (i = 0; i < 5000; i++) { s += \"ab\"; s += \"c\"; s = s + \"d\"; } return i * 4; }",
     "local s = '' for i = 1, 5000 do s = s .. 'ab' s = s .. 'c' s = s .. 'd' end return #s", "s", 20000},
    {"string_compare_chars",
     "string words[4] = {\"apple\", \"apricot\", \"banana\", \"apple\"};\n"
     "main() { int i, n = 0; string w;\n"
     "  for (i = 0; i < 50000; i++) {\n"
     "    w = words[i & 3];\n"
     "    if (w == \"apple\") n++;\n"
     "    if (w != words[(i + 1) & 3]) n += 2;\n"
     "    n += Char(w, i % 5) & 1;\n"
     "  }\n"
     "  return n; }",
     "local words = {'apple', 'apricot', 'banana', 'apple'}\n"
     "local n = 0\n"
     "for i = 0, 49999 do\n"
     "  local w = words[(i & 3) + 1]\n"
     "  if w == 'apple' then n = n + 1 end\n"
     "  if w ~= words[((i + 1) & 3) + 1] then n = n + 2 end\n"
     "  n = n + (Char(w, i % 5) & 1)\n"
     "end\n"
     "return n"},
    {"array_fill_sum",
     "int a[1000];\n"
     "main() { int k, i, s = 0;\n"
     "  for (k = 0; k < 100; k++) { for (i = 0; i < 1000; i++) a[i] = i + k; for (i = 0; i < 1000; i++) s += a[i]; }\n"
     "  return s; }",
     "local a = {} local s = 0 for k = 0, 99 do for i = 1, 1000 do a[i] = i - 1 + k end "
     "for i = 1, 1000 do s = s + a[i] end end return s"},
    {"bubble_sort",
     "int a[300];\n"
     "main() { int i, j, t, n = 300;\n"
     "  for (i = 0; i < n; i++) a[i] = i * 7919 % 1000;\n"
     "  for (i = 0; i < n - 1; i++)\n"
     "    for (j = 0; j < n - 1 - i; j++)\n"
     "      if (a[j] > a[j + 1]) { t = a[j]; a[j] = a[j + 1]; a[j + 1] = t; }\n"
     "  return a[0] + a[150] * 1000 + a[299] * 7; }",
     "local a, n = {}, 300\n"
     "for i = 1, n do a[i] = (i - 1) * 7919 % 1000 end\n"
     "for i = 1, n - 1 do\n"
     "  for j = 1, n - i do\n"
     "    if a[j] > a[j + 1] then a[j], a[j + 1] = a[j + 1], a[j] end\n"
     "  end\n"
     "end\n"
     "return a[1] + a[151] * 1000 + a[300] * 7"},
    {"call_arguments",
     "mix(int a, int b, int c) { return a * b + c; }\n"
     "main() { int i, s = 0; for (i = 0; i < 200000; i++) s = (s + mix(i & 255, 3, s & 7)) & 0xFFFFF; return s; }",
     "local function mix(a, b, c) return a * b + c end\n"
     "local s = 0 for i = 0, 199999 do s = (s + mix(i & 255, 3, s & 7)) & 0xFFFFF end return s"},
    {"globals_locals",
     "int g1, g2, g3;\n"
     "main() { int i, a = 1, b = 2;\n"
     "  g1 = 0; g2 = 0; g3 = 0;\n"
     "  for (i = 0; i < 200000; i++) { g1 = g1 + a; g2 = (g2 + g1 - b) & 0xFFFFFF; a = g2 & 7; g3 += a; }\n"
     "  return g3 + (g2 & 0xFFFF); }",
     "g1, g2, g3 = 0, 0, 0\n"
     "local a, b = 1, 2\n"
     "for i = 0, 199999 do g1 = g1 + a g2 = (g2 + g1 - b) & 0xFFFFFF a = g2 & 7 g3 = g3 + a end\n"
     "return g3 + (g2 & 0xFFFF)"},
    {"builtin_loop",
     "main() { int i; for (i = 0; i < 300000; i++) Nop(i); return i; }",
     "for i = 0, 299999 do Nop(i) end return 300000"},
    {"iff_tests",
     "int once;\n"
     "main() { int i, s = 0;\n"
     "  for (i = 0; i < 200000; i++) {\n"
     "    iff (i < 0) s += 100;\n"
     "    iff (i == 70000) once++;\n"
     "    iff (s < 0) s = 0; else s += i & 3;\n"
     "    iff (i > 300000) s--;\n"
     "  }\n"
     "  return s; }",
     "local s = 0\n"
     "for i = 0, 199999 do\n"
     "  if i < 0 then s = s + 100 end\n"
     "  if not ONCE and i == 70000 then ONCE = true once = (once or 0) + 1 end\n"
     "  if s < 0 then s = 0 else s = s + (i & 3) end\n"
     "  if i > 300000 then s = s - 1 end\n"
     "end\n"
     "return s"},
    // Loop bodies of one to four statements on local variables.
    {"body_1_statement",
     "main() { int i, s = 0; for (i = 0; i < 500000; i++) { s = s + i; } return s; }",
     "local s = 0 for i = 0, 499999 do s = s + i end return s & 0xffffffff"},
    {"body_2_statements",
     "main() { int i, s = 0, t = 0; for (i = 0; i < 500000; i++) { s = s + i; t = t ^ s; } return s + t; }",
     "local s, t = 0, 0 for i = 0, 499999 do s = s + i t = t ~ s end return (s + t) & 0xffffffff"},
    {"body_3_statements",
     "main() { int i, s = 0, t = 0, u = 0;\n"
     "  for (i = 0; i < 500000; i++) { s = s + i; t = t ^ s; u = u + (t & 7); } return s + t + u; }",
     "local s, t, u = 0, 0, 0\n"
     "for i = 0, 499999 do s = s + i t = t ~ s u = u + (t & 7) end return (s + t + u) & 0xffffffff"},
    {"body_4_statements",
     "main() { int i, s = 0, t = 0, u = 0, v = 0;\n"
     "  for (i = 0; i < 500000; i++) { s = s + i; t = t ^ s; u = u + (t & 7); v = v - u; } return s + t + u + v; }",
     "local s, t, u, v = 0, 0, 0, 0\n"
     "for i = 0, 499999 do s = s + i t = t ~ s u = u + (t & 7) v = v - u end return (s + t + u + v) & 0xffffffff"},
    // One statement on each kind of operand.
    {"operands_locals",
     "main() { int i, a = 3, b = 5, s = 0; for (i = 0; i < 400000; i++) s = (s + a * b - i) & 0xFFFF; return s; }",
     "local a, b, s = 3, 5, 0 for i = 0, 399999 do s = (s + a * b - i) & 0xFFFF end return s"},
    {"operands_globals",
     "int a = 3, b = 5, s;\n"
     "main() { int i; s = 0; for (i = 0; i < 400000; i++) s = (s + a * b - i) & 0xFFFF; return s; }",
     "a, b, s = 3, 5, 0 for i = 0, 399999 do s = (s + a * b - i) & 0xFFFF end return s"},
    {"operands_elements",
     "int v[4] = {3, 5, 0, 1};\n"
     "main() { int i; v[2] = 0; for (i = 0; i < 400000; i++) v[2] = (v[2] + v[0] * v[1] - i) & 0xFFFF; return v[2]; }",
     "local v = {3, 5, 0, 1} for i = 0, 399999 do v[3] = (v[3] + v[1] * v[2] - i) & 0xFFFF end return v[3]"},
    {"operands_constants",
     "main() { int i, s = 0; for (i = 0; i < 400000; i++) s = (s + 15 - i) & 0xFFFF; return s; }",
     "local s = 0 for i = 0, 399999 do s = (s + 15 - i) & 0xFFFF end return s"},
    // Recursion with one call per level and with two.
    {"recursion_1_call",
     "count(int d);\n"
     "count(int d) { if (d == 0) return 0; int r = count(d - 1) + 1; d++; return r; }\n"
     "main() { int k, s = 0; for (k = 0; k < 2000; k++) s = s + count(100); return s; }",
     "local function count(d) if d == 0 then return 0 end return count(d - 1) + 1 end\n"
     "local s = 0 for k = 1, 2000 do s = s + count(100) end return s"},
    {"recursion_2_calls",
     "tree(int d);\n"
     "tree(int d) { if (d == 0) return 1; int r = tree(d - 1); r = r + tree(d); d++; return r; }\n"
     "main() { return tree(17); }",
     "local function tree(d) if d == 0 then return 1 end return tree(d - 1) + tree(d - 1) end\n"
     "return tree(17)"},
    {"sieve",
     "int flags[20000];\n"
     "main() { int i, j, k, n = 0;\n"
     "  for (k = 0; k < 5; k++) {\n"
     "    for (i = 2; i < 20000; i++) flags[i] = 1;\n"
     "    for (i = 2; i * i < 20000; i++)\n"
     "      if (flags[i]) for (j = i * i; j < 20000; j += i) flags[j] = 0;\n"
     "    for (i = 2; i < 20000; i++) if (flags[i]) n++;\n"
     "  }\n"
     "  return n; }",
     "local flags = {} local n = 0\n"
     "for k = 1, 5 do\n"
     "  for i = 2, 19999 do flags[i] = true end\n"
     "  local i = 2\n"
     "  while i * i < 20000 do\n"
     "    if flags[i] then for j = i * i, 19999, i do flags[j] = false end end\n"
     "    i = i + 1\n"
     "  end\n"
     "  for i = 2, 19999 do if flags[i] then n = n + 1 end end\n"
     "end\n"
     "return n"},
    {"matrix_product",
     "int a[1600], b[1600], c[1600];\n"
     "main() { int i, j, k, s, n = 40;\n"
     "  for (i = 0; i < n * n; i++) { a[i] = i % 7 - 3; b[i] = i % 5 + 1; }\n"
     "  for (i = 0; i < n; i++)\n"
     "    for (j = 0; j < n; j++) {\n"
     "      s = 0;\n"
     "      for (k = 0; k < n; k++) s = s + a[i * n + k] * b[k * n + j];\n"
     "      c[i * n + j] = s;\n"
     "    }\n"
     "  s = 0; for (i = 0; i < n * n; i++) s = s ^ (c[i] + i);\n"
     "  return s; }",
     "local n = 40 local a, b, c = {}, {}, {}\n"
     "for i = 1, n do\n"
     "  local ai, bi = {}, {}\n"
     "  for j = 1, n do local x = (i - 1) * n + j - 1 ai[j] = x % 7 - 3 bi[j] = x % 5 + 1 end\n"
     "  a[i], b[i], c[i] = ai, bi, {}\n"
     "end\n"
     "for i = 1, n do\n"
     "  local ai, ci = a[i], c[i]\n"
     "  for j = 1, n do\n"
     "    local s = 0\n"
     "    for k = 1, n do s = s + ai[k] * b[k][j] end\n"
     "    ci[j] = s\n"
     "  end\n"
     "end\n"
     "local s = 0\n"
     "for i = 1, n do for j = 1, n do s = s ~ (c[i][j] + (i - 1) * n + j - 1) end end\n"
     "return s"},
    {"empty_main", "main() { }", "return 0", nullptr, 0, 20000},
};

// The script side of the built-ins.
class BenchHost : public ScriptHost {
 public:
  int ExternFunction(SCRIPT& script, int code) override {
    if (code == 100) {
      script.PopInt();
    } else if (code == 101) {
      const int i = script.PopInt();
      const STRING text = script.PopString();
      script.PushInt(i >= 0 && i < text.Length() ? static_cast<unsigned char>(text[i]) : 0);
    }
    return 0;
  }
  bool IsLiveSprite(SpriteHandle) override { return false; }
};

// The Lua side of the built-ins.
int LuaNop(lua_State*) { return 0; }
int LuaChar(lua_State* L) {
  size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  const lua_Integer i = luaL_checkinteger(L, 2);
  lua_pushinteger(L, i >= 0 && static_cast<size_t>(i) < length ? static_cast<unsigned char>(text[i]) : 0);
  return 1;
}

lua_State* NewLua() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_register(L, "Nop", LuaNop);
  lua_register(L, "Char", LuaChar);
  return L;
}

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

// Loads the Lua program into the state as a function kept in the registry;
// -1 (and the error as the text) when it does not load.
int LoadLua(lua_State* L, const Program* p, std::string* error) {
  if (luaL_loadstring(L, p->lua) != LUA_OK) {
    *error = lua_tostring(L, -1);
    return -1;
  }
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Runs the loaded program once; false (and the error) when it fails.
bool RunLua(lua_State* L, int chunk, int32_t* result, std::string* error) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
  if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
    *error = lua_tostring(L, -1);
    lua_pop(L, 1);
    return false;
  }
  *result = static_cast<int32_t>(lua_tointeger(L, -1));
  lua_pop(L, 1);
  return true;
}

// What each program gives: the result of its Lua twin's first run. Both
// sides are checked against it on every run.
bool Expected(const Program* p, int32_t* result, std::string* error) {
  static std::map<const Program*, int32_t> known;
  const auto it = known.find(p);
  if (it != known.end()) {
    *result = it->second;
    return true;
  }
  lua_State* L = NewLua();
  const int chunk = LoadLua(L, p, error);
  const bool ok = chunk >= 0 && RunLua(L, chunk, result, error);
  lua_close(L);
  if (ok) known[p] = *result;
  return ok;
}

// CPU time of this thread, in seconds.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Both sides of a program, run in turn in the same loop and timed apart by
// the thread's CPU clock, so that the machine's other work weighs on both
// alike: the ratio of one repetition compares runs made side by side.
void BM_Program(benchmark::State& state, const Program* p) {
  static Scratch scratch;
  int32_t expected = 0;
  std::string error;
  if (!Expected(p, &expected, &error)) {
    state.SkipWithError(("the Lua twin failed: " + error).c_str());
    return;
  }
  const std::string file = std::string(p->name) + ".lgc";
  FILE* f = std::fopen(file.c_str(), "wb");
  std::fputs(kBuiltins, f);
  std::fputs(p->script, f);
  std::fclose(f);
  BenchHost host;
  SCRIPT script;
  script.SetHost(&host);
  if (script.LoadScript(file.c_str()) != 0) {
    state.SkipWithError("the program did not compile");
    return;
  }
  lua_State* L = NewLua();
  const int chunk = LoadLua(L, p, &error);
  double machine = 0, lua = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    int result = 0;
    for (int k = 0; k < p->repeat; ++k) result = script.Run(-1, "iii", 0, 0, 0);
    const double t1 = ThreadSeconds();
    int32_t luaResult = 0;
    bool luaRan = true;
    for (int k = 0; k < p->repeat && luaRan; ++k) luaRan = RunLua(L, chunk, &luaResult, &error);
    const double t2 = ThreadSeconds();
    machine += t1 - t0;
    lua += t2 - t1;
    if (result != expected) {
      state.SkipWithError(("wrong result " + std::to_string(result) + ", not " + std::to_string(expected)).c_str());
      break;
    }
    if (p->textVariable && script.GetVariableString(p->textVariable).Length() != p->textLength) {
      state.SkipWithError("wrong text left in the variable");
      break;
    }
    if (!luaRan || luaResult != expected) {
      state.SkipWithError(("Lua: wrong result " + std::to_string(luaResult) + " " + error).c_str());
      break;
    }
  }
  lua_close(L);
  const double runs = static_cast<double>(state.iterations());
  if (runs <= 0 || lua <= 0) return;
  state.counters["machine_ms"] = machine * 1e3 / runs;
  state.counters["lua_ms"] = lua * 1e3 / runs;
  state.counters["ratio"] = machine / lua;
}

}  // namespace

int main(int argc, char** argv) {
  for (const Program& p : kPrograms)
    benchmark::RegisterBenchmark(p.name, BM_Program, &p)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-22s %s\n", "program", "machine / lua (CPU time, median of the repetitions' ratios)");
  double logSum = 0;
  int measured = 0;
  for (const Program& p : kPrograms) {
    const double r = reporter.MedianCounter(p.name, "ratio");
    if (r <= 0) {
      std::printf("%-22s %s\n", p.name, "n/a");
      continue;
    }
    std::printf("%-22s %.2f\n", p.name, r);
    logSum += std::log(r);
    ++measured;
  }
  if (measured > 0) std::printf("%-22s %.2f (%d programs)\n", "geometric mean", std::exp(logSum / measured), measured);
  benchmark::Shutdown();
  return 0;
}
