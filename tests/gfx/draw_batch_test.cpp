// Draws from memory in a row: the device gathers them and draws them with one
// call, and what is drawn must be what separate draws give: in their order,
// each with the states, textures and texture contents it was given, strips
// and fans with their own winding and flat colours, and seen by whatever
// reads or changes the target between them.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "tests/gfx/gfx_fixture.h"

namespace gfxtest {
namespace {

using DrawsInARow = DeviceTest;

// A managed 4 x 4 texture of one colour.
IDirect3DTexture9* SolidTexture(IDirect3DDevice9* device, uint32_t colour) {
  IDirect3DTexture9* tex = nullptr;
  EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  if (!tex) return nullptr;
  D3DLOCKED_RECT lr;
  EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + 4 * x, &colour, 4);
  EXPECT_EQ(tex->UnlockRect(0), D3D_OK);
  return tex;
}

TEST_F(DrawsInARow, BlendedQuadsAreDrawnInTheirOrder) {
  Plain2D();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
  BlendDiffuseAlpha();
  device_->BeginScene();
  // Left: red then green over blue; right: green then red. Each colour
  // half covers what was there, so the one drawn last shows most.
  Quad(0, 0, 16, 16, 0x80FF0000);
  Quad(0, 0, 16, 16, 0x8000FF00);
  Quad(16, 0, 32, 16, 0x8000FF00);
  Quad(16, 0, 32, 16, 0x80FF0000);
  // A list and a strip in the same row, over the left square's bottom half.
  const PlainVertex list[6] = {{0, 8, 0.5f, 1, 0x80FFFFFF},  {16, 8, 0.5f, 1, 0x80FFFFFF},
                               {16, 16, 0.5f, 1, 0x80FFFFFF}, {0, 8, 0.5f, 1, 0x80FFFFFF},
                               {16, 16, 0.5f, 1, 0x80FFFFFF}, {0, 16, 0.5f, 1, 0x80FFFFFF}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, list, sizeof(PlainVertex)), D3D_OK);
  const PlainVertex strip[4] = {{0, 8, 0.5f, 1, 0x80000000},
                                {16, 8, 0.5f, 1, 0x80000000},
                                {0, 16, 0.5f, 1, 0x80000000},
                                {16, 16, 0.5f, 1, 0x80000000}};
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(PlainVertex)), D3D_OK);
  device_->EndScene();
  EXPECT_TRUE(Near(BackPixel(4, 4) & 0xFFFFFF, 0x40803F, 3));   // blue, red, green
  EXPECT_TRUE(Near(BackPixel(20, 4) & 0xFFFFFF, 0x80403F, 3));  // blue, green, red
  // then white, then black: half of white over the first mix, halved again.
  EXPECT_TRUE(Near(BackPixel(4, 12) & 0xFFFFFF, 0x50604F, 3));
}

// Between two quads in a row one thing changes; the first quad must show
// the thing as it was, the second as it became.
TEST_F(DrawsInARow, EachDrawKeepsWhatItWasGivenWhenSomethingChangesBetween) {
  struct Case {
    std::string name;
    // Sets up what both draws use; returns what to release afterwards.
    std::function<IDirect3DTexture9*(IDirect3DDevice9*)> setUp;
    std::function<void(IDirect3DDevice9*, IDirect3DTexture9*)> change;
    uint32_t before, after;
  };
  auto modulateTexture = [](IDirect3DDevice9* d, uint32_t colour) {
    IDirect3DTexture9* tex = SolidTexture(d, colour);
    d->SetTexture(0, tex);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    return tex;
  };
  const Case cases[] = {
      {"texture factor",
       [](IDirect3DDevice9* d) {
         d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
         d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
         d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF123456);
         return static_cast<IDirect3DTexture9*>(nullptr);
       },
       [](IDirect3DDevice9* d, IDirect3DTexture9*) { d->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF654321); }, 0x123456,
       0x654321},
      {"texture bound",
       [&](IDirect3DDevice9* d) { return modulateTexture(d, 0xFF102030); },
       [](IDirect3DDevice9* d, IDirect3DTexture9*) {
         IDirect3DTexture9* other = SolidTexture(d, 0xFFA0B0C0);
         d->SetTexture(0, other);
         other->Release();  // the binding keeps it
       },
       0x102030, 0xA0B0C0},
      {"texture contents",
       [&](IDirect3DDevice9* d) { return modulateTexture(d, 0xFF102030); },
       [](IDirect3DDevice9*, IDirect3DTexture9* tex) {
         D3DLOCKED_RECT lr;
         ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
         for (int y = 0; y < 4; ++y)
           for (int x = 0; x < 4; ++x) {
             const uint32_t c = 0xFF405060;
             std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + 4 * x, &c, 4);
           }
         ASSERT_EQ(tex->UnlockRect(0), D3D_OK);
       },
       0x102030, 0x405060},
      {"blend state",
       [](IDirect3DDevice9* d) {
         d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
         d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
         d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
         d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
         return static_cast<IDirect3DTexture9*>(nullptr);
       },
       [](IDirect3DDevice9* d, IDirect3DTexture9*) { d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE); }, 0xFFFFFF,
       0x8080FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Plain2D();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0);
    IDirect3DTexture9* tex = c.setUp(device_);
    device_->BeginScene();
    TexturedQuad(0, 0, 8, 8, 4, 4, 0x80FFFFFF);
    c.change(device_, tex);
    TexturedQuad(8, 0, 16, 8, 4, 4, 0x80FFFFFF);
    device_->EndScene();
    EXPECT_TRUE(Near(BackPixel(4, 4) & 0xFFFFFF, c.before, 1));
    EXPECT_TRUE(Near(BackPixel(12, 4) & 0xFFFFFF, c.after, 1));
    device_->SetTexture(0, nullptr);
    if (tex) {
      EXPECT_EQ(tex->Release(), 0u);
    }
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  }
}

TEST_F(DrawsInARow, PaletteChangeBetweenDrawsReachesOnlyTheLaterDraw) {
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_P8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y) std::memset(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, 1, 4);
  ASSERT_EQ(tex->UnlockRect(0), D3D_OK);
  PALETTEENTRY first[256] = {}, second[256] = {};
  first[1] = PALETTEENTRY{0x20, 0x40, 0x60, 0xFF};
  second[1] = PALETTEENTRY{0xC0, 0x80, 0x10, 0xFF};
  ASSERT_EQ(device_->SetPaletteEntries(0, first), D3D_OK);
  ASSERT_EQ(device_->SetPaletteEntries(1, second), D3D_OK);
  ASSERT_EQ(device_->SetCurrentTexturePalette(0), D3D_OK);
  Plain2D();
  device_->SetTexture(0, tex);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device_->BeginScene();
  TexturedQuad(0, 0, 8, 8, 4, 4);
  ASSERT_EQ(device_->SetCurrentTexturePalette(1), D3D_OK);
  TexturedQuad(8, 0, 16, 8, 4, 4);
  device_->EndScene();
  EXPECT_EQ(BackPixel(4, 4) & 0xFFFFFF, 0x204060u);
  EXPECT_EQ(BackPixel(12, 4) & 0xFFFFFF, 0xC08010u);
  device_->SetTexture(0, nullptr);
  EXPECT_EQ(tex->Release(), 0u);
}

// Flat shading takes each triangle's colour from its first vertex as
// Direct3D counts them (a strip's second triangle starts at vertex 1, a
// fan's triangles at vertices 1 and 2), and with counter-clockwise culling
// every triangle of a clockwise strip or fan stays.
TEST_F(DrawsInARow, StripsAndFansKeepTheirWindingAndFlatColours) {
  Plain2D();
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device_->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  device_->SetFVF(kPlainFvf);
  const uint32_t c0 = 0xFF100000, c1 = 0xFF002000, c2 = 0xFF000030, c3 = 0xFF404040;
  device_->BeginScene();
  for (int row = 0; row < 2; ++row) {  // twice each, so that they follow each other
    const float y = float(row * 16);
    // Strip: triangles (0,1,2) on the upper left half, (1,3,2) on the lower right.
    const PlainVertex strip[4] = {
        {0, y, 0.5f, 1, c0}, {16, y, 0.5f, 1, c1}, {0, y + 16, 0.5f, 1, c2}, {16, y + 16, 0.5f, 1, c3}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(PlainVertex)), D3D_OK);
    // Fan: triangles (0,1,2) on the upper right half, (0,2,3) on the lower left.
    const PlainVertex fan[4] = {
        {32, y, 0.5f, 1, c0}, {48, y, 0.5f, 1, c1}, {48, y + 16, 0.5f, 1, c2}, {32, y + 16, 0.5f, 1, c3}};
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(PlainVertex)), D3D_OK);
  }
  device_->EndScene();
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    const int y = row * 16;
    EXPECT_EQ(BackPixel(3, y + 3), c0);
    EXPECT_EQ(BackPixel(12, y + 12), c1);
    EXPECT_EQ(BackPixel(44, y + 3), c1);
    EXPECT_EQ(BackPixel(35, y + 12), c2);
  }
}

// A clear, a copy or a read between draws of a row comes after the draws
// before it and before those after it.
TEST_F(DrawsInARow, ClearsCopiesAndReadsBetweenDrawsSeeTheEarlierDraws) {
  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(device_->CreateRenderTarget(kSize, kSize, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &copy, nullptr),
            D3D_OK);
  Plain2D();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
  device_->BeginScene();
  Quad(0, 0, 16, 16, 0xFFFF0000);
  EXPECT_EQ(BackPixel(4, 4), 0xFFFF0000u);  // read while the row goes on
  Quad(16, 0, 32, 16, 0xFF00FF00);
  const RECT all{0, 0, kSize, kSize};
  ASSERT_EQ(device_->StretchRect(backBuffer_, &all, copy, &all, D3DTEXF_NONE), D3D_OK);
  Quad(32, 0, 48, 16, 0xFF0000FF);
  const RECT cleared{8, 0, 40, 8};
  ASSERT_EQ(device_->Clear(1, &cleared, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.f, 0), D3D_OK);
  Quad(24, 4, 40, 12, 0xFF808080);
  device_->EndScene();
  EXPECT_EQ(Pixel(copy, 4, 4), 0xFFFF0000u);
  EXPECT_EQ(Pixel(copy, 20, 4), 0xFF00FF00u);
  EXPECT_EQ(Pixel(copy, 36, 4), 0xFF000000u);  // drawn after the copy
  EXPECT_EQ(BackPixel(4, 2), 0xFFFF0000u);
  EXPECT_EQ(BackPixel(12, 2), 0xFFFFFFFFu);
  EXPECT_EQ(BackPixel(20, 10), 0xFF00FF00u);
  EXPECT_EQ(BackPixel(30, 6), 0xFF808080u);
  EXPECT_EQ(BackPixel(44, 6), 0xFF0000FFu);
  EXPECT_EQ(BackPixel(36, 14), 0xFF0000FFu);
  EXPECT_EQ(copy->Release(), 0u);
}

}  // namespace
}  // namespace gfxtest
