// The renderer's device side on configured offscreen devices: opening, the
// depth formats, the software fall-back, the desktop clamp, the effect files,
// the detail levels and their objects, device loss, presentation, the
// viewport and projection, and the release at exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/edition.h"
#include "engine/render/format_names.h"
#include "engine/render/graph.h"
#include "engine/render/vertices.h"
#include "platform/base/clock.h"
#include "tests/render/graph_fixture.h"

namespace {

using rendertest::GraphTest;

// Reads from the store that the fixture's SetUp put in place of SettingsRegistry. A value that was
// never written comes back as -1, so the checks for 0 on FullScreen and Device also prove that the
// renderer wrote them.
int Setting(const char* name) { return SettingsRegistry->GetInt(name, -1); }

TEST_F(GraphTest, OpensOnTheDefaultDeviceAndLogsWhatItChose) {
  GRAPH& g = Open();
  EXPECT_TRUE(log_.Contains("Selected display mode 640x480 A8R8G8B8 desktop X8R8G8B8 zbuffer D24S8\r\n"));
  EXPECT_TRUE(log_.Contains("\r\nEffect\r\n"));
  EXPECT_TRUE(log_.Contains("BuildedPixelFormat = R5G6B5\r\n"));
  EXPECT_TRUE(log_.Contains("Create renderTarget (640, 480, A8R8G8B8)\r\n"));
  EXPECT_TRUE(log_.Contains("Op = mod Arg1 = tex Arg2 = dif AOp = mod Arg1 = tex Arg2 = dif\r\n"));
  EXPECT_TRUE(log_.Contains("caps=HARDWARE AGP WINDOWED DOUBLEBUFFER DOTPRODUCT3 COLOR32 STENCILTWOSIDED "
                            "COLORWRITEENABLE PIXELSHADER=300 VERTEXSHADER=300 MaxStreams=16 MaxLights=8 \r\n"))
      << log_.Text();
  EXPECT_TRUE(log_.Contains("ReloadPalettes\r\n"));
  // Init is expected to store the mode it was asked for, and the clamp test below relies on the
  // same four names. The numbers here are those of a GRAPH_PARAMS in which SetUp changed only the
  // window flag and the 32 bits.
  EXPECT_EQ(Setting("ScreenX"), 640);
  EXPECT_EQ(Setting("ScreenY"), 480);
  EXPECT_EQ(Setting("BPP"), 32);
  EXPECT_EQ(Setting("FullScreen"), 0);
  EXPECT_EQ(Setting("Device"), 0);
  // Detail 8's objects: a screen-size frame target and no light spot.
  ASSERT_NE(g.GetFrameTarget(), nullptr);
  EXPECT_EQ(g.GetLightSpot(), nullptr);
  EXPECT_NE(g.GetDepthSurface(), nullptr);
  EXPECT_NE(g.GetScreenCopy(), nullptr);
  ASSERT_NE(g.GetEffectTexture(), nullptr);
  EXPECT_EQ(g.GetEffectTexture()->GetFormat(), D3DFMT_R5G6B5);
  EXPECT_NE(g.GetDebugFont(), nullptr);
  EXPECT_NE(g.GetEffectHandle(FX_DRAW_LIGHT), nullptr);
  EXPECT_NE(g.GetEffectHandle(FX_PROJECTION), nullptr);
  EXPECT_EQ(g.GetGraphDetail(), 8u);
  EXPECT_TRUE(g.IsShadowsOn());
  EXPECT_EQ(g.GetWindDirection(), DIRECTION(220));
  // The renderer is destroyed inside the test so that its release lines can still be read from the
  // log. TearDown's own reset then finds an empty pointer and does nothing.
  graph_.reset();
  // The back buffer is released after the device and still holds it then.
  EXPECT_TRUE(log_.Contains("d3dDevice release 1\r\n"));
  EXPECT_TRUE(log_.Contains("d3d release 0\r\n"));
}

// One device to try: the depth formats it offers, the name expected both in the log and from
// FormatName, and whether D24S8 was among them, which is what shadows depend on.
struct DepthCase {
  std::vector<D3DFORMAT> depthFormats;
  const char* chosen;
  bool shadows;
};

class GraphDepth : public GraphTest, public ::testing::WithParamInterface<DepthCase> {};

// Every device opens, one without any of the three formats with a depth
// buffer of unknown format; without D24S8 there are no shadows and no level
// above LOW.
TEST_P(GraphDepth, TheFirstMatchingDepthFormatDecidesShadows) {
  // This must come before Open, because Make hands config_ to the device layer just before it
  // builds the renderer. A later change would have no effect on this device.
  config_.depthFormats = GetParam().depthFormats;
  GRAPH& g = Open();
  EXPECT_TRUE(log_.Contains(std::string("desktop X8R8G8B8 zbuffer ") + GetParam().chosen + "\r\n")) << log_.Text();
  EXPECT_STREQ(FormatName(g.GetPresentParameters().AutoDepthStencilFormat).c_str(), GetParam().chosen);
  EXPECT_EQ(g.IsShadowsOn(), GetParam().shadows);
  g.SetGraphDetail(9);
  // Level 9 doubles as a probe for the depth format: with D24S8 it is granted, otherwise the
  // request ends at 3.
  EXPECT_EQ(g.GetGraphDetail(), GetParam().shadows ? 9u : 3u);
  // The viewport is set to the full screen first, since the default one starts at the client
  // area's offset inside the window and would shift or clip the small rectangle read back below.
  g.SetViewPort(VECTOR2(0, 0), VECTOR2(640, 480));
  ASSERT_EQ(g.PreTact(), GRAPH::PRETACT_OK);
  g.Clear(COLOR(0xFF204060));
  g.FillRect(VECTOR2(0, 0), VECTOR2(8, 8), COLOR(0xFFFFFFFF));
  g.PostTact(1);
  EXPECT_FALSE(log_.Contains("clear screen")) << log_.Text();
  EXPECT_FALSE(log_.Contains("DrawPrimitiveUP")) << log_.Text();
  int width = 0;
  std::vector<uint32_t> pixels = BackPixels(&width);
  ASSERT_GT(width, 20);
  // The index is row * width + column, so both samples lie in row 4. Column 4 is inside the 8 x 8
  // white rectangle and column 20 is outside it, where the clear colour must remain. The mask
  // drops the top byte, so alpha plays no part in the comparison.
  EXPECT_EQ(pixels[size_t(width) * 4 + 4] & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(pixels[size_t(width) * 4 + 20] & 0xFFFFFFu, 0x204060u);
}

// The first two rows list the preferred format last, which shows that the renderer's own order
// decides and not the device's: D24S8 wins over D16, and D16 over D24X8. D32 alone matches none of
// the three, yet the device still opens.
INSTANTIATE_TEST_SUITE_P(Devices, GraphDepth,
                         ::testing::Values(DepthCase{{D3DFMT_D16, D3DFMT_D24S8}, "D24S8", true},
                                           DepthCase{{D3DFMT_D24X8, D3DFMT_D16}, "D16", false},
                                           DepthCase{{D3DFMT_D24X8}, "D24X8", false},
                                           DepthCase{{D3DFMT_D32}, "Unknown", false}));

TEST_F(GraphTest, AFailedHardwareDeviceFallsBackToSoftware) {
  // Only the hardware attempt is made to fail, so the software attempt that follows can succeed
  // and Init still answers 0 inside Open.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateDeviceHardware, E_FAIL);
  GRAPH& g = Open();
  EXPECT_TRUE(g.IsSoftwareVertexProcessing());
  EXPECT_TRUE(log_.Contains("caps=SOFTWARE AGP WINDOWED ")) << log_.Text();
}

TEST_F(GraphTest, NoDeviceAtAllEndsTheStart) {
  // The count of 2 covers the hardware attempt and the software one after it. With a single
  // failure the fall-back would succeed, as in the test above. Make is used instead of Open
  // because Open expects Init to answer 0.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateDevice, E_FAIL, 2);
  GRAPH& g = Make();
  EXPECT_EQ(g.Init(window_), 1);
  EXPECT_TRUE(log_.Contains("GRAPH: 0x80004005 Couldn't create the 3dDevice0\r\n")) << log_.Text();
}

TEST_F(GraphTest, WithoutAdaptersInitReportsInsteadOfUsingNone) {
  config_.adapters.clear();
  GRAPH& g = Make();
  EXPECT_EQ(g.GetAdapterCount(), 0);
  EXPECT_EQ(g.Init(window_), 1);
  // The code in the message is 0x0, not an error such as the 0x80004005 above: Init stops because
  // there is no adapter to use, not because an injected call failed.
  EXPECT_TRUE(log_.Contains("GRAPH: 0x0 Couldn't create the Direct3D9 without a display adapter")) << log_.Text();
}

TEST_F(GraphTest, AWindowLargerThanTheDesktopIsClampedButTheSettingsKeepTheAskedSize) {
  // SetUp makes the desktop 1024 x 768, so both sides are too large: 1280 is cut to 1024 and 1024
  // to 768. The sixteen bits asked for give way as well, since a window takes the desktop's four
  // bytes per pixel. The stored settings must still hold 1280, 1024 and 16, or a clamp on one
  // desktop would replace the user's choice.
  params_.screenWidth = 1280;
  params_.screenHeight = 1024;
  params_.bitsPerPixel = 16;
  GRAPH& g = Open();
  EXPECT_EQ(g.GetScreenX(), 1024);
  EXPECT_EQ(g.GetScreenY(), 768);
  EXPECT_EQ(g.GetPresentParameters().BackBufferWidth, 1024u);
  EXPECT_EQ(g.GetBytesPerPixel(), 4);  // the desktop's depth
  EXPECT_EQ(Setting("ScreenX"), 1280);
  EXPECT_EQ(Setting("ScreenY"), 1024);
  EXPECT_EQ(Setting("BPP"), 16);
}

// ---- the effect files ------------------------------------------------------------------

TEST_F(GraphTest, WithoutEffectFilesInitFails) {
  // Only pseudo3d.fx is removed. The pseudo3dnew.fx that SetUp also wrote stays in place and must
  // not rescue the start in this edition.
  std::remove((dir_.path() + "/vid/pseudo3d.fx").c_str());
  GRAPH& g = Make();
  EXPECT_EQ(g.Init(window_), 1);
  EXPECT_EQ(log_.Count("GRAPH: "), 2) << log_.Text();
  EXPECT_TRUE(log_.Contains("Couldn't create the Effect")) << log_.Text();
}

TEST_F(GraphTest, ABrokenEffectLogsTheCompilersText) {
  // The technique is opened but never closed, which makes the compiler produce an error text of
  // its own. The test looks for that text in the log, not just for the general failure line,
  // because it is what tells an effect's writer where to look.
  dir_.Write("vid/pseudo3d.fx", "effect 1\ntechnique Broken\n  pass P0\n    vertexshader nothing\n");
  GRAPH& g = Make();
  EXPECT_EQ(g.Init(window_), 1);
  EXPECT_TRUE(log_.Contains("Couldn't create the Effect:")) << log_.Text();
  EXPECT_TRUE(log_.Contains("technique 'Broken' has no endtechnique")) << log_.Text();
}

TEST_F(GraphTest, TheSecondEffectFileIsTried) {
  // Moving the file from vid to the working folder itself makes the first attempt fail and the
  // second succeed, hence exactly one failure line although Open expects Init to answer 0.
  std::rename((dir_.path() + "/vid/pseudo3d.fx").c_str(), (dir_.path() + "/pseudo3d.fx").c_str());
  Open();
  EXPECT_EQ(log_.Count("Couldn't create the Effect"), 1);
}

TEST_F(GraphTest, TheLaterEditionFallsBackToItsOwnEffect) {
  // The edition has to be set before Init, which picks the effect file by it. With pseudo3dnew.fx
  // gone, one failure is logged and pseudo3d.fx is loaded instead.
  SetEdition(Edition::Later);
  std::remove((dir_.path() + "/vid/pseudo3dnew.fx").c_str());
  GRAPH& g = Open();
  EXPECT_EQ(log_.Count("Couldn't create the Effect"), 1);
  EXPECT_NE(g.GetEffect(), nullptr);
  EXPECT_TRUE(log_.Contains("MaxMemory=")) << log_.Text();
  // The viewport's clip space mapped onto the frame target.
  g.SetViewPort(VECTOR2(64, 48), VECTOR2(576, 432));
  D3DXVECTOR4 size, mul, shift;
  ID3DXEffect* fx = g.GetEffect();
  ASSERT_EQ(fx->GetVector(fx->GetParameterByName(nullptr, "TargetSize"), &size), D3D_OK);
  ASSERT_EQ(fx->GetVector(fx->GetParameterByName(nullptr, "TargetMul"), &mul), D3D_OK);
  ASSERT_EQ(fx->GetVector(fx->GetParameterByName(nullptr, "TargetShift"), &shift), D3D_OK);
  EXPECT_FLOAT_EQ(size.x, 640);
  EXPECT_FLOAT_EQ(size.y, 480);
  // The viewport is 512 of 640 pixels wide and 384 of 480 high, 0.8 of the target either way, and
  // clip space runs from -1 to 1, so the factor is half of that, 0.4. The shift is the viewport's
  // centre, 320 / 640 and 240 / 480. Checked at the left edge: -1 * 0.4 + 0.5 = 0.1, and 0.1 * 640
  // = 64.
  EXPECT_FLOAT_EQ(mul.x, 0.4f);
  EXPECT_FLOAT_EQ(mul.y, 0.4f);
  EXPECT_FLOAT_EQ(shift.x, 0.5f);
  EXPECT_FLOAT_EQ(shift.y, 0.5f);
  // The renderer goes first, while the edition it was opened under is still set. The fixture's
  // TearDown does not touch the edition, so the test puts it back itself.
  graph_.reset();
  SetEdition(Edition::First);
}

// ---- detail levels ------------------------------------------------------------------------

enum class Device { NoD24S8, PixelShader1, Shaders2, NoNonPow2 };

// Takes one ability away from the default device and leaves the rest as it was, so that a lower
// level in the table can be traced to that one lack. Call it before Open, which copies the
// configuration to the device layer.
void ConfigureDevice(Device d, plat::gfx::DeviceConfig& c) {
  switch (d) {
    case Device::NoD24S8:
      c.depthFormats = {D3DFMT_D16, D3DFMT_D24X8};
      break;
    case Device::PixelShader1:
      c.caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
      c.caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
      break;
    case Device::Shaders2:
      c.caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
      c.caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
      break;
    case Device::NoNonPow2:
      // The bit is added with |= to keep the other texture abilities. Setting it declares a
      // restriction: such a device accepts only power-of-two texture sizes.
      c.caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
      break;
  }
}

// levels[i] is the level expected after requests[i] in the test below, so the two arrays must keep
// the same order and length.
struct DetailCase {
  Device device;
  // Taken for 2, 3, 5, 7, 8, 9, 10, the largest int, -1 and the smallest
  // int (a script's values).
  unsigned levels[10];
};

class GraphDetail : public GraphTest, public ::testing::WithParamInterface<DetailCase> {};

TEST_P(GraphDetail, TakesTheHighestLevelTheDeviceMeets) {
  ConfigureDevice(GetParam().device, config_);
  GRAPH& g = Open();
  // The last two values are -1 and the smallest int as unsigned numbers. They must end at 0 like
  // the request for 2, while 10 and the largest int must end where 9 does.
  const unsigned requests[10] = {2, 3, 5, 7, 8, 9, 10, 0x7FFFFFFF, 0xFFFFFFFF, 0x80000000};
  for (int i = 0; i < 10; ++i) {
    g.SetGraphDetail(0);  // from a level unlike the request
    g.SetGraphDetail(requests[i]);
    EXPECT_EQ(g.GetGraphDetail(), GetParam().levels[i]) << "request " << requests[i];
    // Objects per level.
    EXPECT_EQ(g.GetFrameTarget() != nullptr, g.GetGraphDetail() != 0);
    // The two objects follow different rules: the frame target exists at all levels but 0, while
    // the light spot exists from 0 up to 5 and disappears above that.
    EXPECT_EQ(g.GetLightSpot() != nullptr, g.GetGraphDetail() <= 5);
  }
}

// A refused request does not simply step down to the next lower level. With pixel shader 1.4 a
// request for 8 is granted, yet 9 and 10 fall to 5, not to 8. A request for 7 gives 5 even with
// 2.0 shaders. Without D24S8, or with power-of-two textures only, nothing above 3 is reached.
INSTANTIATE_TEST_SUITE_P(Devices, GraphDetail,
                         ::testing::Values(DetailCase{Device::NoD24S8, {0, 3, 3, 3, 3, 3, 3, 3, 0, 0}},
                                           DetailCase{Device::PixelShader1, {0, 3, 5, 5, 8, 5, 5, 5, 0, 0}},
                                           DetailCase{Device::Shaders2, {0, 3, 5, 5, 8, 9, 9, 9, 0, 0}},
                                           DetailCase{Device::NoNonPow2, {0, 3, 3, 3, 3, 3, 3, 3, 0, 0}}));

TEST_F(GraphTest, TheFirstDetailCallChecksTheStartLevel) {
  ConfigureDevice(Device::NoD24S8, config_);
  GRAPH& g = Open();
  ASSERT_EQ(g.GetGraphDetail(), 8u);
  // Opening leaves level 8 in place although this device cannot meet it. The first call must
  // therefore do its check even when it asks for the level already set, and only after that may a
  // repeated level be skipped.
  g.SetGraphDetail(8);
  EXPECT_EQ(g.GetGraphDetail(), 3u);
  EXPECT_TRUE(log_.Contains("GRAPH::SetGraphDetail: LOW\r\n"));
  // Later calls with the current level do nothing.
  const int lines = log_.Count("\r\n");
  // Counting all line ends in the log catches any message at all, so an unneeded reset or rebuild
  // of objects would show here.
  g.SetGraphDetail(3);
  EXPECT_EQ(log_.Count("\r\n"), lines);
}

TEST_F(GraphTest, WithoutAFrameTargetTheLevelFallsToLowest) {
  GRAPH& g = Open();
  g.SetGraphDetail(9);
  // The failure is injected only after the renderer is open and at level 9, so it hits the objects
  // made for the new level. The count is far above one so that further attempts on the way down
  // fail too. Whatever is left over is cleared before the checks.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::CreateTexture, E_FAIL, 20);
  g.SetGraphDetail(5);
  plat::gfx::ClearInjectedFailures();
  EXPECT_EQ(g.GetGraphDetail(), 0u);
  EXPECT_TRUE(log_.Contains("GRAPH: 0x0 Couldn't create the render target\r\n")) << log_.Text();
  // A LOWEST line is enough to pass, whether or not a MEDIUM line stands directly before it.
  EXPECT_TRUE(log_.Contains("GRAPH::SetGraphDetail: MEDIUM\r\nGRAPH::SetGraphDetail: LOWEST\r\n") ||
              log_.Contains("GRAPH::SetGraphDetail: LOWEST\r\n"));
}

TEST_F(GraphTest, FrameTargetsFollowTheLevelAndShadows) {
  GRAPH& g = Open();
  g.SetGraphDetail(3);
  ASSERT_NE(g.GetFrameTarget(), nullptr);
  EXPECT_EQ(g.GetFrameTarget()->GetWidth(), 256);
  EXPECT_EQ(g.GetFrameTarget()->GetFormat(), D3DFMT_R5G6B5);
  // Shadows are on after opening, so they are switched off first. Otherwise the refused call could
  // not be told from one that had worked.
  g.SetShadows(0);
  g.SetShadows(1);  // refused below MEDIUM
  EXPECT_FALSE(g.IsShadowsOn());
  g.SetGraphDetail(5);
  g.SetShadows(1);
  ASSERT_TRUE(g.IsShadowsOn());
  EXPECT_EQ(g.GetFrameTarget()->GetWidth(), 640);
  EXPECT_EQ(g.GetFrameTarget()->GetFormat(), D3DFMT_A8R8G8B8);
  // Each device reset logs its display mode, so the number of these lines serves as a reset
  // counter here and in the tests below.
  const int resets = log_.Count("Selected display mode");
  g.SetShadows(1);  // unchanged: no reset
  EXPECT_EQ(log_.Count("Selected display mode"), resets);
  g.SetLights(0);
  EXPECT_FALSE(g.IsLightsOn());
}

TEST_F(GraphTest, RenderTargetsChangeOnlyWhenAnotherIsSet) {
  GRAPH& g = Open();
  IDirect3DDevice9* d = g.GetDevice();
  IDirect3DSurface9* back = g.GetBackBuffer();
  ASSERT_EQ(g.GetCurrentTarget(), back);
  // The texture is a local and is gone before TearDown destroys the renderer, which is why the
  // test ends by making the back buffer the target again.
  TEXTURE cell(256, 256, D3DFMT_R5G6B5, TEXTURE::KIND_RENDER_TARGET);
  ASSERT_TRUE(cell.IsCreated());
  IDirect3DSurface9* surface = cell.GetSurface();
  ASSERT_NE(surface, nullptr);

  // A failed switch leaves everything as it was.
  plat::gfx::InjectFailure(plat::gfx::GfxCall::SetRenderTarget, D3DERR_INVALIDCALL, 1);
  // The injected failure is used up by this one call. GetCurrentTarget must still name the back
  // buffer, or the next switch would be judged against a target that was never bound.
  EXPECT_EQ(g.SetRenderTargetWithDepth(surface, VECTOR2(0, 0), VECTOR2(256, 256)), D3DERR_INVALIDCALL);
  EXPECT_EQ(g.GetCurrentTarget(), back);

  ASSERT_EQ(g.SetRenderTargetWithDepth(surface, VECTOR2(0, 0), VECTOR2(256, 256)), D3D_OK);
  EXPECT_EQ(g.GetCurrentTarget(), surface);
  EXPECT_EQ(g.GetViewportMax(), VECTOR2(256, 256));
  IDirect3DSurface9* bound = nullptr;
  // GetRenderTarget and GetDepthStencilSurface each add a reference to the surface they return, so
  // both are paired with a Release. A missing one would keep the surface alive past the renderer.
  ASSERT_EQ(d->GetRenderTarget(0, &bound), D3D_OK);
  EXPECT_EQ(bound, surface);
  bound->Release();
  ASSERT_EQ(d->GetDepthStencilSurface(&bound), D3D_OK);
  EXPECT_EQ(bound, g.GetDepthSurface());
  bound->Release();
  // The current target again: no device call (an injected failure stays pending).
  plat::gfx::InjectFailure(plat::gfx::GfxCall::SetRenderTarget, D3DERR_INVALIDCALL, 1);
  // The smaller viewport passed here is ignored along with the target, so the maximum stays at
  // 256. The pending failure has to be cleared before the next line, which does reach the device.
  EXPECT_EQ(g.SetRenderTargetWithDepth(surface, VECTOR2(0, 0), VECTOR2(128, 128)), 0);
  EXPECT_EQ(g.GetViewportMax(), VECTOR2(256, 256));
  plat::gfx::ClearInjectedFailures();
  ASSERT_EQ(g.SetRenderTarget(back, VECTOR2(0, 0), VECTOR2(640, 480), nullptr), D3D_OK);
  EXPECT_EQ(g.GetCurrentTarget(), back);
}

TEST_F(GraphTest, TheLightSpotFallsOffFromItsCentre) {
  GRAPH& g = Open();
  // The light spot exists only up to level 5, and the renderer opens at 8.
  g.SetGraphDetail(5);
  ASSERT_NE(g.GetLightSpot(), nullptr);
  std::vector<uint32_t> p;
  int w = 0, h = 0;
  ASSERT_TRUE(plat::gfx::ReadSurfacePixels(g.GetLightSpot()->GetSurface(), p, w, h));
  ASSERT_EQ(w, 64);
  struct Texel {
    int column, row;
    uint32_t value;
  };
  // All four bytes of a texel are equal. Along the samples the value drops from 0xF5 at the centre
  // (32, 32) to 0xAD four columns away and 0x33 eight rows away, and is zero at the corner and the
  // right edge.
  for (Texel t : {Texel{32, 32, 0xF5F5F5F5u}, Texel{0, 0, 0u}, Texel{32, 40, 0x33333333u}, Texel{36, 32, 0xADADADADu},
                  Texel{63, 32, 0u}})
    EXPECT_EQ(p[size_t(t.row * 64 + t.column)], t.value) << t.column << "," << t.row;
}

// ---- viewport and projection ------------------------------------------------------------------

TEST_F(GraphTest, TheProjectionFollowsTheViewportAndTheScale) {
  params_.screenWidth = 1024;
  params_.screenHeight = 768;
  GRAPH& g = Open();
  g.SetViewPort(VECTOR2(0, 0), VECTOR2(1024, 768));
  D3DMATRIX m{};
  ASSERT_EQ(g.GetEffect()->GetMatrix(g.GetEffectHandle(FX_PROJECTION), &m), D3D_OK);
  // A viewport 1024 pixels wide spans the two units of clip space, giving 2 / 1024 per pixel. The
  // vertical factor is negative because screen rows count downwards while clip space points up.
  // The depth factor is 1 / 8192.
  EXPECT_FLOAT_EQ(m.m[0][0], 2.0f / 1024);
  EXPECT_FLOAT_EQ(m.m[1][1], -2.0f / 768);
  EXPECT_FLOAT_EQ(m.m[2][2], 0.0001220703125f);
  EXPECT_FLOAT_EQ(m.m[3][3], 1.0f);
  EXPECT_FLOAT_EQ(m.m[3][0], 0.0f);
  g.SetScale(VECTOR3(2, 2, 1));
  ASSERT_EQ(g.GetEffect()->GetMatrix(g.GetEffectHandle(FX_PROJECTION), &m), D3D_OK);
  EXPECT_FLOAT_EQ(m.m[0][0], 4.0f / 1024);
  EXPECT_FLOAT_EQ(m.m[1][1], -4.0f / 768);
  EXPECT_TRUE(g.IsScaled());
  // At scale 2 only half of the viewport's extent fits, and the offset is half of what is left
  // over: (1024 - 512) / 2 = 256 and (768 - 384) / 2 = 192. Scale 1 leaves nothing over, so the
  // offset returns to zero.
  EXPECT_EQ(g.GetScaleOffset(), VECTOR2(256, 192));
  g.SetScale(VECTOR3(1, 1, 1));
  EXPECT_FALSE(g.IsScaled());
  EXPECT_EQ(g.GetScaleOffset(), VECTOR2(0, 0));
}

TEST_F(GraphTest, AViewportSetBeforeTheDeviceIsOnlyStored) {
  GRAPH& g = Make();
  // Make builds the renderer without Init, so there is no device yet to take the viewport. Init
  // must apply the stored one in place of the default: X is 10 and the width 110 - 10 = 100.
  g.SetViewPort(VECTOR2(10, 20), VECTOR2(110, 220));
  ASSERT_EQ(g.Init(window_), 0);
  EXPECT_TRUE(log_.Contains("SetViewPort (10,20) - (110,220)\r\n"));
  D3DVIEWPORT9 vp{};
  g.GetDevice()->GetViewport(&vp);
  EXPECT_EQ(vp.X, 10u);
  EXPECT_EQ(vp.Width, 100u);
  // The lower edges belong to the viewport and the upper ones do not: column 10 is inside, column
  // 110 is outside, and 109.5 is still inside.
  EXPECT_EQ(g.IsInViewportXY(10, 20), 1);
  EXPECT_EQ(g.IsInViewportXY(110, 20), 0);
  EXPECT_EQ(g.IsInViewport(VECTOR2(109.5f, 219.5f)), 1);
}

TEST_F(GraphTest, TheDefaultViewportIsTheClientAreaWithinTheWindow) {
  GRAPH& g = Open();
  RECT w{};
  plat::GetWindowRect(window_, &w);
  POINT origin{0, 0};
  plat::ClientToScreen(window_, &origin);
  EXPECT_EQ(g.GetViewportLeft(), float(origin.x - w.left));
  EXPECT_EQ(g.GetViewportTop(), float(origin.y - w.top));
  // The window has a caption, so the client area starts below its top. Without this check the two
  // comparisons above could pass with everything at zero.
  EXPECT_NE(g.GetViewportTop(), 0.0f);
}

// ---- frames --------------------------------------------------------------------------------

TEST_F(GraphTest, ALostDeviceIsResetAtTheNextFrameWithItsObjects) {
  GRAPH& g = Open();
  ASSERT_EQ(g.PreTact(), 0);
  g.PostTact(1);
  // The loss is noticed by the next PreTact, which begins no scene. ReloadPalettes is then in the
  // log twice, once from opening and once from the loss.
  plat::gfx::MakeDeviceLost(g.GetDevice());
  EXPECT_EQ(g.PreTact(), GRAPH::PRETACT_LOST);
  EXPECT_FALSE(g.IsSceneOpen());
  EXPECT_TRUE(log_.Contains("GRAPH: 0 device lost\r\n")) << log_.Text();
  EXPECT_EQ(log_.Count("ReloadPalettes"), 2);
  // Until this call the device stays lost. The count of render targets is taken after the loss, so
  // the one extra line belongs to the reset that the next PreTact makes.
  plat::gfx::LetDeviceReset(g.GetDevice());
  const int targets = log_.Count("Create renderTarget");
  EXPECT_EQ(g.PreTact(), 0);
  EXPECT_TRUE(log_.Contains("GRAPH: 0x0 Invalid device not reset\r\n"));
  EXPECT_EQ(log_.Count("Create renderTarget"), targets + 1);
  EXPECT_NE(g.GetFrameTarget(), nullptr);
  EXPECT_EQ(g.GetDevice()->TestCooperativeLevel(), D3D_OK);
  g.PostTact(1);
}

TEST_F(GraphTest, ASecondPreTactBeginsNoSceneAndPostTactZeroPresentsNothing) {
  GRAPH& g = Open();
  ASSERT_EQ(g.PreTact(), 0);
  plat::gfx::InjectFailure(plat::gfx::GfxCall::BeginScene, E_FAIL);
  EXPECT_EQ(g.PreTact(), 0);  // would answer 4 if it began a scene
  plat::gfx::ClearInjectedFailures();
  // PostTact(0) closes the scene without showing it, so the present counter stands still. The last
  // two calls of the test raise it by one, which proves that the counter does move once nothing
  // holds frames back.
  const uint64_t presents = plat::gfx::GetDeviceStats(g.GetDevice()).presents;
  g.PostTact(0);
  EXPECT_FALSE(g.IsSceneOpen());
  EXPECT_EQ(plat::gfx::GetDeviceStats(g.GetDevice()).presents, presents);
  g.PostTact(1);  // no scene: nothing
  EXPECT_EQ(plat::gfx::GetDeviceStats(g.GetDevice()).presents, presents);
  g.PreTact();
  g.effectStart[7] = 100;  // while effect 7 runs frames are not shown
  g.PostTact(1);
  EXPECT_EQ(plat::gfx::GetDeviceStats(g.GetDevice()).presents, presents);
  g.effectStart[7] = 0;
  g.PreTact();
  g.PostTact(1);
  EXPECT_EQ(plat::gfx::GetDeviceStats(g.GetDevice()).presents, presents + 1);
}

TEST_F(GraphTest, ABeginSceneFailureIsReported) {
  GRAPH& g = Open();
  plat::gfx::InjectFailure(plat::gfx::GfxCall::BeginScene, E_FAIL);
  EXPECT_EQ(g.PreTact(), GRAPH::PRETACT_NO_SCENE);
  EXPECT_TRUE(log_.Contains("Couldn't set the 3dBeginScene for PreTact"));
}

TEST_F(GraphTest, ScreenSizesResetOnlyWhenTheyChange) {
  GRAPH& g = Open();
  const int resets = log_.Count("Selected display mode");
  g.SetScreenSize(640, 480);
  EXPECT_EQ(log_.Count("Selected display mode"), resets);
  g.PreTact();
  // The size changes in the middle of a frame. The reset must leave the scene open again, so that
  // the caller can go on drawing and end with its usual PostTact.
  g.SetScreenSize(320, 240);
  EXPECT_EQ(log_.Count("Selected display mode"), resets + 1);
  EXPECT_TRUE(g.IsSceneOpen());
  EXPECT_EQ(g.GetFrameTarget()->GetWidth(), 320);
  EXPECT_EQ(g.GetViewportMax(), VECTOR2(320, 240));
  g.PostTact(1);
}

TEST_F(GraphTest, AFullScreenResetTakesSixteenBitsBelowMedium) {
  params_.fullScreen = 1;
  GRAPH& g = Open();
  EXPECT_TRUE(log_.Contains("Selected display mode 640x480 A8R8G8B8 desktop X8R8G8B8 zbuffer D24S8\r\n"));
  // The description starts zeroed, so a missing screen copy gives format 0, which matches neither
  // expected format and fails the check without a null pointer being used.
  auto screenCopyFormat = [&g] {
    D3DSURFACE_DESC desc{};
    if (g.GetScreenCopy()) g.GetScreenCopy()->GetDesc(&desc);
    return desc.Format;
  };
  g.SetGraphDetail(3);
  EXPECT_TRUE(log_.Contains("Selected display mode 640x480 R5G6B5 desktop R5G6B5 zbuffer D16\r\n")) << log_.Text();
  // The objects made after the reset take the sixteen-bit back buffer's format.
  EXPECT_EQ(screenCopyFormat(), D3DFMT_R5G6B5);
  EXPECT_EQ(g.GetFrameTarget()->GetFormat(), D3DFMT_R5G6B5);
  EXPECT_EQ(g.GetDepthFormat(), D3DFMT_D16);
  g.SetGraphDetail(5);
  // The count is 2 because the same mode was already logged at opening. Going back to MEDIUM must
  // restore the full 32-bit mode, depth format included.
  EXPECT_EQ(log_.Count("Selected display mode 640x480 A8R8G8B8 desktop X8R8G8B8 zbuffer D24S8\r\n"), 2);
  EXPECT_EQ(screenCopyFormat(), D3DFMT_A8R8G8B8);
  EXPECT_EQ(g.GetDepthFormat(), D3DFMT_D24S8);
  EXPECT_FALSE(log_.Contains("tempBuffer")) << log_.Text();
  g.SetShadows(0);  // without shadows the smaller depth buffer serves
  EXPECT_TRUE(log_.Contains("Selected display mode 640x480 A8R8G8B8 desktop X8R8G8B8 zbuffer D16\r\n"));
}

TEST_F(GraphTest, DrawPrimitiveUPCountsPrimitivesFromVertices) {
  GRAPH& g = Open();
  g.PreTact();
  struct Case {
    D3DPRIMITIVETYPE type;
    int vertices;
    uint64_t primitives;
  };
  // Each draw reads the caller's vertices from a block of exactly their
  // size, so that a read past them is seen (under the sanitizers).
  for (Case c : {Case{D3DPT_POINTLIST, 4, 4}, Case{D3DPT_LINELIST, 6, 3}, Case{D3DPT_LINESTRIP, 5, 4},
                 Case{D3DPT_TRIANGLELIST, 7, 2}, Case{D3DPT_TRIANGLEFAN, 5, 3}, Case{D3DPT_TRIANGLESTRIP, 4, 2},
                 Case{D3DPT_LINELIST, 1, 0}, Case{D3DPT_LINESTRIP, 1, 0}, Case{D3DPT_TRIANGLESTRIP, 2, 0},
                 Case{D3DPT_TRIANGLEFAN, 1, 0}, Case{D3DPT_TRIANGLEFAN, 0, 0}}) {
    // Lists divide the vertices and drop the rest, so 7 vertices make 2 triangles. Strips and fans
    // share vertices: n - 1 lines or n - 2 triangles. With too few vertices the count must stop at
    // 0 and not go negative, and the call still answers D3D_OK.
    std::vector<PLAIN_VERTEX> v(size_t(c.vertices));
    uint64_t before = plat::gfx::GetDeviceStats(g.GetDevice()).primitives;
    EXPECT_EQ(g.DrawPrimitiveUP(c.type, PLAIN_VERTEX::FVF, v.data(), sizeof(PLAIN_VERTEX), c.vertices), D3D_OK)
        << c.type << " " << c.vertices;
    EXPECT_EQ(plat::gfx::GetDeviceStats(g.GetDevice()).primitives - before, c.primitives)
        << c.type << " " << c.vertices;
  }
  g.PostTact(0);
}

TEST_F(GraphTest, FontFacesAreCutAndLongTextsBounded) {
  GRAPH& g = Open();
  g.SetFont("Courier New With A Very Long Face Name Indeed", 7, 8);
  ASSERT_NE(g.GetDebugFont(), nullptr);
  LOGFONTA lf;
  g.GetDebugFont()->GetLogFont(&lf);
  // The face name field holds 32 characters including the closing zero, so 31 of the long name
  // remain.
  EXPECT_EQ(std::string(lf.lfFaceName), std::string("Courier New With A Very Long Fa"));
  EXPECT_EQ(lf.lfHeight, -11);
  g.PreTact();
  std::string longText(3000, 'x');
  g.PrintfXY(0, 0, "%s", longText.c_str());  // cut at the buffer's end
  g.PostTact(0);
}

// ---- the seams of the map -----------------------------------------------------------------------

// Records the order in which the map's types and the ground cache are told.
struct Owner : DEVICE_OBJECT_OWNER {
  // Both owners append to the same string, held by reference, so the order between them can be
  // read from it. The string must outlive them.
  Owner(const char* name, std::string& log) : name(name), log(log) {}
  void ReleaseDeviceObjects() override { log += std::string(name) + " release;"; }
  void RestoreDeviceObjects() override { log += std::string(name) + " restore;"; }
  const char* name;
  std::string& log;
};

TEST_F(GraphTest, AResetTellsTheMapTypesAndTheGroundCache) {
  GRAPH& g = Open();
  std::string calls;
  Owner types("types", calls), ground("ground", calls);
  g.SetDeviceObjectOwners(&types, &ground);
  // The renderer opens at level 8, so asking for 5 causes a reset. Both owners must have released
  // before either one restores, with the types ahead of the ground each time.
  g.SetGraphDetail(5);
  EXPECT_EQ(calls, "types release;ground release;types restore;ground restore;");
  // The owners are locals, while the renderer lives until TearDown. Clearing the pointers keeps it
  // from calling owners that are gone.
  g.SetDeviceObjectOwners(nullptr, nullptr);
}

TEST_F(GraphTest, HandingTheScreenToGdiPresentsUntilThePixelShows) {
  // With the clock under the test's control, the waits can be measured exactly: nine of 150 ms,
  // 1350 in all, one more than the eight presents.
  gwtest::ManualClock clock;
  params_.fullScreen = 1;
  GRAPH& g = Open();
  ASSERT_TRUE(g.IsFullScreen());
  const uint64_t presents = plat::gfx::GetDeviceStats(g.GetDevice()).presents;
  const uint32_t start = plat::TimeGetTime();
  g.FlipToGDI();
  // Nothing draws over the white probe pixel here: all eight tries are made.
  EXPECT_EQ(plat::gfx::GetDeviceStats(g.GetDevice()).presents, presents + 8);
  EXPECT_EQ(plat::TimeGetTime() - start, 9u * 150u);
}

TEST_F(GraphTest, HandingTheScreenToGdiInAWindowDoesNothing) {
  GRAPH& g = Open();
  const uint64_t presents = plat::gfx::GetDeviceStats(g.GetDevice()).presents;
  g.FlipToGDI();
  EXPECT_EQ(plat::gfx::GetDeviceStats(g.GetDevice()).presents, presents);
}

TEST_F(GraphTest, TextWhollyOffScreenIsNotDrawn) {
  params_.screenWidth = 64;
  params_.screenHeight = 32;
  GRAPH& g = Open();
  // "WWW" is 3 * 7 = 21 pixels wide, and 10 more make 31, so x = -31 is drawn and -32 is not.
  // Vertically 8 + 10 = 18 gives -18 and -19. On the far sides 64 and 32 still draw, 65 and 33 do
  // not.
  struct Case {
    float x, y;
    bool drawn;
  };
  // "WWW" in the 7 x 8 font: up to its width and 10 pixels beyond the left
  // and top edges, and up to the right and bottom edges themselves.
  for (Case c : {Case{2, 2, true}, Case{-31, 2, true}, Case{-32, 2, false}, Case{2, -18, true},
                 Case{2, -19, false}, Case{64, 2, true}, Case{65, 2, false}, Case{2, 32, true}, Case{2, 33, false}}) {
    g.PreTact();
    // The counter is read after PreTact, so draws made while the frame starts cannot pass for the
    // text.
    const uint64_t draws = plat::gfx::GetDeviceStats(g.GetDevice()).drawCalls;
    g.TextOut(c.x, c.y, "WWW", COLOR_WHITE);
    EXPECT_EQ(plat::gfx::GetDeviceStats(g.GetDevice()).drawCalls > draws, c.drawn) << c.x << "," << c.y;
    g.PostTact(0);
  }
}

}  // namespace
