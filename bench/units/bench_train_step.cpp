// Trains on the generated rail network of the rail benchmarks: 10 and 100
// trains of ten cars (a locomotive and nine wagons), each patrolling its own
// stretch of a main line, so that every frame the heads plan, advance, pass
// dots and step along their routes, brake and turn at the ends, and lay out
// their cars. Train t stands on line t mod 20, stretch t / 20, so the first
// ten trains are the same in both runs. Each frame is 20 ms of game time in
// the map's frame walk; both sizes run the same 100 frames after the same
// warm-up. After the table: the cost per car per frame with 100 trains as a
// ratio to its cost with 10.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/units/rail_network.h"
#include "bench/world/bench_map.h"
#include "engine/data/weapon.h"
#include "engine/units/engine.h"
#include "engine/world/sprite_ids.h"

namespace {

constexpr int kLocoType = 1;
constexpr int kWagonType = 2;
constexpr int kCarsPerTrain = 10;
// Shorter than the network's links, as cars are shorter than rail pieces.
constexpr float kCarLength = 12.0f;
constexpr int kStretchDots = 80;  // five stretches along a line of 400 dots
constexpr int kTickMs = 20;
constexpr int kWarmUpTicks = 100;
constexpr int kMeasuredTicks = 100;
const int kTrainCounts[] = {10, 100};

VID* CarType(int number, int weapon, float speed) {
  VID* v = NewWalkingVid(number, U_UNIT, B_ENGINE, speed, 0.5f, {0, 1, 2, 3});
  v->MaxHp = 100;
  v->NoDir = 8;
  v->NWeapon = weapon;
  for (int& f : v->ScriptFunction) f = -1;
  return v;
}

struct TrainWorld : BENCH_MAP {
  explicit TrainWorld(int trains) : BENCH_MAP(8192.0f) {
    lines = railbench::BuildNetwork();
    map.GetWeapons().resize(3);
    WEAPON& loco = map.GetWeapons()[1];
    loco.SetFloat(2, kCarLength);
    loco.SetFloat(3, 1.0f);
    loco.SetFloat(4, 40.0f);
    WEAPON& wagon = map.GetWeapons()[2];
    wagon.SetFloat(2, kCarLength);
    wagon.SetFloat(3, 1.0f);
    for (VID* v : {CarType(kLocoType, 1, 0.1f), CarType(kWagonType, 2, 0.1f)}) {
      v->ResetMapData();
      map.SetVid(v->Number, v);
      map.AssignWeapon(*v);
    }
    for (int t = 0; t < trains; ++t) {
      const std::vector<R_DOT*>& line = lines[size_t(t % railbench::kLines)];
      const int first = (t / railbench::kLines) * kStretchDots + 15;
      R_DOT* from = line[size_t(first)];
      R_DOT* to = line[size_t(first + kStretchDots - 30)];
      // Head first, eastward, each car one car length behind the one before.
      const float headX = float(from->x) + 10.0f * kCarLength;
      ENGINE* head = nullptr;
      for (int c = 0; c < kCarsPerTrain; ++c) {
        SPRITE* s = map.CreateSprite(map.GetVid(c == 0 ? kLocoType : kWagonType),
                                     VECTOR3(headX - float(c) * kCarLength, float(from->y), 0.0f), DIRECTION(64),
                                     nullptr);
        if (c == 0) head = ENGINE::AsEngine(s);
      }
      if (head) {
        heads.push_back(head->GetId());
        ENGINE::SetTrainCommand(head, kTrainPatrol, nullptr, to, from);
      }
    }
    for (int t = 0; t < kWarmUpTicks; ++t) Tick(kTickMs);
  }
  ~TrainWorld() {
    index.reset();
    RailMap.ResetForTests();
  }

  std::vector<std::vector<R_DOT*>> lines;
  std::vector<int32_t> heads;
};

void BM_TrainStep(benchmark::State& state) {
  TrainWorld world(int(state.range(0)));
  for (auto _ : state) world.Tick(kTickMs);
  int moving = 0, cars = 0, trains = 0;
  for (int32_t id : world.heads)
    if (ENGINE* e = ENGINE::AsEngine(SpriteFromId(id))) {
      cars += e->CountCars();
      ENGINE* first = e->GetFirst();
      moving += first->GetSpeed() != 0.0f;
    }
  int cursor = 0;
  for (SPRITE* s = world.index->FirstUnit(&cursor, -1); s; s = world.index->NextUnit(&cursor))
    if (ENGINE* e = ENGINE::AsEngine(s)) trains += e->IsHead();
  state.counters["trains"] = double(trains);
  state.counters["cars"] = double(cars);
  state.counters["moving"] = double(moving);
}

}  // namespace

int main(int argc, char** argv) {
  auto* b = benchmark::RegisterBenchmark("TrainStep", BM_TrainStep);
  for (int n : kTrainCounts) b->Arg(n);
  b->Iterations(kMeasuredTicks);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintPerSpriteRatio(reporter, "TrainStep", "trains of ten cars", 10, 100);
  std::printf("goal: the cost per car per frame with 100 trains at most 1.5 times the cost with 10\n");
  benchmark::Shutdown();
  return 0;
}
