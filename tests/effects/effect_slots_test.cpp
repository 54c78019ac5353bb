// The timed screen-effect slots, the environment flags, the wind and its
// gusts, the loading screen's timing and the records a map keeps of them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/effects/effects_fixture.h"

namespace {

using effectstest::EffectsTest;

// Drives a GRAPH with hand-set clocks and reads its numbers back, without comparing pictures.
// SetEffect gives a slot a start time, a duration and two values, and a start of 0 means that the
// slot is stopped. DrawEffects moves running slots on and UpdateWindGust does the same for a gust,
// so a test sets the clock before the start and again before the step it checks. The record tests
// pass the same state through byte streams, some of them cut short.
TEST_F(EffectsTest, SlotsOutsideTheTableChangeNothing) {
  GRAPH& g = Make();
  SetClock(5000, 4990);
  for (int slot : {-1, 16, 1000}) g.SetEffect(slot, 7, 8, 100);
  for (int i = 0; i < GRAPH::kEffectSlots; ++i) {
    EXPECT_EQ(g.effectStart[i], 0u) << i;
    EXPECT_EQ(g.GetEffectValue1(i), 0) << i;
  }
}

TEST_F(EffectsTest, DipsAndFadesStopEachOther) {
  GRAPH& g = Make();
  SetClock(5000, 4990);
  // A duration of -1 asks for the slot's default, which is where the 1280 of FADE_OUT below comes
  // from.
  g.SetEffect(GRAPH::EFF_FADE_IN, 0, 0, -1);
  g.SetEffect(GRAPH::EFF_DIP, 0, 0, -1);
  EXPECT_EQ(g.effectStart[GRAPH::EFF_FADE_IN], 0u);
  g.SetEffect(GRAPH::EFF_FADE_IN, 0, 0, -1);
  g.SetEffect(GRAPH::EFF_FLASH, 0xFF, 0, -1);
  g.SetEffect(GRAPH::EFF_FADE_OUT, 0, 0, -1);
  EXPECT_EQ(g.effectStart[GRAPH::EFF_FADE_IN], 0u);
  EXPECT_EQ(g.effectStart[GRAPH::EFF_DIP], 0u);
  EXPECT_EQ(g.effectStart[GRAPH::EFF_FADE_OUT], 5000u);
  EXPECT_EQ(g.effectStart[GRAPH::EFF_FLASH], 5000u) << "other slots run on";
  EXPECT_EQ(g.GetEffectDuration(GRAPH::EFF_FADE_OUT), 1280u);
  // A command in the form of a slot number: it ends the running effects and leaves no start
  // behind.
  g.SetEffect(GRAPH::EFF_STOP, 0, 0, -1);
  for (int i = 0; i < GRAPH::kEffectSlots; ++i) EXPECT_EQ(g.effectStart[i], 0u) << i;
}

TEST_F(EffectsTest, DefaultDurationsAndProgress) {
  GRAPH& g = Make();
  SetClock(5000, 4990);
  const struct {
    int slot;
    uint32_t duration;
  } defaults[] = {{1, 2304}, {2, 512}, {3, 2304}, {5, 1024}, {6, 1024}, {9, 1280}, {10, 1024}, {11, 1024}, {12, 1024}};
  for (const auto& d : defaults) {
    g.SetEffect(d.slot, 0, 0, -1);
    EXPECT_EQ(g.GetEffectDuration(d.slot), d.duration) << d.slot;
  }
  g.SetEffect(13, 0, 0, 200);
  // 50 of the 200 ms have passed: 50 x 100 / 200 = 25 percent. A stopped slot gives -1, which
  // keeps it apart from one that has just begun.
  SetClock(5050, 5000);
  EXPECT_EQ(g.GetEffectProgress(13), 25);
  EXPECT_EQ(g.GetEffectProgress(0), -1);
  EXPECT_EQ(g.GetEffectProgress(4), -1) << "stopped";
  // A duration of 0 never starts.
  g.SetEffect(4, 0, 0, 0);
  EXPECT_EQ(g.effectStart[4], 0u);
  EXPECT_EQ(g.GetEffectProgress(4), -1);
  // A pause of 1000 ms moves every running start.
  g.ShiftEffectTimes(6000, 7000);
  EXPECT_EQ(g.effectStart[13], 6000u);
  EXPECT_EQ(g.effectStart[4], 0u);
}

TEST_F(EffectsTest, EnvironmentGroupsReplaceTheirState) {
  GRAPH& g = Make();
  g.SetEnvironment(0xC00 | 0xC000 | 0x4 | 0x1);
  // Replaces both bits of the group 0xC00; merely adding the bit would have left 0xC00 standing.
  // In the same way 2 replaces 1 in the group 3 below.
  g.SetEnvironment(0x800);
  EXPECT_EQ(g.TestEnvironment(0xC00), 0x800u);
  EXPECT_EQ(g.TestEnvironment(0xC000), 0xC000u);
  g.SetEnvironment(2);
  EXPECT_EQ(g.TestEnvironment(3), 2u);
  // With the sign bit set the call removes: 0xC000 goes and 0x4 stays.
  g.SetEnvironment(int(0x80000000u | 0xC000));
  EXPECT_EQ(g.TestEnvironment(0xC000), 0u);
  EXPECT_EQ(g.TestEnvironment(0x4), 0x4u);
  // Empties the whole word, here the 0x800, 0x4 and 2 that are still set.
  g.SetEnvironment(-1);
  EXPECT_EQ(g.TestEnvironment(0xFFFFFFFFu), 0u);
}

TEST_F(EffectsTest, GustRisesToFiveTimesAndFallsBack) {
  GRAPH& g = Make();
  g.SetWind(100, DIRECTION(64));
  SetClock(10000, 9990);
  // Has to run before the flag is set, so that t in the table counts from 10000.
  g.UpdateWindGust();  // the gust start follows the clock
  g.SetEnvironment(int(GRAPH::ENV_GUST));
  // SetWind takes thousandths, so the base is 0.1. The factor climbs from 1 to 5 in 2048 ms and
  // falls back in the next 2048: at 1024 it is 1 + 4 x 1024 / 2048 = 3, which gives 0.3.
  const struct {
    int32_t t;
    float speed;
  } table[] = {{0, 0.1f}, {1024, 0.3f}, {2048, 0.5f}, {3072, 0.3f}, {4096, 0.1f}};
  for (const auto& row : table) {
    SetClock(10000 + row.t, 10000 + row.t - 10);
    g.UpdateWindGust();
    EXPECT_NEAR(g.GetWindSpeed(), row.speed, 1e-5) << row.t;
    EXPECT_NEAR(g.GetWind().x, row.speed, 1e-5) << "direction 64 blows to +x";
  }
  // One millisecond past 4096 the gust ends by itself and drops its flag.
  SetClock(14097, 14090);
  g.UpdateWindGust();
  EXPECT_EQ(g.TestEnvironment(GRAPH::ENV_GUST), 0u);
  EXPECT_NEAR(g.GetWindSpeed(), 0.1f, 1e-6);
  // Paused: nothing moves.
  g.SetEnvironment(int(GRAPH::ENV_GUST));
  world_.paused = 1;
  SetClock(20000, 19990);
  g.UpdateWindGust();
  EXPECT_NEAR(g.GetWindSpeed(), 0.1f, 1e-6);
}

TEST_F(EffectsTest, AnInterruptedGustRestoresItsBase) {
  GRAPH& g = Make();
  g.SetWind(200, DIRECTION(0));
  SetClock(1000, 990);
  g.UpdateWindGust();
  g.SetEnvironment(int(GRAPH::ENV_GUST));
  SetClock(2024, 2014);
  g.UpdateWindGust();
  EXPECT_NEAR(g.GetWindSpeed(), 0.6f, 1e-5);
  // Taken away at three times the base of 0.2. The next update has to put the base back, or the
  // wind would stay at 0.6.
  g.SetEnvironment(-int(GRAPH::ENV_GUST));
  g.UpdateWindGust();
  EXPECT_NEAR(g.GetWindSpeed(), 0.2f, 1e-6);
}

TEST_F(EffectsTest, SlotTwelveZoomsAndRebuildsTheGroundCache) {
  GRAPH& g = OpenSized(64, 48);
  effectstest::OwnerSpy cache;
  g.SetDeviceObjectOwners(nullptr, &cache);
  SetClock(1000, 990);
  // The values are percentages for x and y. Half way from a scale of 1 they give 1 + (2 - 1) / 2 =
  // 1.5 and 1 + (3 - 1) / 2 = 2.
  g.SetEffect(GRAPH::EFF_ZOOM, 200, 300, 1000);
  SetClock(1500, 1490);
  // The 0 holds back drawing on the screen, but the zoom still moves on.
  g.DrawEffects(0);
  EXPECT_NEAR(g.GetScale().x, 1.5f, 1e-5);
  EXPECT_NEAR(g.GetScale().y, 2.0f, 1e-5);
  EXPECT_EQ(cache.restored, 1);
  SetClock(2000, 1990);
  g.DrawEffects(0);
  EXPECT_NEAR(g.GetScale().z, 3.0f, 1e-5);
  EXPECT_EQ(cache.restored, 2);
  EXPECT_EQ(g.effectStart[GRAPH::EFF_ZOOM], 0u);
  // The spy is local to this test and the fixture's GRAPH outlives it, so the pointer has to go
  // first.
  g.SetDeviceObjectOwners(nullptr, nullptr);
}

TEST_F(EffectsTest, PanMovesTheViewAndEndsOnTheTarget) {
  GRAPH& g = OpenSized(200, 100);
  *world_.GetViewOrigin() = VECTOR2(0, 0);
  SetClock(1000, 990);
  // The slot stores the point to look at, not the view origin, which ends half a screen before it:
  // 1100 - 100 = 1000.
  world_.LookAt(VECTOR2(1100, 550), MAP::LOOK_AT_PAN);
  EXPECT_EQ(g.GetEffectValue1(GRAPH::EFF_PAN), 1100);
  EXPECT_EQ(g.GetEffectDuration(GRAPH::EFF_PAN), 512u);
  SetClock(1256, 1246);
  g.DrawEffects(0);
  // From the screen centre (100, 50) half way to (1100, 550).
  EXPECT_EQ(*world_.GetViewOrigin(), VECTOR2(500, 250));
  // 600 ms is past the 512 of the pan, which has to land on the target without overshooting and
  // then stop.
  SetClock(1600, 1590);
  g.DrawEffects(0);
  EXPECT_EQ(*world_.GetViewOrigin(), VECTOR2(1000, 500));
  EXPECT_EQ(g.effectStart[GRAPH::EFF_PAN], 0u);
}

TEST_F(EffectsTest, GammaFadeEndsOnThePackedValue) {
  GRAPH& g = Make();
  SetClock(1000, 990);
  const uint32_t packed = 0x00FF0000u;
  g.SetEffect(GRAPH::EFF_GAMMA, int(packed), 0, 100);
  // Exactly start plus duration: the result has to equal the unpacked value, with no rounding left
  // from the fade.
  SetClock(1100, 1090);
  g.DrawEffects(0);
  EXPECT_EQ(g.GetGamma(), GAMMA::FromPacked(packed));
}

TEST_F(EffectsTest, TextScreenKeepsTheGameClockAndReportsItsEffect) {
  Make();
  GlobalGraph = graph_.get();
  GRAPH& g = *graph_;
  SetClock(777, 770);
  // The text screen times its effect by this clock, so the start is 50000 and not 777.
  plat::SetClock(50000);
  EXPECT_EQ(g.ShowTextScreen(STRING(), nullptr, DIRECTION(0), GRAPH::EFF_DIP), 2);
  EXPECT_EQ(GameClock, 777);
  EXPECT_EQ(g.GetEffectDuration(GRAPH::EFF_DIP), 300u);
  EXPECT_EQ(g.effectStart[GRAPH::EFF_DIP], 50000u);
  plat::SetClock(50010);
  EXPECT_EQ(g.ShowTextScreen(STRING(), nullptr, DIRECTION(0), 0), 2) << "period not passed, effect remembered";
  // 294 x 100 / 300 = 98, and 297 gives 99. The call that reaches 99 still returns 2; the one
  // after it finds no effect and returns 0.
  plat::SetClock(50294);  // 98 %: still remembered
  EXPECT_EQ(g.ShowTextScreen(STRING(), nullptr, DIRECTION(0), 0), 2);
  plat::SetClock(50297);  // 99 %: forgotten after this call
  EXPECT_EQ(g.ShowTextScreen(STRING(), nullptr, DIRECTION(0), 0), 2);
  plat::SetClock(50300);
  EXPECT_EQ(g.ShowTextScreen(STRING(), nullptr, DIRECTION(0), 0), 0);
  plat::SetClock(50400);
  EXPECT_EQ(g.ShowTextScreen(STRING(), nullptr, DIRECTION(0), 0), 1);
  EXPECT_EQ(GameClock, 777);
  // Fading in takes 700 ms.
  g.ShowTextScreen(STRING(), nullptr, DIRECTION(0), GRAPH::EFF_FADE_IN);
  EXPECT_EQ(g.GetEffectDuration(GRAPH::EFF_FADE_IN), 700u);
}

// A loading picture takes the whole screen for its frame; the viewport of a
// map in a window (below a menu bar and a toolbar) keeps its place after it.
TEST_F(EffectsTest, TextScreenWithAPictureKeepsTheViewport) {
  GRAPH& g = OpenSized(200, 100);
  VID* picture = world_.AddVid(30);
  ASSERT_NE(picture, nullptr);
  // The top edge is 28 and not 0, so a viewport left at full screen would fail the checks below.
  g.SetViewPort(VECTOR2(0, 28), VECTOR2(200, 100));
  plat::SetClock(60000);
  EXPECT_EQ(g.ShowTextScreen(STRING("Loading"), picture, DIRECTION(0), 0), 1) << log_.Text();
  EXPECT_EQ(g.GetViewportMin(), VECTOR2(0, 28));
  EXPECT_EQ(g.GetViewportMax(), VECTOR2(200, 100));
}

// ---- records ------------------------------------------------------------------------------

std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words) {
  // Low byte first on any host: 0xC001 becomes 01 C0 00 00.
  std::vector<uint8_t> b;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(w >> (8 * i)));
  return b;
}

TEST_F(EffectsTest, GrphRoundTripsByteForByteAndRecomputesTheWind) {
  GRAPH& g = Make();
  g.SetEnvironment(0xC001);
  g.SetGamma(GAMMA(-20, 30, 0));
  g.SetWind(1500, DIRECTION(64));
  gwtest::ByteStream out;
  ASSERT_TRUE(g.Save(out));
  ASSERT_EQ(out.bytes.size(), 20u);
  float speed = 1.5f;
  uint32_t speedBits;
  // The record holds the speed as the bits of a float, and 1500 thousandths are 1.5.
  std::memcpy(&speedBits, &speed, 4);
  const GAMMA gamma(-20, 30, 0);
  EXPECT_EQ(out.bytes, Bytes({0xC001, gamma.GetSubWord(), gamma.GetAddWord(), 64, speedBits}));

  GRAPH& h = *new GRAPH(params_);
  std::unique_ptr<GRAPH> owned(&h);
  gwtest::ByteStream in(out.bytes);
  ASSERT_TRUE(h.Load(in));
  EXPECT_EQ(h.TestEnvironment(0xFFFFFFFFu), 0xC001u);
  EXPECT_EQ(h.GetGamma(), gamma);
  EXPECT_EQ(h.GetWindDirection(), DIRECTION(64));
  // The record has a direction and a speed but no vector, so Load has to work this out.
  EXPECT_NEAR(h.GetWind().x, 1.5f, 1e-5);
  gwtest::ByteStream again;
  h.Save(again);
  EXPECT_EQ(again.bytes, out.bytes);

  // Every cut leaves the state as it was.
  for (size_t cut = 0; cut < out.bytes.size(); ++cut) {
    gwtest::ByteStream part(std::vector<uint8_t>(out.bytes.begin(), out.bytes.begin() + long(cut)));
    GRAPH& k = g;
    // Emptied before each try. From a cut of 4 on, the stream holds the complete flags, so a Load
    // that stored fields while reading would leave 0xC001 here.
    k.SetEnvironment(-1);
    EXPECT_FALSE(k.Load(part)) << cut;
    EXPECT_EQ(k.TestEnvironment(0xFFFFFFFFu), 0u) << cut;
  }
}

TEST_F(EffectsTest, OldRecordGivesWindInThousandths) {
  GRAPH& g = Make();
  // Four bytes of flags, four of gamma, one of direction and two of speed make 11. The speed -500
  // is 0xFE0C and goes in as 0C FE.
  std::vector<uint8_t> b = Bytes({0x4, GAMMA(10, 0, 0).ToPacked()});
  b.push_back(192);
  const int16_t speed = -500;
  b.push_back(uint8_t(speed & 0xFF));
  b.push_back(uint8_t((speed >> 8) & 0xFF));
  gwtest::ByteStream in(b);
  ASSERT_TRUE(g.LoadOldState(in));
  EXPECT_FLOAT_EQ(g.GetWindSpeed(), -0.5f);
  EXPECT_EQ(g.GetWindDirection(), DIRECTION(192));
  EXPECT_NEAR(g.GetWind().x, 0.5f, 1e-5) << "direction 192 blows to -x, the speed is negative";
  EXPECT_EQ(g.TestEnvironment(0xFF), 0x4u);
  EXPECT_EQ(g.GetGamma(), GAMMA::FromPacked(GAMMA(10, 0, 0).ToPacked()));
  b.pop_back();
  gwtest::ByteStream shortIn(b);
  EXPECT_FALSE(g.LoadOldState(shortIn));
}

TEST_F(EffectsTest, EffectStateRoundTrips) {
  GRAPH& g = OpenSized(64, 48);
  SetClock(3000, 2990);
  g.SetEffect(GRAPH::EFF_FLASH, 0xFF8800, 0, -1);
  g.SetEffect(GRAPH::EFF_ZOOM, 150, 150, 900);
  g.SetEffect(14, -5, 6, 77);
  gwtest::ByteStream out;
  ASSERT_TRUE(g.SaveEffects(out));
  // The last term is 16 slots of 16 bytes, for the start, duration and two values compared below.
  ASSERT_EQ(out.bytes.size(), 8u + 8u + 16u * 16u);
  GRAPH h(params_);
  gwtest::ByteStream in(out.bytes);
  ASSERT_TRUE(h.LoadEffects(in));
  for (int i = 0; i < GRAPH::kEffectSlots; ++i) {
    EXPECT_EQ(h.effectStart[i], g.effectStart[i]) << i;
    EXPECT_EQ(h.GetEffectDuration(i), g.GetEffectDuration(i)) << i;
    EXPECT_EQ(h.GetEffectValue1(i), g.GetEffectValue1(i)) << i;
    EXPECT_EQ(h.GetEffectValue2(i), g.GetEffectValue2(i)) << i;
  }
  gwtest::ByteStream again;
  h.SaveEffects(again);
  EXPECT_EQ(again.bytes, out.bytes);
  // Just the last byte is missing, yet FLASH must not start: a record is taken over whole or not
  // at all.
  gwtest::ByteStream cut(std::vector<uint8_t>(out.bytes.begin(), out.bytes.end() - 1));
  GRAPH k(params_);
  EXPECT_FALSE(k.LoadEffects(cut));
  EXPECT_EQ(k.effectStart[GRAPH::EFF_FLASH], 0u);
}

}  // namespace
