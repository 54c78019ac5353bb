// Test controls of the graphics device: what the Direct3D object reports
// (adapters, modes, caps, formats), failures to inject, a device made lost,
// and the pixels of any surface or of the offscreen window read back.
//
// A configuration applies to Direct3D objects created after it is set;
// injected failures apply at once, to every device.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/gfx/d3d9.h"

namespace plat::gfx {

struct AdapterConfig {
  std::string description;
  std::string driver;
  D3DDISPLAYMODE desktop;
  std::vector<D3DDISPLAYMODE> modes;  // in Direct3D's enumeration order
};

struct DeviceConfig {
  std::vector<AdapterConfig> adapters;
  D3DCAPS9 caps;
  // Depth-stencil formats CheckDepthStencilMatch, CheckDeviceFormat and the
  // depth surfaces accept.
  std::vector<D3DFORMAT> depthFormats;
  // Formats textures can have (CheckDeviceFormat with D3DRTYPE_TEXTURE, CreateTexture).
  std::vector<D3DFORMAT> textureFormats;
  // Formats render targets can have.
  std::vector<D3DFORMAT> renderTargetFormats;
  // (source, target) pairs CheckDeviceFormatConversion accepts.
  std::vector<std::pair<D3DFORMAT, D3DFORMAT>> conversions;
  UINT textureMemory = 256u << 20;  // bytes; GetAvailableTextureMem subtracts what is in use
  // Size of the offscreen window; 0 follows the back buffer of device creation.
  int windowWidth = 0;
  int windowHeight = 0;
};

// Caps of an OpenGL 3.3 device: shaders 3.0, non-power-of-two textures,
// dynamic textures, two-sided stencil, COLORWRITEENABLE, all texture ops.
DeviceConfig DefaultDeviceConfig();
void SetDeviceConfig(const DeviceConfig& config);
const DeviceConfig& GetDeviceConfig();
void ResetDeviceConfig();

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
