// The dispatcher: the table's shape in both editions, unknown codes, and the
// stack operations the built-ins share (sprite and type arguments).
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/foundation/edition.h"
#include "engine/map/builtins/builtin_table.h"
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

}  // namespace
}  // namespace builtintest
