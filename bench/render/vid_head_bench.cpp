// Reading a sprite-type list's head records: 4,000 records of ordinary shape
// read with LoadHead into types that the map's table holds, then LinkVids and
// CalcSync over all of them, against reading the same bytes raw from the same
// file. The goal: within 3x of the raw read.
//
// Between rounds the heap keeps the pages that the previous round's types
// freed, as a running program's heap does: otherwise every round asks the
// system for 6 MB of fresh pages, whose first touch (page faults) costs far
// more than the reading on this kind of machine, and the raw read, which
// reuses one buffer, never pays it. The same load into fresh pages each round
// is measured beside it for reference.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/script/ratio_reporter.h"
#include "bench/support/run_folder.h"
#include "engine/foundation/stream.h"
#include "engine/map/map.h"
#include "engine/world/vid.h"
#include "tools/vid_build/vid_writer.h"

namespace {

constexpr int kTypes = 4000;

// A list of units, buildings, shells and effects: units carry a turret (the
// next type) and fire shells, some types die into an effect.
VID_HEAD_RECORD Record(int n) {
  VID_HEAD_RECORD r;
  switch (n % 4) {
    case 0:  // a unit: eight views, stand, move, fight and death animations
      r.spriteType = 8;
      r.spriteClass = 2;
      r.property = 0x40 | 0x200;
      r.maxHp = 150 + n % 50;
      r.maxSpeed[0] = r.maxSpeed[1] = 90.0f;
      r.acceleration[0] = 200.0f;
      r.acceleration[1] = 400.0f;
      r.rotationPeriod = 1500.0f;
      r.noDir = 8;
      r.noFrame[0] = 1;
      r.noFrame[1] = 4;
      r.noFrame[8] = 2;
      r.noFrame[15] = 3;
      r.linkVid = n + 1;
      r.childVid[8] = n + 2;
      r.noChild[8] = 1;
      r.childVid[15] = n + 3;
      r.noChild[15] = 1;
      r.deathDamage[0] = 5;
      r.deathDamage[1] = 10;
      break;
    case 1:  // a turret on the unit, 16 views
      r.spriteType = 8;
      r.spriteClass = 12;
      r.noDir = 16;
      r.noFrame[0] = 1;
      r.noFrame[8] = 2;
      r.rotationPeriod = 800.0f;
      break;
    case 2:  // a shell
      r.spriteType = 1024;
      r.spriteClass = 5;
      r.property = 0x2;
      r.maxSpeed[0] = r.maxSpeed[1] = 400.0f;
      r.maxZSpeed[0] = 200.0f;
      r.lifeTime = 3000;
      r.noDir = 16;
      r.noFrame[0] = 1;
      r.deathDamage[0] = 20;
      r.deathDamage[1] = 30;
      break;
    default:  // an explosion
      r.spriteType = 1024;
      r.spriteClass = 9;
      r.lifeTime = 800;
      r.noFrame[0] = 12;
      r.frameSpeed[0] = 60;
      break;
  }
  r.size[0] = 20.0f + float(n % 7);
  r.gammaRGBA[0] = n % 3;
  return r;
}

const std::string& HeadFile() {
  static const std::string path = [] {
    // In the run's own folder, the working folder.
    std::string p = "heads.bin";
    FSTREAM out(p.c_str(), "wb");
    for (int n = 0; n < kTypes; ++n)
      if (!Record(n).Write(out)) std::abort();
    return p;
  }();
  return path;
}

void BM_ReadRaw(benchmark::State& state) {
  const std::string& path = HeadFile();
  std::vector<uint8_t> bytes(VID_HEAD_RECORD_SIZE);
  for (auto _ : state) {
    FSTREAM in(path.c_str(), "rb");
    for (int n = 0; n < kTypes; ++n) {
      if (in.Read(bytes.data(), VID_HEAD_RECORD_SIZE) != 0) state.SkipWithError("short file");
      benchmark::DoNotOptimize(bytes.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kTypes);
}

void BM_LoadHeads(benchmark::State& state, bool freshPages) {
  // glibc gives freed memory at the top of the heap back beyond this size.
  mallopt(M_TRIM_THRESHOLD, freshPages ? 128 * 1024 : 1 << 30);
  const std::string& path = HeadFile();
  MAP map;
  MAP* old = GlobalMap;
  GlobalMap = &map;
  for (auto _ : state) {
    FSTREAM in(path.c_str(), "rb");
    for (int n = 0; n < kTypes; ++n) {
      auto v = std::make_unique<VID>();
      v->Number = n;
      v->SetFileHead(9, 71, 64, 32, 32);
      if (!v->LoadHead(in)) state.SkipWithError("refused");
      map.SetVid(n, v.release());
    }
    for (int n = 0; n < kTypes; ++n) map.GetVid(n)->LinkVids();
    int sync = 0;
    for (int n = 0; n < kTypes; ++n) sync += map.GetVid(n)->CalcSync();
    benchmark::DoNotOptimize(sync);
    state.PauseTiming();
    map.DeleteAllVids();
    state.ResumeTiming();
  }
  GlobalMap = old;
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  state.SetItemsProcessed(state.iterations() * kTypes);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("read_raw/4000", BM_ReadRaw)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("load_heads/4000", BM_LoadHeads, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("load_heads_fresh_pages/4000", BM_LoadHeads, true)->Unit(benchmark::kMicrosecond);
  const benchsupport::RunFolder folder("gw-bench-vid-heads", argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double raw = reporter.Median("read_raw/4000"), heads = reporter.Median("load_heads/4000"),
               fresh = reporter.Median("load_heads_fresh_pages/4000");
  std::printf("\n%-52s %s\n", "sprite-type heads", "ratio (CPU time, median of the repetitions)");
  if (raw > 0 && heads > 0)
    std::printf("%-52s %.2f (goal 3)\n", "LoadHead, LinkVids, CalcSync / raw read", heads / raw);
  if (raw > 0 && fresh > 0)
    std::printf("%-52s %.2f\n", "the same into fresh pages each round / raw read", fresh / raw);
  benchmark::Shutdown();
  return 0;
}
