// The game-constants record read from the "CNST" chunk: field order, the
// per-second scaling, the dropped debug value, a missing or short chunk, and
// the debug mode taken from the configuration.
#include <cstring>

#include "engine/data/game_constants.h"
#include "engine/foundation/ini_file.h"
#include "engine/foundation/resource.h"
#include "tests/units/units_fixture.h"

namespace gwtest {
namespace {

class GameConstantsTest : public UnitTest {
 protected:
  // Writes objects.res with the element and loads a record from it.
  GAME_CONSTANTS LoadFrom(bool withChunk, const std::vector<uint8_t>& element) {
    ObjectsFile f = MakeObjectsFile();
    f.hasConstants = withChunk;
    f.constants = element;
    const std::string path = dir_.path() + "/constants.res";
    EXPECT_TRUE(f.Write(path));
    RESOURCE res;
    EXPECT_EQ(res.OpenRead(path.c_str(), FourCC("DATA")), 0);
    GAME_CONSTANTS c;
    std::memset(static_cast<void*>(&c), 0x5A, sizeof c);  // leftovers must not survive
    c.Load(res);
    return c;
  }
  // The 26 values of a full chunk: every float 1000 x its position, every
  // integer its position.
  static std::vector<uint32_t> FullWords() {
    std::vector<uint32_t> w;
    const bool isFloat[26] = {1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    for (int i = 0; i < 26; ++i) w.push_back(isFloat[i] ? FloatBits(1000.0f * float(i + 1)) : uint32_t(i + 1));
    return w;
  }
};

TEST_F(GameConstantsTest, ValuesInChunkOrderWithRatesPerMillisecond) {
  std::vector<uint32_t> w = FullWords();
  w[0] = FloatBits(2000.0f);
  w[2] = FloatBits(500000.0f);
  const GAME_CONSTANTS c = LoadFrom(true, ConstantsElement(w));
  EXPECT_FLOAT_EQ(c.maxScrollSpeedX, 2.0f);
  EXPECT_FLOAT_EQ(c.maxScrollSpeedY, 2.0f);
  EXPECT_FLOAT_EQ(c.gravity, 0.5f);
  EXPECT_FLOAT_EQ(c.gravity2, 0.004f);
  EXPECT_EQ(c.carRepairStep, 5);
  EXPECT_EQ(c.carReloadDivisor, 6);
  EXPECT_FLOAT_EQ(c.markedDotSpeed, 7.0f);
  EXPECT_FLOAT_EQ(c.reserved8, 8.0f);
  EXPECT_FLOAT_EQ(c.driftDecay, 0.009f);
  EXPECT_EQ(c.buildTimePerPrice, 10);
  EXPECT_EQ(c.debugMode, 0);  // the eleventh value never arrives
  EXPECT_EQ(c.reserved12, 12);
  EXPECT_EQ(c.mouseTipDelay, 14);
  EXPECT_EQ(c.depotHeal, 15);
  EXPECT_EQ(c.stopActionWait, 18);
  EXPECT_EQ(c.balloonReloadDivisor, 20);
  EXPECT_EQ(c.reserved24, 24);
  EXPECT_FLOAT_EQ(c.crashSpeed, 25.0f);
  EXPECT_EQ(c.messageTime, 26);
  EXPECT_FALSE(log_.Contains("CNST")) << log_.Text();
}

TEST_F(GameConstantsTest, MissingChunkLeavesZeros) {
  const GAME_CONSTANTS c = LoadFrom(false, {});
  EXPECT_TRUE(log_.Contains("!!!ERROR!!! CNST Load Constant section not found")) << log_.Text();
  const GAME_CONSTANTS zero;
  EXPECT_EQ(std::memcmp(&c, &zero, sizeof c), 0);
}

TEST_F(GameConstantsTest, ShortChunkFillsWhatItHolds) {
  std::vector<uint32_t> w = FullWords();
  w.resize(5);
  std::vector<uint8_t> element = ConstantsElement(w);
  element.push_back(0x77);  // a stray byte of a sixth value
  const GAME_CONSTANTS c = LoadFrom(true, element);
  EXPECT_FLOAT_EQ(c.gravity, 0.003f);
  EXPECT_EQ(c.carRepairStep, 5);
  EXPECT_EQ(c.carReloadDivisor, 0);
  EXPECT_EQ(c.messageTime, 0);
  EXPECT_TRUE(log_.Contains("CNST: ")) << log_.Text();
  EXPECT_TRUE(log_.Contains("constant section shorter than its 26 values")) << log_.Text();
}

TEST_F(GameConstantsTest, DebugModeComesFromTheConfiguration) {
  dir_.Write("with.ini", "[game]\r\nDebugMode=3\r\n");
  dir_.Write("without.ini", "[game]\r\nDialogs=text\\dialogs.txt\r\n");
  INI_FILE with("with.ini", plat::ProfileFile::User);
  INI_FILE without("without.ini", plat::ProfileFile::User);
  GAME_CONSTANTS c;
  c.ReadDebugMode(with);
  EXPECT_EQ(c.debugMode, 3);
  c.ReadDebugMode(without);
  EXPECT_EQ(c.debugMode, 0);
}

}  // namespace
}  // namespace gwtest

#ifdef GW_DEMO_TREE
namespace gwtest {
namespace {

TEST_F(GameConstantsTest, DemoDataHoldsTheRecord) {
  WorkingFolder demo(GW_DEMO_TREE);
  RESOURCE res;
  ASSERT_EQ(res.OpenRead("objects.res", FourCC("DATA")), 0);
  GAME_CONSTANTS c;
  c.Load(res);
  EXPECT_FLOAT_EQ(c.maxScrollSpeedX, 1.5f);
  EXPECT_FLOAT_EQ(c.maxScrollSpeedY, 1.2f);
  EXPECT_FLOAT_EQ(c.gravity, 0.001f);
  EXPECT_FLOAT_EQ(c.driftDecay, 0.0002f);
  EXPECT_EQ(c.mouseTipDelay, 700);
  EXPECT_FLOAT_EQ(c.crashSpeed, 0.15f);
  EXPECT_EQ(c.messageTime, 4000);
  EXPECT_FALSE(log_.Contains("CNST")) << log_.Text();
}

}  // namespace
}  // namespace gwtest
#endif
