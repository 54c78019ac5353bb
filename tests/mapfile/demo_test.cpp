// Demos: arming and recording a header, closing it at the next load, playing
// a demo back with its map, seed and clock, the per-frame step's pacing, its
// synchronisation check and its end.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/foundation/random.h"
#include "engine/input/input_map.h"
#include "engine/map/demo.h"
#include "engine/map/map.h"
#include "platform/base/clock.h"
#include "tests/mapfile/map_bytes.h"
#include "tests/mapfile/mapfile_fixture.h"

namespace maptest {
namespace {

class DemoTest : public MapTest {
 protected:
  DemoTest() {
    Make(Plain(5), VECTOR3(10.0f, 10.0f, 0.0f));
    world_.Save("m.map");
  }
  ~DemoTest() override { SetEdition(Edition::First); }

  // A demo of m.map with the seed, the start clock and frames at the given
  // clocks; each frame's check is the runtime generator's draw after the
  // seed, unless `wrong` names the frame to spoil.
  void WriteDemo(const std::string& name, uint32_t seed, const std::vector<int32_t>& clocks, int wrong = -1) {
    RESOURCE res;
    ASSERT_EQ(res.Create(name.c_str(), kDemoType), 0);
    ASSERT_EQ(res.BeginElement(kDemoTag), 0);
    res.Write("m.map", 6);
    res.WriteUInt32(seed);
    res.WriteInt32(10);
    SeedCrtRandom(seed);
    for (size_t i = 0; i < clocks.size(); ++i) {
      DEMO_FRAME frame;
      frame.clock = clocks[i];
      frame.fps = 30 + int(i);
      frame.check = RandomCrt(kDemoCheckRange) + (int(i) == wrong ? 1 : 0);
      ASSERT_TRUE(WriteDemoFrame(res, frame));
    }
    res.WriteInt32(kDemoEndMark);
    res.EndElement();
    ASSERT_EQ(res.Close(), 0);
  }
  std::vector<uint8_t> DemoElement(const std::string& name) {
    RESOURCE res;
    std::vector<uint8_t> bytes;
    if (res.OpenRead(name.c_str(), kDemoType) != 0 || res.FindFirst(kDemoTag) != RES_FOUND) return bytes;
    bytes.resize(size_t(res.GetElementSize()));
    res.Read(bytes.data(), int(bytes.size()));
    return bytes;
  }
};

TEST_F(DemoTest, RecordingHoldsItsHeaderAndTheNextLoadClosesIt) {
  EXPECT_FALSE(world_.RecordDemo(""));
  ASSERT_TRUE(world_.RecordDemo("d.dem"));
  EXPECT_FALSE(world_.RecordDemo("other.dem"));  // a demo is open already
  EXPECT_FALSE(dir_.Exists("other.dem"));
  EXPECT_FALSE(world_.IsDemoRecording());  // armed: nothing written yet
  world_.Load("m.map");
  EXPECT_TRUE(world_.IsDemoRecording());
  const uint32_t seed = GetCrtRandomState();
  world_.Load("m.map");  // the release closes the recording; this map is not recorded
  EXPECT_FALSE(world_.IsDemoRecording());
  EXPECT_FALSE(world_.GetDemo().IsOpen());
  Bytes want;
  for (char c : std::string("m.map")) want.I8(c);
  want.I8(0);
  want.I32(seed);
  want.I32(10);
  want.I32(-1);
  EXPECT_EQ(DemoElement("d.dem"), want.b);
  // Played back, it loads its map with its seed and clock and ends in the
  // first frame step.
  GameClock = 5555;
  world_.Load("d.dem");
  EXPECT_TRUE(world_.IsDemoPlaying());
  EXPECT_EQ(world_.GetMapFileName(), STRING("m.map"));
  EXPECT_EQ(GetCrtRandomState(), seed);
  EXPECT_EQ(GameClock, 10);
  EXPECT_EQ(world_.DemoTact(), kDemoPlaybackEnded);
  EXPECT_FALSE(world_.IsDemoPlaying());
  EXPECT_FALSE(world_.GetDemo().IsOpen());
  EXPECT_TRUE(world_.TestFlag(MAP_LOAD_REQUESTED));
  EXPECT_EQ(world_.GetRequestedMap(), STRING("m.map"));
}

TEST_F(DemoTest, PlaybackPacesFramesToTheirRecordedTimes) {
  gwtest::ManualClock clock(100000);
  WriteDemo("p.dem", 4242, {10, 26, 43, 543});
  world_.Load("p.dem");
  ASSERT_TRUE(world_.IsDemoPlaying());
  DemoClockMark = 10;
  DemoTickMark = plat::TimeGetTime();
  std::vector<uint32_t> waits;
  std::vector<int32_t> clocks;
  for (int i = 0; i < 4; ++i) {
    const uint32_t before = plat::TimeGetTime();
    ASSERT_EQ(world_.DemoTact(), 1) << i;
    waits.push_back(plat::TimeGetTime() - before);
    clocks.push_back(GameClock);
    EXPECT_EQ(world_.GetFps(), 30 + i);
  }
  EXPECT_EQ(waits, (std::vector<uint32_t>{0, 16, 17, 71}));  // a gap of 500 waits 71
  EXPECT_EQ(clocks, (std::vector<int32_t>{10, 26, 43, 543}));
  EXPECT_FALSE(world_.TestFlag(MAP_DEMO_SYNC_LOST));
  EXPECT_FALSE(log_.Contains("Demo synchro error"));
  EXPECT_EQ(world_.DemoTact(), kDemoPlaybackEnded);
}

TEST_F(DemoTest, MismatchedChecksAndBackwardClocksAreReported) {
  gwtest::ManualClock clock(100000);
  WriteDemo("s.dem", 7, {10, 20, 15, 30}, 1);
  world_.Load("s.dem");
  DemoClockMark = 10;
  DemoTickMark = plat::TimeGetTime();
  std::vector<uint32_t> waits;
  for (int i = 0; i < 4; ++i) {
    const uint32_t before = plat::TimeGetTime();
    world_.DemoTact();
    waits.push_back(plat::TimeGetTime() - before);
  }
  EXPECT_TRUE(world_.TestFlag(MAP_DEMO_SYNC_LOST));
  EXPECT_EQ(log_.Count("Demo synchro error"), 1);
  EXPECT_TRUE(log_.Contains("frame clock before the previous frame"));
  // The frame whose clock went back waits nothing.
  EXPECT_EQ(waits, (std::vector<uint32_t>{0, 10, 0, 15}));
  // Clocks a whole int range apart wait at most the frame gap.
  for (int32_t c : {INT32_MIN, INT32_MAX, INT32_MIN}) {
    const uint32_t before = plat::TimeGetTime();
    PaceDemoFrame(c);
    EXPECT_LE(plat::TimeGetTime() - before, uint32_t(kDemoMaxFrameGap)) << c;
  }
  // The release forgets the lost synchronisation.
  world_.DeleteAll();
  EXPECT_FALSE(world_.TestFlag(MAP_DEMO_SYNC_LOST));
}

TEST_F(DemoTest, AnyKeyEndsThePlaybackAndReloadsItsMap) {
  gwtest::ManualClock clock(100000);
  WriteDemo("k.dem", 9, {10, 20, 30});
  world_.Load("k.dem");
  EXPECT_EQ(world_.DemoTact(), 1);
  world_.GetInput().Press(IA_ANY_KEY, 0);
  EXPECT_EQ(world_.DemoTact(), kDemoPlaybackEnded);
  EXPECT_FALSE(world_.IsDemoPlaying());
  EXPECT_EQ(world_.GetRequestedMap(), STRING("m.map"));
  EXPECT_EQ(world_.DemoTact(), 1);  // nothing more to play
}

TEST_F(DemoTest, RecordedFramesReadBack) {
  ASSERT_TRUE(world_.RecordDemo("r.dem"));
  world_.Load("m.map");
  world_.GetInput().Press(IA_MOVE_UP, 0);
  world_.SetFps(25);
  GameClock = 30;
  EXPECT_EQ(world_.DemoTact(), 1);
  world_.DeleteAll();
  RESOURCE res;
  ASSERT_EQ(res.OpenRead("r.dem", kDemoType), 0);
  ASSERT_EQ(res.FindFirst(kDemoTag), RES_FOUND);
  EXPECT_EQ(res.GetElementSize(), 6 + 4 + 4 + kDemoFrameSize + 4);
  STRING name;
  name.ReadLine(res);
  uint32_t seed = 0;
  int32_t start = 0;
  ASSERT_TRUE(ReadDemoSeed(res, seed) && ReadDemoClock(res, start));
  DEMO_FRAME frame;
  bool end = false;
  ASSERT_TRUE(ReadDemoFrame(res, frame, &end));
  EXPECT_EQ(frame.clock, 30);
  EXPECT_EQ(frame.fps, 25);
  EXPECT_NE(frame.input.Get(IA_MOVE_UP), 0);
  SeedCrtRandom(seed);
  EXPECT_EQ(frame.check, RandomCrt(kDemoCheckRange));
  EXPECT_FALSE(ReadDemoFrame(res, frame, &end));
  EXPECT_TRUE(end);
}

TEST_F(DemoTest, LaterEditionRecordsHeadersButStepsNoFrames) {
  SetEdition(Edition::Later);
  WriteDemo("l.dem", 5, {10, 20});
  world_.Load("l.dem");
  EXPECT_TRUE(world_.IsDemoPlaying());
  EXPECT_EQ(world_.DemoTact(), 1);
  EXPECT_EQ(GameClock, 10);
  EXPECT_TRUE(world_.IsDemoPlaying());
}

}  // namespace
}  // namespace maptest
