// The frame's order of layers and lighting, the frame without the world,
// the screen shake, the light fill counter, the shadow stencil's counter and
// the render target that is set again.
#include <gtest/gtest.h>

#include <vector>

#include "engine/foundation/edition.h"
#include "engine/world/vid_surface.h"
#include "platform/audio/dsound.h"
#include "platform/audio/null/null_audio.h"
#include "platform/gfx/test_controls.h"
#include "tests/frame/frame_fixture.h"

namespace {

using frametest::FrameTest;

// Draws frames at chosen detail levels and checks what they leave behind: the layer numbers
// recorded in layers_, the global draw counters, the device's render states and the log. Tests
// open the renderer with OpenAt, which also hooks in the layer recorder, so world changes must
// keep the recorder's index current. To prove whether a device call was made, a test arms a
// failure for it and then takes that failure back: E_FAIL means it was still waiting, S_OK that a
// call used it up.
struct OrderCase {
  unsigned detail;
  bool lights;
  std::vector<int> layers;
};

class FrameOrder : public FrameTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(FrameOrder, LayersComeInTheirOrderAndTheLightLayerAsTheDetailSays) {
  GRAPH& g = OpenAt(GetParam().detail);
  ASSERT_EQ(g.GetGraphDetail(), GetParam().detail);
  g.SetLights(GetParam().lights);
  g.Draw(1);
  EXPECT_EQ(layers_.layers, GetParam().layers);
  // The misspelling is the log's own; a corrected spelling here would match nothing and the check
  // would pass whatever happened.
  EXPECT_FALSE(log_.Contains("rendet target")) << log_.Text();
}

// The lists differ only in layer 7, which goes missing at details 3, 5 and 8 with lights off. At
// detail 0 it is drawn whether lights are on or off.
const std::vector<int> kAll{1, 2, 3, 4, 5, 7, 8, 9};
const std::vector<int> kNoLights{1, 2, 3, 4, 5, 8, 9};

INSTANTIATE_TEST_SUITE_P(Details, FrameOrder,
                         ::testing::Values(OrderCase{0, false, kAll}, OrderCase{0, true, kAll},
                                           OrderCase{3, false, kNoLights}, OrderCase{3, true, kAll},
                                           OrderCase{5, false, kNoLights}, OrderCase{5, true, kAll},
                                           OrderCase{8, false, kNoLights}, OrderCase{8, true, kAll},
                                           OrderCase{9, true, kAll}));

TEST_F(FrameTest, TheLaterEditionDrawsLayerZeroInPlaceOfOne) {
  OpenAt(0);
  SetEdition(Edition::Later);
  GlobalGraph->Draw(1);
  // The edition is global state, so it is put back before the test ends or later tests would draw
  // layer 0 as well.
  SetEdition(Edition::First);
  EXPECT_EQ(layers_.layers, (std::vector<int>{0, 2, 3, 4, 5, 7, 8, 9}));
}

TEST_F(FrameTest, WithoutTheWorldNoLayerIsDrawnButTheCountersStartAgain) {
  GRAPH& g = OpenAt(0);
  // Light fill grows by four times the product of the two sizes, here 4 * 10 * 10 = 400. All three
  // counters are made nonzero first so that the return to 0 can be seen.
  g.DrawLit(VECTOR3(50, 50, 0), VECTOR2(10, 10), COLOR(255, 255, 255));
  DrawRequests[3] = 5;
  DrawnTotal = 7;
  EXPECT_EQ(g.GetLightFill(), 400);
  g.Draw(0);
  EXPECT_TRUE(layers_.layers.empty());
  EXPECT_EQ(g.GetLightFill(), 0);
  EXPECT_EQ(DrawRequests[3], 0);
  EXPECT_EQ(DrawnTotal, 0);
}

// A map whose game time can be paused and whose look-ats are recorded.
class PausedWorld : public gwtest::TestWorld {
 public:
  PausedWorld() : TestWorld(VECTOR2(1024.0f, 1024.0f)) {}
  int IsTimePaused() const override { return paused; }
  // Passes the call on after recording it, so the origin really moves and the final check of the
  // view means something.
  void LookAt(const VECTOR2& point, int mode) override {
    modes.push_back(mode);
    TestWorld::LookAt(point, mode);
  }
  int paused = 0;
  std::vector<int> modes;
};

TEST_F(FrameTest, ScreenShakeMovesTheViewForTheWorldAndPutsItBackUnlessPaused) {
  // The old world is destroyed before the new one is built; a single reset with the new object
  // would build it while the old one still lived and destroy the old one afterwards.
  world_.reset();
  auto* world = new PausedWorld;
  world_.reset(world);
  // SetUp pointed the recorder at the index of the world just destroyed, so it has to be pointed
  // at the new one before a frame is drawn.
  layers_.index = &world_->Index();
  GRAPH& g = OpenAt(0);
  *world->GetViewOrigin() = VECTOR2(200, 300);
  g.SetEnvironment(0x4);
  world->paused = 1;
  g.Draw(1);
  EXPECT_TRUE(world->modes.empty());
  world->paused = 0;
  g.Draw(1);
  // One look-at shifts the view and the second restores it. Both use the free mode, which does not
  // hold the view to the map's edges.
  EXPECT_EQ(world->modes, (std::vector<int>{MAP::LOOK_AT_FREE, MAP::LOOK_AT_FREE}));
  EXPECT_EQ(*world->GetViewOrigin(), VECTOR2(200, 300));
}

TEST_F(FrameTest, AFrameWithoutTheWorldStillStopsAFinishedMovie) {
  plat::SetAudioBackend("null");
  plat::nullaudio::Reset();
  dir_.Write("intro.avi", "video");
  plat::nullaudio::MediaScript script;
  // The movie ends on the second poll, so the first frame must leave it playing and the second
  // must stop it.
  script.completeOnPoll = 2;
  plat::nullaudio::ScriptMedia("intro.avi", script);
  GRAPH& g = OpenAt(0);
  g.GetMovie().Play(g, "intro.avi");
  ASSERT_EQ(g.IsMoviePlaying(), 1) << log_.Text();
  g.Draw(0);
  EXPECT_EQ(g.IsMoviePlaying(), 1);
  g.Draw(0);
  EXPECT_EQ(g.IsMoviePlaying(), 0);
  EXPECT_TRUE(layers_.layers.empty());
  plat::nullaudio::Reset();
}

TEST_F(FrameTest, LightFillCountsEveryLightAndTheStencilIsLeftOff) {
  GRAPH& g = OpenAt(3);
  g.Draw(0);
  g.DrawLit(VECTOR3(100, 100, 0), VECTOR2(8.5f, 4.0f), COLOR(200, 100, 50));
  g.DrawLit(VECTOR3(100, 100, 0), VECTOR2(2, 3), COLOR(200, 100, 50));
  // 8.5 * 4 is 34 and 2 * 3 is 6, so the fill is 136 + 24 = 160; the fraction in 8.5 counts.
  EXPECT_EQ(g.GetLightFill(), 4 * 34 + 4 * 6);
  // Starts as on, so a query that wrote nothing could not pass for a stencil that is off.
  DWORD stencil = 1;
  g.GetDevice()->GetRenderState(D3DRS_STENCILENABLE, &stencil);
  EXPECT_EQ(stencil, DWORD(FALSE));
}

TEST_F(FrameTest, TheStencilIsClearedOnceFor255ShadowsAndAgainForThe256th) {
  GRAPH& g = OpenAt(5);
  ASSERT_TRUE(g.IsShadowsOn());
  g.SetShadowScissor(VECTOR3(100, 100, 0), VECTOR2(20, 20), VECTOR2());
  EXPECT_EQ(g.GetStencilCounter(), 2);
  // The first shadow cleared the stencil and took reference 1. Shadows 2 to 255 must leave the
  // armed failure untouched, which shows that none of them clears.
  for (int i = 0; i < 254; ++i) {
    plat::gfx::InjectFailure(plat::gfx::GfxCall::Clear, E_FAIL);
    g.SetShadowScissor(VECTOR3(100, 100, 0), VECTOR2(20, 20), VECTOR2());
    ASSERT_EQ(plat::gfx::TakeInjectedFailure(plat::gfx::GfxCall::Clear), E_FAIL) << "shadow " << i + 2;
  }
  // The counter holds the next shadow's reference: 2 after the first shadow, and 0 after the
  // 255th, which itself used 255. That 0 makes the next shadow clear and start again at 1.
  EXPECT_EQ(g.GetStencilCounter(), 0);
  DWORD ref = 0;
  g.GetDevice()->GetRenderState(D3DRS_STENCILREF, &ref);
  EXPECT_EQ(ref, 255u);
  plat::gfx::InjectFailure(plat::gfx::GfxCall::Clear, E_FAIL);
  g.SetShadowScissor(VECTOR3(100, 100, 0), VECTOR2(20, 20), VECTOR2());
  EXPECT_EQ(plat::gfx::TakeInjectedFailure(plat::gfx::GfxCall::Clear), S_OK);
  g.GetDevice()->GetRenderState(D3DRS_STENCILREF, &ref);
  EXPECT_EQ(ref, 1u);
  EXPECT_EQ(g.GetStencilCounter(), 2);
  // Each of the 256 calls walks layer 15 once, even the last, whose clear failed.
  EXPECT_EQ(layers_.shadowLayers, std::vector<int>(256, 15));
}

TEST_F(FrameTest, ShadowsNeedShadowsOnAndMediumDetail) {
  GRAPH& g = OpenAt(3);
  g.SetShadowScissor(VECTOR3(100, 100, 0), VECTOR2(20, 20), VECTOR2());
  EXPECT_TRUE(layers_.shadowLayers.empty());
  EXPECT_EQ(g.GetStencilCounter(), 0);
}

TEST_F(FrameTest, SettingTheCurrentTargetAgainMakesNoDeviceCall) {
  GRAPH& g = OpenAt(8);
  IDirect3DSurface9* current = g.GetCurrentTarget();
  plat::gfx::InjectFailure(plat::gfx::GfxCall::SetRenderTarget, E_FAIL);
  EXPECT_EQ(g.SetRenderTarget(current, VECTOR2(0, 0), VECTOR2(10, 10), nullptr), 0);
  // Still armed, so the call returned 0 without reaching the device, although the corners passed
  // were new.
  EXPECT_EQ(plat::gfx::TakeInjectedFailure(plat::gfx::GfxCall::SetRenderTarget), E_FAIL);
  // A failed switch keeps the target it had and the frame reports it.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::SetRenderTarget, E_FAIL);
  g.Draw(1);
  EXPECT_TRUE(log_.Contains("Couldn't set the rendet target for building")) << log_.Text();
}

TEST_F(FrameTest, MakeRectTruncatesEachCorner) {
  // Truncation goes toward zero: -2.7 becomes -2, where rounding down would give -3.
  const RECT r = MakeRect(VECTOR2(1.9f, -2.7f), VECTOR2(300.5f, 20.99f));
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, -2);
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 20);
}

TEST_F(FrameTest, ReadBackCopiesTheRectangleOfTheCurrentTarget) {
  GRAPH& g = OpenAt(0);
  ASSERT_EQ(g.GetDevice()->BeginScene(), D3D_OK);
  g.Clear(COLOR(0, 0, 255));
  g.FillRect(VECTOR2(10, 20), VECTOR2(14, 24), COLOR(255, 0, 0));
  g.GetDevice()->EndScene();
  TEXTURE dest(8, 8, D3DFMT_A8R8G8B8, TEXTURE::KIND_MANAGED);
  ASSERT_TRUE(dest.IsCreated());
  // The copy starts at (8, 18), so target pixel (x, y) lands at (y - 18) * 8 + (x - 8); the red
  // square's corner (10, 20) is entry 18.
  ASSERT_EQ(g.GetRenderTargetRect(8, 18, &dest), D3D_OK) << log_.Text();
  std::vector<uint32_t> p = Pixels(dest.GetSurface());
  ASSERT_EQ(p.size(), 64u);
  EXPECT_EQ(p[0] & 0xFFFFFF, 0x0000FFu);           // (8, 18)
  // The mask keeps the top 5, 6 and 5 bits of red, green and blue, so small differences in the low
  // bits do not matter.
  EXPECT_EQ(p[2 * 8 + 2] & 0xF8FCF8, 0xF80000u);   // (10, 20)
  EXPECT_EQ(p[7 * 8 + 7] & 0xFFFFFF, 0x0000FFu);   // (15, 25)

  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateTexture, E_OUTOFMEMORY, 20);
  EXPECT_EQ(g.GetRenderTargetRect(0, 0, &dest), HRESULT(0x80004005));
  plat::gfx::ClearInjectedFailures();
  EXPECT_TRUE(log_.Contains("texture in video memory for GetRenderTargetRect")) << log_.Text();
  // E_FAIL is the same value as 0x80004005 above, so the return code cannot tell the two failures
  // apart; only the log text shows which step failed.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::StretchRect, E_FAIL);
  EXPECT_EQ(g.GetRenderTargetRect(0, 0, &dest), E_FAIL);
  EXPECT_TRUE(log_.Contains("StretchRect for GetRenderTargetRect"));
}

}  // namespace

namespace {

// Centring the view keeps it on the map and carries the screen's own
// sprites (the menu's and the cursor) along; the free mode moves only the
// origin, and mode 2 leaves the view to the camera pan.
TEST_F(FrameTest, LookAtKeepsTheViewOnTheMapAndCarriesTheScreensSprites) {
  GRAPH& g = OpenAt(0);
  VID* button = world_->AddVid(40, [](VID& v) { v.Layer = 13; });
  SPRITE* item = Place(button, VECTOR3(10, 20, 0));
  SPRITE* cursor = Place(button, VECTOR3(50, 60, 0));
  world_->menu.Add(item);
  MouseCursorSprite = cursor;
  VECTOR2& origin = *world_->GetViewOrigin();

  // 500.7 - 160 is 340.7 and 400.2 - 120 is 280.2; the origin drops the fractions. The sprites
  // move by the origin's change, so the item goes from (10, 20) to (350, 300).
  world_->LookAt(VECTOR2(500.7f, 400.2f), 0);
  EXPECT_EQ(origin, VECTOR2(340, 280));  // the point less half of 320 x 240
  EXPECT_EQ(item->GetCoor(), VECTOR3(350, 300, 0));
  EXPECT_EQ(cursor->GetCoor(), VECTOR3(390, 340, 0));

  world_->LookAt(VECTOR2(10, 10), 0);  // held at the map's upper-left corner
  EXPECT_EQ(origin, VECTOR2(0, 0));
  EXPECT_EQ(item->GetCoor(), VECTOR3(10, 20, 0));
  world_->LookAt(VECTOR2(5000, 5000), 0);  // and at its lower-right one
  EXPECT_EQ(origin, VECTOR2(1024 - 320, 1024 - 240));

  world_->LookAt(VECTOR2(10, 10), MAP::LOOK_AT_FREE);
  EXPECT_EQ(origin, VECTOR2(-150, -110));
  // The item keeps the place it got when the origin was (704, 784), since the free mode carries
  // nothing along.
  EXPECT_EQ(item->GetCoor(), VECTOR3(10 + 704, 20 + 784, 0));

  world_->LookAt(VECTOR2(600, 600), 2);
  EXPECT_EQ(origin, VECTOR2(-150, -110));
  // The cursor pointer is global while its sprite belongs to this test's world, so it must not
  // outlast the test.
  MouseCursorSprite = nullptr;
  (void)g;
}

}  // namespace
