// The byte-code machine: arithmetic, run results, iff, frames, recursion,
// nested runs, variable operations, built-in calls and every stack-check and
// run-time error, also on damaged code from hand-made images.
#include <gtest/gtest.h>

#include "engine/foundation/edition.h"
#include "engine/script/opcodes.h"
#include "tests/script/script_test_support.h"

using scripttest::Code;

namespace {

// Fixture for running compiled or hand-made code. RunMain goes from source to result in one call,
// and LoadImage bypasses the compiler so a test can feed the machine byte sequences no source
// would give. Both work on the fixture's one script object, so a second call replaces what the
// first one loaded.
class MachineTest : public ::testing::Test, public scripttest::ScriptFixture {
 protected:
  void SetUp() override { script.SetHost(&host); }
  // The edition is set through a free function and outlives the fixture, so a test that switches
  // to the later one would change the expected log texts of the tests after it unless it is put
  // back here.
  void TearDown() override { SetEdition(Edition::First); }
  // Compiles the source and runs main.
  int RunMain(const std::string& source, const char* pattern = "iii", int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    // EXPECT rather than ASSERT, because the fatal gtest macros need a function returning void. A
    // failed compilation therefore still goes on to the run below.
    EXPECT_EQ(Compile(source), 0) << log.Text();
    // Counted after the compilation, since the script's variables lie on the same stack. The
    // comparison then shows only what the run itself left behind or took away.
    const int before = script.StackCount();
    const int result = script.Run(-1, pattern, a, b, c);
    EXPECT_EQ(script.StackCount(), before) << "the run left the stack unbalanced";
    return result;
  }
  // An image of `slots` plain int slots, one function "main" at 0 with no
  // parameters, and the code.
  void LoadImage(int slots, const std::vector<uint8_t>& code, int32_t functionParams = 0) {
    // The layout written here is: slot count, one kind byte per slot, name count, the name
    // records, two zero bytes, code length, code. The loader reads the fields in this order, so a
    // change to the image format has to be repeated here.
    std::vector<uint8_t> b;
    auto put32 = [&](int32_t v) {
      // Low byte first, so 2 becomes 02 00 00 00. The cast to unsigned comes before the shift so
      // that -1 gives four FF bytes without shifting a negative number.
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    put32(slots);
    for (int i = 0; i < slots; ++i) b.push_back(SK_INT);
    put32(2);
    for (const char* n : {"main", "other"}) {
      // The + 1 copies the terminating zero along with the name.
      b.insert(b.end(), n, n + std::strlen(n) + 1);
      b.insert(b.end(), {SV_FUNCTION, 0, 0, 0, 0, 0, 0, 0});
      // main starts at code position 0. The -1 gives other no body, which is what makes it a
      // prototype for the damaged-code case that calls name 1.
      put32(std::strcmp(n, "main") == 0 ? 0 : -1);
      put32(0);
      put32(functionParams);
    }
    b.push_back(0);
    b.push_back(0);
    put32(static_cast<int32_t>(code.size()));
    b.insert(b.end(), code.begin(), code.end());
    // Built from the two iterators, not from a C string, because the image is full of zero bytes
    // that would otherwise end it early.
    dir.Write("image.lgd", std::string(b.begin(), b.end()));
    // A failed ASSERT leaves only this function, so the calling test would carry on and run
    // whatever the script then holds.
    ASSERT_EQ(script.Load("image.lgd"), 0) << log.Text();
  }

  scripttest::TestHost host;
};

// Calls BinaryOp directly, with no script running, so each operator is checked apart from compiler
// and stack. The result replaces the left operand, including its kind: a sprite or an array
// reference in arithmetic comes out as a plain integer, as in sprite 9 + 1 = 10.
TEST_F(MachineTest, BinaryOperatorTable) {
  struct Case {
    SCRIPTSTACK left;
    int op;
    SCRIPTSTACK right;
    uint8_t kind;
    int32_t value;
    const char* text;
  };
  const SlotName n;
  auto I = [&](int32_t v) { return SCRIPTSTACK(v, n); };
  auto S = [&](const char* t) { return SCRIPTSTACK(STRING(t), n); };
  // The edge rows fix what C++ leaves undefined or to the platform. Overflow wraps, division by
  // zero has a set result, and INT32_MIN / -1 stays INT32_MIN. Shift counts use their low five
  // bits: 33 acts as 1, so 1 << 33 is 2, and -1 acts as 31. String minus removes the first match
  // only, so "abcabc" - "b" is "acabc". Strings compare as numbers when ordered: "10" > "9" holds,
  // though as text it would not.
  const Case cases[] = {
      {I(-7), OP_DIV, I(2), SK_INT, -3, ""},
      {I(-7), OP_MOD, I(2), SK_INT, -1, ""},
      {I(5), OP_DIV, I(0), SK_INT, 268435455, ""},
      {I(5), OP_MOD, I(0), SK_INT, 0, ""},
      {I(INT32_MIN), OP_DIV, I(-1), SK_INT, INT32_MIN, ""},
      {I(INT32_MIN), OP_MOD, I(-1), SK_INT, 0, ""},
      {I(INT32_MAX), OP_ADD, I(1), SK_INT, INT32_MIN, ""},
      {I(INT32_MIN), OP_SUB, I(1), SK_INT, INT32_MAX, ""},
      {I(0x10000), OP_MUL, I(0x10000), SK_INT, 0, ""},
      {I(6), OP_XOR, I(3), SK_INT, 5, ""},
      {I(6), OP_OR, I(3), SK_INT, 7, ""},
      {I(6), OP_AND, I(3), SK_INT, 2, ""},
      {I(3), OP_EQ, I(3), SK_INT, 1, ""},
      {I(3), OP_NE, I(3), SK_INT, 0, ""},
      {I(0), OP_LOGIC_OR, I(5), SK_INT, 1, ""},
      {I(0), OP_LOGIC_OR, I(0), SK_INT, 0, ""},
      {I(2), OP_LOGIC_AND, I(5), SK_INT, 1, ""},
      {I(2), OP_LOGIC_AND, I(0), SK_INT, 0, ""},
      {I(-1), OP_GT, I(0), SK_INT, 0, ""},
      {I(-1), OP_LT, I(0), SK_INT, 1, ""},
      {I(4), OP_GE, I(4), SK_INT, 1, ""},
      {I(5), OP_LE, I(4), SK_INT, 0, ""},
      {I(-8), OP_SHR, I(1), SK_INT, -4, ""},
      {I(1), OP_SHL, I(33), SK_INT, 2, ""},
      {I(1), OP_SHL, I(-1), SK_INT, INT32_MIN, ""},
      {S("ab"), OP_ADD, S("cd"), SK_STRING, 0, "abcd"},
      {S("abcabc"), OP_SUB, S("b"), SK_STRING, 0, "acabc"},
      {S("abc"), OP_SUB, S("x"), SK_STRING, 0, "abc"},
      {S("a"), OP_EQ, S("a"), SK_INT, 1, ""},
      {S("a"), OP_NE, S("b"), SK_INT, 1, ""},
      {S("10"), OP_GT, I(9), SK_INT, 1, ""},
      {S("10"), OP_GT, S("9"), SK_INT, 1, ""},
      {S("5"), OP_MUL, I(2), SK_INT, 10, ""},
      {I(5), OP_ADD, S("2"), SK_INT, 7, ""},
      {SCRIPTSTACK::Sprite(9, n), OP_ADD, I(1), SK_INT, 10, ""},
      {SCRIPTSTACK(4, SK_ARRAY | SK_REFERENCE, n), OP_SUB, I(1), SK_INT, 3, ""},
  };
  for (const Case& c : cases) {
    // Works on a copy because BinaryOp overwrites its left operand and the table row is still
    // needed for the failure messages.
    SCRIPTSTACK left = c.left;
    left.BinaryOp(c.op, c.right);
    EXPECT_EQ(left.kind, c.kind) << c.op << " " << c.left.value << " " << static_cast<const char*>(c.left.text);
    if (c.kind == SK_INT) EXPECT_EQ(left.value, c.value) << c.op << " " << c.left.value;
    else EXPECT_STREQ(left.text, c.text) << c.op;
  }
  // No row of the table may log, division by zero included. This has to be checked before the
  // unknown operator below, which does write a line.
  EXPECT_EQ(log.Text(), "");
  SCRIPTSTACK v(12, n);
  // An operator number the machine doesn't know leaves the left operand as it was, here 12, and
  // only reports.
  v.BinaryOp(99, SCRIPTSTACK(1, n));
  EXPECT_EQ(v.value, 12);
  EXPECT_TRUE(log.Contains("!!!ERROE!!!SCRIPT::Unknown Binary command 99"));
}

// The same arithmetic through compiler and interpreter. The logical operators differ from the
// table above: a left side that already decides || is left as the result, so 5 || z gives 5, while
// z || 5 goes on to the operator and gives 1. With a = -7, a << 33 shifts by 1 and gives -14.
TEST_F(MachineTest, ArithmeticAtRunTime) {
  struct Case {
    const char* expression;
    int32_t result;
  };
  // Variables keep the compiler from folding.
  const Case cases[] = {{"a / b", -3},  {"a % b", -1}, {"a / z", 268435455}, {"a % z", 0},
                        {"m / o", INT32_MIN}, {"m % o", 0}, {"m - 1", INT32_MAX}, {"-m", INT32_MIN},
                        {"~a", 6},      {"!z", 1},     {"a << 33", -14},   {"a >> 1", -4},
                        {"5 || z", 5},  {"z || 5", 1}, {"z && 5", 0},      {"b && 5", 1}};
  for (const Case& c : cases) {
    script.Clear();
    EXPECT_EQ(RunMain(std::string("int a = -7, b = 2, z = 0, m = -2147483648, o = -1;\nmain() { return ") +
                      c.expression + "; }"),
              c.result)
        << c.expression;
  }
}

TEST_F(MachineTest, RunResults) {
  EXPECT_EQ(RunMain("main() { return \"7\"; }"), 0);  // a string gives 0
  EXPECT_EQ(RunMain("main() { return 7; }"), 7);
  EXPECT_EQ(RunMain("main() { }"), 0);
  // A function that deletes the sprite of its event gives 1 whatever it returns.
  host.builtins[84] = {1, false};
  // Only 55 is live. In the second run below, 56 names no live sprite and reaches the function as
  // 0, so the deletion doesn't concern the event's own sprite and the returned 9 stands.
  host.liveSprites[55] = true;
  EXPECT_EQ(RunMain("extern DeleteSprite(int s) 84;\nmain(int self, int other, int n) { DeleteSprite(self); return 9; }",
                    "ppi", 55, 0, 0),
            1);
  EXPECT_EQ(RunMain("extern DeleteSprite(int s) 84;\nmain(int self, int other, int n) { DeleteSprite(other); return 9; }",
                    "ppi", 55, 56, 0),
            9);
}

// Run takes a name's index, with -1 standing for main. This source has no main, so -1 fails like
// the index 99 that lies past the names. A name that exists but is a variable gets a different
// text, which includes the name.
TEST_F(MachineTest, RunOfWhatIsNoFunction) {
  ASSERT_EQ(Compile("int x;\nf();\nother() { }"), 0);
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 0);
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT Call unexisted function -1"));
  EXPECT_EQ(script.Run(99, "iii", 0, 0, 0), 0);
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT Call unexisted function 99"));
  EXPECT_EQ(script.Run(script.FindName("x"), "iii", 0, 0, 0), 0);
  EXPECT_TRUE(log.Contains("!!!ERROR!!!SCRIPT: Call unexisted function x()"));
  // A prototype alone: reported, and the run gives 0 (the program goes on).
  EXPECT_EQ(script.Run(script.FindName("f"), "iii", 0, 0, 0), 0);
  EXPECT_TRUE(log.Contains("!!!ERROR!!!SCRIPT: Undefined function f()"));
}

TEST_F(MachineTest, CallOfAPrototypeOnlyFunctionGivesZeroAndGoesOn) {
  // The missing body counts as a result of 0, so r becomes 0 + 4.
  EXPECT_EQ(RunMain("f();\nmain() { int r = f() + 4; return r; }"), 4);
  EXPECT_TRUE(log.Contains("!!!ERROR!!!SCRIPT: Undefined function f()"));
}

TEST_F(MachineTest, ArgumentsAreNamedAndPassedAsTheirPattern) {
  host.liveSprites[31] = true;
  ASSERT_EQ(Compile("int s0, s1, s2;\nev(int a, int b, int c) { s0 = a; s1 = b; s2 = c; return a + b + c; }"), 0);
  // The pattern has one letter per argument: p and s pass a sprite handle, i a plain integer. The
  // sum is 31 + 5 + 31 = 67.
  EXPECT_EQ(script.Run(script.FindName("ev"), "pis", 31, 5, 31), 67);
  // Slots 0 to 2 are s0 to s2, so ev's parameters are slots 3 to 5. They keep their last values
  // after the run, which is why they can be inspected here.
  EXPECT_EQ(script.StackSlot(3).kind & ~SK_DECLARED, SK_INT | SK_SPRITE);
  EXPECT_STREQ(script.StackSlot(3).name.c_str(), "ev(obj const");
  EXPECT_STREQ(script.StackSlot(4).name.c_str(), "ev(..., int const");
  EXPECT_STREQ(script.StackSlot(5).name.c_str(), "ev(..., ...,  obj const");
  EXPECT_EQ(script.StackSlot(3).kind & SK_DECLARED, 0);
  EXPECT_EQ(script.StackSlot(0).kind & ~SK_DECLARED, SK_INT | SK_SPRITE);  // assignment keeps the sprite bit
  // A sprite whose handle names no live sprite is passed as 0.
  EXPECT_EQ(script.Run(script.FindName("ev"), "pii", 99, 1, 1), 2);
}

TEST_F(MachineTest, IffRunsItsStatementOncePerLoadedScript) {
  // The result packs two counters into one number: hundreds count the iff statement, units count
  // the else branch. So 102 means once = 1 and other = 2.
  const std::string source =
      "int c, once, other, calls;\n"
      "test() { calls++; return c; }\n"
      "main() { iff (test()) once++; else other++; return once * 100 + other; }";
  ASSERT_EQ(Compile(source), 0) << log.Text();
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 1);        // c is 0: the else branch
  script.SetVariableInt("c", 1);
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 101);      // the test holds: its statement runs once
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 102);      // from now on only the else branch
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 103);
  // Four runs, four calls: what is switched off after the first success is the guarded statement,
  // not the evaluation of its condition.
  EXPECT_EQ(script.GetVariableInt("calls", nullptr), 4);  // the condition's call still runs each time
  // Loading the script again restores the test.
  ASSERT_EQ(script.LoadScript("t.lgc"), 0);
  // Loading also resets the variables, so c is 0 again and must be set once more. The 100 that
  // follows shows both that the statement ran anew and that other restarted from 0.
  script.SetVariableInt("c", 1);
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 100);
}

TEST_F(MachineTest, IffWithoutCallTestsOnce) {
  ASSERT_EQ(Compile("int c = 1, n;\nmain() { iff (c) n++; return n; }"), 0);
  // Both runs give 1 although c stays 1: n keeps its value between runs, so a second pass through
  // the statement would have made it 2.
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 1);
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 1);
}

// Parameters have fixed slots, not one set per call. In f(3) the calls store 3, 2, 1 and 0 in the
// same slot, so every return n reads 0.
TEST_F(MachineTest, RecursionSharesParameterSlots) {
  // The recursive call overwrites n: the outer call sees the inner value.
  EXPECT_EQ(RunMain("f(int n);\nf(int n) { if (n > 0) f(n - 1); return n; }\nmain() { return f(3); }"), 0);
  // Here the outer value survives because the left operand is copied to the stack before the call
  // overwrites the slot: 5 * 4 * 3 * 2 * 1. Written as fact(n - 1) * n, the product would read the
  // overwritten n.
  EXPECT_EQ(RunMain("fact(int n);\nfact(int n) { if (n < 2) return 1; return n * fact(n - 1); }\n"
                    "main() { return fact(5); }"),
            120);  // n is pushed before the call
}

TEST_F(MachineTest, LoopsAndEmptyConditions) {
  // An empty condition counts as true in both for and while, so only the break ends these two
  // loops.
  EXPECT_EQ(RunMain("main() { int i = 0; for (;;) { i++; if (i == 5) break; } return i; }"), 5);
  EXPECT_EQ(RunMain("main() { int i = 0; while () { if (++i >= 7) break; } return i; }"), 7);
  // The body runs before the test: i goes 2, 4, 6, 8, and 8 < 9 allows one more turn to 10. The
  // while needs no semicolon after it.
  EXPECT_EQ(RunMain("main() { int i = 0; do i += 2; while (i < 9) return i; }"), 10);
  // s is set to 1 in the first clause, overriding its initialiser, and doubles on each of four
  // turns: 2, 4, 8, 16.
  EXPECT_EQ(RunMain("main() { int i, s = 0; for (i = 0, s = 1; i < 4; i++, s *= 2) ; return s; }"), 16);
  EXPECT_EQ(RunMain("main() { int i = 0; L: i++; if (i < 3) goto L; return i; }"), 3);
}

// The common statement shapes run as single steps on plain integers and
// exactly as their opcodes otherwise (strings, sprites, unassigned values).
TEST_F(MachineTest, StatementShapesOnValuesThatAreNoPlainIntegers) {
  // Sprite 8 must be live for the cast in the source to give 8 instead of 0. The string "5" then
  // grows as a number, 5 + 0 + 1 + 2 = 8; u++ gives 1 and t += 1 gives 9, which makes the expected
  // sum.
  host.liveSprites[8] = true;
  EXPECT_EQ(RunMain("string s = \"5\"; int i, u, t;\n"
                    "main() { for (i = 0; i < 3; i++) s += i; u++; t = (sprite)8; t += 1; i = t; return s + u + i; }"),
            8 + 1 + 9);
  EXPECT_TRUE(log.Contains("line 1 'u' not initialized")) << log.Text();  // u++ on a value never assigned
  EXPECT_EQ(script.StackSlot(0).kind, SK_INT);  // s became a plain integer
  // a becomes {0, 1, 4, 9} with the sum 14, and the last loop takes off 3 until 10 is no longer
  // exceeded: 14, 11, 8.
  EXPECT_EQ(RunMain("int a[4], i, s;\nmain() { for (i = 0; i < 4; i++) a[i] = i * i; for (i = 3; i >= 0; i--) s += a[i];"
                    " while (s > 10) s = s - 3; return s; }"),
            8);
}

// An indexed access inside an index or inside the assigned value: each keeps
// its own index code while the compiler sets the outer one aside.
TEST_F(MachineTest, IndexedAccessesInsideIndexesAndAssignedValues) {
  // Each row goes wrong if an inner index replaces the outer one. In the third, b[b[1]] is b[0] =
  // 2, so a[2] is written; its value is b[b[a[0]]] = b[0] = 2 plus a[b[2]] = a[1] = 2. In the
  // fourth, a[b[2]] is 2 and b[2] is 1, so 10 is added to a[2] = 0.
  struct Case {
    const char* statements;
    int32_t result;
  };
  // a = {1, 2, 0}, b = {2, 0, 1}
  const Case cases[] = {
      {"a[b[1]] = 9; return a[0];", 9},
      {"a[2] = b[a[2]]; return a[2];", 2},
      {"a[b[b[1]]] = b[b[a[0]]] + a[b[2]]; return a[2];", 2 + 2},
      {"a[b[0]] += b[a[b[2]]] * 10; return a[2];", 10},
      {"b[a[1]]++; return b[2];", 2},
  };
  for (const Case& c : cases) {
    script.Clear();
    EXPECT_EQ(RunMain(std::string("int a[3], b[3];\nmain() { a[0] = 1; a[1] = 2; a[2] = 0; b[0] = 2; b[1] = 0; "
                                  "b[2] = 1; ") +
                      c.statements + " }"),
              c.result)
        << c.statements;
  }
}

TEST_F(MachineTest, LocalsKeepTheirValueBetweenRunsUnlessInitialised) {
  // Tens carry kept and units carry fresh. Locals live in fixed slots like parameters, so kept
  // goes 1, 2 over the two runs, while the initialiser is executed on every call and fresh is 1
  // each time.
  ASSERT_EQ(Compile("count() { int kept; int fresh = 0; kept++; fresh++; return kept * 10 + fresh; }"), 0);
  const int f = script.FindName("count");
  EXPECT_EQ(script.Run(f, "iii", 0, 0, 0), 11);
  EXPECT_EQ(script.Run(f, "iii", 0, 0, 0), 21);
  EXPECT_TRUE(log.Contains("not initialized"));  // the first read of kept
}

TEST_F(MachineTest, NestedRunsShareTheStackAndLeaveItBalanced) {
  ASSERT_EQ(Compile("extern Event(int n) 150;\nint g;\n"
                    "inner(int a, int b, int c) { g = g + a; return a * 2; }\n"
                    "main() { int before = 40; int r = Event(3) + before; return r + g; }"),
            0);
  const int inner = script.FindName("inner");
  // The built-in runs inner and pushes its result: 10 + 40 + g (5).
  host.builtins[150] = {1, false};
  const int entry = script.StackCount();
  int result = 0;
  // inner sets g to 5 and returns 10, so r is 10 + 40 and main returns 50 + 5. The value before is
  // read only after the nested run has ended, so a nested run that disturbed the outer frame would
  // show in the sum.
  host.builtins[150].action = [&](SCRIPT& s) {
    const int count = s.StackCount();
    result = s.Run(inner, "iii", 5, 0, 0);
    // Checked inside the action, between the nested run and the push, because afterwards the outer
    // run's own balancing could hide a difference.
    EXPECT_EQ(s.StackCount(), count);
    s.PushInt(result);
  };
  // The action pushes the result itself. If the host pushed one as well, the call would leave two
  // values where one is expected.
  host.builtins[150].pushes = false;
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 55);
  EXPECT_EQ(result, 10);
  EXPECT_EQ(script.StackCount(), entry);
}

// A built-in that takes more values than its declaration gives may take the
// run's frame (reported, the run stops), but never the script's variables
// below the run, nor the values of a run that the run is nested in.
TEST_F(MachineTest, BuiltinsCannotPopBelowTheRun) {
  ASSERT_EQ(Compile("int v1 = 11, v2 = 22;\nextern Take(int a) 100;\nextern Event() 101;\n"
                    "inner() { Take(1); }\nmain() { int r = Event() + 1; return v1 + v2 + r; }"),
            0);
  const int slots = script.StackCount();
  // Take is declared with one argument but pops nine values, more than its argument and the run's
  // frame together hold.
  host.builtins[100] = {9, false};
  EXPECT_EQ(script.Run(script.FindName("inner"), "iii", 0, 0, 0), 0);
  EXPECT_TRUE(log.Contains("'pop, but not push' stack error"));
  EXPECT_TRUE(log.Contains("pop from an empty stack"));
  // The run was stopped halfway, yet the stack is back at the variables alone and both still have
  // their values.
  EXPECT_EQ(script.StackCount(), slots);
  EXPECT_EQ(script.GetVariableInt("v1", nullptr), 11);
  EXPECT_EQ(script.GetVariableInt("v2", nullptr), 22);
  // Nested in another run, it leaves the outer run's values alone.
  host.builtins[101] = {0, false, 0, "", false, [](SCRIPT& s) { s.PushInt(s.Run(s.FindName("inner"), "iii", 0, 0, 0) + 5); }};
  // The stopped inner run yields 0, so Event pushes 0 + 5 and r is 6. The outer run finishes
  // normally even though the one nested in it failed.
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 11 + 22 + 6);
  EXPECT_EQ(script.StackCount(), slots);
}

// A built-in that loads another script into the object ends the run; the
// new script's variables stay as it declared them.
TEST_F(MachineTest, ABuiltinThatLoadsAnotherScriptEndsTheRun) {
  dir.Write("other.lgc", "int a = 1, b = 2, c = 3, d = 4, e = 5;\nmain() { return a + e; }");
  host.builtins[100] = {0, false, 0, "", false, [](SCRIPT& s) { s.Load("other.lgc"); }};
  ASSERT_EQ(Compile("extern Swap() 100;\nmain() { Swap(); return 7; }"), 0);
  // The result is 0, not 7: main's code is gone once the built-in returns, so nothing after the
  // call may be executed.
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 0);
  EXPECT_TRUE(log.Contains("the script was unloaded by built-in 100"));
  // Exactly the five variables of the new script. Restoring the old run's stack height here would
  // cut them off or add to them.
  EXPECT_EQ(script.StackCount(), 5);
  EXPECT_EQ(script.GetVariableInt("e", nullptr), 5);
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 6);
}

TEST_F(MachineTest, BuiltinsTakeArgumentsInOrderAndGiveResults) {
  host.builtins[120] = {2, true, 0, "joined"};
  host.builtins[121] = {0, true, 44, "", true};
  host.liveSprites[44] = true;
  EXPECT_EQ(RunMain("extern Two(int a, string b) 120;\nextern Unit() 121;\nstring s;\n"
                    "main() { s = Two(1, \"b\"); int u = Unit(); return u; }"),
            44);
  // One record per built-in call, so Unit adds an entry too although it takes no arguments.
  ASSERT_EQ(host.arguments.size(), 2u);
  EXPECT_EQ(host.arguments[0], (std::vector<std::string>{"b", "1"}));  // the last argument is on top
  EXPECT_STREQ(script.GetVariableString("s"), "joined");
}

TEST_F(MachineTest, AddressOfAnElementResolvesToItsStorage) {
  host.builtins[130] = {0, false, 0, "", false, [](SCRIPT& s) {
                          SCRIPTSTACK* target = s.ResolveStorage(s.PopInt());
                          ASSERT_NE(target, nullptr);
                          target->SetInt(77);
                        }};
  EXPECT_EQ(RunMain("extern Out(int p) 130;\nint a[3];\nmain() { Out(&a[2]); return a[2]; }"), 77);
  // An ordinary integer is no storage handle, and a handle made for a slot beyond the stack
  // resolves to nothing either. Built-ins get such numbers from script code and must test for null
  // before writing.
  EXPECT_EQ(script.ResolveStorage(12345), nullptr);
  EXPECT_EQ(script.ResolveStorage(SCRIPT::StorageHandle(99999)), nullptr);
}

TEST_F(MachineTest, SpriteCastValidatesTheHandle) {
  host.liveSprites[12] = true;
  // The handle 13 names no live sprite, so the cast gives 0, and t lacks the sprite bit that s
  // carries.
  EXPECT_EQ(RunMain("int s, t;\nmain() { s = (sprite)12; t = (sprite)13; return t; }"), 0);
  EXPECT_TRUE(log.Contains("!!!ERROR!!!SCRIPT: (sprite) 13 names no sprite"));
  EXPECT_EQ(script.StackSlot(0).kind & ~SK_DECLARED, SK_INT | SK_SPRITE);
  EXPECT_EQ(script.StackSlot(1).kind & ~SK_DECLARED, SK_INT);
}

TEST_F(MachineTest, IndexOutsideAnArrayIsReportedAndNotApplied) {
  // b lies right after a: a[2] would be b's slot.
  EXPECT_EQ(RunMain("int c = 3, a[2], b = 5;\nmain() { a[2] = 9; a[-1] = 9; return b + a[2] + c; }"), 8);
  // Two reports for a[2], one for the write and one for the read. The read gives 0, so main
  // returns 5 + 0 + 3. c lies just before a and would have been hit by a[-1].
  EXPECT_EQ(log.Count("!!!ERROR!!!SCRIPT: 't.lgc' line 1 'a' index [2] error"), 2);
  EXPECT_TRUE(log.Contains("!!!ERROR!!!SCRIPT: 't.lgc' line 1 'a' index [-1] error"));
  EXPECT_EQ(script.GetVariableInt("b", nullptr), 5);
  EXPECT_EQ(script.GetVariableInt("c", nullptr), 3);
  // A string read through a bad index gives the empty text.
  EXPECT_EQ(RunMain("string t[1] = {\"x\"}, u = \"u\";\nmain() { t[1] = \"bad\"; return t[1] + u; }"), 0);
  // u follows t directly and is the slot that t[1] would have overwritten. The run's 0 only says
  // that main returned a string.
  EXPECT_STREQ(script.GetVariableString("u"), "u");
}

TEST_F(MachineTest, StringCharacterAssignment) {
  EXPECT_EQ(RunMain("string s = \"abc\";\nmain() { s[1] = 'X'; s[5] = 'Y'; s[-1] = 'Z'; s[0] = 'W'; }"), 0);
  // The two valid writes take effect around the two refused ones, which neither lengthen the text
  // nor end the run.
  EXPECT_STREQ(script.GetVariableString("s"), "WXc");
  EXPECT_EQ(log.Count("!!!ERROR!!!SCRIPT: ''t.lgc' line 1 's'' string index ["), 2);
  // A plain string is one slot: every index but 0 is reported as outside it
  // first, as for any indexed write, and then written or refused by the text.
  const std::string text = log.Text();
  const char* order[] = {"'s' index [1] error", "'s' index [5] error", "'s'' string index [5] > string lentgh",
                         "'s' index [-1] error", "'s'' string index [-1] > string lentgh"};
  // Each search starts behind the previous match, so the lines must appear in this order and not
  // merely somewhere in the log.
  size_t at = 0;
  for (const char* line : order) {
    size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << text;
    at = found + 1;
  }
  EXPECT_EQ(log.Count("index [0]"), 0);
}

TEST_F(MachineTest, AnIndexPastTheStackIsAlsoReportedAsOutsideItsArray) {
  EXPECT_EQ(RunMain("int a[2];\nmain() { a[1000000] = 4; return a[1000000]; }"), 0);
  // Once for the write and once for the read, in both this count and the next. The 0 in the text
  // is the first slot of a.
  EXPECT_EQ(log.Count("!!!ERROR!!!SCRIPT: Invalid stack pointer + array_index number 0+1000000"), 2);
  EXPECT_EQ(log.Count("!!!ERROR!!!SCRIPT: 't.lgc' line 1 'a' index [1000000] error"), 2);
}

TEST_F(MachineTest, ReferenceParametersReachTheCallersArray) {
  EXPECT_EQ(RunMain("int a[3] = {1, 2, 3};\nsum(int *p) { return p[0] + p[1] + p[2]; }\n"
                    "set(int *p) { p[1] = 20; }\nmain() { set(a); return sum(a); }"),
            24);
  // x is no array, so its value 1000 is taken as the slot that p points to. That lies outside the
  // stack, and the read is reported and gives 0.
  EXPECT_EQ(RunMain("int x = 1000;\nf(int *p) { return p[0]; }\nmain() { return f(x); }"), 0);
  EXPECT_TRUE(log.Contains("!!!ERROR!!!SCRIPT: Invalid stack pointer to pointer number ''t.lgc' line 2 'p''"));
}

// Every stack-check and run-time error text, each from a small source:
// (source, how the host's built-ins behave, the expected log text).
TEST_F(MachineTest, EveryRunTimeErrorOfTheFirstEdition) {
  // pops and pushes say what the built-in really does, whatever its declaration in the source
  // claims. The mismatch between the two is what provokes most of the stack errors.
  struct Case {
    const char* source;
    int pops, pushes;
    const char* expected;
  };
  const Case cases[] = {
      {"extern B(int a) 100;\nmain() { int x = B(1); }", 3, 1, "'pop, but not push' stack error"},
      {"extern B() 100;\nmain() { if (B()) ; }", 0, 3, "!!!ERROR!!!SCRIPT: 'if' stack error"},
      {"extern B() 100;\nmain() { B(); }", 0, 2, "!!!ERROR!!!SCRIPT: '; in line 2' stack error"},
      {"extern B() 100;\nmain() { iff (B()) ; }", 0, 3, "!!!ERROR!!!SCRIPT: 'iff' stack error"},
      {"extern B() 100;\nmain() { return B(); }", 0, 2, "!!!ERROR!!!SCRIPT: 'return' stack error"},
      {"extern B() 100;\nmain() { int x = B(); }", 0, 0,
       "!!!ERROR!!!SCRIPT: B() \xf4\xf3\xed\xea\xf6\xe8\xff \xed\xe5 \xe2\xe5\xf0\xed\xf3\xeb\xe0 "
       "\xe7\xed\xe0\xf7\xe5\xed\xe8\xe5"},
      {"extern B() 100;\nmain() { B(); }", 0, 2,
       "!!!ERROR!!!SCRIPT: B() pop \xed\xe5 \xf2\xee \xf7\xe8\xf1\xeb\xee \xef\xe0\xf0\xe0\xec\xe5\xf2\xf0\xee\xe2"},
      {"int a[2];\nmain() { return a[1000000]; }", 0, 0,
       "!!!ERROR!!!SCRIPT: Invalid stack pointer + array_index number 0+1000000"},
      {"int a[2];\nmain() { return a[2]; }", 0, 0, "!!!ERROR!!!SCRIPT: 't.lgc' line 1 'a' index [2] error"},
      {"main() { int y; return y; }", 0, 0, "!!!ERROR!!!SCRIPT: 't.lgc' line 1 'y' not initialized"},
      {"string s = \"ab\";\nmain() { s[5] = 'x'; }", 0, 0, "''t.lgc' line 1 's'' string index [5] > string lentgh"},
      {"string s = \"ab\";\nmain() { s[0] += \"c\"; }", 0, 0, "''t.lgc' line 1 's'' binar operator for string array"},
      {"f();\nmain() { f(); }", 0, 0, "!!!ERROR!!!SCRIPT: Undefined function f()"},
      {"main() { return (sprite)5; }", 0, 0, "(sprite) 5 names no sprite"},
      {"extern B() 100;\nmain() { B(); }", 0, 1, "-"},  // a correct built-in reports nothing
  };
  for (const Case& c : cases) {
    log.Clear();
    // The host itself pushes at most one value, and the action adds the others. For pushes = 3 the
    // loop gives 1 and 2 and the host the third; for 0 or 1 it does nothing.
    host.builtins[100] = {c.pops, c.pushes > 0};
    host.builtins[100].action = [n = c.pushes](SCRIPT& s) {
      for (int i = 1; i < n; ++i) s.PushInt(i);
    };
    ASSERT_EQ(Compile(c.source), 0) << c.source << log.Text();
    // Cleared again after compiling, so that a message from the compiler can't satisfy or spoil
    // the check of the run.
    log.Clear();
    script.Run(-1, "iii", 0, 0, 0);
    if (std::string(c.expected) == "-") EXPECT_EQ(log.Text(), "") << c.source;
    else EXPECT_TRUE(log.Contains(c.expected)) << c.source << "\n" << log.Text();
  }
}

// Damaged code (from images) stops the run with a log line and never reads
// or writes outside the code or the stack.
TEST_F(MachineTest, DamagedCodeStopsTheRun) {
  // Each code is run as main of an image with two slots and the names main (0) and other (1).
  // Operands are chosen against that: name 77 and slots 500 and -3 don't exist, and name 1 has no
  // body.
  struct Case {
    const char* what;
    Code code;
    const char* expected;
  };
  const Case cases[] = {
      {"operand cut short", Code().Op(1).Op(0), "operand beyond the code"},
      {"jump outside the code", Code().Op(28, 1000), "jump outside the code"},
      {"jump before the code", Code().Op(28, -50), "jump outside the code"},
      {"call of no function", Code().Op(30, 77).Op(31), "call of no script function"},
      {"call of a prototype", Code().Op(30, 1).Op(31), "Undefined function other()"},
      {"slot outside the stack", Code().Op(36, 500).Op(31), "Invalid stack pointer number 500"},
      {"negative slot", Code().Op(38, -3).Op(31), "Invalid stack pointer number -3"},
      {"unknown binary opcode", Code().Op(1, 1).Op(39, 0).Op(99).Op(31), "Unknown Binary command 99"},
      {"text without end", Code().Op(2), "text beyond the code"},
      {"binary operator on an empty frame", Code().Op(8).Op(31), "the stack lost the run's frame"},
      {"return pops the frame apart", Code().Op(26).Op(26).Op(26).Op(31), "the stack lost the run's frame"},
      {"endless loop", Code().Op(28, -1), "the run passed its budget of 1000 steps"},
  };
  // Must agree with the number in the endless loop's expected text. The limit is set once and has
  // to survive the loading of each image.
  script.SetStepLimit(1000);
  for (const Case& c : cases) {
    log.Clear();
    LoadImage(2, c.code.bytes);
    script.Run(-1, "iii", 0, 0, 0);
    EXPECT_TRUE(log.Contains(c.expected)) << c.what << "\n" << log.Text();
    // However the run was stopped, only the image's two variable slots may remain.
    EXPECT_EQ(script.StackCount(), 2) << c.what;
  }
}

TEST_F(MachineTest, ImagesKeepArrayIndexesInsideTheirArrays) {
  ASSERT_EQ(Compile("int a[3], b = 4;\nmain() { a[2] = 5; a[3] = 6; return a[2] + b; }", "arr.lgc"), 0);
  ASSERT_EQ(script.SaveCompiled(), 0);
  // A second object, so nothing the compiler left in script can help. The array's extent must come
  // from the image itself for a[3] to be refused.
  SCRIPT loaded;
  loaded.SetHost(&host);
  ASSERT_EQ(loaded.Load("arr.lgd"), 0);
  log.Clear();
  // a[3] would be b's slot. The write of 6 is dropped, b stays 4, and the result is 5 + 4.
  EXPECT_EQ(loaded.Run(-1, "iii", 0, 0, 0), 9);
  EXPECT_EQ(log.Count("index [3] error"), 1);
  EXPECT_EQ(log.Count("index [2] error"), 0);
}

TEST_F(MachineTest, LaterEditionReportsWithSourceLines) {
  SetEdition(Edition::Later);
  host.liveSprites[8] = true;
  host.builtins[100] = {0, true};
  // One value from the action and one from the host make two results where the caller expects one,
  // which is what the last two cases of the table report.
  host.builtins[100].action = [](SCRIPT& s) { s.PushInt(1); };
  struct Case {
    const char* source;
    const char* expected;
  };
  // In the first row b[9] makes the stack long enough that a[5] is a valid slot but still outside
  // a; in the second the index passes both. The number after stack = is the variable's first slot
  // and the last one here the index. With sprites, arithmetic, negation and ! are reported, but ==
  // is not.
  const Case cases[] = {
      {"int a[2], b[9];\nmain() {\n return a[5]; }", "'t.lgc' line 3, stack = 0(a), 'Invalid array index' stack error 5"},
      {"int a[2];\nmain() {\n return a[9]; }", "'t.lgc' line 3, stack = 0(a), 'Invalid array index' stack error 9"},
      {"int a[2];\nmain() {\n a[-5] = 1; }", "'t.lgc' line 3, stack = 0(a), 'Invalid array index' stack error -5"},
      {"string s = \"ab\";\nmain() {\n s[1] = 'x'; }",
       "'t.lgc' line 3, stack = 0(s), 'binar operator for string alone char' stack error 0"},
      {"main() {\n int y;\n return y; }", "'Variable not initialized' stack error 0"},
      {"string s = \"ab\";\nmain() { return s[1]; }", "stack = 0(s), 'binar operator for string alone char' stack error 0"},
      {"int s;\nmain() { s = (sprite)8;\n return s + 1; }", "'t.lgc' line 3, 'arithmetic operation with sprite' runtime error 8"},
      {"int s;\nmain() { s = (sprite)8; return 1 - s; }", "'arithmetic operation 2 with sprite' runtime error 9"},
      {"int s;\nmain() { s = (sprite)8; return -s; }", "''neg' operation with sprite' runtime error 0"},
      {"int s;\nmain() { s = (sprite)8; return !s; }", "''not' operation with sprite' runtime error 0"},
      {"int s;\nmain() { s = (sprite)8; return s == 0; }", "-"},  // comparing sprites is no arithmetic
      {"extern B() 100;\nmain() {\n\n B(); }", "'t.lgc' line 4, '';' ' runtime error 4"},
      {"extern B() 100;\nmain() { return B(); }", "'t.lgc' line 2, 'return' runtime error 0"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Compile(c.source), 0) << c.source << log.Text();
    log.Clear();
    script.Run(-1, "iii", 0, 0, 0);
    if (std::string(c.expected) == "-") EXPECT_EQ(log.Text(), "") << c.source;
    else EXPECT_TRUE(log.Contains(c.expected)) << c.source << "\n" << log.Text();
  }
}

TEST_F(MachineTest, LaterEditionNamesTheIncludedFileAndFallsBackToCodePositions) {
  SetEdition(Edition::Later);
  dir.Write("lib.lgc", "int g[2];\nbad() {\n  return g[4];\n}\n");
  ASSERT_EQ(Compile("int x;\n#include \"lib.lgc\"\nmain() { return bad(); }"), 0) << log.Text();
  log.Clear();
  script.Run(-1, "iii", 0, 0, 0);
  // The line is counted within lib.lgc, not in the joined source. g is slot 1 because x in the
  // main file takes slot 0.
  EXPECT_TRUE(log.Contains("!!!ERROR!!!SCRIPT: 'lib.lgc' line 3, stack = 1(g), 'Invalid array index' stack error 4"))
      << log.Text();
  // An image has no line table: the code position is named instead.
  ASSERT_EQ(script.SaveCompiled(), 0);
  SCRIPT loaded;
  loaded.SetHost(&host);
  ASSERT_EQ(loaded.Load("t.lgd"), 0);
  log.Clear();
  loaded.Run(-1, "iii", 0, 0, 0);
  EXPECT_TRUE(log.Contains("!!!ERROR!!!SCRIPT: code = ")) << log.Text();
  EXPECT_TRUE(log.Contains(", stack = 1(g), 'Invalid array index' stack error 4")) << log.Text();
}

// Code that pushes a value on every turn of a loop (damaged code: no
// statement leaves values behind) stops at the run's stack limit, long before
// a generous step budget, and leaves the stack as it was.
TEST_F(MachineTest, ValuesPushedInALoopStopTheRunAtTheStackLimit) {
  // Far above what the loop needs to fill the stack, so the step budget can't end the run first
  // and mask a missing stack check.
  script.SetStepLimit(20000000);
  // The jump distance counts from the jump's own operand. The push takes five bytes, the jump's
  // opcode is at 5 and its operand at 6, so -6 leads back to 0 and pushes another 7 on every turn.
  LoadImage(2, Code().Op(1, 7).Op(28, -6).bytes);
  script.Run(-1, "iii", 0, 0, 0);
  EXPECT_TRUE(log.Contains("stack overflow")) << log.Text();
  EXPECT_FALSE(log.Contains("budget")) << log.Text();
  EXPECT_EQ(script.StackCount(), 2);
}

}  // namespace
