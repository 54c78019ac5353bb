// The effects, rain and snow as pixels on the offscreen device, and the
// screenshot read back by another program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/foundation/random.h"
#include "tests/effects/effects_fixture.h"
#include "platform/gfx/image_file.h"
#include "tests/support/child_process.h"
#include "tests/support/golden_image.h"

namespace {

// Draws a known scene on an offscreen device, runs an effect at a chosen clock time and judges the
// back buffer by single pixels, draw call counts or a golden image. Each test opens its frame
// through Scene, whose PreTact is paired with the PostTact the test calls itself. An effect is
// started at one SetClock time and drawn at a later one, and the distance between them fixes its
// progress. The last test has a saved picture read back from its file.
constexpr int kW = 128, kH = 96;

class EffectPicturesTest : public effectstest::EffectsTest {
 protected:
  // Four coloured bands over a grey ground: something for the effects to
  // darken, brighten and fade.
  GRAPH& Scene(int width = kW, int height = kH) {
    GRAPH& g = OpenSized(width, height);
    // ASSERT cannot be used in a function that returns a value, so a failure here is reported and
    // drawing goes on.
    EXPECT_EQ(g.PreTact(), 0);
    g.Clear(COLOR(90, 90, 90));
    const COLOR bands[] = {COLOR(200, 40, 40), COLOR(40, 200, 40), COLOR(40, 40, 200), COLOR(220, 220, 60)};
    // The bands are 20 wide at x = 8, 36, 64 and 92 and start at y = 16, so p[2], at column 2 of
    // row 0, is plain ground.
    for (int i = 0; i < 4; ++i)
      g.FillRect(VECTOR2(8 + 28 * i, 16), VECTOR2(8 + 28 * i + 20, height - 16), bands[i]);
    return g;
  }
  uint64_t Draws() { return plat::gfx::GetDeviceStats(graph_->GetDevice()).drawCalls; }
  ::testing::AssertionResult Golden(const char* name) {
    return gwtest::SurfaceMatchesGolden(name, graph_->GetBackBuffer(), {2, 4});
  }
};

TEST_F(EffectPicturesTest, FadeOutAtHalfTime) {
  GRAPH& g = Scene();
  SetClock(1000, 990);
  g.SetEffect(GRAPH::EFF_FADE_OUT, 0, 0, 1000);
  SetClock(1500, 1490);
  g.DrawEffects(1);
  // 255 x 5 x 500 / 4000 = 159: the grey ground keeps 90 x 96 / 255.
  const std::vector<uint32_t> p = BackPixels();
  EXPECT_NEAR(int(p[2] & 0xFF), 90 * 96 / 255, 2);
  EXPECT_TRUE(Golden("effect_fade_half"));
  g.PostTact(0);
}

TEST_F(EffectPicturesTest, FlashAtItsPeak) {
  GRAPH& g = Scene();
  // With 900 ms in all, the ninth part where the flash peaks is 100 ms after this start.
  SetClock(900, 890);
  g.SetEffect(GRAPH::EFF_FLASH, 0x804000, 0, 900);
  SetClock(1000, 990);  // t = d / 9: level 256
  g.DrawEffects(1);
  EXPECT_TRUE(Golden("effect_flash_peak"));
  g.PostTact(0);
}

TEST_F(EffectPicturesTest, EffectsThatDoNotDrawTheWorldLeaveThePicture) {
  GRAPH& g = Scene();
  const std::vector<uint32_t> before = BackPixels();
  SetClock(1000, 990);
  g.SetEffect(GRAPH::EFF_FADE_OUT, 0, 0, 1000);
  g.SetEffect(GRAPH::EFF_FLASH, 0xFFFFFF, 0, 1000);
  SetClock(1400, 1390);
  // Taken after the first read back and compared before the second, so the difference belongs to
  // DrawEffects alone.
  const uint64_t draws = Draws();
  g.DrawEffects(0);
  EXPECT_EQ(Draws(), draws);
  EXPECT_EQ(BackPixels(), before);
  g.PostTact(0);
}

TEST_F(EffectPicturesTest, CrossFadeAtHalfTime) {
  GRAPH& g = Scene();
  SetClock(1000, 990);
  g.SetEffect(GRAPH::EFF_ALPHAAPPEAR, 0, 0, 1000);  // keeps the bands
  // Has to follow SetEffect, which keeps the picture as it is at that call. What is drawn from
  // here on is the picture faded into.
  g.Clear(COLOR(0, 0, 0));
  g.FillRect(VECTOR2(0, 40), VECTOR2(kW, 56), COLOR(255, 255, 255));
  SetClock(1500, 1490);
  g.DrawEffects(1);
  const std::vector<uint32_t> p = BackPixels();
  // Half of the grey ground over black, half of it over white.
  EXPECT_NEAR(int(p[2] & 0xFF), 45, 3);
  // Row 48 lies in the white strip from y = 40 to 56: (90 + 255) / 2 = 172.
  EXPECT_NEAR(int(p[size_t(48 * kW + 2)] & 0xFF), 172, 3);
  EXPECT_TRUE(Golden("effect_cross_fade_half"));
  g.PostTact(0);
}

TEST_F(EffectPicturesTest, RainAndSnowFromAFixedSeed) {
  GRAPH& g = Scene(320, 240);
  g.SetWind(40, DIRECTION(64));
  g.SetEnvironment(0xC00);
  g.SetEnvironment(0xC000);
  // Seeded before the first weather call, or the drops and flakes of the golden image would differ
  // from run to run.
  SetRandomState(12345);
  SetClock(1000, 990);
  g.DrawRain();
  g.DrawSnow();
  // Three steps of 30 ms, the first from 1000 to 1030. Clear wipes the frame before, so the golden
  // image shows the last one alone.
  for (int frame = 1; frame <= 3; ++frame) {
    g.Clear(COLOR(90, 90, 90));
    SetClock(1000 + 30 * frame, 1000 + 30 * (frame - 1));
    g.DrawRain();
    g.DrawSnow();
  }
  EXPECT_EQ(Rain().count, kRainDrops);
  EXPECT_EQ(Snow().count, kSnowFlakes);
  EXPECT_TRUE(Golden("weather_rain_snow"));
  g.PostTact(0);
}

TEST_F(EffectPicturesTest, WeatherStandsStillWhilePausedAndInItsRampStates) {
  GRAPH& g = Scene();
  g.SetEnvironment(0xC00);
  g.SetEnvironment(0xC000);
  world_.paused = 1;
  SetClock(1000, 990);
  uint64_t draws = Draws();
  g.DrawRain();
  g.DrawSnow();
  EXPECT_EQ(Draws(), draws);
  EXPECT_EQ(Rain().count, 0);
  world_.paused = 0;
  g.DrawRain();
  // A copy, because a later DrawRain may change the stored drop in place.
  const PLAIN_VERTEX first = Rain().drops[0];
  world_.paused = 1;
  SetClock(1100, 1000);
  g.DrawRain();
  EXPECT_EQ(Rain().drops[0].y, first.y) << "paused rain does not fall";
  world_.paused = 0;
  // The group's other states draw nothing; no bit at all empties the store.
  for (int state : {0x800, 0x400}) {
    g.SetEnvironment(state);
    draws = Draws();
    g.DrawRain();
    EXPECT_EQ(Draws(), draws) << state;
  }
  // A negative value takes the group's bits out; the store is checked after the DrawRain that
  // follows.
  g.SetEnvironment(-0xC00);
  g.DrawRain();
  EXPECT_EQ(Rain().count, 0);
  g.SetEnvironment(0x4000);
  draws = Draws();
  g.DrawSnow();
  EXPECT_EQ(Draws(), draws);
  g.PostTact(0);
}

TEST_F(EffectPicturesTest, ScreenshotReadsBackWithTheSamePixels) {
  GRAPH& g = Scene();
  g.PostTact(0);
  const std::string file = dir_.path() + "/shot.bmp";
  ASSERT_EQ(SaveScreenShot(file.c_str(), 0, 0, kW, kH), D3D_OK);
  EXPECT_TRUE(log_.Contains("SaveScreenShot(" + file + ") = 0"));
#if defined(__SANITIZE_ADDRESS__)
  // Under the sanitizers a child process at this point upsets the leak
  // checker's end-of-run thread walk: the file is read with the platform's
  // own reader there, and by Python's imaging library in the other builds.
  plat::gfx::Image image;
  std::string error;
  ASSERT_TRUE(plat::gfx::ReadImageFile(file, image, error)) << error;
  EXPECT_EQ(image.width, kW);
  EXPECT_EQ(image.height, kH);
  const std::vector<uint32_t> read = image.ToArgb(), drawn = BackPixels();
  ASSERT_EQ(read.size(), drawn.size());
  for (size_t k = 0; k < read.size(); ++k) ASSERT_EQ(read[k] & 0xFFFFFF, drawn[k] & 0xFFFFFF) << k;
  return;
#endif
  const std::string listing = dir_.path() + "/pixels.txt";
  // The script writes the size, then one RRGGBB line per pixel, row by row from the top, which is
  // the order of BackPixels.
  const std::string script = "from PIL import Image\nim = Image.open('" + file +
                             "').convert('RGB')\nout = open('" + listing + "', 'w')\n"
                             "out.write('%d %d\\n' % im.size)\n"
                             "for p in im.getdata(): out.write('%02X%02X%02X\\n' % p)\n";
  dir_.Write("read.py", script);
  const gwtest::ChildResult child = gwtest::RunChild("/usr/bin/python3", {dir_.path() + "/read.py"});
  // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first.
  ASSERT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0)
      << "Python's imaging library could not read the file";
  FILE* f = std::fopen(listing.c_str(), "r");
  ASSERT_NE(f, nullptr);
  int w = 0, h = 0;
  ASSERT_EQ(std::fscanf(f, "%d %d", &w, &h), 2);
  EXPECT_EQ(w, kW);
  EXPECT_EQ(h, kH);
  const std::vector<uint32_t> expected = BackPixels();
  // Both counters are checked at the end: an empty list would give 0 mismatches, but i would be 0
  // instead of 128 x 96 = 12288.
  size_t i = 0, mismatches = 0;
  unsigned rgb = 0;
  while (std::fscanf(f, "%x", &rgb) == 1 && i < expected.size())
    if ((expected[i++] & 0xFFFFFF) != rgb) ++mismatches;
  std::fclose(f);
  EXPECT_EQ(i, expected.size());
  EXPECT_EQ(mismatches, 0u);
}

}  // namespace
