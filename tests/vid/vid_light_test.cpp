// Light sprite types from their files: the colour table of the "DATA" chunk,
// the byte counter, the light layer and clones that share the table.
#include <gtest/gtest.h>

#include <limits>

#include "engine/world/vid_light.h"
#include "tests/vid/vid_fixture.h"

namespace {

using gwtest::VidTest;

class VidLightTest : public VidTest {
 protected:
  // A light file of the frame count; `colours` (when given) is its "DATA" chunk.
  std::string WriteLight(const std::string& name, int frames, const std::vector<uint32_t>* colours) {
    return Write(name, [frames, colours](RESOURCE& res) {
      if (res.BeginElement(FourCC("HEAD")) != 0 || !WriteVidFileHead(res, 0x80, 71, int16_t(frames), 8, 8) ||
          res.EndElement() != 0)
        return false;
      if (!colours) return true;
      if (res.BeginElement(FourCC("DATA")) != 0) return false;
      for (uint32_t c : *colours)
        if (!res.WriteInt32(int32_t(c))) return false;
      return res.EndElement() == 0;
    });
  }
  static VID_HEAD_RECORD Record(int frames) {
    VID_HEAD_RECORD r;
    r.noFrame[0] = frames;
    r.size[0] = 40.0f;
    r.size[1] = 30.5f;
    return r;
  }
};

TEST_F(VidLightTest, LoadsTheColourTableAndCountsItsBytes) {
  const int64_t before = LightTableBytes;
  const std::vector<uint32_t> colours = {0xFFFF8000u, 0x00000000u, 0x12345678u};
  auto v = LoadFile(WriteLight("lamp.vid", 3, &colours), Record(3));
  ASSERT_TRUE(v);
  auto* light = dynamic_cast<VID_LIGHT*>(v.get());
  ASSERT_TRUE(light);
  EXPECT_EQ(light->Layer, 7);
  EXPECT_EQ(light->FrameWidth, 40);
  EXPECT_EQ(light->FrameHeight, 30);
  EXPECT_FLOAT_EQ(light->FrameSize.y, 30.5f);
  EXPECT_EQ(light->LightColorBytes, 12);
  EXPECT_EQ(LightTableBytes, before + 12);
  EXPECT_EQ(light->GetFrameColour(0), 0xFFFF8000u);
  EXPECT_EQ(light->GetFrameColour(2), 0x12345678u);
  // Frames outside the table are black: nothing is read past it.
  EXPECT_EQ(light->GetFrameColour(3), 0u);
  EXPECT_EQ(light->GetFrameColour(-1), 0u);

  // A clone shares the table; destroying it leaves table and counter.
  std::unique_ptr<VID> clone(light->Clone());
  auto* copy = dynamic_cast<VID_LIGHT*>(clone.get());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->LightColors, light->LightColors);
  EXPECT_EQ(copy->Layer, 7);
  EXPECT_EQ(copy->noCadr, light->noCadr);
  EXPECT_EQ(copy->LoadFlags & VLF_OWNER, 0u);
  EXPECT_FALSE(light->IsAloneInRing());
  clone.reset();
  EXPECT_TRUE(light->IsAloneInRing());
  EXPECT_EQ(LightTableBytes, before + 12);
  EXPECT_EQ(light->GetFrameColour(0), 0xFFFF8000u);

  // The last type of the ring frees the table.
  v.reset();
  EXPECT_EQ(LightTableBytes, before);
}

TEST_F(VidLightTest, AMissingTableIsReportedAndLeavesAnEmptyLight) {
  const int64_t before = LightTableBytes;
  auto v = LoadFile(WriteLight("dark.vid", 2, nullptr), Record(2));
  ASSERT_TRUE(v) << "loading goes on";
  EXPECT_TRUE(log_.Contains("DATA")) << log_.Text();
  auto* light = dynamic_cast<VID_LIGHT*>(v.get());
  ASSERT_TRUE(light);
  EXPECT_EQ(light->LightColors, nullptr);
  EXPECT_EQ(light->GetFrameColour(0), 0u);
  EXPECT_EQ(LightTableBytes, before);

  const std::vector<uint32_t> none;
  auto empty = LoadFile(WriteLight("empty.vid", 1, &none), Record(1));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(log_.Contains("cadr")) << log_.Text();
  EXPECT_EQ(LightTableBytes, before);
}

TEST_F(VidLightTest, AFootprintGridStaysWithTheRingWhicheverTypeGoesFirst) {
  const std::vector<uint32_t> colours = {0xFFFFFFFFu};
  VID_HEAD_RECORD record = Record(1);
  record.property = P_BuildSizeToGridZ;
  auto v = LoadFile(WriteLight("post.vid", 1, &colours), record);
  ASSERT_TRUE(v);
  ASSERT_GT(v->GridPointCount, 0);
  const VECTOR3 first = v->GridPoints[0];
  std::unique_ptr<VID> clone(v->Clone());
  EXPECT_EQ(clone->GridPointCount, v->GridPointCount);
  // The original goes first; the clone keeps the grid and frees it last
  // (the leak check of the sanitizer build sees a grid left behind).
  v.reset();
  ASSERT_TRUE(clone->GridPoints);
  EXPECT_EQ(clone->GridPoints[0].x, first.x);
  EXPECT_EQ(clone->GridPoints[0].y, first.y);
}

TEST_F(VidLightTest, AHeadSizeBeyondAFrameSideIsHeldAtTheLargestSide) {
  const std::vector<uint32_t> colours = {0xFFFFFFFFu};
  struct Case {
    float width, height;
    int16_t frameWidth, frameHeight;
  } cases[] = {
      {4.7e21f, 393216.0f, 32767, 32767},
      {-50.0f, std::numeric_limits<float>::quiet_NaN(), 0, 0},
      {32767.5f, 12.9f, 32767, 12},
  };
  for (const Case& c : cases) {
    VID_HEAD_RECORD record = Record(1);
    record.size[0] = c.width;
    record.size[1] = c.height;
    auto v = LoadFile(WriteLight("big.vid", 1, &colours), record);
    if (!v) continue;  // a head may refuse the size itself
    auto* light = dynamic_cast<VID_LIGHT*>(v.get());
    ASSERT_TRUE(light);
    EXPECT_EQ(light->FrameWidth, c.frameWidth) << c.width;
    EXPECT_EQ(light->FrameHeight, c.frameHeight) << c.height;
  }
}

}  // namespace
