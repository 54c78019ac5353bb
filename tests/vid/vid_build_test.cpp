// vid-build run as a function: palette types from images (transparency,
// heights, reuse, link points, the palette), light and surface files (a
// "HEAD" alone, or frames from images in every surface format), the
// fast-load pair over a list of surface files, and the errors that leave no
// file behind.
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/world/vid_software.h"
#include "engine/world/vid_surface.h"
#include "tests/tools/tool_run.h"
#include "tests/vid/vid_fixture.h"
#include "tools/vid_build/vid_build_tool.h"

namespace gwtest {
namespace {

class VidBuildTest : public VidTest {
 protected:
  // Runs the tool; its standard output and error land in out_ and err_.
  int Run(std::vector<const char*> args) { return RunTool(RunVidBuild, "vid-build", std::move(args), out_, err_); }
  // An image file of ARGB pixels: a 32-bit TGA with its alpha, top row first.
  void Image(const char* name, const std::vector<uint32_t>& argb, int width, int height) {
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = char(width), tga[13] = char(width >> 8);
    tga[14] = char(height), tga[15] = char(height >> 8);
    tga[16] = 32;
    tga[17] = 0x28;
    for (uint32_t p : argb)
      for (int shift : {0, 8, 16, 24}) tga += char(p >> shift);
    dir_.Write(name, tga);
  }
  // The first element of a chunk of the file.
  std::vector<uint8_t> Element(const char* path, const char* type) {
    RESOURCE res;
    std::vector<uint8_t> bytes;
    if (res.OpenRead(path, FourCC("VID ")) != 0 || res.FindFirst(FourCC(type)) != RES_FOUND) return bytes;
    bytes.resize(size_t(res.GetElementSize()));
    EXPECT_EQ(res.Read(bytes.data(), int(bytes.size())), 0);
    return bytes;
  }
  static int Word(const std::vector<uint8_t>& b, size_t at) { return int16_t(b[at] | b[at + 1] << 8); }
  static uint32_t Long(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
  }

  std::string out_, err_;
};

TEST_F(VidBuildTest, Help) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.find("usage: vid-build"), std::string::npos);
  for (const char* option : {"--heights IMAGE", "--surface-format F", "--mesh-step N", "--alpha-bytes", "--fast-load"})
    EXPECT_NE(out_.find(option), std::string::npos) << option;
}

TEST_F(VidBuildTest, PaletteTypeFromImages) {
  const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu, clear = 0x00FFFFFFu;
  std::vector<uint32_t> picture(16 * 16, clear), grey(16 * 16, 0xFF000000u);
  picture[1 * 16 + 1] = red;   // cell (0, 0)
  picture[2 * 16 + 9] = blue;  // cell (0, 1) at height 3
  picture[10 * 16 + 3] = red;  // cell (1, 0) at height 0
  grey[2 * 16 + 9] = 0xFF030303u;
  grey[5 * 16 + 5] = 0xFF505050u;  // under a clear pixel: no height
  Image("pic.tga", picture, 16, 16);
  Image("grey.tga", grey, 16, 16);
  ASSERT_EQ(Run({"--frame", "pic.tga", "--heights", "grey.tga", "--link", "1,2.5,-3", "--reuse", "0",
                 "--frame-speed", "50", "out.vid"}),
            0)
      << err_;

  auto v = LoadFile("out.vid", [] {
    VID_HEAD_RECORD r;
    r.noFrame[0] = 2;
    r.property = P_BuildVidZToGridZ;
    return r;
  }());
  ASSERT_TRUE(v);
  VID_SOFTWARE* s = dynamic_cast<VID_SOFTWARE*>(v.get());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Format, VID_FORMAT_GRID | VID_FORMAT_HEIGHTS | VID_FORMAT_PALETTE);
  EXPECT_EQ(s->DefaultFrameSpeed, 50);
  EXPECT_EQ(s->FrameWidth, 16);
  EXPECT_EQ(s->GetFrameOffset(1), s->GetFrameOffset(0));
  ASSERT_TRUE(s->LinkDots);
  EXPECT_EQ(s->LinkDots[0], VECTOR3(1.0f, 2.5f, -3.0f));
  // Two colours: the palette holds them, in order.
  EXPECT_EQ(s->Palette[0], blue);
  EXPECT_EQ(s->Palette[1], red);
  ASSERT_EQ(s->GridPointCount, 6);
  EXPECT_EQ(s->GridPoints[0], VECTOR3(-8.0f, 0.0f, 0.0f));
  EXPECT_EQ(s->GridPoints[1], VECTOR3(-8.0f, -8.0f, 0.0f));
  EXPECT_EQ(s->GridPoints[2], VECTOR3(0.0f, -8.0f, 3.0f));
  EXPECT_EQ(s->GridFrameStart[1], 3);
}

TEST_F(VidBuildTest, ManyColoursTakeLevels) {
  std::vector<uint32_t> picture(20 * 20);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = 0xFF000000u | uint32_t(i * 0x000101);
  picture[0] = 0xFFFFFFFFu;
  Image("many.tga", picture, 20, 20);
  ASSERT_EQ(Run({"--frame", "many.tga", "many.vid"}), 0) << err_;
  std::vector<uint8_t> pal = Element("many.vid", "PAL ");
  ASSERT_EQ(pal.size(), 1024u);
  EXPECT_EQ(Long(pal, 4 * 255), 0xFFFFFFFFu);
  EXPECT_EQ(Long(pal, 4 * 0b11100000), 0xFFFF0000u);
  std::vector<uint8_t> data = Element("many.vid", "DATA");
  // n, no header records, first row 0, 20 rows, the first run: skip 0, count 20, white.
  EXPECT_EQ(Word(data, 8), 20);
  EXPECT_EQ(data[10], 0);
  EXPECT_EQ(data[11], 20);
  EXPECT_EQ(data[12], 255);
}

TEST_F(VidBuildTest, LightAndSurfaceFiles) {
  ASSERT_EQ(Run({"--light", "--colour", "FF8000", "--colour", "0000ff", "--size", "40x20", "lamp.vid"}), 0) << err_;
  std::vector<uint8_t> head = Element("lamp.vid", "HEAD");
  ASSERT_EQ(head.size(), 10u);
  EXPECT_EQ(Word(head, 0), 0x80);
  EXPECT_EQ(Word(head, 2), 71);
  EXPECT_EQ(Word(head, 4), 2);
  EXPECT_EQ(Word(head, 6), 40);
  EXPECT_EQ(Word(head, 8), 20);
  std::vector<uint8_t> data = Element("lamp.vid", "DATA");
  ASSERT_EQ(data.size(), 8u);
  EXPECT_EQ(Long(data, 0), 0xFFFF8000u);
  EXPECT_EQ(Long(data, 4), 0xFF0000FFu);

  ASSERT_EQ(Run({"--surface", "--frames", "3", "--size", "64x32", "--mesh", "2", "--fx", "5", "--format", "0x208",
                 "tree.vid"}),
            0)
      << err_;
  head = Element("tree.vid", "HEAD");
  ASSERT_EQ(head.size(), 34u);
  EXPECT_EQ(Word(head, 0), 0x248);
  EXPECT_EQ(Word(head, 4), 3);
  EXPECT_EQ(Word(head, 6), 64);
  EXPECT_EQ(Long(head, 10), 21u);
  EXPECT_EQ(Long(head, 14), 2u);
  EXPECT_EQ(Long(head, 18), 5u);
  EXPECT_EQ(Long(head, 22), 0u);
}

// Two 6 x 4 frames: the first red on its left half and clear on its right,
// the second blue; a grey height image rising to the right.
class SurfaceBuildToolTest : public VidBuildTest {
 protected:
  void SetUp() override {
    std::vector<uint32_t> red(24), blue(24, 0xFF0000FFu), grey(24);
    for (int i = 0; i < 24; ++i) {
      red[size_t(i)] = i % 6 < 3 ? 0xFFFF0000u : 0x00000000u;
      grey[size_t(i)] = 0xFF000000u | uint32_t(i % 6 * 10 * 0x010101);
    }
    Image("red.tga", red, 6, 4);
    Image("blue.tga", blue, 6, 4);
    Image("grey.tga", grey, 6, 4);
  }
  // The file as the sprite-type list loads it: a surface type, or null.
  VID_SURFACE* Surface(const char* path) {
    VID_HEAD_RECORD r;
    r.noFrame[0] = 3;
    loaded_ = LoadFile(path, r);
    return dynamic_cast<VID_SURFACE*>(loaded_.get());
  }
  std::unique_ptr<VID> loaded_;
};

TEST_F(SurfaceBuildToolTest, WholeTypeFromImages) {
  ASSERT_EQ(Run({"--surface", "--surface-format", "P8", "--frame", "red.tga", "--heights", "grey.tga", "--mesh-step",
                 "2", "--link", "1,2.5,-3", "--frame", "blue.tga", "--reuse", "0", "--alpha-bytes", "--frame-speed",
                 "90", "--mesh", "1", "--fx", "2", "--format", "0x1", "out.vid"}),
            0)
      << err_;
  VID_SURFACE* v = Surface("out.vid");
  ASSERT_TRUE(v) << log_.Text();
  EXPECT_EQ(v->Format, 0x40 | 0x8 | 0x4 | 0x200 | 0x2000 | 0x1);
  EXPECT_EQ(v->SurfaceFormat, 41);
  EXPECT_EQ(v->MeshMode, 1);
  EXPECT_EQ(v->FxMode, 2);
  EXPECT_EQ(v->DefaultFrameSpeed, 90);
  EXPECT_EQ(v->FrameWidth, 6);
  EXPECT_EQ(v->FrameHeight, 4);
  ASSERT_EQ(v->noCadr, 3);
  EXPECT_EQ(v->Frames[2].DataOffset, v->Frames[0].DataOffset) << "the third frame repeats the first";
  EXPECT_NE(v->Frames[1].DataOffset, v->Frames[0].DataOffset);
  ASSERT_TRUE(v->LinkDots);
  EXPECT_EQ(v->LinkDots[0], VECTOR3(1.0f, 2.5f, -3.0f));
  EXPECT_EQ(v->LinkDots[1], VECTOR3(0.0f, 0.0f, 0.0f)) << "a frame without --link gets 0,0,0";
  // Samples at x 0, 2, 4, 5 and y 0, 2, 3; two triangles per cell. Only
  // the frame with a height image has a mesh.
  EXPECT_EQ(v->Frames[0].SampleCount, 4 * 3);
  EXPECT_EQ(v->Frames[0].IndexCount, 3 * 2 * 6);
  EXPECT_EQ(v->Frames[1].SampleCount, 0);
  // Pixel (2, 1) from the frame's centre (3, 2) is (-1, -1): grey 20.
  uint32_t colour = 0;
  EXPECT_EQ(v->GetZAt(0, -1, -1, &colour), 20);
  EXPECT_EQ(colour, 0xFFFF0000u);
  // The palette holds the frames' two colours.
  ASSERT_TRUE(v->BasePalette);
  std::vector<uint32_t> palette(256);
  std::memcpy(palette.data(), v->BasePalette, 1024);
  EXPECT_EQ(std::count(palette.begin(), palette.end(), 0xFFFF0000u), 1);
  EXPECT_EQ(std::count(palette.begin(), palette.end(), 0xFF0000FFu), 1);
}

TEST_F(SurfaceBuildToolTest, EveryFormat) {
  struct Case {
    const char* name;
    int number;
    bool heightBytes;  // block formats take the mesh from a height image, not its bytes
  };
  for (const Case& c : {Case{"A8R8G8B8", 21, true}, Case{"R8G8B8", 20, true}, Case{"A1R5G5B5", 25, true},
                        Case{"R5G6B5", 23, true}, Case{"P8", 41, true}, Case{"DXT1", int(D3DFMT_DXT1), false},
                        Case{"DXT3", int(D3DFMT_DXT3), false}, Case{"DXT5", int(D3DFMT_DXT5), false}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run({"--surface", "--surface-format", c.name, "--frame", "red.tga", "--heights", "grey.tga",
                   "--mesh-step", "4", "--frame", "blue.tga", "--reuse", "1", "f.vid"}),
              0)
        << err_;
    VID_SURFACE* v = Surface("f.vid");
    ASSERT_TRUE(v) << log_.Text();
    EXPECT_EQ(v->SurfaceFormat, c.number);
    EXPECT_EQ(v->HasZ(), c.heightBytes);
    EXPECT_EQ(v->IsPaletted(), c.number == 41);
    ASSERT_EQ(v->noCadr, 3);
    EXPECT_EQ(v->Frames[0].SampleCount, 3 * 2);  // x 0, 4, 5; y 0, 3
    EXPECT_EQ(v->Frames[1].Width, 6);
    EXPECT_EQ(v->Frames[2].DataOffset, v->Frames[1].DataOffset);
  }
  EXPECT_EQ(log_.Count("!!!ERROR"), 0) << log_.Text();
}

TEST_F(SurfaceBuildToolTest, FastLoadPairOverTheListedTypes) {
  ASSERT_EQ(Run({"--surface", "--frame", "red.tga", "--frame", "blue.tga", "one.vid"}), 0) << err_;
  ASSERT_EQ(Run({"--surface", "--surface-format", "P8", "--frame", "blue.tga", "--link", "4,5,6", "two.vid"}), 0)
      << err_;
  ASSERT_EQ(Run({"--fast-load", "one.vid", "two.vid"}), 1) << "no vid folder to write the pair into";
  EXPECT_NE(err_.find("vid-build: "), std::string::npos);
  dir_.Write("vid/keep", "");
  ASSERT_EQ(Run({"--fast-load", "one.vid", "two.vid"}), 0) << err_;
  EXPECT_TRUE(dir_.Exists("vid/fast_load.vid"));
  EXPECT_TRUE(dir_.Exists("vid/fast_load_data.vid"));
  // Each HEAD now names its entry in the pair.
  for (const char* file : {"one.vid", "two.vid"}) EXPECT_NE(Long(Element(file, "HEAD"), 22), 0u) << file;

  ASSERT_TRUE(map_.GetFastLoadPair().Map());
  VID_SURFACE* v = Surface("two.vid");
  ASSERT_TRUE(v) << log_.Text();
  EXPECT_TRUE(v->LoadFlags & FastLoad);
  ASSERT_TRUE(v->LinkDots);
  EXPECT_EQ(v->LinkDots[0], VECTOR3(4.0f, 5.0f, 6.0f));
  EXPECT_EQ(v->Frames[0].Width, 6);
}

TEST_F(SurfaceBuildToolTest, RefusedSurfaceCommandsLeaveNoFile) {
  const std::vector<std::vector<const char*>> cases = {
      {"--surface", "--surface-format", "X4R4G4B4", "--frame", "red.tga", "bad.vid"},
      {"--surface", "--surface-format", "21", "--frame", "red.tga", "bad.vid"},  // a number: a HEAD only
      {"--surface", "--frame", "red.tga", "--mesh-step", "4", "bad.vid"},       // no height image
      {"--surface", "--frame", "red.tga", "--heights", "grey.tga", "--mesh-step", "0", "bad.vid"},
      {"--surface", "--frame", "red.tga", "--reuse", "0", "--link", "1,2,3", "bad.vid"},
      {"--surface", "--surface-format", "DXT1", "--alpha-bytes", "--frame", "red.tga", "bad.vid"},
      {"--surface", "--frame", "red.tga", "--heights", "blue_missing.tga", "bad.vid"},
      {"--surface", "--frame", "red.tga", "bad.vid", "more.vid"},
      {"--alpha-bytes", "--frame", "red.tga", "bad.vid"},                       // a palette type
      {"--surface", "--mesh-step", "4", "bad.vid"},                             // a HEAD only
      {"--fast-load"},
      {"--fast-load", "bad.vid"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    EXPECT_EQ(Run(args), 1);
    EXPECT_NE(err_.find("vid-build: "), std::string::npos);
    EXPECT_FALSE(dir_.Exists("bad.vid"));
  }
}

TEST_F(VidBuildTest, ErrorsLeaveNoFile) {
  std::vector<uint32_t> picture(4, 0xFF102030u);
  Image("small.tga", picture, 2, 2);
  const std::vector<std::vector<const char*>> cases = {
      {"bad.vid"},                                        // no frames
      {"--reuse", "0", "bad.vid"},                        // nothing to reuse
      {"--frame", "small.tga", "--reuse", "1", "bad.vid"},  // not an earlier frame
      {"--frame", "missing.png", "bad.vid"},
      {"--frame", "small.tga", "--heights", "grey.png", "bad.vid"},
      {"--frame", "small.tga", "--link", "1,2", "bad.vid"},
      {"--light", "bad.vid"},
      {"--colour", "12345", "--light", "bad.vid"},
      {"--bogus", "x", "bad.vid"},
      {"--frame", "small.tga"},
      {"--frame"},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args), 1) << args.front();
    EXPECT_NE(err_.find("vid-build: "), std::string::npos);
    EXPECT_FALSE(dir_.Exists("bad.vid")) << args.front();
  }
}

}  // namespace
}  // namespace gwtest
