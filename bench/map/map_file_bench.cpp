// Saving and loading a map of 100,000 sprites, each with two action stacks
// and a name on one in ten, against floors that do the same work:
//   - a first load against the file read through one buffer of 1 MiB and
//     the allocation and first touch of the blocks the load holds when it
//     ends (the same number and sizes, in the same order, recorded from a
//     load; see alloc_replay.h): what the load leaves in memory and no more;
//   - a repeated load against one read() of the file plus the allocation
//     and first touch of the blocks the load allocates, freed where it frees
//     them (less the large blocks, which a repeated load reuses), the blocks
//     of the previous round freed as the load frees the previous map;
//   - a save against write() of the same bytes into a new file, fsync,
//     rename over the old file and fsync of the folder (the save's own
//     durability).
// The first load of a program runs in a fresh process, as a user starts one:
// a child process of this program loads the map once (and a child replays
// the floor once), timing only the load. Repeated loads run in this process.
// Every benchmark is repeated with the repetitions interleaved at random;
// after the table the medians of wall and CPU time are printed with every
// ratio, the memory a loaded sprite takes and the machine's load.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "bench/map/alloc_replay.h"
#include "bench/support/run_folder.h"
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
// The run's files, in the run's own folder, which the benchmark and its
// children work in.
const char* const kMapFile = "bench_map_file.map";
const char* const kSaveFile = "bench_map_file_saved.map";
const char* const kFloorFile = "bench_map_file_floor.map";
const char* const kScriptFile = "bench_map_file.alloc";
// Events a recorded load may make: a few per sprite.
constexpr size_t kRecordCapacity = size_t(kSprites) * 64;

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The process's resident and heap bytes.
size_t ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return size_t(resident) * size_t(sysconf(_SC_PAGESIZE));
}
size_t HeapBytes() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// The two sprite types of the map, in the map given.
void AddTypes(MAP& map) {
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
}

VECTOR2 MapSize() { return VECTOR2(kColumns * kSpacing + 64.0f, kColumns * kSpacing + 64.0f); }

// The map of this process, made once, saved as kMapFile and loaded from it.
struct World {
  World() {
    AddTypes(map);
    map.NewSpriteIndex(MapSize());
    map.SetSize(MapSize());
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
    // From here on the map is one loaded from its file, as a user's map is
    // when it is saved; the repeated loads leave it so.
    map.Load(kMapFile);
  }
  MAP map;
  std::string bytes;  // the saved file
};

World& TheWorld() {
  static World world;
  return world;
}

// ---- The child processes --------------------------------------------------------

// What a child measured, printed on one line.
struct ChildReport {
  double wall = 0, cpu = 0;
  double residentPerSprite = 0, heapPerSprite = 0;
  int sprites = 0;
};

void Print(const ChildReport& r) {
  std::printf("%.9f %.9f %.3f %.3f %d\n", r.wall, r.cpu, r.residentPerSprite, r.heapPerSprite, r.sprites);
}

int CountSprites() {
  int n = 0;
  if (GlobalSpriteCollector)
    for (SPRITE* s = GlobalSpriteCollector->FirstSprite2(); s; s = GlobalSpriteCollector->NextSprite2()) ++n;
  return n;
}

// Loads the file once, the first load of this process.
int ChildLoad(const char* file) {
  MAP map;
  AddTypes(map);
  const size_t resident = ResidentBytes(), heap = HeapBytes();
  const double wall = Seconds(CLOCK_MONOTONIC), cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  map.Load(file);
  ChildReport r;
  r.cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
  r.wall = Seconds(CLOCK_MONOTONIC) - wall;
  r.sprites = CountSprites();
  r.residentPerSprite = double(ResidentBytes() - resident) / std::max(r.sprites, 1);
  r.heapPerSprite = double(HeapBytes() - heap) / std::max(r.sprites, 1);
  Print(r);
  std::fflush(stdout);
  // The map's release is not part of the measure.
  _exit(0);
}

// Records the blocks a first load allocates, as a script.
int ChildRecord(const char* file, const char* script) {
  MAP map;
  AddTypes(map);
  alloc_replay::StartRecording(kRecordCapacity);
  map.Load(file);
  size_t lost = 0;
  const std::vector<alloc_replay::Step> steps = alloc_replay::StopRecording(&lost);
  if (lost || !alloc_replay::WriteScript(script, steps)) {
    std::fprintf(stderr, "the recording of the load failed (%zu events lost)\n", lost);
    _exit(1);
  }
  std::printf("%d\n", CountSprites());
  std::fflush(stdout);
  _exit(0);
}

// Reads the file through a buffer of 1 MiB, which it lets go of: the bytes
// pass through memory as a load's read passes them, and none stays.
bool ReadThrough(const char* file) {
  const int fd = open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<char> buffer(size_t(1) << 20);
  ssize_t n = 0;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
  }
  close(fd);
  return n == 0;
}

// Reads the file with one read() into one buffer.
bool ReadAll(const char* file, std::vector<char>& buffer) {
  const int fd = open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const off_t size = lseek(fd, 0, SEEK_END);
  lseek(fd, 0, SEEK_SET);
  buffer.resize(size_t(size));
  const bool ok = read(fd, buffer.data(), buffer.size()) == ssize_t(size);
  close(fd);
  return ok;
}

// The floor of a first load: the file read through, and the blocks the load
// holds when it ends, once.
int ChildFloor(const char* file, const char* script) {
  std::vector<alloc_replay::Step> steps;
  if (!alloc_replay::ReadScript(script, steps)) _exit(1);
  const std::vector<alloc_replay::Step> kept = alloc_replay::KeptBlocks(steps);
  alloc_replay::Replay replay(kept);
  const size_t resident = ResidentBytes(), heap = HeapBytes();
  const double wall = Seconds(CLOCK_MONOTONIC), cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  const bool ok = ReadThrough(file);
  replay.Run(kept);
  ChildReport r;
  r.cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
  r.wall = Seconds(CLOCK_MONOTONIC) - wall;
  r.sprites = kSprites;
  r.residentPerSprite = double(ResidentBytes() - resident) / kSprites;
  r.heapPerSprite = double(HeapBytes() - heap) / kSprites;
  if (!ok) _exit(1);
  Print(r);
  std::fflush(stdout);
  _exit(0);
}

// Runs this program as a child with the arguments; its first line of output.
bool RunChild(const std::vector<std::string>& args, std::string& line) {
  int out[2];
  if (pipe(out) != 0) return false;
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    static char self[] = "bench_map_file";
    argv.push_back(self);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  close(out[1]);
  line.clear();
  char buffer[256];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) line.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !line.empty();
}

bool ParseReport(const std::string& line, ChildReport& r) {
  return std::sscanf(line.c_str(), "%lf %lf %lf %lf %d", &r.wall, &r.cpu, &r.residentPerSprite, &r.heapPerSprite,
                     &r.sprites) == 5;
}

// The script of a first load, recorded once.
const std::vector<alloc_replay::Step>& LoadScript() {
  static const std::vector<alloc_replay::Step> steps = [] {
    TheWorld();
    std::vector<alloc_replay::Step> s;
    std::string line;
    if (!RunChild({"--child", "record", kMapFile, kScriptFile}, line) || !alloc_replay::ReadScript(kScriptFile, s)) {
      std::fprintf(stderr, "the load's blocks could not be recorded\n");
      std::exit(1);
    }
    return s;
  }();
  return steps;
}

void RunFresh(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    std::string line;
    ChildReport r;
    if (!RunChild(args, line) || !ParseReport(line, r)) {
      state.SkipWithError("the child process failed");
      return;
    }
    state.SetIterationTime(r.wall);
    state.counters["child_cpu_ms"] = r.cpu * 1e3;
    state.counters["resident_per_sprite"] = r.residentPerSprite;
    state.counters["heap_per_sprite"] = r.heapPerSprite;
    state.counters["sprites"] = r.sprites;
  }
}

// ---- The benchmarks ---------------------------------------------------------------

void BM_FirstLoad(benchmark::State& state) {
  TheWorld();
  RunFresh(state, {"--child", "load", kMapFile});
}

void BM_FirstLoadFloor(benchmark::State& state) {
  LoadScript();
  RunFresh(state, {"--child", "floor", kMapFile, kScriptFile});
}

void BM_Load(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) w.map.Load(kMapFile);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.bytes.size()));
}

void BM_LoadFloor(benchmark::State& state) {
  // A repeated load takes its sprites from the slabs the block pools kept:
  // it makes none of the large blocks of the first load.
  std::vector<alloc_replay::Step> steps;
  for (const alloc_replay::Step& s : LoadScript())
    if (s.op != alloc_replay::Op::Large && s.op != alloc_replay::Op::FreeLarge) steps.push_back(s);
  alloc_replay::Replay replay(steps);
  std::vector<char> buffer;
  for (auto _ : state) {
    // The blocks of the round before go first, as a load releases the map
    // before it.
    replay.Release();
    std::vector<char>().swap(buffer);
    if (!ReadAll(kMapFile, buffer)) state.SkipWithError("the map cannot be read");
    replay.Run(steps);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(TheWorld().bytes.size()));
}

void BM_Save(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) w.map.Save(kSaveFile);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.bytes.size()));
}

// The same bytes, as durable: a new file, write(), fsync, rename over the
// old one, fsync of the folder.
bool WriteDurably(const std::string& bytes) {
  const std::string temp = std::string(kFloorFile) + ".tmp";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(temp.c_str(), kFloorFile) == 0;
  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ok = folder >= 0 && fsync(folder) == 0 && ok;
  if (folder >= 0) close(folder);
  return ok;
}

void BM_SaveFloor(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state)
    if (!WriteDurably(w.bytes)) state.SkipWithError("the floor's file cannot be written");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.bytes.size()));
}

BENCHMARK(BM_FirstLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_FirstLoadFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloor)->Unit(benchmark::kMillisecond);
// The save writes on a thread of its own as well: CPU time is the process's.
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_SaveFloor)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// ---- The report --------------------------------------------------------------------

// Keeps wall and CPU time of every repetition (a child's CPU time where the
// work ran in a child) and the counters, and gives their medians.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations <= 0 || r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.run_name.function_name;
      values_[name + "#wall"].push_back(r.GetAdjustedRealTime());
      const auto child = r.counters.find("child_cpu_ms");
      values_[name + "#cpu"].push_back(child != r.counters.end() ? child->second.value : r.GetAdjustedCPUTime());
      for (const auto& [key, counter] : r.counters) values_[name + "#" + key].push_back(counter.value);
    }
  }
  double Median(const std::string& name, const std::string& what) const {
    const auto it = values_.find(name + "#" + what);
    if (it == values_.end() || it->second.empty()) return 0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }
  size_t Runs(const std::string& name) const {
    const auto it = values_.find(name + "#wall");
    return it == values_.end() ? 0 : it->second.size();
  }

 private:
  std::map<std::string, std::vector<double>> values_;
};

std::string LoadAverage() {
  std::string text;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    char line[128] = {};
    if (std::fgets(line, sizeof line, f)) text = line;
    std::fclose(f);
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text + " on " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores";
}

void PrintRatio(const MedianReporter& r, const char* what, const char* a, const char* b, double goal) {
  const double wall = r.Median(b, "wall") > 0 ? r.Median(a, "wall") / r.Median(b, "wall") : 0;
  const double cpu = r.Median(b, "cpu") > 0 ? r.Median(a, "cpu") / r.Median(b, "cpu") : 0;
  std::printf("  %-44s wall %6.2f   CPU %6.2f", what, wall, cpu);
  if (goal > 0) std::printf("   (goal at most %.1f)", goal);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--child") == 0) {
    if (std::strcmp(argv[2], "load") == 0) return ChildLoad(argv[3]);
    if (argc >= 5 && std::strcmp(argv[2], "record") == 0) return ChildRecord(argv[3], argv[4]);
    if (argc >= 5 && std::strcmp(argv[2], "floor") == 0) return ChildFloor(argv[3], argv[4]);
    return 2;
  }
  const benchsupport::RunFolder folder("gw-bench-map-file", argc, argv);
  // Repetitions interleaved at random unless the command line says otherwise.
  std::vector<char*> args(argv, argv + argc);
  bool repetitions = false, interleaving = false;
  for (int i = 1; i < argc; ++i) {
    repetitions = repetitions || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    interleaving = interleaving || std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
  }
  static char kRepetitions[] = "--benchmark_repetitions=9";
  static char kInterleaving[] = "--benchmark_enable_random_interleaving=true";
  static char kNoAggregates[] = "--benchmark_report_aggregates_only=false";
  if (!repetitions) args.push_back(kRepetitions);
  if (!interleaving) args.push_back(kInterleaving);
  args.push_back(kNoAggregates);
  int count = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  const std::string loadBefore = LoadAverage();
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string loadAfter = LoadAverage();

  std::printf("\nMedians of %zu interleaved runs each (ms):\n", reporter.Runs("BM_Load"));
  for (const char* name : {"BM_FirstLoad", "BM_FirstLoadFloor", "BM_Load", "BM_LoadFloor", "BM_Save", "BM_SaveFloor"})
    std::printf("  %-20s wall %9.2f   CPU %9.2f\n", name, reporter.Median(name, "wall"), reporter.Median(name, "cpu"));
  std::printf("Ratios:\n");
  PrintRatio(reporter, "first load (fresh process) / its floor", "BM_FirstLoad", "BM_FirstLoadFloor", 3);
  PrintRatio(reporter, "first load (fresh process) / repeated load", "BM_FirstLoad", "BM_Load", 2);
  PrintRatio(reporter, "repeated load / its floor", "BM_Load", "BM_LoadFloor", 0);
  PrintRatio(reporter, "save / write+fsync+rename+folder fsync", "BM_Save", "BM_SaveFloor", 1.5);
  const alloc_replay::Totals blocks = alloc_replay::TotalsOf(LoadScript());
  std::printf("Memory: a first load takes %.0f resident bytes and %.0f heap bytes per sprite "
              "(floor: %.0f and %.0f);\n",
              reporter.Median("BM_FirstLoad", "resident_per_sprite"),
              reporter.Median("BM_FirstLoad", "heap_per_sprite"),
              reporter.Median("BM_FirstLoadFloor", "resident_per_sprite"),
              reporter.Median("BM_FirstLoadFloor", "heap_per_sprite"));
  std::printf("        it allocates %zu blocks, %zu of them held after it (%.0f bytes per sprite); "
              "the file holds %.0f\n",
              blocks.allocated, blocks.liveBlocks, double(blocks.liveBytes) / kSprites,
              double(TheWorld().bytes.size()) / kSprites);
  std::printf("Machine load (1, 5, 15 min): before %s; after %s\n", loadBefore.c_str(), loadAfter.c_str());
  return 0;
}
