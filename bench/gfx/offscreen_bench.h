#pragma once
// What the drawing benchmarks share: an offscreen device with a back buffer of
// the given size, and the mean time of one frame over many.

#include <chrono>

#include "platform/gfx/d3d9.h"
#include "platform/gfx/gfx_backend.h"

namespace benchgfx {

// A device on the offscreen backend presenting immediately; null when none can be made.
inline IDirect3DDevice9* CreateOffscreenDevice(IDirect3D9*& d3d, int width, int height) {
  plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
  d3d = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = UINT(width);
  p.BackBufferHeight = UINT(height);
  p.BackBufferFormat = D3DFMT_A8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_COPY;
  p.Windowed = TRUE;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  IDirect3DDevice9* device = nullptr;
  if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device)))
    return nullptr;
  return device;
}

// Seconds per frame, after three frames that compile the shaders and warm the caches.
template <typename Frame>
double SecondsPerFrame(Frame frame, int frames) {
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < 3; ++i) frame();
  auto t0 = Clock::now();
  for (int i = 0; i < frames; ++i) frame();
  return std::chrono::duration<double>(Clock::now() - t0).count() / frames;
}

// The time of a frame over that of a baseline frame, measured back to back
// so that both see the same machine load.
template <typename Measured, typename Baseline>
double FrameTimeRatio(Measured measured, Baseline baseline, int frames) {
  const double base = SecondsPerFrame(baseline, frames);
  return SecondsPerFrame(measured, frames) / base;
}

}  // namespace benchgfx
