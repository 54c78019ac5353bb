// The two tools that make the demo tree's generated files: demo-sounds (the
// WAVE files, the same bytes every run) and demo-map (a map file from a
// description, written whole or not at all).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/game_clock.h"
#include "engine/map/game_constants.h"
#include "engine/map/map.h"
#include "engine/units/region.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/demo_map/demo_map_tool.h"
#include "tools/demo_map/map_description.h"
#include "tools/demo_sounds/demo_sounds_tool.h"

namespace {

// A tool's run: its status and what it printed.
struct ToolRun {
  int status;
  std::string out;
};

// Both stream arguments are the same temporary file, so the returned text holds normal output and
// error messages in the order they were written. The pointers in argv point into args, which is a
// by-value parameter and so outlives the call. There is no closing null pointer; the tool has to
// go by the count.
template <typename Tool>
ToolRun RunTool(Tool tool, std::vector<std::string> args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  FILE* out = std::tmpfile();
  ToolRun r{tool(int(argv.size()), argv.data(), out, out), ""};
  std::rewind(out);
  for (int c; (c = std::fgetc(out)) != EOF;) r.out += char(c);
  std::fclose(out);
  return r;
}

// Reads the 16-bit little-endian sample i that follows a 44-byte header. The casts to uint8_t keep
// a byte of 0x80 or more from being sign-extended over the other half. The bytes 0x32, 0x73 give
// 0x7332, which is 29490.
int16_t Sample(const std::string& wave, size_t i) {
  return int16_t(uint16_t(uint8_t(wave[44 + 2 * i])) | uint16_t(uint8_t(wave[45 + 2 * i])) << 8);
}

TEST(DemoSounds, WritesTheSameLoudWaveFilesEveryRun) {
  gwtest::TempDir dir;
  ASSERT_EQ(RunTool(RunDemoSounds, {"demo-sounds", "a"}).status, 1) << "a missing folder is an error";
  EXPECT_FALSE(dir.Exists("a/shot.wav"));
  // Writing a file into each folder makes the folder exist, which the tool needs, as the failed
  // run above shows.
  dir.Write("a/keep", "");
  dir.Write("b/keep", "");
  ASSERT_EQ(RunTool(RunDemoSounds, {"demo-sounds", "a"}).status, 0);
  ASSERT_EQ(RunTool(RunDemoSounds, {"demo-sounds", dir.path() + "/b"}).status, 0);
  for (int i = 0; i < kDemoSoundCount; ++i) {
    const std::string name = kDemoSoundNames[i];
    SCOPED_TRACE(name);
    const std::string a = dir.Read("a/" + name);
    EXPECT_EQ(a, dir.Read("b/" + name));
    // Stops here for a file with no samples; the unsigned subtraction below would wrap for one
    // shorter than the header.
    ASSERT_GT(a.size(), 44u);
    // Mono 16-bit samples whose loudest reaches 90% of full scale.
    int peak = 0;
    for (size_t s = 0; s < (a.size() - 44) / 2; ++s) peak = std::max(peak, std::abs(int(Sample(a, s))));
    // 90% of 32767 is 29490.3, and the tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(peak, 29490, 1);
    EXPECT_FALSE(dir.Exists("a/" + name + ".part"));
  }
  EXPECT_EQ(RunTool(RunDemoSounds, {"demo-sounds"}).status, 1);
  EXPECT_EQ(RunTool(RunDemoSounds, {"demo-sounds", "a", "b"}).status, 1);
  EXPECT_EQ(RunTool(RunDemoSounds, {"demo-sounds", "--help"}).status, 0);
}

#ifdef GW_DEMO_TREE
class DemoMapTool : public ::testing::Test {
 protected:
  DemoMapTool() {
    saved_ = GameConstants;
    // The constants are global, so each test starts from default ones and the destructor puts back
    // what was there before.
    GameConstants = GAME_CONSTANTS();
  }
  ~DemoMapTool() override { GameConstants = saved_; }

  // The option -C names the demo tree, while the description and the output are relative names in
  // the test's own folder.
  ToolRun Make(const std::string& description, const std::string& output = "out.map") {
    dir_.Write("map.txt", description);
    return RunTool(RunDemoMap, {"demo-map", "-C", GW_DEMO_TREE, "map.txt", output});
  }

  gwtest::TempDir dir_;
  GAME_CONSTANTS saved_;
};

// The stack a description gives a sprite is the one the map file keeps, and
// the loaded map's sprite runs it; a region keeps its rectangle.
TEST_F(DemoMapTool, WritesTheStacksThatTheMapLoadsBack) {
  const ToolRun r = Make(
      "size 512 512\nsprite 8 100 100 side=1\npatrol 100,100 300,100 wait=50\nact 41 64 0 0\n"
      "sprite 33 300 300 size=90x40\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");

  gwtest::LogCapture log(dir_);
  MAP map;
  MAP* old = GlobalMap;
  GlobalMap = &map;
  GameClock = PreviousGameClock = 10;
  {
    // The types come from the demo tree, the map from the test's folder.
    gwtest::WorkingFolder demo(GW_DEMO_TREE);
    RESOURCE objects;
    ASSERT_EQ(objects.OpenRead("objects.res", FourCC("DATA")), 0);
    map.LoadVid(objects);
  }
  // The block above has ended and with it the stay in the demo tree, so this relative name is
  // found in the test's folder again.
  map.Load("out.map");
  ASSERT_TRUE(GlobalSpriteCollector) << log.Text();
  SPRITE* walker = nullptr;
  REGION* region = nullptr;
  for (SPRITE* s = GlobalSpriteCollector->FirstSprite2(); s; s = GlobalSpriteCollector->NextSprite2()) {
    if (s->GetVid()->Number == 8) walker = s;
    if (auto* r = dynamic_cast<REGION*>(s)) region = r;
  }
  ASSERT_TRUE(walker) << log.Text();
  ASSERT_TRUE(region) << log.Text();
  EXPECT_EQ(region->GetOwnSize(), VECTOR2(90.0f, 40.0f));
  EXPECT_EQ(walker->GetSide(), 1);
  // Each of the two patrol points gives a move and a pause of 50, and the act line follows them:
  // five orders go into LoopedStack.
  const std::vector<ACT> want = LoopedStack(
      {{ACT_MOVE, 100, 100, 0}, {ACT_PAUSE, 50, 0, 0}, {ACT_MOVE, 300, 100, 0}, {ACT_PAUSE, 50, 0, 0}, {41, 64, 0, 0}});
  const LIST<ACT>& got = walker->GetStack(0);
  ASSERT_EQ(got.Count(), int(want.size()));
  for (int i = 0; i < got.Count(); ++i) EXPECT_EQ(got[i], want[size_t(i)]) << i;
  // Sprites refer to their types, so they go first and the types last, while GlobalMap still
  // points to this map.
  map.DeleteAll();
  delete GlobalSpriteCollector;
  GlobalSpriteCollector = nullptr;
  map.DeleteAllVids();
  GlobalMap = old;
}

TEST_F(DemoMapTool, AFailedRunLeavesTheOutputAsItWas) {
  // Every failing case below must leave this text untouched.
  dir_.Write("out.map", "old");
  struct Case {
    const char* description;
    const char* message;
  };
  for (const Case& c : {Case{"size 100 100\nsprite 99 10 10\n", "line 2: sprite type 99 is not loaded"},
                        Case{"size 100 100\nsprite 8 10\n", "map.txt: line 2: \"sprite\" needs a type and a point"},
                        Case{"size 100 100\nsprite 8 10 10 size=20x20\n",
                             "line 2: a size is given to a region only, not to type 8"}}) {
    SCOPED_TRACE(c.description);
    const ToolRun r = Make(c.description);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(dir_.Read("out.map"), "old");
  }
  EXPECT_EQ(Make("size 100 100\n", "no/such/folder/out.map").status, 1);
  EXPECT_EQ(RunTool(RunDemoMap, {"demo-map", "missing.txt", "out.map"}).status, 1);
  // By now map.txt holds a valid description from the last Make, so what fails this run is the
  // missing output name.
  EXPECT_EQ(RunTool(RunDemoMap, {"demo-map", "map.txt"}).status, 1);
  EXPECT_EQ(RunTool(RunDemoMap, {"demo-map", "--help"}).status, 0);
}
#endif

}  // namespace
