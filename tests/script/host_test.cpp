// What the map calls on a loaded script: variables by name and Action
// number, functions by index, event number and name, and forgetting sprites.
#include <gtest/gtest.h>

#include "engine/foundation/edition.h"
#include "tests/script/script_test_support.h"

namespace {

class HostTest : public ::testing::Test, public scripttest::ScriptFixture {
 protected:
  void SetUp() override { script.SetHost(&host); }
  void TearDown() override { SetEdition(Edition::First); }
  scripttest::TestHost host;
};

TEST_F(HostTest, VariablesByNameWithAnIndex) {
  ASSERT_EQ(Compile("string names[3] = {\"a\", \"b\", \"c\"}; int n = -12, arr[2] = {5, 6};\nmain() { }"), 0);
  log.Clear();
  EXPECT_STREQ(script.GetVariableString("names[2]"), "c");
  EXPECT_STREQ(script.GetVariableString("names"), "a");
  EXPECT_STREQ(script.GetVariableString("names[1"), "b");
  EXPECT_STREQ(script.GetVariableString("n"), "-12");  // an integer gives its decimal text
  EXPECT_STREQ(script.GetVariableString("arr[1]"), "6");
  EXPECT_EQ(script.GetVariableInt("arr[1]", nullptr), 6);
  EXPECT_EQ(log.Text(), "");
  // An index outside the elements gives 0 or the empty text, without a line.
  EXPECT_STREQ(script.GetVariableString("names[3]"), "");
  EXPECT_EQ(script.GetVariableInt("arr[2]", nullptr), 0);
  EXPECT_EQ(script.GetVariableInt("arr[-1]", nullptr), 0);
  EXPECT_EQ(log.Text(), "");
  // The later edition reports the string index.
  SetEdition(Edition::Later);
  EXPECT_STREQ(script.GetVariableString("names[3]"), "");
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT in variable 'names[3]' in GetVariableStr array index invalidate"));
  SetEdition(Edition::First);
  // Unknown names and names that are no variable.
  log.Clear();
  EXPECT_STREQ(script.GetVariableString("nothing[1]"), "");
  EXPECT_EQ(script.GetVariableInt("main", nullptr), 0);
  script.SetVariableInt("nothing", 1);
  script.SetVariableStr("nothing", "x");
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT Can't find variable 'nothing[1]' in GetVariableString"));
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT Can't find variable 'main' in GetVariableInt"));
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT Can't find variable 'nothing' in SetVariableInt"));
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT Can't find variable 'nothing' in SetVariableStr"));
}

// A built-in takes the texts it pops; the variables they were read from keep
// theirs, and the stack slots they lay in take new texts in full.
TEST_F(HostTest, BuiltinsTakeTheTextsTheyPop) {
  host.builtins[100] = {2, true, 4};
  ASSERT_EQ(Compile("extern B(string s, int i) 100;\nstring w = \"apple\", v[2] = {\"kiwi\", \"fig\"};\n"
                    "main() { int i, n; for (i = 0; i < 2; i++) { n += B(w, i); n += B(v[i], i % 5); n += B(w + \"s\", 0); }"
                    " n += B(7, 1); return n + (w == \"apple\") + (v[0] == \"kiwi\") * 2 + (v[1] == \"fig\") * 4; }"),
            0)
      << log.Text();
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 4 * 7 + 7);
  const std::vector<std::vector<std::string>> expected = {{"0", "apple"}, {"0", "kiwi"}, {"0", "apples"},
                                                          {"1", "apple"}, {"1", "fig"},  {"0", "apples"},
                                                          {"1", "7"}};
  EXPECT_EQ(host.arguments, expected);
}

TEST_F(HostTest, SettersMakePlainValuesAndCheckTheIndex) {
  ASSERT_EQ(Compile("int a[2], b = 5; string s;\nmain() { }"), 0);
  script.SetVariableStr("a[1]", "text");
  EXPECT_EQ(script.StackSlot(1).kind, SK_STRING);
  script.SetVariableInt("s", 9);
  EXPECT_EQ(script.StackSlot(3).kind, SK_INT);
  EXPECT_EQ(script.GetVariableInt("s", nullptr), 9);
  // An index outside the variable would write b: reported, nothing written.
  script.SetVariableInt("a[2]", 99);
  script.SetVariableStr("a[5]", "x");
  EXPECT_EQ(script.GetVariableInt("b", nullptr), 5);
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT in variable 'a[2]' in SetVariableInt array index invalidate"));
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT in variable 'a[5]' in SetVariableStr array index invalidate"));
}

TEST_F(HostTest, GetVariableIntUsesItsCache) {
  ASSERT_EQ(Compile("int x = 3, y = 4;\nmain() { }"), 0);
  int cache = -1;
  EXPECT_EQ(script.GetVariableInt("y", &cache), 4);
  EXPECT_EQ(cache, script.FindName("y"));
  EXPECT_EQ(script.GetVariableInt("y[0]", &cache), 4);
  EXPECT_EQ(script.GetVariableInt("x", &cache), 3);  // another name: looked up again
  EXPECT_EQ(cache, script.FindName("x"));
  cache = 12345;  // a stale cache is not trusted
  EXPECT_EQ(script.GetVariableInt("y", &cache), 4);
}

TEST_F(HostTest, ActionVariables) {
  ASSERT_EQ(Compile("int Action4 = 7;\nmain() { return Action4; }"), 0);
  EXPECT_EQ(script.GetVariableActionInt(4), 7);
  script.SetVariableActionInt(4, 11);
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 11);
  EXPECT_EQ(script.StackSlot(0).kind, SK_INT);
  // A missing Action variable after a compilation stops every later run
  // until the next load (the first edition).
  EXPECT_EQ(script.GetVariableActionInt(5), 0);
  EXPECT_TRUE(log.Contains("SCRIPT 't.lgc' line") && log.Contains(": 0 Missing variable for Get Action5"));
  EXPECT_TRUE(script.IsAborted());
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 0);
  EXPECT_EQ(script.GetVariableActionInt(4), 0);
  script.SetVariableActionInt(-1, 3);  // ignored while stopped
  ASSERT_EQ(script.LoadScript("t.lgc"), 0);
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 7);
  // Out of range numbers are missing variables too.
  log.Clear();
  script.SetVariableActionInt(-1, 3);
  EXPECT_TRUE(log.Contains(": 0 Missing variable for Set Action-1"));
}

TEST_F(HostTest, LaterEditionOnlyLogsMissingActionVariables) {
  SetEdition(Edition::Later);
  ASSERT_EQ(Compile("int Action4 = 7;\nmain() { return Action4; }"), 0);
  EXPECT_EQ(script.GetVariableActionInt(300), 0);
  script.SetVariableActionInt(5, 1);
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT Can't find variable 'Action300' for GetVariableActionInt"));
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT Can't find variable 'Action5' for SetVariableActionInt"));
  EXPECT_FALSE(script.IsAborted());
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 7);
}

TEST_F(HostTest, ImagesBindNoActionVariables) {
  ASSERT_EQ(Compile("int Action4 = 7;\nmain() { return Action4; }"), 0);
  ASSERT_EQ(script.SaveCompiled(), 0);
  ASSERT_EQ(script.Load("t.lgd"), 0);
  log.Clear();
  EXPECT_EQ(script.GetVariableActionInt(4), 0);
  EXPECT_TRUE(log.Contains("Missing variable for Get Action4"));
  EXPECT_FALSE(script.IsAborted());  // no source cursor after an image
  EXPECT_EQ(script.Run(-1, "iii", 0, 0, 0), 7);  // main still runs
  EXPECT_EQ(script.CallFunction("main", "iii", 0, 0, 0), 7);
}

TEST_F(HostTest, FunctionsByNameAndEventNumber) {
  ASSERT_EQ(Compile("int v;\nScriptEvent3(int a, int b, int c) { return a + b + c; }\nplain() { return 4; }\n"
                    "main() { return 1; }"),
            0);
  EXPECT_EQ(script.GetNFunc("plain"), script.FindName("plain"));
  EXPECT_EQ(script.GetNFunc("v"), -1);
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT Can't find function 'v' in GetNFunc"));
  EXPECT_EQ(script.CallScriptEventFunction(3, "iii", 1, 2, 3), 6);
  EXPECT_EQ(script.CallFunction("plain", "iii", 0, 0, 0), 4);
  log.Clear();
  EXPECT_EQ(script.CallScriptEventFunction(256, "pii", 1, 2, 3), 0);
  EXPECT_EQ(script.CallScriptEventFunction(-1, "pii", 1, 2, 3), 0);
  EXPECT_EQ(script.CallScriptEventFunction(4, "pii", 1, 2, 3), 0);
  EXPECT_EQ(script.CallFunction("none", "iii", 0, 0, 0), 0);
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT invalidate n_event = 256 in CallScriptEventFunction"));
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT invalidate n_event = -1 in CallScriptEventFunction"));
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT Can't find function ScriptEvent4 in CallScriptEventFunction"));
  EXPECT_TRUE(log.Contains("!!!ERROR!!! SCRIPT Can't find function 'none' in CallFunction"));
}

TEST_F(HostTest, ForgetSprite) {
  host.liveSprites[21] = true;
  host.liveSprites[22] = true;
  ASSERT_EQ(Compile("int a, b, c[2], plain;\n"
                    "keep(int s1, int s2, int n) { a = s1; b = s2; c[1] = s1; plain = (int)s1; return 0; }"),
            0);
  script.Run(script.FindName("keep"), "ppi", 21, 22, 0);
  EXPECT_EQ(script.ForgetSprite(99), 0);
  // a, c[1] and keep's first parameter held sprite 21.
  EXPECT_EQ(script.ForgetSprite(21), 3);
  EXPECT_EQ(script.GetVariableInt("a", nullptr), 0);
  EXPECT_EQ(script.StackSlot(0).kind & SK_SPRITE, 0);
  EXPECT_EQ(script.GetVariableInt("c[1]", nullptr), 0);
  EXPECT_EQ(script.GetVariableInt("plain", nullptr), 21);  // an (int) copy is no sprite value
  EXPECT_EQ(script.GetVariableInt("b", nullptr), 22);
  EXPECT_EQ(script.ForgetSprite(21), 0);
}

// A sprite deleted while a run goes on: every variable that took it, by
// whatever way the value came (a built-in's result, an element, a copy, an
// argument, an array through a reference), and every value under computation
// that holds it become the integer 0, in the byte interpreter and in the
// translated records, in both editions; an (int) copy stays.
TEST_F(HostTest, ForgottenSpriteLeavesNoValueThatHoldsIt) {
  host.liveSprites[21] = true;
  host.builtins[100] = {0, true, 21, "", true};  // Get: gives sprite 21
  host.builtins[101] = {1, true, 0};             // Kill: deletes sprite 21
  host.builtins[101].action = [](SCRIPT& s) { s.ForgetSprite(21); };
  host.builtins[102] = {2, true, 0};  // Two: records its two arguments
  const char* const source =
      "extern Get() 100;\nextern Kill(int s) 101;\nextern Two(int a, int b) 102;\n"
      "int a, b[4], c, d, e, n = 1, plain, r[3], many[5000], i;\n"
      "fill(int *arr, int s) { arr[2] = s; return 0; }\n"
      "copy(int s) { d = s; return 0; }\n"
      "main(int self, int other, int k) {\n"
      "  a = Get(); b[2] = Get(); c = b[2]; b[n] = a; e = self; plain = (int)a;\n"
      "  for (i = 0; i < 5000; i++) many[i] = a;\n"
      "  fill(r, a); copy(a);\n"
      "  Two(a, Kill(a));\n"
      "  for (i = 0; i < 5000; i++) n += many[i];\n"
      "  return a + b[1] + b[2] + c + d + e + r[2] + self + n + (plain == 21) * 1000; }";
  for (const Edition edition : {Edition::First, Edition::Later}) {
    for (const bool plain : {true, false}) {
      SCOPED_TRACE(std::string(edition == Edition::First ? "first" : "later") + (plain ? " plain" : " translated"));
      SetEdition(edition);
      ASSERT_EQ(Compile(source), 0) << log.Text();
      script.SetPlainExecution(plain);
      host.arguments.clear();
      log.Clear();
      EXPECT_EQ(script.Run(script.FindName("main"), "pii", 21, 0, 0), 1001);
      // Two's arguments, the last first: Kill's result and a's copy.
      const std::vector<std::vector<std::string>> arguments = {{}, {}, {"21"}, {"0", "0"}};
      EXPECT_EQ(host.arguments, arguments);
      for (const std::string name : {"a", "b[1]", "b[2]", "c", "d", "e", "r[2]", "many[0]", "many[4999]"}) {
        EXPECT_EQ(script.GetVariableInt(name.c_str(), nullptr), 0) << name;
        const size_t bracket = name.find('[');
        const int slot = script.NameData(script.FindName(name.substr(0, bracket).c_str())).value +
                         (bracket == std::string::npos ? 0 : std::stoi(name.substr(bracket + 1)));
        EXPECT_EQ(script.StackSlot(slot).kind & SK_SPRITE, 0) << name;
      }
      EXPECT_EQ(script.GetVariableInt("plain", nullptr), 21);
      EXPECT_FALSE(log.Contains("sprite")) << log.Text();
      // Nothing is left to forget: the sprite's deletion found it all.
      EXPECT_EQ(script.ForgetSprite(21), 0);
    }
  }
  script.SetPlainExecution(false);
}

TEST_F(HostTest, AbortedScriptAnswersWithNothing) {
  ASSERT_EQ(Compile("ScriptEvent1(int a, int b, int c) { return 5; }\nmain() { return 1; }"), 0);
  script.GetVariableActionInt(9);  // stops the script (first edition)
  EXPECT_EQ(script.GetNFunc("main"), -1);
  EXPECT_EQ(script.CallScriptEventFunction(1, "iii", 0, 0, 0), 0);
  EXPECT_EQ(script.CallFunction("main", "iii", 0, 0, 0), 0);
}

}  // namespace
