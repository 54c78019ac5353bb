// Drawing on the offscreen device: clears, coloured, textured and blended
// quads, viewport, scissor, stencil and depth, render targets, presentation.
#include <cstdint>
#include <cstring>

#include "tests/gfx/gfx_fixture.h"

namespace gfxtest {
namespace {

using DeviceDrawing = DeviceTest;

// Reads the pixels at both ends of a diagonal, so a clear that stopped short of the far corner
// would show.
TEST_F(DeviceDrawing, ClearFillsTheBackBuffer) {
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.f, 0), D3D_OK);
  EXPECT_EQ(BackPixel(0, 0), 0xFF336699u);
  EXPECT_EQ(BackPixel(63, 63), 0xFF336699u);
}

// The target is first cleared to black, so the pixels outside the rectangle have a known colour to
// keep.
TEST_F(DeviceDrawing, ClearOfRectanglesTouchesOnlyThem) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  // Right and bottom edges are exclusive: this covers columns 10 to 29 and rows 20 to 39, so (29,
  // 39) is the last pixel inside and (30, 39) the first one past it.
  RECT r{10, 20, 30, 40};
  ASSERT_EQ(device_->Clear(1, &r, D3DCLEAR_TARGET, 0xFFFF0000, 1.f, 0), D3D_OK);
  EXPECT_EQ(BackPixel(10, 20), 0xFFFF0000u);
  EXPECT_EQ(BackPixel(29, 39), 0xFFFF0000u);
  EXPECT_EQ(BackPixel(30, 39), 0xFF000000u);
  EXPECT_EQ(BackPixel(9, 20), 0xFF000000u);
}

// A quad from (8, 8) to (24, 16) must fill columns 8 to 23 and rows 8 to 15. Two opposite corners
// are read inside, then one pixel just beyond each of the four sides, so a shift of one pixel in
// any direction fails.
TEST_F(DeviceDrawing, ColouredQuadCoversExactlyItsPixels) {
  Plain2D();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  Quad(8, 8, 24, 16, 0xFF00FF00);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(BackPixel(8, 8), 0xFF00FF00u);
  EXPECT_EQ(BackPixel(23, 15), 0xFF00FF00u);
  EXPECT_EQ(BackPixel(24, 15), 0xFF000000u);
  EXPECT_EQ(BackPixel(23, 16), 0xFF000000u);
  EXPECT_EQ(BackPixel(7, 8), 0xFF000000u);
  EXPECT_EQ(BackPixel(8, 7), 0xFF000000u);
}

TEST_F(DeviceDrawing, DrawingOutsideAScenefails) {
  Plain2D();
  PlainVertex v[3] = {};
  // The vertex format is set, so the missing BeginScene is left as the reason for the refusal.
  device_->SetFVF(kPlainFvf);
  EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(PlainVertex)), D3DERR_INVALIDCALL);
}

// The fourth argument, the number of vertices, sets which indices are allowed: with a minimum
// index of 0 and a count of n, an index must lie in 0 to n - 1. The draws run inside a scene, so a
// refusal comes from the indices.
TEST_F(DeviceDrawing, IndexedDrawsFromMemoryUseOnlyTheVerticesTheyName) {
  Plain2D();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  device_->SetFVF(kPlainFvf);
  PlainVertex v[4] = {{8, 8, 0.5f, 1, 0xFF0000FF}, {24, 8, 0.5f, 1, 0xFF0000FF}, {24, 16, 0.5f, 1, 0xFF0000FF},
                      {8, 16, 0.5f, 1, 0xFF0000FF}};
  const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
  const uint32_t beyond[3] = {0, 1, 4};  // vertex 4 is not among the four given
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 1, beyond, D3DFMT_INDEX32, v, sizeof(PlainVertex)),
            D3DERR_INVALIDCALL);
  // The same indices that succeed below are refused here: a count of 3 allows 0 to 2, and the
  // second triangle names 3.
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 2, quad, D3DFMT_INDEX16, v, sizeof(PlainVertex)),
            D3DERR_INVALIDCALL) << "vertex 3 is past the three named";
  // Also shows that the two refused calls leave the device able to draw within the same scene.
  EXPECT_EQ(device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, quad, D3DFMT_INDEX16, v, sizeof(PlainVertex)),
            D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(BackPixel(8, 8), 0xFF0000FFu);
  EXPECT_EQ(BackPixel(23, 15), 0xFF0000FFu);
  EXPECT_EQ(BackPixel(24, 15), 0xFF000000u);
}

// A 4 x 4 texture is drawn over 4 x 4 pixels, one texel to a pixel. Sampling off the texel centres
// would blend neighbours or shift the picture, and the exact comparison would fail.
TEST_F(DeviceDrawing, TexturedQuadSamplesTexelCentres) {
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Gives each texel its own colour: red grows with x and green with y, so texel (3, 2) is
      // 0xFFB47800. The largest value, 180, still fits its channel.
      uint32_t c = 0xFF000000u | uint32_t(x * 60) << 16 | uint32_t(y * 60) << 8;
      // Rows are stepped by Pitch, which may be larger than the 16 bytes of four texels.
      std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + 4 * x, &c, 4);
    }
  ASSERT_EQ(tex->UnlockRect(0), D3D_OK);
  Plain2D();
  device_->SetTexture(0, tex);
  // No texel has any blue, so a pixel the quad missed can't pass for a texel.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
  device_->BeginScene();
  TexturedQuad(10, 10, 14, 14, 4, 4);
  device_->EndScene();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(BackPixel(10 + x, 10 + y), 0xFF000000u | uint32_t(x * 60) << 16 | uint32_t(y * 60) << 8);
  EXPECT_EQ(BackPixel(14, 10), 0xFF0000FFu);
  // The device holds a reference to a bound texture, so it has to be unbound before Release can
  // return 0.
  device_->SetTexture(0, nullptr);
  EXPECT_EQ(tex->Release(), 0u);
}

TEST_F(DeviceDrawing, StageStatesModulateTextureWithDiffuseAndAddSpecular) {
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  tex->LockRect(0, &lr, nullptr, 0);
  for (int i = 0; i < 16; ++i) reinterpret_cast<uint32_t*>(lr.pBits)[i] = 0x00808080;  // X8: alpha ignored
  tex->UnlockRect(0);
  Plain2D();
  device_->SetTexture(0, tex);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  // Specular is added after the texture stages, and only while this state is on. Without it the
  // blue channel would stay 0, as the diffuse blue is 0.
  device_->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  device_->BeginScene();
  TexturedQuad(0, 0, 4, 4, 4, 4, 0xFFFF8000, 0xFF000010);
  device_->EndScene();
  // 0x80 * 1.0 = 0x80, 0x80 * 0x80/255 = 0x40, 0 + 0x10 specular on blue
  EXPECT_TRUE(Near(BackPixel(1, 1), 0xFF804010));
  device_->SetTexture(0, nullptr);
  tex->Release();
}

TEST_F(DeviceDrawing, TextureFactorReplacesDiffuse) {
  Plain2D();
  // SELECTARG2 passes the second argument through unchanged, so neither a texture nor the first
  // argument affects the colour.
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
  device_->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF123456);
  device_->BeginScene();
  // White vertices, so a stage that still took the diffuse colour would give white instead of the
  // factor.
  Quad(0, 0, 8, 8, 0xFFFFFFFF);
  device_->EndScene();
  EXPECT_EQ(BackPixel(4, 4) & 0xFFFFFF, 0x123456u);
}

TEST_F(DeviceDrawing, AlphaBlendingMixesWithTheTarget) {
  Plain2D();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
  BlendDiffuseAlpha();
  device_->BeginScene();
  // Alpha 0x80 is 128/255. Red becomes 255 * 128/255 = 128 (0x80), and the blue already there
  // keeps 255 * 127/255 = 127 (0x7F). The tolerance of 2 leaves room for rounding.
  Quad(0, 0, 16, 16, 0x80FF0000);
  device_->EndScene();
  EXPECT_TRUE(Near(BackPixel(8, 8) & 0xFFFFFF, 0x80007F, 2));
  EXPECT_EQ(BackPixel(20, 20), 0xFF0000FFu);
}

TEST_F(DeviceDrawing, AlphaTestDiscardsByReference) {
  Plain2D();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  // The alpha test looks at the alpha leaving the texture stages, so the stage must hand on the
  // vertex alpha for the two quads to differ.
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device_->SetRenderState(D3DRS_ALPHAREF, 0x40);
  device_->BeginScene();
  Quad(0, 0, 8, 8, 0x40FFFFFF);   // not greater: discarded
  Quad(8, 0, 16, 8, 0x41FFFFFF);  // drawn
  device_->EndScene();
  EXPECT_EQ(BackPixel(4, 4) & 0xFFFFFF, 0u);
  EXPECT_EQ(BackPixel(12, 4) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(DeviceDrawing, ViewportClipsPretransformedVertices) {
  Plain2D();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  // The third and fourth values are a width and a height, not edges: 16 + 32 = 48, so pixels 16 to
  // 47 are inside. Pretransformed vertices aren't moved by the viewport, only cut off at its
  // edges.
  D3DVIEWPORT9 vp{16, 16, 32, 32, 0.f, 1.f};
  ASSERT_EQ(device_->SetViewport(&vp), D3D_OK);
  device_->BeginScene();
  Quad(0, 0, 64, 64, 0xFFFFFFFF);
  device_->EndScene();
  EXPECT_EQ(BackPixel(16, 16), 0xFFFFFFFFu);
  EXPECT_EQ(BackPixel(47, 47), 0xFFFFFFFFu);
  EXPECT_EQ(BackPixel(15, 30), 0xFF000000u);
  EXPECT_EQ(BackPixel(48, 30), 0xFF000000u);
  // A clear covers the viewport only.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.f, 0);
  EXPECT_EQ(BackPixel(20, 20), 0xFFFF0000u);
  // Still black from the first clear, which was made before the smaller viewport was set.
  EXPECT_EQ(BackPixel(4, 4), 0xFF000000u);
}

TEST_F(DeviceDrawing, ScissorLimitsDrawing) {
  Plain2D();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  // Unlike the viewport above, this holds edges: columns 4 to 11 and rows 8 to 19. The rectangle
  // has no effect until the scissor test is enabled.
  RECT r{4, 8, 12, 20};
  device_->SetScissorRect(&r);
  device_->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  device_->BeginScene();
  Quad(0, 0, 64, 64, 0xFF00FF00);
  device_->EndScene();
  EXPECT_EQ(BackPixel(4, 8), 0xFF00FF00u);
  EXPECT_EQ(BackPixel(11, 19), 0xFF00FF00u);
  EXPECT_EQ(BackPixel(12, 19), 0xFF000000u);
  EXPECT_EQ(BackPixel(11, 20), 0xFF000000u);
  EXPECT_EQ(BackPixel(3, 8), 0xFF000000u);
}

// Depth runs backwards here: a larger value is nearer. The quads overlap in pixels 16 to 31 both
// ways, where the second has 0.3 against a stored 0.6 and fails; elsewhere it meets the cleared 0
// and passes.
TEST_F(DeviceDrawing, DepthTestGreaterEqualKeepsTheNearerQuad) {
  Plain2D();
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  device_->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATEREQUAL);
  device_->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  // Depth has to be cleared to 0, the farthest value under GREATEREQUAL. With 1 both quads would
  // be rejected.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.f, 0);
  device_->BeginScene();
  Quad(0, 0, 32, 32, 0xFFFF0000, 0.6f);
  Quad(16, 16, 48, 48, 0xFF0000FF, 0.3f);  // farther: hidden where they overlap
  device_->EndScene();
  EXPECT_EQ(BackPixel(20, 20), 0xFFFF0000u);
  EXPECT_EQ(BackPixel(40, 40), 0xFF0000FFu);
  std::vector<float> depth;
  std::vector<uint8_t> stencil;
  int w = 0, h = 0;
  IDirect3DSurface9* ds = nullptr;
  ASSERT_EQ(device_->GetDepthStencilSurface(&ds), D3D_OK);
  ASSERT_TRUE(plat::gfx::ReadDepthStencil(ds, depth, stencil, w, h));
  // Read at the same two points as the colours: the hidden quad must not have overwritten 0.6, and
  // the visible part of it must have stored 0.3.
  EXPECT_NEAR(depth[size_t(20 * w + 20)], 0.6f, 1e-3);
  EXPECT_NEAR(depth[size_t(40 * w + 40)], 0.3f, 1e-3);
  // GetDepthStencilSurface added a reference, which the caller gives back.
  ds->Release();
}

// Two passes in one scene. The first writes 5 into the stencil over the left half, with colour
// writes off so that it leaves no white; the second draws green over everything and passes only
// where the stencil is not 5.
TEST_F(DeviceDrawing, StencilMasksWhereTheReferenceWasWritten) {
  Plain2D();
  // The stencil starts at 0, so the right half differs from the reference in the second pass.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, 0xFF000000, 1.f, 0);
  device_->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
  device_->SetRenderState(D3DRS_STENCILREF, 5);
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
  device_->BeginScene();
  Quad(0, 0, 32, 64, 0xFFFFFFFF);
  device_->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  device_->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL);
  // The reference stays 5 from the first pass, and KEEP stops the second from changing the mask it
  // is tested against.
  device_->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  Quad(0, 0, 64, 64, 0xFF00FF00);
  device_->EndScene();
  EXPECT_EQ(BackPixel(10, 10), 0xFF000000u);  // stencil 5 there: masked
  EXPECT_EQ(BackPixel(40, 10), 0xFF00FF00u);
}

TEST_F(DeviceDrawing, CullingFollowsDirect3DWinding) {
  Plain2D();
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  // With y pointing down the screen, going right and then down-left is clockwise. The second
  // triangle goes down first and then up-right, which is the opposite turn.
  PlainVertex cw[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF}, {16, 0, 0.5f, 1, 0xFFFFFFFF}, {0, 16, 0.5f, 1, 0xFFFFFFFF}};
  PlainVertex ccw[3] = {{32, 0, 0.5f, 1, 0xFFFFFFFF}, {32, 16, 0.5f, 1, 0xFFFFFFFF}, {48, 0, 0.5f, 1, 0xFFFFFFFF}};
  device_->SetFVF(kPlainFvf);
  device_->BeginScene();
  device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(PlainVertex));
  device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(PlainVertex));
  device_->EndScene();
  EXPECT_EQ(BackPixel(2, 2), 0xFFFFFFFFu);   // clockwise on screen: drawn
  // The pixel lies inside the second triangle, so black means it was culled, not that the probe
  // missed it.
  EXPECT_EQ(BackPixel(34, 2), 0xFF000000u);  // counter-clockwise: culled
}

TEST_F(DeviceDrawing, RenderTargetTextureIsDrawnIntoAndSampled) {
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(device_->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  IDirect3DSurface9* surface = nullptr;
  target->GetSurfaceLevel(0, &surface);
  Plain2D();
  ASSERT_EQ(device_->SetRenderTarget(0, surface), D3D_OK);
  device_->SetDepthStencilSurface(nullptr);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.f, 0);
  device_->BeginScene();
  // Covers only the left half, so the picture has red on the left and green on the right, and the
  // later copy can be told from a plain fill.
  Quad(0, 0, 16, 32, 0xFFFF0000);
  device_->EndScene();
  EXPECT_EQ(Pixel(surface, 4, 4), 0xFFFF0000u);
  EXPECT_EQ(Pixel(surface, 20, 4), 0xFF00FF00u);
  // Back to the back buffer, and draw the target's picture there.
  device_->SetRenderTarget(0, backBuffer_);
  // Bound only once it is no longer the render target, since a surface can't be reliably sampled
  // while it is drawn into.
  device_->SetTexture(0, target);
  device_->BeginScene();
  TexturedQuad(0, 0, 32, 32, 32, 32);
  device_->EndScene();
  EXPECT_EQ(BackPixel(4, 4), 0xFFFF0000u);
  EXPECT_EQ(BackPixel(20, 4), 0xFF00FF00u);
  device_->SetTexture(0, nullptr);
  // The level surface shares its texture's lifetime, so this reference has to go before the
  // texture's own Release can return 0.
  surface->Release();
  EXPECT_EQ(target->Release(), 0u);
}

TEST_F(DeviceDrawing, PresentCopiesSourceToDestinationRectangle) {
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  RECT red{0, 0, 8, 8};
  device_->Clear(1, &red, D3DCLEAR_TARGET, 0xFFFF0000, 1.f, 0);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  std::vector<uint32_t> window;
  int w = 0, h = 0;
  ASSERT_TRUE(plat::gfx::ReadWindowPixels(device_, window, w, h));
  EXPECT_EQ(window[size_t(2 * w + 2)], 0xFFFF0000u);
  EXPECT_EQ(window[size_t(20 * w + 20)], 0xFF000000u);
  RECT src{0, 0, 8, 8}, dst{40, 40, 48, 48};
  // Nothing is drawn between the two presents: the back buffer must still hold the red square
  // after the first one for this copy to find it.
  ASSERT_EQ(device_->Present(&src, &dst, nullptr, nullptr), D3D_OK);
  ASSERT_TRUE(plat::gfx::ReadWindowPixels(device_, window, w, h));
  EXPECT_EQ(window[size_t(44 * w + 44)], 0xFFFF0000u);
  EXPECT_EQ(window[size_t(2 * w + 2)], 0xFFFF0000u);  // copy swap: the rest stays
}


// Vertices drawn from memory pass through a ring of stream buffers: draws
// that fill several buffers over (and one larger than a buffer) each leave
// their own pixels, whichever buffer their vertices went into.
TEST_F(DeviceDrawing, VerticesFromMemoryWrapAroundTheStreamBuffers) {
  Plain2D();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  device_->SetFVF(kPlainFvf);
  device_->BeginScene();
  // Per draw: degenerate triangles, then one quad over an 8 x 8 cell of its
  // own colour. 20 draws of about 1 MB, the 8th of about 6 MB.
  std::vector<uint32_t> colours;
  for (int d = 0; d < 20; ++d) {
    // At 20 bytes a vertex (four floats and a colour), 17000 * 3 + 6 vertices take about 1.02 MB,
    // and 100000 * 3 + 6 about 6 MB.
    const size_t triangles = d == 7 ? 100000 : 17000;
    // Each filler triangle has all its corners at (1, 1), so it has no area and covers no pixel.
    // Its magenta matches no cell's colour.
    std::vector<PlainVertex> v(triangles * 3 + 6, PlainVertex{1, 1, 0.5f, 1, 0xFFFF00FFu});
    // Eight cells to a row: draw 13 goes to column 5 of row 1, at (40, 8).
    const float x = float(d % 8 * 8), y = float(d / 8 * 8);
    // Each channel changes with d and stays within a byte: for d from 0 to 19 red reaches 238,
    // green falls to 79 and blue reaches 95. A cell holding another draw's vertices is therefore
    // noticed.
    const uint32_t colour = 0xFF000000u | uint32_t(d * 12 + 10) << 16 | uint32_t(250 - d * 9) << 8 | uint32_t(d * 5);
    const PlainVertex quad[6] = {{x, y, 0.5f, 1, colour},     {x + 8, y, 0.5f, 1, colour}, {x + 8, y + 8, 0.5f, 1, colour},
                                 {x, y, 0.5f, 1, colour},     {x + 8, y + 8, 0.5f, 1, colour}, {x, y + 8, 0.5f, 1, colour}};
    // The visible quad sits at the very end, so it is lost if the tail of a large draw is not
    // carried over.
    std::copy(quad, quad + 6, v.end() - 6);
    // The vector is destroyed at the end of each pass, so the device must have taken the vertices
    // by the time the call returns.
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(triangles + 2), v.data(), sizeof(PlainVertex)), D3D_OK);
    colours.push_back(colour);
  }
  device_->EndScene();
  // Read once after the last draw, so an earlier cell spoilt by a later draw would also show.
  const std::vector<uint32_t> pixels = Pixels(backBuffer_);
  for (int d = 0; d < 20; ++d) {
    const int x = d % 8 * 8 + 4, y = d / 8 * 8 + 4;
    EXPECT_EQ(pixels.at(size_t(y) * kSize + size_t(x)), colours[size_t(d)]) << "draw " << d;
  }
  // Twenty cells fill two rows and half of a third, which ends at y = 24.
  EXPECT_EQ(pixels.at(size_t(40) * kSize + 40), 0xFF000000u);  // no cell there
}

// The fixed-function program of a set of stage states is made once: drawing
// again with the same states, or coming back to them, makes none.
TEST_F(DeviceDrawing, FixedFunctionProgramsAreMadeOncePerStates) {
  Plain2D();
  device_->BeginScene();
  Quad(0, 0, 8, 8, 0xFF102030);
  // Taken after the first draw as the baseline, so programs made before it don't matter and only
  // differences are compared.
  const uint64_t first = plat::gfx::GetDeviceStats(device_).programsCompiled;
  Quad(8, 0, 16, 8, 0xFF102030);
  EXPECT_EQ(plat::gfx::GetDeviceStats(device_).programsCompiled, first);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  Quad(16, 0, 24, 8, 0xFF405060);
  EXPECT_EQ(plat::gfx::GetDeviceStats(device_).programsCompiled, first + 1);
  // Goes back to the first state set and then to the second. Both already have a program, so the
  // count must stay at first + 1; a cache of just the latest program would fail here.
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  Quad(24, 0, 32, 8, 0xFF405060);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  Quad(32, 0, 40, 8, 0xFF405060);
  EXPECT_EQ(plat::gfx::GetDeviceStats(device_).programsCompiled, first + 1);
  // The shade mode is part of what selects a program, though it is a render state and not a stage
  // state.
  device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  Quad(40, 0, 48, 8, 0xFF405060);
  EXPECT_EQ(plat::gfx::GetDeviceStats(device_).programsCompiled, first + 2);
  device_->EndScene();
  // Pixel (36, 4) belongs to the quad drawn on returning to SELECTARG2, so the reused program must
  // also give the right colour.
  EXPECT_EQ(BackPixel(36, 4), 0xFF405060u);
}

}  // namespace
}  // namespace gfxtest
