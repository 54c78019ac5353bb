// Test controls of the graphics device: failures to inject, a device made
// lost, and the pixels of any surface or of the offscreen window read back.
// What the Direct3D object reports (adapters, modes, caps, formats) is set
// through platform/gfx/device_config.h.
//
// Injected failures apply at once, to every device.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/d3d9.h"
#include "platform/gfx/device_config.h"

namespace plat::gfx {

enum class GfxCall {
  CreateDevice,                // any CreateDevice
  CreateDeviceHardware,        // CreateDevice with D3DCREATE_HARDWARE_VERTEXPROCESSING only
  GetDeviceCaps,
  CreateTexture,               // D3DPOOL_DEFAULT and D3DPOOL_MANAGED textures
  CreateSystemMemoryTexture,   // D3DPOOL_SYSTEMMEM and D3DPOOL_SCRATCH textures
  CreateSurface,               // render targets, depth surfaces, offscreen surfaces
  CreateVertexBuffer,
  CreateIndexBuffer,
  LockRect,
  BeginScene,
  EndScene,
  Present,
  Reset,
  Clear,
  Draw,
  SetRenderTarget,
  StretchRect,
  GetRenderTargetData,
  UpdateSurface,
  CreateEffect,
  CreateFont,
  Count
};
// The next `times` calls of the kind fail with `result` (and do nothing).
void InjectFailure(GfxCall call, HRESULT result, int times = 1);
void ClearInjectedFailures();
// Consumes one injected failure of the kind; S_OK when none is pending.
HRESULT TakeInjectedFailure(GfxCall call);

// Device loss as a full-screen device meets it: lost (TestCooperativeLevel
// answers D3DERR_DEVICELOST, Present and Reset fail with it, drawing does
// nothing) until LetDeviceReset, after which TestCooperativeLevel answers
// D3DERR_DEVICENOTRESET until a Reset succeeds.
void MakeDeviceLost(IDirect3DDevice9* device);
void LetDeviceReset(IDirect3DDevice9* device);

// Pixels of any colour surface (texture level, render target, back buffer,
// system-memory surface) as 0xAARRGGBB, rows from the top.
bool ReadSurfacePixels(IDirect3DSurface9* surface, std::vector<uint32_t>& argb, int& width, int& height);
// What Present put in the offscreen window.
bool ReadWindowPixels(IDirect3DDevice9* device, std::vector<uint32_t>& argb, int& width, int& height);
// Depth (0 to 1) and stencil values of a depth-stencil surface.
bool ReadDepthStencil(IDirect3DSurface9* surface, std::vector<float>& depth, std::vector<uint8_t>& stencil,
                      int& width, int& height);

struct DeviceStats {
  uint64_t drawCalls = 0;
  uint64_t primitives = 0;
  uint64_t presents = 0;
  uint64_t programsCompiled = 0;
};
DeviceStats GetDeviceStats(IDirect3DDevice9* device);

// Waits until the device has finished drawing (for benchmarks).
void FinishDevice(IDirect3DDevice9* device);

}  // namespace plat::gfx
