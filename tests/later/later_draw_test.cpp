// The later edition's draw passes of surface types: the device states each
// blend kind leaves, the colours with and without shaders, the glyph grid,
// the distortion rectangle, the see-through and wireframe passes, the frame
// check, and the frame-texture budget and sizes.
#include <gtest/gtest.h>

#include "engine/foundation/edition.h"
#include "engine/render/texture.h"
#include "engine/world/sprite.h"
#include "tests/later/later_fixture.h"

namespace {

using latertest::FlatMeshFrame;
using latertest::LaterTest;
using latertest::MeshFrame;

// One row of the blend table: what the surface type is built with (blend kind, extra format bits,
// graph detail) and the render states the device must hold once Draw returns. The name becomes the
// test's suffix, so it has to be unique and made of letters, digits or underscores.
struct BlendCase {
  const char* name;
  int blend;
  uint16_t format;
  unsigned detail;
  DWORD alphaBlend, src, dest, zfunc, zwrite, colourWrite;
};

// No blend factor has this value, so it can mark a row without clashing with a real expectation.
constexpr DWORD kKeep = 0xFFFF;  // the state the test set before the draw stays
// Direct3D's write mask has one bit per channel, red 1, green 2, blue 4 and alpha 8, so 0x7 leaves
// the target's alpha alone and 0xF writes it too.
constexpr DWORD kRGB = 0x7, kRGBA = 0xF;

class BlendStates : public LaterTest, public ::testing::WithParamInterface<BlendCase> {};

// Draws one sprite of the given blend kind and reads the states back from the device. The states
// are read after the draw, so this checks what Draw leaves behind for the next caller.
TEST_P(BlendStates, TheMainDrawSetsTheStatesOfItsBlendKind) {
  const BlendCase& c = GetParam();
  GRAPH& g = OpenLater(c.detail);
  // Stops here if the renderer settled on another detail, because the expected colour mask depends
  // on it.
  ASSERT_EQ(g.GetGraphDetail(), c.detail);
  SURFACE_VID_SOURCE src = Source(16, 16, 0, c.blend);
  // The row's bits are added to 0x40, which every row shares; 0x2 is the bit that separates the
  // blended rows of kinds 0 and 7 from the unblended ones.
  src.format = uint16_t(0x40 | c.format);
  src.frames.push_back(frametest::Block(16, 16, 0xFF40A0C0u));
  VID_SURFACE* v = AddSurface(30, src);
  SPRITE* s = Place(v, VECTOR3(100, 100, 0));
  IDirect3DDevice9* d = g.GetDevice();
  ASSERT_EQ(d->BeginScene(), D3D_OK);
  // Blending starts on, so a row expecting FALSE proves that Draw switched it off. INVDESTCOLOR
  // appears in no row as an expected factor, so finding it afterwards means Draw left the factor
  // alone. These calls must stay directly before the draw, or set-up work could overwrite them.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_INVDESTCOLOR);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVDESTCOLOR);
  const uint64_t calls = DrawCalls();
  v->Draw(s);
  EXPECT_EQ(DrawCalls(), calls + 1);
  d->EndScene();
  // With reference 0 and GREATER, the alpha test drops just the pixels whose alpha is exactly 0;
  // every blend kind in the table shares it.
  EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), DWORD(TRUE));
  EXPECT_EQ(State(D3DRS_ALPHAREF), 0u);
  EXPECT_EQ(State(D3DRS_ALPHAFUNC), DWORD(D3DCMP_GREATER));
  EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), c.alphaBlend);
  EXPECT_EQ(State(D3DRS_SRCBLEND), c.src == kKeep ? DWORD(D3DBLEND_INVDESTCOLOR) : c.src);
  EXPECT_EQ(State(D3DRS_DESTBLEND), c.dest == kKeep ? DWORD(D3DBLEND_INVDESTCOLOR) : c.dest);
  EXPECT_EQ(State(D3DRS_ZFUNC), c.zfunc);
  EXPECT_EQ(State(D3DRS_ZWRITEENABLE), c.zwrite);
  EXPECT_EQ(State(D3DRS_COLORWRITEENABLE), c.colourWrite);
}

// The ordinary depth test passes at an equal or greater depth, so a larger depth value counts as
// nearer in this renderer.
constexpr DWORD kGE = D3DCMP_GREATEREQUAL, kAlways = D3DCMP_ALWAYS;
constexpr DWORD kSA = D3DBLEND_SRCALPHA, kISA = D3DBLEND_INVSRCALPHA;

// Neighbouring rows differ in as little as possible. Kind 0 at detail 8 writes alpha when opaque,
// yet with format bit 0x2 at the same detail it goes back to RGB and stops writing depth. Kind 7
// ignores the stored depth with or without that bit, but blends only with it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BlendStates,
    ::testing::Values(BlendCase{"Opaque", 0, 0, 3, FALSE, kKeep, kKeep, kGE, TRUE, kRGB},
                      BlendCase{"OpaqueAtDetail8WritesAlpha", 0, 0, 8, FALSE, kKeep, kKeep, kGE, TRUE, kRGBA},
                      BlendCase{"OpaqueWithoutDepthWrites", 6, 0, 3, FALSE, kKeep, kKeep, kGE, FALSE, kRGB},
                      BlendCase{"TranslucentBlendsByAlpha", 0, 0x2, 8, TRUE, kSA, kISA, kGE, FALSE, kRGB},
                      BlendCase{"OnTopWritesDepthOverEverything", 7, 0x2, 3, TRUE, kSA, kISA, kAlways, TRUE, kRGB},
                      BlendCase{"OnTopWithoutAlphaBitDoesNotBlend", 7, 0, 3, FALSE, kKeep, kKeep, kAlways, TRUE,
                                kRGB},
                      BlendCase{"Multiply", 1, 0, 3, TRUE, D3DBLEND_DESTCOLOR, D3DBLEND_SRCCOLOR, kGE, FALSE, kRGB},
                      BlendCase{"Additive", 2, 0, 3, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, kGE, FALSE, kRGB},
                      BlendCase{"Light", 4, 0, 3, TRUE, D3DBLEND_ONE, D3DBLEND_ONE, kAlways, FALSE, kRGB},
                      BlendCase{"Brighten", 5, 0, 3, TRUE, D3DBLEND_DESTCOLOR, D3DBLEND_ONE, kGE, FALSE, kRGB},
                      BlendCase{"KindThreeKeepsTheBlend", 3, 0, 3, TRUE, kKeep, kKeep, kGE, FALSE, kRGB}),
    [](const auto& info) { return std::string(info.param.name); });

// A colour shift is split by sign: negative parts darken through the diffuse multiplier, positive
// parts are added through the specular colour. Red -51 gives 255 - 51 = 204, so diffuse.x is
// 204/255, while blue +102 leaves diffuse at full and gives specular.z = 102/255.
TEST_F(LaterTest, ShadersTakeTheColourShiftAsDiffuseAndSpecular) {
  GRAPH& g = OpenLater();
  SURFACE_VID_SOURCE src = Source(16, 16, 0, 0);
  src.frames.push_back(frametest::Block(16, 16, 0xFF808080u));
  VID_SURFACE* v = AddSurface(31, src);
  v->Gamma = GAMMA(-51, 0, 102);  // subtract red 51, add blue 102
  SPRITE* s = Place(v, VECTOR3(100, 100, 0));
  ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
  v->Draw(s);
  g.GetDevice()->EndScene();
  D3DXVECTOR4 diffuse{}, specular{};
  g.GetEffect()->GetVector(g.GetEffectHandle(FX_DIFFUSE), &diffuse);
  g.GetEffect()->GetVector(g.GetEffectHandle(FX_SPECULAR), &specular);
  EXPECT_NEAR(diffuse.x, 204.0f / 255.0f, 1e-5f);
  EXPECT_NEAR(diffuse.y, 1.0f, 1e-5f);
  EXPECT_NEAR(diffuse.w, 1.0f, 1e-5f);
  EXPECT_NEAR(specular.z, 102.0f / 255.0f, 1e-5f);
  EXPECT_EQ(specular.w, 0.0f);
  EXPECT_EQ(State(D3DRS_SPECULARENABLE), DWORD(TRUE));
  EXPECT_EQ(g.GetEffect()->GetCurrentTechnique(), g.GetEffectHandle(FX_DRAW_OBJECT));
}

// Reports a device with no shader support. The versions are cleared before a test calls OpenLater,
// since the renderer is opened with this configuration.
class ShaderlessTest : public LaterTest {
 protected:
  void SetUp() override {
    LaterTest::SetUp();
    config_.caps.VertexShaderVersion = 0;
    config_.caps.PixelShaderVersion = 0;
  }
};

TEST_F(ShaderlessTest, WithoutShadersTheTextureFactorCarriesTheColour) {
  GRAPH& g = OpenLater();
  // Guards the premise: if shaders were still reported, the checks below would test the other
  // path.
  ASSERT_LT(g.GetVertexShaderVersion(), 0x100u);
  SURFACE_VID_SOURCE src = Source(16, 16, 0, 0);
  src.frames.push_back(frametest::Block(16, 16, 0xFF808080u));
  VID_SURFACE* v = AddSurface(32, src);
  v->Gamma = GAMMA(-51, 0, 102);
  SPRITE* s = Place(v, VECTOR3(100, 100, 0));
  ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
  v->Draw(s);
  g.GetDevice()->EndScene();
  // Red is 255 - 51 = 204 = 0xCC. The +102 on blue does not show: a multiplier cannot exceed 0xFF,
  // and specular is off on this path, so the brightening is lost.
  EXPECT_EQ(State(D3DRS_TEXTUREFACTOR), 0xFFCCFFFFu);
  EXPECT_EQ(Stage(0, D3DTSS_COLORARG2), D3DTA_TFACTOR);
  EXPECT_EQ(State(D3DRS_SPECULARENABLE), DWORD(FALSE));
  EXPECT_EQ(g.GetEffect()->GetCurrentTechnique(), g.GetEffectHandle(FX_DRAW_OBJECT_WITHOUT_SHADER));
}

// Checks where a glyph's texture lands relative to the sprite. Eighteen frames are needed so that
// index 17 exists, and each has a left and top offset so that a dropped or wrongly signed offset
// changes the result.
TEST_F(LaterTest, TexturePlacementFollowsTheFrameAndTheGlyphGrid) {
  GRAPH& g = OpenLater();
  SURFACE_VID_SOURCE src = Source(20, 12, 0, 0);
  for (int i = 0; i < 18; ++i) {
    SURFACE_FRAME_SOURCE f = frametest::Block(6, 5, 0xFFFFFFFFu);
    f.left = 3;
    f.top = 2;
    src.frames.push_back(f);
  }
  VID_SURFACE* v = AddSurface(33, src, 0, B_TEXT);
  SPRITE* s = Place(v, VECTOR3(100, 100, 0));
  // Sixteen glyphs make a row, so 17 = 1 * 16 + 1.
  s->frame = 17;  // row 1, column 1 of the glyph grid
  ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
  v->Draw(s);
  g.GetDevice()->EndScene();
  D3DXVECTOR4 shift{}, size{};
  g.GetEffect()->GetVector(g.GetEffectHandle(FX_TEX_SHIFT), &shift);
  g.GetEffect()->GetVector(g.GetEffectHandle(FX_TEX_SIZE), &size);
  // Half the type's width, less the frame's left offset, plus half a pixel, plus one grid column
  // of glyph width 6 + 1: 10 - 3 + 0.5 + 7 = 14.5. Vertically the same sum gives 6 - 2 + 0.5 + 6 =
  // 10.5.
  EXPECT_FLOAT_EQ(shift.x, 10 - 3 + 0.5f + 7 * 1);
  EXPECT_FLOAT_EQ(shift.y, 6 - 2 + 0.5f + 6 * 1);
  EXPECT_FLOAT_EQ(size.x, float(v->Frames[17].Texture->GetWidth()));
  EXPECT_FLOAT_EQ(size.y, float(v->Frames[17].Texture->GetHeight()));
}

// The type's frame size, the sprite's scale and the rectangle size that PrepareFrame should
// report.
struct DistortionCase {
  int width, height;
  float scale;
  int expectWidth, expectHeight;
};

class DistortionRect : public LaterTest, public ::testing::WithParamInterface<DistortionCase> {};

// The rectangle is the scaled frame enlarged by 1.3 and then cut to 256 on each axis separately,
// so the proportions may change. One pixel of slack allows for rounding to whole numbers.
TEST_P(DistortionRect, IsNeverLargerThan256) {
  const DistortionCase& c = GetParam();
  OpenLater();
  SURFACE_VID_SOURCE src = Source(c.width, c.height, 6, 0);
  src.frames.push_back(frametest::Block(c.width, c.height, 0xFF808080u));
  VID_SURFACE* v = AddSurface(34, src);
  SPRITE* s = Place(v, VECTOR3(160, 120, 0));
  s->SetScale(VECTOR3(c.scale, c.scale, 1.0f));
  RECT r{};
  ASSERT_NE(v->PrepareFrame(s, &r), nullptr);
  EXPECT_NEAR(r.right - r.left, c.expectWidth, 1);
  EXPECT_NEAR(r.bottom - r.top, c.expectHeight, 1);
  // Cutting to 256 must shrink the rectangle from both sides, keeping it centred on the sprite's x
  // of 160.
  EXPECT_NEAR((r.left + r.right) / 2, 160, 1);
}

// 40 x 20 gives 52 x 26. 400 x 300 would give 520 x 390, so both sides are cut. 100 x 60 at scale
// 3 would give 390 x 234, so the width alone is cut.
INSTANTIATE_TEST_SUITE_P(Sizes, DistortionRect,
                         ::testing::Values(DistortionCase{40, 20, 1.0f, 52, 26}, DistortionCase{400, 300, 1.0f, 256, 256},
                                           DistortionCase{100, 60, 3.0f, 256, 234}));

// Draws every pass of a type once and counts the draw calls.
TEST_F(LaterTest, HiddenTypesAndSeeThroughOfAdditiveTypesDrawNothing) {
  GRAPH& g = OpenLater();
  struct Case {
    int blend;
    bool hidden;
    int expected[5];  // main, ground, pass 5, 6, 7
  };
  // Additive kind 2 skips passes 5 to 7, kind 6 skips pass 5 alone, and a hidden type draws in
  // none of the five.
  const Case cases[] = {{0, false, {1, 1, 1, 1, 1}}, {2, false, {1, 1, 0, 0, 0}}, {6, false, {1, 1, 0, 1, 1}},
                        {0, true, {0, 0, 0, 0, 0}}};
  // Each case registers its own type number, so an earlier case's surface is not reused.
  int number = 40;
  for (const Case& c : cases) {
    SURFACE_VID_SOURCE src = Source(16, 16, 3, c.blend);
    src.frames.push_back(FlatMeshFrame(16, 16, 0xFF808080u));
    VID_SURFACE* v = AddSurface(number++, src);
    if (c.hidden) v->Flags |= VF_HIDDEN;
    SPRITE* s = Place(v, VECTOR3(100, 100, 10));
    ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
    int got[5];
    uint64_t calls = DrawCalls();
    // Moves the baseline forward after each pass, so got[i] holds that pass's own draw calls and
    // not a running total.
    auto step = [&](int i, auto pass) {
      pass();
      got[i] = int(DrawCalls() - calls);
      calls = DrawCalls();
    };
    step(0, [&] { v->Draw(s); });
    step(1, [&] { v->DrawGround(s); });
    step(2, [&] { v->DrawPass5(s); });
    step(3, [&] { v->DrawPass6(s); });
    step(4, [&] { v->DrawPass7(s); });
    g.GetDevice()->EndScene();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got[i], c.expected[i]) << "blend " << c.blend << " pass " << i;
  }
}

TEST_F(LaterTest, SeeThroughAndWireframePassesSetTheirStates) {
  GRAPH& g = OpenLater();
  SURFACE_VID_SOURCE src = Source(16, 16, 3, 0);
  src.frames.push_back(FlatMeshFrame(16, 16, 0xFF808080u));
  VID_SURFACE* v = AddSurface(50, src);
  v->Gamma = GAMMA(-51, 0, 0);
  SPRITE* s = Place(v, VECTOR3(100, 100, 0));
  // The request counter is checked at the end, so it has to start from zero here.
  ResetDrawStatistics();
  ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
  v->DrawPass6(s);
  // The reverse of the ordinary depth test: pixels pass where something nearer is already drawn,
  // which is how the hidden part of a sprite shows through. Depth is not written, so the nearer
  // object keeps its place.
  EXPECT_EQ(State(D3DRS_ZFUNC), DWORD(D3DCMP_LESS));
  EXPECT_EQ(State(D3DRS_ZWRITEENABLE), DWORD(FALSE));
  EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), DWORD(TRUE));
  EXPECT_EQ(State(D3DRS_SRCBLEND), DWORD(D3DBLEND_SRCALPHA));
  // Alpha 0x40 is 64 of 255, about a quarter strength; the colour shift still applies, with red at
  // 255 - 51 = 0xCC.
  EXPECT_EQ(State(D3DRS_TEXTUREFACTOR), 0x40CCFFFFu);
  EXPECT_EQ(Stage(0, D3DTSS_COLORARG2), D3DTA_DIFFUSE);  // set back after the draw
  v->DrawPass7(s);
  // Pass 7 must put the fill mode, blending and texture factor back, or whatever is drawn next
  // would inherit them.
  EXPECT_EQ(State(D3DRS_FILLMODE), DWORD(D3DFILL_SOLID));
  EXPECT_EQ(State(D3DRS_ZWRITEENABLE), DWORD(TRUE));
  EXPECT_EQ(State(D3DRS_ALPHATESTENABLE), DWORD(FALSE));
  EXPECT_EQ(State(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
  EXPECT_EQ(State(D3DRS_TEXTUREFACTOR), 0xFFFFFFFFu);
  EXPECT_EQ(Stage(0, D3DTSS_COLORARG1), D3DTA_TEXTURE);
  g.GetDevice()->EndScene();
  // Passes 6 and 7 each count as one request on the type's layer.
  EXPECT_EQ(DrawRequests[v->Layer], 2);
}

TEST_F(LaterTest, AFrameNumberOutsideTheFramesIsReported) {
  OpenLater();
  SURFACE_VID_SOURCE src = Source(16, 16, 0, 0);
  src.frames.push_back(frametest::Block(16, 16, 0xFF808080u));
  VID_SURFACE* v = AddSurface(51, src);
  SPRITE* s = Place(v, VECTOR3(100, 100, 0));
  // The type has one frame, so 1 is the first number past the end. Negative numbers must be
  // refused as well, since they would index before the array.
  for (int frame : {1, -1, -100000}) {
    s->frame = frame;
    EXPECT_EQ(v->PrepareFrame(s), nullptr) << frame;
  }
  // One report per refused call; negative numbers produce the same message as numbers that are too
  // large.
  EXPECT_EQ(log_.Count("currentCadr >= noCadr"), 3) << log_.Text();
}

// ---- the frame-texture budget ----------------------------------------------------

TEST(LaterBudget, FollowsTheVideoMemoryFigure) {
  struct Case {
    uint32_t mb;
    int64_t bytes;
  };
  for (const Case& c : {Case{1024, 256000000}, Case{1023, 192000000}, Case{384, 192000000}, Case{383, 128000000},
                        Case{256, 128000000}, Case{255, 90000000}, Case{0, 90000000}})
    EXPECT_EQ(FrameTextureBudget(c.mb), c.bytes) << c.mb;
}

// The expected rows fit rounding up to a multiple of 4 after any doubling: 5 becomes 8, but with
// bit 0x2000 it is doubled to 10 and becomes 12, not 16. The first edition ignores the bit.
TEST(LaterBudget, TextureHeightsDoubleWithTheAlphaByteBit) {
  struct Case {
    bool later;
    uint16_t format;
    int height, rows;
  };
  for (const Case& c : {Case{true, 0, 5, 8}, Case{true, 0, 8, 8}, Case{true, 0x2000, 5, 12}, Case{true, 0x2000, 8, 16},
                        Case{false, 0x2000, 5, 8}, Case{false, 0x2000, 8, 8}}) {
    SetEdition(c.later ? Edition::Later : Edition::First);
    EXPECT_EQ(FrameTextureHeight(c.format, c.height), c.rows) << c.later << " " << c.format << " " << c.height;
  }
  // The edition is global and this plain test has no fixture to restore it, so later tests would
  // otherwise run in the wrong one.
  SetEdition(Edition::First);
}

// Gives the device 300 MB of texture memory, which falls in the 256 to 383 MB step of the budget.
class VideoMemoryTest : public LaterTest {
 protected:
  void SetUp() override {
    LaterTest::SetUp();
    config_.textureMemory = 300u << 20;
  }
};

TEST_F(VideoMemoryTest, TheFigureIsTakenWithTheDeviceObjectsAndLogged) {
  GRAPH& g = OpenLater();
  // A range is accepted because textures and buffers already created may have used some of the 300
  // MB; the whole range lies in one budget step.
  EXPECT_GE(g.GetVideoMemory(), 290u);
  EXPECT_LE(g.GetVideoMemory(), 300u);
  EXPECT_EQ(FrameTextureBudget(g.GetVideoMemory()), 128000000);
  // Logged at start-up in the same unit.
  EXPECT_TRUE(log_.Contains("MaxMemory=29") || log_.Contains("MaxMemory=300 ")) << log_.Text();
  // A frame with the alpha-byte bit gets the double texture.
  SURFACE_VID_SOURCE src = Source(8, 5, 0, 0);
  src.format = 0x40 | 0x2000;
  SURFACE_FRAME_SOURCE f = frametest::Block(8, 5, 0xFF808080u);
  // One alpha byte per pixel, 8 * 5 = 40.
  f.alpha.assign(40, 0xFF);
  src.frames.push_back(f);
  VID_SURFACE* v = AddSurface(52, src);
  v->Frames[0].GetTexture(v, 0);
  ASSERT_NE(v->Frames[0].Texture, nullptr);
  EXPECT_EQ(v->Frames[0].Texture->GetHeight(), 12u);
}

// How long frame 0 stays unused, whether the byte count stands above the budget, and whether frame
// 0 should then lose its texture.
struct IdleCase {
  uint32_t idleMs;
  bool overBudget;
  bool evicted;
};

class LaterEviction : public VideoMemoryTest, public ::testing::WithParamInterface<IdleCase> {};

// The budget of 300 MB is 128,000,000 bytes; the oldest frame goes when it
// was last used 5001 ms ago over the budget, or 20001 ms ago whatever.
TEST_P(LaterEviction, TheOldestFrameGoesByAgeAndBudget) {
  const IdleCase& c = GetParam();
  OpenLater();
  SURFACE_VID_SOURCE src = Source(8, 8, 0, 0);
  for (int i = 0; i < 2; ++i) src.frames.push_back(frametest::Block(8, 8, 0xFF808080u));
  VID_SURFACE* v = AddSurface(53, src);
  world_->SetFrameTime(1000);
  v->Frames[0].GetTexture(v, 0);
  // Pads the global byte count to exactly 128,000,000, or one byte more, instead of loading that
  // many textures. The zero case shows that a full budget does not yet count as exceeded.
  const int64_t extra = 128000000 - FrameTextureBytes + (c.overBudget ? 1 : 0);
  FrameTextureBytes += extra;
  world_->SetFrameTime(1000 + c.idleMs);
  // Frame 0 is not touched again after time 1000, so its age at this request is exactly idleMs.
  v->Frames[1].GetTexture(v, 0);
  // Takes off the padding rather than restoring a saved total, so bytes really added or freed by
  // the request stay counted.
  FrameTextureBytes -= extra;
  EXPECT_EQ(v->Frames[0].Texture == nullptr, c.evicted);
}

// Both age limits are tried at their last keeping and first evicting millisecond: 5000 and 5001
// over the budget, 20000 and 20001 within it.
INSTANTIATE_TEST_SUITE_P(Clock, LaterEviction,
                         ::testing::Values(IdleCase{5000, true, false}, IdleCase{5001, true, true},
                                           IdleCase{5001, false, false}, IdleCase{20000, false, false},
                                           IdleCase{20001, false, true}, IdleCase{20001, true, true}));

}  // namespace
