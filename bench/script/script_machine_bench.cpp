// The byte-code machine against Lua 5.4 on programs of ordinary shape:
// loops of several statements, recursion with parameters, while and do loops,
// strings built in several ways, string comparison and character access,
// arrays and sorting, calls with several arguments, global and local
// variables, a built-in called in a loop and code full of `iff` tests; then
// shapes that are no special case of the machine's: loop bodies of one to four
// statements, the same statement on each kind of operand (locals, globals,
// elements, constants), recursion with one and with two calls per level, a
// sieve, a matrix product and an empty main(); and programs of the shapes
// maps hold beyond those: a sum loop written with while, lines built by
// chains of joins of texts and of numbers made texts, a text reversed a
// character at a time, numbers made texts, iterative Fibonacci with three
// variables, a flood fill over a grid with an explicit stack in an array,
// paths through a grid by two recursive calls, insertion sort, the game of
// life, a word count, a tokenizer that cuts a statement-like text into
// words, numbers and marks and compares the words with keywords, a particle
// update by compound assignments to elements, a counting loop that steps
// elements with ++, rows built by chains of joins of computed terms and a
// small function that gives one of two texts. Prints the CPU-time ratio
// (machine / Lua) of each program after the table and their geometric mean;
// below 1 the machine is faster. Then one run's fixed cost, what the engine
// pays for each event it runs: an empty event, an event of five built-in
// calls and the events of 10,000 sprites in a frame, against Lua's
// lua_pcall of the same function, in nanoseconds a run. Then every
// statement shape of the language against the byte interpreter, and compound
// assignments against the same statements written out (below). Both sides of
// a program run in turn in one loop and are timed by the thread's CPU clock,
// not wall time, since the machine that runs this is often busy with other
// work.
//
// Each program is written as a programmer of each language would write it,
// with the same algorithm; both give the same integer, which is checked on
// every run. Where the script language forces a form, the script takes it and
// Lua does not: script functions share their parameter and local slots
// between calls, so the script's recursive functions put their parameter back
// before they return, while Lua's are the plain recursion; and the script
// keeps a matrix in one array indexed by row and column, where Lua keeps a
// table per row. The built-ins are host
// functions of the script's host, as the engine's own text built-ins are:
// Nop takes an integer and does nothing, Char gives the code of one character
// of a text, StrLen its length and Mid the characters from one index to
// another; Lua's programs use Nop and Char likewise where the older programs
// do, and otherwise its string library (#, byte, sub, tostring).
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
#include "bench/support/run_folder.h"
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
constexpr const char* kBuiltins =
    "extern Nop(int a) 100;\nextern Char(string s, int i) 101;\nextern StrLen(string s) 102;\n"
    "extern Mid(string s, int from, int to) 103;\n";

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
    // The same loop as sum_loop written with while.
    {"sum_while",
     "main() { int i = 0, s = 0; while (i < 1000000) { s += i; i++; } return s; }",
     "local i, s = 0, 0 while i < 1000000 do s = s + i i = i + 1 end return s & 0xffffffff"},
    // Lines built by chains of joins, begun again every 100 pieces.
    {"string_chained_joins",
     "string names[5] = {\"alpha\", \"beta\", \"gamma\", \"delta\", \"eps\"};\n"
     "string line;\n"
     "main() { int k, i, n = 0;\n"
     "  for (k = 0; k < 200; k++) {\n"
     "    line = \"\";\n"
     "    for (i = 0; i < 100; i++) line = line + names[i % 5] + \", \";\n"
     "    n += StrLen(line);\n"
     "  }\n"
     "  return n; }",
     "local names = {'alpha', 'beta', 'gamma', 'delta', 'eps'}\n"
     "local n, line = 0, ''\n"
     "for k = 0, 199 do\n"
     "  line = ''\n"
     "  for i = 0, 99 do line = line .. names[i % 5 + 1] .. ', ' end\n"
     "  n = n + #line\n"
     "end\n"
     "return n",
     "line", 640},
    {"string_number_joins",
     "string line;\n"
     "main() { int k, i, n = 0;\n"
     "  for (k = 0; k < 200; k++) {\n"
     "    line = \"\";\n"
     "    for (i = 0; i < 100; i++) line = line + (string)(k * 100 + i) + \",\";\n"
     "    n += StrLen(line);\n"
     "  }\n"
     "  return n; }",
     "local n, line = 0, ''\n"
     "for k = 0, 199 do\n"
     "  line = ''\n"
     "  for i = 0, 99 do line = line .. tostring(k * 100 + i) .. ',' end\n"
     "  n = n + #line\n"
     "end\n"
     "return n",
     "line", 600},
    // A text reversed a character at a time.
    {"string_reverse",
     "string text = \"The quick brown fox jumps over the lazy dog, again and again.\";\n"
     "string back;\n"
     "main() { int k, i, n = 0;\n"
     "  for (k = 0; k < 1000; k++) {\n"
     "    back = \"\";\n"
     "    for (i = StrLen(text) - 1; i >= 0; i--) back = back + Mid(text, i, i);\n"
     "    n += Char(back, k % 60);\n"
     "  }\n"
     "  return n; }",
     "local text = 'The quick brown fox jumps over the lazy dog, again and again.'\n"
     "local n, back = 0, ''\n"
     "for k = 0, 999 do\n"
     "  back = ''\n"
     "  for i = #text, 1, -1 do back = back .. text:sub(i, i) end\n"
     "  n = n + back:byte(k % 60 + 1)\n"
     "end\n"
     "return n",
     "back", 61},
    {"number_to_text",
     "main() { int i, n = 0; string t;\n"
     "  for (i = 0; i < 100000; i++) { t = (string)(i * 37 - 5000); n += StrLen(t) + Char(t, 1); }\n"
     "  return n; }",
     "local n = 0\n"
     "for i = 0, 99999 do local t = tostring(i * 37 - 5000) n = n + #t + t:byte(2) end\n"
     "return n"},
    // Fibonacci numbers by three variables, modulo a prime.
    {"fib_iterative",
     "main() { int k, i, a, b, c, s = 0;\n"
     "  for (k = 0; k < 1000; k++) {\n"
     "    a = 0; b = 1;\n"
     "    for (i = 0; i < 300; i++) { c = (a + b) % 1000007; a = b; b = c; }\n"
     "    s = (s + a + k) % 1000007;\n"
     "  }\n"
     "  return s; }",
     "local s = 0\n"
     "for k = 0, 999 do\n"
     "  local a, b = 0, 1\n"
     "  for i = 0, 299 do local c = (a + b) % 1000007 a = b b = c end\n"
     "  s = (s + a + k) % 1000007\n"
     "end\n"
     "return s"},
    // A 64 x 64 grid with walls filled from one cell with an explicit stack
    // of cells to visit.
    {"flood_fill",
     "int grid[4096], stack[16400];\n"
     "main() { int k, i, p, x, y, sp, n = 0;\n"
     "  for (k = 0; k < 10; k++) {\n"
     "    for (i = 0; i < 4096; i++) grid[i] = (i * 7 + i / 64 * (k + 3)) % 11 == 0;\n"
     "    grid[2080] = 0;\n"
     "    sp = 1; stack[0] = 2080;\n"
     "    while (sp > 0) {\n"
     "      sp--; p = stack[sp];\n"
     "      if (grid[p] == 0) {\n"
     "        grid[p] = 2; n++;\n"
     "        x = p % 64; y = p / 64;\n"
     "        if (x > 0) { stack[sp] = p - 1; sp++; }\n"
     "        if (x < 63) { stack[sp] = p + 1; sp++; }\n"
     "        if (y > 0) { stack[sp] = p - 64; sp++; }\n"
     "        if (y < 63) { stack[sp] = p + 64; sp++; }\n"
     "      }\n"
     "    }\n"
     "  }\n"
     "  return n; }",
     "local grid, stack = {}, {}\n"
     "local n = 0\n"
     "for k = 0, 9 do\n"
     "  for i = 0, 4095 do grid[i + 1] = ((i * 7 + i // 64 * (k + 3)) % 11 == 0) and 1 or 0 end\n"
     "  grid[2081] = 0\n"
     "  local sp = 1 stack[1] = 2080\n"
     "  while sp > 0 do\n"
     "    local p = stack[sp] sp = sp - 1\n"
     "    if grid[p + 1] == 0 then\n"
     "      grid[p + 1] = 2 n = n + 1\n"
     "      local x, y = p % 64, p // 64\n"
     "      if x > 0 then sp = sp + 1 stack[sp] = p - 1 end\n"
     "      if x < 63 then sp = sp + 1 stack[sp] = p + 1 end\n"
     "      if y > 0 then sp = sp + 1 stack[sp] = p - 64 end\n"
     "      if y < 63 then sp = sp + 1 stack[sp] = p + 64 end\n"
     "    end\n"
     "  end\n"
     "end\n"
     "return n"},
    // Paths through a grid by two recursive calls a level; the script's
    // function puts its parameters back before it returns.
    {"grid_paths",
     "paths(int x, int y);\n"
     "paths(int x, int y) {\n"
     "  if (x == 0 || y == 0) return 1;\n"
     "  int r = paths(x - 1, y) + paths(x + 1, y - 1);\n"
     "  y++;\n"
     "  return r;\n"
     "}\n"
     "main() { return paths(10, 9); }",
     "local function paths(x, y)\n"
     "  if x == 0 or y == 0 then return 1 end\n"
     "  return paths(x - 1, y) + paths(x, y - 1)\n"
     "end\n"
     "return paths(10, 9)"},
    {"insertion_sort",
     "int a[600];\n"
     "main() { int k, i, j, v, s = 0, n = 600;\n"
     "  for (k = 0; k < 4; k++) {\n"
     "    for (i = 0; i < n; i++) a[i] = (i * 7919 + k * 13) % 1000;\n"
     "    for (i = 1; i < n; i++) {\n"
     "      v = a[i]; j = i - 1;\n"
     "      while (j >= 0 && a[j] > v) { a[j + 1] = a[j]; j--; }\n"
     "      a[j + 1] = v;\n"
     "    }\n"
     "    s = s + a[0] + a[n / 2] * 3 + a[n - 1] * 7 + a[k * 100 + 17];\n"
     "  }\n"
     "  return s; }",
     "local a, s, n = {}, 0, 600\n"
     "for k = 0, 3 do\n"
     "  for i = 1, n do a[i] = ((i - 1) * 7919 + k * 13) % 1000 end\n"
     "  for i = 2, n do\n"
     "    local v, j = a[i], i - 1\n"
     "    while j >= 1 and a[j] > v do a[j + 1] = a[j] j = j - 1 end\n"
     "    a[j + 1] = v\n"
     "  end\n"
     "  s = s + a[1] + a[n // 2 + 1] * 3 + a[n] * 7 + a[k * 100 + 18]\n"
     "end\n"
     "return s"},
    // The game of life on a 32 x 32 board with a dead border, two boards in
    // one array (the script) or two tables (Lua) taking turns.
    {"game_of_life",
     "int cell[2312];\n"
     "main() { int g, x, y, p, c, o = 0, t = 1156, s = 0, i;\n"
     "  for (i = 0; i < 2312; i++) cell[i] = 0;\n"
     "  for (y = 1; y <= 32; y++) for (x = 1; x <= 32; x++) cell[y * 34 + x] = (x * 3 + y * 5 + x * y) % 7 < 3;\n"
     "  for (g = 0; g < 30; g++) {\n"
     "    for (y = 1; y <= 32; y++)\n"
     "      for (x = 1; x <= 32; x++) {\n"
     "        p = o + y * 34 + x;\n"
     "        c = cell[p - 35] + cell[p - 34] + cell[p - 33] + cell[p - 1] + cell[p + 1] + cell[p + 33] + cell[p + 34]"
     " + cell[p + 35];\n"
     "        if (c == 3 || (c == 2 && cell[p])) cell[t + y * 34 + x] = 1; else cell[t + y * 34 + x] = 0;\n"
     "      }\n"
     "    i = o; o = t; t = i;\n"
     "  }\n"
     "  for (i = 0; i < 1156; i++) s += cell[o + i] * (i % 13 + 1);\n"
     "  return s; }",
     "local cur, nxt = {}, {}\n"
     "for i = 0, 1155 do cur[i] = 0 nxt[i] = 0 end\n"
     "for y = 1, 32 do for x = 1, 32 do cur[y * 34 + x] = ((x * 3 + y * 5 + x * y) % 7 < 3) and 1 or 0 end end\n"
     "for g = 1, 30 do\n"
     "  for y = 1, 32 do\n"
     "    for x = 1, 32 do\n"
     "      local p = y * 34 + x\n"
     "      local c = cur[p - 35] + cur[p - 34] + cur[p - 33] + cur[p - 1] + cur[p + 1] + cur[p + 33] + cur[p + 34]"
     " + cur[p + 35]\n"
     "      if c == 3 or (c == 2 and cur[p] ~= 0) then nxt[p] = 1 else nxt[p] = 0 end\n"
     "    end\n"
     "  end\n"
     "  cur, nxt = nxt, cur\n"
     "end\n"
     "local s = 0\n"
     "for i = 0, 1155 do s = s + cur[i] * (i % 13 + 1) end\n"
     "return s"},
    // Words of a text counted a character at a time.
    {"word_count",
     "string text;\n"
     "main() { int k, i, n, c, inWord, words = 0;\n"
     "  text = \"\";\n"
     "  for (i = 0; i < 40; i++) text += \"lorem ipsum  dolor sit amet, consectetur \";\n"
     "  n = StrLen(text);\n"
     "  for (k = 0; k < 30; k++) {\n"
     "    inWord = 0;\n"
     "    for (i = 0; i < n; i++) {\n"
     "      c = Char(text, i);\n"
     "      if (c == ' ' || c == ',') inWord = 0;\n"
     "      else if (!inWord) { inWord = 1; words++; }\n"
     "    }\n"
     "  }\n"
     "  return words; }",
     "local text = ''\n"
     "for i = 1, 40 do text = text .. 'lorem ipsum  dolor sit amet, consectetur ' end\n"
     "local words = 0\n"
     "for k = 1, 30 do\n"
     "  local inWord = false\n"
     "  for i = 1, #text do\n"
     "    local c = text:byte(i)\n"
     "    if c == 32 or c == 44 then inWord = false\n"
     "    elseif not inWord then inWord = true words = words + 1 end\n"
     "  end\n"
     "end\n"
     "return words"},
    // A statement-like text cut into words, numbers and marks a character at
    // a time, each word taken out as a text and compared with the keywords.
    {"tokenizer",
     "string text, word;\n"
     "main() { int k, i, n, c, start, keywords = 0, names = 0, numbers = 0, marks = 0;\n"
     "  text = \"\";\n"
     "  for (i = 0; i < 8; i++)\n"
     "    text += \"if (speed > 12) { fuel = fuel - speed * 2; return fuel; } else while (x1 < width) x1 = x1 + step_2;\\n\";\n"
     "  n = StrLen(text);\n"
     "  for (k = 0; k < 100; k++) {\n"
     "    i = 0;\n"
     "    while (i < n) {\n"
     "      c = Char(text, i);\n"
     "      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {\n"
     "        start = i;\n"
     "        do { i++; c = Char(text, i); } while ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')\n"
     "        word = Mid(text, start, i - 1);\n"
     "        if (word == \"if\" || word == \"else\" || word == \"while\" || word == \"return\" || word == \"break\") keywords++;\n"
     "        else names++;\n"
     "      } else if (c >= '0' && c <= '9') {\n"
     "        do { i++; c = Char(text, i); } while (c >= '0' && c <= '9')\n"
     "        numbers++;\n"
     "      } else {\n"
     "        if (c != ' ' && c != 10) marks++;\n"
     "        i++;\n"
     "      }\n"
     "    }\n"
     "  }\n"
     "  return keywords + names * 7 + numbers * 131 + marks * 1031; }",
     "local line = 'if (speed > 12) { fuel = fuel - speed * 2; return fuel; } else while (x1 < width) x1 = x1 + step_2;\\n'\n"
     "local text = ''\n"
     "for i = 1, 8 do text = text .. line end\n"
     "local n = #text\n"
     "local keywords, names, numbers, marks = 0, 0, 0, 0\n"
     "for k = 1, 100 do\n"
     "  local i = 1\n"
     "  while i <= n do\n"
     "    local c = text:byte(i)\n"
     "    if (c >= 97 and c <= 122) or (c >= 65 and c <= 90) or c == 95 then\n"
     "      local start = i\n"
     "      repeat i = i + 1 c = text:byte(i)\n"
     "      until not ((c >= 97 and c <= 122) or (c >= 65 and c <= 90) or (c >= 48 and c <= 57) or c == 95)\n"
     "      local word = text:sub(start, i - 1)\n"
     "      if word == 'if' or word == 'else' or word == 'while' or word == 'return' or word == 'break' then\n"
     "        keywords = keywords + 1\n"
     "      else names = names + 1 end\n"
     "    elseif c >= 48 and c <= 57 then\n"
     "      repeat i = i + 1 c = text:byte(i) until not (c >= 48 and c <= 57)\n"
     "      numbers = numbers + 1\n"
     "    else\n"
     "      if c ~= 32 and c ~= 10 then marks = marks + 1 end\n"
     "      i = i + 1\n"
     "    end\n"
     "  end\n"
     "end\n"
     "return keywords + names * 7 + numbers * 131 + marks * 1031",
     "word", 6},
    // Particles pulled to the middle of the field: the speeds and places of
    // 256 particles updated in place by compound assignments to elements.
    {"particle_update",
     "int px[256], py[256], vx[256], vy[256];\n"
     "main() { int k, i, ax, ay, s = 0;\n"
     "  for (i = 0; i < 256; i++) { px[i] = i * 37 % 1000; py[i] = i * 91 % 1000; vx[i] = i % 7 - 3; vy[i] = i % 5 - 2; }\n"
     "  for (k = 0; k < 100; k++)\n"
     "    for (i = 0; i < 256; i++) {\n"
     "      ax = 500 - px[i]; ay = 500 - py[i];\n"
     "      vx[i] += ax >> 4; vy[i] += ay >> 4;\n"
     "      px[i] += vx[i] >> 2; py[i] += vy[i] >> 2;\n"
     "    }\n"
     "  for (i = 0; i < 256; i++) s = (s + px[i] * 3 + py[i]) & 0xFFFFFF;\n"
     "  return s; }",
     "local px, py, vx, vy = {}, {}, {}, {}\n"
     "for i = 1, 256 do\n"
     "  local j = i - 1\n"
     "  px[i] = j * 37 % 1000 py[i] = j * 91 % 1000 vx[i] = j % 7 - 3 vy[i] = j % 5 - 2\n"
     "end\n"
     "for k = 1, 100 do\n"
     "  for i = 1, 256 do\n"
     "    local ax, ay = 500 - px[i], 500 - py[i]\n"
     "    vx[i] = vx[i] + ax // 16 vy[i] = vy[i] + ay // 16\n"
     "    px[i] = px[i] + vx[i] // 4 py[i] = py[i] + vy[i] // 4\n"
     "  end\n"
     "end\n"
     "local s = 0\n"
     "for i = 1, 256 do s = (s + px[i] * 3 + py[i]) & 0xFFFFFF end\n"
     "return s"},
    // Values counted into 64 bins, the bins weighed after each round.
    {"counting_loop",
     "int counts[64];\n"
     "main() { int k, i, h, s = 0;\n"
     "  for (k = 0; k < 30; k++) {\n"
     "    for (i = 0; i < 64; i++) counts[i] = 0;\n"
     "    for (i = 0; i < 5000; i++) { h = (i * 7 + k * 13 + (i >> 3)) & 63; counts[h]++; }\n"
     "    for (i = 0; i < 64; i++) s = (s + counts[i] * (i + 1)) & 0xFFFFFF;\n"
     "  }\n"
     "  return s; }",
     "local counts, s = {}, 0\n"
     "for k = 0, 29 do\n"
     "  for i = 1, 64 do counts[i] = 0 end\n"
     "  for i = 0, 4999 do local h = (i * 7 + k * 13 + (i >> 3)) & 63 counts[h + 1] = counts[h + 1] + 1 end\n"
     "  for i = 1, 64 do s = (s + counts[i] * i) & 0xFFFFFF end\n"
     "end\n"
     "return s"},
    // Rows built by chains of joins whose terms are computed: elements at
    // computed indexes and numbers made texts.
    {"string_computed_joins",
     "string names[5] = {\"alpha\", \"beta\", \"gamma\", \"delta\", \"eps\"};\n"
     "string row;\n"
     "main() { int k, i, n = 0;\n"
     "  for (k = 0; k < 200; k++) {\n"
     "    row = \"\";\n"
     "    for (i = 0; i < 100; i++) row = row + names[(i + k) % 5] + \", \" + names[i * 3 % 5] + \":\" + (string)(i * k % 97);\n"
     "    n += StrLen(row);\n"
     "  }\n"
     "  return n; }",
     "local names = {'alpha', 'beta', 'gamma', 'delta', 'eps'}\n"
     "local n, row = 0, ''\n"
     "for k = 0, 199 do\n"
     "  row = ''\n"
     "  for i = 0, 99 do row = row .. names[(i + k) % 5 + 1] .. ', ' .. names[i * 3 % 5 + 1] .. ':' .. tostring(i * k % 97) end\n"
     "  n = n + #row\n"
     "end\n"
     "return n",
     "row", 1368},
    // A small function that gives one of two constant texts, as names,
    // plurals and descriptions are made.
    {"text_returning_function",
     "pick(int b) { if (b) return \"odd\"; return \"even\"; }\n"
     "main() { int i, n = 0; string d;\n"
     "  for (i = 0; i < 200000; i++) { d = pick(i & 1); if (d == \"odd\") n++; }\n"
     "  return n; }",
     "local function pick(b) if b ~= 0 then return 'odd' end return 'even' end\n"
     "local n = 0\n"
     "for i = 0, 199999 do local d = pick(i & 1) if d == 'odd' then n = n + 1 end end\n"
     "return n"},
};

// The script side of the built-ins. Char, StrLen and Mid give an int or a
// text and do nothing else, as the engine's character and substring
// built-ins do: they are plain built-ins, which the machine runs in place
// and the host's call runs through the stack operations.
void Char(SCRIPTSTACK* v) {
  const STRING& text = v[0].text;
  const int i = v[1].value;
  SetPlainInt(v[0], i >= 0 && i < text.Length() ? static_cast<unsigned char>(text[i]) : 0);
}
void StrLen(SCRIPTSTACK* v) { SetPlainInt(v[0], v[0].text.Length()); }
void Mid(SCRIPTSTACK* v) { SetPlainText(v[0], v[0].text.Mid(v[1].value, v[2].value)); }
constexpr ScriptHost::PlainBuiltin kPlainBuiltins[] = {{Char, "si"}, {StrLen, "s"}, {Mid, "sii"}};

class BenchHost : public ScriptHost {
 public:
  // Sprites 1 to liveSprites exist (the events' sprites).
  int liveSprites = 0;
  int ExternFunction(SCRIPT& script, int code) override {
    if (code == 100) {
      script.PopInt();
    } else if (const PlainBuiltin* plain = PlainOf(code)) {
      script.CallPlain(*plain);
    } else if (code == 104) {
      if (SCRIPTSTACK* storage = script.ResolveStorage(script.PopInt())) storage->SetInt(3);
    }
    return 0;
  }
  bool IsLiveSprite(SpriteHandle handle) override { return handle > 0 && handle <= liveSprites; }
  const PlainBuiltin* PlainOf(int code) override {
    return code >= 101 && code <= 103 ? &kPlainBuiltins[code - 101] : nullptr;
  }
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

// --- one run's fixed cost ---
// What the engine pays for each run it makes of a script function (every
// event of a sprite, a train or an action line, every callback is one):
// runs of the same function, one after the other, against Lua's lua_pcall
// of the same function. The events of a frame run with a sprite as their
// first argument, each sprite's in turn.
struct RunCost {
  const char* name;
  const char* script;   // the event is `Ev`
  const char* pattern;  // the run's arguments: the sprite's id, 0, 0
  const char* lua;      // the chunk gives the event function
  int luaArguments;
  int runs;             // runs of each side per timed sample
};

const RunCost kRunCosts[] = {
    {"run_empty_event", "Ev() { }", "iii", "return function() end", 0, 10000},
    {"run_5_calls_event", "Ev() { Nop(1); Nop(2); Nop(3); Nop(4); Nop(5); }", "iii",
     "local Nop = Nop\nreturn function() Nop(1) Nop(2) Nop(3) Nop(4) Nop(5) end", 0, 10000},
    {"sprite_events_frame", "int n = 0;\nEv(int s, int other, int k) { n++; }", "ppi",
     "n = 0\nreturn function(s, other, k) n = n + 1 end", 3, 10000},
};

void BM_RunCost(benchmark::State& state, const RunCost* c) {
  const std::string file = std::string(c->name) + ".lgc";
  FILE* f = std::fopen(file.c_str(), "wb");
  std::fputs(kBuiltins, f);
  std::fputs(c->script, f);
  std::fclose(f);
  BenchHost host;
  host.liveSprites = c->runs;
  SCRIPT script;
  script.SetHost(&host);
  if (script.LoadScript(file.c_str()) != 0) {
    state.SkipWithError("the event did not compile");
    return;
  }
  const int event = script.GetNFunc("Ev");
  lua_State* L = NewLua();
  int function = LUA_NOREF;
  if (luaL_loadstring(L, c->lua) == LUA_OK && lua_pcall(L, 0, 1, 0) == LUA_OK && lua_isfunction(L, -1))
    function = luaL_ref(L, LUA_REGISTRYINDEX);
  if (event < 0 || function == LUA_NOREF) {
    lua_close(L);
    state.SkipWithError("the event is missing");
    return;
  }
  double machine = 0, lua = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    for (int k = 1; k <= c->runs; ++k) script.Run(event, c->pattern, k, 0, 0);
    const double t1 = ThreadSeconds();
    for (int k = 1; k <= c->runs; ++k) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, function);
      for (int a = 0; a < c->luaArguments; ++a) lua_pushinteger(L, a == 0 ? k : 0);
      if (lua_pcall(L, c->luaArguments, 0, 0) != LUA_OK) {
        state.SkipWithError("the Lua event failed");
        lua_close(L);
        return;
      }
    }
    const double t2 = ThreadSeconds();
    machine += t1 - t0;
    lua += t2 - t1;
  }
  lua_close(L);
  const double runs = static_cast<double>(state.iterations()) * c->runs;
  if (runs <= 0 || lua <= 0) return;
  state.counters["machine_ns"] = machine * 1e9 / runs;
  state.counters["lua_ns"] = lua * 1e9 / runs;
  state.counters["ratio"] = machine / lua;
}

// --- statement shapes ---
// Every statement shape of the language, each run 20,000 times by a loop of
// the script, translated and by the byte interpreter alone: the cost of the
// translation against the byte interpreter, and whether anything of the
// shape was left to the byte interpreter (the opcodes it ran a pass).
struct Shape {
  std::string statement;
  std::string before;  // what main() does before the loop
};

constexpr int kShapePasses = 20000;

std::vector<Shape> MakeShapes() {
  std::vector<Shape> shapes;
  auto add = [&](const std::string& statement, const std::string& before = "") {
    shapes.push_back(Shape{statement, before});
  };
  // Each assignment operator on a local variable, a global and an element.
  for (const char* op : {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="})
    for (const char* target : {"v", "g", "a[i & 63]"}) add(std::string(target) + " " + op + " k;");
  // A computed value, compound and written out.
  add("a[i & 63] += (i & 7) - 3;");
  add("a[i & 63] = a[i & 63] + ((i & 7) - 3);");
  add("v += (i & 7) - 3;");
  add("v = v + ((i & 7) - 3);");
  // Increments and decrements, before and after, as statements.
  for (const char* target : {"v", "g", "a[i & 63]"}) {
    add(std::string(target) + "++;");
    add(std::string(target) + "--;");
    add("++" + std::string(target) + ";");
    add("--" + std::string(target) + ";");
  }
  // Assignments whose value is used.
  for (const char* statement : {"x = v++;", "x = --g;", "x = a[i & 63]++;", "x = --a[i & 63];", "x = y = i;",
                                "x = (v += k);", "x = (a[i & 63] += k);", "x = a[i & 63] = k;", "x = f(v = i);",
                                "if ((x = i & 3) > 1) v++;"})
    add(statement);
  // Texts: assigned, joined, their elements and characters.
  const std::string emptyText = "w = \"\";";
  add("w = names[i % 5];");
  add("w = w + \"x\";", emptyText);
  add("w += \"x\";", emptyText);
  add("ws[i & 3] = names[i % 5];");
  add("ws[i & 3] += \"x\";");
  add("w[0] = 'a' + (i & 7);", "w = \"abc\";");
  add("w = (string)i;");
  add("if (w == names[i % 5]) v++;", "w = \"gamma\";");
  // Chains of joins into their own variable, begun again every 64 passes.
  const std::string again = "{ if (!(i & 63)) line = \"\"; ";
  add(again + "line = line + names[i % 5] + \", \" + names[(i + 2) % 5]; }");
  add(again + "line = line + (string)(i * 3) + \",\"; }");
  add(again + "line = line + Mid(names[i % 5], 1, 2) + \",\"; }");
  add(again + "line = line + \",\" + Mid(names[i % 5], 1, 2); }");
  // Reads, operators, casts, storage.
  for (const char* statement : {"v = a[i & 63];", "v = a[i & 63] + a[(i + 1) & 63];", "v = i * k + 3;", "v = -i;",
                                "v = ~i;", "v = !i;", "v = i && k;", "v = i || k;", "v = (int)i;", "v = (sprite)0;",
                                "Put(&v);", "Put(&a[i & 63]);", "{ int t = i * 2; v += t; }"})
    add(statement);
  // Control: tests, loops, jumps, calls, built-ins.
  for (const char* statement : {"if (i & 1) v++;", "if (i & 1) v++; else v--;", "iff (i < 0) v++;",
                                "while (v < i) v += 2;", "do v--; while (v > i)", "{ if (i > 100000) break; v++; }",
                                "{ goto L; v++; L: v--; }", "v = f(i);", "v = r(i);", "Nop(i);", "v = Char(names[i % 5], 2);",
                                "v = StrLen(names[i % 5]);"})
    add(statement);
  return shapes;
}

std::string ShapeSource(const Shape& shape) {
  return std::string(kBuiltins) + "extern Put(int a) 104;\n"
         "int a[64], g = 1, x = 0, y = 0, k = 7;\n"
         "string w = \"\", line = \"\", ws[4] = {\"\", \"\", \"\", \"\"};\n"
         "string names[5] = {\"alpha\", \"beta\", \"gamma\", \"delta\", \"eps\"};\n"
         "f(int p) { return p + 1; }\n"
         "r(int p) { if (p & 1) return 1; return 0; }\n"
         "main() { int i, v = 1;\n"
         "  for (i = 0; i < 64; i++) a[i] = i;\n"
         "  for (i = 0; i < 4; i++) ws[i] = \"\";\n  " +
         shape.before + "\n  for (i = 0; i < " + std::to_string(kShapePasses) + "; i++) " + shape.statement +
         "\n  return (v + x + y + g + a[5]) & 0xFFFF; }";
}

// The shape's script in a file of its own, loaded into the script.
bool LoadShape(benchmark::State& state, const Shape& shape, BenchHost& host, SCRIPT& script) {
  static int files = 0;
  const std::string file = "shape" + std::to_string(files++) + ".lgc";
  FILE* f = std::fopen(file.c_str(), "wb");
  std::fputs(ShapeSource(shape).c_str(), f);
  std::fclose(f);
  script.SetHost(&host);
  if (script.LoadScript(file.c_str()) == 0) return true;
  state.SkipWithError("the shape did not compile");
  return false;
}

// The shape's script translated against a baseline, run in turn in one
// loop: the same script by the byte interpreter alone or, given `written`,
// that shape's script (the same work written another way) translated.
void BM_Shape(benchmark::State& state, const Shape* shape, const Shape* written) {
  BenchHost host;
  SCRIPT translated, baseline;
  if (!written) baseline.SetPlainExecution(true);
  if (!LoadShape(state, *shape, host, translated) || !LoadShape(state, written ? *written : *shape, host, baseline))
    return;
  double tTime = 0, bTime = 0;
  const int64_t interpretedBefore = translated.InterpretedOpcodes();
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    const int a = translated.Run(-1, "iii", 0, 0, 0);
    const double t1 = ThreadSeconds();
    const int b = baseline.Run(-1, "iii", 0, 0, 0);
    const double t2 = ThreadSeconds();
    tTime += t1 - t0;
    bTime += t2 - t1;
    if (a != b) {
      state.SkipWithError(("the translation gave " + std::to_string(a) + ", not " + std::to_string(b)).c_str());
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  if (runs <= 0 || bTime <= 0) return;
  state.counters["ratio"] = tTime / bTime;
  state.counters["interpreted_per_pass"] =
      static_cast<double>(translated.InterpretedOpcodes() - interpretedBefore) / (runs * kShapePasses);
}

}  // namespace

int main(int argc, char** argv) {
  // The programs' scripts are written into a folder of the run's own, the
  // working folder, removed with them at the end; the log goes nowhere.
  const benchsupport::RunFolder folder("gw-bench-machine", argc, argv);
  ErrorLog = new MYERROR(std::fopen("/dev/null", "w"));
  for (const Program& p : kPrograms)
    benchmark::RegisterBenchmark(p.name, BM_Program, &p)->Unit(benchmark::kMillisecond);
  for (const RunCost& c : kRunCosts)
    benchmark::RegisterBenchmark(c.name, BM_RunCost, &c)->Unit(benchmark::kMillisecond);
  const std::vector<Shape> shapes = MakeShapes();
  for (const Shape& shape : shapes)
    benchmark::RegisterBenchmark(("shape " + shape.statement).c_str(), BM_Shape, &shape, nullptr)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(30);
  // Compound assignments against the same statements written out, both
  // translated.
  const Shape compounds[][2] = {{{"a[i & 63] += (i & 7) - 3;", ""}, {"a[i & 63] = a[i & 63] + ((i & 7) - 3);", ""}},
                                {{"v += (i & 7) - 3;", ""}, {"v = v + ((i & 7) - 3);", ""}},
                                {{"a[i & 63]++;", ""}, {"a[i & 63] = a[i & 63] + 1;", ""}}};
  for (const auto& pair : compounds)
    benchmark::RegisterBenchmark(("written " + pair[0].statement).c_str(), BM_Shape, &pair[0], &pair[1])
        ->Unit(benchmark::kMillisecond)
        ->Iterations(30);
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
  // One run's fixed cost: nanoseconds a run, each side, and their ratio.
  std::printf("\n%-22s %10s %10s %s\n", "run of an event", "machine ns", "lua ns", "machine / lua");
  for (const RunCost& c : kRunCosts) {
    const double r = reporter.MedianCounter(c.name, "ratio");
    if (r <= 0) continue;
    std::printf("%-22s %10.1f %10.1f %.2f\n", c.name, reporter.MedianCounter(c.name, "machine_ns"),
                reporter.MedianCounter(c.name, "lua_ns"), r);
  }
  // The statement shapes: each one's cost translated against the byte
  // interpreter, and those of which the byte interpreter ran anything.
  std::printf("\n%-64s %-10s %s\n", "statement shape (20,000 passes)", "translated", "/ byte interpreter (CPU time)");
  int fallingBack = 0;
  for (const Shape& shape : shapes) {
    const std::string name = "shape " + shape.statement;
    const double r = reporter.MedianCounter(name, "ratio");
    if (r <= 0) continue;
    const double left = reporter.MedianCounter(name, "interpreted_per_pass");
    char verdict[64];
    if (left > 0) {
      std::snprintf(verdict, sizeof verdict, "FALLS BACK (%.1f opcodes a pass)", left);
      ++fallingBack;
    } else {
      std::snprintf(verdict, sizeof verdict, "yes");
    }
    std::printf("%-64s %-10s %.2f\n", shape.statement.c_str(), verdict, r);
  }
  std::printf("\n%-64s %s\n", "compound assignment", "translated / written out translated (CPU time)");
  for (const auto& pair : compounds) {
    const double r = reporter.MedianCounter("written " + pair[0].statement, "ratio");
    if (r > 0) std::printf("%-64s %.2f of %s\n", pair[0].statement.c_str(), r, pair[1].statement.c_str());
  }
  std::printf("shapes the byte interpreter ran any of: %d\n", fallingBack);
  benchmark::Shutdown();
  delete ErrorLog;
  ErrorLog = nullptr;
  return 0;
}
