// Script values and the script object: conversions, kinds, the stack
// operations the dispatcher uses, Clear and the compile-error report.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/script/script_arith.h"
#include "tests/script/script_test_support.h"

namespace {

using scripttest::LogCapture;

TEST(ScriptValueTest, Conversions) {
  LogCapture log;
  // Asking an integer for its text writes the digits into the value's own text field. The kind
  // stays SK_INT, so reading a value as text does not make it a string.
  SCRIPTSTACK v(-12, SlotName("n"));
  EXPECT_STREQ(v.GetString(), "-12");
  EXPECT_STREQ(v.text, "-12");  // the text stays in the value
  EXPECT_EQ(v.kind, SK_INT);

  struct Case {
    const char* text;
    int32_t value;
    bool logged;
  };
  // A leading number is enough: "12abc" gives 12 without a report. Text that starts with no
  // number, such as "-x" or the empty string, gives 0 and one error line.
  const Case cases[] = {{"0x1F", 31, false}, {"-5", -5, false}, {"12abc", 12, false},
                        {"abc", 0, true},    {"", 0, true},     {"-x", 0, true}};
  for (const Case& c : cases) {
    log.Clear();
    const SCRIPTSTACK s(STRING(c.text), SlotName("'t.lgc' line 1 's'"));
    EXPECT_EQ(s.GetInt(), c.value) << c.text;
    EXPECT_EQ(log.Count("!!!ERROR!!!SCRIPT:"), c.logged ? 1 : 0) << c.text;
  }
  log.Clear();
  SCRIPTSTACK("abc", SlotName("'t.lgc' line 1 's'")).GetInt();
  // "'%s' присваивание переменной int строки '%s'" in code page 1251.
  EXPECT_TRUE(log.Contains("!!!ERROR!!!SCRIPT: ''t.lgc' line 1 's'' \xef\xf0\xe8\xf1\xe2\xe0\xe8\xe2\xe0\xed\xe8\xe5 "
                           "\xef\xe5\xf0\xe5\xec\xe5\xed\xed\xee\xe9 int \xf1\xf2\xf0\xee\xea\xe8 'abc'"))
      << log.Text();
}

// A division or remainder by a constant multiplies by the constant's
// reciprocal: it gives what the division gives, for every 32-bit numerator
// and divisor of magnitude 2 or more (each sign, the extremes, powers of two,
// random values).
TEST(ScriptValueTest, DivisionByAConstantGivesWhatTheDivisionGives) {
  // The list mixes small values, powers of two and the extremes of both signs. 46341 is the
  // smallest integer whose square passes INT32_MAX.
  std::vector<int32_t> divisors = {2,      3,          5,          7,          10,       13,        16,
                                   65536,  1000007,    INT32_MAX,  INT32_MIN,  -2,       -3,        -7,
                                   -16,    -1000007,   -INT32_MAX, 1 << 30,    -(1 << 30), 46341, 2147483646};
  std::vector<int32_t> numerators = {0, 1, -1, 2, -2, INT32_MAX, INT32_MIN, INT32_MIN + 1, INT32_MAX - 1};
  // The seed is fixed and the standard defines the sequence of mt19937, so a failing pair comes up
  // again on the next run.
  std::mt19937 random(86);
  // Shifting right by 0 to 30 bits spreads the magnitudes; unshifted 32-bit values would nearly
  // all be huge. The shift can also give 0, 1 or -1, which the loop below drops.
  for (int i = 0; i < 40; ++i) divisors.push_back(static_cast<int32_t>(random()) >> (random() % 31));
  for (int i = 0; i < 4000; ++i) numerators.push_back(static_cast<int32_t>(random()) >> (random() % 31));
  for (const int32_t d : divisors) {
    // Zero has no quotient, and the reciprocal is tested for magnitudes of 2 or more.
    if (d >= -1 && d <= 1) continue;
    const uint64_t reciprocal = ScriptReciprocal(d);
    for (const int32_t base : numerators) {
      const uint32_t ud = static_cast<uint32_t>(d);
      // Rounding mistakes show next to multiples of the divisor, so each base also gives a
      // numerator within 4 of 3 * d: d = 7 and base = -1 give 20, that is 2 remainder 6. The sums
      // are unsigned because they may pass 32 bits, where signed arithmetic would be undefined.
      for (const int32_t n : {base, ScriptWrap(ud * 3u + static_cast<uint32_t>(base % 5)), d, ScriptWrap(0u - ud)}) {
        for (const int op : {OP_DIV, OP_MOD}) {
          // ASSERT stops at the first wrong pair and prints it; EXPECT could flood the log with
          // thousands of them.
          ASSERT_EQ(ScriptDivideByConstant(op, n, d, reciprocal), ScriptIntOp(op, n, d))
              << n << (op == OP_DIV ? " / " : " % ") << d;
        }
      }
    }
  }
}

TEST(ScriptValueTest, KindsOfSettersAndConstructors) {
  SCRIPTSTACK v;
  EXPECT_EQ(v.kind, 0);
  EXPECT_EQ(v.arraySize, 1);
  // Handle 0 stands for no sprite, so it is stored as a plain integer without the sprite bit.
  v.SetSprite(0);
  EXPECT_EQ(v.kind, SK_INT);
  EXPECT_EQ(v.value, 0);
  v.SetSprite(77);
  EXPECT_EQ(v.kind, SK_INT | SK_SPRITE);
  // A setter replaces the kind instead of adding to it: the sprite and integer bits of the line
  // above are gone.
  v.SetString("t");
  EXPECT_EQ(v.kind, SK_STRING);
  v.SetInt(3);
  EXPECT_EQ(v.kind, SK_INT);
  EXPECT_EQ(SCRIPTSTACK::Sprite(0, SlotName()).kind, SK_INT);
  EXPECT_EQ(SCRIPTSTACK::Sprite(5, SlotName()).kind, SK_INT | SK_SPRITE);
  // The flags passed in say nothing about the type; the constructor adds SK_INT or SK_STRING
  // according to its first argument.
  EXPECT_EQ(SCRIPTSTACK(1, SK_ARRAY | SK_DECLARED, SlotName()).kind, SK_ARRAY | SK_DECLARED | SK_INT);
  EXPECT_EQ(SCRIPTSTACK(STRING("a"), SK_STORED, SlotName()).kind, SK_STORED | SK_STRING);
}

TEST(ScriptValueTest, IncrementClearsTheSpriteBitAndSkipsStrings) {
  SCRIPTSTACK s(STRING("5"), SlotName());
  // The sprite bit is set by hand on a string to show that Increment clears it even where it
  // leaves the text alone.
  s.kind |= SK_SPRITE;
  s.Increment();
  EXPECT_EQ(s.kind, SK_STRING);
  EXPECT_STREQ(s.text, "5");
  SCRIPTSTACK i(INT32_MAX, SlotName());
  i.Increment();
  EXPECT_EQ(i.value, INT32_MIN);  // wraps
  i.Decrement();
  EXPECT_EQ(i.value, INT32_MAX);
  // Arithmetic on a handle gives an ordinary number: 9 becomes 8 and no longer counts as a sprite.
  SCRIPTSTACK sprite = SCRIPTSTACK::Sprite(9, SlotName());
  sprite.Decrement();
  EXPECT_EQ(sprite.kind, SK_INT);
  EXPECT_EQ(sprite.value, 8);
}

TEST(ScriptValueTest, AssignmentDropsTheDeclaredBitAndKeepsTheName) {
  // The constructor adds SK_INT to these two flags. Assignment passes on SK_UNSET, the value, the
  // array size and the name but leaves SK_DECLARED behind, while the copy constructor below keeps
  // that bit too.
  SCRIPTSTACK declared(4, SK_DECLARED | SK_UNSET, SlotName("'t.lgc' line 1 'x'"));
  declared.arraySize = 3;
  SCRIPTSTACK copy;
  copy = declared;
  EXPECT_EQ(copy.kind, SK_UNSET | SK_INT);
  EXPECT_EQ(copy.value, 4);
  EXPECT_EQ(copy.arraySize, 3);
  EXPECT_STREQ(copy.name.c_str(), "'t.lgc' line 1 'x'");
  const SCRIPTSTACK constructed(declared);  // copying keeps every field
  EXPECT_EQ(constructed.kind, declared.kind);
}

class ScriptObjectTest : public ::testing::Test, public scripttest::ScriptFixture {
 protected:
  // The edition is global to the process, so it is set back here even when a test ends early;
  // otherwise later tests would expect the wrong message wording.
  void TearDown() override { SetEdition(Edition::First); }
};

TEST_F(ScriptObjectTest, NewObjectIsEmpty) {
  // Running index -1 on an empty object is harmless: it returns 0 and logs nothing.
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 0);
  EXPECT_EQ(log.Text(), "");
  EXPECT_EQ(script.MainIndex(), -1);
  for (int n = 0; n < 256; ++n) {
    EXPECT_EQ(script.ActionSlot(n), -1);
    EXPECT_EQ(script.EventSlot(n), -1);
  }
  EXPECT_EQ(script.CodeSize(), 0);
  EXPECT_EQ(script.StackCount(), 0);
}

TEST_F(ScriptObjectTest, ClearKeepsFileNameAndLineForLaterReports) {
  ASSERT_EQ(Compile("int x;\n\nint y\n", "last.lgc"), 1);
  script.Clear();
  log.Clear();
  // The source is gone by now, yet the report still has to name last.lgc, so Clear must not reset
  // the file name.
  script.Error(4, "something", 3);
  EXPECT_TRUE(log.Contains("SCRIPT 'last.lgc' line 4: 0x3 Invalid something")) << log.Text();
  EXPECT_EQ(log.Lines().size(), 1u);  // one report, no excerpt: no source is held
}

TEST_F(ScriptObjectTest, StackOperationsOfTheDispatcher) {
  scripttest::TestHost host;
  // The host decides which handles are live; the script asks it both when a sprite is pushed and
  // when it is popped.
  host.liveSprites[41] = true;
  script.SetHost(&host);
  script.PushInt(7);
  script.PushString("text", "named");
  EXPECT_TRUE(script.IsTopString());
  // Slots count from the bottom of the stack: slot 0 holds the 7, slot 1 the text pushed after it.
  EXPECT_STREQ(script.StackSlot(1).name.c_str(), "named");
  EXPECT_STREQ(script.PopString(), "text");
  EXPECT_FALSE(script.IsTopString());
  EXPECT_STREQ(script.PopString(), "7");  // an integer popped as text

  script.PushSprite(41, "return CreateSprite");
  EXPECT_EQ(script.StackSlot(0).kind, SK_INT | SK_SPRITE);
  EXPECT_EQ(script.PopSprite(), 41);
  script.PushSprite(0, "none");
  EXPECT_EQ(script.StackSlot(0).kind, SK_INT);
  EXPECT_EQ(script.PopSprite(), 0);

  // A plain non-zero integer is no sprite.
  log.Clear();
  script.PushInt(41);
  EXPECT_EQ(script.PopSprite(), 0);
  EXPECT_TRUE(log.Contains("SCRIPT: 41 this variable is not unit")) << log.Text();
  // The edition changes the wording of the report, "unit" or "sprite", but not the result.
  SetEdition(Edition::Later);
  script.PushInt(41);
  EXPECT_EQ(script.PopSprite(), 0);
  EXPECT_TRUE(log.Contains("SCRIPT: 41 this variable is not sprite"));
  SetEdition(Edition::First);

  // A sprite value whose sprite is gone is no sprite either.
  script.PushSprite(41, "s");
  // The sprite goes away between push and pop, so the pop cannot rely on the check made by the
  // push.
  host.liveSprites.erase(41);
  log.Clear();
  EXPECT_EQ(script.PopSprite(), 0);
  EXPECT_TRUE(log.Contains("this variable is not unit"));
  // Nor is a stale handle ever pushed as a sprite.
  script.PushSprite(41, "s");
  EXPECT_EQ(script.StackSlot(0).kind, SK_INT);
  EXPECT_EQ(script.PopInt(), 0);
  EXPECT_EQ(script.StackCount(), 0);
}

TEST_F(ScriptObjectTest, PopsOnAnEmptyStackGiveNothing) {
  EXPECT_EQ(script.PopInt(), 0);
  EXPECT_STREQ(script.PopString(), "");
  EXPECT_EQ(script.PopSprite(), 0);
  EXPECT_FALSE(script.IsTopString());
  // Each of the three pops reports once; IsTopString merely looks and adds no report.
  EXPECT_EQ(log.Count("pop from an empty stack"), 3);
  EXPECT_EQ(script.StackCount(), 0);
}

}  // namespace
