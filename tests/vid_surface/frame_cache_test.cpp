// The frame-texture cache: the ring of frames with textures, eviction by
// idle time and memory with the frame stamp stepped, resident types, and the
// texture class's out-of-memory eviction through the ring.
#include <gtest/gtest.h>

#include "engine/foundation/edition.h"
#include "tests/vid_surface/surface_fixture.h"

namespace {

using surfacetest::Picture;
using surfacetest::SurfaceTest;

class FrameCacheTest : public SurfaceTest {
 protected:
  // A type of `frames` frames of side x side A8R8G8B8 pixels (each frame
  // repeats frame 0's data, so the file stays small).
  VID_SURFACE* Type(const std::string& name, int frames, int side = 8) {
    SURFACE_VID_SOURCE vid;
    SURFACE_FRAME_SOURCE first;
    first.width = first.height = side;
    first.stored = {0, 0};  // every pixel skipped
    vid.frames.push_back(first);
    for (int f = 1; f < frames; ++f) {
      SURFACE_FRAME_SOURCE again;
      again.repeatOf = 0;
      vid.frames.push_back(again);
    }
    Write(name, vid);
    return Load(name);
  }
  void At(uint32_t ms) { map_.SetFrameTime(ms); }
  // Pretends that other frame textures take this many bytes.
  void Pretend(int64_t bytes) {
    FrameTextureBytes += bytes - pretended_;
    pretended_ = bytes;
  }
  void TearDown() override {
    Pretend(0);
    SetEdition(Edition::First);
    SurfaceTest::TearDown();
  }
  int64_t pretended_ = 0;
};

TEST_F(FrameCacheTest, RingKeepsTheMostRecentlyUsedFrameFirst) {
  VID_SURFACE* v = Type("r.vid", 3);
  CADR_DATA* f = v->Frames;
  f[0].GetTexture(v, 0);
  f[1].GetTexture(v, 0);
  f[2].GetTexture(v, 0);
  EXPECT_EQ(FrameRingHead, &f[2]);
  EXPECT_EQ(FrameRingHead->RingPrev, &f[0]);
  f[0].GetTexture(v, 0);  // used again: to the front
  EXPECT_EQ(FrameRingHead, &f[0]);
  EXPECT_EQ(FrameRingHead->RingPrev, &f[1]);
  EXPECT_EQ(FrameBytes(), 3 * 8 * 8 * 4);
  f[0].Unload();  // the head leaves: its successor becomes the head
  EXPECT_EQ(FrameRingHead, &f[2]);
  EXPECT_FALSE(f[0].IsInRing());
  EXPECT_EQ(FrameBytes(), 2 * 8 * 8 * 4);
  f[1].Unload();
  f[2].Unload();  // the last one leaves: the ring is empty
  EXPECT_EQ(FrameRingHead, nullptr);
  EXPECT_EQ(FrameBytes(), 0);
}

struct IdleCase {
  const char* name;
  int64_t bytes;        // of other frame textures
  uint32_t idleMs;      // since frame 0 was last drawn
  bool later;           // the later edition
  bool evicted;
};

class IdleEvictionTest : public FrameCacheTest, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(IdleEvictionTest, FrameIdleForAWhileGoesBeforeANewTexture) {
  const IdleCase& c = GetParam();
  SetEdition(c.later ? Edition::Later : Edition::First);
  VID_SURFACE* v = Type("i.vid", 2);
  At(1000);
  v->Frames[0].GetTexture(v, 0);
  Pretend(c.bytes);
  At(1000 + c.idleMs);
  v->Frames[1].GetTexture(v, 0);  // a new texture is made: eviction runs first
  EXPECT_EQ(v->Frames[0].Texture == nullptr, c.evicted);
  EXPECT_NE(v->Frames[1].Texture, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Timeline, IdleEvictionTest,
    ::testing::Values(IdleCase{"UsedWithinFiveSecondsStaysWhateverTheMemory", 500000000, 5000, false, false},
                      IdleCase{"SixSecondsIdleGoesAt70MB", 70000000, 6000, false, true},
                      IdleCase{"SixSecondsIdleStaysAt60MB", 60000000, 6000, false, false},
                      IdleCase{"TwentySecondsIdleStaysAt60MB", 60000000, 20000, false, false},
                      IdleCase{"PastTwentySecondsGoesAt60MB", 60000000, 20001, false, true},
                      IdleCase{"LaterEditionKeepsAt70MBWithLittleTextureMemory", 70000000, 6000, true, false},
                      IdleCase{"LaterEditionEvictsAbove90MB", 91000000, 6000, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameEviction, LaterEditionThresholdFollowsTheTextureMemory) {
  const uint32_t mb = 1u << 20;
  SetEdition(Edition::First);
  EXPECT_EQ(FrameEvictionBytes(2048 * mb), 64000000);
  SetEdition(Edition::Later);
  EXPECT_EQ(FrameEvictionBytes(255 * mb), 90000000);
  EXPECT_EQ(FrameEvictionBytes(256 * mb), 128000000);
  EXPECT_EQ(FrameEvictionBytes(383 * mb), 128000000);
  EXPECT_EQ(FrameEvictionBytes(384 * mb), 192000000);
  EXPECT_EQ(FrameEvictionBytes(1023 * mb), 192000000);
  EXPECT_EQ(FrameEvictionBytes(1024 * mb), 256000000);
  SetEdition(Edition::First);
}

// The clock wraps: the idle time is the unsigned difference of the stamps.
TEST_F(FrameCacheTest, IdleTimeSurvivesTheStampWrapping) {
  VID_SURFACE* v = Type("w.vid", 2);
  At(0xFFFFF000u);
  v->Frames[0].GetTexture(v, 0);
  At(0xFFFFF000u + 21000u);
  v->Frames[1].GetTexture(v, 0);
  EXPECT_EQ(v->Frames[0].Texture, nullptr);
}

TEST_F(FrameCacheTest, ResidentTypeNeverEntersTheRing) {
  VID_SURFACE* v = Type("res.vid", 2);
  v->SurfaceFlags |= SF_RESIDENT;
  At(1000);
  v->Frames[0].GetTexture(v, 0);
  EXPECT_EQ(FrameRingHead, nullptr);
  Pretend(500000000);
  At(100000);
  v->Frames[1].GetTexture(v, 0);
  EXPECT_NE(v->Frames[0].Texture, nullptr);
  v->UnloadFrames();  // a resident type keeps its frames on a device release too
  EXPECT_NE(v->Frames[0].Texture, nullptr);
  v->SurfaceFlags &= ~SF_RESIDENT;
  v->UnloadFrames();
  EXPECT_EQ(v->Frames[0].Texture, nullptr);
  EXPECT_EQ(FrameBytes(), pretended_);
}

// Texture creation that meets "out of video memory" frees at least a
// million bytes of frames from the back of the ring before each retry.
TEST_F(FrameCacheTest, OutOfVideoMemoryEvictsAMillionBytesPerRetry) {
  VID_SURFACE* v = Type("oom.vid", 8, 256);  // 262,144 bytes per frame
  for (int f = 0; f < 6; ++f) v->Frames[f].GetTexture(v, 0);
  ASSERT_EQ(FrameBytes(), 6 * 262144);
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateTexture, D3DERR_OUTOFVIDEOMEMORY, 1);
  v->Frames[6].GetTexture(v, 0);
  ASSERT_NE(v->Frames[6].Texture, nullptr);
  for (int f = 0; f < 4; ++f) EXPECT_EQ(v->Frames[f].Texture, nullptr) << f;  // the four oldest
  EXPECT_NE(v->Frames[4].Texture, nullptr);
  EXPECT_EQ(FrameBytes(), 3 * 262144);

  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateTexture, D3DERR_OUTOFVIDEOMEMORY, 3);
  v->Frames[7].GetTexture(v, 0);  // the ring empties and the creation fails
  EXPECT_EQ(v->Frames[7].Texture, nullptr);
  EXPECT_EQ(FrameRingHead, nullptr);
  EXPECT_TRUE(log_.Contains("texture")) << log_.Text();
}

// Sharing types: one ring of types, one frame array; the last type of the
// ring frees it.
TEST_F(FrameCacheTest, CloneSharesFramesUntilTheLastTypeGoes) {
  VID_SURFACE* v = Type("s.vid", 2);
  v->Frames[0].GetTexture(v, 0);
  VID* clone = v->Clone();
  auto* c = static_cast<VID_SURFACE*>(clone);
  EXPECT_EQ(c->Frames, v->Frames);
  EXPECT_EQ(c->FrameData, v->FrameData);
  EXPECT_FALSE(c->LoadFlags & VLF_OWNER);
  EXPECT_EQ(v->NextSharer, clone);
  EXPECT_NE(c->Frames[0].Texture, nullptr) << "the source's loaded frames stay";
  c->Frames[1].GetTexture(c, 0);
  types_.clear();  // the first type goes: the clone keeps the frames
  ASSERT_TRUE(c->IsAloneInRing());
  EXPECT_NE(c->Frames[1].Texture, nullptr);
  delete clone;  // the last type unloads them
  EXPECT_EQ(FrameRingHead, nullptr);
  EXPECT_EQ(FrameBytes(), 0);
}

TEST_F(FrameCacheTest, CopyPropertiesSharesFramesAndTakesHeadValues) {
  VID_SURFACE* source = Type("a.vid", 2);
  source->MaxHp = 70;
  source->NoDir = 2;
  source->Property = P_Crush;
  source->NWeapon = 3;
  source->ArmyPalette = new COLOR[256];
  source->ArmyPalette[7] = COLOR(0xFF123456u);
  VID_SURFACE* target = Type("b.vid", 1);
  target->NWeapon = 5;
  target->CopyProperties(source);
  EXPECT_EQ(target->CopiedFrom, source);
  EXPECT_EQ(target->Frames, source->Frames);
  EXPECT_EQ(target->noCadr, 2);
  EXPECT_EQ(target->MaxHp, 70);
  EXPECT_EQ(target->NoDir, 2);
  EXPECT_EQ(target->Property, P_Crush);
  EXPECT_EQ(target->NWeapon, 5);
  ASSERT_NE(target->ArmyPalette, nullptr);
  EXPECT_NE(target->ArmyPalette, source->ArmyPalette);
  EXPECT_EQ(target->ArmyPalette[7].GetARGB(), 0xFF123456u);
}

TEST_F(FrameCacheTest, FreeReleasesWithoutTouchingCountersOrRing) {
  VID_SURFACE* v = Type("f.vid", 1);
  CADR_DATA& frame = v->Frames[0];
  frame.GetTexture(v, 0);
  ASSERT_NE(frame.Texture, nullptr);
  frame.Unlink();
  const int64_t bytes = FrameTextureBytes;
  frame.Free();
  EXPECT_EQ(frame.Texture, nullptr);
  EXPECT_EQ(FrameTextureBytes, bytes);
  FrameTextureBytes -= 8 * 8 * 4;
}

// A type that shares another's frames and then loads its own file takes
// nothing of the ring with it: both types end with their own frames.
TEST_F(FrameCacheTest, SharingTypeLoadingItsOwnFileLeavesTheRing) {
  VID_SURFACE* first = Type("one.vid", 2);
  first->Frames[0].GetTexture(first, 0);
  std::unique_ptr<VID> clone(first->Clone());
  auto* c = static_cast<VID_SURFACE*>(clone.get());
  Type("two.vid", 3, 4);
  types_.pop_back();  // only the file is wanted
  RESOURCE r;
  ASSERT_EQ(r.OpenRead("two.vid", FourCC("VID ")), 0);
  ASSERT_EQ(r.FindFirst(FourCC("HEAD")), RES_FOUND);
  r.Skip(10);
  c->SetFileHead(0x40, 71, 3, 4, 4);
  c->Load(r);
  EXPECT_TRUE(c->IsAloneInRing());
  EXPECT_TRUE(first->IsAloneInRing());
  EXPECT_NE(c->Frames, first->Frames);
  EXPECT_EQ(c->Frames[2].Width, 4);
  EXPECT_NE(first->Frames[0].Texture, nullptr);
  clone.reset();
  EXPECT_EQ(first->Frames[1].Width, 8);
}

TEST_F(FrameCacheTest, PreloadMakesEveryTextureAndDeviceReleaseUnloadsThem) {
  VID_SURFACE* v = Type("p.vid", 3);
  v->Preload();
  for (int f = 0; f < 3; ++f) EXPECT_NE(v->Frames[f].Texture, nullptr) << f;
  EXPECT_EQ(FrameBytes(), 3 * 8 * 8 * 4);
  v->ReleaseDeviceObjects();
  EXPECT_EQ(FrameRingHead, nullptr);
  EXPECT_EQ(FrameBytes(), 0);
  v->RestoreDeviceObjects();  // frames come back on demand only
  EXPECT_EQ(v->Frames[0].Texture, nullptr);
}

}  // namespace
