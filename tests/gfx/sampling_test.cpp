// Texel-exact mapping: a texture drawn at its own size with linear filtering
// gives back its texels, pre-transformed and transformed, and edges on pixel
// centres keep the top-left rule (no pixel twice, none left out).
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/gfx/gfx_fixture.h"

namespace gfxtest {
namespace {

class Sampling : public DeviceTest {
 protected:
  // A managed A8R8G8B8 texture filled from `texel(x, y)`.
  template <class F>
  IDirect3DTexture9* MakeTexture(int w, int h, F texel) {
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(device_->CreateTexture(UINT(w), UINT(h), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
    if (!tex) return nullptr;
    D3DLOCKED_RECT lr;
    EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t c = texel(x, y);
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch + 4 * x, &c, 4);
      }
    tex->UnlockRect(0);
    return tex;
  }

  // The texture's own colour and alpha, filtered linearly, nothing blended.
  void LinearReplace(IDirect3DTexture9* tex, DWORD address) {
    Plain2D();
    device_->SetTexture(0, tex);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
    device_->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
  }

  // Pixels of the back buffer that differ from `expected(x, y)`.
  template <class F>
  int Mismatches(F expected) {
    int w = 0;
    std::vector<uint32_t> p = Pixels(backBuffer_, &w);
    int bad = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (p[size_t(y) * size_t(w) + size_t(x)] != expected(x, y) && ++bad <= 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << p[size_t(y) * size_t(w) + size_t(x)]
                        << ", expected " << expected(x, y);
    return bad;
  }
};

uint32_t RandomTexel(int x, int y) {
  uint32_t v = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
  v = v * 214013u + 2531011u;
  v ^= v >> 13;
  return v * 0x9E3779B1u;
}

constexpr uint32_t kClear = 0x12345678;

TEST_F(Sampling, LinearQuadAtItsOwnSizeGivesBackEveryTexel) {
  IDirect3DTexture9* tex = MakeTexture(32, 16, RandomTexel);
  ASSERT_NE(tex, nullptr);
  for (DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP}) {
    LinearReplace(tex, address);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.f, 0);
    device_->BeginScene();
    TexturedQuad(7, 21, 7 + 32, 21 + 16, 32, 16);
    device_->EndScene();
    EXPECT_EQ(Mismatches([](int x, int y) {
                return x >= 7 && x < 39 && y >= 21 && y < 37 ? RandomTexel(x - 7, y - 21) : kClear;
              }),
              0)
        << "address mode " << address;
  }
  device_->SetTexture(0, nullptr);
  tex->Release();
}

TEST_F(Sampling, TransformedQuadOverTheViewportGivesBackEveryTexel) {
  // Clip space -1 to 1 spans the viewport from its first pixel's centre, so
  // the texture coordinates start half a texel in, as for screen vertices.
  IDirect3DTexture9* tex = MakeTexture(32, 32, RandomTexel);
  ASSERT_NE(tex, nullptr);
  LinearReplace(tex, D3DTADDRESS_WRAP);
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.f, 0);  // before the viewport, which limits clears
  D3DVIEWPORT9 vp{8, 16, 32, 32, 0.f, 1.f};
  device_->SetViewport(&vp);
  struct V {
    float x, y, z;
    float u, v;
  };
  const float h = 0.5f / 32;
  V v[4] = {{-1, 1, 0.5f, h, h}, {1, 1, 0.5f, 1 + h, h}, {1, -1, 0.5f, 1 + h, 1 + h}, {-1, -1, 0.5f, h, 1 + h}};
  device_->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  device_->BeginScene();
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(V)), D3D_OK);
  device_->EndScene();
  EXPECT_EQ(Mismatches([](int x, int y) {
              return x >= 8 && x < 40 && y >= 16 && y < 48 ? RandomTexel(x - 8, y - 16) : kClear;
            }),
            0);
  device_->SetTexture(0, nullptr);
  tex->Release();
}

// A sprite whose only opaque texels are one edge row or column, drawn as a
// shadow caster is (linear filter, alpha test greater than 0), leaves exactly
// that row or column; under wrap addressing the opposite edge would pick it up
// if the samples strayed past the texel centres.
TEST_F(Sampling, AlphaTestedLinearSpriteStopsAtItsOpaqueTexels) {
  struct Case {
    const char* name;
    bool (*opaque)(int x, int y);
  } cases[] = {
      {"top row", [](int, int y) { return y == 0; }},
      {"bottom row", [](int, int y) { return y == 7; }},
      {"left column", [](int x, int) { return x == 0; }},
      {"right column", [](int x, int) { return x == 7; }},
  };
  for (const Case& c : cases) {
    IDirect3DTexture9* tex = MakeTexture(8, 8, [&](int x, int y) { return c.opaque(x, y) ? 0xFFFFFFFFu : 0x00FFFFFFu; });
    ASSERT_NE(tex, nullptr);
    LinearReplace(tex, D3DTADDRESS_WRAP);
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device_->SetRenderState(D3DRS_ALPHAREF, 0);
    device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.f, 0);
    device_->BeginScene();
    TexturedQuad(20, 30, 28, 38, 8, 8);
    device_->EndScene();
    EXPECT_EQ(Mismatches([&](int x, int y) {
                bool inside = x >= 20 && x < 28 && y >= 30 && y < 38;
                return inside && c.opaque(x - 20, y - 30) ? 0xFFFFFFFFu : 0xFF000000u;
              }),
              0)
        << c.name;
    device_->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    device_->SetTexture(0, nullptr);
    tex->Release();
  }
}

// Eight triangles around (32, 32) with corners on pixel centres: their edges
// run along rows, columns and diagonals through pixel centres. Added up, every
// pixel of the square [16, 48) gets exactly one triangle's colour.
TEST_F(Sampling, TrianglesSharingEdgesThroughPixelCentresCoverEachPixelOnce) {
  Plain2D();
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  const float ring[9][2] = {{16, 16}, {32, 16}, {48, 16}, {48, 32}, {48, 48}, {32, 48}, {16, 48}, {16, 32}, {16, 16}};
  std::vector<PlainVertex> v;
  for (int i = 0; i < 8; ++i) {
    v.push_back({32, 32, 0.5f, 1, 0xFF202020});
    v.push_back({ring[i][0], ring[i][1], 0.5f, 1, 0xFF202020});
    v.push_back({ring[i + 1][0], ring[i + 1][1], 0.5f, 1, 0xFF202020});
  }
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0);
  device_->SetFVF(kPlainFvf);
  device_->BeginScene();
  ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 8, v.data(), sizeof(PlainVertex)), D3D_OK);
  device_->EndScene();
  EXPECT_EQ(Mismatches([](int x, int y) { return x >= 16 && x < 48 && y >= 16 && y < 48 ? 0xFF202020u : 0u; }), 0);
}

}  // namespace
}  // namespace gfxtest
