// Meshes of surface types in the later edition: strides, the one buffer of
// all frames, the shared unit quad, draw calls and counters, the sphere, the
// retries when video memory runs out, device resets, and frames whose data
// cannot be trusted.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/mesh.h"
#include "engine/world/sprite.h"
#include "tests/later/later_fixture.h"

namespace {

using latertest::FlatMeshFrame;
using latertest::LaterTest;
using latertest::MeshFrame;

// Checks how a surface's frames become device buffers and draw calls. A test opens the later
// edition, packs source frames into a surface with AddSurface, and lets BuildMesh or the first
// Draw fill the buffers, which are read back and compared with numbers worked out here.
// VertexBase, SampleCount, IndexBase and IndexCount carry a frame's place in the shared buffers
// from the surface to MESH::Draw. The shared quad and the draw counters outlive a single mesh, so
// the order of creation, release, counter reset and drawing matters.
TEST(MeshStride, FollowsTheVertexFormat) {
  struct Case {
    DWORD format;
    unsigned stride;
  };
  // The stride sums the parts named by the Direct3D format bits: 0x142 is a position (12), a
  // diffuse colour (4) and one texture coordinate pair (8), so 24. Without a position, 0x140 still
  // counts 4 + 8 = 12.
  for (const Case& c : {Case{0x0, 0}, Case{0x2, 12}, Case{0x4, 16}, Case{0x6, 16}, Case{0x102, 20}, Case{0x142, 24},
                        Case{0x1C2, 28}, Case{0x84, 20}, Case{0x140, 12}})
    EXPECT_EQ(MeshStride(c.format), c.stride) << std::hex << c.format;
}

TEST(MeshSample, UnpacksTheFourFields) {
  // x sits at bit 0 and y at bit 10. The height is not simply the 4 at bit 20: together with the 1
  // at bit 30 it must read as -30.
  const uint32_t s = 5u | 8u << 10 | 4u << 20 | 1u << 30;
  EXPECT_EQ(UnpackSampleX(s), 5.0f);
  EXPECT_EQ(UnpackSampleY(s), 8.0f);
  EXPECT_EQ(UnpackSampleZ(s), -30.0f);
}

TEST_F(LaterTest, OneBufferHoldsEveryFramesVertices) {
  OpenLater();
  SURFACE_VID_SOURCE src = Source(20, 16, 3, 0);
  for (int n : {10, 0, 6}) src.frames.push_back(MeshFrame(20, 16, n));
  VID_SURFACE* v = AddSurface(20, src);
  ASSERT_NE(v, nullptr);
  // The bases are set before any mesh is built. They are running sums, and the empty second frame
  // adds nothing, so frames 1 and 2 both start at vertex 10.
  EXPECT_EQ(v->Frames[1].VertexBase, 10);
  EXPECT_EQ(v->Frames[2].VertexBase, 10);
  // MeshFrame gives n samples n - 2 triangles, so the first frame's ten samples take 8 * 3 = 24
  // indices.
  EXPECT_EQ(v->Frames[2].IndexBase, 24);
  v->BuildMesh();
  ASSERT_NE(v->GetMesh(), nullptr);
  const MESH& mesh = *v->GetMesh();
  EXPECT_EQ(mesh.GetPrimitiveType(), D3DPT_TRIANGLELIST);
  EXPECT_EQ(mesh.GetStride(), 12u);
  std::vector<float> vertices = Vertices(mesh);
  ASSERT_EQ(vertices.size(), 16u * 3);
  // The third frame's first sample: x 0, y 0, height 4 in a 20 x 16 frame.
  EXPECT_FLOAT_EQ(vertices[10 * 3 + 0], 0.0f - 10.0f);
  // Half the frame's height comes off the sum of height and y before the division: (4 + 0 - 8) /
  // 0.7070602 is about -5.66.
  EXPECT_FLOAT_EQ(vertices[10 * 3 + 1], (4.0f + 0.0f - 8.0f) / 0.7070602f);
  EXPECT_FLOAT_EQ(vertices[10 * 3 + 2], 4.0f);
  // Its second: x 1, y 3, height 5.
  EXPECT_FLOAT_EQ(vertices[11 * 3 + 0], 1.0f - 10.0f);
  EXPECT_FLOAT_EQ(vertices[11 * 3 + 1], (5.0f + 3.0f - 8.0f) / 0.7070602f);
  // The indices stay relative to each frame's first vertex.
  std::vector<uint16_t> indices = Indices(mesh);
  ASSERT_EQ(indices.size(), 24u + 12u);
  EXPECT_EQ(indices[24], 0);
  // The last index names the third frame's sixth sample as 5, not as 15 in the shared buffer, so
  // Draw needs the frame's VertexBase as well.
  EXPECT_EQ(indices[35], 5);
}

struct QuadCase {
  const char* name;
  bool firstHasIndices;
  int drawKind;
  bool quad;
};

class MeshChoice : public LaterTest, public ::testing::WithParamInterface<QuadCase> {};

TEST_P(MeshChoice, TheFirstFrameAndTheDrawKindChooseTheQuad) {
  const QuadCase& c = GetParam();
  OpenLater();
  SURFACE_VID_SOURCE src = Source(16, 16, c.drawKind, 0);
  src.frames.push_back(c.firstHasIndices ? MeshFrame(16, 16, 5) : frametest::Block(16, 16, 0xFF00FF00u));
  // This frame has indices in all four cases, so the case without indices in the first frame shows
  // that a later meshed frame does not change the choice.
  src.frames.push_back(MeshFrame(16, 16, 6));
  VID_SURFACE* v = AddSurface(21, src);
  v->BuildMesh();
  ASSERT_NE(v->GetMesh(), nullptr);
  // A surface that takes the quad holds the static buffer itself, not a copy, so comparing
  // pointers is enough.
  EXPECT_EQ(v->GetMesh()->GetVertexBuffer() == MESH::GetSharedQuad(), c.quad);
  EXPECT_EQ(v->GetMesh()->GetPrimitiveType(), c.quad ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLELIST);
  if (c.quad) {
    const std::vector<float> q = Vertices(*v->GetMesh());
    // The corners come in strip order: (1, 0) and (0, 1) belong to both triangles.
    EXPECT_EQ(q, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, MeshChoice,
                         ::testing::Values(QuadCase{"MeshedFramesOfKind3", true, 3, false},
                                           QuadCase{"FirstFrameWithoutIndices", false, 3, true},
                                           QuadCase{"PlainKind", true, 0, true},
                                           QuadCase{"FlatKind", true, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaterTest, QuadUsersShareOneBufferAndKeepItWhenAnotherMeshGoes) {
  OpenLater();
  auto* a = new MESH;
  a->CreateQuad();
  IDirect3DVertexBuffer9* first = a->GetVertexBuffer();
  ASSERT_NE(first, nullptr);
  auto* b = new MESH;
  b->CreateQuad();
  EXPECT_EQ(b->GetVertexBuffer(), first);
  a->Release();  // drops the static: the next quad is new
  EXPECT_EQ(MESH::GetSharedQuad(), nullptr);
  // Releasing a clears only the static pointer; the buffer b took earlier stays with b.
  EXPECT_EQ(b->GetVertexBuffer(), first);
  auto* c = new MESH;
  c->CreateQuad();
  EXPECT_NE(c->GetVertexBuffer(), nullptr);
  EXPECT_EQ(MESH::GetSharedQuad(), c->GetVertexBuffer());
  b->Release();
  c->Release();
}

TEST_F(LaterTest, DrawCallsCountTrianglesAndVertices) {
  GRAPH& g = OpenLater();
  SURFACE_VID_SOURCE src = Source(20, 16, 3, 0);
  for (int n : {10, 0, 6}) src.frames.push_back(MeshFrame(20, 16, n));
  VID_SURFACE* v = AddSurface(22, src);
  v->BuildMesh();
  MESH& mesh = *v->GetMesh();
  // Direct3D 9 accepts draw calls only between BeginScene and EndScene.
  ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
  ResetDrawStatistics();
  // Calls are measured against this starting value, while the triangle and vertex counters are
  // checked as running totals.
  const uint64_t calls = DrawCalls();
  const CADR_DATA& f2 = v->Frames[2];
  // Six samples make 12 indices, hence 4 triangles and 6 vertices.
  mesh.Draw(f2.VertexBase, f2.SampleCount, f2.IndexBase, f2.IndexCount);
  EXPECT_EQ(TrianglesDrawn, 4);
  EXPECT_EQ(VerticesDrawn, 6);
  EXPECT_EQ(DrawCalls(), calls + 1);
  // A frame without samples, or fewer indices than a triangle, asks nothing.
  const CADR_DATA& f1 = v->Frames[1];
  mesh.Draw(f1.VertexBase, f1.SampleCount, f1.IndexBase, f1.IndexCount);
  // Ten vertices but only two indices: the index count alone stops this draw.
  mesh.Draw(0, 10, 0, 2);
  EXPECT_EQ(DrawCalls(), calls + 1);
  EXPECT_EQ(TrianglesDrawn, 4);
  // The quad draws a strip of two; below three vertices it draws nothing.
  MESH quad;
  quad.CreateQuad();
  // The strip uses no indices, so a zero index count does not stop it; four vertices give two
  // triangles.
  quad.Draw(0, 4, 0, 0);
  EXPECT_EQ(TrianglesDrawn, 6);
  EXPECT_EQ(VerticesDrawn, 10);
  quad.Draw(0, 2, 0, 0);
  quad.Draw(0, 0, 0, 0);
  EXPECT_EQ(DrawCalls(), calls + 2);
  // A range past the buffer is refused rather than read.
  quad.Draw(3, 6, 0, 0);
  EXPECT_EQ(DrawCalls(), calls + 2);
  EXPECT_TRUE(log_.Contains("dxVertex Draw()"));
  // The rectangle without a mesh: two triangles per pass.
  g.GetEffect()->SetTechnique(g.GetEffectHandle(FX_DRAW_OBJECT));
  // The totals go from 6 to 8 triangles and from 10 to 14 vertices, so the rectangle counts four
  // vertices.
  DrawQuadEffectPasses(0, 0, 8, 8);
  EXPECT_EQ(TrianglesDrawn, 8);
  EXPECT_EQ(VerticesDrawn, 14);
  g.GetDevice()->EndScene();
}

TEST_F(LaterTest, AMeshWithoutBuffersReportsItsDraw) {
  OpenLater();
  MESH mesh;
  // With neither buffer made, the draw must end in a log entry that names the class.
  mesh.Draw(0, 4, 0, 0);
  EXPECT_TRUE(log_.Contains("dxVertex Draw()")) << log_.Text();
  EXPECT_TRUE(log_.Contains("MESH"));
}

TEST_F(LaterTest, TheRenderersSphereHasRadiusOneAndTheOriginAfterIt) {
  GRAPH& g = OpenLater();
  ASSERT_NE(g.GetSphereMesh(), nullptr);
  const std::vector<float> v = Vertices(*g.GetSphereMesh());
  ASSERT_GT(v.size(), 6u);
  const size_t count = v.size() / 3;
  // The loop stops one short because the last vertex is the origin, whose length is 0.
  for (size_t i = 0; i + 1 < count; ++i)
    EXPECT_NEAR(std::sqrt(v[i * 3] * v[i * 3] + v[i * 3 + 1] * v[i * 3 + 1] + v[i * 3 + 2] * v[i * 3 + 2]), 1.0f,
                1e-5f)
        << i;
  EXPECT_EQ(v[count * 3 - 3], 0.0f);
  EXPECT_EQ(v[count * 3 - 2], 0.0f);
  EXPECT_EQ(v[count * 3 - 1], 0.0f);
  const std::vector<uint16_t> idx = Indices(*g.GetSphereMesh());
  ASSERT_FALSE(idx.empty());
  EXPECT_EQ(idx.size() % 3, 0u);
  for (uint16_t i : idx) EXPECT_LT(i, count - 1);  // the origin is in no face
  // It goes with the device objects at a reset and comes back with them.
  g.Reset();
  // The MESH object itself survives the reset and only its buffer goes, so the pointer may still
  // be followed here.
  EXPECT_EQ(g.GetSphereMesh()->GetVertexBuffer(), nullptr);
  g.CreateDeviceObjects();
  EXPECT_EQ(Vertices(*g.GetSphereMesh()).size(), v.size());
}

// How many buffer creations fail in a row, how many leading frames lose their textures, and
// whether a buffer exists in the end.
struct OomCase {
  int failures;
  int evicted;
  bool created;
};

class MeshOutOfMemory : public LaterTest, public ::testing::WithParamInterface<OomCase> {};

TEST_P(MeshOutOfMemory, FourFramesGoThenTheManagedPool) {
  const OomCase& c = GetParam();
  OpenLater();
  SURFACE_VID_SOURCE src = Source(16, 16, 3, 0);
  // Seven frames are more than the four that may be evicted, so the limit shows in the last three.
  for (int i = 0; i < 7; ++i) src.frames.push_back(MeshFrame(16, 16, 4));
  VID_SURFACE* v = AddSurface(23, src);
  // Textures are loaded first; otherwise a null Texture would not prove an eviction.
  for (int f = 0; f < 7; ++f) v->Frames[f].GetTexture(v, 0);
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateVertexBuffer, D3DERR_OUTOFVIDEOMEMORY, c.failures);
  v->BuildMesh();
  for (int f = 0; f < 7; ++f) EXPECT_EQ(v->Frames[f].Texture == nullptr, f < c.evicted) << f;
  EXPECT_EQ(v->GetMesh()->GetVertexBuffer() != nullptr, c.created);
  // Each of the first four failures costs one frame's texture. The fifth failure ends the tries in
  // default memory, and the sixth creation is the one in the managed pool.
  EXPECT_EQ(log_.Contains("vertex buffer in default memory"), c.failures >= 5);
  // The capital letter matters: this text stands for the final failure, and must be absent when
  // the fifth failure has logged only the default memory message.
  EXPECT_EQ(log_.Contains("Vertex buffer"), !c.created) << log_.Text();
}

INSTANTIATE_TEST_SUITE_P(Failures, MeshOutOfMemory,
                         ::testing::Values(OomCase{1, 1, true}, OomCase{4, 4, true}, OomCase{5, 4, true},
                                           OomCase{6, 4, false}));

TEST_F(LaterTest, AfterAResetTheMeshRefillsOnTheNextDraw) {
  GRAPH& g = OpenLater();
  SURFACE_VID_SOURCE src = Source(16, 16, 3, 0);
  src.frames.push_back(MeshFrame(16, 16, 5));
  VID_SURFACE* v = AddSurface(24, src);
  SPRITE* s = Place(v, VECTOR3(100, 100, 0));
  ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
  // No BuildMesh call comes before this, so the first Draw has to make the mesh.
  v->Draw(s);
  MESH* mesh = v->GetMesh();
  ASSERT_NE(mesh, nullptr);
  ASSERT_NE(mesh->GetVertexBuffer(), nullptr);
  g.GetDevice()->EndScene();
  v->ReleaseDeviceObjects();
  // The surface keeps the same MESH object, now without buffers, and the next Draw fills it again.
  EXPECT_EQ(v->GetMesh(), mesh);
  EXPECT_EQ(mesh->GetVertexBuffer(), nullptr);
  EXPECT_EQ(mesh->GetIndexBuffer(), nullptr);
  EXPECT_EQ(v->Frames[0].Texture, nullptr);
  ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
  ResetDrawStatistics();
  v->Draw(s);
  EXPECT_NE(mesh->GetVertexBuffer(), nullptr);
  // Five samples give three triangles, and the counters were reset after the first draw, so these
  // belong to the refilled mesh.
  EXPECT_EQ(TrianglesDrawn, 3);
  g.GetDevice()->EndScene();
}

// A frame whose data leaves the file, or whose index names a vertex past
// its own, is reported and adds no triangles; the other frames stay whole.
TEST_F(LaterTest, FramesThatBreakTheirDataAddNoTriangles) {
  OpenLater();
  SURFACE_VID_SOURCE src = Source(16, 16, 3, 0);
  src.frames.push_back(MeshFrame(16, 16, 5));
  src.frames.push_back(MeshFrame(16, 16, 5));
  src.frames.push_back(MeshFrame(16, 16, 5));
  src.frames[1].indices[4] = 9;  // past its five samples
  VID_SURFACE* v = AddSurface(25, src);
  // The offset is changed after AddSurface because FrameDataSize is known only then, and before
  // BuildMesh, which reads it.
  v->Frames[2].DataOffset = int32_t(v->FrameDataSize) - 4;  // runs out of the data
  v->BuildMesh();
  const std::vector<uint16_t> idx = Indices(*v->GetMesh());
  // The bad frames keep their room, 9 indices each, so the bases of the other frames stay valid.
  ASSERT_EQ(idx.size(), 27u);
  // The good frame reads 0 1 2, 1 2 3, 2 3 4.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(idx[size_t(i)], uint16_t(i / 3 + i % 3)) << i;
  // Zeroed indices name one vertex three times, which makes triangles without area.
  for (int i = 9; i < 27; ++i) EXPECT_EQ(idx[size_t(i)], 0) << i;
  const std::vector<float> vtx = Vertices(*v->GetMesh());
  // The first frame's five vertices fill floats 0 to 14; the rest stay zero.
  for (size_t i = 15; i < vtx.size(); ++i) EXPECT_EQ(vtx[i], 0.0f) << i;
  EXPECT_TRUE(log_.Contains("index")) << log_.Text();
  EXPECT_TRUE(log_.Contains("frame data")) << log_.Text();
}

}  // namespace
