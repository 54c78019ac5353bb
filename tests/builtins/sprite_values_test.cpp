// A deleted sprite on the map leaves no value of the script that holds it:
// whatever deletes it (a built-in of the run, the engine between runs),
// every variable and value that held it is the integer 0 afterwards, and a
// sprite held as a plain integer stays as it was; in the byte interpreter
// and the translated records, in both editions.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/script.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "tests/builtins/builtin_fixture.h"

namespace builtintest {
namespace {

class SpriteValuesTest : public BuiltinTest {
 protected:
  // Each case in both editions and both ways of running.
  template <typename F>
  void InEveryMachine(F run) {
    for (const Edition edition : {Edition::First, Edition::Later}) {
      for (const bool plain : {true, false}) {
        SCOPED_TRACE(std::string(edition == Edition::First ? "first" : "later") + (plain ? " plain" : " translated"));
        SetEdition(edition);
        Rebuild();
        Script().SetPlainExecution(plain);
        run();
      }
    }
    SetEdition(Edition::First);
  }
};

TEST_F(SpriteValuesTest, DeletedSpritesLeaveNoVariableThatHoldsThem) {
  const std::string source =
      "extern CreateSprite(int v, int x, int y, int z, int d, int p) 65;\n"
      "extern DeleteSprite(int s) 84;\n"
      "int s, t, keep[3], plain, many[100000], i;\n"
      "make() { s = CreateSprite(10, 700, 700, 0, 0, 0); return s; }\n"
      "held() { return s == 0; }\n"
      "main() {\n"
      "  s = CreateSprite(10, 700, 700, 0, 0, 0); keep[1] = s; plain = (int)s; many[99999] = s;\n"
      "  for (i = 0; i < 3; i++) many[i] = CreateSprite(11, 700, 700, 0, 0, 0);\n"
      "  t = many[2]; keep[2] = t;\n"
      "  DeleteSprite(s); for (i = 0; i < 3; i++) DeleteSprite(many[i]);\n"
      "  return (s == 0) + (keep[1] == 0) * 2 + (many[99999] == 0) * 4 + (t == 0) * 8 + (keep[2] == 0) * 16 +\n"
      "    (many[0] == 0) * 32 + (plain != 0) * 64; }\n";
  InEveryMachine([&] {
    ASSERT_TRUE(world().Compile(source)) << log_.Text();
    EXPECT_EQ(world().Run("main", ""), 127);
    // A sprite the engine deletes between runs.
    SPRITE* made = SpriteFromId(world().Run("make", ""));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(world().Run("held", ""), 0);
    made->Delete();
    EXPECT_EQ(world().Run("held", ""), 1);
    EXPECT_EQ(Script().GetVariableInt("s", nullptr), 0);
  });
}

}  // namespace
}  // namespace builtintest
