// Palette sprite types loaded from ".vid" files made by the writer (and a
// few by hand): frames and their reuse, link points, the palette, the grid
// points rasterised from the frames, copies and the frame-memory counter,
// and the class that a file's format word chooses.
#include <cstdio>

#include "engine/world/vid_software.h"
#include "tests/vid/vid_fixture.h"

namespace gwtest {
namespace {

// A frame of the given size with no pixels.
PALETTE_FRAME Blank(int width, int height) {
  PALETTE_FRAME f;
  f.width = width;
  f.height = height;
  f.index.assign(size_t(width) * size_t(height), -1);
  f.z.assign(f.index.size(), 0);
  return f;
}

void Put(PALETTE_FRAME& f, int x, int y, int index, int z = 0) {
  f.index[size_t(y) * size_t(f.width) + size_t(x)] = int16_t(index);
  f.z[size_t(y) * size_t(f.width) + size_t(x)] = z;
}

PALETTE_FRAME Reuse(int frame) {
  PALETTE_FRAME f;
  f.reuse = frame;
  return f;
}

PALETTE_VID Paletted(int width, int height, uint16_t extraFormat = 0) {
  PALETTE_VID v;
  v.head.format = uint16_t(VID_FORMAT_GRID | VID_FORMAT_PALETTE | extraFormat);
  v.head.width = int16_t(width);
  v.head.height = int16_t(height);
  for (int i = 0; i < 256; ++i) v.palette[i] = 0xFF000000u | uint32_t(i * 0x010203);
  return v;
}

// A record whose frames are all in animation 0, one view.
VID_HEAD_RECORD Frames(int frames, uint32_t property = 0) {
  VID_HEAD_RECORD r;
  r.noFrame[0] = frames;
  r.property = property;
  return r;
}

VID_SOFTWARE* Software(const std::unique_ptr<VID>& v) { return dynamic_cast<VID_SOFTWARE*>(v.get()); }

int ChunkSize(const std::string& path, const char* type) {
  RESOURCE res;
  if (res.OpenRead(path.c_str(), FourCC("VID ")) != 0 || res.FindFirst(FourCC(type)) != RES_FOUND) return -1;
  return res.GetChunkSize();
}

class PaletteVidTest : public VidTest {
 protected:
  PaletteVidTest() { start_ = VidMemoryBytes; }
  ~PaletteVidTest() override { EXPECT_EQ(VidMemoryBytes, start_) << "frame memory left counted"; }
  int start_ = 0;
};

TEST_F(PaletteVidTest, FramesReuseAndLinkPoints) {
  PALETTE_VID vid = Paletted(16, 16);
  PALETTE_FRAME a = Blank(16, 16), c = Blank(16, 16);
  Put(a, 2, 3, 7);
  Put(c, 5, 5, 9);
  c.hasLink = true;
  c.link[0] = 4.0f, c.link[1] = 5.0f, c.link[2] = 6.0f;
  PALETTE_FRAME b = Reuse(0);
  b.hasLink = true;
  b.link[0] = 1.0f, b.link[1] = -2.0f, b.link[2] = 3.0f;
  vid.frames = {a, b, c};
  std::string path = WritePalette("three.vid", vid);

  auto v = LoadFile(path, Frames(3));
  ASSERT_TRUE(v);
  VID_SOFTWARE* s = Software(v);
  ASSERT_TRUE(s) << "a palette format makes a palette type";
  EXPECT_GT(s->GetFrameOffset(0), 0);
  EXPECT_EQ(s->GetFrameOffset(1), s->GetFrameOffset(0));
  EXPECT_GT(s->GetFrameOffset(2), s->GetFrameOffset(0));
  ASSERT_TRUE(s->LinkDots);
  EXPECT_EQ(s->LinkDots[0], VECTOR3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(s->LinkDots[1], VECTOR3(1.0f, -2.0f, 3.0f)) << "a reused frame still has its own link point";
  EXPECT_EQ(s->LinkDots[2], VECTOR3(4.0f, 5.0f, 6.0f));
  EXPECT_EQ(s->Palette[9], vid.palette[9]);
  EXPECT_EQ(s->LoadedPalette[255], vid.palette[255]);
  EXPECT_EQ(s->FrameBytes, ChunkSize(path, "DATA") + 2 * 1024);
  EXPECT_EQ(VidMemoryBytes, start_ + s->FrameBytes);
  EXPECT_EQ(s->Layer, 0);
  EXPECT_FALSE(s->IsHidden());
  // The frame's data in the mapping: no header records, first row 3.
  const uint8_t* frame = s->MappedFile + s->GetFrameOffset(0);
  EXPECT_EQ(frame[0] | frame[1] << 8, 0);
  EXPECT_EQ(frame[2] | frame[3] << 8, 3);
  EXPECT_EQ(log_.Count("!!!ERROR"), 0) << log_.Text();
}

// A reused frame must name an earlier frame; one that names itself, a later
// frame or a negative number is reported and has no data.
TEST_F(PaletteVidTest, ReusedFrameMustBeEarlier) {
  PALETTE_VID vid = Paletted(16, 16);
  PALETTE_FRAME a = Blank(16, 16);
  Put(a, 1, 1, 1);
  vid.frames = {a, Reuse(1), Reuse(3), a, Reuse(0)};
  PALETTE_FRAME negative = Reuse(0);
  negative.reuse = 0xFFFF;  // stored as the int16 -1
  vid.frames.push_back(negative);
  auto v = LoadFile(WritePalette("reuse.vid", vid), Frames(6, P_BuildVidZToGridZ));
  ASSERT_TRUE(v);
  VID_SOFTWARE* s = Software(v);
  EXPECT_EQ(s->GetFrameOffset(1), -1);
  EXPECT_EQ(s->GetFrameOffset(2), -1);
  EXPECT_GT(s->GetFrameOffset(3), s->GetFrameOffset(0));
  EXPECT_EQ(s->GetFrameOffset(4), s->GetFrameOffset(0));
  EXPECT_EQ(s->GetFrameOffset(5), -1);
  EXPECT_EQ(log_.Count("reused frame"), 3);
  // Frames without data add no grid points.
  ASSERT_TRUE(s->GridFrameStart);
  EXPECT_EQ(s->GridPointCount, 3);
  EXPECT_EQ(s->GridFrameStart[1], 1);
  EXPECT_EQ(s->GridFrameStart[3], 1);
  EXPECT_EQ(s->GridFrameStart[5], 3);
}

TEST_F(PaletteVidTest, NoFrameDataHidesTheType) {
  PALETTE_VID vid = Paletted(16, 16, 0x100);
  PALETTE_FRAME a = Blank(16, 16);
  Put(a, 1, 1, 1);
  vid.frames = {a};
  auto v = LoadFile(WritePalette("hidden.vid", vid), Frames(1, P_BuildVidZToGridZ));
  ASSERT_TRUE(v);
  VID_SOFTWARE* s = Software(v);
  EXPECT_TRUE(s->IsHidden());
  EXPECT_EQ(s->MappedFile, nullptr);
  EXPECT_EQ(s->FrameOffsets, nullptr);
  EXPECT_EQ(s->FilePalette, nullptr);
  EXPECT_EQ(s->Palette[9], 0u);
  EXPECT_EQ(s->GridPointCount, 0);
  EXPECT_EQ(s->FrameBytes, 0);
  EXPECT_EQ(VidMemoryBytes, start_);
}

// Heights: a pixel at row y with height z falls on the cell of row
// (y + z) / 8; the larger height of a cell wins; pixels whose y + z leave 0
// to 2047 add nothing; points come out from the bottom row of cells upward.
TEST_F(PaletteVidTest, HeightsRasterisedIntoGridPoints) {
  PALETTE_VID vid = Paletted(16, 16, VID_FORMAT_HEIGHTS);
  PALETTE_FRAME a = Blank(16, 16);
  Put(a, 1, 1, 4, 0);     // cell (0, 0), height 0
  Put(a, 9, 2, 4, 3);     // cell (0, 1), height 3
  Put(a, 10, 1, 4, 5);    // cell (0, 1), height 5: kept
  Put(a, 3, 10, 4, 0);    // cell (1, 0)
  Put(a, 12, 12, 4, -20);  // y + z = -8: left out
  Put(a, 13, 13, 4, 2100);  // y + z = 2113: left out
  vid.frames = {a, Reuse(0)};
  auto v = LoadFile(WritePalette("heights.vid", vid), Frames(2, P_BuildVidZToGridZ));
  ASSERT_TRUE(v);
  VID_SOFTWARE* s = Software(v);
  ASSERT_EQ(s->GridPointCount, 6);
  ASSERT_TRUE(s->GridFrameStart);
  EXPECT_EQ(s->GridFrameStart[0], 0);
  EXPECT_EQ(s->GridFrameStart[1], 3);
  const VECTOR3 want[] = {{-8.0f, 0.0f, 0.0f}, {-8.0f, -8.0f, 0.0f}, {0.0f, -8.0f, 5.0f}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s->GridPoints[i], want[i % 3]) << i;
  EXPECT_EQ(s->GridMinX, -8.0f);
  EXPECT_EQ(s->GridMaxX, 0.0f);
  EXPECT_EQ(s->GridMinY, -8.0f);
  EXPECT_EQ(s->GridMaxY, 0.0f);
}

TEST_F(PaletteVidTest, GridPointsNeedThePropertyAndBothFormatBits) {
  PALETTE_FRAME a = Blank(16, 16);
  Put(a, 1, 9, 4);
  struct Case {
    uint32_t property;
    uint16_t format;
    int points;
  } cases[] = {
      {P_BuildVidZToGridZ, VID_FORMAT_GRID | VID_FORMAT_PALETTE, 1},
      {0, VID_FORMAT_GRID | VID_FORMAT_PALETTE, 0},
      {P_BuildVidZToGridZ, VID_FORMAT_PALETTE, 0},
      {P_BuildVidZToGridZ, VID_FORMAT_GRID, 0},
  };
  for (const Case& c : cases) {
    PALETTE_VID vid = Paletted(16, 16);
    vid.head.format = c.format;
    vid.frames = {a};
    auto v = LoadFile(WritePalette("flat.vid", vid), Frames(1, c.property));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->GridPointCount, c.points) << c.format;
    if (c.points) {
      EXPECT_EQ(v->GridPoints[0], VECTOR3(-8.0f, 0.0f, 0.0f)) << "without heights a cell is at 0";
    }
  }
}

// Frames claiming more than 2048 pixels: the cell table is read to its own
// end only.
TEST_F(PaletteVidTest, LargeFrameSizeStopsAtTheCellTable) {
  PALETTE_VID vid = Paletted(4000, 30000);
  PALETTE_FRAME a = Blank(8, 8);
  Put(a, 0, 0, 1);
  vid.frames = {a};
  auto v = LoadFile(WritePalette("large.vid", vid), Frames(1, P_BuildVidZToGridZ));
  ASSERT_TRUE(v);
  ASSERT_EQ(v->GridPointCount, 1);
  EXPECT_EQ(v->GridPoints[0], VECTOR3(-2000.0f, -15000.0f, 0.0f));
}

// Frame data written by hand: rows that run past the end of the file, a
// negative count of header records, a frame size beyond its element.
TEST_F(PaletteVidTest, BadRunsAreReportedAndAddNothing) {
  struct Case {
    std::vector<uint8_t> data;
    int32_t size;  // the frame's stated size
    const char* report;
  } cases[] = {
      // 100 rows claimed; one run of 5 pixels, then the file ends.
      {{0, 0, 0, 0, 100, 0, 0, 5, 1, 1, 1}, 11, "frame data"},
      // A run of 200 pixels with 3 bytes left.
      {{0, 0, 2, 0, 1, 0, 4, 200, 1, 2, 3}, 11, "frame data"},
      // -1 header records.
      {{0xFF, 0xFF, 0, 0, 1, 0, 0, 0}, 8, "frame data"},
      // A size beyond the element.
      {{0, 0, 0, 0, 0, 0}, 400, "frame size"},
  };
  for (const Case& c : cases) {
    std::string path = Write("bad.vid", [&c](RESOURCE& res) {
      bool ok = res.BeginElement(FourCC("HEAD")) == 0 && WriteVidFileHead(res, 0x9, 71, 2, 16, 16) &&
                res.EndElement() == 0 && res.BeginElement(FourCC("PAL ")) == 0;
      for (int i = 0; i < 256; ++i) ok = ok && res.WriteUInt32(0xFF000000u);
      ok = ok && res.EndElement() == 0;
      // Frame 0 is good: one pixel at (0, 0).
      const uint8_t good[] = {0, 0, 0, 0, 1, 0, 0, 1, 7, 0, 0};
      ok = ok && res.BeginElement(FourCC("DATA")) == 0 && res.WriteInt32(sizeof good) &&
           res.Write(good, sizeof good) == 0 && res.EndElement() == 0;
      ok = ok && res.BeginElement(FourCC("DATA")) == 0 && res.WriteInt32(c.size) &&
           res.Write(c.data.data(), int(c.data.size())) == 0 && res.EndElement() == 0;
      return ok;
    });
    const int before = log_.Count(c.report);
    auto v = LoadFile(path, Frames(2, P_BuildVidZToGridZ));
    ASSERT_TRUE(v);
    EXPECT_EQ(log_.Count(c.report), before + 1) << c.report;
    EXPECT_EQ(v->GridPointCount, 1) << "only the good frame adds its point";
  }
}

TEST_F(PaletteVidTest, CopiesShareFramesAndOwnTheirPoints) {
  PALETTE_VID vid = Paletted(16, 16, VID_FORMAT_HEIGHTS);
  PALETTE_FRAME a = Blank(16, 16);
  Put(a, 1, 1, 4, 2);
  a.hasLink = true;
  a.link[2] = 9.0f;
  vid.frames = {a};
  auto v = LoadFile(WritePalette("copy.vid", vid), Frames(1, P_BuildVidZToGridZ));
  ASSERT_TRUE(v);
  VID_SOFTWARE* s = Software(v);
  const int held = s->FrameBytes;
  ASSERT_GT(held, 0);
  EXPECT_EQ(VidMemoryBytes, start_ + held);

  std::unique_ptr<VID> copy(v->Clone());
  VID_SOFTWARE* c = dynamic_cast<VID_SOFTWARE*>(copy.get());
  ASSERT_TRUE(c);
  EXPECT_EQ(VidMemoryBytes, start_ + held) << "a copy holds no frame memory of its own";
  EXPECT_EQ(s->NextSharer, c);
  EXPECT_EQ(c->NextSharer, s);
  EXPECT_FALSE(c->LoadFlags & VLF_OWNER);
  EXPECT_EQ(c->MappedFile, s->MappedFile);
  EXPECT_EQ(c->FrameOffsets, s->FrameOffsets);
  EXPECT_EQ(c->LinkDots, s->LinkDots);
  EXPECT_EQ(c->Palette[4], s->Palette[4]);
  EXPECT_EQ(c->FrameWidth, 16);
  ASSERT_EQ(c->GridPointCount, 1);
  EXPECT_NE(c->GridPoints, s->GridPoints);
  EXPECT_NE(c->GridFrameStart, s->GridFrameStart);
  EXPECT_EQ(c->GridPoints[0], s->GridPoints[0]);

  v.reset();
  EXPECT_EQ(VidMemoryBytes, start_ + held) << "the copy still holds the frames";
  EXPECT_TRUE(c->IsAloneInRing());
  EXPECT_EQ(c->GridPoints[0], VECTOR3(-8.0f, -8.0f, 2.0f));
  EXPECT_EQ(c->LinkDots[0].z, 9.0f);
  EXPECT_GT(c->MappedFile[c->GetFrameOffset(0) + 4], 0) << "the mapping stays while the copy lives";
  copy.reset();
  EXPECT_EQ(VidMemoryBytes, start_);
}

TEST_F(PaletteVidTest, MissingChunksAndMapping) {
  PALETTE_FRAME a = Blank(16, 16);
  Put(a, 1, 1, 4);
  {
    // No "PAL ": the palette stays empty; the walk past it finds no frames.
    std::string path = Write("nopal.vid", [](RESOURCE& res) {
      return res.BeginElement(FourCC("HEAD")) == 0 && WriteVidFileHead(res, 0x9, 71, 1, 16, 16) &&
             res.EndElement() == 0;
    });
    auto v = LoadFile(path, Frames(1));
    ASSERT_TRUE(v);
    EXPECT_EQ(log_.Count("PAL "), 1);
    EXPECT_EQ(log_.Count("DATA"), 1);
    EXPECT_EQ(Software(v)->FrameOffsets, nullptr);
    EXPECT_EQ(Software(v)->FrameBytes, 0);
  }
  {
    // The file is gone by the time it is mapped: hidden, no frames.
    PALETTE_VID vid = Paletted(16, 16);
    vid.frames = {a};
    std::string path = WritePalette("gone.vid", vid);
    RESOURCE file;
    ASSERT_EQ(file.OpenRead(path.c_str(), FourCC("VID ")), 0);
    std::remove(path.c_str());
    STRING_STREAM list;
    Frames(1).Write(list);
    std::unique_ptr<VID> v(LoadVidType(file, list, 1, "gone"));
    ASSERT_TRUE(v);
    EXPECT_EQ(log_.Count("file mapping"), 1);
    EXPECT_TRUE(v->IsHidden());
    EXPECT_EQ(Software(v)->FrameOffsets, nullptr);
  }
}

VID* MadeSurface() {
  VID* v = new VID;
  v->Name = "made by the surface class";
  return v;
}

TEST_F(PaletteVidTest, ClassFromTheFormatWord) {
  auto head = [this](uint16_t format) {
    return Write("kind.vid", [format](RESOURCE& res) {
      return res.BeginElement(FourCC("HEAD")) == 0 && WriteVidFileHead(res, format, 71, 1, 16, 16) &&
             res.EndElement() == 0;
    });
  };
  // Without a maker for the surface and light classes their files are refused.
  const VidMaker surface = SurfaceVidMaker, light = LightVidMaker;
  SurfaceVidMaker = nullptr;
  LightVidMaker = nullptr;
  EXPECT_FALSE(LoadFile(head(0x40), Frames(1)));
  EXPECT_FALSE(LoadFile(head(0xC0), Frames(1)));
  EXPECT_FALSE(LoadFile(head(0x80), Frames(1)));
  EXPECT_EQ(log_.Count("no surface sprite-type class"), 2);
  EXPECT_EQ(log_.Count("no light sprite-type class"), 1);
  SurfaceVidMaker = MadeSurface;
  auto v = LoadFile(head(0xC0), Frames(1));
  ASSERT_TRUE(v);
  EXPECT_STREQ(v->Name.c_str(), "test") << "the loader names the type the surface class made";
  EXPECT_EQ(v->Format, 0xC0);
  EXPECT_EQ(Software(v), nullptr);
  SurfaceVidMaker = surface;
  LightVidMaker = light;

  EXPECT_TRUE(Software(LoadFile(head(0x0), Frames(1))));
  EXPECT_TRUE(Software(LoadFile(head(0x9), Frames(1))));

  // "HEAD" must come first; a head record the type refuses refuses the file.
  std::string dataFirst = Write("datafirst.vid", [](RESOURCE& res) {
    return res.BeginElement(FourCC("DATA")) == 0 && res.WriteInt32(0) && res.EndElement() == 0 &&
           res.BeginElement(FourCC("HEAD")) == 0 && WriteVidFileHead(res, 0x9, 71, 1, 16, 16) &&
           res.EndElement() == 0;
  });
  EXPECT_FALSE(LoadFile(dataFirst, Frames(1)));
  EXPECT_EQ(log_.Count("Load() not HEAD"), 1);
  VID_HEAD_RECORD noDir = Frames(1);
  noDir.noDir = 0;
  EXPECT_FALSE(LoadFile(head(0x9), noDir));
  EXPECT_EQ(log_.Count("NoDir == 0"), 1);
  std::string shortHead = Write("short.vid", [](RESOURCE& res) {
    return res.BeginElement(FourCC("HEAD")) == 0 && res.WriteUInt16(0x9) && res.EndElement() == 0;
  });
  EXPECT_FALSE(LoadFile(shortHead, Frames(1)));
}

// The five values and the head record reach the type: its layer, frame
// tables and number-dependent rules are those of a list entry.
TEST_F(PaletteVidTest, LoadedAsTheListLoadsIt) {
  PALETTE_VID vid = Paletted(32, 24);
  vid.head.defaultFrameSpeed = 40;
  PALETTE_FRAME a = Blank(32, 24);
  Put(a, 1, 1, 4);
  vid.frames = {a, Reuse(0), Reuse(0), Reuse(1)};
  VID_HEAD_RECORD r;
  r.noDir = 2;
  r.noFrame[0] = 1;
  r.noFrame[3] = 1;
  auto v = LoadFile(WritePalette("list.vid", vid), r, 0);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->Number, 0);
  EXPECT_TRUE(v->IsOnePhase());
  EXPECT_EQ(v->noCadr, 4);
  EXPECT_EQ(v->FrameSize, VECTOR2(32.0f, 24.0f));
  EXPECT_EQ(v->FrameSpeed[0], 40);
  EXPECT_EQ(v->AnimFirstFrame[3], 2);
  EXPECT_EQ(v->Layer, 0);
}

}  // namespace
}  // namespace gwtest
