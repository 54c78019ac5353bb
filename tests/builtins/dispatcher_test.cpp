// The dispatcher: the table's shape in both editions, unknown codes, and the
// stack operations the built-ins share (sprite and type arguments).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/foundation/random.h"
#include "engine/foundation/script_budget.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/units/engine.h"
#include "engine/units/region.h"
#include "tests/builtins/builtin_fixture.h"

namespace builtintest {
namespace {

using DispatcherTest = BuiltinTest;

TEST_F(DispatcherTest, TableHoldsOneRowPerCodeWithValidKinds) {
  for (Edition edition : {Edition::First, Edition::Later}) {
    SetEdition(edition);
    SCOPED_TRACE(edition == Edition::First ? "first edition" : "later edition");
    std::set<int> codes;
    for (int i = 0; i < BuiltinCount(); ++i) {
      const BUILTIN_ROW* row = BuiltinAt(i);
      ASSERT_NE(row, nullptr);
      SCOPED_TRACE(row->name);
      EXPECT_TRUE(codes.insert(row->code).second) << "one row per code";
      EXPECT_EQ(FindBuiltin(row->code), row);
      EXPECT_GE(row->code, kFirstBuiltin);
      EXPECT_LE(row->code, edition == Edition::First ? kLastBuiltin : kLastBuiltinLater);
      EXPECT_EQ(std::strspn(row->arguments, "ispva"), std::strlen(row->arguments)) << row->arguments;
      EXPECT_TRUE(row->result != BR_SPRITE || row->resultName) << "a sprite result is named";
      EXPECT_TRUE(!row->resultName || row->result == BR_SPRITE || row->result == BR_VARIES);
    }
    // Every code of the map's own groups has its handler.
    for (int code = 65; code <= 136; ++code) {
      const BUILTIN_ROW* row = FindBuiltin(code);
      if (row && code != 114) {
        EXPECT_NE(row->handler, nullptr) << code;
      }
    }
  }
  SetEdition(Edition::First);
  EXPECT_EQ(FindBuiltin(129), nullptr) << "the loading flag is the later edition's";
  for (int code : {251, 252, 253, 254}) EXPECT_NE(FindBuiltin(code), nullptr) << code;
  SetEdition(Edition::Later);
  EXPECT_NE(FindBuiltin(129), nullptr);
  for (int code : {251, 252, 253, 254}) EXPECT_EQ(FindBuiltin(code), nullptr) << "the table ends at 250";
}

TEST_F(DispatcherTest, UnknownCodesAreReportedAndLeaveTheStack) {
  struct Case {
    Edition edition;
    int code;
  };
  const Case cases[] = {
      {Edition::First, 0},     {Edition::First, 64},  {Edition::First, 67},  {Edition::First, 129},
      {Edition::First, 255},   {Edition::First, 300}, {Edition::First, -1},  {Edition::Later, 251},
      {Edition::Later, 254},   {Edition::Later, 67},  {Edition::First, 213},
  };
  for (const Case& c : cases) {
    SetEdition(c.edition);
    SCOPED_TRACE(c.code);
    SCRIPT& script = world().GetScript();
    script.PushInt(7);
    script.PushString("text");
    const int before = script.StackCount();
    log_.Clear();
    EXPECT_EQ(world().ExternFunction(script, c.code), 0);
    EXPECT_EQ(script.StackCount(), before);
    EXPECT_EQ(log_.Count("!!!ERROR!!!LOGIC: Unknown extern Function " + std::to_string(c.code)), 1) << log_.Text();
    EXPECT_EQ(script.PopString(), STRING("text"));
    EXPECT_EQ(script.PopInt(), 7);
  }
}

TEST_F(DispatcherTest, UnknownCodeInAScriptLogsAndTheMachineReportsTheCount) {
  ASSERT_TRUE(world().Compile("extern Nothing(int a) 67;\nmain() { Nothing(5); return 3; }"));
  EXPECT_EQ(world().Run("main"), 3);
  EXPECT_TRUE(log_.Contains("Unknown extern Function 67"));
}

TEST_F(DispatcherTest, SpriteArgumentsThatAreNoSpriteAreReported) {
  struct Case {
    Edition edition;
    const char* text;
  };
  for (const Case& c : {Case{Edition::First, "this variable is not unit"},
                        Case{Edition::Later, "this variable is not sprite"}}) {
    SetEdition(c.edition);
    SCOPED_TRACE(c.text);
    SCRIPT& script = world().GetScript();
    log_.Clear();
    // A plain int that happens to be a live sprite's id is no sprite value.
    script.PushInt(world().tanks[0]->GetId());
    EXPECT_EQ(world().PopSprite(), nullptr);
    EXPECT_EQ(log_.Count(c.text), 1) << log_.Text();
    // Int 0 is no sprite, silently; a sprite value resolves.
    script.PushInt(0);
    EXPECT_EQ(world().PopSprite(), nullptr);
    script.PushSprite(world().tanks[0]->GetId(), "s");
    EXPECT_EQ(world().PopSprite(), world().tanks[0]);
    EXPECT_EQ(log_.Count(c.text), 1);
  }
}

TEST_F(DispatcherTest, TypeArgumentsReportUnknownTypesWithTheirContext) {
  SCRIPT& script = world().GetScript();
  script.PushInt(BuiltinWorld::kTank);
  EXPECT_EQ(world().PopVid("for MenuFind"), world().GetVid(BuiltinWorld::kTank));
  script.PushInt(BuiltinWorld::kMissing);
  EXPECT_EQ(world().PopVid("for MenuFind"), &EmptyVid);
  EXPECT_EQ(log_.Count("!!!ERROR!!!SCRIPT: Invalid nvid for MenuFind 99"), 1) << log_.Text();
  script.PushInt(-5);
  EXPECT_EQ(world().PopVid(""), &EmptyVid);
  EXPECT_FALSE(log_.Contains("-5")) << "an empty context reports nothing";
}

TEST_F(DispatcherTest, ResultsGoToTheScriptWhoseBuiltinRuns) {
  // A second script calls a built-in on the map: its stack gets the result,
  // the map's own script stays as it was.
  SCRIPT other;
  other.SetHost(world().GetScript().Host());
  other.PushSprite(world().tanks[1]->GetId(), "s");
  const int mapCount = world().GetScript().StackCount();
  world().ExternFunction(other, 83);
  EXPECT_EQ(other.StackCount(), 1);
  EXPECT_EQ(other.PopInt(), BuiltinWorld::kTank);
  EXPECT_EQ(world().GetScript().StackCount(), mapCount);
}

// The built-ins that only read one int of a sprite have the same read as a
// plain function, which the script machine runs in place: on every sprite of
// the world it gives what the handler pushes, and a script that calls them on
// live and dead sprites, ints and texts leaves the same results and log
// whether it runs translated or through the byte interpreter.
TEST_F(DispatcherTest, SpriteReadersReadWhatTheirHandlersPush) {
  SPRITE* gone = world().CreateSprite(world().GetVid(BuiltinWorld::kTank), VECTOR3(300.0f, 300.0f, 0.0f),
                                      DIRECTION(0), nullptr);
  ASSERT_NE(gone, nullptr);
  const int32_t goneId = gone->GetId();
  world().tanks[1]->SetDirection(DIRECTION(96));
  std::vector<int> readerCodes;
  for (Edition edition : {Edition::First, Edition::Later}) {
    SetEdition(edition);
    for (int i = 0; i < BuiltinCount(); ++i) {
      const BUILTIN_ROW* row = BuiltinAt(i);
      if (!row->reader) continue;
      SCOPED_TRACE(row->name);
      EXPECT_STREQ(row->arguments, "p");
      EXPECT_EQ(row->result, BR_INT);
      EXPECT_EQ(FindBuiltinReader(row->code), row->reader);
      if (edition == Edition::First) readerCodes.push_back(row->code);
      for (SPRITE* sprite : {world().tanks[0], world().tanks[1], world().scouts[1], world().buttons[2],
                             static_cast<SPRITE*>(world().cars[1]), static_cast<SPRITE*>(world().region)}) {
        SCRIPT& script = world().GetScript();
        script.PushSprite(sprite->GetId(), "s");
        world().ExternFunction(script, row->code);
        const int32_t pushed = script.PopInt();
        int32_t read = 0;
        EXPECT_TRUE(row->reader(sprite->GetId(), &read));
        EXPECT_EQ(read, pushed) << sprite->GetVid()->Number;
      }
    }
  }
  SetEdition(Edition::First);
  EXPECT_EQ(readerCodes, (std::vector<int>{83, 85, 86, 87, 88, 89}));
  EXPECT_EQ(FindBuiltinReader(84), nullptr) << "DeleteSprite changes the world";

  gone->Delete();
  int32_t unused = 0;
  EXPECT_FALSE(FindBuiltinReader(83)(goneId, &unused)) << "a dead sprite is left to the handler";
  std::string source = "int dead;\n";
  std::string body = "main(int s, int b, int c) { int v = 0;\n";
  for (int code : readerCodes) {
    const std::string name = "R" + std::to_string(code);
    source += "extern " + name + "(int s) " + std::to_string(code) + ";\n";
    body += "  v = v * 7 + " + name + "(s) + " + name + "(b) + " + name + "(dead) + " + name + "(\"7\");\n  " + name +
            "(s);\n";
  }
  source += "keep(int s, int b, int c) { dead = s; }\n" + body + "  return v;\n}\n";
  ASSERT_TRUE(world().Compile(source)) << source;
  SPRITE* doomed = world().CreateSprite(world().GetVid(BuiltinWorld::kTank), VECTOR3(10.0f, 20.0f, 0.0f),
                                        DIRECTION(0), nullptr);
  world().Run("keep", "pii", doomed->GetId(), 0, 0);
  doomed->Delete();
  std::string logs[2];
  int results[2];
  for (int plain = 0; plain < 2; ++plain) {
    world().GetScript().SetPlainExecution(plain == 1);
    log_.Clear();
    results[plain] = world().Run("main", "pii", world().tanks[1]->GetId(), 5, 0);
    logs[plain] = log_.Text();
  }
  world().GetScript().SetPlainExecution(false);
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_NE(logs[0], "") << "the int, the dead sprite and the text are reported";
}

// The built-ins on ints and texts that only give an int or a text have a
// plain form, which the script machine runs in place: its letters are the
// row's. A script that calls each on arguments of its kinds and of others
// (an int for a text, a text for an int, a number's text or not), in values
// and as statements, leaves the same result, log and shared text buffer
// whether it runs translated or through the byte interpreter, and every step
// budget stops both at the same place.
TEST_F(DispatcherTest, PlainBuiltinsRunAsTheirHandlersDo) {
  std::vector<int> plainCodes;
  for (Edition edition : {Edition::First, Edition::Later}) {
    SetEdition(edition);
    for (int i = 0; i < BuiltinCount(); ++i) {
      const BUILTIN_ROW* row = BuiltinAt(i);
      if (!row->plain) continue;
      SCOPED_TRACE(row->name);
      EXPECT_STREQ(row->plain->arguments, row->arguments);
      EXPECT_TRUE(row->result == BR_INT || row->result == BR_TEXT);
      EXPECT_EQ(FindBuiltinPlain(row->code), row->plain);
      if (edition == Edition::First) plainCodes.push_back(row->code);
    }
  }
  SetEdition(Edition::First);
  EXPECT_EQ(plainCodes, (std::vector<int>{172, 179, 180, 189, 215, 216, 218, 219, 220, 221, 222, 224, 225, 226, 227}));
  EXPECT_EQ(FindBuiltinPlain(217), nullptr) << "Format looks at its value's kind";

  ASSERT_TRUE(world().Compile(
      "extern GetChar(string s, int i) 215;\nextern IntToStr(int n) 216;\nextern StrLen(string s) 218;\n"
      "extern LowerCase(string s) 219;\nextern UpperCase(string s) 220;\nextern ToBase64(string s, int shift) 221;\n"
      "extern IsAlpha(int c) 222;\nextern Crc(string s) 224;\nextern LeftOf(string s, string separator) 225;\n"
      "extern RightOf(string s, string separator) 226;\nextern Mid(string s, int from, int to) 227;\n"
      "extern Rand(int n) 172;\nextern Sin(int d) 179;\nextern Cos(int d) 180;\n"
      "string t = \"Key=Value;Mixed Case \xe0\xc0\", w, long;\n"
      "main(int a, int b, int c) { int i, v = 0;\n"
      "  w = \"\";\n"
      "  for (i = -1; i <= StrLen(t); i++) {\n"
      "    v = v * 5 + GetChar(t, i) + IsAlpha(GetChar(t, i)) + Sin(i * 9) - Cos(i * 7) + Rand(i + 10);\n"
      "    w = w + Mid(t, i, i + b) + IntToStr(i);\n"
      "  }\n"
      "  w = w + LowerCase(t) + UpperCase(t) + ToBase64(t, b) + LeftOf(t, \"=\") + RightOf(t, \";\") + LeftOf(t, \"#\")"
      " + RightOf(t, \"#\");\n"
      "  v = v + Crc(w) + StrLen(w);\n"
      "  Mid(t, 1, 2);\n"
      "  Crc(t);\n"
      "  if (c == 1) v += GetChar(12345, 2) + StrLen(v) + Crc(i) + StrLen(Mid(i * 1000, 1, 2)) + IsAlpha(\"65\")"
      " + GetChar(t, \"x\") + StrLen(IntToStr(\"7\")) + Sin(\"64\");\n"
      "  return v;\n"
      "}\n"
      "work(int a, int b, int c) { int i, v = 0;\n"
      "  long = \"\";\n"
      "  for (i = 0; i < 100; i++) long = long + \"0123456789\";\n"
      "  for (i = 0; i < 40; i++) v += Crc(long) + StrLen(LeftOf(long, \"#\")) + StrLen(Mid(long, i, 999))"
      " + StrLen(LowerCase(long)) + GetChar(long, i);\n"
      "  return v;\n"
      "}\n"));
  SCRIPT& script = world().GetScript();
  struct Outcome {
    int result;
    std::string log;
    std::string text;
  };
  auto run = [&](bool plain, const char* function, int32_t c) {
    script.SetPlainExecution(plain);
    SeedCrtRandom(7);
    log_.Clear();
    Outcome o;
    o.result = world().Run(function, "iii", 0, 2, c);
    o.log = log_.Text();
    o.text = static_cast<const char*>(BuiltinState().text);
    return o;
  };
  for (int32_t c : {0, 1}) {
    SCOPED_TRACE(c);
    const Outcome translated = run(false, "main", c);
    const Outcome plain = run(true, "main", c);
    EXPECT_EQ(translated.result, plain.result);
    EXPECT_EQ(translated.log, plain.log);
    EXPECT_EQ(translated.text, plain.text);
    EXPECT_EQ(translated.log.empty(), c == 0) << "GetChar(t, \"x\") is reported";
  }
  // Every budget from 1 up, in growing steps, until the run ends within it
  // (the checksums alone cost a step a byte: 40,000).
  int sufficed = 0;
  for (int limit = 1; limit < 400000 && !sufficed; limit += 1 + limit / 50) {
    SCOPED_TRACE(limit);
    script.SetStepLimit(limit);
    const Outcome translated = run(false, "work", 0);
    const Outcome plain = run(true, "work", 0);
    EXPECT_EQ(translated.result, plain.result);
    EXPECT_EQ(translated.log, plain.log);
    if (translated.log.find("passed its budget") == std::string::npos) sufficed = limit;
  }
  script.SetStepLimit(SCRIPT::kDefaultStepLimit);
  script.SetPlainExecution(false);
  EXPECT_GT(sufficed, 40 * (1000 + 1000 + 960 + 1000) / ScriptBudget::kBytesPerStep) << "the work on texts counts";
}

}  // namespace
}  // namespace builtintest
