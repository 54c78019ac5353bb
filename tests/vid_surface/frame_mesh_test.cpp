// Height meshes of frames on the renderer's device: index and vertex
// buffers, vertex positions from the packed samples, the counters, and the
// out-of-memory retries that evict frames; the renderer's full-colour option.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/map/map.h"
#include "tests/render/graph_fixture.h"
#include "tests/vid_surface/surface_fixture.h"

namespace {

using surfacetest::Picture;
using surfacetest::PicturePalette;

// Fixture for mesh tests on a device opened anew for each test. A test builds a type with Type(),
// drives its frames by hand through GetTexture and LoadMesh, and compares the global counter
// MeshVertexBytes with the value taken in SetUp.
class FrameMeshTest : public rendertest::GraphTest {
 protected:
  void SetUp() override {
    rendertest::GraphTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so this check keeps the
    // rest from running on a half-made fixture.
    if (HasFatalFailure()) return;
    // Configure has to come before Open, so that a derived fixture can change config_ while it
    // still shapes what Open sets up.
    Configure();
    Open();
    GlobalGraph = graph_.get();
    GlobalMap = &map_;
    map_.SetFrameTime(1000);
    baseVertexBytes_ = MeshVertexBytes;
  }
  void TearDown() override {
    types_.clear();
    while (FrameRingHead) FrameRingHead->RingPrev->Unload();
    // Checked once the types and the ring are gone: a mesh whose bytes were not taken off the
    // counter again shows up here.
    EXPECT_EQ(MeshVertexBytes, baseVertexBytes_);
    GlobalMap = nullptr;
    GlobalGraph = nullptr;
    rendertest::GraphTest::TearDown();
  }
  virtual void Configure() {}

  // A type of `frames` frames of side x side pixels with a 3 x 3 sample mesh.
  VID_SURFACE* Type(int frames, int side = 16, uint16_t format = 0, D3DFORMAT surface = D3DFMT_A8R8G8B8) {
    SURFACE_VID_SOURCE vid;
    vid.format = format;
    vid.surfaceFormat = int32_t(surface);
    // The frame is four pixels larger than the picture, so a side of 16 gives a 20 x 20 frame with
    // its centre at 10, the value the position checks subtract.
    vid.frameWidth = vid.frameHeight = int16_t(side + 4);
    if (format & 0x8) vid.palette = PicturePalette();
    for (int f = 0; f < frames; ++f) {
      SURFACE_FRAME_SOURCE p = Picture(side, side);
      p.left = 2;
      p.top = 1;
      // One height differs from the rest, so the first vertex (40) cannot be mistaken for another
      // (6).
      std::vector<uint16_t> heights(size_t(side) * side, 6);
      heights[0] = 40;
      // A step of half the side samples a side of 16 at 0, 8 and 15: nine samples, and 2 x 2 cells
      // of six indices make 24.
      BuildHeightMesh(heights, side, side, side / 2, p.samples, p.indices);
      vid.frames.push_back(p);
    }
    std::string error;
    EXPECT_TRUE(WriteSurfaceVid("m.vid", vid, error)) << error;
    RESOURCE r;
    EXPECT_EQ(r.OpenRead("m.vid", FourCC("VID ")), 0);
    EXPECT_EQ(r.FindFirst(FourCC("HEAD")), RES_FOUND);
    // The five HEAD values are 16-bit numbers, ten bytes in all. They are skipped because
    // SetFileHead gets them directly, and Load reads on from there.
    r.Skip(10);
    auto v = std::make_unique<VID_SURFACE>();
    v->Name = "mesh";
    v->SetFileHead(uint16_t(vid.format | 0x40), 71, int16_t(frames), vid.frameWidth, vid.frameHeight);
    v->Load(r);
    types_.push_back(std::move(v));
    return types_.back().get();
  }

  MAP map_;
  int64_t baseVertexBytes_ = 0;
  std::vector<std::unique_ptr<VID_SURFACE>> types_;
};

TEST_F(FrameMeshTest, MeshBuffersFollowTheSamples) {
  VID_SURFACE* v = Type(1);
  CADR_DATA& f = v->Frames[0];
  ASSERT_EQ(f.SampleCount, 9);
  ASSERT_EQ(f.IndexCount, 24);
  f.LoadMesh(v);
  EXPECT_NE(f.IndexBuffer, nullptr);
  EXPECT_EQ(f.VertexBuffer, nullptr) << "no vertices before the texture";
  f.GetTexture(v, 0);
  // Called again because the first call had no texture to work with; this one adds the vertex
  // buffer.
  f.LoadMesh(v);
  ASSERT_NE(f.VertexBuffer, nullptr) << log_.Text();
  EXPECT_EQ(MeshVertexBytes - baseVertexBytes_, 9 * 12);

  IDirect3DVertexBuffer9* stream = nullptr;
  UINT offset = 0, stride = 0;
  // LoadMesh leaves the new buffer bound to stream 0. GetStreamSource adds a reference to what it
  // returns, hence the Release after the checks.
  ASSERT_EQ(graph_->GetDevice()->GetStreamSource(0, &stream, &offset, &stride), D3D_OK);
  EXPECT_EQ(stream, f.VertexBuffer);
  EXPECT_EQ(stride, 12u);
  if (stream) stream->Release();

  void* bits = nullptr;
  ASSERT_EQ(f.VertexBuffer->Lock(0, 0, &bits, D3DLOCK_READONLY), D3D_OK);
  float first[3], last[3];
  std::memcpy(first, bits, 12);
  // The ninth vertex starts at byte 96 and belongs to sample (15, 15) of height 6.
  std::memcpy(last, static_cast<uint8_t*>(bits) + 8 * 12, 12);
  f.VertexBuffer->Unlock();
  // Sample (0, 0) of height 40 in a frame of 20 x 20: x = 0 - 10,
  // y = (0 - 10 + 40) / 0.7070602, z = 40.
  EXPECT_FLOAT_EQ(first[0], -10.0f);
  EXPECT_FLOAT_EQ(first[1], 30.0f / 0.7070602f);
  EXPECT_FLOAT_EQ(first[2], 40.0f);
  EXPECT_FLOAT_EQ(last[0], 15.0f - 10.0f);
  EXPECT_FLOAT_EQ(last[1], (15.0f - 10.0f + 6.0f) / 0.7070602f);

  f.Unload();
  EXPECT_EQ(f.VertexBuffer, nullptr);
  EXPECT_EQ(f.IndexBuffer, nullptr);
  EXPECT_EQ(MeshVertexBytes, baseVertexBytes_);
}

TEST_F(FrameMeshTest, IndexBufferOutOfMemoryEvictsAHundredThousandBytes) {
  VID_SURFACE* v = Type(12, 64);  // 16,384 bytes per frame texture
  // The textures are made in order, so frame 0 is the oldest and the first to be evicted. Ten of
  // them hold 163,840 bytes.
  for (int f = 0; f < 10; ++f) v->Frames[f].GetTexture(v, 0);
  const int64_t before = FrameTextureBytes;
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateIndexBuffer, D3DERR_OUTOFVIDEOMEMORY, 1);
  v->Frames[11].LoadMesh(v);
  EXPECT_NE(v->Frames[11].IndexBuffer, nullptr);
  // Six textures free 98,304 bytes, which is too few; the seventh brings the sum to 114,688. So
  // frames 0 to 6 go and frame 7 stays.
  EXPECT_GE(before - FrameTextureBytes, 100000);
  EXPECT_LT(before - FrameTextureBytes, 100000 + 16384);
  EXPECT_EQ(v->Frames[6].Texture, nullptr);
  EXPECT_NE(v->Frames[7].Texture, nullptr);

  // Two failures use up both the first attempt and its retry, so the frame ends without an index
  // buffer and the log says so.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateIndexBuffer, D3DERR_OUTOFVIDEOMEMORY, 2);
  v->Frames[10].LoadMesh(v);  // one retry only
  EXPECT_EQ(v->Frames[10].IndexBuffer, nullptr);
  EXPECT_TRUE(log_.Contains("index buffer")) << log_.Text();
}

TEST_F(FrameMeshTest, VertexBufferRetriesThenTriesManagedMemory) {
  VID_SURFACE* v = Type(24);
  for (int f = 0; f < 23; ++f) v->Frames[f].GetTexture(v, 0);
  // The first attempt and two retries fail, and the third retry succeeds. An eviction precedes
  // each retry, so frames 0 to 2 lose their textures.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateVertexBuffer, D3DERR_OUTOFVIDEOMEMORY, 3);
  v->Frames[22].LoadMesh(v);
  ASSERT_NE(v->Frames[22].VertexBuffer, nullptr);
  for (int f = 0; f < 3; ++f) EXPECT_EQ(v->Frames[f].Texture, nullptr) << f;  // one frame per retry
  EXPECT_NE(v->Frames[3].Texture, nullptr);
  EXPECT_FALSE(log_.Contains("vertex buffer"));

  v->Frames[21].GetTexture(v, 0);  // drawn: to the front of the ring
  // Eleven failures cover the first attempt and ten retries, which evict frames 3 to 12. The
  // creation in managed memory is the first call to succeed.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateVertexBuffer, D3DERR_OUTOFVIDEOMEMORY, 11);
  v->Frames[21].LoadMesh(v);  // ten retries, then managed memory
  EXPECT_NE(v->Frames[21].VertexBuffer, nullptr);
  EXPECT_TRUE(log_.Contains("vertex buffer in default memory"));
  for (int f = 3; f < 13; ++f) EXPECT_EQ(v->Frames[f].Texture, nullptr) << f;
  EXPECT_NE(v->Frames[13].Texture, nullptr);
}

// The frame whose buffer is being made keeps its texture: the retries stop
// before they would unload it.
TEST_F(FrameMeshTest, VertexBufferRetriesSpareTheFrameItself) {
  VID_SURFACE* v = Type(3);
  for (int f = 0; f < 3; ++f) v->Frames[f].GetTexture(v, 0);
  // Four failures are enough for the attempt in default memory and the one in managed memory both
  // to fail.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateVertexBuffer, D3DERR_OUTOFVIDEOMEMORY, 4);
  v->Frames[0].LoadMesh(v);  // the oldest frame of the ring
  EXPECT_NE(v->Frames[0].Texture, nullptr);
  EXPECT_NE(v->Frames[2].Texture, nullptr);
  EXPECT_EQ(v->Frames[0].VertexBuffer, nullptr);  // managed memory failed as well
  EXPECT_TRUE(log_.Contains("vertex buffer in default memory"));
  // One report for default memory and one for managed memory.
  EXPECT_EQ(log_.Count("vertex buffer"), 2) << log_.Text();
}

TEST_F(FrameMeshTest, FullColourOptionGivesPalettedFramesFullColour) {
  VID_SURFACE* v = Type(1, 8, 0x8, D3DFMT_P8);
  v->Frames[0].GetTexture(v, 0);
  EXPECT_EQ(v->Frames[0].Texture->GetFormat(), D3DFMT_A1R5G5B5);
  // A texture keeps the format it was made with, so the option shows only after the frame is
  // unloaded and its texture made again.
  graph_->FlushTextures(1);  // unloads every frame of the ring
  EXPECT_EQ(v->Frames[0].Texture, nullptr);
  v->Frames[0].GetTexture(v, 0);
  EXPECT_EQ(v->Frames[0].Texture->GetFormat(), D3DFMT_A8R8G8B8);
}

// Without vertex shaders a vertex carries its texture coordinates.
class FixedFunctionMeshTest : public FrameMeshTest {
  void Configure() override { config_.caps.VertexShaderVersion = 0; }
};

TEST_F(FixedFunctionMeshTest, VerticesCarryTextureCoordinates) {
  VID_SURFACE* v = Type(1);
  CADR_DATA& f = v->Frames[0];
  f.GetTexture(v, 0);
  f.LoadMesh(v);
  ASSERT_NE(f.VertexBuffer, nullptr) << log_.Text();
  // Five floats per vertex, three of position and two of texture coordinates, make 20 bytes
  // instead of 12.
  EXPECT_EQ(MeshVertexBytes - baseVertexBytes_, 9 * 20);
  void* bits = nullptr;
  ASSERT_EQ(f.VertexBuffer->Lock(0, 0, &bits, D3DLOCK_READONLY), D3D_OK);
  float first[5];
  std::memcpy(first, bits, 20);
  f.VertexBuffer->Unlock();
  // u = (0 - Left + 0.5) / 16, v = (0 - Top + 0.5) / 16.
  EXPECT_FLOAT_EQ(first[3], -1.5f / 16.0f);
  // Top is 1, so v = (0 - 1 + 0.5) / 16; the sample lies outside the image and its coordinate is
  // negative.
  EXPECT_FLOAT_EQ(first[4], -0.5f / 16.0f);
}

}  // namespace
