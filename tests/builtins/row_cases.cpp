/*
 * Runs built-in handlers from table cases, one call per case in each edition the case names.
 * RunRows finishes the first edition before the later one and sets the edition ahead of each
 * RunRow, since the row is looked up afterwards. RunRow rebuilds the world, runs the set-up and
 * pushes a sentinel below the arguments. Stack depth and sentinel then show whether the handler
 * popped exactly its arguments, and a returned sprite is looked up by its id for the effect check.
 */
#include "tests/builtins/row_cases.h"

#include <cstring>

#include "engine/foundation/edition.h"
#include "engine/input/input_map.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"

namespace builtintest {

using namespace rowcase;

void RowsTest::RunRow(const RowCase& c) {
  BuiltinWorld& w = Rebuild();
  // The input map is not part of the rebuilt world, so it is cleared separately and before the
  // set-up, which may fill it.
  InputMap.Clear();
  if (c.setUp) c.setUp(w);
  const BUILTIN_ROW* row = FindBuiltin(c.code);
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->handler, nullptr);
  ASSERT_EQ(std::strlen(row->arguments), c.args.size());
  SCRIPT& script = w.GetScript();
  script.PushInt(kSentinel);
  for (size_t i = 0; i < c.args.size(); ++i) {
    const Arg& a = c.args[i];
    const char letter = row->arguments[i];
    // The letter 'a' takes a value of whatever kind. For other letters, an int argument must meet
    // 'i' or 'v', and a text or sprite must not.
    if (letter != 'a') {
      EXPECT_EQ(a.kind == 'i', letter == 'i' || letter == 'v') << "argument " << i;
    }
    if (a.kind == 's') script.PushString(a.text.c_str());
    if (a.kind == 'i') script.PushInt(a.value);
    if (a.kind == 'p') {
      SPRITE* s = a.sprite(w);
      // A case may supply no sprite, and the script then passes 0 in its place.
      if (s)
        script.PushSprite(s->GetId(), "argument");
      else
        script.PushInt(0);
    }
  }
  const int before = script.StackCount();
  const int after = Call(c.code);
  const bool pushes = c.result.kind != Result::kNone;
  ASSERT_EQ(after, before - int(c.args.size()) + (pushes ? 1 : 0)) << "the arguments popped, the result pushed";
  EXPECT_EQ(pushes, row->result != BR_NONE);
  SPRITE* got = nullptr;
  if (pushes) {
    const SCRIPTSTACK& top = script.StackSlot(after - 1);
    switch (c.result.kind) {
      case Result::kInt:
        EXPECT_TRUE(row->result == BR_INT || row->result == BR_VARIES);
        EXPECT_FALSE(top.IsString());
        EXPECT_FALSE(top.IsSprite());
        EXPECT_EQ(top.value, c.result.value);
        break;
      case Result::kText:
        EXPECT_TRUE(row->result == BR_TEXT || row->result == BR_VARIES);
        EXPECT_TRUE(top.IsString());
        EXPECT_EQ(std::string(top.text.c_str()), c.result.text);
        break;
      case Result::kSprite:
        EXPECT_TRUE(row->result == BR_SPRITE || row->result == BR_VARIES);
        EXPECT_TRUE(top.IsSprite());
        EXPECT_STREQ(top.name.c_str(), row->resultName);
        got = SpriteFromId(top.value);
        EXPECT_NE(got, nullptr);
        break;
      case Result::kNone:
        break;
    }
    script.PopInt();
  }
  EXPECT_EQ(script.PopInt(), kSentinel) << "nothing popped beyond the arguments";
  // When a sprite was expected but not found, the effect is skipped, so it need not handle null.
  if (c.effect && (got || c.result.kind != Result::kSprite)) c.effect(w, got);
}

void RowsTest::RunRows(const std::vector<RowCase>& cases) {
  for (Edition edition : {Edition::First, Edition::Later}) {
    for (const RowCase& c : cases) {
      if (!(c.editions & (edition == Edition::First ? BE_FIRST : BE_LATER))) continue;
      SetEdition(edition);
      SCOPED_TRACE(std::string(edition == Edition::First ? "first" : "later") + " edition, code " +
                   std::to_string(c.code));
      RunRow(c);
    }
  }
}

}  // namespace builtintest
