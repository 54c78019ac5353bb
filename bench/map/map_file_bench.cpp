// Saving and loading a map of 100,000 sprites, each with two action stacks
// and a name on one in ten, against writing and reading the same bytes as
// plain 4-byte fields through FSTREAM. The load includes the release of the
// map it replaces and the making of every sprite; the save includes the
// temporary file and its rename over the old one. After the table each is
// printed as a ratio to its baseline (CPU time); the goal is at most 2.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/script/ratio_reporter.h"
#include "engine/foundation/stream.h"
#include "engine/map/map.h"
#include "engine/render/vid.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/base/paths.h"

namespace {

constexpr int kSprites = 100000;
constexpr float kSpacing = 64.0f;
constexpr int kColumns = 316;  // about the square root of kSprites
const char* const kMapFile = "bench_map_file.map";
const char* const kRawFile = "bench_map_file.raw";

struct World {
  World() {
    GlobalMap = &map;
    InitSinCosTables();
    for (int n = 1; n <= 2; ++n) {
      auto* v = new VID;
      v->Number = n;
      v->Format = 1;
      v->Flags = 0;
      v->Property = n == 1 ? P_Hash : 0;
      v->SpriteType = U_OBJECT;
      v->SpriteClass = B_SPRITE;
      v->Layer = 3;
      v->AnimFrameCount[ANI_STAND] = 1;
      v->NoFrame[ANI_STAND] = 1;
      v->ResetMapData();
      map.SetVid(n, v);
    }
    map.NewSpriteIndex(Size());
    map.SetSize(Size());
    for (int i = 0; i < kSprites; ++i) {
      const VECTOR3 at(float(i % kColumns) * kSpacing + 10.0f, float(i / kColumns) * kSpacing + 10.0f, 0.0f);
      SPRITE* s = map.CreateSprite(map.GetVid(1 + i % 2), at, DIRECTION(i & 255), nullptr);
      s->PushAct(0, ACT_MOVE, int(at.x) + 100, int(at.y), 0);
      s->PushAct(0, ACT_PAUSE, 500, 0, 0);
      s->PushAct(1, ACT_ATTACK, 0, 0, 0);
      if (i % 10 == 0) s->SetName("sentry");
    }
    map.Save(kMapFile);
    std::string bytes;
    plat::ReadWholeFile(kMapFile, bytes);
    words.resize(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
  }
  static VECTOR2 Size() { return VECTOR2(kColumns * kSpacing + 64.0f, kColumns * kSpacing + 64.0f); }

  MAP map;
  std::vector<int32_t> words;  // the saved file as 4-byte fields
};

World& TheWorld() {
  static World world;
  return world;
}

void BM_SaveMap(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) w.map.Save(kMapFile);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.words.size()) * 4);
}

void BM_WriteRaw(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) {
    FSTREAM out(kRawFile, "wb");
    for (int32_t v : w.words) out.WriteInt32(v);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.words.size()) * 4);
}

void BM_LoadMap(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) w.map.Load(kMapFile);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.words.size()) * 4);
}

void BM_ReadRaw(benchmark::State& state) {
  World& w = TheWorld();
  {
    FSTREAM out(kRawFile, "wb");
    for (int32_t v : w.words) out.WriteInt32(v);
  }
  for (auto _ : state) {
    FSTREAM in(kRawFile, "rb");
    int32_t v = 0, sum = 0;
    while (in.ReadInt32(v)) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.words.size()) * 4);
}

BENCHMARK(BM_SaveMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRaw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nsave / raw write %.2f   load / raw read %.2f   (CPU time; goal at most 2)\n",
              reporter.Median("BM_SaveMap") / reporter.Median("BM_WriteRaw"),
              reporter.Median("BM_LoadMap") / reporter.Median("BM_ReadRaw"));
  std::remove(kMapFile);
  std::remove(kRawFile);
  return 0;
}
