// The route searches on a generated network of about 12,000 dots: 20
// parallel main lines joined at their ends by loops, shallow switches
// between neighbouring lines, and cross lines that cross them without
// joining. Fifty trains stand or run on it. 1,000 queries from random head
// positions to random goal dots run through R_POS::PushPath,
// R_POS::EstimateRoute and R_MAP::FindPath, each against a baseline that
// solves the same problem plainly: for the train searches a Dijkstra search
// over the ways into dots with the train's rules (direction, the turn limit,
// reversing with its steps and its room ahead, other trains, crossings, the
// turns allowed next to the start), for FindPath the nearest dots and a
// breadth-first search over the links with the route marked. After the
// table: per search the median time per query, and over the queries the
// median, 99th percentile and most of its time over its baseline's; and the
// time of the queries whose goal lies in another part of the network.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "bench/units/rail_network.h"
#include "engine/units/rail_graph.h"
#include "engine/units/route_search.h"
#include "engine/world/sprite.h"

namespace {

constexpr int kQueries = 1000;
constexpr int kTrains = 50;

struct Lcg {
  uint32_t state = 12345;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int Below(int n) { return int(Next() % uint32_t(n)); }
};

// A one-car train that the searches ask.
class BenchCar : public RAIL_CAR {
 public:
  bool IsInTrain(const SPRITE*) const override { return false; }
  bool IsSameTrain(const RAIL_CAR* other) const override { return other == this; }
  bool IsHead() const override { return true; }
  bool IsLast() const override { return true; }
  int GetSide() const override { return side; }
  float GetSpeed() const override { return speed; }
  VECTOR2 GetPosition() const override {
    return head.dot ? VECTOR2(float(head.dot->x), float(head.dot->y)) : VECTOR2(0, 0);
  }
  const R_POS& GetHeadPos() const override { return head; }
  const R_POS& GetTailPos() const override { return tail; }
  SPRITE* GetGoal() const override { return nullptr; }
  R_DOT* GetGoalDot() const override { return goalDot; }
  int GetCommand() const override { return 23; }
  float GetTrainLength() const override { return 2.0f; }
  bool PathReachesTail(const R_DOT*) const override { return false; }
  float GetAttackRange() const override { return 0.0f; }
  RAIL_PATH* GetPath() override { return &path; }

  int side = 0;
  float speed = 0.0f;
  R_POS head, tail;
  R_DOT* goalDot = nullptr;
  RAIL_PATH path;
};

struct Network {
  std::vector<std::vector<R_DOT*>> lines;
  std::vector<std::unique_ptr<BenchCar>> trains;
  std::unique_ptr<BenchCar> searcher = std::make_unique<BenchCar>();

  Network() {
    lines = railbench::BuildNetwork();
    Lcg rng;
    for (int t = 0; t < kTrains; ++t) {
      auto car = std::make_unique<BenchCar>();
      R_DOT* d = RailMap.GetDot(rng.Below(RailMap.GetDotCount()));
      if (d->occupant || !d->link_count) continue;
      car->speed = rng.Below(2) ? 0.0f : 0.05f;
      car->side = 1;
      car->head.Set(d, 0, rng.Below(d->link_count));
      car->tail = car->head;
      d->occupant = car.get();
      trains.push_back(std::move(car));
    }
  }
};

struct Query {
  R_POS start;
  R_DOT* goal;
};

std::vector<Query> MakeQueries() {
  std::vector<Query> q;
  Lcg rng{777};
  while (int(q.size()) < kQueries) {
    R_DOT* d = RailMap.GetDot(rng.Below(RailMap.GetDotCount()));
    R_DOT* g = RailMap.GetDot(rng.Below(RailMap.GetDotCount()));
    if (!d->link_count || d->occupant || g == d) continue;
    R_POS p;
    p.Set(d, 0, rng.Below(d->link_count));
    q.push_back({p, g});
  }
  return q;
}

// The dots' places in the network's list, found once per network: the
// baselines keep their state in arrays by these.
struct DotIndex {
  std::vector<int> byHandle;
  void Build() {
    const LIST<R_DOT*>& dots = RailMap.GetDots();
    byHandle.clear();
    for (int i = 0; i < dots.Count(); ++i) {
      uint32_t h = dots[i]->GetHandle() & 0xFFFFF;
      if (byHandle.size() <= h) byHandle.resize(h + 1);
      byHandle[h] = i;
    }
  }
  int operator()(const R_DOT* d) const { return byHandle[d->GetHandle() & 0xFFFFF]; }
};
DotIndex Index;

// State arrays that a new query invalidates by one stamp.
struct Stamped {
  std::vector<uint32_t> stamp;
  std::vector<int> value;
  uint32_t now = 0;
  void Start(size_t n) {
    if (stamp.size() < n) {
      stamp.assign(n, 0);
      value.resize(n);
    }
    ++now;
  }
  bool Has(size_t i) const { return stamp[i] == now; }
  int Get(size_t i) const { return Has(i) ? value[i] : INT32_MAX; }
  void Set(size_t i, int v) {
    stamp[i] = now;
    value[i] = v;
  }
};

// The train search's problem solved plainly: Dijkstra over the ways into
// dots, from the dot ahead of the head entered over its link back, with the
// search's rules for every move - the way in must be free, a turn sharper
// than 31 reverses and costs the train's length in steps and needs that
// many free straight links ahead, a crossing held by a standing train is
// shut, the start may turn back where the train came from and a standing
// train turns without reversing, the start's neighbours may turn back too.
// The fewest steps to the goal dot, -1 when there is no route.
int TrainBaseline(const R_POS& start, R_DOT* goal, int command, RAIL_CAR* train) {
  RailMap.StartPushLine(goal, nullptr, command, train);  // the links' rules read the search record
  const int carSteps = RailSearch.car_steps;
  static Stamped dist;
  const size_t ways = size_t(RailMap.GetDotCount()) * kRailMaxLinks * 3;
  dist.Start(ways);
  // A state: dot, way in (kRailMaxLinks for none) and how near the start it
  // is (0 the start, 1 its neighbours, 2 beyond).
  struct Node {
    R_DOT* dot;
    int first;
    DIRECTION dir;
    int near;
  };
  auto slot = [&](const Node& n) {
    return (size_t(Index(n.dot)) * kRailMaxLinks + size_t(n.first < 0 ? 0 : n.first)) * 3 + size_t(n.near);
  };
  using Item = std::pair<int, int>;  // steps, node
  static std::vector<Node> nodes;
  nodes.clear();
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  R_DOT* root = start.Dot2();
  nodes.push_back({root, start.dot->links[start.link].reverse, start.GetDir(), 0});
  dist.Set(slot(nodes[0]), 0);
  open.push({0, 0});
  while (!open.empty()) {
    auto [steps, k] = open.top();
    open.pop();
    const Node n = nodes[size_t(k)];
    if (steps > dist.Get(slot(n))) continue;
    if (n.dot == goal) return steps;
    R_DOT* dot = n.dot;
    const bool free = n.first < 0 || dot->links[n.first].to->IsLinkFree(dot->links[n.first].reverse, train);
    for (int o = 0; o < dot->link_count; ++o) {
      const R_LINK& l = dot->links[o];
      const bool back = o == n.first;
      if (n.near == 0 ? !(free || back) : !free) continue;
      if (back && n.near == 2) continue;
      bool reversing = false;
      if (n.first >= 0 && n.dir.Difference(l.dir) > 31 && !back && !(n.near == 0 && train->GetSpeed() == 0.0f)) {
        reversing = true;
        RailSearch.ClearCheckStack();
        if (carSteps > 0 && !dot->CheckAhead(carSteps, dot->links[n.first].to, l.to, train, n.dir)) continue;
      }
      bool shut = false;
      if (const R_LINK* c = dot->GetCross(o))
        for (const R_DOT* e : {static_cast<const R_DOT*>(dot->GetCrossDot(o)), static_cast<const R_DOT*>(c->to)})
          shut = shut || (e->occupant && !e->occupant->IsSameTrain(train) && std::fabs(e->occupant->GetSpeed()) < 0.03f);
      if (shut) continue;
      const Node next{l.to, l.reverse, l.dir, std::min(n.near + 1, 2)};
      const int nextSteps = steps + 1 + (reversing ? carSteps : 0);
      if (nextSteps < dist.Get(slot(next))) {
        dist.Set(slot(next), nextSteps);
        nodes.push_back(next);
        open.push({nextSteps, int(nodes.size()) - 1});
      }
    }
  }
  return -1;
}

// The wave's problem solved plainly: the dots nearest to the two points, a
// breadth-first search over the links from the end to the start, and the
// route marked from the start back to the end (the marks go again).
int WaveBaseline(int x1, int y1, int x2, int y2) {
  R_DOT* start = RailMap.FindNearestDot(x1, y1);
  R_DOT* end = RailMap.FindNearestDot(x2, y2);
  if (!start || !end) return -1;
  static Stamped parent;
  parent.Start(size_t(RailMap.GetDotCount()));
  static std::vector<R_DOT*> queue;
  queue.assign(1, end);
  parent.Set(size_t(Index(end)), -1);
  for (size_t head = 0; head < queue.size(); ++head) {
    R_DOT* d = queue[head];
    if (d == start) break;
    for (int o = 0; o < d->link_count; ++o) {
      R_DOT* n = d->links[o].to;
      if (parent.Has(size_t(Index(n)))) continue;
      parent.Set(size_t(Index(n)), d->links[o].reverse);
      queue.push_back(n);
    }
  }
  if (!parent.Has(size_t(Index(start)))) return -1;
  int steps = 0;
  for (R_DOT* d = start; d != end; ++steps) {
    d->path_link = parent.Get(size_t(Index(d)));
    d = d->links[d->path_link].to;
  }
  for (R_DOT* d = start; d != end;) {
    R_DOT* next = d->links[d->path_link].to;
    d->path_link = -1;
    d = next;
  }
  return steps;
}

Network& Net() {
  static Network net;
  static bool indexed = false;
  if (!indexed) Index.Build();
  indexed = true;
  return net;
}
const std::vector<Query>& Queries() {
  static std::vector<Query> q = MakeQueries();
  return q;
}

int RunPushPath(const Query& q) {
  R_POS p = q.start;
  BenchCar& car = *Net().searcher;
  car.head = p;
  car.speed = 0.05f;
  return p.PushPath(q.goal, nullptr, &car);
}
int RunEstimate(const Query& q) {
  BenchCar& car = *Net().searcher;
  car.head = q.start;
  car.speed = 0.05f;
  return q.start.EstimateRoute(q.goal, nullptr, 23, &car);
}
int RunTrainBaseline(const Query& q) {
  BenchCar& car = *Net().searcher;
  car.head = q.start;
  car.speed = 0.05f;
  return TrainBaseline(q.start, q.goal, 23, &car);
}
int RunFindPath(const Query& q) {
  RailMap.FindPath(q.start.dot->x, q.start.dot->y - q.start.dot->z, q.goal->x, q.goal->y - q.goal->z, 1);
  int steps = RailSearch.best_steps;
  // The marks go again, so that every query (and the train searches, which
  // keep off links marked the other way) meets the same network.
  for (R_DOT* d = q.start.dot; d && d->path_link >= 0;) {
    R_DOT* next = d->links[d->path_link].to;
    d->path_link = -1;
    d = next;
  }
  return steps;
}
int RunWaveBaseline(const Query& q) {
  return WaveBaseline(q.start.dot->x, q.start.dot->y - q.start.dot->z, q.goal->x, q.goal->y - q.goal->z);
}

void RunAll(benchmark::State& state, int (*search)(const Query&)) {
  Net();
  const auto& qs = Queries();
  for (auto _ : state)
    for (const Query& q : qs) benchmark::DoNotOptimize(search(q));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(qs.size()));
}

void BM_PushPath(benchmark::State& s) { RunAll(s, RunPushPath); }
void BM_EstimateRoute(benchmark::State& s) { RunAll(s, RunEstimate); }
void BM_TrainBaseline(benchmark::State& s) { RunAll(s, RunTrainBaseline); }
void BM_FindPath(benchmark::State& s) { RunAll(s, RunFindPath); }
void BM_WaveBaseline(benchmark::State& s) { RunAll(s, RunWaveBaseline); }
BENCHMARK(BM_PushPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EstimateRoute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrainBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaveBaseline)->Unit(benchmark::kMillisecond);

double TimeOne(int (*search)(const Query&), const Query& q) {
  auto a = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(search(q));
  auto b = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(b - a).count();
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

struct Row {
  const char* name;
  int (*search)(const Query&);
  int baseline;  // the row of its baseline
};

// Every query runs through the baselines and the searches one after the
// other, five times over, and keeps its least time per search: on a busy
// machine the ratios then compare like with like.
std::vector<std::vector<double>> TimeQueries(const Row* rows, int count, const std::vector<size_t>& which) {
  std::vector<std::vector<double>> times(size_t(count), std::vector<double>(which.size(), 1e300));
  for (int pass = 0; pass < 5; ++pass)
    for (size_t k = 0; k < which.size(); ++k)
      for (int r = 0; r < count; ++r)
        times[size_t(r)][k] = std::min(times[size_t(r)][k], TimeOne(rows[r].search, Queries()[which[k]]));
  return times;
}

void PrintSummary() {
  Net();
  const Row rows[] = {{"train baseline", RunTrainBaseline, -1},
                      {"wave baseline", RunWaveBaseline, -1},
                      {"PushPath", RunPushPath, 0},
                      {"EstimateRoute", RunEstimate, 0},
                      {"FindPath", RunFindPath, 1}};
  constexpr int kRows = 5;
  // The queries whose goal the start's part of the network holds, and the
  // others.
  std::vector<size_t> joined, apart;
  for (size_t k = 0; k < Queries().size(); ++k)
    (IsRailConnected(Queries()[k].start.Dot2(), Queries()[k].goal) ? joined : apart).push_back(k);
  std::printf("\nRail network: %d dots, %d trains, %zu queries (%zu with the goal in the start's part of the "
              "network, %zu apart)\n",
              RailMap.GetDotCount(), kTrains, Queries().size(), joined.size(), apart.size());
  const auto times = TimeQueries(rows, kRows, joined);
  for (int r = 0; r < kRows; ++r) {
    const Row& row = rows[r];
    const std::vector<double>& t = times[size_t(r)];
    if (row.baseline < 0) {
      std::printf("%-15s median %8.1f us per query\n", row.name, Percentile(t, 0.5));
      continue;
    }
    const std::vector<double>& base = times[size_t(row.baseline)];
    std::vector<double> ratio(t.size());
    for (size_t k = 0; k < t.size(); ++k) ratio[k] = t[k] / base[k];
    const size_t worst = size_t(std::max_element(ratio.begin(), ratio.end()) - ratio.begin());
    const Query& q = Queries()[joined[worst]];
    std::printf("%-15s median %8.1f us per query (%5.2f x the median of %s); per query against its baseline: "
                "median %5.2f, 99th percentile %6.2f, most %7.2f (query %zu, %.1f us, from (%d, %d) to (%d, %d))\n",
                row.name, Percentile(t, 0.5), Percentile(t, 0.5) / Percentile(base, 0.5), rows[row.baseline].name,
                Percentile(ratio, 0.5), Percentile(ratio, 0.99), ratio[worst], joined[worst], t[worst],
                q.start.dot->x, q.start.dot->y, q.goal->x, q.goal->y);
  }
  // A goal in another part: answered without a walk, the same on a network
  // twice the size.
  const auto apartTimes = TimeQueries(rows, kRows, apart);
  std::printf("goal in another part (%zu queries), median per query:", apart.size());
  for (int r = 0; r < kRows; ++r) std::printf(" %s %.2f us%s", rows[r].name, Percentile(apartTimes[size_t(r)], 0.5),
                                             r + 1 < kRows ? "," : "\n");
  std::printf("goals: median within 3 x, 99th percentile within 20 x, no query over 100 x its equal-problem "
              "baseline; a goal in another part in constant time\n");
}

// Trains heading for goals on the cross lines, which join no main line, and
// the wave search asked for a route there: the answer comes without a walk,
// in the same time on networks of 20 and of 40 main lines (after a first
// search, which copies the changed graph).
void PrintApartOnTwoSizes() {
  for (int lines : {railbench::kLines, 2 * railbench::kLines}) {
    std::vector<std::vector<R_DOT*>> main = railbench::BuildNetwork(lines);
    std::vector<R_DOT*> cross;
    for (int i = 0; i < RailMap.GetDotCount(); ++i)
      if (!IsRailConnected(RailMap.GetDot(i), main[0][0])) cross.push_back(RailMap.GetDot(i));
    Lcg rng{99};
    std::vector<Query> queries;
    for (int k = 0; k < 200; ++k) {
      const std::vector<R_DOT*>& line = main[size_t(rng.Below(lines))];
      R_DOT* d = line[size_t(1 + rng.Below(int(line.size()) - 2))];
      R_POS p;
      p.Set(d, 0, rng.Below(d->link_count));
      queries.push_back({p, cross[size_t(rng.Below(int(cross.size())))]});
    }
    BenchCar car;
    car.speed = 0.05f;
    auto estimate = [&](const Query& q) {
      car.head = q.start;
      return q.start.EstimateRoute(q.goal, nullptr, 23, &car);
    };
    auto push = [&](const Query& q) {
      R_POS p = q.start;
      car.head = p;
      return p.PushPath(q.goal, nullptr, &car);
    };
    // The wave search is given the dots' own places, so the nearest dots
    // it looks up first are the start and the goal.
    auto wave = [&](const Query& q) { return RunFindPath(q); };
    // And the other way, from the cross line to the main lines, whose part
    // is the large one: the answer still comes without a walk over it.
    auto waveBack = [&](const Query& q) {
      RailMap.FindPath(q.goal->x, q.goal->y - q.goal->z, q.start.dot->x, q.start.dot->y - q.start.dot->z, 1);
      return RailSearch.best_steps;
    };
    estimate(queries[0]);
    const std::function<int(const Query&)> searches[] = {estimate, push, wave, waveBack};
    std::vector<double> times[4];
    for (auto& t : times) t.assign(queries.size(), 1e300);
    // The train searches query by query in turn, five times over, keeping
    // each one's least time per query; then each wave search alike on its
    // own, as the walk over the main lines from the cross line would leave
    // the others a cold cache.
    const std::pair<int, int> groups[] = {{0, 2}, {2, 3}, {3, 4}};
    for (auto [first, end] : groups)
      for (int pass = 0; pass < 5; ++pass)
        for (size_t k = 0; k < queries.size(); ++k)
          for (int which = first; which < end; ++which) {
            auto a = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(searches[which](queries[k]));
            auto b = std::chrono::steady_clock::now();
            times[which][k] = std::min(times[which][k], std::chrono::duration<double, std::micro>(b - a).count());
          }
    std::printf("goal on a cross line, %d dots: median per query EstimateRoute %.3f us, PushPath %.3f us, "
                "FindPath %.3f us, FindPath from the cross line %.3f us\n",
                RailMap.GetDotCount(), Percentile(times[0], 0.5), Percentile(times[1], 0.5),
                Percentile(times[2], 0.5), Percentile(times[3], 0.5));
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitSinCosTables();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  PrintApartOnTwoSizes();
  benchmark::Shutdown();
  return 0;
}
