// Textured sprites per frame on the offscreen device (llvmpipe): N quads of
// 32 x 32 pixels, one DrawPrimitiveUP each, against a baseline that draws the
// same pixels as full-screen texture copies (as many as the sprites cover, in
// one frame with one finish, like the sprites), the fill-rate limit of the
// machine. Both frames are drawn in turn in the same loop and timed apart, so
// that the machine's other work weighs on both alike. Reports sprites per
// second, the pixels per second of both, and the ratio of the sprites' time
// to the copies' time for the same pixels (2 means the sprites cost twice
// what their pixels alone cost).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>

#include "platform/gfx/d3d9.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/gfx/test_controls.h"
#include "bench/gfx/offscreen_bench.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kSprite = 32;

struct Vertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

struct Device {
  Device() {
    device = benchgfx::CreateOffscreenDevice(d3d, kWidth, kHeight);
    if (!device) return;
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

// One frame that copies `pixels` pixels: full-screen quads, then the rows
// and the part of a row that are left.
void CopyFrame(Device& d, int64_t pixels) {
  d.device->BeginScene();
  const int64_t screen = int64_t(kWidth) * kHeight;
  for (; pixels >= screen; pixels -= screen) d.Quad(0, 0, kWidth, kHeight, 1, 1);
  const int rows = int(pixels / kWidth), rest = int(pixels % kWidth);
  if (rows > 0) d.Quad(0, 0, kWidth, float(rows), 1, float(rows) / kHeight);
  if (rest > 0) d.Quad(0, float(rows), float(rest), 1, float(rest) / kWidth, 1.0f / kHeight);
  d.device->EndScene();
  plat::gfx::FinishDevice(d.device);
}

void SpriteFrame(Device& d, int n) {
  d.device->BeginScene();
  for (int i = 0; i < n; ++i) {
    float x = float((i * 37) % (kWidth - kSprite)), y = float((i * 53) % (kHeight - kSprite));
    d.Quad(x, y, kSprite, kSprite, 0.125f, 0.125f);
  }
  d.device->EndScene();
  plat::gfx::FinishDevice(d.device);
}

void Sprites(benchmark::State& state) {
  Device& d = TheDevice();
  if (!d.device) {
    state.SkipWithError("no offscreen device");
    return;
  }
  const int n = int(state.range(0));
  const int64_t pixels = int64_t(n) * kSprite * kSprite;
  // Programs compiled and caches warm for both.
  SpriteFrame(d, n);
  CopyFrame(d, pixels);
  double spriteSecs = 0, copySecs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    SpriteFrame(d, n);
    auto t1 = Clock::now();
    CopyFrame(d, pixels);
    auto t2 = Clock::now();
    spriteSecs += std::chrono::duration<double>(t1 - t0).count();
    copySecs += std::chrono::duration<double>(t2 - t1).count();
  }
  const double frames = double(state.iterations());
  state.counters["sprites/s"] = double(n) * frames / spriteSecs;
  state.counters["pixels/s"] = double(pixels) * frames / spriteSecs;
  state.counters["copy_pixels/s"] = double(pixels) * frames / copySecs;
  state.counters["ratio_to_equal_copy"] = spriteSecs / copySecs;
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
  for (auto _ : state) CopyFrame(d, int64_t(kWidth) * kHeight);
  state.counters["pixels/s"] =
      benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FullScreenCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
