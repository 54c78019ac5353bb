// TEXTURE::Draw over the whole back buffer once a frame on the offscreen
// device (llvmpipe), against the plain device quad that copies the same
// 256 x 256 texture over the same 640 x 480 pixels with the same linear
// filter. The texture's own work per draw (its vertices, the tint colours,
// the stage and sampler states) should cost little beside the fill: the
// ratio of its frame time to the plain quad's is reported, and stays below 1.2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "engine/render/texture.h"
#include "engine/render/vertices.h"
#include "platform/gfx/d3d9.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/gfx/test_controls.h"
#include "bench/gfx/offscreen_bench.h"

namespace {

constexpr int kWidth = 640, kHeight = 480, kSide = 256;

struct Scene {
  Scene() {
    device = benchgfx::CreateOffscreenDevice(d3d, kWidth, kHeight);
    if (!device) return;
    TEXTURE::InitCaps(device);
    texture = std::make_unique<TEXTURE>(kSide, kSide, D3DFMT_A8R8G8B8, TEXTURE::KIND_MANAGED);
    int pitch = 0;
    auto* bits = static_cast<uint8_t*>(texture->Lock(pitch, nullptr));
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        reinterpret_cast<uint32_t*>(bits + y * pitch)[x] = 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8;
    texture->Unlock();
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  }
  ~Scene() {
    texture.reset();
    TEXTURE::ForgetDevice();
    if (device) device->Release();
    if (d3d) d3d->Release();
  }

  // The baseline: the same quad made and drawn on the device directly.
  void PlainFrame() {
    device->BeginScene();
    const float u0 = 0.5f / kSide, u1 = (kSide + 0.5f) / kSide;
    TEXTURED_TINT_VERTEX v[4] = {{0, 0, kQuadZ, 1, 0xFFFFFFFF, 0, u0, u0},
                                 {kWidth, 0, kQuadZ, 1, 0xFFFFFFFF, 0, u1, u0},
                                 {kWidth, kHeight, kQuadZ, 1, 0xFFFFFFFF, 0, u1, u1},
                                 {0, kHeight, kQuadZ, 1, 0xFFFFFFFF, 0, u0, u1}};
    device->SetTexture(0, texture->GetTexture());
    device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetFVF(TEXTURED_TINT_VERTEX::FVF);
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof v[0]);
    device->EndScene();
    plat::gfx::FinishDevice(device);
  }

  void TextureFrame() {
    device->BeginScene();
    const RECT screen{0, 0, kWidth, kHeight};
    const GAMMA zero;
    texture->Draw(&screen, nullptr, &zero);
    device->EndScene();
    plat::gfx::FinishDevice(device);
  }

  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  std::unique_ptr<TEXTURE> texture;
};

Scene& TheScene() {
  static Scene s;
  return s;
}

using benchgfx::SecondsPerFrame;

void PlainDeviceQuad(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.device) {
    state.SkipWithError("no offscreen device");
    return;
  }
  for (auto _ : state) s.PlainFrame();
  state.counters["pixels/s"] =
      benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(PlainDeviceQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

void TextureDraw(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.device) {
    state.SkipWithError("no offscreen device");
    return;
  }
  for (auto _ : state) s.TextureFrame();
  state.counters["pixels/s"] =
      benchmark::Counter(double(kWidth) * kHeight * double(state.iterations()), benchmark::Counter::kIsRate);
  // Measured back to back, so that both see the same machine load.
  constexpr int kFrames = 40;
  double plain = SecondsPerFrame([&s] { s.PlainFrame(); }, kFrames);
  double drawn = SecondsPerFrame([&s] { s.TextureFrame(); }, kFrames);
  state.counters["ratio_to_plain"] = drawn / plain;
}
BENCHMARK(TextureDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
