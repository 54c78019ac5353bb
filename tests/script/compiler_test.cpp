// The compiler: golden byte code for the statement layouts, folding,
// declarations, functions, labels, bindings and every compile error.
#include <gtest/gtest.h>

#include "engine/foundation/edition.h"
#include "engine/script/opcodes.h"
#include "tests/script/script_test_support.h"

using scripttest::Code;
using scripttest::Hex;

namespace {

// Compiles small script sources and checks what comes out: the bytes of a function, the slots and
// names that were laid out, or the text in the log. A test hands its source to the fixture's
// Compile, which gives 0 on success and 1 on an error, and then compares the function's bytes with
// a Code built by hand. In that Code an opcode takes one byte and its operand four more, so slot
// numbers, line numbers and jump distances must all be exact. Tests that only need a statement go
// through Main, whose fixed declarations put c, x and s in slots 0, 1 and 2.
class CompilerTest : public ::testing::Test, public scripttest::ScriptFixture {
 protected:
  // The edition is set by a free function and not held in the fixture, so a change made by one
  // test would outlive it. Resetting it here keeps the golden bytes of later tests independent of
  // the order in which they run.
  void TearDown() override { SetEdition(Edition::First); }
  // Compiles "int c, x; string s; main() { <body> }" and gives main's code.
  std::vector<uint8_t> Main(const std::string& body) {
    EXPECT_EQ(Compile("int c, x; string s;\nmain() { " + body + " }"), 0) << log.Text();
    return FunctionCode("main");
  }
  // One row of expected slot contents. Every field is compared, so an int slot must also have an
  // empty text and a string slot a value of 0.
  struct Slot {
    int index;
    uint8_t kind;
    int32_t value;
    const char* text;
    const char* name;
  };
  // The slots hold what the table says. Growing the stack copies slots by
  // assignment, which does not carry 0x80.
  void ExpectSlots(const std::vector<Slot>& slots) {
    // The slot index is printed with each check, since one call covers many slots and the failing
    // row would otherwise be hard to find.
    for (const Slot& s : slots) {
      const SCRIPTSTACK& v = script.StackSlot(s.index);
      // SK_DECLARED is masked out on both sides, so a table may list the bit or leave it out with
      // the same result. These tables therefore prove nothing about that bit.
      EXPECT_EQ(v.kind & ~SK_DECLARED, s.kind & ~SK_DECLARED) << s.index;
      EXPECT_EQ(v.value, s.value) << s.index;
      EXPECT_STREQ(v.text, s.text) << s.index;
      EXPECT_STREQ(v.name.c_str(), s.name) << s.index;
    }
  }
};

// The Part's examples: x in slot 4, a in slot 5, b from slot 6, i in slot 3.
TEST_F(CompilerTest, AssignmentsCompileToTheGoldenBytes) {
  // The three unused variables only move the others to distinct slots: p0 to p2 take 0 to 2, then
  // i is 3, x is 4, a is 5 and b begins at 6. A mixed-up slot then shows in the bytes.
  ASSERT_EQ(Compile("int p0, p1, p2, i, x, a; int b[3];\nmain() { x = a + 1; b[i] = 7; }"), 0) << log.Text();
  // For b[i] = 7 the value is pushed before the index: 7 first, then i from slot 3, then 40, and
  // the store names the array's first slot, 6. The assigned value is thus evaluated ahead of the
  // index expression, although it stands after it in the source.
  const Code expected = Code()
                            .Op(36, 5).Op(1, 1).Op(8).Op(38, 4).Op(25, 2)    // x = a + 1;  (21 bytes)
                            .Op(1, 7).Op(36, 3).Op(40).Op(38, 6).Op(25, 2)   // b[i] = 7;
                            .Op(31);
  EXPECT_EQ(Hex(FunctionCode("main")), Hex(expected.bytes));
}

TEST_F(CompilerTest, BuiltinCallLeavesArgumentsOnTheStackThenItsCode) {
  // The number after the declaration is itself the opcode of the call: 100 is emitted as a single
  // byte with no operand, after the arguments in source order.
  ASSERT_EQ(Compile("extern f(int a, string b) 100;\nmain() { f(3, \"x\"); }"), 0) << log.Text();
  EXPECT_EQ(Hex(FunctionCode("main")), Hex(Code().Op(1, 3).Text("x").Op(100).Op(25, 2).Op(31).bytes));
}

TEST_F(CompilerTest, BuiltinDefaultsArePushedFromTheirSlots) {
  // Only one of three arguments is given, so slots 1 and 2 are read with 36. The parameters of an
  // extern function take up stack slots just as variables do.
  ASSERT_EQ(Compile("extern f(int a, int b = 4, string c = \"z\") 200;\nmain() { f(1); }"), 0) << log.Text();
  // a, b, c in slots 0-2; the defaults are pushed from their slots.
  EXPECT_EQ(Hex(FunctionCode("main")), Hex(Code().Op(1, 1).Op(36, 1).Op(36, 2).Op(200).Op(25, 2).Op(31).bytes));
  // The default is already in the slot after compiling, with SK_STORED set. The call depends on
  // this, because it reads the slot and carries no copy of the 4 in its own code.
  EXPECT_EQ(script.StackSlot(1).value, 4);
  EXPECT_EQ(script.StackSlot(1).kind & ~SK_DECLARED, SK_INT | SK_STORED);
}

TEST_F(CompilerTest, ScriptFunctionArgumentsGoStraightIntoTheCalleesSlots) {
  // This source must fail: main calls x, which is declared only further down and has no prototype.
  ASSERT_EQ(Compile("g(int a, string b = \"d\") { return a; }\nmain() { x(); }\nx() { }"), 1);
  // Empties the log so that a failure of the next compile prints its own messages, without those
  // of the expected error above.
  log.Clear();
  ASSERT_EQ(Compile("g(int a, string b = \"d\") { return a; }\nmain() { g(5); }"), 0) << log.Text();
  // The operand of the call opcode 30 is the function's index in the name table, not a code
  // position, so the test has to look it up. The omitted second argument is compiled in as the
  // literal "d" and stored in slot 1, whereas an extern call reads its default from the slot.
  const int g = script.FindName("g");
  EXPECT_EQ(Hex(FunctionCode("main")),
            Hex(Code().Op(1, 5).Op(38, 0).Op(26).Text("d").Op(38, 1).Op(26).Op(30, g).Op(25, 2).Op(31).bytes));
}

TEST_F(CompilerTest, CommaBetweenArgumentsIsOptional) {
  // Without the comma, 1 and 2 still count as two arguments, and the bytes are the same as for
  // f(1, 2).
  ASSERT_EQ(Compile("extern f(int a, int b) 100;\nmain() { f(1 2); }"), 0) << log.Text();
  EXPECT_EQ(Hex(FunctionCode("main")), Hex(Code().Op(1, 1).Op(1, 2).Op(100).Op(25, 2).Op(31).bytes));
}

// Each statement layout with its exact jump operands (relative to the
// operand's own position). c is slot 0, x slot 1; main starts at 0.
TEST_F(CompilerTest, StatementLayouts) {
  // The body is the statement text placed inside main, and the code is all of main, including the
  // closing 31.
  struct Case {
    const char* body;
    Code code;
  };
  const Code assign1 = Code().Op(1, 1).Op(38, 1).Op(25, 2);  // x = 1;  (15 bytes)
  // To check a jump, add the operand to the position of the operand itself, one past the opcode.
  // In the first case 24 stands at 5 and its operand at 6, and 6 + 19 = 25 is the first byte after
  // the 15-byte body. In the while case the closing 28 stands at 25, and 26 - 26 = 0 leads back to
  // the condition. The do loop uses the same conditional jump to go back, so opcode 5 has to
  // invert its condition first.
  const Case cases[] = {
      {"if (c) x = 1;", Code().Op(36, 0).Op(24, 19).Op(1, 1).Op(38, 1).Op(25, 2).Op(31)},
      {"iff (c) x = 1;", Code().Op(36, 0).Op(29, 19).Op(1, 1).Op(38, 1).Op(25, 2).Op(31)},
      {"if (c) x = 1; else x = 2;",
       Code().Op(36, 0).Op(24, 24).Op(1, 1).Op(38, 1).Op(25, 2).Op(28, 19).Op(1, 2).Op(38, 1).Op(25, 2).Op(31)},
      {"while (c) x = 1;", Code().Op(36, 0).Op(24, 24).Op(1, 1).Op(38, 1).Op(25, 2).Op(28, -26).Op(31)},
      {"do x = 1; while (c)", Code().Op(1, 1).Op(38, 1).Op(25, 2).Op(36, 0).Op(5).Op(24, -22).Op(31)},
      {"for (x = 0; c; x++) x = 1;", Code()
                                         .Op(1, 0).Op(38, 1).Op(25, 2)     // init
                                         .Op(36, 0).Op(24, 44).Op(28, 19)  // top: cond, to end, to body
                                         .Op(32, 1).Op(25, 2).Op(28, -26)  // nx: next, to top
                                         .Op(1, 1).Op(38, 1).Op(25, 2).Op(28, -31)  // body, to nx
                                         .Op(31)},
      {"for (;;) break;", Code().Op(25, 2).Op(24, 29).Op(28, 14).Op(25, 2).Op(28, -16).Op(28, 9).Op(28, -16).Op(31)},
      {"while (c) { break; }", Code().Op(36, 0).Op(24, 14).Op(28, 9).Op(28, -16).Op(31)},
      {"L: x = 1; goto L;", Code().Op(1, 1).Op(38, 1).Op(25, 2).Op(28, -16).Op(25, 2).Op(31)},
      {"goto L; x = 2; L: x = 1;",
       Code().Op(28, 24).Op(25, 2).Op(1, 2).Op(38, 1).Op(25, 2).Op(1, 1).Op(38, 1).Op(25, 2).Op(31)},
      {"x = c && x;", Code().Op(36, 0).Op(44, 10).Op(36, 1).Op(21).Op(38, 1).Op(25, 2).Op(31)},
      {"x = c || x;", Code().Op(36, 0).Op(45, 10).Op(36, 1).Op(14).Op(38, 1).Op(25, 2).Op(31)},
      {"x = 1, x = 2;", Code().Op(1, 1).Op(38, 1).Op(25, 2).Op(1, 2).Op(38, 1).Op(25, 2).Op(31)},
      {"{ int y = 3; }", Code().Op(1, 3).Op(38, 3).Op(25, 2).Op(25, 2).Op(31)},
      {"return 7;", Code().Op(1, 7).Op(31).Op(25, 2).Op(31)},
      {"return;", Code().Op(31).Op(25, 2).Op(31)},
      {"x++; --x; x += 2; x <<= 1;",
       Code().Op(32, 1).Op(25, 2).Op(35, 1).Op(25, 2).Op(1, 2).Op(39, 1).Op(8).Op(25, 2).Op(1, 1).Op(39, 1).Op(23)
           .Op(25, 2).Op(31)},
      {"x = &x;", Code().Op(37, 1).Op(38, 1).Op(25, 2).Op(31)},
      {"x = (sprite)c;", Code().Op(36, 0).Op(43).Op(38, 1).Op(25, 2).Op(31)},
      {"x = (int)-c;", Code().Op(36, 0).Op(3).Op(42).Op(38, 1).Op(25, 2).Op(31)},
      {"x = (string)(c);", Code().Op(36, 0).Op(41).Op(38, 1).Op(25, 2).Op(31)},
      {"x = -c;", Code().Op(36, 0).Op(3).Op(38, 1).Op(25, 2).Op(31)},
      {"x = 'A';", Code().Op(1, 65).Op(38, 1).Op(25, 2).Op(31)},
      {"x = sizeof(int) + sizeof(x);", Code().Op(1, 8).Op(38, 1).Op(25, 2).Op(31)},
  };
  (void)assign1;
  for (const Case& c : cases) {
    // Each case starts from an emptied script, as its operands assume c in slot 0 and main at code
    // position 0.
    script.Clear();
    EXPECT_EQ(Hex(Main(c.body)), Hex(c.code.bytes)) << c.body;
  }
}

TEST_F(CompilerTest, LineOperandIsTheLineOfTheTokenAfterTheExpression) {
  ASSERT_EQ(Compile("int x;\nmain() {\n x = 1\n\n ;\n}"), 0) << log.Text();
  EXPECT_EQ(Hex(FunctionCode("main")), Hex(Code().Op(1, 1).Op(38, 0).Op(25, 5).Op(31).bytes));
}

// Every code byte maps back to the line of the statement that made it, also
// past a line whose code is longer than one line entry can count, and the
// code of an included file to that file.
TEST_F(CompilerTest, EveryCodeByteMapsToItsSourceLine) {
  // The sum has 12001 pushes of 5 bytes and 12000 adds of 1 byte, 72,005 bytes in all, which is
  // more than a 16-bit count can hold.
  std::string sum = "a";
  for (int i = 0; i < 12000; ++i) sum += "+a";  // about 72,000 code bytes on line 3
  dir.Write("part.lgc", "part() {\n a = 7;\n}\n");
  ASSERT_EQ(Compile("int a;\n#include \"part.lgc\"\nmain() { a = " + sum + ";\n a = 2;\n\n return a; }"), 0)
      << log.Text();
  const int size = static_cast<int>(scripttest::CodeOf(script).size());
  // Neighbouring positions with the same file and line are joined. A single byte mapped to a wrong
  // line would split a run and change the number of runs checked below.
  std::vector<std::pair<std::string, int>> runs;  // (file:line, bytes) in code order
  for (int pos = 0; pos < size; ++pos) {
    STRING file;
    const int line = script.SourceLine(pos, &file);
    const std::string where = std::string(static_cast<const char*>(file)) + ":" + std::to_string(line);
    if (runs.empty() || runs.back().first != where) runs.emplace_back(where, 0);
    ++runs.back().second;
  }
  // Fatal on purpose: the checks that follow index runs 0 to 4.
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0], (std::pair<std::string, int>("part.lgc:2", 15)));  // a = 7; with its line opcode
  EXPECT_EQ(runs[1], (std::pair<std::string, int>("part.lgc:4", 1)));   // the return after the last line
  EXPECT_EQ(runs[2].first, "t.lgc:3");
  EXPECT_EQ(runs[2].second, 5 + 12000 * 6 + 10);  // the pushes, the adds, the assignment and its line
  EXPECT_EQ(runs[3], (std::pair<std::string, int>("t.lgc:4", 15)));
  // The 12 bytes are the push of a (5), the return (1), the line opcode (5) and the closing return
  // of main (1), whose brace is on the same line.
  EXPECT_EQ(runs[4], (std::pair<std::string, int>("t.lgc:6", 12)));
}

TEST_F(CompilerTest, ConstantFolding) {
  struct Case {
    const char* expression;
    int32_t value;
  };
  // Results wrap to 32 bits: 65536 * 65536 is 2^32 and gives 0, and 4294967295 gives -1. A shift
  // count is taken modulo 32, so 1 << 33 shifts by 1 and gives 2. Division by zero folds to
  // 268435455 and a remainder by zero to 0, with no error. Division truncates toward zero, so -7 /
  // 2 is -3 and -7 % 2 is -1. A leading 0 means octal, and digits followed by letters keep only
  // the digits.
  const Case cases[] = {
      {"2 + 3", 5},          {"2 * 3 + 4", 10},        {"7 / 2", 3},           {"-7 / 2", -3},
      {"-7 % 2", -1},        {"5 / 0", 268435455},      {"5 % 0", 0},           {"-2147483648 / -1", INT32_MIN},
      {"-2147483648 % -1", 0}, {"2147483647 + 1", INT32_MIN}, {"65536 * 65536", 0}, {"1 << 33", 2},
      {"-8 >> 1", -4},       {"6 & 3", 2},             {"6 | 3", 7},           {"6 ^ 3", 5},
      {"0x1F", 31},          {"010", 8},               {"12abc", 12},          {"~5", -6},
      {"!5", 0},             {"-5", -5},               {"4294967295", -1},     {"1 - 2 - 3", -4},
  };
  for (const Case& c : cases) {
    script.Clear();
    // A folded expression must shrink to one push of the result. Any operator left in the code
    // would make the bytes differ, even if it gave the right value when run.
    EXPECT_EQ(Hex(Main(std::string("x = ") + c.expression + ";")),
              Hex(Code().Op(1, c.value).Op(38, 1).Op(25, 2).Op(31).bytes))
        << c.expression;
  }
}

TEST_F(CompilerTest, WhatDoesNotFold) {
  struct Case {
    const char* expression;
    Code code;
  };
  // Comparisons, && and casts stay in the code even with constant operands, and so does a minus
  // before a parenthesis. In c + 1 + 2 the grouping is (c + 1) + 2, so the two constants never
  // meet as one pair. Joining two string literals with + is the exception in this table: it does
  // fold, to "abcd", while - on strings does not.
  const Case cases[] = {
      {"1 < 2", Code().Op(1, 1).Op(1, 2).Op(16)},
      {"1 && 2", Code().Op(1, 1).Op(44, 10).Op(1, 2).Op(21)},
      {"-(5)", Code().Op(1, 5).Op(3)},
      {"(int)5", Code().Op(1, 5).Op(42)},
      {"c + 1 + 2", Code().Op(36, 0).Op(1, 1).Op(8).Op(1, 2).Op(8)},
      {"\"ab\" + \"cd\"", Code().Text("abcd")},
      {"\"ab\" - \"b\"", Code().Text("ab").Text("b").Op(9)},
  };
  for (const Case& c : cases) {
    script.Clear();
    // A copy, because the table is const and the store, line and return common to all cases are
    // appended here.
    Code expected = c.code;
    expected.Op(38, 1).Op(25, 2).Op(31);
    EXPECT_EQ(Hex(Main(std::string("x = ") + c.expression + ";")), Hex(expected.bytes)) << c.expression;
  }
}

TEST_F(CompilerTest, ShiftsBindAsLooselyAsComparisons) {
  // a << 1 < b is (a << 1) < b; a < b << 1 is (a < b) << 1.
  EXPECT_EQ(Hex(Main("x = c << 1 < x;")),
            Hex(Code().Op(36, 0).Op(1, 1).Op(23).Op(36, 1).Op(16).Op(38, 1).Op(25, 2).Op(31).bytes));
  // The second expression needs a fresh script, so that c and x are again in slots 0 and 1.
  script.Clear();
  EXPECT_EQ(Hex(Main("x = c < x << 1;")),
            Hex(Code().Op(36, 0).Op(36, 1).Op(16).Op(1, 1).Op(23).Op(38, 1).Op(25, 2).Op(31).bytes));
}

TEST_F(CompilerTest, DeclarationsAllocateSlotsWithKindsAndNames) {
  ASSERT_EQ(Compile("int g = 5; static int h; string t[2] = {\"a\"};\n"
                    "f(int *r, int p = 3) { static int st = 9; int loc; int ini = 1; }\n"
                    "main() { }"),
            0)
      << log.Text();
  // Two slots for g and h, two for t, two for the parameters of f and three for its locals. Locals
  // and statics have slots of their own in the same stack as the globals.
  ASSERT_EQ(script.StackCount(), 9);
  // An initialiser of a global, a static or a parameter default is written into the slot at
  // compile time, so g, p and st hold 5, 3 and 9. The plain local ini is still unset with value 0,
  // since its 1 is stored by code each time f runs. The first element of an array is named by file
  // and line, the later ones by index, as in t[1].
  ExpectSlots({
      {0, SK_INT | SK_STORED | SK_DECLARED, 5, "", "'t.lgc' line 1 'g'"},
      {1, SK_INT | SK_UNSET | SK_DECLARED, 0, "", "'t.lgc' line 1 'h'"},
      {2, SK_STRING | SK_ARRAY | SK_STORED | SK_DECLARED, 0, "a", "'t.lgc' line 1 't'"},
      {3, SK_STRING | SK_ARRAY | SK_UNSET | SK_DECLARED, 0, "", "t[1]"},
      {4, SK_INT | SK_REFERENCE | SK_UNSET | SK_DECLARED, 0, "", "'t.lgc' line 2 'r'"},
      {5, SK_INT | SK_STORED | SK_DECLARED, 3, "", "'t.lgc' line 2 'p'"},
      {6, SK_INT | SK_STORED | SK_DECLARED, 9, "", "'t.lgc' line 2 'st'"},
      {7, SK_INT | SK_UNSET | SK_DECLARED, 0, "", "'t.lgc' line 2 'loc'"},
      {8, SK_INT | SK_UNSET | SK_DECLARED, 0, "", "'t.lgc' line 2 'ini'"},
  });
  // The size of the array is kept in its first slot.
  EXPECT_EQ(script.StackSlot(2).arraySize, 2);
  // Only the top-level names stay.
  EXPECT_EQ(script.FindName("loc"), -1);
  // The parameter's name is gone from the name table, although its slot 4 and the name stored
  // there remain.
  EXPECT_EQ(script.FindName("r"), -1);
  // The count of a name depends on its kind: for an array it is the number of elements, and for a
  // function, as with f below, the number of parameters.
  EXPECT_EQ(script.NameData(script.FindName("t")).count, 2);
  const SCRIPTVAR& f = script.NameData(script.FindName("f"));
  EXPECT_EQ(f.kind, SV_FUNCTION);
  EXPECT_EQ(f.firstParam, 4);
  EXPECT_EQ(f.count, 2);
  // Only the mode-0 initialiser compiles to code.
  EXPECT_EQ(Hex(FunctionCode("f")),
            Hex(Code().Op(25, 2).Op(25, 2).Op(1, 1).Op(38, 8).Op(25, 2).Op(25, 2).Op(31).Op(31).bytes));
}

// The slots of a large array are laid out when the script is first asked for
// them (a run, a host lookup), not while it compiles; once laid out they read
// as if they had been made one by one, and the variables after the array keep
// their places.
TEST_F(CompilerTest, LargeArraysKeepTheirSlotsKindsAndNamesWhenLaidOutLater) {
  // Small variables follow the large array on purpose: t must start at 1000000 and after must be
  // at 1000003, even though the million slots before them are not laid out yet.
  ASSERT_EQ(Compile("int a[1000000]; string t[3] = {\"x\"}; int after = 4;\n"
                    "main() { a[999999] = 7; t[2] = \"y\"; return a[999999] + after + a[3]; }"),
            0)
      << log.Text();
  EXPECT_EQ(script.StackCount(), 1000004);
  EXPECT_EQ(script.NameData(script.FindName("a")).count, 1000000);
  // This table must be checked before the run, because main assigns a[999999] and t[2] and would
  // change two of its rows.
  ExpectSlots({
      {0, SK_INT | SK_ARRAY | SK_UNSET, 0, "", "'t.lgc' line 1 'a'"},
      {1, SK_INT | SK_ARRAY | SK_UNSET, 0, "", "a[1]"},
      {999999, SK_INT | SK_ARRAY | SK_UNSET, 0, "", "a[999999]"},
      {1000000, SK_STRING | SK_ARRAY | SK_STORED, 0, "x", "'t.lgc' line 1 't'"},
      {1000002, SK_STRING | SK_ARRAY | SK_UNSET, 0, "", "t[2]"},
      {1000003, SK_INT | SK_STORED, 4, "", "'t.lgc' line 1 'after'"},
  });
  EXPECT_EQ(script.StackSlot(0).arraySize, 1000000);
  // a[3] was never assigned: the run reports the array and reads it as 0.
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 11);
  EXPECT_TRUE(log.Contains("line 1 'a' not initialized")) << log.Text();
  // Checked after the run: the stores reached the last slot of the large array and the last slot
  // of t, which depends on every offset between them being right.
  EXPECT_EQ(script.StackSlot(999999).value, 7);
  EXPECT_STREQ(script.StackSlot(1000002).text, "y");
}

TEST_F(CompilerTest, OpenSizeArrayTakesItsInitialiserCount) {
  // The three values give the array three slots, so the value 3 is in slot 2. Without an
  // initialiser, the same declaration is an error.
  ASSERT_EQ(Compile("int a[] = {1, 2, 3};\nmain() { }"), 0) << log.Text();
  EXPECT_EQ(script.StackSlot(0).arraySize, 3);
  EXPECT_EQ(script.StackSlot(2).value, 3);
  EXPECT_EQ(script.NameData(script.FindName("a")).count, 3);
}

TEST_F(CompilerTest, WholeArrayOnlyAsAnArgumentForAReferenceParameter) {
  ASSERT_EQ(Compile("int a[3];\nf(int *p) { return p[1]; }\nmain() { f(a); f(a = {4, 5}); }"), 0) << log.Text();
  // In the expected bytes a is in slots 0 to 2 and p in slot 3. The assigned form first stores 4
  // and 5 into slots 0 and 1, each with a line opcode of its own, and then passes the array as the
  // plain form does, with 36 0.
  const int f = script.FindName("f");
  EXPECT_EQ(Hex(FunctionCode("main")),
            Hex(Code()
                    .Op(36, 0).Op(38, 3).Op(26).Op(30, f).Op(25, 3)
                    .Op(1, 4).Op(38, 0).Op(25, 3).Op(1, 5).Op(38, 1).Op(25, 3).Op(36, 0).Op(38, 3).Op(26).Op(30, f)
                    .Op(25, 3).Op(31)
                    .bytes));
}

TEST_F(CompilerTest, FunctionRules) {
  // A prototype lets a function call itself and be called before its body.
  ASSERT_EQ(Compile("fib(int n);\nmain() { return fib(3); }\n"
                    "fib(int k) { if (k < 2) return k; return fib(k - 1) + fib(k - 2); }"),
            0)
      << log.Text();
  const SCRIPTVAR& fib = script.NameData(script.FindName("fib"));
  // The parameter is called n in the prototype and k in the definition, yet there is still one
  // parameter and one slot. Parameters are matched by position, not by name.
  EXPECT_EQ(fib.count, 1);
  EXPECT_EQ(fib.firstParam, 0);
  EXPECT_EQ(script.StackCount(), 1);  // the body's parameter uses the prototype's slot
  // Both flags are needed for a quiet compile: a function whose value is used but that has no
  // return gets the warning tested below.
  EXPECT_EQ(fib.flags, SV_VALUE_USED | SV_HAS_RETURN);
  EXPECT_EQ(script.MainIndex(), script.FindName("main"));
  EXPECT_GE(fib.value, 0);

  // Without a prototype a function is unknown inside its own body.
  EXPECT_EQ(Compile("f() { f(); }"), 1);
  EXPECT_TRUE(log.Contains("Undeclared identifier 'f'"));
}

TEST_F(CompilerTest, ValueUsedWithoutReturnIsWarned) {
  // The missing return is only logged. The compile still gives 0, so the message must be looked
  // for in the log.
  ASSERT_EQ(Compile("f() { }\nmain() { int y = f(); }"), 0) << log.Text();
  EXPECT_TRUE(log.Contains("!!!ERROR!!!SCRIPT: function f() not return value"));
}

TEST_F(CompilerTest, EmptySourceAndDeclarationsOnlyGiveNoCode) {
  EXPECT_EQ(Compile(""), 0);
  EXPECT_EQ(script.CodeSize(), 0);
  // A source with declarations but no function compiles without error, and the script is emptied
  // afterwards.
  EXPECT_EQ(Compile("int x; extern f() 100;"), 0);
  EXPECT_EQ(script.CodeSize(), 0);
  EXPECT_EQ(script.NameCount(), 0);  // emptied
  // The logged counts are taken before the script is emptied: two names, x and f, and one stack
  // slot, that of x.
  EXPECT_TRUE(log.Contains("LoadScript::ByteCode=0 varNo=2 DefineNo=0 stackNo=1"));
}

TEST_F(CompilerTest, BindingsOfActionVariablesAndScriptEvents) {
  ASSERT_EQ(Compile("int Action3, Action300, ActionX;\n"
                    "ScriptEvent5(int a, int Action7, int c) { int Action9; }\n"
                    "ScriptEventX() { }\nmain() { }"),
            0)
      << log.Text();
  // The slots run on through the source: the three globals take 0 to 2, the parameters 3 to 5, and
  // the local Action9 takes 6.
  EXPECT_EQ(script.ActionSlot(3), 0);
  EXPECT_EQ(script.ActionSlot(7), 4);  // a parameter binds as well
  EXPECT_EQ(script.ActionSlot(9), 6);  // and a local
  // ActionX has no number and must not be read as action 0.
  EXPECT_EQ(script.ActionSlot(0), -1);
  // An event is bound to the index of its function in the name table, while an action variable is
  // bound to a stack slot.
  EXPECT_EQ(script.EventSlot(5), script.FindName("ScriptEvent5"));
  // Without a number the function is an ordinary one, so it may have no parameters at all. With a
  // number, three are required.
  EXPECT_NE(script.FindName("ScriptEventX"), -1);

  // A definition after a prototype uses the prototype's parameter slots; its
  // Action parameter binds there, not to a slot the next variable takes.
  ASSERT_EQ(Compile("f(int a, int Action2);\nint other;\nf(int a, int Action2) { Action2 = 4; }\n"
                    "int later, later2;\nmain() { f(1, 2); }"),
            0)
      << log.Text();
  EXPECT_EQ(script.ActionSlot(2), 1);
  // The run makes f store 4 in its second parameter, which is slot 1. Reading action 2 must then
  // give that 4.
  script.Run(-1, "iii", 0, 0, 0);
  EXPECT_EQ(script.GetVariableActionInt(2), 4);
  // If the definition had bound to new slots, they would have been 3 and 4 after other in slot 2,
  // and slot 4 goes to later2. Writing the action would then have changed later2, which has to
  // stay 0.
  script.SetVariableActionInt(2, 6);
  EXPECT_EQ(script.GetVariableInt("later2", nullptr), 0);
}

TEST_F(CompilerTest, LabelRules) {
  // A forward goto works once; its label then serves backward gotos.
  EXPECT_EQ(Compile("main() { goto L; L: ; goto L; }"), 0) << log.Text();
  // A label is dropped with its block.
  EXPECT_EQ(Compile("main() { { L: ; } goto L; }"), 1);
  EXPECT_TRUE(log.Contains("undefined label 'L'"));
}

TEST_F(CompilerTest, DefinesConditionsAndIncludes) {
  // The file is written as inc/defs.lgc but included as INC\Defs.lgc, so the lookup must accept
  // backslashes and ignore case.
  dir.Write("inc/defs.lgc", "#define SEVEN 7\nint fromInclude;\n");
  ASSERT_EQ(Compile("#define A B\n#define B 5\n#include \"INC\\Defs.lgc\"\n"
                    "int x;\n#ifdef x\nint y;\n#else\nint z;\n#endif\n#ifndef nothing\nint w;\n#endif\n"
                    "main() { x = A + SEVEN; }"),
            0)
      << log.Text();
  // A is replaced by B and B by 5, although B is defined only after A: replacement happens where a
  // name is used. The sum 5 + 7 then folds to 12. fromInclude has taken slot 0, which puts x in
  // slot 1.
  EXPECT_EQ(Hex(FunctionCode("main")), Hex(Code().Op(1, 12).Op(38, 1).Op(25, 13).Op(31).bytes));
  EXPECT_NE(script.FindName("fromInclude"), -1);
  // y is present because #ifdef also holds for a declared variable, here x, and not only for a
  // #define.
  EXPECT_NE(script.FindName("y"), -1);
  EXPECT_EQ(script.FindName("z"), -1);
  EXPECT_NE(script.FindName("w"), -1);
}

TEST_F(CompilerTest, IfdefSeesOnlyNamesDeclaredSoFar) {
  // The condition is decided when the scanner reaches it, and at that point later has not been
  // declared.
  ASSERT_EQ(Compile("#ifdef later\nint seen;\n#endif\nint later;\nmain() { }"), 0) << log.Text();
  EXPECT_EQ(script.FindName("seen"), -1);
}

TEST_F(CompilerTest, StringLiteralEscapes) {
  struct Case {
    const char* literal;
    std::string text;
  };
  // Octal escapes keep the low 8 bits: \400 is 256, which becomes a zero byte and so ends the text
  // at once, and \000 likewise cuts "a\000b" to "a". The digits 8 and 9 are taken as well: \189 is
  // 64 + 64 + 9 = 137. A backslash before a line end, with or without a carriage return, joins the
  // lines and adds nothing to the text.
  const Case cases[] = {
      {"\"\\101\"", "A"},     {"\"\\377\"", "\xff"},        {"\"\\400\"", ""},       {"\"a\\nb\\rc\\td\"", "a\nb\rc\td"},
      {"\"\\'\\\\\\\"\"", "'\\\""}, {"\"a\\\nb\"", "ab"},   {"\"a\\\r\nb\"", "ab"},  {"\"a\\000b\"", "a"},
      {"\"\\189\"", std::string(1, static_cast<char>((1 * 64 + 8 * 8 + 9) & 255))},
  };
  for (const Case& c : cases) {
    script.Clear();
    // A line continuation counts a line.
    const int line = std::string(c.literal).find('\n') != std::string::npos ? 3 : 2;
    EXPECT_EQ(Hex(Main(std::string("s = ") + c.literal + ";")),
              Hex(Code().Text(c.text).Op(38, 2).Op(25, line).Op(31).bytes))
        << c.literal;
  }
}

TEST_F(CompilerTest, TokensKeepWordBoundaries) {
  // "int" is no match in "integer"; "-" none in "--"; "=" none in "==".
  ASSERT_EQ(Compile("int integer;\nmain() { integer = integer - -1; integer = integer == 1; integer--; }"), 0)
      << log.Text();
  EXPECT_EQ(Hex(FunctionCode("main")), Hex(Code()
                                                .Op(36, 0).Op(1, -1).Op(9).Op(38, 0).Op(25, 2)
                                                .Op(36, 0).Op(1, 1).Op(13).Op(38, 0).Op(25, 2)
                                                .Op(33, 0).Op(25, 2).Op(31)
                                                .bytes));
  // Casts only without blanks: "( int )" starts a parenthesised expression.
  EXPECT_EQ(Compile("int v;\nmain() { v = ( int ) 5; }"), 1);
}

TEST_F(CompilerTest, CodeLimitIsCheckedOnEveryByte) {
  std::string source = "int x;\nmain() {\n";
  // The statements come to 256,500 bytes of code, well above the 72,000 that another test compiles
  // without trouble.
  for (int i = 0; i < 17100; ++i) source += "x = 1;\n";  // 15 bytes each
  source += "}\n";
  EXPECT_EQ(Compile(source), 1);
  EXPECT_TRUE(log.Contains("There was not enough memory for byte code size"));
  // The code written before the limit was reached is dropped, so no partly compiled script is left
  // to run.
  EXPECT_EQ(script.CodeSize(), 0);
}

// Every compile error the compiler and scanner can report, each from a
// small source: (source, text that the log must hold).
TEST_F(CompilerTest, EveryCompileError) {
  const std::string longName(4096, 'n');
  const std::string longLine(4100, 'l');
  // All the breaks belong to one loop, whose jumps to the end must be remembered until the end is
  // known. 129 of them are more than a loop may have.
  std::string manyBreaks = "main() { while (1) {";
  for (int i = 0; i < 129; ++i) manyBreaks += " break;";
  manyBreaks += " } }";
  // Includes itself without end, so only the limit on depth can stop it.
  dir.Write("self.lgc", "#include \"self.lgc\"\n");
  // The use of A is in a file of its own, included after the two long definitions.
  dir.Write("use.lgc", "int x = A;\n");
  // Each file includes the next twice: 2^30 inclusions, none deeper than 31.
  for (int i = 0; i < 30; ++i) {
    const std::string next = "#include \"twice" + std::to_string(i + 1) + ".lgc\"\n";
    dir.Write("twice" + std::to_string(i) + ".lgc", next + next);
  }
  dir.Write("twice30.lgc", "// nothing\n");
  // With this text, the definitions of A and B each fit on a line. Only replacing B inside A gives
  // more than 6000 characters, so the error comes from the replacement and not from the line
  // length.
  const std::string prefix(3000, 'y');
  // Each name stands for two of the next: 2^40 words, even in a skipped section.
  std::string doubling;
  for (int i = 0; i < 40; ++i) doubling += "#define D" + std::to_string(i) + " D" + std::to_string(i + 1) + " D" +
                                           std::to_string(i + 1) + "\n";
  doubling += "#ifdef NOTHING\nD0\n#endif\nmain() { }";
  // A hundred thousand levels of parentheses, of blocks and of bare if statements are three
  // different ways to nest. Each must end in an error message. The ifs have no braces, so counting
  // blocks alone would not catch them.
  const std::string deepParentheses = "int x;\nmain() { x = " + std::string(100000, '(') + "1" +
                                      std::string(100000, ')') + "; }";
  const std::string deepBlocks = "main() " + std::string(100000, '{') + std::string(100000, '}');
  std::string deepIfs = "int x;\nmain() { ";
  for (int i = 0; i < 100000; ++i) deepIfs += "if (x) ";
  deepIfs += "x = 1; }";
  struct Case {
    std::string source;
    const char* expected;
  };
  // The expected text starts after the line number, so it also fixes how the value before the
  // message is printed, plain 0 or hexadecimal. 0x26 is 38, the store opcode of the rejected array
  // assignment. The extern code 30 is printed as 0x1E and is also the opcode that calls a script
  // function. 286 is 256 + 30 and is refused as well, so the code is checked before it is cut to
  // one byte.
  const Case cases[] = {
      {"int x", ": 0 End of file"},
      {"int " + longName + ";", ": 0 Very long name"},
      {"#define A " + longLine + "\nint x;", ": 0 Very long line"},
      {"int ;", ": 0x0 Invalid name"},
      {"#endif\n", ": 0 #endif without #ifdef"},
      {"#else\n", ": 0 #else without #ifdef"},
      {"#ifdef X\nint a;\n", ": 1 #ifdef without #endif"},
      {"int c;\nmain() { c = c ? 1 : 2; }", ": 0 ?: not supported in this version"},
      {"#ifdef X\n?\n#endif\n", ": 0 ?: not supported in this version"},
      {"string s;\nmain() { s = \"\\q\"; }", ": 0 Unknownn symbol after '\\'"},
      {"#undef X\nint a;", ": 0x0 Invalid #undef parameters"},
      {"#include x\n", ": 0 Missing include file name"},
      {"#include \"nowhere.lgc\"\n", ": 0x0 Couldn't open 'nowhere.lgc'"},
      {"#include \"../up.lgc\"\n", ": 0x0 Couldn't open '../up.lgc'"},
      {"#include \"self.lgc\"\n", "#include nested deeper than 32 files"},
      {"static x;", ": 0x0 Invalid static variable"},
      {"int y; int x = y;", ": 0x0 Invalid constant int value"},
      {"string s = 5;", ": 0x0 Invalid constant string value"},
      {"int x;\nmain() { x = sizeof(5); }", ": 0x0 Invalid sizeof parameter"},
      {"extern f(int a) 100;\nmain() { f(); }", ": 0x0 Invalid extern function parameters number"},
      {"g(int a) { }\nmain() { g(); }", ": 0x0 Invalid function parameters number"},
      {"g() { }\nmain() { g(1); }", ": 0x0 Invalid function parameters number"},
      {"int a[2];\nmain() { a = 1; }", ": 0x26 Invalid operation for array"},
      {"f() { }\nf() { }", ": 0 function redefinition"},
      {"f(int a);\nf() { }", ": 0 function redefinition"},
      {"extern f() 100;\nextern f() 101;", ": 0 function redefinition"},
      {"int x; int x;", ": 0 int redefinition 'x'"},
      {"string s; string s;", ": 0 string redefinition 's'"},
      {"int a[1] = {1, 2};", ": 0 too many initializers"},
      {"int a[];", ": 0 for [] need initialisation"},
      {"ScriptEvent7(int a, int b) { }", ": 0 ScriptEvent must have 3 parameters"},
      {"ScriptEvent300(int a, int b, int c) { }", ": 0 too big number in function name"},
      {"main() { break; }", ": 0 'break' without loop"},
      {manyBreaks, ": 0 Too many 'break'"},
      {"main() { goto L; goto L; L: ; }", ": 0 second use undefined label 'L'"},
      {"int x;\nmain() { goto x; }", ": 0 'x' is not label"},
      {"main() { y = 1; }", ": 0 Undeclared identifier 'y'"},
      {"int x;\nmain() { L: x = 1; L: x = 2; }", ": 0 Label redefinition 'L'"},
      {"int x;\nmain() { L: x = 1; x = L; }", ": 0 Incorrect use label 'L'"},
      {"int x;\nmain() { goto L; x = L; }", ": 0 Incorrect use label 'L'"},
      {"int x;\nmain() { x = -; }", ": 0 error symbol"},
      {"int x;\nmain() { x = $; }", ": 0 error symbol"},
      {"int x;\nmain() { x = (int); }", ": 0 error change type"},
      {"int x;\nmain() { x[1] = 2; }", ": 0 [] for not array"},
      {"int x;\nmain() { x = {1}; }", ": 0 = {} for not array"},
      {"int a[2];\nmain() { a++; }", ": 0 Increment or decrement for array"},
      {"extern f() 100 ;", ": 0 Missing extern function code"},
      {"int x;\nmain() { x = 'ab'; }", ": 0 Missing second '"},
      {"int x;\nmain() { x = sizeof x; }", ": 0 Missing '(' for sizeof"},
      {"int x;\nmain() { x = 1 }", ": 0 Missing ;"},
      {"main() { goto L; }", ": 0 undefined label 'L'"},
      {"extern f() 30;", ": 0x1E Invalid extern function code"},
      {"extern f() 286;", ": 0x11E Invalid extern function code"},
      {"int a[0];", ": 0x0 Invalid array size"},
      {"#define A A\nint x;\nmain() { x = A; }", ": 0 #define 'A' refers to itself"},
      {"#define A B\n#define B A\nint x;\nmain() { x = A; }", ": 0 #define 'A' refers to itself"},
      {"#define B " + prefix + "\n#define A B " + prefix + "\n#include \"use.lgc\"\n",
       ": 0 #define 'B' replacement too long"},
      {"#define A 5", ": 0 End of file"},
      {doubling, "#define replacements"},
      {deepParentheses, "nested too deeply"},
      {deepBlocks, "nested too deeply"},
      {deepIfs, "nested too deeply"},
      {"#include \"twice0.lgc\"\n", "more than 1024 files"},
  };
  for (const Case& c : cases) {
    // Without this, a message left by an earlier case could satisfy the check, as several cases
    // expect the same text.
    log.Clear();
    // Some sources are hundreds of thousands of characters long, so only the first 80 are printed
    // on a failure.
    EXPECT_EQ(Compile(c.source), 1) << c.source.substr(0, 80);
    EXPECT_TRUE(log.Contains(c.expected)) << c.source.substr(0, 80) << "\n" << log.Text().substr(0, 2000);
    // Whatever the error, a failed compile leaves neither code nor names behind.
    EXPECT_EQ(script.CodeSize(), 0);
    EXPECT_EQ(script.NameCount(), 0);
  }
}

TEST_F(CompilerTest, LaterEditionTakesAnEmptyOperandOnlyBeforeSemicolonOrParenthesis) {
  // One source holds three empty operands: after return, in the for header and before the closing
  // brace of the initialiser. Only the last stands before something other than a semicolon or
  // parenthesis, so it alone causes the error in the later edition. The first edition accepts all
  // three.
  const char* source = "main() { return; for (;;) break; int a[2] = {1, }; }";
  SetEdition(Edition::Later);
  EXPECT_EQ(Compile(source), 1);
  EXPECT_TRUE(log.Contains(": 0 syntax error"));
  SetEdition(Edition::First);
  EXPECT_EQ(Compile(source), 0) << log.Text();
}

TEST_F(CompilerTest, ScriptLinksThatLeadOutsideTheTreeAreNotRead) {
  // The linked file holds a valid script, so a result of 1 cannot come from a compile error in its
  // text.
  gwtest::OutsideLink link("maps/away.lgc", "int x;\nmain() { x = 1; }");
  EXPECT_EQ(script.LoadScript("maps\\away.lgc"), 1);
  EXPECT_TRUE(link.Refused());
  EXPECT_TRUE(log.Contains("away.lgc")) << log.Text();
  // The same text as a regular file in the same folder must load. This shows that the link was
  // refused for where it leads and not for the folder or the backslash in the path.
  dir.Write("maps/in.lgc", "int x;\nmain() { x = 1; }");
  EXPECT_EQ(script.LoadScript("maps\\in.lgc"), 0) << log.Text();
}

TEST_F(CompilerTest, ErrorReportNamesFileAndLineWithAnExcerpt) {
  ASSERT_EQ(Compile("int x;\nmain() {\n\tx = y;\n}"), 1);
  const std::vector<std::string> lines = log.Lines();
  // Stays -1 if the report is missing, and the check after the loop then ends the test before
  // lines is indexed with it.
  int at = -1;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find("SCRIPT 't.lgc' line 3: 0 Undeclared identifier 'y'") != std::string::npos) at = static_cast<int>(i);
  ASSERT_GE(at, 0) << log.Text();
  // The excerpt and the caret are expected on the two lines after the report, so both must exist
  // before they are read.
  ASSERT_GE(lines.size(), static_cast<size_t>(at + 3));
  // 30 characters before the cursor (line ends and tabs shown as '?'), 29 after.
  const std::string excerpt = lines[at + 1].substr(lines[at + 1].find("SCRIPT: 0 ") + 10);
  // 30 characters, the one at the cursor and 29 more make 60. Only 22 characters of source come
  // before the semicolon, so the first 8 places are filler and the excerpt keeps its width near
  // the start of a file.
  EXPECT_EQ(excerpt.size(), 60u);
  EXPECT_EQ(excerpt.substr(30, 1), ";");
  EXPECT_EQ(excerpt.substr(23, 7), "??x = y");
  // The 10 added is the length of the prefix "SCRIPT: 0 ". The caret line has the same prefix and
  // width as the excerpt, so its mark at position 30 falls under the semicolon at the cursor.
  const std::string caret = lines[at + 2].substr(lines[at + 2].find("SCRIPT: 0 ") + 10);
  EXPECT_EQ(caret, std::string(30, ' ') + "^" + std::string(29, ' '));
}

TEST_F(CompilerTest, ErrorInAnIncludedFileNamesThatFile) {
  dir.Write("part.lgc", "int a;\n\nint a;\n");
  ASSERT_EQ(Compile("int b;\n#include \"part.lgc\"\nmain() { }"), 1);
  EXPECT_TRUE(log.Contains("SCRIPT 'part.lgc' line 3: 0 int redefinition 'a'"));
}

}  // namespace
