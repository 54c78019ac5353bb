// Saving and loading a map of 100,000 sprites, each with two action stacks
// and a name on one in ten, against writing and reading the same bytes
// through FSTREAM as a plain writer and reader of the format would: every
// field the map writes, in its own size and order, and each chunk header
// word, element size word and pad byte of the file. The load includes the
// release of the map it replaces and the making of every sprite; the save
// includes the temporary file and its rename over the old one. After the
// table each is printed as a ratio to its baseline (CPU time); the goal is at
// most 2.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/script/ratio_reporter.h"
#include "engine/foundation/resource.h"
#include "engine/foundation/stream.h"
#include "engine/map/map.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "platform/base/paths.h"

namespace {

constexpr int kSprites = 100000;
constexpr float kSpacing = 64.0f;
constexpr int kColumns = 316;  // about the square root of kSprites
const char* const kMapFile = "bench_map_file.map";
const char* const kRawFile = "bench_map_file.raw";
const char* const kRecordFile = "bench_map_file.rec";

// A map file that records the length of every write made into it.
class RECORDING_RESOURCE : public RESOURCE {
 public:
  int Write(const void* buffer, int length) override {
    if (length > 0) lengths.push_back(length);
    return RESOURCE::Write(buffer, length);
  }
  std::vector<int> lengths;
};

int32_t WordAt(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + size_t(i)]);
  return static_cast<int32_t>(v);
}

// The file cut into the pieces a plain writer writes: the file header's and
// each chunk header's words, each element's size word followed by the
// fields written into it, the pad byte of an odd chunk.
std::vector<int> PiecesOf(const std::string& bytes, const std::vector<int>& fields) {
  std::vector<int> pieces(3, 4);
  size_t field = 0;
  size_t at = 12;
  while (at + 20 <= bytes.size()) {
    const int32_t chunkSize = WordAt(bytes, at + 4);
    const int32_t count = WordAt(bytes, at + 16);
    pieces.insert(pieces.end(), 5, 4);
    size_t element = at + 20;
    for (int i = 0; i < count; ++i) {
      const int32_t size = WordAt(bytes, element);
      pieces.push_back(4);
      int64_t left = size;
      while (left > 0 && field < fields.size()) {
        pieces.push_back(fields[field]);
        left -= fields[field++];
      }
      if (left != 0) {
        std::fprintf(stderr, "the recorded fields do not fill element %d of the chunk at %zu\n", i, at);
        std::exit(1);
      }
      element += 4 + size_t(size);
    }
    if (chunkSize & 1) pieces.push_back(1);
    at += 8 + size_t((chunkSize + 1) & ~1);
  }
  return pieces;
}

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
    plat::ReadWholeFile(kMapFile, bytes);
    RECORDING_RESOURCE record;
    record.Create(kRecordFile, FourCC("MAP "));
    map.WriteMapFile(record);
    record.Close();
    std::string recorded;
    plat::ReadWholeFile(kRecordFile, recorded);
    std::remove(kRecordFile);
    if (recorded != bytes) {
      std::fprintf(stderr, "the recorded writes do not make the saved map\n");
      std::exit(1);
    }
    pieces = PiecesOf(bytes, record.lengths);
  }
  static VECTOR2 Size() { return VECTOR2(kColumns * kSpacing + 64.0f, kColumns * kSpacing + 64.0f); }

  MAP map;
  std::string bytes;        // the saved file
  std::vector<int> pieces;  // its fields in the order and size of their writes
};

World& TheWorld() {
  static World world;
  return world;
}

void WriteRaw(const World& w) {
  FSTREAM out(kRawFile, "wb");
  const char* at = w.bytes.data();
  for (int n : w.pieces) {
    out.Write(at, n);
    at += n;
  }
}

void BM_SaveMap(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) w.map.Save(kMapFile);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.bytes.size()));
}

void BM_WriteRaw(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) WriteRaw(w);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.bytes.size()));
}

void BM_LoadMap(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) w.map.Load(kMapFile);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.bytes.size()));
}

void BM_ReadRaw(benchmark::State& state) {
  World& w = TheWorld();
  WriteRaw(w);
  for (auto _ : state) {
    FSTREAM in(kRawFile, "rb");
    char field[256];
    uint32_t sum = 0;
    for (int n : w.pieces) {
      // Names are the only fields longer than a word; none is long.
      for (int left = n; left > 0; left -= int(sizeof field)) {
        const int take = left < int(sizeof field) ? left : int(sizeof field);
        in.Read(field, take);
        sum += static_cast<unsigned char>(field[0]);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.bytes.size()));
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
