// The frame walk of a park full of civil robots: every robot takes its step
// (the walk with its step, region and blocker tests, the turns, the head's
// turns and animations, and once in every 2048 ms of the clock the decision
// with its search for train cars within 350, and the seekers' search for the
// target objects near them). Maps of one density (one robot, one target
// object and one train car per 128 x 128 map units) hold 1,000 and 10,000
// robots in a park that covers the map; the robots start in the moods of
// walking, seeking and looking about, and a few are hurt now and then, so
// that their neighbours flee. Each frame is 16 ms of game time; every size
// is measured over the same 200 frames after the same warm-up, on a park
// built anew for each of five repetitions, the sizes interleaved at random.
// After the table: the cost per robot per frame at 10,000 as a ratio to its
// cost at 1,000 (medians of the CPU time); then the same by two methods on
// two parks alive at once: 300 frames of each size taken in turn, frame by
// frame (so that neither size has the cache to itself), and frames taken in
// blocks, 30 of one park, then 30 of the other, ten times over, the first 5
// of each block not counted (so that each size runs with the cache its own
// frames leave, as a map that runs alone does): the searches look at the
// neighbourhood, not the map, and the grid look-ups of a robot touch only
// the few lines of its own cells.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/world/bench_map.h"
#include "engine/foundation/random.h"
#include "engine/foundation/vectors.h"
#include "engine/map/map.h"
#include "engine/units/civ_robot.h"
#include "engine/units/region.h"
#include "engine/world/act.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"

namespace {

constexpr float kSpacing = 128.0f;
constexpr int kRobotType = 1;
constexpr int kHeadType = 2;
constexpr int kParkType = 3;
constexpr int kCarType = 4;  // what a decision looks for: class 21 in the home cells
constexpr int kStatueType = 170;
constexpr int kTickMs = 16;
constexpr int kWarmUpTicks = 100;
constexpr int kMeasuredTicks = 200;
constexpr int kRepetitions = 5;
constexpr int kInterleavedFrames = 300;
constexpr int kBlockFrames = 30;
constexpr int kBlockWarmFrames = 5;
constexpr int kBlockRounds = 10;
// Every this many frames one robot in so many is hurt.
constexpr int kHurtEvery = 50;
constexpr int kHurtShare = 97;
const int kCounts[] = {1000, 10000};

VID* Enter(MAP& map, VID* v) {
  v->ResetMapData();
  map.SetVid(v->Number, v);
  return v;
}

struct Park : BENCH_MAP {
  explicit Park(int count) : BENCH_MAP(std::sqrt(float(count)) * kSpacing) {
    SetRandomState(4711);
    VID* head = Enter(map, NewWalkingVid(kHeadType, 0, B_SPRITE, 0.0f, 0.5f, {0, 2, 6, 7, 9, 11, 12}));
    head->Property = 0;
    head->MoveMask = 0;
    head->Moves = 0;
    VID* robot = Enter(map, NewWalkingVid(kRobotType, U_UNIT, B_CIV_ROBOT, 0.05f, 0.5f, {0, 2, 3, 8, 13}));
    robot->Property |= P_ZeroZ;
    robot->MaxHp = 1000000;
    robot->MoveUpZ = robot->MoveDownZ = 5.0f;
    robot->LinkVidPtr = head;
    robot->LinkVid = kHeadType;
    VID* park = Enter(map, NewWalkingVid(kParkType, U_REGION, B_REGION, 0.0f, 0.0f, {0}));
    park->Property = 0;
    park->Layer = REGION::kRegionLayer;
    park->NeedsStep = 0;
    VID* car = Enter(map, NewWalkingVid(kCarType, U_CANNON, B_ENGINE, 0.0f, 0.0f, {0}));
    car->Flags = 0;
    VID* statue = Enter(map, NewWalkingVid(kStatueType, U_OBJECT, B_OBJECT, 0.0f, 0.0f, {0}));
    statue->Flags = 0;
    if (auto* r = dynamic_cast<REGION*>(
            map.CreateSprite(park, VECTOR3(side / 2.0f, side / 2.0f, 100.0f), DIRECTION(0), nullptr)))
      r->SetSize(side, side);
    BenchLcg rng{uint32_t(count)};
    const int columns = int(std::sqrt(float(count)));
    for (int i = 0; i < count; ++i) {
      const float x = (float(i % columns) + 0.5f) * kSpacing;
      const float y = (float(i / columns) + 0.5f) * kSpacing;
      // The car and the statue stand beside the robot's place, apart from it.
      new SPRITE(car, VECTOR3(x + 40.0f + rng.Next(10.0f), y - 40.0f, 0.0f), DIRECTION(64), nullptr);
      map.CreateSprite(statue, VECTOR3(x - 40.0f, y + 40.0f + rng.Next(10.0f), 0.0f), DIRECTION(int(rng.Next() & 255)),
                       nullptr);
      auto* r = dynamic_cast<CIV_ROBOT*>(map.CreateSprite(
          robot, VECTOR3(x + rng.Next(20.0f) - 10.0f, y + rng.Next(20.0f) - 10.0f, 0.0f),
          DIRECTION(int(rng.Next() & 255)), nullptr));
      if (!r) continue;
      static const int kMoods[] = {CIV_ROBOT::kStateWalk, CIV_ROBOT::kStatePassTarget, CIV_ROBOT::kStateLook,
                                   CIV_ROBOT::kStateBored};
      r->state = kMoods[i % 4];
      robots.push_back(r->GetId());
    }
    for (int t = 0; t < kWarmUpTicks; ++t) Frame();
  }

  void Frame() {
    if (++frames % kHurtEvery == 0) {
      for (size_t i = size_t(frames) % kHurtShare; i < robots.size(); i += kHurtShare)
        if (SPRITE* r = SpriteFromId(robots[i])) r->Action(ACT_DAMAGE, 1, 0, 0);
    }
    Tick(kTickMs);
  }

  std::vector<int32_t> robots;
  int frames = 0;
};

void BM_CivRobotStep(benchmark::State& state) {
  Park park(int(state.range(0)));
  for (auto _ : state) park.Frame();
  int moving = 0, fleeing = 0, seeking = 0;
  for (int32_t id : park.robots) {
    auto* r = dynamic_cast<CIV_ROBOT*>(SpriteFromId(id));
    if (!r) continue;
    moving += (r->flags & SF_MOVING) != 0;
    fleeing += r->state == CIV_ROBOT::kStateFlee;
    seeking += r->state == CIV_ROBOT::kStatePassTarget;
  }
  state.counters["moving"] = double(moving);
  state.counters["fleeing"] = double(fleeing);
  state.counters["seeking"] = double(seeking);
  state.counters["robots"] = double(state.range(0));
}

// One frame of a park, the global one while it takes it: its CPU time per
// robot in nanoseconds.
double TimedFrame(Park& park, int robots) {
  park.Use();
  timespec a{}, b{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
  park.Frame();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
  return (double(b.tv_sec - a.tv_sec) * 1e9 + double(b.tv_nsec - a.tv_nsec)) / double(robots);
}

double Median(std::vector<double>& v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void PrintSizes(const char* method, std::vector<double> (&times)[2]) {
  const double a = Median(times[0]), b = Median(times[1]);
  std::printf("%s: %.0f ns per robot and frame at %d, %.0f ns at %d; ratio %.2f\n", method, a, kCounts[0], b,
              kCounts[1], b / a);
}

// The sizes in turn frame by frame, and in blocks of frames: the median CPU
// time per robot and frame at each size.
void PrintInterleavedFrames() {
  Park small(kCounts[0]);
  Park large(kCounts[1]);
  Park* parks[2] = {&small, &large};
  std::vector<double> frames[2], blocks[2];
  for (int round = 0; round < kInterleavedFrames; ++round)
    for (int k = 0; k < 2; ++k) {
      const int which = (round + k) % 2;
      frames[which].push_back(TimedFrame(*parks[which], kCounts[which]));
    }
  for (int round = 0; round < kBlockRounds; ++round)
    for (int k = 0; k < 2; ++k) {
      const int which = (round + k) % 2;
      for (int f = 0; f < kBlockFrames; ++f) {
        const double t = TimedFrame(*parks[which], kCounts[which]);
        if (f >= kBlockWarmFrames) blocks[which].push_back(t);
      }
    }
  char method[96];
  std::snprintf(method, sizeof method, "frames of both sizes in turn (%d each)", kInterleavedFrames);
  PrintSizes(method, frames);
  std::snprintf(method, sizeof method, "frames in blocks of %d, %d blocks of each size (the first %d not counted)",
                kBlockFrames, kBlockRounds, kBlockWarmFrames);
  PrintSizes(method, blocks);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark("CivRobotStep", BM_CivRobotStep);
  for (int n : kCounts) b->Arg(n);
  b->Iterations(kMeasuredTicks)->Repetitions(kRepetitions);
  InitializeInterleaved(argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintPerSpriteRatio(reporter, "CivRobotStep", "robots", 1000, 10000);
  PrintInterleavedFrames();
  std::printf("goal: the cost per robot at 10000 at most 1.5 times the cost at 1000\n");
  benchmark::Shutdown();
  return 0;
}
