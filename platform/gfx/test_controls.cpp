/*
 * Keeps one slot of pending failures per call kind and passes the other controls on to the GL
 * device or surface behind a Direct3D pointer. InjectFailure fills a slot, and TakeInjectedFailure
 * uses it up one call at a time. The remaining functions first ask AsGlDevice or AsGlSurface for
 * the GL object; when that yields null they do nothing, or return false or zeroed statistics.
 */
#include "platform/gfx/test_controls.h"

#include <array>

#include "platform/gfx/gl/gl_device.h"

namespace plat::gfx {

namespace {

struct Injection {
  HRESULT result = S_OK;
  int times = 0;
};
std::array<Injection, size_t(GfxCall::Count)> g_injections;

}  // namespace

void InjectFailure(GfxCall call, HRESULT result, int times) {
  // Replaces what was pending for this kind instead of adding to it: arming 3 and then 1 leaves 1.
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
  // Returning here leaves width and height untouched, whereas a failed ReadArgb leaves them
  // already set.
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

}  // namespace plat::gfx
