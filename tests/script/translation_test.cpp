// The machine runs a translation of the byte code (merged statements, loop
// records, decoded operands) and falls back to the byte interpreter wherever
// a fast path does not apply. Every program here runs twice, translated and
// through the byte interpreter alone, and both must agree on everything a
// run leaves behind: the result, the log, every value on the stack and the
// code (which iff tests rewrite). Damaged images made at random are run the
// same way.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>

#include "engine/foundation/edition.h"
#include "engine/script/opcodes.h"
#include "platform/base/clock.h"
#include "tests/script/script_test_support.h"

namespace {

// What a run leaves behind.
struct Outcome {
  int result = 0;
  std::string log;
  std::vector<std::string> stack;
  std::string code;
};

std::string Describe(const SCRIPTSTACK& v) {
  return std::to_string(v.kind) + "/" + std::to_string(v.value) + "/" + static_cast<const char*>(v.text) + "/" +
         v.name.c_str() + "/" + std::to_string(v.arraySize);
}

class TranslationTest : public ::testing::Test {
 protected:
  TranslationTest() {
    plain.SetPlainExecution(true);
    for (SCRIPT* s : {&translated, &plain}) {
      s->SetHost(&host);
      // A program that never ends stops here, alike in both.
      s->SetStepLimit(1000000);
    }
    host.liveSprites[8] = true;
    host.liveSprites[9] = true;
    // Some reports carry the time of day; the two runs must not differ in it.
    static const plat::LocalDateTime kFixedTime;
    plat::SetFixedLocalTime(&kFixedTime);
  }
  ~TranslationTest() override {
    SetEdition(Edition::First);
    plat::SetFixedLocalTime(nullptr);
  }

  // Loads the file into both scripts.
  void LoadBoth(const char* file) {
    log.Clear();
    ASSERT_EQ(translated.Load(file), 0) << log.Text();
    ASSERT_EQ(plain.Load(file), 0);
  }
  void CompileBoth(const std::string& source) {
    dir.Write("t.lgc", source);
    LoadBoth("t.lgc");
  }
  Outcome RunOne(SCRIPT& script, int function, const char* pattern, int32_t a, int32_t b, int32_t c) {
    log.Clear();
    Outcome o;
    o.result = script.Run(function, pattern, a, b, c);
    o.log = log.Text();
    for (int i = 0; i < script.StackCount(); ++i) o.stack.push_back(Describe(script.StackSlot(i)));
    o.code = scripttest::Hex(scripttest::CodeOf(script));
    return o;
  }
  // Runs the function in both scripts and expects the same outcome; gives
  // the translated run's.
  Outcome RunBoth(const std::string& what, int function = -1, const char* pattern = "pii", int32_t a = 8,
                  int32_t b = 1, int32_t c = 2) {
    const Outcome t = RunOne(translated, function, pattern, a, b, c);
    const Outcome p = RunOne(plain, function, pattern, a, b, c);
    EXPECT_EQ(t.result, p.result) << what;
    EXPECT_EQ(t.log, p.log) << what;
    EXPECT_EQ(t.stack, p.stack) << what;
    EXPECT_EQ(t.code, p.code) << what;
    return t;
  }

  // Runs both under step budgets rising from 1 (each the last plus 1 + the
  // last / `slope`) until a run ends within its budget, which must give
  // `result`; until then each run stops, and alike in both. The budget that
  // sufficed, or 0 when none below `most` did or the runs differed.
  int RunUnderRisingBudgets(int32_t result, int most, int slope) {
    for (int limit = 1; limit < most; limit += 1 + limit / slope) {
      translated.SetStepLimit(limit);
      plain.SetStepLimit(limit);
      const Outcome o = RunBoth("limit " + std::to_string(limit));
      if (HasFailure()) return 0;
      if (o.log.find("the run passed its budget of " + std::to_string(limit) + " steps") == std::string::npos) {
        EXPECT_EQ(o.result, result) << limit;
        return limit;
      }
    }
    return 0;
  }

  // Each program after the built-in declarations, run `runs` times in the
  // first edition and once in the later one, whose checks and reports name
  // source lines.
  template <size_t N>
  void RunInBothEditions(const std::string& builtins, const char* const (&programs)[N], int runs) {
    for (const char* program : programs) {
      CompileBoth(builtins + program);
      for (int run = 0; run < runs; ++run) RunBoth(std::string(program) + " run " + std::to_string(run));
    }
    SetEdition(Edition::Later);
    for (const char* program : programs) {
      CompileBoth(builtins + program);
      RunBoth(std::string("later edition: ") + program);
    }
    SetEdition(Edition::First);
  }

  gwtest::TempDir dir;
  scripttest::LogCapture log;
  scripttest::TestHost host;
  SCRIPT translated;
  SCRIPT plain;
};

// Programs that reach every merged statement and loop record, on plain
// integers (their fast paths) and on values their fast paths leave to the
// byte interpreter: strings, sprites, unassigned variables, arrays, indexes
// outside their arrays, references and stack errors.
TEST_F(TranslationTest, ProgramsRunAsTheByteInterpreterRunsThem) {
  host.builtins[100] = {1, true, 7};  // takes one value, gives 7
  host.builtins[101] = {2, false};    // takes two values, gives none (declared with one)
  host.builtins[102] = {0, true, 3};  // gives 3
  host.builtins[102].action = [](SCRIPT& s) { s.PushInt(4); };  // and one more
  const std::string builtins = "extern B(int a) 100;\nextern Drop(int a) 101;\nextern Two() 102;\n";
  const char* const programs[] = {
      // Loops of two records, each body and each comparison.
      "int s, i, k = 3, a[8], n = 6;\nmain() { for (i = 0; i < 1000; i++) s += i; return s; }",
      "int s, i, k = 3, a[8], n = 6;\nmain() { for (i = 10; i > 0; i--) s -= i; return s; }",
      "int s, i, k = 3, a[8], n = 6;\nmain() { for (i = 0; i <= n; i++) s *= 3; return s; }",
      "int s = 1, i, k = 3;\nmain() { for (i = 1; i >= -5; i--) s = s * 2 + 1; return s; }",
      "int s, i, k = 3;\nmain() { for (i = 0; i != 9; i++) s = i - k; return s; }",
      "int s, i, k = 3;\nmain() { for (i = 0; i == 0; i++) s = k + i; return s; }",
      "int s, i, k = 3;\nmain() { for (i = 0; i < 7; i++) s = 5 - i; return s; }",
      "int s, i, k = 3;\nmain() { for (i = 0; i < 7; i++) s = i << 2; return s; }",
      "int s, i, k = 3;\nmain() { for (i = 0; i < 7; i++) s = 100 / i; return s; }",
      "int s, i, k = 3;\nmain() { for (i = 0; i < 7; i++) s += 4; return s; }",
      "int s, i, k = 3;\nmain() { for (i = 0; i < 7; i++) s %= 5; return s; }",
      "int s, i, a[8];\nmain() { for (i = 0; i < 8; i++) a[i] = i * i; for (i = 0; i < 8; i++) s += a[i]; return s; }",
      "int s, i, a[8], k = 2;\nmain() { for (i = 0; i < 8; i++) a[i] = k - i; for (i = 0; i < 8; i++) s -= a[i]; return s; }",
      "int s, i, a[8], k = 2;\nmain() { for (i = 0; i < 8; i++) a[i] = 9 + i; for (i = 0; i < 8; i++) s ^= a[i]; return s; }",
      "int s, i, j;\nmain() { for (i = 0; i < 8; i++) j++; return j; }",
      "int s, i, j = 4;\nmain() { for (i = 0; i < 8; i++) s = j; for (i = 0; i < 3; i++) s = 11; return s; }",
      "string t = \"\";\nint i;\nmain() { for (i = 0; i < 30; i++) t = t + \"ab\"; return i; }",
      // The same shapes on values that are no plain integers.
      "string s = \"5\";\nint i;\nmain() { for (i = 0; i < 5; i++) s += i; return s; }",
      "int s, i;\nmain() { for (; i < 3; i++) s += i; return s; }",
      "int a[4], i, s;\nmain() { for (i = 0; i < 6; i++) s += a[i]; return s; }",
      "int a[4], i;\nmain() { for (i = 0; i < 6; i++) a[i] = i + 1; return a[3]; }",
      "int t, i;\nmain() { t = (sprite)8; for (i = 0; i < 3; i++) t += 1; return t; }",
      "int t, i, u;\nmain() { t = (sprite)8; for (i = 0; i < 3; i++) u = t; return u; }",
      "string s = \"x\";\nint i;\nmain() { for (i = 0; i < 3; i++) s = s + s; return i; }",
      "string s = \"x\", u = \"y\";\nint i, k = 4;\nmain() { for (i = 0; i < 3; i++) s = s + u; i = i + k; return i; }",
      "int i, s = 1;\nstring t = \"7\";\nmain() { for (i = 0; i < 3; i++) s = s + t; return s; }",
      "int i, s;\nmain() { for (i = 0; i < 20; i++) { if (i == 10) s = \"x\"; s += i; } return s; }",
      "int i, s;\nmain() { for (i = 0; i < 20; i++) { s += i; if (i == 12) i = \"15\"; } return s; }",
      "int i, s, n = 5;\nmain() { for (i = 0; i < n; i++) { s += i; if (i == 2) n = \"9\"; } return s; }",
      // Statements outside loops.
      "int a = 4, b = 9, c, d[3];\nmain() { c = a + b; c = a - 2; c = 7 * b; d[1] = a; d[2] = d[1] + c; return c + d[2]; }",
      "int a = 4, b, c[2];\nmain() { b = a++; b = --a; c[a - 4] = 3; c[1] = c[0] + 1; return b + c[1]; }",
      "int a, b = 2;\nmain() { while (a < 10) { a += b; b++; } do a--; while (a > 3) return a; }",
      "int a, b;\nmain() { for (;;) { a++; if (a > 4) break; } while () { b++; if (b >= 3) break; } return a + b; }",
      "int a = 1, b = 0, c;\nmain() { c = a && b; c = c || a; c = !c; c = -a; c = ~a; c = (int)\"12\" + c; return c; }",
      "int a = 5, b;\nmain() { if (a) b = 1; if (b) a = 0; if (a) b = 9; return b; }",
      "int st[64], sp;\nfib(int n);\nfib(int n) {\n  if (n < 2) return n;\n  st[sp++] = n;\n  int a = fib(n - 1);\n"
      "  n = st[sp - 1];\n  st[sp - 1] = a;\n  a = fib(n - 2);\n  sp--;\n  return a + st[sp];\n}\n"
      "main() { sp = 0; return fib(12); }",
      "f(int n);\nf(int n) { if (n > 0) f(n - 1); return n; }\nmain() { return f(3); }",
      "int a[3] = {1, 2, 3};\nsum(int *p) { int i, s; for (i = 0; i < 3; i++) s += p[i]; return s; }\n"
      "set(int *p) { int i; for (i = 0; i < 3; i++) p[i] = i * 10; }\nmain() { set(a); return sum(a); }",
      "string s = \"abc\", t;\nmain() { s[1] = 'X'; s[7] = 'Y'; t = s + \"-\" + 5; t = t - \"X\"; return t == \"aXc-5\"; }",
      "int u;\nmain() { int y; y++; u = y + 1; return u; }",
      "int a[2];\nmain() { a[5] = 1; return a[-1] + a[1]; }",
      "int s;\nmain(int self, int other, int n) { s = self; s += 1; return s + n; }",
      "int s, i;\nmain() { for (i = 0; i < 3; i++) s = s + B(i); return s; }",
      "int s, i;\nmain() { for (i = 0; i < 3; i++) Drop(i); s = 5; return s + i; }",
      "int s, i;\nmain() { for (i = 0; i < 3; i++) s += Two(); return s; }",
      "int s, i;\nmain() { i = Two() + 1; s = i; return s; }",
      "int s, i;\nmain() { for (i = 0; i < 3; i++) { B(i); Two(); Drop(i); s++; B(s); } return s; }",
      "main() { return \"text\"; }",
      // Texts returned: constants, a variable (which keeps its own), a global
      // and a computed value, stored, passed on and joined, in a loop.
      "string g = \"gg\", e;\npick(int b) { if (b) return \"odd\"; return \"even\"; }\n"
      "own(int b) { string t; t = \"t\" + b; return t; }\nglob() { return g; }\ntmp(string a) { return a + \"!\"; }\n"
      "main() { string d; int i, n; for (i = 0; i < 6; i++) { d = pick(i & 1); e = own(i) + glob() + tmp(d);"
      " if (d == \"odd\") n++; d = tmp(pick(i)); } return n * 100 + (e == \"t5ggodd!\") + (g == \"gg\") * 10 + (d == \"odd!\"); }",
      "int c = 1, n, m;\nmain() { int i; for (i = 0; i < 4; i++) { iff (c) n++; else m++; } return n * 10 + m; }",
      // Expressions of computed values, and tests of them.
      "int a = 3, b = 4, c, d[3] = {5, 6, 7};\n"
      "main() { c = a * b + 2 - a; c = (a + 1) * (b - 1) + c % 5; if (c - 1 > a) c++; if (a * 2 == b + 2) c += 10;\n"
      "  if ((a + b) * 2 <= c) c--; if (a - b < 0 - a) c = 1; if (d[1] * 2 != c) c = c + d[2] * (a + 1); return c; }",
      "int a = 3, b, c;\nmain() { b = (sprite)8; c = a + 1 - b; c = c + (a + 1) * b; if (a + 1 == b) c++;"
      " if (a + b > 3 - a) c++; return c; }",
      "int c, n, m;\nmain() { int i; for (i = 0; i < 6; i++) { iff (i * 2 > 6) n++; iff (i + c == 4) m += 10;"
      " iff (c) n += 100; else m++; } return n * 1000 + m; }",
      // Strings read, compared, joined and stored through temporaries.
      "string w[3] = {\"ab\", \"cd\", \"ab\"}, t, u = \"q\";\nint i, n;\n"
      "main() { for (i = 0; i < 6; i++) { t = w[i % 3]; if (t == \"ab\") n++; if (t != w[(i + 1) % 3]) n += 2;\n"
      "  u = t + \"!\"; t = u; w[i % 3] = t; if (w[0] == w[2]) n += 100; } return n + (u == \"ab!!\"); }",
      "string s, t = \"x\";\nint k = 5;\nmain() { s = t + \"y\"; k = s == \"xy\"; s = t; t = s + k; if (t == \"x1\") k = 9;"
      " if (t != \"x1\") k = 3; return k; }",
      "string s, t;\nmain() { t = s + \"a\"; if (s == \"\") t = t + \"b\"; return t == \"ab\"; }",
      "string w[2];\nint k;\nmain() { w[1] = \"z\"; w[0] = w[1] + \"q\"; w[k] = w[0] + w[1]; k = w[0]; return w[0] == \"zqz\"; }",
      "int k;\nstring s = \"12\";\nmain() { k = s; s = k + 1; k = s - \"1\"; return s == \"13\" && k == 3; }",
      "string s = \"ab\", t;\nint k = 2;\nmain() { t = s; s = k; k = t + s; t = k; t = t; s = s + \"\"; return t + s; }",
      // Elements read into variables: integers, strings, each into the
      // other, past the array, unassigned, and through a reference.
      "int a[4] = {1, 2, 3, 4}, s, i, k = 2;\nstring w[2] = {\"p\", \"q\"}, t;\n"
      "main() { for (i = 0; i < 6; i++) { s = a[i]; t = w[i & 1]; s = a[i + 1]; t = w[k - i]; k = w[i & 1]; t = a[i]; }"
      " return s + k + (t == \"4\"); }",
      "int a[3], s;\nstring t, w[2];\nmain() { s = a[1]; t = w[0]; s = a[s]; return s + (t == \"\"); }",
      "get(int *p, int i) { int t; t = p[i]; return t; }\nint a[3] = {5, 6, 7};\nmain() { return get(a, 2) + get(a, 1); }",
      "int a[3] = {5, 6, 7}, s, i, u;\nmain() { u = (sprite)8; a[1] = u; for (i = 0; i < 3; i++) { s = a[i]; s = u; } return s; }",
      // Values computed and stored, and compound assignments of computed
      // values, on integers, sprites and strings.
      "int s, i, k = 3, u;\nstring t = \"4\";\n"
      "main() { u = (sprite)8; for (i = 0; i < 5; i++) { s = i * k + 3; s = i * k - u; s = (i + k) * k; s += i & 3;"
      " s -= k * i; s ^= 3 - i; s += u & 1; s = i * 2 + t; s = t * 2 - 1; s += t + 1; } return s; }",
      "int i, n;\nstring s, t = \"x\";\nmain() { for (i = 0; i < 3; i++) { s = t + i; n += i * 2; s += i * 2; } return n + s; }",
      "int s, i, u;\nstring t = \"4\";\nf(int p) { return p; }\n"
      "main() { u = (sprite)8; for (i = 0; i < 4; i++) { s += f(i) & 1; s += u & 1; s -= f(u) + 1; t += f(i) + 1;"
      " s ^= t + 1; s += t; } return s; }",
      "int s, i;\nstring t;\nmain() { for (i = 0; i < 4; i++) { s += s * 2 + 1; t += i * 3; s += t; } return s; }",
      // Computed values stored into elements named by a variable: integers,
      // strings, each into the other, past the array and by an unset index.
      "string w[3], v = \"q\";\nint i, j, a[2];\n"
      "main() { int q; for (i = 0; i < 5; i++) { j = i % 3; w[j] = v + i; w[j] = i * 2 + 1; a[j] = v + \"1\";"
      " a[i] = j * 2 + 1; a[q] = j + 1; v = w[i - 2] + w[0]; w[j + 0] = v; a[j - 1] = v; a[i - 3] = q; } return w[1] == \"3\"; }",
      // Strings compared after they were computed.
      "string w[3] = {\"ab\", \"cd\", \"ab\"};\nint i, n;\n"
      "main() { for (i = 0; i < 6; i++) { if (w[i % 3] == w[0]) n++; if (w[1] != w[i % 3]) n += 2;"
      " if (w[i % 3] > w[1]) n += 10; if (w[i % 3] == i) n += 100; } return n; }",
      // Strings compared for a value (a chain of ||, a sum), an unassigned
      // one among them.
      "string w = \"if\", u, k[3] = {\"if\", \"else\", \"x\"};\nint i, n;\n"
      "main() { for (i = 0; i < 6; i++) { n = n * 3 + (w == k[i % 3]) + 2 * (k[i % 3] != \"else\");"
      " if (k[i % 3] == \"x\" || k[i % 3] == w || u == w) n++; if (i == 4) u = k[1]; } return n; }",
  };
  RunInBothEditions(builtins, programs, 3);
}

// Every record shape: loop tests of each comparison with each operand form
// (the stepped variable, another variable, a constant), counting up and down,
// and loop bodies of each merged statement and operator. Loops that would not
// end stop at the step limit, alike in both runs.
TEST_F(TranslationTest, EveryRecordShapeRunsAsTheByteInterpreterRunsIt) {
  translated.SetStepLimit(1000);
  plain.SetStepLimit(1000);
  const std::string header =
      "int s, t = 2, i, j = 3, k = 7, a[12];\nstring u = \"u\";\nf(int p);\nf(int p) { return p; }\n";
  auto with = [](std::string form, const std::string& op) {
    const size_t at = form.find('@');
    return form.replace(at, 1, op);
  };
  std::vector<std::string> tests;
  std::vector<std::string> bodies = {
      "s = t + i;", "s = t - i;", "s = t * i;", "s = i + 4;", "s = i - 4;", "s = i ^ 4;", "s = 4 + i;",
      "s = 4 - i;", "s = 40 / i;", "s += i;", "s -= i;", "s *= k;", "s += 3;", "s -= 3;", "s |= 3;",
      "s += a[j];", "s -= a[j];", "s ^= a[j];", "s += a[i];", "a[j] = i + k;", "a[j] = i - k;",
      "a[j] = i * k;", "a[i] = i + 2;", "a[j] = i - 2;", "a[j] = i % 2;", "a[j] = 2 + i;", "a[j] = 2 - i;",
      "a[j] = 2 << i;", "t++;", "t--;", "++t;", "--t;", "s = i;", "s = 5;", "u = u + \"ab\";",
      "s = f(i + k);", "s = f(i - 1);", "s = f(3 * i);", "s = f(t);", "s = f(6);", "s = a[i + 1];",
      "s = a[i - 1];", "s = a[i * 2];", "s = a[k + i];", "s = a[2 - i];", "s = a[j];", "s = a[4];",
      "a[t++] = i;", "a[--t] = i;", "s = i && t;", "s = i || t;", "s = (int)i;", "s = -i;", "s = !i;",
      "s = i * k + 3;", "s = i * k - j;", "s = (i + k) * j;", "s = t * i % 5;", "s += i & 3;", "s -= k * i;",
      "s ^= 3 - i;", "t = a[i];", "{ j = i & 3; t = a[j]; }", "s = a[i] == a[j];", "if (a[i] > a[j]) s++;",
      "if (t + 1 == a[j]) s++;", "s = s + t % 7 - j;", "s += f(i) & 1;", "s -= f(i) * k;", "s ^= f(t);", "a[j] += f(i) - 2;", "s = t - (i * k) + 1;", "s = t ^ (2 << i);", "if (t * 2 != a[i + 12]) s++;", "if (a[j] <= t) s++; else t--;",
      "if (t < k - i) s++;", "if (u == i - 1) s++;", "if (j <= k % i) s++;", "if (j < k - 1 - i) s++; else t++;",
      "if (j > (k - t) / i) s++;", "if (u != u + i) s++;", "if (t >= k + i - 9) s++;", "if (j == i * 2 & 3) s++;",
      "a[j] = a[i + 1];", "a[j + 1] = t;", "a[i - 1] = k;", "a[k * i] = s;", "a[i + 1] = u;", "s = a[i - 1] + a[j];", "s = a[2 * i] - a[k - i] * 2;", "a[i] = t * k + s;", "{ s = i * 2; a[s] = t * i + 1; }", "a[k] = f(i) - t;",
  };
  for (const char* op : {"+", "-", "*"}) {
    for (const char* form : {"i @ k", "i @ 2", "2 @ i"}) {
      const std::string x = with(form, op);
      for (const std::string& statement : {"s = f(" + x + ");", "s = a[" + x + "];", "a[j] = " + x + ";", "s = " + x + ";"})
        bodies.push_back(statement);
    }
  }
  for (const char* op : {"==", "!=", ">", "<", ">=", "<="}) {
    for (const char* form : {"i @ k", "i @ 7", "k @ i", "7 @ i", "t @ k", "t @ 7", "7 @ t"}) tests.push_back(with(form, op));
    for (const char* form : {"if (i @ k) s++;", "if (i @ 5) s++;", "if (5 @ i) s++;", "if (i @ k) s++; else t++;"})
      bodies.push_back(with(form, op));
  }
  // Tests of the stepped variable against a chain of two or three operands,
  // which may read the stepped variable or a string.
  for (const char* test : {"i < k - t", "i <= k + 1 - t", "i > t - k * 2", "i != 7 - t", "i < 20 - i",
                           "i >= t / 2 - 1", "i == k % t", "i < k - u", "i < a[2] - 1"})
    tests.push_back(test);
  auto check = [&](const std::string& start, const std::string& test, const std::string& body, const char* step) {
    const std::string main =
        "main() { for (" + start + "; " + test + "; i" + step + ") " + body + " return s + t + a[3]; }";
    CompileBoth(header + main);
    RunBoth(main);
    RunBoth(main + " (again)");
  };
  // Tests with a body that a loop record runs and with one it does not, from
  // starts where each comparison holds at first.
  for (const std::string& test : tests) {
    for (const char* start : {"i = 0", "i = 7, t = 7", "i = 9, t = 9"}) {
      for (const char* step : {"++", "--"}) {
        check(start, test, "t += i;", step);
        check(start, test, "s = f(t);", step);
      }
    }
    if (HasFailure()) return;
  }
  for (const std::string& body : bodies) {
    for (const char* test : {"i < 9", "i <= k"}) check("i = 0", test, body, "++");
    if (HasFailure()) return;
  }
}

// Chains of + in one statement: ending in their first operand's variable
// (which then grows in place), into another variable, as an argument, and
// on values that change kind in the middle of the chain (a text that meets
// an integer, an integer that meets a text, a sprite, an unassigned
// variable, a call that changes the variable between the +).
TEST_F(TranslationTest, ChainedJoinsRunAsTheByteInterpreterRunsThem) {
  host.builtins[100] = {1, true, 7};  // takes one value, gives 7
  const std::string builtins = "extern B(int a) 100;\n";
  const char* const programs[] = {
      "string s = \"a\", n[3] = {\"x\", \"yy\", \"z\"};\nint i;\n"
      "main() { for (i = 0; i < 40; i++) s = s + n[i % 3] + \", \"; return i; }",
      "string s;\nint i;\nmain() { s = \"\"; for (i = 0; i < 30; i++) s = s + (string)i + \",\" + \"|\"; return i; }",
      "string s;\nint i;\nmain() { s = \"\"; for (i = 0; i < 30; i++) s = s + (string)i + \",\" + i; return i; }",
      "int s = 1, a = 2, b = 3;\nmain() { int i; for (i = 0; i < 10; i++) s = s + a + b + i; return s; }",
      "string s = \"5\";\nint k = 2;\nmain() { s = s + k + \"x\"; return s; }",
      "string s = \"12\";\nmain() { s = s + \"3\" + 4 + \"x\"; return s; }",
      "string s = \"12\", t = \"7\";\nmain() { s = s + \"3\" + t + 4; return s; }",
      "string s = \"a\", u;\nmain() { s = s + \"b\" + u + \"c\"; return s; }",
      "int s, t;\nmain() { t = (sprite)8; s = 1; s = s + t + 2; s = s + 2 + t; return s; }",
      "string s = \"ab\";\nmain() { s = s + s + \"x\"; s = s + \"y\" + s; return s == \"ababxyababx\"; }",
      "string s = \"a\";\nf() { s = \"zz\"; return \"q\"; }\nmain() { s = s + \"b\" + f() + \"c\"; return s; }",
      "string s = \"a\";\nmain() { s = s + B(1) + \"c\"; s = s + \"c\" + B(2); return s; }",
      "f(string p, int n);\nf(string p, int n) { if (n > 0) return f(p + \"a\" + \"b\", n - 1); return p; }\n"
      "main() { return f(\"x\", 4) == \"xabababab\"; }",
      "string a = \"x\", b = \"y\", t;\nint k = 4;\n"
      "main() { t = a + b + \"z\"; t = a + \"-\" + (string)k + b; if (a + b + \"z\" == t) k++; t = t + a + b + t; "
      "return k; }",
      "string s = \"5\";\nmain() { s = s + 1 + 2; s = s + \"x\" + (string)(s + 1); return s; }",
      "int s = 3, u;\nstring t = \"t\";\nmain() { s = s + 1 + t; t = t + 1 + 2; u = (sprite)8; t = t + (string)7 + "
      "(string)u; return s; }",
      "string s;\nint i, n = 9;\nmain() { s = \"\"; for (i = 0; i < 3; i++) { s = s + (string)n + \" \"; s = (string)s; n = (string)i; } "
      "return n; }",
  };
  RunInBothEditions(builtins, programs, 2);
}

// A chain of + that ends in its first operand's variable adds each operand
// to the variable's own text, whatever computes the operands after the
// first (elements at computed indexes, conversions): the text stays where it
// lies while it has room, with no text made per +.
TEST_F(TranslationTest, AChainOfJoinsIntoItsOwnVariableGrowsItsTextInPlace) {
  CompileBoth(
      "string s, n[2] = {\"p\", \"q\"};\nint i = 0;\n"
      "start() { s = \"\"; s = s + \"a\"; return 0; }\n"
      "grow() { s = s + n[i & 1] + \",\" + \" \"; s = s + (string)i + \";\";\n"
      "  s = s + n[(i + 1) & 1] + \"=\" + (string)(i * 3 + 7) + n[i & 1]; i++; return 0; }");
  const int slot = translated.NameData(translated.FindName("s")).value;
  translated.Run(translated.GetNFunc("start"), "iii", 0, 0, 0);
  const char* const text = translated.StackSlot(slot).text.c_str();
  translated.Run(translated.GetNFunc("grow"), "iii", 0, 0, 0);
  EXPECT_STREQ(translated.StackSlot(slot).text.c_str(), "ap, 0;q=7p");
  EXPECT_EQ(translated.StackSlot(slot).text.c_str(), text) << "the text was made again";
  EXPECT_NE(translated.TranslationListing().find("APPEND"), std::string::npos) << translated.TranslationListing();
}

// Every form of assignment on every kind of target: compound operators and
// steps on elements, assignments whose value is used (a = b = c, in a test,
// as an argument), (sprite) and & of variables and elements; on plain
// integers and on what their fast paths leave to the byte interpreter:
// texts, sprites, unassigned elements, indexes outside their arrays, text
// arrays, references, a division by zero.
TEST_F(TranslationTest, EveryAssignmentFormRunsAsTheByteInterpreterRunsIt) {
  host.builtins[100] = {1, true, 7};  // takes one value, gives 7
  host.builtins[101] = {0, false};    // writes 42 where its argument names
  host.builtins[101].action = [](SCRIPT& s) {
    if (SCRIPTSTACK* t = s.ResolveStorage(s.PopInt())) t->SetInt(42);
  };
  const std::string builtins = "extern B(int a) 100;\nextern Put(int a) 101;\n";
  const char* const programs[] = {
      // Each compound operator on an element, by a variable, a constant and
      // a computed value; a division and a remainder by zero.
      "int a[6] = {7, 8, 9, 10, 11, 12}, i, k = 3;\n"
      "main() { for (i = 0; i < 6; i++) { a[i] += k; a[i] -= 1; a[i] *= i + 1; a[i] /= 2; a[i] %= 7 + i;"
      " a[i] &= 0xFF; a[i] |= 16; a[i] ^= k * i; a[i] <<= 2; a[i] >>= 1; a[i] /= i - 3; a[i] %= k - 3; }"
      " return a[0] + a[1] * 10 + a[2] * 100 + a[5] * 1000; }",
      "int a[4], c[8], i, h;\nmain() { for (i = 0; i < 8; i++) c[i] = a[i & 3] = 0;\n"
      " for (i = 0; i < 40; i++) { h = (i * 7 + 3) % 8; c[h]++; c[i & 7]--; ++c[h];"
      " --c[(i + 1) & 7]; a[i & 3] += c[h] - 2; } return c[0] + c[3] * 10 + c[7] * 100 + a[1] * 1000; }",
      // Steps and compound assignments whose values are used.
      "int a[4] = {1, 2, 3, 4}, s, t, i;\n"
      "main() { for (i = 0; i < 4; i++) { s = a[i]++; t = ++a[i]; s += a[i]--; t -= --a[i];"
      " s = (a[i] += 3) + (a[3 - i] -= 1); t = (s *= 2) - (t ^= 5); } return s * 1000 + t + a[0] + a[3]; }",
      "int a[3], s, t, u, i;\nmain() { s = t = u = 4; a[0] = a[1] = s + 1; for (i = 0; i < 3; i++) {"
      " if ((s = a[i] + i) > 3) t = u = i; u = B(t = s); u += B(a[i] = s * 2); } return s + t * 10 + u * 100 + a[2]; }",
      "int s, n;\nf(int p) { return p + 1; }\nmain() { int i; for (i = 0; i < 5; i++) { s = f(n += i); s = f(s = i * 2); }"
      " return s + n; }",
      // Values that are no plain integers: a text, a sprite, unassigned,
      // past the array, a text array, through a reference.
      "int a[3], s;\nstring t = \"5\";\nmain() { a[0] = t; a[0] += t; a[1] = (sprite)8; a[1] += 2; a[2] = (sprite)9;"
      " a[2]++; s = a[2]--; return a[0] + a[1] + a[2] + s; }",
      "int a[3], s;\nmain() { int b[2]; b[1] += 3; b[0]++; s = b[0]; a[5] += 1; a[-1]++; s = a[4]--; s += a[1] -= 2;"
      " return s + b[1]; }",
      "string w[3] = {\"ab\", \"c\", \"d\"}, s;\nint i;\n"
      "main() { for (i = 0; i < 3; i++) { w[i] += \"x\"; w[i] -= \"b\"; w[i]++; s = w[i] += \"!\"; } w[2] += 1;"
      " return s == \"dx!\" && w[0] == \"ax!\"; }",
      "string s = \"abc\";\nint k;\nmain() { s[0] += 1; s[1]++; k = s[2] = 'z'; return s == \"abz\" && k == 'z'; }",
      // Texts stored where the value goes on: in a join, another store, a
      // test, a comparison.
      "string w[4] = {\"apple\", \"pear\", \"fig\", \"kiwi\"}, s, t, u, v[2];\nint i, n;\n"
      "main() { for (i = 0; i < 8; i++) { t = (s = w[i & 3]) + \"!\"; u = s = t; v[i & 1] = (v[1 - (i & 1)] = s) + \"?\";"
      " if ((s = w[(i + 1) & 3]) == \"fig\") n++; n += (u = w[i & 3]) == \"pear\"; }"
      " return n + (t == \"kiwi!\") * 10 + (u == \"kiwi\") * 100 + (v[1] == \"kiwi!?\") * 1000; }",
      "step(int *p, int n) { int i; for (i = 0; i < n; i++) { p[i] += i; p[i]++; p[i] = p[i] * 2; } return p[1]; }\n"
      "int a[4] = {1, 2, 3, 4};\nmain() { return step(a, 4) + step(a, 6) + a[3]; }",
      "int s, t;\nstring u = \"q\";\nmain() { s = (sprite)8; t = (sprite)9; t = (sprite)7; s += (sprite)0; u = (sprite)8;"
      " t = (sprite)\"8\"; return s + t; }",
      // The storage of variables and elements for a built-in to write.
      "int a[3], s, i;\nmain() { for (i = 0; i < 3; i++) { Put(&a[i]); Put(&s); } Put(&a[5]); return s + a[0] + a[2]; }",
      "int s, i;\nmain() { int u; Put(&u); Put(&i); return u + i; }",
  };
  RunInBothEditions(builtins, programs, 3);
}

// On plain integers, no assignment form and no join chain leaves any opcode
// to the byte interpreter: each runs in records, and a compound assignment
// in no more of them than the statement written out.
TEST_F(TranslationTest, OrdinaryAssignmentsRunInRecordsOnly) {
  host.builtins[100] = {0, false};
  host.builtins[100].action = [](SCRIPT& s) {
    if (SCRIPTSTACK* t = s.ResolveStorage(s.PopInt())) t->SetInt(3);
  };
  host.liveSprites[8] = true;
  const char* const statements[] = {
      "a[i] += k;", "a[i] -= 3;", "a[j] *= i;", "a[i] /= k;", "a[i] %= 5;", "a[i] &= k;", "a[i] |= i;",
      "a[i] ^= k;", "a[i] <<= 1;", "a[i] >>= 1;", "a[i] += (k & 7) - 3;", "a[i + 1] += i;", "a[i]++;",
      "a[i]--;", "++a[i];", "--a[i];", "s = a[i]++;", "s = --a[j];", "s = (a[i] += k);", "s = t = i;",
      "s = a[i] = k;", "s = (t += i);", "if ((s = i) > 3) t++;", "s = f(t = i);", "s = f(a[i] += 1);",
      "s += k;", "s <<= 1;", "s++;", "--s;", "s = t++;", "u = (sprite)8;", "Put(&a[i]);", "Put(&s);",
      "w = w + n[i % 5] + \", \" + n[(i + 2) % 5];", "w = w + (string)(k * 100 + i) + \",\";",
  };
  for (const char* statement : statements) {
    const std::string source =
        "extern Put(int a) 100;\nint a[12], s = 0, t = 0, u = 0, j = 3, k = 7;\n"
        "string w, n[5] = {\"a\", \"b\", \"c\", \"d\", \"e\"};\nf(int p) { return p; }\n"
        "main() { int i; w = \"\"; for (i = 0; i < 12; i++) a[i] = i;\n for (i = 0; i < 10; i++) " +
        std::string(statement) + " return s + t; }";
    CompileBoth(source);
    const int64_t before = translated.InterpretedOpcodes();
    RunBoth(statement);
    EXPECT_EQ(translated.InterpretedOpcodes(), before) << statement << "\n" << translated.TranslationListing();
  }
  // Records of the statement, written out and compound: the compound one
  // makes no more.
  auto records = [&](const std::string& statement) {
    CompileBoth("int a[12], i = 0, k = 7;\nmain() { a[0] = 1; " + statement + " return 0; }");
    RunBoth(statement);
    const std::string listing = translated.TranslationListing();
    return std::count(listing.begin(), listing.end(), '\n');
  };
  EXPECT_LT(records("a[i] += (k & 7) - 3;"), records("a[i] = a[i] + ((k & 7) - 3);"));
  EXPECT_LT(records("a[i]++;"), records("a[i] = a[i] + 1;"));
}

// A chain of joins into its own variable whose later terms compute (elements
// with computed indexes, conversions) grows the variable's text in place;
// one whose terms read the variable, or call out after the first join, joins
// as the byte interpreter does. All give what the byte interpreter gives, in
// either edition, and a budget stops them at the same place.
TEST_F(TranslationTest, ChainsWithComputedTermsRunAsTheByteInterpreterRunsThem) {
  // Takes one value and gives a text that tells the length of the script's
  // line as the built-in sees it.
  host.builtins[100] = {1, false};
  host.builtins[100].action = [](SCRIPT& s) {
    s.PushString(STRING(("m" + std::to_string(s.GetVariableString("line").Length())).c_str()));
  };
  const std::string builtins = "extern M(int a) 100;\n";
  const char* const programs[] = {
      "string names[5] = {\"alpha\", \"beta\", \"gamma\", \"delta\", \"eps\"}, line;\nint i;\n"
      "main() { line = \"\"; for (i = 0; i < 30; i++) line = line + names[i % 5] + \", \" + names[(i + 2) % 5];"
      " return i; }",
      "string line;\nint i, k = 3;\nmain() { line = \"<\"; for (i = 0; i < 30; i++) line = line + (string)(k * 100 + i)"
      " + \",\" + (string)-i + (string)(i & 3); return i; }",
      "string line, w[3] = {\"p\", \"q\", \"r\"};\nint i, c[3];\n"
      "main() { line = \"\"; for (i = 0; i < 9; i++) line = line + w[c[i % 3]++] + \"-\" + w[i * 2 % 3] + (string)c[1];"
      " return c[0]; }",
      // The first term calls out; a later term calls out; a term reads the
      // variable; terms that are no texts.
      "string line;\nint i;\nmain() { line = \"a\"; for (i = 0; i < 5; i++) line = line + M(i) + \";\" + (string)i;"
      " return i; }",
      "string line;\nint i;\nmain() { line = \"a\"; for (i = 0; i < 5; i++) line = line + \";\" + M(i) + \".\"; return i; }",
      "string line, w[2] = {\"x\", \"y\"};\nint i;\nmain() { line = \"a\"; for (i = 0; i < 4; i++) { line = line + w[i & 1]"
      " + line + \".\"; line = line + \"-\" + (string)(line == \"q\"); } return i; }",
      "string line;\nint i, a[3] = {1, 2, 3};\nmain() { line = \"5\"; for (i = 0; i < 3; i++) line = line + a[i] + a[2 - i];"
      " return line; }",
      "int s = 1, a[3] = {4, 5, 6}, i;\nmain() { for (i = 0; i < 3; i++) s = s + a[i] + a[(i + 1) % 3] * 2; return s; }",
      "string line, w[2] = {\"x\"};\nint i;\nmain() { line = \"\"; for (i = 0; i < 4; i++) line = line + w[i] + \",\" + w[i + 1];"
      " return line == \"x,x,,,\"; }",
      "string line, u;\nint i;\nmain() { line = \"a\"; for (i = 0; i < 3; i++) line = line + \"b\" + u + (string)i; return i; }",
      "string line;\nint i;\nmain() { line = \"a\"; for (i = 0; i < 3; i++) line = line + \"-\" + (string)(line == \"a\");"
      " return line == \"a-1-0-0\"; }",
  };
  RunInBothEditions(builtins, programs, 2);
  CompileBoth(builtins +
              "string names[5] = {\"alpha\", \"beta\", \"gamma\", \"delta\", \"eps\"}, line;\n"
              "main() { int k, i, n = 0; for (k = 0; k < 12; k++) { line = \"\"; for (i = 0; i < 20; i++)"
              " line = line + names[i % 5] + \", \" + names[(i + 2) % 5] + (string)(k * i); n += i; } return n; }");
  EXPECT_GT(RunUnderRisingBudgets(240, 40000, 100), 0);
}

// The step budget stops a run among element compound assignments, steps,
// kept values and joins with computed terms where the byte interpreter
// stops it.
TEST_F(TranslationTest, TheStepBudgetStopsAssignmentsAtTheSamePlace) {
  CompileBoth(
      "int a[16], c[8], s, t, i, k;\nstring line, w[3] = {\"ab\", \"cde\", \"f\"};\n"
      "main() { line = \"\"; s = t = 0; for (i = 0; i < 16; i++) a[i] = i; for (i = 0; i < 8; i++) c[i] = 0;\n"
      " for (k = 0; k < 4; k++) { for (i = 0; i < 16; i++) { a[i] += i * k; c[a[i] & 7]++;"
      " s = (a[i] -= k) + c[i & 7]--; t = s = a[(i + 1) & 15]++; }\n"
      " for (i = 0; i < 8; i++) line = line + w[i % 3] + \":\" + w[(i + k) % 3] + (string)c[i]; }\n"
      " return s + t + a[3] + c[2]; }");
  // Each run begins the same, so that each gives what the run without a
  // budget gives.
  const int32_t result = RunBoth("without a budget").result;
  EXPECT_GT(RunUnderRisingBudgets(result, 20000, 300), 0);
}

// Loops whose records are all integer records, tests and jumps also run as a
// copy without the checks of their operands, behind a guard that checks once
// that their variables hold plain integers and their arrays hold integers by
// value. The copy must hand over to the loop's own records, with the block
// start they would have had, wherever a check it does not make would fail:
// elements that are sprites, unassigned or past their array, arrays of texts
// or reached through a reference, variables that are texts or sprites when
// the loop starts, the step budget running out inside the loop; and the
// loops take every way out (break, goto, a test at the bottom).
TEST_F(TranslationTest, LoopsCheckedOnceRunAsTheByteInterpreterRunsThem) {
  const char* const programs[] = {
      "int a[8], s, i;\nmain() { for (i = 0; i < 8; i++) a[i] = i * 3; a[5] = (sprite)9; "
      "for (i = 0; i < 8; i++) s += a[i]; return s; }",
      "int a[8], s, i;\nmain() { a[0] = 1; a[1] = 2; for (i = 0; i < 8; i++) s = s + a[i] * 2; return s; }",
      "int a[8], s, i;\nmain() { for (i = 0; i < 8; i++) a[i] = i; for (i = 0; i < 10; i++) s += a[i]; "
      "for (i = -2; i < 8; i++) a[i] = s; return s; }",
      "string w[4] = {\"1\", \"2\", \"x\", \"4\"};\nint s, i;\nmain() { for (i = 0; i < 4; i++) s += w[i]; return s; }",
      "int a[4] = {1, 2, 3, 4};\nsum(int *p) { int i, s = 0; for (i = 0; i < 4; i++) s += p[i]; return s; }\n"
      "main() { return sum(a); }",
      "string t = \"\";\nint k, i;\nmain() { for (k = 0; k < 20; k++) for (i = 0; i < 3; i++) t = t + i; return k; }",
      "int s, u, i;\nmain() { u = (sprite)8; for (i = 0; i < 5; i++) s = s + u; return s; }",
      "int s, i;\nstring n = \"5\";\nmain() { for (i = 0; i < 5; i++) s = s + i * 2; s = n; for (i = 0; i < 5; i++) "
      "s = s + i; return s; }",
      "int s, i;\nmain() { for (i = 0; i < 100; i++) { if (i == 50) break; s += i; } return s; }",
      "int s, i, j;\nmain() { for (i = 0; i < 20; i++) { if (i & 1) s += i; else s -= 2; j = i; } return s + j; }",
      "int s, i;\nmain() { i = 0; while (i < 30) { if (i % 3 == 0) { s += i; i += 2; } i++; } return s; }",
      "int s, i;\nmain() { i = 10; do { s += i; i--; } while (i > 0) return s; }",
      "int s, i, j, a[30];\nmain() { for (i = 0; i < 5; i++) for (j = 0; j < 6; j++) { a[i * 6 + j] = i - j; "
      "if (a[i * 6 + j] < 0) s++; } return s; }",
      "int s, i;\nmain() { i = 0;\nL: s += i; i++; if (i < 9) goto L; return s; }",
      "int s, i, k = 7;\nmain() { for (i = 0; i < 12; i++) { s = s * 3 % k + i / 2 - (i << 1); s ^= i & 5; } return s; }",
      "int a[40], i, j, t;\nmain() { for (i = 0; i < 40; i++) a[i] = (i * 17) % 40;\n"
      "  for (i = 1; i < 40; i++) { t = a[i]; j = i - 1; while (j >= 0 && a[j] > t) { a[j + 1] = a[j]; j--; } "
      "a[j + 1] = t; }\n  return a[0] + a[20] * 100 + a[39] * 10000; }",
  };
  RunInBothEditions("", programs, 2);
  // The step budget runs out inside a loop's copy, at the place the byte
  // interpreter stops at.
  for (const int64_t budget : {7, 50, 51, 52, 333}) {
    translated.SetStepLimit(budget);
    plain.SetStepLimit(budget);
    CompileBoth("int s, i, j;\nmain() { for (i = 0; i < 1000; i++) { s += i; if (i & 1) j++; } return s; }");
    RunBoth("budget " + std::to_string(budget));
  }
}

TEST_F(TranslationTest, AnIntegerLoopRunsItsCheckedOnceCopy) {
  CompileBoth("int a[100], s, i;\nmain() { for (i = 0; i < 100; i++) a[i] = i; for (i = 0; i < 100; i++) "
              "{ if (a[i] & 1) s += a[i]; } return s; }");
  EXPECT_EQ(RunBoth("run").result, 2500);
  const std::string listing = translated.TranslationListing();
  EXPECT_NE(listing.find("LOOP_GUARD"), std::string::npos) << listing;
  EXPECT_NE(listing.find("T_TEST_F"), std::string::npos) << listing;
  EXPECT_NE(listing.find("T_STEP_TEST_LT"), std::string::npos) << listing;
  // A loop whose test is no step's, entered by falling into its test after
  // a statement (a label whose stretch before is charged there): its copy
  // still closes within one trace.
  CompileBoth("int a[40];\nmain() { int i, j, t, n = 40;\n  for (i = 0; i < n; i++) a[i] = i * 17 % 40;\n"
              "  for (i = 0; i < n - 1; i++)\n    for (j = 0; j < n - 1 - i; j++)\n"
              "      if (a[j] > a[j + 1]) { t = a[j]; a[j] = a[j + 1]; a[j + 1] = t; }\n"
              "  return a[0] + a[20] * 100 + a[39] * 10000; }");
  EXPECT_EQ(RunBoth("sort").result, 392000);
  const std::string sorted = translated.TranslationListing();
  EXPECT_NE(sorted.find("T_TEST_GT_FF"), std::string::npos) << sorted;
}

// Records lie in blocks; a record that goes on at the one after it must have
// one there. Here the first trace takes all but one record of the first
// block, and the function it calls begins a trace whose first record goes on
// at the record after it.
TEST_F(TranslationTest, ATraceThatBeginsAtTheEndOfABlockGoesOnInTheNext) {
  for (const int statements : {252, 253, 254, 255}) {
    std::string source = "int a, b, c;\nf() { b = 2; c = 3; return 0; }\nmain() {";
    for (int i = 0; i < statements; ++i) source += " a = " + std::to_string(i) + ";";
    source += " f(); return a + b + c; }";
    CompileBoth(source);
    EXPECT_EQ(RunBoth(std::to_string(statements) + " statements").result, statements - 1 + 5);
  }
}

TEST_F(TranslationTest, BenchmarkShapesGiveTheirResults) {
  struct Case {
    const char* source;
    int32_t result;
  };
  const Case cases[] = {
      {"main() { int i, s = 0; for (i = 0; i < 100000; i++) s += i; return s; }", 704982704},
      {"int a[100];\nmain() { int k, i, s = 0;\n"
       "  for (k = 0; k < 10; k++) { for (i = 0; i < 100; i++) a[i] = i + k; for (i = 0; i < 100; i++) s += a[i]; }\n"
       "  return s; }",
       54000},
      {"main() { string s = \"\"; int i; for (i = 0; i < 500; i++) s = s + \"x\"; return s == \"\" + s; }", 1},
  };
  // The first loop alone runs some 800,000 opcodes.
  translated.SetStepLimit(20000000);
  plain.SetStepLimit(20000000);
  for (const Case& c : cases) {
    CompileBoth(c.source);
    EXPECT_EQ(RunBoth(c.source).result, c.result) << c.source;
  }
}

// An iff test rewrites the five bytes at its block start. Here those are the
// jump over the else branch that ends "x = 1;", which the record of that
// statement has folded in: the record must be made again, or the run would
// still take the old jump. (A jump sets no block start, so the iff's block
// starts at that jump.)
TEST_F(TranslationTest, AnIffRewriteRemakesTheRecordsOfTheBytesItChanges) {
  CompileBoth(
      "int c, x = 1, n, m;\n"
      "main() { if (x) x = 1; else m = 50; iff (c) n++; else m++; return n * 100 + m; }");
  EXPECT_EQ(RunBoth("c is 0").result, 1);
  translated.SetVariableInt("c", 1);
  plain.SetVariableInt("c", 1);
  EXPECT_EQ(RunBoth("the test holds").result, 101);
  // The jump after "x = 1;" now goes to the iff's else branch.
  EXPECT_EQ(RunBoth("the jump now goes to the else branch").result, 102);
  EXPECT_EQ(RunBoth("and stays so").result, 103);
  // Loading the script again restores the code and the records.
  LoadBoth("t.lgc");
  translated.SetVariableInt("c", 1);
  plain.SetVariableInt("c", 1);
  EXPECT_EQ(RunBoth("after the reload").result, 100);
}

// An iff in a loop body: the loop's records were made before the rewrite.
TEST_F(TranslationTest, IffInsideTranslatedLoops) {
  CompileBoth(
      "int i, n, m, c;\n"
      "main() { for (i = 0; i < 6; i++) { iff (i == c) n += 100; else m++; } return n + m; }");
  EXPECT_EQ(RunBoth("first").result, 105);
  translated.SetVariableInt("c", 3);
  plain.SetVariableInt("c", 3);
  EXPECT_EQ(RunBoth("second").result, 111);
}

// Tests that fail one after the other, each given back the statements it
// skips, the second an iff its holding once rewrote into a jump: the failed
// test goes straight on at the next test, charged both give-backs, with no
// record of its own for the rewritten jump between.
TEST_F(TranslationTest, AFailedTestAndARewrittenIffAfterItAreOneCharge) {
  CompileBoth(
      "int once, s;\n"
      "main() { int i;\n"
      "  for (i = 0; i < 40; i++) {\n"
      "    iff (i < 0) s += 100;\n"
      "    iff (i == 7) once++;\n"
      "    iff (s < 0) s = 0; else s += i & 3;\n"
      "  }\n"
      "  return s * 10 + once; }");
  EXPECT_EQ(RunBoth("run").result, 601);
  EXPECT_EQ(RunBoth("again, the iff rewritten").result, 1201);
  const std::string listing = translated.TranslationListing();
  // Each record's name and where its alt goes.
  std::map<std::string, std::string> kind, alt;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, k;
    words >> name >> k;
    kind[name] = k;
    const size_t at = line.find(" alt=");
    if (at != std::string::npos) alt[name] = line.substr(at + 5);
  }
  for (const auto& [name, k] : kind) {
    if (k.find("TEST") == std::string::npos || !alt.count(name)) continue;
    EXPECT_NE(kind[alt[name]], "JUMP") << name << " fails into a jump record\n" << listing;
  }
}

// A counting loop whose body is a test and a statement: the way through the
// statement and the way the test skips it meet at the jump to the loop's
// step. The step's record charges that jump for both (the failing test
// gives back only what it skips), so the statement goes straight on to the
// step, in the loop's records and in its checked-once copy.
TEST_F(TranslationTest, AStatementATestSkipsGoesStraightOnToTheLoopsStep) {
  CompileBoth(
      "int flags[200];\n"
      "main() { int i, n = 0;\n"
      "  for (i = 0; i < 200; i++) flags[i] = i % 3 == 0;\n"
      "  for (i = 0; i < 200; i++) if (flags[i]) n++;\n"
      "  return n; }");
  EXPECT_EQ(RunBoth("run").result, 67);
  EXPECT_EQ(translated.LastRunSteps(), plain.LastRunSteps());
  const std::string listing = translated.TranslationListing();
  EXPECT_NE(listing.find("T_STEP_TEST_LT"), std::string::npos) << listing;
  std::istringstream lines(listing);
  std::string before;
  for (std::string line; std::getline(lines, line); before = line) {
    if (before.find(" T_SELF_ADD_A ") == std::string::npos && before.find(" SELF_ADD_A ") == std::string::npos)
      continue;
    EXPECT_NE(line.find("STEP_TEST_LT"), std::string::npos) << before << "\n goes on to\n" << line << "\n" << listing;
  }
}

// A built-in runs a function of the same script while the outer run stands
// in a record; the inner run rewrites an iff the outer run goes on through.
TEST_F(TranslationTest, NestedRunsShareTheTranslation) {
  host.builtins[150] = {1, false};
  host.builtins[150].action = [](SCRIPT& s) { s.PushInt(s.Run(s.FindName("inner"), "iii", 1, 0, 0) * 2); };
  CompileBoth(
      "extern Event(int n) 150;\nint g, i, s;\n"
      "inner(int a, int b, int c) { iff (g > 2) s += 1000; g = g + a; return g; }\n"
      "main() { for (i = 0; i < 5; i++) s += Event(i); iff (g > 2) s += 1000; return s; }");
  EXPECT_EQ(RunBoth("nested").result, 2030);
  // The globals stay (g is 5, s 2030) and both iffs are jumps now: each
  // event adds twice the new g.
  EXPECT_EQ(RunBoth("nested again").result, 2030 + 12 + 14 + 16 + 18 + 20);
}

// The step budget counts backward jumps and calls, whether records or the
// byte interpreter run them: a run stops at the same place either way, with
// the same values left behind.
TEST_F(TranslationTest, TheStepBudgetStopsAtTheSamePlace) {
  CompileBoth(
      "int st[64], sp, i, s, a[10];\nfib(int n);\nfib(int n) {\n  if (n < 2) return n;\n  st[sp++] = n;\n"
      "  int r = fib(n - 1);\n  n = st[sp - 1];\n  st[sp - 1] = r;\n  r = fib(n - 2);\n  sp--;\n  return r + st[sp];\n}\n"
      "main() { s = 0; for (i = 0; i < 6; i++) a[i] = i + 1; for (i = 0; i < 6; i++) s += a[i]; sp = 0;"
      // an if whose false branch lands on the loop's jump back
      " for (i = 0; i < 6; i++) if (a[i] > 3) s++;"
      // a do loop, whose test jumps back
      " i = 0; do s += 2; while (++i < 3)"
      " return fib(4) + s; }");
  // Every budget from 1 up.
  const int sufficed = RunUnderRisingBudgets(33, 2000, 2000);
  EXPECT_GE(sufficed, 40);
}

// Each statement costs a step, a jump back at least one and a call one
// more, in both: the ends of statements, the tests and the returns of each way
// through the code are charged where it jumps, calls, returns or falls into
// a label, so a run is charged what it ran (a test that jumps over
// statements is given them back), and every budget stops both at the same
// place.
TEST_F(TranslationTest, StatementsAreChargedAsTheyRunAndStopBothAtTheSamePlace) {
  struct Case {
    const char* source;
    int32_t result;
    int64_t steps;
  };
  const Case cases[] = {
      // 6 statements, 2 tests (one skips a statement, one an else), a return.
      {"int a, b;\nmain() { a = 1; b = 2; if (a) b = 3; if (b == 0) a = 5; else a = 6; if (a == 0) { a = 9; b = 9; }"
       " return a + b; }",
       9, 8},
      // The start (2), per pass the test and two statements (30), the last
      // test (1), the return (1).
      {"int i, x;\nmain() { x = 0; for (i = 0; i < 10; i++) x = x + i; return x; }", 45, 34},
      // Per call: the call, its test, its return (6 calls); main's return.
      {"f(int n);\nf(int n) { if (n < 1) return 0; return f(n - 1) + 1; }\nmain() { return f(5); }", 5, 19},
      // A while with an if and an else, a break, and a do loop: the start
      // (1), six passes of 6 or 5 statements, seven passes of the do loop
      // of 2, the return.
      {"int i, x, y;\nmain() { i = x = y = 0; while (1) { if (i & 1) x++; else { y++; y++; } i++; if (i == 6) break; }"
       " do x++; while (x < 10) return x * 100 + y; }",
       1006, 49},
      // A goto back to a label, && in a test, an if with an else inside.
      {"int i, x, y;\nmain() { i = x = y = 0;\nL: i++; if (i < 5 && x < 100) { if (i == 3) y = 7; else y++; x = x + i;"
       " goto L; }\n return x * 100 + y; }",
       1008, 24},
      // A counting loop whose body is a test and a statement: the start
      // (3), per pass the loop's test, the body's test and the step (30),
      // the six statements, the last test and the return (2).
      {"int a[10] = {1, 0, 1, 1, 0, 0, 1, 0, 1, 1};\nmain() { int i, n = 0; for (i = 0; i < 10; i++) if (a[i]) n++;"
       " return n; }",
       6, 41},
      // The same on texts, which the byte interpreter tests (each made a
      // number for a step), giving control back at the statement or at the
      // jump after it; then with an else: the start (3), the first loop
      // (18 + 3 + 1 + 6), the second (1 + 18 + 6 + 1 + 6), the return.
      {"string a[6] = {\"1\", \"0\", \"7\", \"0\", \"0\", \"2\"};\nmain() { int i, n = 0;\n"
       "for (i = 0; i < 6; i++) if (a[i]) n++;\nfor (i = 0; i < 6; i++) if (a[i]) n++; else n += 2; return n; }",
       12, 64},
      // The test's value from a call, after which another trace runs the
      // test and the step: as the first, and a call and a return a pass.
      {"int a[10] = {1, 0, 1, 1, 0, 0, 1, 0, 1, 1};\nf(int v) { return v; }\n"
       "main() { int i, n = 0; for (i = 0; i < 10; i++) if (f(a[i])) n++; return n; }",
       6, 61},
  };
  for (const Case& c : cases) {
    translated.SetStepLimit(1000000);
    plain.SetStepLimit(1000000);
    CompileBoth(c.source);
    EXPECT_EQ(RunBoth(c.source).result, c.result) << c.source;
    EXPECT_EQ(translated.LastRunSteps(), c.steps) << c.source;
    EXPECT_EQ(plain.LastRunSteps(), c.steps) << c.source;
    CompileBoth(c.source);
    EXPECT_GT(RunUnderRisingBudgets(c.result, int(c.steps) + 10, 1000), 0) << c.source;
  }
}

// A run whose machine errors repeat stops where the run's next step would
// be taken, whether records or the byte interpreter run it: the same lines,
// the same count of errors and the same values left behind.
TEST_F(TranslationTest, ARunWhoseMachineErrorsRepeatStopsAtTheSamePlace) {
  host.builtins[102] = {1, true, 5};  // takes one value of the two its declaration names
  const char* const programs[] = {
      // The machine's report after each call, from records that go on.
      "extern P(int a, int b) 102;\nint n, m, k;\n"
      "main() { int i; for (i = 0; i < 100000; i++) { n = P(1, 2); m = P(n, 4) + i; k = P(m, 6); } return k; }",
      "extern P(int a, int b) 102;\nint n, m, k;\n"
      "f(int d);\nf(int d) { n = P(1, 2); m = P(n, 4) + d; k = P(m, 6); return f(d + 1); }\nmain() { return f(0); }",
      "int a[2], n;\nstring t = \"text\";\n"
      "main() { int i; for (i = 0; i < 100000; i++) { n = a[5]; n += i; n = t; n = a[-1] + i; } return n; }",
      "int a[2], n;\nstring t = \"text\";\nf(int k) { n = a[k]; return n + 1; }\n"
      "main() { int i; while (1) { n = f(7); n = t; i++; n = a[9]; } return i; }",
      // Reports from the records' slow paths, several statements apart.
      "int n, m;\nstring t = \"text\", u = \"7up\";\n"
      "main() { int i; for (i = 0; i < 100000; i++) { n = t; m = n + i; n = u; m += t; } return m; }",
  };
  for (const Edition edition : {Edition::First, Edition::Later}) {
    SetEdition(edition);
    for (const char* program : programs) {
      CompileBoth(program);
      const Outcome o = RunBoth(program);
      EXPECT_NE(o.log.find("errors of the script machine and stops"), std::string::npos) << program << o.log;
    }
  }
  SetEdition(Edition::First);
}

// Code without loops or calls of script functions is stopped where its
// charges land: after the built-in or the work on texts that spent the
// budget, at the first statement after it (a join into a variable, a chain,
// a comparison in a test and after &&, a join given to a built-in, to a
// script function and returned by it). No budget below what the whole run
// spends lets it end, and both stop it at the same place.
TEST_F(TranslationTest, StraightCodeStopsAtTheStatementAfterTheWorkThatSpentTheBudget) {
  host.builtins[100] = {1, true, 7};
  CompileBoth(
      "extern B(string a) 100;\nstring t, u;\nint n;\nf(string a) { return a + \"y\"; }\n"
      // t is 4 KiB: each copy of it costs 256 steps.
      "main() { int i; t = \"x\"; for (i = 0; i < 12; i++) t = t + t; n = 0;\n"
      "  u = t + \"x\"; n = 1;\n"
      "  u = t + \"x\" + t; n = 2;\n"
      "  if (u == t + \"x\") n = 99; n = 3;\n"
      "  B(t + \"x\"); n = 4;\n"
      "  u = f(t + \"x\"); n = 5;\n"
      "  if (t + \"a\" == u && n) n = 99; n = 6;\n"
      "  u = t; u += t; n = 7;\n"
      "  return n; }");
  translated.SetStepLimit(1000000);
  plain.SetStepLimit(1000000);
  EXPECT_EQ(RunBoth("the whole run").result, 7);
  const int64_t whole = translated.LastRunSteps();
  EXPECT_EQ(plain.LastRunSteps(), whole);
  EXPECT_GT(whole, 2000);
  EXPECT_GE(RunUnderRisingBudgets(7, int(whole) + 1000, 50), whole);
}

// Work on texts counts alike in both, whatever budget stops the run: text
// constants (pushed, stored, compared, joined on) cost the same whether the
// byte interpreter or a record runs them, from the run's first pass on.
TEST_F(TranslationTest, WorkOnTextsStopsAtTheSamePlace) {
  const std::string k40(40, 'k'), k20(20, 'q');
  CompileBoth("string s, t;\nmain() { int i, n = 0;\n  s = \"" + std::string(31, 'a') +
              "\";\n  for (i = 0; i < 40; i++) { s += \"x\"; t = \"" + k40 + "\"; if (t == \"" + k40 +
              "\") n++; s = s + \"" + k20 + "\"; }\n  i = 0; while (i < 30) { s = \"" + k40 + "\" + s; i++; }\n"
              "  return n; }\n");
  EXPECT_GT(RunUnderRisingBudgets(40, 20000, 200), 0);
  // A join of nothing copies, and costs, nothing in either. (Each value
  // left on the stack is reported, and each report's line is charged: some
  // 200,000 steps in all.)
  CompileBoth("string s = \"" + std::string(120, 'a') +
              "\", e;\nmain() { int i, n = 0;\n  for (i = 0; i < 300; i++) { s + \"\"; s + e; n++; }\n  return n; }\n");
  EXPECT_GT(RunUnderRisingBudgets(300, 400000, 50), 0);
  // A text joined on itself grows alike in both (the copy read for the right
  // side lets go first), and so costs alike as it doubles.
  CompileBoth("string s;\nmain() { int i;\n  s = \"\"; for (i = 1; i < 12; i++) { s += s; s += \"c\"; s = s + \"" +
              std::string(38, 'd') + "\"; }\n  return i; }\n");
  EXPECT_GT(RunUnderRisingBudgets(12, 40000, 100), 0);
}

// A text built by appends costs in proportion to its length, however the
// appends are written (s = s + t, s += t, a chain of + into s): each copies,
// and is charged, the bytes it adds, and a text that outgrows its buffer
// gets room for half as much again. Both run the appends in place and stop
// alike under every budget; a left-over copy of the text on the stack (a
// comparison, an argument) does not make the next append copy it.
TEST_F(TranslationTest, TextsBuiltByAppendsCostInProportionToTheirLength) {
  host.builtins[100] = {1, true, 7};
  CompileBoth("extern B(string a) 100;\nstring s, t, u, p = \"0123456789\";\nint n;\n"
              "main() { int i;\n"
              "  s = \"\"; t = \"\"; u = \"\";\n"
              "  for (i = 0; i < 300; i++) {\n"
              "    s = s + p; t += \"abcdefghij\"; u = u + \"x\" + p + \"y\";\n"
              "    if (s == u) n++; B(u); B(t);\n"
              "  }\n"
              "  return i; }\n");
  // 300 passes make texts of 3,000 to 3,600 bytes: charged by their
  // lengths, about a thousand steps (beside the 600 calls of B, 9,600, the
  // 1,500 joins, 12,000, and the 2,700 statements and jumps back); charged
  // by the lengths they reach at each append, about 80,000 more.
  const int sufficed = RunUnderRisingBudgets(300, 40000, 100);
  EXPECT_GT(sufficed, 300);
  EXPECT_LT(sufficed, 28000);
}

// A merged record whose values keep failing its fast path is made again as
// its first opcode alone; the results stay those of the byte interpreter.
TEST_F(TranslationTest, RecordsThatKeepFallingBackAreSplit) {
  CompileBoth("string s = \"1\";\nint i, t;\nmain() { for (i = 0; i < 40; i++) { s += 1; t = i + 1; } return s; }");
  for (int run = 0; run < 3; ++run) EXPECT_EQ(RunBoth("run " + std::to_string(run)).result, 41 + run * 40);
}

// The sprites the reader below knows: what the host says is live.
const std::map<SpriteHandle, bool>* readerSprites = nullptr;

// A built-in that reads ten times a live sprite's handle; the host's own call
// of it does the same through the script's pop and push.
bool ReadTenTimes(SpriteHandle handle, int32_t* value) {
  if (!readerSprites || !readerSprites->count(handle)) return false;
  *value = handle * 10;
  return true;
}

// A sprite reader runs in place on a live sprite's value, and leaves every
// other argument (a dead sprite, an int, a text) to the host's call, which
// reports it: both ways leave the same result, log and stack. A declaration
// with another parameter count and a new host go through the host.
TEST_F(TranslationTest, SpriteReadersRunInPlaceOnLiveSprites) {
  readerSprites = &host.liveSprites;
  host.readers[200] = ReadTenTimes;
  host.builtins[200] = {0, false};
  host.builtins[200].action = [](SCRIPT& script) {
    const SpriteHandle h = script.PopSprite();
    script.PushInt(h * 10);
  };
  CompileBoth(
      "extern R(int s) 200;\nint g;\n"
      "main(int s, int b, int c) { int v = R(s); R(s); g = R(s) + R(b); if (c) v += R(\"x\"); return v + g; }");
  struct Case {
    const char* what;
    const char* pattern;
    int32_t sprite;
    int32_t text;
    size_t hostCalls;  // of the translated run
  };
  const Case cases[] = {
      {"a live sprite", "pii", 8, 0, 1},         // only R(b), an int, reaches the host
      {"and a text", "pii", 9, 1, 2},            // R("x") too
      {"a dead sprite", "pii", 7, 0, 4},         // every call
      {"an int that names a live sprite", "iii", 8, 0, 4},
  };
  for (const Case& c : cases) {
    host.calls.clear();
    const Outcome t = RunOne(translated, -1, c.pattern, c.sprite, 1, c.text);
    EXPECT_EQ(host.calls.size(), c.hostCalls) << c.what;
    const Outcome p = RunOne(plain, -1, c.pattern, c.sprite, 1, c.text);
    EXPECT_EQ(t.result, p.result) << c.what;
    EXPECT_EQ(t.log, p.log) << c.what;
    EXPECT_EQ(t.stack, p.stack) << c.what;
  }
  host.calls.clear();
  EXPECT_EQ(RunBoth("a live sprite again", -1, "pii", 9, 1, 0).result, 90 + 90);

  // A script that declares the code with two parameters calls the host: in
  // place, the reader would take the second argument alone.
  host.readers[201] = ReadTenTimes;
  host.builtins[201] = {2, true, 5};
  CompileBoth("extern R(int a, int b) 201;\nmain(int s, int b, int c) { return R(s, b); }");
  host.calls.clear();
  EXPECT_EQ(RunBoth("two parameters", -1, "ppi", 8, 9, 2).result, 5);
  EXPECT_EQ(host.calls, (std::vector<int>{201, 201}));

  // A host without readers: the translation made with the old one goes.
  CompileBoth("extern R(int s) 200;\nmain(int s, int b, int c) { return R(s); }");
  EXPECT_EQ(RunBoth("reader", -1, "pii", 8, 1, 2).result, 80);
  scripttest::TestHost other;
  other.liveSprites = host.liveSprites;
  other.builtins[200] = {1, true, 5};
  translated.SetHost(&other);
  EXPECT_EQ(RunOne(translated, -1, "pii", 8, 1, 2).result, 5);
  EXPECT_EQ(other.calls, std::vector<int>{200});
  readerSprites = nullptr;
}

// Plain built-ins of the test host: a character of a text (-1 outside it), a
// part of a text, a text's length and the text of twice a number.
void PlainPick(SCRIPTSTACK* v) {
  const STRING& text = v[0].text;
  const int i = v[1].value;
  SetPlainInt(v[0], i >= 0 && i < text.Length() ? static_cast<unsigned char>(text[i]) : -1);
}
void PlainCut(SCRIPTSTACK* v) { SetPlainText(v[0], v[0].text.Mid(v[1].value, v[2].value)); }
void PlainLength(SCRIPTSTACK* v) { SetPlainInt(v[0], v[0].text.Length()); }
void PlainTwice(SCRIPTSTACK* v) { SetPlainText(v[0], IntToString(v[0].value * 2)); }
constexpr ScriptHost::PlainBuiltin kPick{PlainPick, "si"};
constexpr ScriptHost::PlainBuiltin kCut{PlainCut, "sii"};
constexpr ScriptHost::PlainBuiltin kLength{PlainLength, "s"};
constexpr ScriptHost::PlainBuiltin kTwice{PlainTwice, "i"};
const char* const kPlainDeclarations =
    "extern Pick(string s, int i) 210;\nextern Cut(string s, int from, int to) 211;\n"
    "extern Length(string s) 212;\nextern Twice(int n) 213;\n";

class PlainBuiltinTest : public TranslationTest {
 protected:
  PlainBuiltinTest() {
    host.UsePlain(210, kPick);
    host.UsePlain(211, kCut);
    host.UsePlain(212, kLength);
    host.UsePlain(213, kTwice);
  }
};

// A plain built-in runs in place on arguments of its kinds, in a value and as
// a statement, and leaves every other argument (an int for a text, a text
// for an int, a number's text or not) to the host's call, which converts and
// reports it: both ways leave the same result, log and stack. A declaration
// with another parameter count goes through the host.
TEST_F(PlainBuiltinTest, PlainBuiltinsRunInPlaceOnArgumentsOfTheirKinds) {
  CompileBoth(std::string(kPlainDeclarations) +
              "extern More(string s, int from, int to, int more) 211;\n"
              "string t = \"tokens, words and marks\", w;\nint n;\n"
              "main(int s, int b, int c) { int i, v = 0;\n"
              "  for (i = -1; i <= Length(t); i++) { v = v * 3 + Pick(t, i); w = Cut(t, i, i + b); v += Length(w); }\n"
              "  Cut(t, 1, 2);\n"
              "  w = w + Twice(v & 255) + Cut(t, 0, 3);\n"
              "  if (c == 1) v += Pick(i, 0) + Length(v);\n"
              "  if (c == 2) v += Pick(t, \"3\") + Pick(t, \"x\") + Length(Twice(\"7\"));\n"
              "  if (c == 3) v += More(t, 1, 2, 3);\n"
              "  n = v; return v & 0xFFFFFF; }");
  struct Case {
    int32_t c;
    std::vector<int> hostCalls;  // of the translated run
    bool logs;
  };
  const Case cases[] = {
      {0, {}, false},
      {1, {210, 212}, false},
      {2, {210, 210, 213}, true},
      {3, {211}, true},
  };
  for (const Case& c : cases) {
    const std::string what = "c = " + std::to_string(c.c);
    host.calls.clear();
    const Outcome t = RunOne(translated, -1, "iii", 0, 2, c.c);
    EXPECT_EQ(host.calls, c.hostCalls) << what;
    const Outcome p = RunOne(plain, -1, "iii", 0, 2, c.c);
    EXPECT_EQ(t.result, p.result) << what;
    EXPECT_EQ(t.log, p.log) << what;
    EXPECT_EQ(t.stack, p.stack) << what;
    EXPECT_EQ(!t.log.empty(), c.logs) << what << ": " << t.log;
  }
  EXPECT_TRUE(std::string(translated.GetVariableString("w")).ends_with("toke"));
}

// The work a plain built-in does on texts counts as the host's call of it
// counts it: every budget stops both runs at the same place, and a text the
// memory budget refuses stops both alike.
TEST_F(PlainBuiltinTest, PlainBuiltinsChargeAsTheHostsCallDoes) {
  CompileBoth(std::string(kPlainDeclarations) +
              "string t, w;\n"
              "main() { int i, v = 0; t = \"\";\n"
              "  for (i = 0; i < 20; i++) t += \"0123456789abcdefghij\";\n"
              "  for (i = 0; i < 300; i++) { w = Cut(t, i, 399); v += Length(w) + Pick(w, 3); }\n"
              "  return v; }\n"
              "cut() { w = Cut(t, 0, 399); return Length(w); }\n");
  EXPECT_GT(RunUnderRisingBudgets(98250, 40000, 200), 0);

  const int64_t limit = ScriptBudget::MemoryLimit();
  ScriptBudget::SetMemoryLimit(ScriptBudget::Held() + 200);
  const Outcome o = RunBoth("refused", translated.FindName("cut"));
  EXPECT_NE(o.log.find("memory budget"), std::string::npos) << o.log;
  ScriptBudget::SetMemoryLimit(limit);
  EXPECT_EQ(RunBoth("let be", translated.FindName("cut")).result, 400);
}

// A chain of joins into its own variable whose later terms are plain
// built-ins grows in place; one whose argument is not of its kind is left,
// with the chain's value, to the byte interpreter, which calls the host.
TEST_F(PlainBuiltinTest, ChainsOfJoinsOfPlainBuiltinsGrowInPlace) {
  CompileBoth(std::string(kPlainDeclarations) +
              "string t = \"tokens, words\", u = \"3\", line;\nint i;\n"
              "start() { line = \"\"; line = line + \"<\"; i = 0; return 0; }\n"
              "grow() { line = line + Cut(t, i, i + 1) + \",\" + Twice(i); i++; return Length(line); }\n"
              "other() { line = line + \"|\" + Twice(u) + Cut(t, 0, i) + Twice(i); return Length(line); }\n");
  const int slot = translated.NameData(translated.FindName("line")).value;
  RunBoth("start", translated.FindName("start"));
  const char* const text = translated.StackSlot(slot).text.c_str();
  EXPECT_EQ(RunBoth("grow", translated.FindName("grow")).result, 5);
  EXPECT_EQ(translated.StackSlot(slot).text.c_str(), text) << "the text was made again";
  for (int k = 0; k < 3; ++k) {
    RunBoth("grow again", translated.FindName("grow"));
    RunBoth("an argument of another kind", translated.FindName("other"));
  }
}

// Random damaged images: code made of opcodes with random operands and of
// statement shapes the translation merges, with jumps anywhere. Both runs
// must stop, report and leave the stack alike, in either edition.
TEST_F(TranslationTest, DamagedImagesRunAsTheByteInterpreterRunsThem) {
  host.builtins[100] = {1, true, 7};
  host.builtins[101] = {3, false};
  host.builtins[102] = {0, true, 3};
  host.UsePlain(103, kPick);  // declared with its two parameters
  std::mt19937 random(20240611);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  constexpr int kSlots = 8;
  for (int image = 0; image < 300; ++image) {
    // Pieces of code; jumps are aimed at piece starts (or anywhere) later.
    std::vector<scripttest::Code> pieces;
    std::vector<std::vector<int>> jumpsIn;  // per piece: offsets of its jump operands
    const int count = 4 + pick(14);
    for (int k = 0; k < count; ++k) {
      scripttest::Code c;
      std::vector<int> jumps;
      auto slot = [&]() { return pick(12) == 0 ? kSlots + pick(4) : pick(kSlots); };
      auto value = [&](scripttest::Code& code) {
        if (pick(2)) code.Op(OP_PUSH_INT, pick(9) - 2);
        else code.Op(OP_PUSH_VAR, slot());
      };
      auto binary = [&]() { return OP_DIV + pick(OP_SHL - OP_DIV + 1); };
      auto jump = [&](int op) {
        jumps.push_back(static_cast<int>(c.bytes.size()) + 1);
        c.Op(op, 0);
      };
      switch (pick(14)) {
        case 0:  // a test
          value(c);
          value(c);
          c.Op(OP_EQ + pick(6));
          jump(pick(2) ? OP_IF : OP_IFF);
          break;
        case 1:  // a = x op y;
          value(c);
          value(c);
          c.Op(binary());
          c.Op(OP_ASSIGN, slot());
          c.Op(pick(2) ? OP_LINE : OP_DROP, 3);
          break;
        case 2:  // a op= x;  or  a op= arr[i];
          if (pick(2)) {
            value(c);
          } else {
            c.Op(OP_PUSH_VAR, slot()).Op(OP_INDEX).Op(OP_PUSH_VAR, slot());
          }
          c.Op(OP_ASSIGN_OP, slot()).Op(pick(3) ? binary() : 99);
          c.Op(OP_LINE, 4);
          break;
        case 3:  // a loop step and its jump back
          c.Op(OP_POST_INC + pick(4), slot()).Op(OP_LINE, 5);
          jump(OP_JUMP);
          break;
        case 4:  // arr[i] = x op y;
          value(c);
          value(c);
          c.Op(binary()).Op(OP_PUSH_VAR, slot()).Op(OP_INDEX).Op(OP_ASSIGN, slot()).Op(OP_LINE, 6);
          break;
        case 5:  // s = s + "text";  or  t = s + "text";
          c.Op(OP_PUSH_VAR, pick(3) ? 2 : slot()).Text(pick(2) ? "ab" : "").Op(OP_ADD);
          c.Op(OP_ASSIGN, pick(2) ? 2 : slot()).Op(OP_LINE, 7);
          break;
        case 6:  // a call, a return
          if (pick(2)) c.Op(OP_CALL, pick(3));
          else value(c), c.Op(OP_RETURN);
          break;
        case 7:  // a built-in
          c.Op(100 + pick(4));
          break;
        case 8:  // a computed value with another operator, stored or tested
          value(c);
          value(c);
          c.Op(binary());
          value(c);
          if (pick(2)) {
            c.Op(binary()).Op(OP_ASSIGN, slot()).Op(OP_LINE, 8);
          } else {
            c.Op(OP_EQ + pick(6));
            jump(pick(2) ? OP_IF : OP_IFF);
          }
          break;
        case 9:  // a test of two computed values, or of a variable and a text
          if (pick(2)) {
            value(c);
            value(c);
            c.Op(binary());
            value(c);
            value(c);
            c.Op(binary()).Op(OP_EQ + pick(6));
            jump(pick(2) ? OP_IF : OP_IFF);
          } else {
            c.Op(OP_PUSH_VAR, pick(2) ? 2 : slot()).Text(pick(2) ? "q" : "z").Op(pick(2) ? OP_EQ : OP_NE);
            jump(OP_IF);
          }
          break;
        default: {  // any opcode with a random operand
          const int op = pick(3) ? 1 + pick(45) : pick(256);
          c.Op(op);
          if (op == OP_PUSH_STRING) {
            c.bytes.push_back('z');
            c.bytes.push_back(0);
          } else if (op == OP_ASSIGN_OP) {
            for (int i = 0; i < 4; ++i) c.bytes.push_back(static_cast<uint8_t>(slot() >> (8 * i)));
            c.bytes.push_back(static_cast<uint8_t>(binary()));
          } else if (OperandBytes(op) == 4) {
            const bool isJump = op == OP_IF || op == OP_JUMP || op == OP_IFF || op == OP_AND_JUMP || op == OP_OR_JUMP;
            if (isJump) jumps.push_back(static_cast<int>(c.bytes.size()));
            const int32_t v = isJump ? 0 : (op == OP_CALL ? pick(3) : (op >= 32 ? slot() : pick(20) - 5));
            for (int i = 0; i < 4; ++i) c.bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
          }
          break;
        }
      }
      pieces.push_back(c);
      jumpsIn.push_back(jumps);
    }
    // Lay the pieces out and aim the jumps.
    std::vector<int> starts;
    std::vector<uint8_t> code;
    for (const scripttest::Code& c : pieces) {
      starts.push_back(static_cast<int>(code.size()));
      code.insert(code.end(), c.bytes.begin(), c.bytes.end());
    }
    code.push_back(OP_RETURN);
    for (size_t k = 0; k < pieces.size(); ++k) {
      for (int at : jumpsIn[k]) {
        const int operand = starts[k] + at;
        const int target = pick(10) == 0 ? pick(static_cast<int>(code.size()) + 8) - 4 : starts[pick(count)];
        const uint32_t v = static_cast<uint32_t>(target - operand);
        for (int i = 0; i < 4; ++i) code[operand + i] = static_cast<uint8_t>(v >> (8 * i));
      }
    }
    // The image: slots (ints, a string constant, an array of three), main at
    // 0 with one parameter, f at a piece start, a variable naming the array.
    std::vector<uint8_t> b;
    auto put32 = [&](int32_t v) {
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    put32(kSlots);
    const uint8_t kinds[kSlots] = {SK_INT, SK_INT | SK_UNSET, SK_STRING | SK_STORED, SK_INT | SK_ARRAY, SK_INT | SK_ARRAY,
                                   SK_INT | SK_ARRAY, SK_INT | SK_SPRITE, SK_INT};
    for (uint8_t kind : kinds) {
      b.push_back(kind);
      if (kind & SK_STORED) b.insert(b.end(), {'q' ^ kScrambleMask, 0});
    }
    struct Name {
      const char* name;
      uint8_t kind;
      int32_t value, first, count;
      uint8_t flags = 0;
    };
    const Name names[] = {{"main", SV_FUNCTION, 0, 0, 1},
                          {"f", SV_FUNCTION, starts[pick(count)], 1, 1},
                          {"g", SV_FUNCTION, -1, 0, 0},
                          {"arr", SV_VARIABLE, 3, 0, 3},
                          {"P", SV_EXTERN, 103, 0, 2, SV_VALUE_USED}};
    put32(static_cast<int32_t>(std::size(names)));
    for (const Name& n : names) {
      b.insert(b.end(), n.name, n.name + std::strlen(n.name) + 1);
      b.insert(b.end(), {n.kind, n.flags, 0, 0, 0, 0, 0, 0});
      put32(n.value);
      put32(n.first);
      put32(n.count);
    }
    for (size_t i = 0; i < std::size(names); ++i) b.push_back(0);  // their texts
    put32(static_cast<int32_t>(code.size()));
    b.insert(b.end(), code.begin(), code.end());
    dir.Write("image.lgd", std::string(b.begin(), b.end()));
    LoadBoth("image.lgd");
    if (HasFatalFailure()) return;
    // Every other image under the later edition's checks and reports.
    SetEdition(image % 2 ? Edition::Later : Edition::First);
    translated.SetStepLimit(300);
    plain.SetStepLimit(300);
    const std::string what = "image " + std::to_string(image) + ": " + scripttest::Hex(code);
    RunBoth(what);
    RunBoth(what + " (again)");
    RunBoth(what + " (f)", 1, "sii", 9, 3, 4);
    if (HasFailure()) return;
  }
}

}  // namespace
