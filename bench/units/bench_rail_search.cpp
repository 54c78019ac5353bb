// The route searches on a generated network of about 10,000 dots: 20
// parallel main lines joined at their ends by loops, shallow switches
// between neighbouring lines, and cross lines that cross them without
// joining. Fifty trains stand or run on it. 1,000 queries from random head
// positions to random goal dots run through R_POS::PushPath,
// R_POS::EstimateRoute and R_MAP::FindPath; the baseline is a Dijkstra
// search (binary heap, link lengths) from the same start to the same goal
// over the same dots. After the table the median time per query of each
// search is printed with its ratio to the baseline's, and the worst query.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <queue>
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

// Dijkstra over link lengths from the dot ahead of the start to the goal.
int Dijkstra(const Query& q) {
  static std::vector<int> dist;
  static std::vector<int> index;
  const LIST<R_DOT*>& dots = RailMap.GetDots();
  int n = dots.Count();
  dist.assign(size_t(n), INT32_MAX);
  index.resize(size_t(n));
  // Dot positions by handle order: a dot's list index, found once per run.
  static bool indexed = false;
  static std::vector<int> byHandle;
  if (!indexed) {
    for (int i = 0; i < n; ++i) {
      uint32_t h = dots[i]->GetHandle() & 0xFFFFF;
      if (byHandle.size() <= h) byHandle.resize(h + 1);
      byHandle[h] = i;
    }
    indexed = true;
  }
  auto at = [&](const R_DOT* d) { return byHandle[d->GetHandle() & 0xFFFFF]; };
  using Item = std::pair<int, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  int s = at(q.start.Dot2()), g = at(q.goal);
  dist[size_t(s)] = 0;
  open.push({0, s});
  while (!open.empty()) {
    auto [d, i] = open.top();
    open.pop();
    if (d > dist[size_t(i)]) continue;
    if (i == g) return d;
    const R_DOT* dot = dots[i];
    for (int k = 0; k < dot->link_count; ++k) {
      int j = at(dot->links[k].to);
      int nd = d + dot->links[k].length;
      if (nd < dist[size_t(j)]) {
        dist[size_t(j)] = nd;
        open.push({nd, j});
      }
    }
  }
  return -1;
}

Network& Net() {
  static Network net;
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

void RunAll(benchmark::State& state, int (*search)(const Query&)) {
  Net();
  const auto& qs = Queries();
  for (auto _ : state)
    for (const Query& q : qs) benchmark::DoNotOptimize(search(q));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(qs.size()));
}

void BM_PushPath(benchmark::State& s) { RunAll(s, RunPushPath); }
void BM_EstimateRoute(benchmark::State& s) { RunAll(s, RunEstimate); }
void BM_FindPath(benchmark::State& s) { RunAll(s, RunFindPath); }
void BM_DijkstraBaseline(benchmark::State& s) { RunAll(s, Dijkstra); }
BENCHMARK(BM_PushPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EstimateRoute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPath)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DijkstraBaseline)->Unit(benchmark::kMillisecond);

// Per-query times: the median and the worst.
struct Times {
  std::vector<double> us;
  double Median() {
    std::vector<double> s = us;
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
  }
};

double TimeOne(int (*search)(const Query&), const Query& q) {
  auto a = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(search(q));
  auto b = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(b - a).count();
}

void PrintSummary() {
  Net();
  std::printf("\nRail network: %d dots, %d trains, %d queries\n", RailMap.GetDotCount(), kTrains, kQueries);
  struct Row {
    const char* name;
    int (*search)(const Query&);
  } rows[] = {{"Dijkstra", Dijkstra}, {"PushPath", RunPushPath}, {"EstimateRoute", RunEstimate}, {"FindPath", RunFindPath}};
  constexpr int kRows = 4;
  // Each query runs through the baseline and every search one after the
  // other, three times over, and keeps its least time per search: on a busy
  // machine the ratios then compare like with like.
  Times times[kRows];
  for (Times& t : times) t.us.assign(Queries().size(), 1e300);
  for (int pass = 0; pass < 3; ++pass)
    for (size_t k = 0; k < Queries().size(); ++k)
      for (int r = 0; r < kRows; ++r) times[r].us[k] = std::min(times[r].us[k], TimeOne(rows[r].search, Queries()[k]));
  const Times& base = times[0];
  double baseMedian = times[0].Median();
  std::printf("%-16s median %9.1f us per query\n", "Dijkstra", baseMedian);
  for (int k = 1; k < kRows; ++k) {
    const Row& r = rows[k];
    Times& t = times[k];
    size_t worst = size_t(std::max_element(t.us.begin(), t.us.end()) - t.us.begin());
    const Query& q = Queries()[worst];
    std::printf("%-16s median %9.1f us per query, %5.2f x the baseline; worst query %zu: %.1f us (%.2f x its baseline),"
                " from (%d, %d) to (%d, %d)\n",
                r.name, t.Median(), t.Median() / baseMedian, worst, t.us[worst], t.us[worst] / base.us[worst],
                q.start.dot->x, q.start.dot->y, q.goal->x, q.goal->y);
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitSinCosTables();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  benchmark::Shutdown();
  return 0;
}
