// The Direct3D object: adapters, display modes, format checks and caps from
// the device configuration, and device creation on the selected backend.
#include <malloc.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/gfx_backend.h"
#include "platform/gfx/gl/gl_device.h"
#include "platform/gfx/pixel_format.h"
#include "platform/gfx/window_surface.h"

namespace plat::gfx {

namespace {
bool Contains(const std::vector<D3DFORMAT>& list, D3DFORMAT f) { return std::find(list.begin(), list.end(), f) != list.end(); }

// The software rasteriser bins every frame's triangles into memory that it
// frees when the frame is drawn. The C library gives freed memory at the top
// of the heap back to the system once more than 128 KB of it is free, so each
// frame faulted its bins in again, page by page, with the system flushing the
// address translations of every rasteriser thread for each range given back:
// for a frame of many small sprites that cost more than the binning itself.
// Freed memory up to this much now stays in the process for the next frame.
constexpr int kKeptFreeBytes = 64 << 20;

void KeepFrameMemory() {
  static const bool kept = mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes) != 0;
  (void)kept;
}
}  // namespace

GlDirect3D::GlDirect3D(const DeviceConfig& config) : config_(config) {}

ULONG GlDirect3D::Release() {
  ULONG n = --refs_;
  if (n == 0) delete this;
  return n;
}

UINT GlDirect3D::GetAdapterCount() { return UINT(config_.adapters.size()); }

HRESULT GlDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) {
  if (adapter >= config_.adapters.size() || !id) return D3DERR_INVALIDCALL;
  *id = D3DADAPTER_IDENTIFIER9{};
  const AdapterConfig& a = config_.adapters[adapter];
  std::strncpy(id->Description, a.description.c_str(), sizeof(id->Description) - 1);
  std::strncpy(id->Driver, a.driver.c_str(), sizeof(id->Driver) - 1);
  std::snprintf(id->DeviceName, sizeof(id->DeviceName), "\\\\.\\DISPLAY%u", adapter + 1);
  return D3D_OK;
}

UINT GlDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  if (adapter >= config_.adapters.size()) return 0;
  UINT n = 0;
  for (const D3DDISPLAYMODE& m : config_.adapters[adapter].modes)
    if (m.Format == format) ++n;
  return n;
}

HRESULT GlDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) {
  if (adapter >= config_.adapters.size() || !out) return D3DERR_INVALIDCALL;
  UINT n = 0;
  for (const D3DDISPLAYMODE& m : config_.adapters[adapter].modes) {
    if (m.Format != format) continue;
    if (n++ == mode) {
      *out = m;
      return D3D_OK;
    }
  }
  return D3DERR_INVALIDCALL;
}

HRESULT GlDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
  if (adapter >= config_.adapters.size() || !out) return D3DERR_INVALIDCALL;
  *out = config_.adapters[adapter].desktop;
  return D3D_OK;
}

HRESULT GlDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                                    BOOL) {
  if (adapter >= config_.adapters.size() || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  if (!Contains(config_.renderTargetFormats, backBufferFormat) && backBufferFormat != D3DFMT_UNKNOWN)
    return D3DERR_NOTAVAILABLE;
  (void)adapterFormat;
  return D3D_OK;
}

HRESULT GlDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT format) {
  if (adapter >= config_.adapters.size() || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  if (usage & D3DUSAGE_DEPTHSTENCIL) return Contains(config_.depthFormats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (usage & D3DUSAGE_RENDERTARGET)
    return Contains(config_.renderTargetFormats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (resourceType == D3DRTYPE_SURFACE)
    return (CanConvert(format) || GetFormatInfo(format).blockCompressed || Contains(config_.depthFormats, format))
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  if (resourceType == D3DRTYPE_TEXTURE) return Contains(config_.textureFormats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
  return D3DERR_NOTAVAILABLE;
}

HRESULT GlDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT renderTargetFormat,
                                           D3DFORMAT depthFormat) {
  if (adapter >= config_.adapters.size() || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  if (!Contains(config_.renderTargetFormats, renderTargetFormat)) return D3DERR_NOTAVAILABLE;
  return Contains(config_.depthFormats, depthFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GlDirect3D::CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source, D3DFORMAT target) {
  if (adapter >= config_.adapters.size() || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  for (const auto& c : config_.conversions)
    if (c.first == source && c.second == target) return D3D_OK;
  return D3DERR_NOTAVAILABLE;
}

HRESULT GlDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  HRESULT injected = TakeInjectedFailure(GfxCall::GetDeviceCaps);
  if (FAILED(injected)) return injected;
  if (adapter >= config_.adapters.size() || type != D3DDEVTYPE_HAL || !caps) return D3DERR_INVALIDCALL;
  *caps = config_.caps;
  caps->AdapterOrdinal = adapter;
  caps->MasterAdapterOrdinal = adapter;
  caps->NumberOfAdaptersInGroup = 1;
  return D3D_OK;
}

HRESULT GlDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** out) {
  if (!out || !params) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (adapter >= config_.adapters.size() || type != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  HRESULT injected = TakeInjectedFailure(GfxCall::CreateDevice);
  if (FAILED(injected)) return injected;
  if ((behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0) {
    injected = TakeInjectedFailure(GfxCall::CreateDeviceHardware);
    if (FAILED(injected)) return injected;
  }
  int vp = ((behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0) + ((behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0) +
           ((behavior & D3DCREATE_MIXED_VERTEXPROCESSING) != 0);
  if (vp != 1) return D3DERR_INVALIDCALL;
  if (params->BackBufferFormat != D3DFMT_UNKNOWN && !Contains(config_.renderTargetFormats, params->BackBufferFormat))
    return D3DERR_NOTAVAILABLE;
  D3DFORMAT depth = D3DFMT_UNKNOWN;
  if (!AutoDepthFormat(config_, *params, depth)) return D3DERR_NOTAVAILABLE;

  HWND window = params->hDeviceWindow ? params->hDeviceWindow : focus;
  KeepFrameMemory();
  std::unique_ptr<GlContext> context;
  if (CurrentBackend() == Backend::Offscreen) {
    // The image stands for the window's client area: the configured size, else
    // the client area of a window the window layer knows, else the back buffer.
    int w = int(params->BackBufferWidth ? params->BackBufferWidth : 640);
    int h = int(params->BackBufferHeight ? params->BackBufferHeight : 480);
    int cw = 0, ch = 0;
    WindowSurfaceProvider* provider = GetWindowSurfaceProvider();
    if (config_.windowWidth > 0 && config_.windowHeight > 0) {
      w = config_.windowWidth;
      h = config_.windowHeight;
    } else if (window && provider && provider->GetClientSize(window, cw, ch) && cw > 0 && ch > 0) {
      w = cw;
      h = ch;
    }
    context = CreateEglContext(w, h);
  } else {
    context = CreateWindowContext(window);
  }
  if (!context) return D3DERR_NOTAVAILABLE;
  auto* device = new GlDevice(this, std::move(context), adapter, window, behavior);
  HRESULT hr = device->Initialize(params);
  if (FAILED(hr)) {
    device->Release();
    return hr;
  }
  *out = device;
  return D3D_OK;
}

}  // namespace plat::gfx
