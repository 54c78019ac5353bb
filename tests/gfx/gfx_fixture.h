// A device on the offscreen backend (EGL surfaceless, llvmpipe) with a small
// back buffer, and helpers to draw quads and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/gfx/d3d9.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/gfx/test_controls.h"

namespace gfxtest {

struct TintVertex {  // XYZRHW | DIFFUSE | SPECULAR | TEX1
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};
constexpr DWORD kTintFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

struct PlainVertex {  // XYZRHW | DIFFUSE
  float x, y, z, rhw;
  uint32_t diffuse;
};
constexpr DWORD kPlainFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// A surface's pixels as ARGB, rows from the top; its width when asked.
inline std::vector<uint32_t> ReadPixels(IDirect3DSurface9* surface, int* width = nullptr) {
  std::vector<uint32_t> p;
  int w = 0, h = 0;
  EXPECT_TRUE(plat::gfx::ReadSurfacePixels(surface, p, w, h));
  if (width) *width = w;
  return p;
}

class DeviceTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 64;

  void SetUp() override {
    plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
    plat::gfx::ClearInjectedFailures();
    Configure(config_);
    plat::gfx::SetDeviceConfig(config_);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr);
    params_.BackBufferWidth = kSize;
    params_.BackBufferHeight = kSize;
    params_.BackBufferFormat = D3DFMT_A8R8G8B8;
    params_.BackBufferCount = 1;
    params_.SwapEffect = D3DSWAPEFFECT_COPY;
    params_.Windowed = TRUE;
    params_.EnableAutoDepthStencil = TRUE;
    params_.AutoDepthStencilFormat = autoDepthFormat_;
    params_.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params_, &device_),
              D3D_OK);
    ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer_), D3D_OK);
  }

  void TearDown() override {
    if (backBuffer_) backBuffer_->Release();
    if (device_) {
      EXPECT_EQ(device_->Release(), 0u);
    }
    if (d3d_) {
      EXPECT_EQ(d3d_->Release(), 0u);
    }
    plat::gfx::ClearInjectedFailures();
    plat::gfx::ResetDeviceConfig();
  }

  // Lets a test change what the device reports (and autoDepthFormat_) before it is made.
  virtual void Configure(plat::gfx::DeviceConfig&) {}

  // States for plain 2-D drawing: no depth, no culling.
  void Plain2D() {
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
  }

  // The diffuse colour's alpha blended over the target (source alpha, one
  // minus source alpha).
  void BlendDiffuseAlpha() {
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }

  void Quad(float x0, float y0, float x1, float y1, uint32_t color, float z = 0.5f) {
    PlainVertex v[4] = {{x0, y0, z, 1, color}, {x1, y0, z, 1, color}, {x1, y1, z, 1, color}, {x0, y1, z, 1, color}};
    device_->SetFVF(kPlainFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(PlainVertex)), D3D_OK);
  }

  // A quad mapping texels (0,0)-(tw,th) of the stage-0 texture to the rectangle.
  void TexturedQuad(float x0, float y0, float x1, float y1, int tw, int th, uint32_t diffuse = 0xFFFFFFFF,
                    uint32_t specular = 0) {
    float u0 = 0.5f / float(tw), v0 = 0.5f / float(th);
    float u1 = u0 + (x1 - x0) / float(tw), v1 = v0 + (y1 - y0) / float(th);
    TintVertex v[4] = {{x0, y0, 0.5f, 1, diffuse, specular, u0, v0},
                       {x1, y0, 0.5f, 1, diffuse, specular, u1, v0},
                       {x1, y1, 0.5f, 1, diffuse, specular, u1, v1},
                       {x0, y1, 0.5f, 1, diffuse, specular, u0, v1}};
    device_->SetFVF(kTintFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(TintVertex)), D3D_OK);
  }

  std::vector<uint32_t> Pixels(IDirect3DSurface9* surface, int* width = nullptr) {
    return ReadPixels(surface, width);
  }
  uint32_t Pixel(IDirect3DSurface9* surface, int x, int y) {
    int w = 0;
    std::vector<uint32_t> p = Pixels(surface, &w);
    return p.at(size_t(y) * size_t(w) + size_t(x));
  }
  uint32_t BackPixel(int x, int y) { return Pixel(backBuffer_, x, y); }

  plat::gfx::DeviceConfig config_ = plat::gfx::DefaultDeviceConfig();
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  IDirect3DSurface9* backBuffer_ = nullptr;
  D3DPRESENT_PARAMETERS params_{};
  D3DFORMAT autoDepthFormat_ = D3DFMT_D24S8;
};

// Colour channels within a tolerance (for blending and 16-bit rounding).
::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 1);

}  // namespace gfxtest
