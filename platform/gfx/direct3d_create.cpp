// Direct3DCreate9: which backend the Direct3D object runs on, the
// configuration it starts from, and what the window backend takes from the
// window layer (its displays and the limits of its OpenGL context).
#include <algorithm>
#include <cstring>

#include "platform/gfx/device_config.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/gfx/gl/gl_api.h"
#include "platform/gfx/gl/gl_device.h"
#include "platform/gfx/window_surface.h"

namespace plat::gfx {

namespace {

// Direct3DCreate9 reads this on each call, so a UseBackend that comes after the call no longer
// affects which displays and limits that object was given.
Backend g_backend = Backend::Window;

// The one stored configuration, built on first use rather than at program start, so a caller that
// runs during static initialisation still finds it filled. SetDeviceConfig and ResetDeviceConfig
// assign into this same object, so a reference from GetDeviceConfig stays valid and shows the new
// values.
DeviceConfig& Config() {
  static DeviceConfig config = DefaultDeviceConfig();
  return config;
}

// Gives 2 formats × 4 sizes × 2 refresh rates = 16 modes, grouped by format: the first is 640x480
// at 60 Hz in R5G6B5, and the X8R8G8B8 modes start at index 8. The order matters because the
// adapter's list is kept in enumeration order.
std::vector<D3DDISPLAYMODE> StandardModes() {
  std::vector<D3DDISPLAYMODE> modes;
  const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
  for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8})
    for (const auto& s : sizes)
      for (UINT hz : {60u, 75u}) modes.push_back(D3DDISPLAYMODE{s[0], s[1], hz, f});
  return modes;
}

// Only a depth of exactly 16 gives the 16-bit format; 24, 32 and even 0 all become X8R8G8B8.
D3DFORMAT FormatOfBits(int bitsPerPixel) { return bitsPerPixel == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8; }

D3DDISPLAYMODE ModeOf(const DisplayModeInfo& m) {
  return D3DDISPLAYMODE{UINT(m.width), UINT(m.height), UINT(m.refreshRate), FormatOfBits(m.bitsPerPixel)};
}

// The displays the window layer knows, in place of the configured adapters.
void TakeDisplays(WindowSurfaceProvider& provider, DeviceConfig& config) {
  std::vector<DisplayAdapterInfo> displays = provider.GetDisplayAdapters();
  // With no display reported the configured adapters stay, so the list isn't emptied by a window
  // layer that knows none.
  if (displays.empty()) return;
  config.adapters.clear();
  for (const auto& d : displays) {
    AdapterConfig a;
    a.description = d.description;
    a.driver = d.driver;
    a.desktop = ModeOf(d.desktop);
    for (const auto& m : d.modes) a.modes.push_back(ModeOf(m));
    config.adapters.push_back(a);
  }
}

// Compares whole names, one indexed entry at a time. A core profile context has no single
// extension string to search, and a substring search would also accept a longer name that merely
// begins the same way. It needs a current context.
bool HasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (e && std::strcmp(e, name) == 0) return true;
  }
  return false;
}

// The limits of the window layer's OpenGL context (current on this thread)
// in place of llvmpipe's: texture size, texture stages, point size, the
// viewport's range, vertex constants and, where the driver tells it, the
// video memory. What the device itself does (its formats, its blending and
// filtering) stays as configured.
void TakeContextLimits(DeviceConfig& config) {
  // Each query starts from zero and is used only if the driver wrote a plausible value, so a
  // failed query leaves the configured cap as it was.
  D3DCAPS9& k = config.caps;
  GLint maxTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  if (maxTexture > 0) {
    k.MaxTextureWidth = k.MaxTextureHeight = DWORD(maxTexture);
    k.MaxTextureAspectRatio = DWORD(maxTexture);
  }
  GLint units = 0;
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
  if (units > 0) {
    // The device has eight texture stages, as Direct3D 9 does.
    DWORD stages = DWORD(std::min<GLint>(units, D3D_MAX_TEXTURE_STAGES));
    k.MaxTextureBlendStages = k.MaxSimultaneousTextures = stages;
  }
  GLfloat pointSizes[2] = {0, 0};
  glGetFloatv(GL_POINT_SIZE_RANGE, pointSizes);
  // The range comes back as minimum then maximum, so the second element is the cap.
  if (pointSizes[1] >= 1.f) k.MaxPointSize = pointSizes[1];
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  if (viewport[0] > 0 && viewport[1] > 0) {
    // The guard band is laid out symmetrically around the origin: a viewport limit of 16384 x
    // 16384 gives -16384 to 16384 on both axes.
    k.GuardBandLeft = -float(viewport[0]);
    k.GuardBandRight = float(viewport[0]);
    k.GuardBandTop = -float(viewport[1]);
    k.GuardBandBottom = float(viewport[1]);
  }
  GLint vertexUniforms = 0;
  glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &vertexUniforms);
  // OpenGL counts single components while a shader constant has four. 4096 components make 1024
  // constants, which the configured 256 then caps; 512 components make 128, which lowers the cap.
  // The context can never raise it.
  if (vertexUniforms >= 4) k.MaxVertexShaderConst = std::min<DWORD>(k.MaxVertexShaderConst, DWORD(vertexUniforms / 4));
  // Video memory in KiB, from the two vendor extensions that report it.
  GLint kib[4] = {0, 0, 0, 0};
  // The array has four elements because the ATI query writes four values; the NVX one writes one.
  // Both put the figure used here first.
  if (HasExtension("GL_NVX_gpu_memory_info"))
    glGetIntegerv(0x9047 /* GL_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX */, kib);
  else if (HasExtension("GL_ATI_meminfo"))
    glGetIntegerv(0x87FC /* GL_TEXTURE_FREE_MEMORY_ATI */, kib);
  // Direct3D 9 counts texture memory in a 32-bit UINT.
  if (kib[0] > 0) config.textureMemory = UINT(std::min<long long>((long long)kib[0] * 1024, 0xFFFFFFFFLL));
  // Empties the error queue, so that an error raised by one of these queries isn't blamed on a
  // later, unrelated OpenGL call.
  while (glGetError() != GL_NO_ERROR) {
  }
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
  // Non-power-of-two support is told by omission: Direct3D reports the restriction with
  // D3DPTEXTURECAPS_POW2, so adding that flag here would withdraw it.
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
  // Also the ceiling for the window backend, since TakeContextLimits takes the smaller of this and
  // the context's own figure.
  k.MaxVertexShaderConst = 256;
  k.PixelShaderVersion = D3DPS_VERSION(3, 0);
  k.PixelShader1xMaxValue = 65504.f;
  k.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
  k.NumSimultaneousRTs = 1;
  k.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                            D3DPTFILTERCAPS_MAGFLINEAR;

  // The first entry is the one AutoDepthFormat hands out when no format is named, so reordering
  // this list changes what such programs get.
  c.depthFormats = {D3DFMT_D24S8, D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D16_LOCKABLE};
  c.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                      D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4, D3DFMT_A8, D3DFMT_L8, D3DFMT_A8L8,
                      D3DFMT_P8, D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5};
  c.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                           D3DFMT_A4R4G4B4};
  // Every target format converts to every other and to itself, 6 × 6 = 36 pairs. A format added to
  // the list above is covered automatically.
  for (D3DFORMAT s : c.renderTargetFormats)
    for (D3DFORMAT t : c.renderTargetFormats) c.conversions.emplace_back(s, t);
  return c;
}

bool AutoDepthFormat(const DeviceConfig& config, const D3DPRESENT_PARAMETERS& params, D3DFORMAT& format) {
  // Set before any return, so the caller reads D3DFMT_UNKNOWN, not an old value, when the answer
  // is false.
  format = D3DFMT_UNKNOWN;
  if (!params.EnableAutoDepthStencil) return true;
  const std::vector<D3DFORMAT>& offered = config.depthFormats;
  if (params.AutoDepthStencilFormat == D3DFMT_UNKNOWN) {
    if (!offered.empty()) format = offered.front();
    return true;
  }
  // With the default list, asking for D3DFMT_D16 succeeds and returns just that; a format outside
  // the list is refused, not replaced by a near one.
  if (std::find(offered.begin(), offered.end(), params.AutoDepthStencilFormat) == offered.end()) return false;
  format = params.AutoDepthStencilFormat;
  return true;
}

void SetDeviceConfig(const DeviceConfig& config) { Config() = config; }
const DeviceConfig& GetDeviceConfig() { return Config(); }
void ResetDeviceConfig() { Config() = DefaultDeviceConfig(); }

void UseBackend(Backend backend) { g_backend = backend; }
Backend CurrentBackend() { return g_backend; }

}  // namespace plat::gfx

IDirect3D9* Direct3DCreate9(UINT) {
  using namespace plat::gfx;
  // Works on a copy, so what the window layer reports shapes this object alone and the stored
  // configuration stays as set. On the window backend those displays and limits override whatever
  // SetDeviceConfig supplied for them.
  DeviceConfig config = GetDeviceConfig();
  if (CurrentBackend() == Backend::Window) {
    if (WindowSurfaceProvider* p = GetWindowSurfaceProvider()) {
      TakeDisplays(*p, config);
      // The limits are OpenGL queries and need a current context. If none can be made current, the
      // object keeps the configured limits, though it may already have the real displays.
      if (p->MakeContextCurrent()) {
        TakeContextLimits(config);
        NoteContextChanged();
      }
    }
  }
  return new GlDirect3D(config);
}
