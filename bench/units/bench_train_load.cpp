// Opening and releasing maps of trains: one train of 2,500 to 60,000 cars,
// and as many cars in trains of ten, each car on a rail piece of its own
// (rows of straight pieces one size apart, one piece per car), saved once
// per map and then opened from the file and released again and again. Each
// repetition times, in CPU time, the open (the map file read, its rails
// laid, its cars placed on them and their links checked) and the release
// (the index destroying the rails and the cars), and counts both per car;
// the sizes and shapes are interleaved at random. After the table: the
// medians per car at each size, and the largest size's cost per car as a
// ratio to the smallest's, which stays near 1 when the costs grow with the
// cars whatever the trains' lengths. Then the work given one at a time on an
// opened map, per car or per piece (BM_OneAtATime), likewise; then the
// machine's load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/map/bench_world.h"
#include "bench/script/ratio_reporter.h"
#include "engine/data/weapon.h"
#include "engine/map/map.h"
#include "engine/units/engine.h"
#include "engine/units/rail.h"
#include "engine/units/rail_graph.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"

namespace {

constexpr int kRailType = 1;
constexpr int kCarType = 2;
constexpr int kShortTrain = 10;
constexpr int kRepetitions = 7;
const int kCounts[] = {2500, 5000, 10000, 20000, 40000, 60000};
// Pieces of 32 units along x, laid one size apart; rows 100 units apart so
// that no cell of the crossing grid overflows. A row stays within the 16-bit
// coordinates of a saved rail place.
constexpr float kPiece = 32.0f;
constexpr int kPiecesPerRow = 900;
constexpr float kRowGap = 100.0f;
const VECTOR2 kMapSize(kPiecesPerRow * kPiece + 200.0f, 60000 / kPiecesPerRow * kRowGap + 300.0f);

std::string FileOf(bool oneTrain, int cars) {
  return std::string(oneTrain ? "one_train_" : "short_trains_") + std::to_string(cars) + ".map";
}

// The map of the process with its two types: a rail piece (32 x 32 x 8, 36
// pictures) and a car of 30 units.
MAP& TheMap() {
  static MAP* map = [] {
    auto* m = new MAP;
    GlobalMap = m;
    InitSinCosTables();
    m->GetWeapons().resize(2);
    m->GetWeapons()[1].SetFloat(2, 30.0f);  // the car's length
    m->GetWeapons()[1].SetFloat(3, 1.0f);   // its mass
    auto* rail = new VID;
    rail->Number = kRailType;
    rail->SpriteClass = B_RAIL;
    rail->SpriteType = U_RAILWAY;
    rail->Layer = 1;
    rail->SizeXYZ = VECTOR3(kPiece, kPiece, 8.0f);
    rail->NoDir = 36;
    rail->DirOffset = 128 / 36;
    auto* car = new VID;
    car->Number = kCarType;
    car->SpriteClass = B_ENGINE;
    car->SpriteType = U_UNIT;
    car->Layer = 3;
    car->NoDir = 8;
    car->NWeapon = 1;
    car->MaxHp = 100;
    for (VID* v : {rail, car}) {
      v->AnimFrameCount[ANI_STAND] = v->NoFrame[ANI_STAND] = 1;
      for (int& f : v->ScriptFunction) f = -1;
      v->ResetMapData();
      m->SetVid(v->Number, v);
      m->AssignWeapon(*v);
    }
    m->SetSize(kMapSize);
    m->NewSpriteIndex(kMapSize);
    return m;
  }();
  return *map;
}

// Lays the pieces and the cars (in one train or in trains of ten) into an
// empty index and saves the map.
void WriteMap(bool oneTrain, int cars) {
  MAP& map = TheMap();
  map.NewSpriteIndex(kMapSize);
  std::vector<RAIL*> pieces;
  pieces.reserve(size_t(cars));
  for (int i = 0; i < cars; ++i) {
    const VECTOR3 at(100.0f + kPiece * float(i % kPiecesPerRow), 100.0f + kRowGap * float(i / kPiecesPerRow), 0.0f);
    pieces.push_back(dynamic_cast<RAIL*>(map.CreateSprite(map.GetVid(kRailType), at, DIRECTION(256 / 36), nullptr)));
  }
  // Made as a load makes them, each stands on its piece's own link, its
  // front toward +x.
  map.SetLoading(true);
  ENGINE* previous = nullptr;
  for (int i = 0; i < cars; ++i) {
    RAIL* piece = pieces[size_t(i)];
    auto* car = dynamic_cast<ENGINE*>(
        map.CreateSprite(map.GetVid(kCarType), piece->GetCoor(), DIRECTION(64), nullptr));
    R_DOT* front = piece->GetDot1();
    R_DOT* back = piece->GetDot2();
    car->head.Set(back, 15, back->FindLink(front));
    car->tail.Set(front, 15, front->FindLink(back));
    car->TakeDots();
    if (previous && (oneTrain || i % kShortTrain != 0)) {
      previous->next_engine = car;
      car->prev_engine = previous;
    }
    previous = car;
  }
  map.SetLoading(false);
  if (!map.Save(FileOf(oneTrain, cars).c_str())) {
    std::fprintf(stderr, "the map of %d cars could not be saved\n", cars);
    std::exit(1);
  }
  map.NewSpriteIndex(kMapSize);
}

void BM_OpenAndRelease(benchmark::State& state, bool oneTrain) {
  MAP& map = TheMap();
  const int cars = int(state.range(0));
  const std::string file = FileOf(oneTrain, cars);
  double open = 0, release = 0;
  for (auto _ : state) {
    double start = CpuSeconds();
    map.Load(file.c_str());
    open = CpuSeconds() - start;
    start = CpuSeconds();
    map.NewSpriteIndex(kMapSize);
    release = CpuSeconds() - start;
    state.SetIterationTime(open + release);
  }
  state.counters["open_us_per_car"] = open * 1e6 / cars;
  state.counters["release_us_per_car"] = release * 1e6 / cars;
}

// The sprites of a class in the current index, in index order.
template <typename T>
std::vector<T*> SpritesOf(int spriteClass) {
  std::vector<T*> found;
  for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite())
    if (s->IsClass(spriteClass))
      if (T* t = dynamic_cast<T*>(s)) found.push_back(t);
  return found;
}

// The work given one car or one piece at a time on an opened map, each
// timed per car or per piece: on the map of one train, cars placed one at a
// time behind its last car on pieces laid after it (the car finds its dot
// and the train's ends), and rail pieces under the train deleted one at a
// time (their dots go, and the cars on them leave the rails); on the map of
// trains of ten, cars deleted one at a time.
constexpr int kPlaced = 200;
constexpr int kPiecesDeleted = 400;
constexpr int kCarsDeleted = 1000;

VECTOR3 PieceAt(int i) {
  return VECTOR3(100.0f + kPiece * float(i % kPiecesPerRow), 100.0f + kRowGap * float(i / kPiecesPerRow), 0.0f);
}

void BM_OneAtATime(benchmark::State& state) {
  MAP& map = TheMap();
  const int cars = int(state.range(0));
  double first = 0, placing = 0, deletingPieces = 0, deletingCars = 0;
  for (auto _ : state) {
    map.Load(FileOf(true, cars).c_str());
    // The pieces after the last car, in its row.
    for (int i = cars; i < cars + kPlaced; ++i)
      map.CreateSprite(map.GetVid(kRailType), PieceAt(i), DIRECTION(256 / 36), nullptr);
    // The first car also makes the index of the dots again (the graph has
    // changed) and walks the train for its ends once: timed alone.
    double start = CpuSeconds();
    map.CreateSprite(map.GetVid(kCarType), PieceAt(cars), DIRECTION(64), nullptr);
    first = CpuSeconds() - start;
    start = CpuSeconds();
    for (int i = cars + 1; i < cars + kPlaced; ++i)
      map.CreateSprite(map.GetVid(kCarType), PieceAt(i), DIRECTION(64), nullptr);
    placing = CpuSeconds() - start;
    std::vector<RAIL*> pieces = SpritesOf<RAIL>(B_RAIL);
    pieces.resize(std::min(pieces.size(), size_t(kPiecesDeleted)));
    start = CpuSeconds();
    for (RAIL* piece : pieces) piece->Delete();
    deletingPieces = CpuSeconds() - start;
    map.Load(FileOf(false, cars).c_str());
    std::vector<ENGINE*> all = SpritesOf<ENGINE>(B_ENGINE);
    all.resize(std::min(all.size(), size_t(kCarsDeleted)));
    start = CpuSeconds();
    for (ENGINE* car : all) car->Delete();
    deletingCars = CpuSeconds() - start;
    map.NewSpriteIndex(kMapSize);
    state.SetIterationTime(first + placing + deletingPieces + deletingCars);
  }
  state.counters["first_place_us"] = first * 1e6;
  state.counters["place_us_per_car"] = placing * 1e6 / (kPlaced - 1);
  state.counters["delete_piece_us"] = deletingPieces * 1e6 / kPiecesDeleted;
  state.counters["delete_car_us"] = deletingCars * 1e6 / kCarsDeleted;
}

}  // namespace

int main(int argc, char** argv) {
  BenchWorldFolder folder("bench_train_load", argc, argv);
  // BENCH_TRAIN_LOAD_MAX_CARS leaves out the larger sizes, for a build whose
  // costs grow faster than the cars (a baseline).
  const char* limit = std::getenv("BENCH_TRAIN_LOAD_MAX_CARS");
  const int most = limit ? std::atoi(limit) : 0;
  std::vector<int> counts;
  for (int n : kCounts)
    if (most <= 0 || n <= most) counts.push_back(n);
  for (const bool oneTrain : {true, false})
    for (int n : counts) WriteMap(oneTrain, n);
  for (const bool oneTrain : {true, false}) {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(
        oneTrain ? "OneTrain" : "TrainsOfTen", [oneTrain](benchmark::State& s) { BM_OpenAndRelease(s, oneTrain); });
    for (int n : counts) b->Arg(n);
    b->Iterations(1)->Repetitions(kRepetitions)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  {
    benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark("OneAtATime", BM_OneAtATime);
    for (int n : counts) b->Arg(n);
    b->Iterations(1)->Repetitions(kRepetitions)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  InitializeInterleaved(argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const int smallest = counts.front(), largest = counts.back();
  for (const char* name : {"OneTrain", "TrainsOfTen"}) {
    std::printf("\n%s, medians of the CPU time per car (microseconds):\n", name);
    std::printf("%8s %10s %10s\n", "cars", "open", "release");
    for (int n : counts) {
      const std::string run = std::string(name) + "/" + std::to_string(n);
      std::printf("%8d %10.3f %10.3f\n", n, reporter.MedianCounter(run, "open_us_per_car"),
                  reporter.MedianCounter(run, "release_us_per_car"));
    }
    const std::string small = std::string(name) + "/" + std::to_string(smallest);
    const std::string large = std::string(name) + "/" + std::to_string(largest);
    for (const char* counter : {"open_us_per_car", "release_us_per_car"}) {
      const double a = reporter.MedianCounter(small, counter), b = reporter.MedianCounter(large, counter);
      if (a > 0 && b > 0)
        std::printf("%s per car at %d / at %d: %.2f (goal: at most 1.5)\n", counter, largest, smallest, b / a);
    }
  }
  std::printf("\nOne at a time, medians of the CPU time (microseconds): the first car placed behind the train\n"
              "of the map, each car placed after it, a rail piece under the train deleted, a car of the map of\n"
              "trains of ten deleted\n");
  std::printf("%8s %10s %10s %10s %10s\n", "cars", "first", "place", "piece", "car");
  for (int n : counts) {
    const std::string run = "OneAtATime/" + std::to_string(n);
    std::printf("%8d %10.1f %10.3f %10.3f %10.3f\n", n, reporter.MedianCounter(run, "first_place_us"),
                reporter.MedianCounter(run, "place_us_per_car"),
                reporter.MedianCounter(run, "delete_piece_us"), reporter.MedianCounter(run, "delete_car_us"));
  }
  for (const char* counter : {"place_us_per_car", "delete_piece_us", "delete_car_us"}) {
    const double a = reporter.MedianCounter("OneAtATime/" + std::to_string(smallest), counter);
    const double b = reporter.MedianCounter("OneAtATime/" + std::to_string(largest), counter);
    if (a > 0 && b > 0) std::printf("%s at %d / at %d: %.2f (goal: at most 1.5)\n", counter, largest, smallest, b / a);
  }
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) std::printf("\nload average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  benchmark::Shutdown();
  return 0;
}
