// Loading surface types: the HEAD forms, "PAL ", "CADR" elements with link
// points, the skipped field and repeated frames; image types with numbered
// files and glyph sheets; height and size queries of stored frames.
#include <gtest/gtest.h>

#include "engine/foundation/stream.h"
#include "platform/gfx/image_file.h"
#include "tools/vid_build/vid_writer.h"
#include "tests/vid_surface/surface_fixture.h"

namespace {

using surfacetest::Picture;
using surfacetest::PicturePalette;
using surfacetest::SurfaceTest;

// Three frames cover the cases of a "CADR" element: a has a mesh and a link point, b has only a
// link point, and the third repeats the first.
TEST_F(SurfaceTest, CadrElementsGiveTheFrameRecords) {
  SURFACE_VID_SOURCE vid;
  vid.format = 0x200 | 0x800;  // link points, skipped field
  vid.frameWidth = 20;
  vid.frameHeight = 12;
  vid.meshMode = 2;
  vid.fxMode = 3;
  SURFACE_FRAME_SOURCE a = Picture(6, 4);
  a.left = 3;
  a.top = 5;
  a.link[0] = 1.5f;
  a.link[2] = -4.0f;
  // Three samples and three indices make a single triangle, the smallest mesh with something to
  // count.
  a.samples = {PackHeightSample(0, 0, 1.0f), PackHeightSample(5, 0, 2.0f), PackHeightSample(0, 3, 3.0f)};
  a.indices = {0, 1, 2};
  SURFACE_FRAME_SOURCE b = Picture(2, 2);
  b.link[1] = 9.0f;
  SURFACE_FRAME_SOURCE again;
  again.repeatOf = 0;
  vid.frames = {a, b, again};
  Write("c.vid", vid);
  VID_SURFACE* v = Load("c.vid");
  ASSERT_TRUE(v && v->Frames);
  // 21 is the value of D3DFMT_A8R8G8B8; the test did not set a surface format.
  EXPECT_EQ(v->SurfaceFormat, 21);
  EXPECT_EQ(v->MeshMode, 2);
  EXPECT_EQ(v->FxMode, 3);
  const CADR_DATA* f = v->Frames;
  EXPECT_EQ(f[0].IndexCount, 3);
  EXPECT_EQ(f[0].SampleCount, 3);
  EXPECT_EQ(f[0].Width, 6);
  EXPECT_EQ(f[0].Height, 4);
  EXPECT_EQ(f[0].Left, 3);
  EXPECT_EQ(f[0].Top, 5);
  EXPECT_EQ(f[1].Width, 2);
  EXPECT_EQ(f[2].Width, 6) << "frame 2 repeats frame 0";
  EXPECT_EQ(f[2].DataOffset, f[0].DataOffset);
  // Link points are stored per frame: entry 0 comes from a and entry 1 from b.
  ASSERT_NE(v->LinkDots, nullptr);
  EXPECT_EQ(v->LinkDots[0].x, 1.5f);
  EXPECT_EQ(v->LinkDots[0].z, -4.0f);
  EXPECT_EQ(v->LinkDots[1].y, 9.0f);
  // The frame data starts right after the record: the first index is 0, the
  // pixel stream ends where GetFrameDataSize says.
  EXPECT_EQ(v->FrameData[f[0].DataOffset], 0);
  const std::vector<uint8_t> stream = EncodeSurfacePixels(vid, a);
  // The size counts the pixel stream alone, although the frame's indices come first in its data.
  EXPECT_EQ(v->GetFrameDataSize(0), int(stream.size()));
  EXPECT_FALSE(log_.Contains("!!!ERROR")) << log_.Text();
}

// A repeat element may only name a frame read before it.
TEST_F(SurfaceTest, RepeatOfALaterOrMissingFrameIsRefused) {
  // The repeat sits at index 1, so 1 names the frame itself, 2 a later one and 99 one that does
  // not exist.
  for (int bad : {1, 2, 99, -1}) {
    SURFACE_VID_SOURCE vid;
    SURFACE_FRAME_SOURCE again;
    again.repeatOf = bad;
    vid.frames = {Picture(4, 4), again, Picture(4, 4)};
    vid.frames[1].repeatOf = bad;
    Write("r.vid", vid);
    VID_SURFACE* v = Load("r.vid");
    // A refused repeat leaves its frame empty, but the load goes on: frame 2 still gets its 4 x 4
    // picture.
    EXPECT_EQ(v->Frames[1].Width, 0) << bad;
    EXPECT_EQ(v->Frames[1].Height, 0) << bad;
    EXPECT_EQ(v->Frames[2].Width, 4) << bad;
  }
  EXPECT_EQ(log_.Count("CADR"), 3) << log_.Text();  // -1 cannot be written as a repeat: a picture
}

TEST_F(SurfaceTest, OldHeadReportsOnceAndLoadsFromItsFile) {
  // The 18-byte HEAD ends before the fx mode, so FxMode stays 0 there; the 22-byte one includes it
  // and gives 4.
  for (int headBytes : {18, 22}) {
    SURFACE_VID_SOURCE vid;
    vid.headBytes = headBytes;
    vid.fxMode = 4;
    vid.frames = {Picture(4, 4)};
    Write("old.vid", vid);
    VID_SURFACE* v = Load("old.vid");
    EXPECT_EQ(v->FxMode, headBytes > 18 ? 4 : 0);
    EXPECT_EQ(v->Frames[0].Width, 4);
  }
  // Two old files were loaded, so one report each makes two.
  EXPECT_EQ(log_.Count("old format vid. Can't create fastLoad"), 2);
  SURFACE_VID_SOURCE full;
  full.frames = {Picture(4, 4)};
  Write("full.vid", full);
  Load("full.vid");
  EXPECT_EQ(log_.Count("old format vid. Can't create fastLoad"), 2) << "a full HEAD loads silently";
}

TEST_F(SurfaceTest, SurfaceFormatZeroLeavesTheTypeWithoutFrames) {
  SURFACE_VID_SOURCE vid;
  // The file still holds a frame; format 0 alone must keep the type from allocating anything for
  // it.
  vid.surfaceFormat = 0;
  vid.frames = {Picture(4, 4)};
  Write("z.vid", vid);
  VID_SURFACE* v = Load("z.vid");
  EXPECT_EQ(v->Frames, nullptr);
  EXPECT_EQ(v->FrameData, nullptr);
}

TEST_F(SurfaceTest, PalettedTypeWithoutPaletteEndsTheLoad) {
  SURFACE_VID_SOURCE vid;
  vid.surfaceFormat = int32_t(D3DFMT_P8);
  vid.frames = {Picture(4, 4)};
  Write("np.vid", vid);  // written without 0x8: no "PAL "
  RESOURCE r;
  ASSERT_EQ(r.OpenRead("np.vid", FourCC("VID ")), 0);
  ASSERT_EQ(r.FindFirst(FourCC("HEAD")), RES_FOUND);
  r.Skip(10);
  VID_SURFACE v;
  // The head is set by hand because it must disagree with the file: 0x48 includes 0x8, which
  // announces a palette the file does not have.
  v.SetFileHead(0x48, 71, 1, 4, 4);
  v.Load(r);
  EXPECT_TRUE(log_.Contains("PAL ")) << log_.Text();
  EXPECT_EQ(v.BasePalette, nullptr);
  // The frame array exists, but the load ended before any "CADR" element filled it.
  EXPECT_EQ(v.Frames[0].Height, 0);
}

TEST_F(SurfaceTest, HeightAndColourOfAStoredPixel) {
  SURFACE_VID_SOURCE vid;
  vid.format = 0x4 | 0x2000;
  vid.frameWidth = 8;
  vid.frameHeight = 8;
  SURFACE_FRAME_SOURCE f = Picture(4, 4);
  f.left = 2;
  f.top = 2;
  f.heights.assign(16, 0);
  // Only the pixel in row 1, column 2 has a height, so 777 can come from nowhere else. Picture
  // leaves its corners transparent, but this pixel is coloured and therefore stored.
  f.heights[1 * 4 + 2] = 777;
  vid.frames = {f};
  Write("h.vid", vid);
  VID_SURFACE* v = Load("h.vid");
  uint32_t colour = 0;
  // Pixel (2, 1) of the image is at (4, 3) of the frame, (0, -1) from its centre.
  EXPECT_EQ(v->GetZAt(0, 0, -1, &colour), 777);
  EXPECT_EQ(colour, f.argb[1 * 4 + 2]);
  // (-4, -4) from the centre (4, 4) is frame pixel (0, 0), while the image starts at (2, 2). The
  // next check, (-2, -2), lands on image pixel (0, 0), an empty corner.
  EXPECT_EQ(v->GetZAt(0, -4, -4), -1);  // outside the image
  EXPECT_EQ(v->GetZAt(0, -2, -2), -1);  // a transparent corner: not stored
  // There is no frame 5 in a type of one frame.
  EXPECT_EQ(v->GetZAt(5, 0, 0), -1);
}

TEST_F(SurfaceTest, WindTypeComputesItsFirstFramesHeightRange) {
  SURFACE_VID_SOURCE vid;
  SURFACE_FRAME_SOURCE f = Picture(4, 4);
  f.samples = {PackHeightSample(0, 0, 7.0f), PackHeightSample(3, 3, 2.0f)};
  vid.frames = {f, f};
  Write("w.vid", vid);
  // P_Wind makes the load work out the range of frame 0 from its samples, 7 and 2. Frame 1 has the
  // same samples and stays unset, as does frame 0 of the same file loaded without the property.
  VID_SURFACE* v = Load("w.vid", 1, P_Wind);
  EXPECT_EQ(v->Frames[0].HeightMax, 7.0f);
  EXPECT_EQ(v->Frames[0].HeightMin, 2.0f);
  EXPECT_EQ(v->Frames[1].HeightMin, CADR_Z_UNSET);
  EXPECT_EQ(Load("w.vid")->Frames[0].HeightMin, CADR_Z_UNSET);
}

// ---- image types -----------------------------------------------------------------

class ImageTypeTest : public SurfaceTest {
 protected:
  void Png(const std::string& name, int w, int h, uint32_t colour) {
    std::vector<uint32_t> px(size_t(w) * h, colour);
    dir_.Write(name, plat::gfx::EncodePng(px.data(), w, h));
  }
  // Makes a type from an image file; the head supplies its number, name and sprite class. types_
  // owns the result, so the returned pointer is good until TearDown.
  VID_SURFACE* Image(const std::string& file, int spriteClass = B_SPRITE) {
    VID head;
    head.Number = 7;
    head.Name = "image";
    head.SpriteClass = spriteClass;
    types_.emplace_back(VID_SURFACE::CreateFromImage(&head, nullptr, STRING(file.c_str())));
    return static_cast<VID_SURFACE*>(types_.back().get());
  }
};

TEST_F(ImageTypeTest, NumberedFilesMakeOneFrameEach) {
  Png("tree_0.png", 6, 5, 0xFF00FF00u);
  Png("tree_1.png", 3, 2, 0xFFFF0000u);
  // No underscore before the digit: this name does not start a numbered series and gives a type of
  // one frame.
  Png("tree0.png", 4, 4, 0xFF0000FFu);
  VID_SURFACE* trees = Image("tree_0.png");
  EXPECT_EQ(trees->noCadr, 2);
  EXPECT_EQ(trees->Format & 0x41, 0x41);
  EXPECT_TRUE(trees->HasImageFrames());
  EXPECT_EQ(trees->FrameWidth, 6);
  EXPECT_EQ(trees->FrameHeight, 5);
  EXPECT_EQ(trees->Number, 7);
  EXPECT_EQ(Image("tree0.png")->noCadr, 1);

  // Frame 1 comes from tree_1.png and takes its size.
  CADR_DATA& second = trees->Frames[1];
  // Until its file is read, frame 1 has a height of 1; the first GetTexture loads the image and
  // sets the real size, 3 x 2.
  EXPECT_EQ(second.Height, 1);
  second.GetTexture(trees, 0);
  ASSERT_NE(second.Texture, nullptr) << log_.Text();
  EXPECT_EQ(second.Width, 3);
  EXPECT_EQ(second.Height, 2);
  EXPECT_EQ(TexturePixels(second).at(0), 0xFFFF0000u);
  // A frame whose texture was just fetched goes to the head of the ring.
  EXPECT_EQ(FrameRingHead, &second);
}

TEST_F(ImageTypeTest, GlyphSheetMakes256Frames) {
  Png("font.png", 512, 512, 0xFF000000u);
  VID_SURFACE* sheet = Image("font.png", B_TEXT);
  // 512 pixels divide into 16 x 16 cells of 32 pixels; a frame is one pixel less than its cell
  // each way.
  EXPECT_EQ(sheet->noCadr, 256);
  EXPECT_EQ(sheet->FrameWidth, 31);
  EXPECT_EQ(sheet->FrameHeight, 31);
  EXPECT_EQ(sheet->FrameSize.x, 31.0f);
  sheet->Frames[0].GetTexture(sheet, 0);
  EXPECT_EQ(sheet->Frames[0].Width, 31);
  EXPECT_EQ(sheet->Frames[0].Height, 31);
}

TEST_F(ImageTypeTest, ImageWithAlphaSetsTheTranslucencyBit) {
  std::vector<uint32_t> grey(16, 0xFF808080u);
  dir_.Write("opaque.bmp", plat::gfx::EncodeBmp(grey.data(), 4, 4, false));
  VID_SURFACE* opaque = Image("opaque.bmp");
  EXPECT_NE(opaque->SurfaceFormat, int(D3DFMT_A8R8G8B8));
  EXPECT_EQ(opaque->Format & 0x2, 0);
  std::vector<uint32_t> px(16, 0x80FF0000u);
  // A TGA keeps its alpha channel.
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = 4;
  tga[14] = 4;
  tga[16] = 32;
  tga[17] = 8 | 0x20;
  // On a little-endian machine the bytes of an ARGB value lie in memory as blue, green, red,
  // alpha, the order a TGA stores.
  for (uint32_t p : px) tga.append(reinterpret_cast<const char*>(&p), 4);
  dir_.Write("glass.tga", tga);
  VID_SURFACE* glass = Image("glass.tga");
  EXPECT_EQ(glass->SurfaceFormat, int(D3DFMT_A8R8G8B8));
  EXPECT_EQ(glass->Format & 0x2, 0x2);
}

// The head record comes from the list stream; a type no taller than it is
// deep gets mesh mode 1.
TEST_F(ImageTypeTest, MeshModeFollowsTheHeadRecordsSize) {
  Png("flat.png", 4, 4, 0xFF808080u);
  // The depth is 16, so 40 is taller and gives mode 0, 10 is lower and gives mode 1, and the equal
  // 16 counts as mode 1 too.
  for (float z : {40.0f, 16.0f, 10.0f}) {
    VID_HEAD_RECORD record;
    record.size[1] = 16;
    record.size[2] = z;
    STRING_STREAM list;
    ASSERT_TRUE(record.Write(list));
    // With no head passed in, the size has to come from the record just written to the list
    // stream.
    std::unique_ptr<VID_SURFACE> v(VID_SURFACE::CreateFromImage(nullptr, &list, "flat.png"));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->MeshMode, z <= 16.0f ? 1 : 0) << z;
    EXPECT_EQ(v->SizeXYZ.z, z);
  }
}

}  // namespace
