// The demo map's script, as it stands in the data tree, on the small map
// with stand-ins for the demo's walker and reserve-marker types: the briefing
// of its text file becomes messages, each side's reserve stands on the menu
// screen, and a destroyed walker is replaced from its side's reserve.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/map/builtins/builtin_table.h"
#include "engine/map/map.h"
#include "engine/world/menu.h"
#include "engine/world/sprite.h"
#include "tests/builtins/builtin_fixture.h"

namespace builtintest {
namespace {

constexpr int kWalker = 8;
constexpr int kReserveMarker = 50;

// A file that cannot be opened comes back as an empty string, not as an error, so callers have to
// test for that as SetUp does. Without GW_SOURCE_DIR the path starts at the working directory.
// Binary mode keeps the bytes as they are on disk.
std::string SourceFile(const std::string& name) {
  const char* root = std::getenv("GW_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/data/demo/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Menu slots may be null, hence the test before GetVid. The pointers stay the world's and are in
// menu order.
std::vector<SPRITE*> Markers(BuiltinWorld& w) {
  std::vector<SPRITE*> markers;
  for (int i = 0; i < w.menu.Count(); ++i)
    if (w.menu[i] && w.menu[i]->GetVid()->Number == kReserveMarker) markers.push_back(w.menu[i]);
  return markers;
}

class DemoScriptTest : public BuiltinTest {
 protected:
  void SetUp() override {
    const std::string script = SourceFile("maps/demo.lgc");
    const std::string briefing = SourceFile("text/briefing.txt");
    ASSERT_FALSE(script.empty()) << "the demo map's script (GW_SOURCE_DIR)";
    ASSERT_FALSE(briefing.empty());
    dir_.Write("maps/demo.lgc", script);
    dir_.Write("text/briefing.txt", briefing);
    BuiltinWorld& w = world();
    w.AddType(kWalker, B_UNIT, U_UNIT, 8);
    w.AddType(kReserveMarker, B_FRAME, U_MENU, 1);
    // The file was written with a forward slash and is asked for with a backslash, so the load
    // relies on both naming the same file. A fatal failure here keeps the test body from running.
    ASSERT_EQ(w.GetScript().LoadScript("maps\\demo.lgc"), 0) << log_.Text();
    // Binding follows the load because it works on the functions the loaded script holds.
    w.BindScriptFunctions(w.GetScript());
    w.GetScript().SetStepLimit(100000);
  }
};

TEST_F(DemoScriptTest, MainShowsTheBriefingAndTheReserves) {
  const BUILTIN_ROW* openRead = FindBuiltin(202);
  if (!openRead || !openRead->handler) GTEST_SKIP() << "the text-file built-ins have no handlers here";
  BuiltinWorld& w = world();
  w.Run("main");
  ASSERT_EQ(w.players[0].messages.size(), 3u) << log_.Text();
  EXPECT_EQ(w.players[0].messages[0].text, "The west holds the road with four walkers.");
  EXPECT_EQ(w.players[0].messages[2].x, -1.0f) << "no map point";
  const std::vector<SPRITE*> markers = Markers(w);
  ASSERT_EQ(markers.size(), 6u);
  for (SPRITE* m : markers) EXPECT_EQ(m->GetY(), 24.0f) << "a row at the screen's top";
}

TEST_F(DemoScriptTest, ALostWalkerComesBackFromTheReserve) {
  BuiltinWorld& w = world();
  w.Run("ShowReserves");
  ASSERT_EQ(Markers(w).size(), 6u) << log_.Text();
  // Four walkers are lost against a reserve of three, so the fourth loss has to go unanswered.
  for (int lost = 0; lost < 4; ++lost) {
    SpriteCreateRecord().side = 1;
    SpriteCreateParams = &SpriteCreateRecord();
    SPRITE* walker = w.CreateSprite(w.GetVid(kWalker), VECTOR3(900, 600, 0), DIRECTION(0), nullptr);
    // The creation record is shared, so side 1 is taken back before Delete; a replacement on side
    // 1 then cannot owe its side to this leftover.
    SpriteCreateRecord().side = 0;
    ASSERT_NE(walker, nullptr);
    // Nothing advances the world between this call and the checks, so the replacement has to come
    // out of the deletion itself.
    walker->Delete();
  }
  // Three came back, at side 1's entry facing west; its markers are gone.
  int fresh = 0;
  // Both sides are walked so that a replacement put on side 0 by mistake fails the test and is not
  // just missed.
  for (int side = 0; side < 2; ++side) {
    for (int i = 0; i < w.Index().GetSideList(side).Count(); ++i) {
      SPRITE* s = w.Index().GetSideList(side)[i];
      if (!s || s->GetVid()->Number != kWalker) continue;
      EXPECT_EQ(side, 1);
      EXPECT_EQ(s->GetCoor(), VECTOR3(1400, 576, 0));
      EXPECT_EQ(s->GetDirection().GetValue(), 192);
      ++fresh;
    }
  }
  EXPECT_EQ(fresh, 3) << "the reserve holds three";
  const std::vector<SPRITE*> markers = Markers(w);
  ASSERT_EQ(markers.size(), 3u);
  for (SPRITE* m : markers) EXPECT_LT(m->GetX(), 320.0f) << "side 0's markers stay";
}

}  // namespace
}  // namespace builtintest
