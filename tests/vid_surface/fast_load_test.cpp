// The fast-load pair: written over a set of types, then read by loading the
// same ".vid" files again with the pair mapped; stamps, old HEADs, damaged
// entries and a rewrite while the old pair is mapped.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/foundation/file_utils.h"
#include "engine/world/fast_load.h"
#include "tests/vid_surface/surface_fixture.h"

namespace {

using surfacetest::Picture;
using surfacetest::PicturePalette;
using surfacetest::SurfaceTest;

struct Written {
  std::string file;
  uint32_t property = 0;
  int gridPoints = 0;  // given to the type before the pair is written
};

class FastLoadTest : public SurfaceTest {
 protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    dir_.Write("vid/keep", "");
  }

  // A paletted type with link points, alpha and height bytes, a mesh and a
  // repeated frame.
  SURFACE_VID_SOURCE Paletted() {
    SURFACE_VID_SOURCE vid;
    vid.format = 0x8 | 0x200 | 0x2000 | 0x4;
    vid.surfaceFormat = int32_t(D3DFMT_P8);
    vid.palette = PicturePalette();
    vid.frameWidth = vid.frameHeight = 12;
    SURFACE_FRAME_SOURCE a = Picture(10, 9), b = Picture(5, 7), again;
    a.link[0] = 3.0f;
    b.link[2] = 8.0f;
    a.samples = {PackHeightSample(0, 0, 4.0f), PackHeightSample(9, 0, 12.0f), PackHeightSample(0, 8, 1.0f)};
    a.indices = {0, 1, 2};
    again.repeatOf = 1;
    vid.frames = {a, b, again};
    return vid;
  }
  SURFACE_VID_SOURCE Plain(D3DFORMAT format, int frames) {
    SURFACE_VID_SOURCE vid;
    vid.surfaceFormat = int32_t(format);
    for (int f = 0; f < frames; ++f) vid.frames.push_back(Picture(8 + 4 * f, 8));
    return vid;
  }

  // Loads each file from its own data, gives grid points where asked, writes
  // the pair and returns the types.
  std::vector<VID_SURFACE*> LoadAndWrite(const std::vector<Written>& files) {
    std::vector<VID_SURFACE*> loaded;
    std::vector<VID*> all;
    int number = 10;
    for (const Written& w : files) {
      VID_SURFACE* v = Load(w.file, number++, w.property);
      if (w.gridPoints) {
        v->GridPointCount = w.gridPoints;
        v->GridPoints = new VECTOR3[size_t(w.gridPoints)];
        for (int i = 0; i < w.gridPoints; ++i) v->GridPoints[i] = VECTOR3(float(i), float(-i), 2.5f);
        v->GridFrameStart = new int[size_t(v->noCadr)];
        for (int f = 0; f < v->noCadr; ++f) v->GridFrameStart[f] = f * 2;
        v->GridMinX = -1.0f;
        v->GridMaxY = 7.0f;
      }
      loaded.push_back(v);
      all.push_back(v);
    }
    EXPECT_TRUE(WriteFastLoadPair(all)) << log_.Text();
    return loaded;
  }

  bool MapPair() { return map_.GetFastLoadPair().Map(); }

  // The frame's pixels as decoded.
  std::vector<uint32_t> Decoded(VID_SURFACE* v, int f) {
    v->Frames[f].GetTexture(v, 0);
    std::vector<uint32_t> p = TexturePixels(v->Frames[f]);
    v->Frames[f].Unload();
    return p;
  }

  void ExpectSameRecords(VID_SURFACE* slow, VID_SURFACE* fast) {
    ASSERT_EQ(slow->noCadr, fast->noCadr);
    for (int f = 0; f < slow->noCadr; ++f) {
      const CADR_DATA& a = slow->Frames[f];
      const CADR_DATA& b = fast->Frames[f];
      EXPECT_EQ(a.IndexCount, b.IndexCount) << f;
      EXPECT_EQ(a.SampleCount, b.SampleCount) << f;
      EXPECT_EQ(a.Width, b.Width) << f;
      EXPECT_EQ(a.Height, b.Height) << f;
      EXPECT_EQ(a.Left, b.Left) << f;
      EXPECT_EQ(a.Top, b.Top) << f;
      EXPECT_EQ(a.HeightMin, b.HeightMin) << f;
      EXPECT_EQ(a.HeightMax, b.HeightMax) << f;
      EXPECT_EQ(Decoded(slow, f), Decoded(fast, f)) << f;
      if (a.IndexCount) {
        EXPECT_EQ(std::memcmp(slow->FrameData + a.DataOffset, fast->FrameData + b.DataOffset,
                              size_t(a.IndexCount) * 2 + size_t(a.SampleCount) * 4),
                  0);
      }
    }
    if (slow->IsPaletted()) {
      ASSERT_NE(fast->BasePalette, nullptr);
      EXPECT_EQ(std::memcmp(slow->BasePalette, fast->BasePalette, 1024), 0);
    }
    if (slow->IsFormat200()) {
      ASSERT_NE(fast->LinkDots, nullptr);
      for (int f = 0; f < slow->noCadr; ++f) {
        EXPECT_EQ(slow->LinkDots[f].x, fast->LinkDots[f].x) << f;
        EXPECT_EQ(slow->LinkDots[f].z, fast->LinkDots[f].z) << f;
      }
    }
  }
};

TEST_F(FastLoadTest, RoundTripGivesTheSameTypes) {
  Write("pal.vid", Paletted());
  Write("plain.vid", Plain(D3DFMT_A8R8G8B8, 2));
  Write("dxt.vid", Plain(D3DFMT_DXT1, 2));
  SURFACE_VID_SOURCE gridded = Paletted();
  Write("grid.vid", gridded);     // P_BuildVidZToGridZ with points
  Write("nogrid.vid", gridded);   // and without
  const std::vector<Written> files = {{"pal.vid"},
                                      {"plain.vid"},
                                      {"dxt.vid"},
                                      {"grid.vid", P_BuildVidZToGridZ, 5},
                                      {"nogrid.vid", P_BuildVidZToGridZ, 0}};
  std::vector<VID_SURFACE*> slow = LoadAndWrite(files);
  ASSERT_TRUE(MapPair());
  const std::string logBefore = log_.Text();
  int number = 100;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].file);
    VID_SURFACE* fast = Load(files[i].file, number++, files[i].property);
    EXPECT_TRUE(fast->LoadFlags & FastLoad);
    EXPECT_EQ(fast->FrameData, map_.GetFastLoadData()->data);
    EXPECT_EQ(fast->Format & (0x2000 | 0x4), 0) << "the data file holds colour bytes only";
    ExpectSameRecords(slow[i], fast);
    EXPECT_EQ(fast->GridPointCount, files[i].gridPoints);
  }
  VID_SURFACE* grid = static_cast<VID_SURFACE*>(types_[types_.size() - 2].get());
  ASSERT_EQ(grid->GridPointCount, 5);
  EXPECT_EQ(grid->GridPoints[4].y, -4.0f);
  EXPECT_EQ(grid->GridFrameStart[2], 4);
  EXPECT_EQ(grid->GridMinX, -1.0f);
  EXPECT_EQ(grid->GridMaxY, 7.0f);
  EXPECT_TRUE(log_.Contains("fast load file pal.vid"));
  EXPECT_EQ(log_.Text().find("!!!ERROR", logBefore.size()), std::string::npos) << log_.Text();
}

TEST_F(FastLoadTest, ChangedStampLoadsFromTheVid) {
  Write("a.vid", Paletted());
  LoadAndWrite({{"a.vid"}});
  ASSERT_TRUE(MapPair());
  // Another run writes its own pair: the HEAD's stamp no longer matches the
  // one mapped.
  std::string entry = dir_.Read("vid/fast_load.vid");
  entry[0] ^= 0x55;
  map_.GetFastLoadPair().Release();
  dir_.Write("vid/fast_load.vid", entry);
  ASSERT_TRUE(MapPair());
  VID_SURFACE* v = Load("a.vid", 50);
  EXPECT_FALSE(v->LoadFlags & FastLoad);
  EXPECT_EQ(v->Format & 0x2004, 0x2004);
  EXPECT_NE(v->FrameData, map_.GetFastLoadData()->data);
  EXPECT_EQ(v->Frames[1].Width, 5);
}

TEST_F(FastLoadTest, WriterKeepsTheVidFileTimesAndSkipsOldHeads) {
  Write("full.vid", Plain(D3DFMT_R5G6B5, 1));
  SURFACE_VID_SOURCE old = Plain(D3DFMT_R5G6B5, 1);
  old.headBytes = 22;
  Write("old.vid", old);
  FILETIME c{}, a{}, w{};
  FILETIME past{};
  past.dwHighDateTime = 0x01D00000;
  ASSERT_EQ(SetFileTimes("full.vid", nullptr, &past, &past), 0);
  const std::string oldBytes = dir_.Read("old.vid");
  LoadAndWrite({{"full.vid"}, {"old.vid"}});
  ASSERT_EQ(GetFileTimes("full.vid", &c, &a, &w), 0);
  EXPECT_EQ(w.dwHighDateTime, past.dwHighDateTime);
  EXPECT_EQ(w.dwLowDateTime, past.dwLowDateTime);
  EXPECT_EQ(dir_.Read("old.vid"), oldBytes);
  EXPECT_FALSE(log_.Contains("fast load file old.vid"));
}

// The entry offset a HEAD holds, and the counts at it, are checked: a bad
// entry loads the type from its own file.
TEST_F(FastLoadTest, BadEntryOffsetLoadsFromTheVid) {
  Write("a.vid", Plain(D3DFMT_A8R8G8B8, 2));
  LoadAndWrite({{"a.vid"}});
  size_t at = 0;
  {
    RESOURCE r;
    ASSERT_EQ(r.OpenRead("a.vid", FourCC("VID ")), 0);
    ASSERT_EQ(r.FindFirst(FourCC("HEAD")), RES_FOUND);
    at = size_t(r.Tell()) + SURFACE_HEAD_FAST_OFFSET;
  }
  std::string vid = dir_.Read("a.vid");
  for (int32_t bad : {1 << 30, -8, 3}) {
    std::memcpy(&vid[at], &bad, 4);
    dir_.Write("a.vid", vid);
    ASSERT_TRUE(MapPair());
    VID_SURFACE* v = Load("a.vid", 60);
    EXPECT_FALSE(v->LoadFlags & FastLoad) << bad;
    EXPECT_EQ(v->Frames[1].Width, 12) << bad;
    map_.GetFastLoadPair().Release();
  }
  EXPECT_EQ(log_.Count("fast load entry"), 3) << log_.Text();
}

// The pair is written under temporary names and renamed: a type that was
// fast-loaded from the old pair still reads its frames afterwards.
TEST_F(FastLoadTest, RewritingWhileMappedKeepsTheOldMappingIntact) {
  Write("a.vid", Paletted());
  std::vector<VID_SURFACE*> slow = LoadAndWrite({{"a.vid"}});
  ASSERT_TRUE(MapPair());
  VID_SURFACE* fast = Load("a.vid", 70);
  ASSERT_TRUE(fast->LoadFlags & FastLoad);
  const std::vector<uint32_t> before = Decoded(fast, 0);
  ASSERT_TRUE(WriteFastLoadPair({slow[0]}));
  EXPECT_EQ(Decoded(fast, 0), before);
  EXPECT_FALSE(dir_.Exists("vid/fast_load.vid.tmp"));
  VID_SURFACE* again = Load("a.vid", 71);
  EXPECT_FALSE(again->LoadFlags & FastLoad) << "the HEAD carries the new stamp, the old pair is mapped";
}

// A type without frames has no frame 0 to locate its blocks from.
TEST_F(FastLoadTest, TypeWithoutFramesLoadsFromItsFile) {
  Write("a.vid", Plain(D3DFMT_A8R8G8B8, 1));
  LoadAndWrite({{"a.vid"}});
  ASSERT_TRUE(MapPair());
  RESOURCE r;
  ASSERT_EQ(r.OpenRead("a.vid", FourCC("VID ")), 0);
  ASSERT_EQ(r.FindFirst(FourCC("HEAD")), RES_FOUND);
  r.Skip(10);
  VID_SURFACE v;
  v.SetFileHead(0x40, 71, 0, 8, 8);
  v.Load(r);
  EXPECT_FALSE(v.LoadFlags & FastLoad);
  EXPECT_EQ(v.Frames, nullptr);
}

TEST_F(FastLoadTest, PairIsMappedOnlyWhenBothFilesExist) {
  EXPECT_FALSE(MapPair());
  dir_.Write("vid/fast_load.vid", std::string(16, 'x'));
  EXPECT_FALSE(MapPair());
  dir_.Write("vid/fast_load_data.vid", std::string(16, 'y'));
  EXPECT_TRUE(MapPair());
  ASSERT_NE(map_.GetFastLoadHead(), nullptr);
  map_.GetFastLoadPair().ReleaseHead();
  EXPECT_EQ(map_.GetFastLoadHead(), nullptr);
  EXPECT_NE(map_.GetFastLoadData(), nullptr);
}

}  // namespace

namespace {

// The start-up's "createfastload" over the map's table of types.
TEST_F(FastLoadTest, MapWritesThePairOverItsTable) {
  Write("a.vid", Paletted());
  Write("b.vid", Plain(D3DFMT_R5G6B5, 2));
  for (const char* file : {"a.vid", "b.vid"}) {
    VID_SURFACE* v = Load(file, file[0] == 'a' ? 3 : 4);
    types_.back().release();
    map_.SetVid(v->Number, v);
  }
  ASSERT_TRUE(map_.CreateFastLoad());
  map_.DeleteAllVids();
  ASSERT_TRUE(MapPair());
  EXPECT_TRUE(Load("a.vid")->LoadFlags & FastLoad);
  EXPECT_TRUE(Load("b.vid")->LoadFlags & FastLoad);
}

}  // namespace

namespace {

// Grid points of a fast-loaded type lie in the data file's mapping: sharing
// another type's data lets go of them without freeing them; a type's own
// points are freed.
TEST_F(FastLoadTest, SharingLetsGoOfGridPointsByWhereTheyLive) {
  Write("g.vid", Paletted());
  std::vector<VID_SURFACE*> slow = LoadAndWrite({{"g.vid", P_BuildVidZToGridZ, 3}});
  ASSERT_TRUE(MapPair());
  VID_SURFACE* fast = Load("g.vid", 90, P_BuildVidZToGridZ);
  ASSERT_TRUE(fast->LoadFlags & FastLoad);
  ASSERT_EQ(fast->GridPointCount, 3);
  fast->ShareData(slow[0]);  // must not free the mapping's bytes
  EXPECT_EQ(fast->GridPoints, slow[0]->GridPoints);
  EXPECT_FALSE(fast->LoadFlags & FastLoad);

  map_.GetFastLoadPair().Release();  // nothing points into it any more
  VID_SURFACE* own = Load("g.vid", 91);
  ASSERT_FALSE(own->LoadFlags & FastLoad);
  own->GridPointCount = 2;
  own->GridPoints = new VECTOR3[2];
  own->GridFrameStart = new int[3];
  own->ShareData(slow[0]);  // frees its own (the leak checker would see them otherwise)
  EXPECT_EQ(own->GridPoints, slow[0]->GridPoints);
}

}  // namespace
