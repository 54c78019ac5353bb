#include "platform/gfx/test_controls.h"

#include <array>

#include "platform/gfx/gfx_backend.h"
#include "platform/gfx/gl/gl_device.h"
#include "platform/gfx/window_surface.h"

namespace plat::gfx {

namespace {

struct Injection {
  HRESULT result = S_OK;
  int times = 0;
};
std::array<Injection, size_t(GfxCall::Count)> g_injections;
Backend g_backend = Backend::Window;

DeviceConfig& Config() {
  static DeviceConfig config = DefaultDeviceConfig();
  return config;
}

std::vector<D3DDISPLAYMODE> StandardModes() {
  std::vector<D3DDISPLAYMODE> modes;
  const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
  for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8})
    for (const auto& s : sizes)
      for (UINT hz : {60u, 75u}) modes.push_back(D3DDISPLAYMODE{s[0], s[1], hz, f});
  return modes;
}

}  // namespace

DeviceConfig DefaultDeviceConfig() {
  DeviceConfig c;
  AdapterConfig a;
  a.description = "Mesa llvmpipe (OpenGL 3.3)";
  a.driver = "llvmpipe";
  a.desktop = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
  a.modes = StandardModes();
  c.adapters.push_back(a);

  D3DCAPS9& k = c.caps;
  k.DeviceType = D3DDEVTYPE_HAL;
  k.Caps2 = D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANMANAGERESOURCE | D3DCAPS2_FULLSCREENGAMMA;
  k.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  k.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
              D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
              D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_TEXTURENONLOCALVIDMEM |
              D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT |
              D3DDEVCAPS_HWRASTERIZATION;
  k.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                        D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_BLENDOP |
                        D3DPMISCCAPS_SEPARATEALPHABLEND;
  k.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SCISSORTEST |
                 D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
  k.ZCmpCaps = k.AlphaCmpCaps = 0xFF;
  k.SrcBlendCaps = k.DestBlendCaps = 0x3FFF;
  k.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
  k.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED;
  k.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                        D3DPTFILTERCAPS_MAGFLINEAR;
  k.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                         D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
  k.MaxTextureWidth = k.MaxTextureHeight = 4096;
  k.MaxTextureRepeat = 8192;
  k.MaxTextureAspectRatio = 4096;
  k.MaxAnisotropy = 1;
  k.MaxVertexW = 1e10f;
  k.GuardBandLeft = k.GuardBandTop = -8192;
  k.GuardBandRight = k.GuardBandBottom = 8192;
  k.StencilCaps = 0x1FF;
  k.FVFCaps = 8 | D3DFVFCAPS_PSIZE;
  k.TextureOpCaps = 0x03FFFFFF;
  k.MaxTextureBlendStages = 8;
  k.MaxSimultaneousTextures = 8;
  k.MaxActiveLights = 8;
  k.MaxUserClipPlanes = 6;
  k.MaxPointSize = 64;
  k.MaxPrimitiveCount = 0xFFFFF;
  k.MaxVertexIndex = 0xFFFFFF;
  k.MaxStreams = 16;
  k.MaxStreamStride = 255;
  k.VertexShaderVersion = D3DVS_VERSION(3, 0);
  k.MaxVertexShaderConst = 256;
  k.PixelShaderVersion = D3DPS_VERSION(3, 0);
  k.PixelShader1xMaxValue = 65504.f;
  k.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
  k.NumSimultaneousRTs = 1;
  k.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                            D3DPTFILTERCAPS_MAGFLINEAR;

  c.depthFormats = {D3DFMT_D24S8, D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D16_LOCKABLE};
  c.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                      D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4, D3DFMT_A8, D3DFMT_L8, D3DFMT_A8L8,
                      D3DFMT_P8, D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5};
  c.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                           D3DFMT_A4R4G4B4};
  for (D3DFORMAT s : c.renderTargetFormats)
    for (D3DFORMAT t : c.renderTargetFormats) c.conversions.emplace_back(s, t);
  return c;
}

void SetDeviceConfig(const DeviceConfig& config) { Config() = config; }
const DeviceConfig& GetDeviceConfig() { return Config(); }
void ResetDeviceConfig() { Config() = DefaultDeviceConfig(); }

void InjectFailure(GfxCall call, HRESULT result, int times) {
  g_injections[size_t(call)] = Injection{result, times};
}

void ClearInjectedFailures() { g_injections.fill(Injection{}); }

HRESULT TakeInjectedFailure(GfxCall call) {
  Injection& i = g_injections[size_t(call)];
  if (i.times <= 0) return S_OK;
  --i.times;
  return i.result;
}

void MakeDeviceLost(IDirect3DDevice9* device) {
  if (GlDevice* d = AsGlDevice(device)) d->MarkLost();
}

void LetDeviceReset(IDirect3DDevice9* device) {
  if (GlDevice* d = AsGlDevice(device)) d->MarkNotReset();
}

bool ReadSurfacePixels(IDirect3DSurface9* surface, std::vector<uint32_t>& argb, int& width, int& height) {
  GlSurface* s = AsGlSurface(surface);
  if (!s) return false;
  width = int(s->width());
  height = int(s->height());
  return s->ReadArgb(argb);
}

bool ReadWindowPixels(IDirect3DDevice9* device, std::vector<uint32_t>& argb, int& width, int& height) {
  GlDevice* d = AsGlDevice(device);
  return d && d->ReadWindow(argb, width, height);
}

bool ReadDepthStencil(IDirect3DSurface9* surface, std::vector<float>& depth, std::vector<uint8_t>& stencil, int& width,
                      int& height) {
  GlSurface* s = AsGlSurface(surface);
  if (!s) return false;
  width = int(s->width());
  height = int(s->height());
  return s->ReadDepthStencil(depth, stencil);
}

DeviceStats GetDeviceStats(IDirect3DDevice9* device) {
  GlDevice* d = AsGlDevice(device);
  return d ? d->stats() : DeviceStats{};
}

void FinishDevice(IDirect3DDevice9* device) {
  if (GlDevice* d = AsGlDevice(device)) d->Finish();
}

void UseBackend(Backend backend) { g_backend = backend; }
Backend CurrentBackend() { return g_backend; }

}  // namespace plat::gfx

IDirect3D9* Direct3DCreate9(UINT) {
  plat::gfx::DeviceConfig config = plat::gfx::GetDeviceConfig();
  if (plat::gfx::CurrentBackend() == plat::gfx::Backend::Window) {
    // The displays come from the window layer when it knows them.
    if (plat::gfx::WindowSurfaceProvider* p = plat::gfx::GetWindowSurfaceProvider()) {
      std::vector<plat::gfx::DisplayAdapterInfo> displays = p->GetDisplayAdapters();
      if (!displays.empty()) {
        config.adapters.clear();
        for (const auto& d : displays) {
          plat::gfx::AdapterConfig a;
          a.description = d.description;
          a.driver = d.driver;
          auto format = [](int bpp) { return bpp == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8; };
          a.desktop = D3DDISPLAYMODE{UINT(d.desktop.width), UINT(d.desktop.height), UINT(d.desktop.refreshRate),
                                     format(d.desktop.bitsPerPixel)};
          for (const auto& m : d.modes)
            a.modes.push_back(D3DDISPLAYMODE{UINT(m.width), UINT(m.height), UINT(m.refreshRate), format(m.bitsPerPixel)});
          config.adapters.push_back(a);
        }
      }
    }
  }
  return new plat::gfx::GlDirect3D(config);
}
