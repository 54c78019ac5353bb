// Surface sprites drawn through the frame: what is counted and what is
// drawn, culling against the draw window, the drawing direction of
// hardware-turned types, the height left in the target's alpha, the motion
// smear, the shadow pass, and the lights of light types.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/foundation/game_clock.h"
#include "engine/world/sprite.h"
#include "engine/world/vid_surface.h"
#include "tests/frame/frame_fixture.h"

namespace {

using frametest::Block;
using frametest::FrameTest;

SURFACE_VID_SOURCE OneFrame(int w, int h, uint32_t argb, int meshMode = 1, int fxMode = 0) {
  SURFACE_VID_SOURCE s;
  s.frameWidth = int16_t(w);
  s.frameHeight = int16_t(h);
  s.meshMode = meshMode;
  s.fxMode = fxMode;
  s.frames.push_back(Block(w, h, argb));
  return s;
}

uint32_t At(const std::vector<uint32_t>& p, int width, int x, int y) { return p[size_t(y) * width + x]; }

TEST_F(FrameTest, AFrameWithoutHeightIsCountedButNotDrawn) {
  OpenAt(0);
  VID_SURFACE* v = AddSurface(10, OneFrame(16, 16, 0xFFFF0000u));
  ASSERT_NE(v, nullptr);
  ASSERT_EQ(v->Layer, 3);
  SPRITE* s = Place(v, VECTOR3(100, 100, 0));
  ASSERT_NE(s, nullptr);
  DrawWindowMin = VECTOR2(0, 0);
  DrawWindowMax = VECTOR2(320, 240);
  v->Frames[0].Height = 0;
  ResetDrawStatistics();
  ASSERT_EQ(GlobalGraph->GetDevice()->BeginScene(), D3D_OK);
  v->Draw(s);
  EXPECT_EQ(DrawRequests[3], 1);
  EXPECT_EQ(DrawnTotal, 0);
  EXPECT_EQ(DrawnPerLayer[3], 0);
  v->Frames[0].Height = 16;
  v->Draw(s);
  EXPECT_EQ(DrawRequests[3], 2);
  EXPECT_EQ(DrawnTotal, 1);
  EXPECT_EQ(DrawnPerLayer[3], 1);
  EXPECT_EQ(VerticesDrawn, 4);
  EXPECT_EQ(TrianglesDrawn, 2);
  GlobalGraph->GetDevice()->EndScene();
}

struct CullCase {
  VECTOR3 at;
  bool drawn;
};

class SurfaceCulling : public FrameTest, public ::testing::WithParamInterface<CullCase> {};

// The window runs from (100, 100) to (200, 200); the frame is 20 x 20, so
// its culling half extent is 13.
TEST_P(SurfaceCulling, OnlyASpriteOutsideOnOneSideInBothAxesIsSkipped) {
  OpenAt(0);
  VID_SURFACE* v = AddSurface(11, OneFrame(20, 20, 0xFF00FF00u));
  SPRITE* s = Place(v, GetParam().at);
  DrawWindowMin = VECTOR2(100, 100);
  DrawWindowMax = VECTOR2(200, 200);
  ResetDrawStatistics();
  v->Draw(s);
  EXPECT_EQ(DrawnTotal, GetParam().drawn ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, SurfaceCulling,
                         ::testing::Values(CullCase{VECTOR3(150, 150, 0), true},
                                           CullCase{VECTOR3(400, 150, 0), true},   // right, y inside
                                           CullCase{VECTOR3(150, 400, 0), true},   // below, x inside
                                           CullCase{VECTOR3(214, 214, 0), false},  // right and below
                                           CullCase{VECTOR3(212, 212, 0), true},   // still overlaps
                                           CullCase{VECTOR3(86, 86, 0), false},    // left and above
                                           CullCase{VECTOR3(86, 400, 0), true},    // left, below
                                           CullCase{VECTOR3(150, 414, 200), true}));  // raised into view

TEST_F(FrameTest, EightViewsAtDirection40UseView1TurnedBy8) {
  OpenAt(0);
  VID_SURFACE* v = AddSurface(12, OneFrame(16, 16, 0xFFFFFFFFu), P_HardwareDirect);
  v->NoDir = 8;
  SPRITE* s = Place(v, VECTOR3(100, 100, 0), DIRECTION(40));
  EXPECT_EQ(s->GetFrameDirection(), 1);
  EXPECT_EQ(v->GetDrawDirection(s), DIRECTION(8));
  v->Property |= P_SkipGridw;
  EXPECT_EQ(v->GetDrawDirection(s), DIRECTION(40));
  v->Property = 0;
  EXPECT_EQ(v->GetDrawDirection(s), DIRECTION(0));
}

struct AlphaCase {
  float z;
  int alpha;
};

class HeightInAlpha : public FrameTest, public ::testing::WithParamInterface<AlphaCase> {};

// Drawn at detail 8 into the frame target: the opaque flat quad leaves half
// its height (at least 1, at most 255) in the target's alpha.
TEST_P(HeightInAlpha, OpaqueTypesWriteHalfTheirHeight) {
  GRAPH& g = OpenAt(8);
  ASSERT_EQ(g.GetGraphDetail(), 8u);
  VID_SURFACE* v = AddSurface(13, OneFrame(16, 16, 0xFF808080u));
  const float z = GetParam().z;
  SPRITE* s = Place(v, VECTOR3(160.0f, 120.0f + z, z));
  DrawWindowMin = VECTOR2(0, 0);
  DrawWindowMax = VECTOR2(320, 240);
  ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
  ASSERT_EQ(g.SetRenderTarget(g.GetFrameTarget()->GetSurface(), VECTOR2(0, 0), VECTOR2(320, 240), nullptr), 0);
  g.GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000u, 0.0f, 0);
  v->Draw(s);
  world_->SetMapFlags(0x100);
  s->SetCoor(VECTOR3(60.0f, 60.0f + z, z));
  v->Draw(s);
  world_->SetMapFlags(0);
  g.GetDevice()->EndScene();
  int w = 0;
  std::vector<uint32_t> p = Pixels(g.GetFrameTarget()->GetSurface(), &w);
  EXPECT_EQ(int(At(p, w, 160, 120) >> 24), GetParam().alpha);
  EXPECT_EQ(At(p, w, 160, 120) & 0xFFFFFF, 0x808080u);
  // With the map's flag 0x100 the colour is drawn without the height.
  EXPECT_EQ(At(p, w, 60, 60), 0xFF808080u);
}

INSTANTIATE_TEST_SUITE_P(Heights, HeightInAlpha,
                         ::testing::Values(AlphaCase{300, 150}, AlphaCase{600, 255}, AlphaCase{0, 1},
                                           AlphaCase{51, 25}));

TEST_F(FrameTest, ASmearOverARecordWithoutHeightLeavesTheSpriteUnstretched) {
  GRAPH& g = OpenAt(0);
  SURFACE_VID_SOURCE src = OneFrame(16, 16, 0xFFFF0000u);
  src.frames.push_back(Block(16, 16, 0xFF0000FFu));
  VID_SURFACE* v = AddSurface(14, src, P_Blur);
  v->NeedsStep = 1;
  // The standing animation is frame 1 alone.
  v->AnimFirstFrame[ANI_STAND] = 1;
  v->AnimFrameCount[ANI_STAND] = 1;
  SPRITE* s = Place(v, VECTOR3(160, 120, 0));
  s->SetCoor(VECTOR3(160, 120, 0));
  ASSERT_NE(s->GetExData(), nullptr);
  s->GetExData()->prevCoor = VECTOR3(40, 20, 0);
  // The smear measures in the record at the frame's place in its window,
  // record 0, which has no height.
  ASSERT_EQ(s->GetFrame(), 1);
  ASSERT_EQ(s->GetFirstFrame(), 1);
  v->Frames[0].Height = 0;
  DrawWindowMin = VECTOR2(0, 0);
  DrawWindowMax = VECTOR2(320, 240);
  ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
  g.Clear(COLOR(0, 0, 0));
  ResetDrawStatistics();
  v->Draw(s);
  g.GetDevice()->EndScene();
  EXPECT_EQ(DrawnTotal, 1);
  int w = 0;
  std::vector<uint32_t> p = Pixels(g.GetBackBuffer(), &w);
  EXPECT_EQ(At(p, w, 160, 120) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(At(p, w, 160, 100) & 0xFFFFFF, 0u);  // not stretched
  EXPECT_EQ(At(p, w, 100, 70) & 0xFFFFFF, 0u);   // nor moved half-way back

  // With a height the smear stretches the frame along the way it moved.
  v->Frames[0].Height = 4;
  ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
  g.Clear(COLOR(0, 0, 0));
  v->Draw(s);
  g.GetDevice()->EndScene();
  p = Pixels(g.GetBackBuffer(), &w);
  EXPECT_EQ(At(p, w, 100, 70) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(FrameTest, LightsDrawTheirColourAndNothingWhenBlackOrWithoutATable) {
  GRAPH& g = OpenAt(0);
  VID_LIGHT* light = AddLight(20, {0xFF000000u, 0xFF204060u}, 20, 6);
  SPRITE* s = Place(light, VECTOR3(100, 100, 0));
  g.Draw(0);
  ShowFrame(s, 0);
  light->Draw(s);  // frame 0 is black
  EXPECT_EQ(g.GetLightFill(), 0);
  ShowFrame(s, 1);
  light->Draw(s);
  EXPECT_EQ(g.GetLightFill(), 400);
  // A frame past the table, and a type that never got its table.
  ShowFrame(s, 5);
  light->Draw(s);
  EXPECT_EQ(g.GetLightFill(), 400);
  VID_LIGHT* empty = AddLight(21, {}, 20, 1);
  SPRITE* t = Place(empty, VECTOR3(50, 50, 0));
  empty->Draw(t);
  EXPECT_EQ(g.GetLightFill(), 400);
}

TEST_F(FrameTest, AShadowLiesOnTheGroundAwayFromTheLight) {
  GRAPH& g = OpenAt(5);
  SURFACE_VID_SOURCE src = OneFrame(16, 32, 0xFFFFFFFFu, 0);
  for (auto& px : src.frames[0].argb) px = px ? 0xFFFFFFFFu : 0;
  VID_SURFACE* v = AddSurface(15, src, P_Wind);
  SPRITE* s = Place(v, VECTOR3(160, 120, 0));
  DrawWindowMin = VECTOR2(0, 0);
  DrawWindowMax = VECTOR2(320, 240);
  ResetDrawStatistics();
  ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
  v->DrawShadow(s, VECTOR3(100, 120, 0));
  g.GetDevice()->EndScene();
  EXPECT_EQ(ShadowsDrawn, 1);
  // Hidden types cast none.
  v->SetHide(1);
  v->DrawShadow(s, VECTOR3(100, 120, 0));
  EXPECT_EQ(ShadowsDrawn, 1);
}

}  // namespace

namespace {

// The ground pass puts down the geometry of opaque types below layer 4 and
// sets no render state of its own.
TEST_F(FrameTest, TheGroundPassDrawsOnlyOpaqueGroundLayersWithTheCallersStates) {
  GRAPH& g = OpenAt(0);
  VID_SURFACE* opaque = AddSurface(30, OneFrame(16, 16, 0xFF00FF00u));
  VID_SURFACE* blended = AddSurface(31, OneFrame(16, 16, 0xFF00FF00u, 1, 2));
  ASSERT_EQ(opaque->Layer, 3);
  ASSERT_EQ(blended->Layer, 8);
  SPRITE* a = Place(opaque, VECTOR3(100, 100, 0));
  SPRITE* b = Place(blended, VECTOR3(200, 100, 0));
  DrawWindowMin = VECTOR2(0, 0);
  DrawWindowMax = VECTOR2(320, 240);
  IDirect3DDevice9* d = g.GetDevice();
  ASSERT_EQ(d->BeginScene(), D3D_OK);
  g.Clear(COLOR(0, 0, 0));
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  ResetDrawStatistics();
  opaque->DrawGround(a);
  blended->DrawGround(b);
  d->EndScene();
  EXPECT_EQ(DrawnTotal, 1);
  EXPECT_EQ(DrawRequests[3], 0);  // the ground pass makes no request
  DWORD z = 0, alphaTest = 1;
  d->GetRenderState(D3DRS_ZFUNC, &z);
  d->GetRenderState(D3DRS_ALPHATESTENABLE, &alphaTest);
  EXPECT_EQ(z, DWORD(D3DCMP_ALWAYS));
  EXPECT_EQ(alphaTest, DWORD(FALSE));
  int w = 0;
  std::vector<uint32_t> p = Pixels(g.GetBackBuffer(), &w);
  EXPECT_EQ(At(p, w, 100, 100) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(At(p, w, 200, 100) & 0xFFFFFF, 0u);
}

}  // namespace
