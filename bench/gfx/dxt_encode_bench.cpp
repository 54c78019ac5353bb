// DXT block encoding of a picture of photographic shape (smooth gradients,
// soft edges and grain), 256 x 256 pixels or 4096 blocks per run, in DXT1
// (opaque, and with a transparent hole) and DXT5. The baseline decodes the
// same blocks again, the cheap direction over the same pixels and bytes.
// Reports blocks per second and the ratio of encoding to decoding time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/gfx/pixel_format.h"

namespace {

constexpr int kSide = 256;
constexpr int kBlocks = (kSide / 4) * (kSide / 4);

uint32_t Channel(double v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0), 255.0))); }

// Sky-like gradients, a soft round shape and grain from a fixed generator;
// `hole` makes a transparent disc, as sprite frames have around their figure.
std::vector<uint32_t> Picture(bool hole) {
  std::vector<uint32_t> p(size_t(kSide) * kSide);
  uint32_t seed = 12345;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      seed = seed * 214013u + 2531011u;
      double grain = double((seed >> 16) & 15) - 7.5;
      double dx = x - 128.0, dy = y - 110.0, d = std::sqrt(dx * dx + dy * dy);
      double shape = 1.0 / (1.0 + std::exp((d - 60.0) / 4.0));
      double r = 40 + 0.6 * y + 150 * shape + grain;
      double g = 90 + 0.3 * x + 60 * shape * std::sin(x * 0.05) + grain;
      double b = 200 - 0.5 * y + 30 * std::cos(y * 0.07) + grain;
      uint32_t a = hole && d < 40 ? 0 : 255;
      p[size_t(y) * kSide + size_t(x)] = a << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
    }
  return p;
}

// The 16 pixels of block i.
void Gather(const std::vector<uint32_t>& picture, int i, uint32_t out[16]) {
  int bx = (i % (kSide / 4)) * 4, by = (i / (kSide / 4)) * 4;
  for (int k = 0; k < 16; ++k) out[k] = picture[size_t(by + k / 4) * kSide + size_t(bx + k % 4)];
}

using Clock = std::chrono::steady_clock;

void Encode(benchmark::State& state, D3DFORMAT format, bool hole) {
  const std::vector<uint32_t> picture = Picture(hole);
  const size_t blockBytes = format == D3DFMT_DXT1 ? 8 : 16;
  std::vector<uint8_t> blocks(size_t(kBlocks) * blockBytes);
  double encodeSeconds = 0, decodeSeconds = 0;
  uint32_t px[16];
  uint32_t sink = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kBlocks; ++i) {
      Gather(picture, i, px);
      plat::gfx::EncodeDxtBlock(format, px, &blocks[size_t(i) * blockBytes]);
    }
    auto t1 = Clock::now();
    for (int i = 0; i < kBlocks; ++i) {
      Gather(picture, i, px);  // the same gathering, so the two loops differ only in the block work
      plat::gfx::DecodeDxtBlock(format, &blocks[size_t(i) * blockBytes], px);
      sink += px[i & 15];
    }
    auto t2 = Clock::now();
    encodeSeconds += std::chrono::duration<double>(t1 - t0).count();
    decodeSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  benchmark::DoNotOptimize(sink);
  double n = double(kBlocks) * double(state.iterations());
  state.counters["encoded_blocks/s"] = n / encodeSeconds;
  state.counters["decoded_blocks/s"] = n / decodeSeconds;
  state.counters["encode_to_decode"] = encodeSeconds / decodeSeconds;
}

void Dxt1Opaque(benchmark::State& state) { Encode(state, D3DFMT_DXT1, false); }
void Dxt1WithTransparency(benchmark::State& state) { Encode(state, D3DFMT_DXT1, true); }
void Dxt5(benchmark::State& state) { Encode(state, D3DFMT_DXT5, true); }
BENCHMARK(Dxt1Opaque)->Unit(benchmark::kMillisecond);
BENCHMARK(Dxt1WithTransparency)->Unit(benchmark::kMillisecond);
BENCHMARK(Dxt5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
