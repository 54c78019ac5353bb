// Textured sprites per frame on the offscreen device (llvmpipe): N quads of
// 32 x 32 pixels, one DrawPrimitiveUP each, against one full-screen texture
// copy per frame, the fill-rate limit of the machine. Reports sprites per
// second, the pixels per second of both, and the ratio of the sprites' pixel
// rate to the copy's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/gfx/d3d9.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/gfx/test_controls.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kSprite = 32;

struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

struct Device {
  Device() {
    plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = kWidth;
    p.BackBufferHeight = kHeight;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.Windowed = TRUE;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device)))
      return;
    device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    D3DLOCKED_RECT lr;
    texture->LockRect(0, &lr, nullptr, 0);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        static_cast<uint32_t*>(lr.pBits)[y * lr.Pitch / 4 + x] = 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8;
    texture->UnlockRect(0);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, texture);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
  }
  ~Device() {
    if (device) device->SetTexture(0, nullptr);
    if (texture) texture->Release();
    if (device) device->Release();
    if (d3d) d3d->Release();
  }
  void Quad(float x, float y, float w, float h, float tw, float th) {
    Vertex v[4] = {{x, y, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                   {x + w, y, 0.5f, 1, 0xFFFFFFFF, 0, tw, 0},
                   {x + w, y + h, 0.5f, 1, 0xFFFFFFFF, 0, tw, th},
                   {x, y + h, 0.5f, 1, 0xFFFFFFFF, 0, 0, th}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(Vertex));
  }
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DTexture9* texture = nullptr;
};

Device& TheDevice() {
  static Device d;
  return d;
}

using Clock = std::chrono::steady_clock;

void CopyFrame(Device& d) {
  d.device->BeginScene();
  d.Quad(0, 0, kWidth, kHeight, 1, 1);
  d.device->EndScene();
  plat::gfx::FinishDevice(d.device);
}

// Pixels per second of the plain full-screen copy, measured once.
double CopyPixelsPerSecond(Device& d) {
  static const double rate = [&d] {
    for (int i = 0; i < 3; ++i) CopyFrame(d);  // shaders compiled, caches warm
    constexpr int kFrames = 30;
    auto t0 = Clock::now();
    for (int i = 0; i < kFrames; ++i) CopyFrame(d);
    double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    return double(kWidth) * kHeight * kFrames / secs;
  }();
  return rate;
}

void Sprites(benchmark::State& state) {
  Device& d = TheDevice();
  if (!d.device) {
    state.SkipWithError("no offscreen device");
    return;
  }
  const int n = int(state.range(0));
  const double copyRate = CopyPixelsPerSecond(d);
  auto t0 = Clock::now();
  for (auto _ : state) {
    d.device->BeginScene();
    for (int i = 0; i < n; ++i) {
      float x = float((i * 37) % (kWidth - kSprite)), y = float((i * 53) % (kHeight - kSprite));
      d.Quad(x, y, kSprite, kSprite, 0.125f, 0.125f);
    }
    d.device->EndScene();
    plat::gfx::FinishDevice(d.device);
  }
  state.counters["sprites/s"] = benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["pixels/s"] =
      benchmark::Counter(double(n) * kSprite * kSprite * double(state.iterations()), benchmark::Counter::kIsRate);
  double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  state.counters["ratio_to_copy"] = double(n) * kSprite * kSprite * double(state.iterations()) / secs / copyRate;
}
BENCHMARK(Sprites)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fill-rate limit: one textured quad over the whole back buffer a frame.
// The ratio of the sprites' pixels per second to this one's shows how far
// per-sprite work keeps the sprites from the plain copy's speed.
void FullScreenCopy(benchmark::State& state) {
  Device& d = TheDevice();
  if (!d.device) {
    state.SkipWithError("no offscreen device");
    return;
  }
  for (auto _ : state) CopyFrame(d);
  state.counters["pixels/s"] =
      benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FullScreenCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
