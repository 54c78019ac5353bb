// The engine's explicit-stack searches against the plain recursive
// transcription (recursive_search.cpp), on a few hundred generated graphs
// with standing and moving trains: the same answers, the same best dot and
// the same path.
#include <gtest/gtest.h>

#include <random>

#include "tests/rail/rail_fixture.h"
#include "tests/rail/recursive_search.h"

namespace railtest {
namespace {

class SearchComparison : public RailGraphTest {
 protected:
  void TearDown() override {
    trains_.clear();
    RailGraphTest::TearDown();
  }

  // A jittered grid of dots linked to some of their neighbours (across,
  // down and diagonally, so that segments cross), at most 6 links each.
  void Generate(std::mt19937& rng) {
    std::uniform_int_distribution<int> size(3, 9);
    int w = size(rng), h = size(rng);
    std::uniform_int_distribution<int> jitter(-20, 20);
    std::vector<std::vector<R_DOT*>> grid(w, std::vector<R_DOT*>(h));
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) grid[x][y] = Dot(200 + x * 90 + jitter(rng), 200 + y * 70 + jitter(rng));
    std::bernoulli_distribution straight(0.8), diagonal(0.25);
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) {
        if (x + 1 < w && straight(rng)) grid[x][y]->Link(grid[x + 1][y]);
        if (y + 1 < h && straight(rng)) grid[x][y]->Link(grid[x][y + 1]);
        if (x + 1 < w && y + 1 < h && diagonal(rng)) grid[x][y]->Link(grid[x + 1][y + 1]);
        if (x + 1 < w && y > 0 && diagonal(rng)) grid[x][y]->Link(grid[x + 1][y - 1]);
      }
    RailMap.BuildGrid();
    std::bernoulli_distribution lock(0.05), planned(0.05);
    for (int i = 0; i < RailMap.GetDotCount(); ++i) {
      R_DOT* d = RailMap.GetDot(i);
      if (lock(rng)) d->side_lock = 4 + int(rng() % 3);
      if (planned(rng) && d->link_count) d->path_link = int(rng() % d->link_count);
    }
  }

  R_DOT* AnyDot(std::mt19937& rng) { return RailMap.GetDot(int(rng() % RailMap.GetDotCount())); }
  R_DOT* AnyLinkedDot(std::mt19937& rng) {
    for (int tries = 0; tries < 100; ++tries)
      if (R_DOT* d = AnyDot(rng); d->link_count) return d;
    return nullptr;
  }

  // Trains of 1 to 3 cars on free dots, standing or moving, with goals.
  void PlaceTrains(std::mt19937& rng, int count) {
    std::uniform_real_distribution<float> speed(-0.1f, 0.1f);
    for (int k = 0; k < count; ++k) {
      auto t = std::make_unique<FakeTrain>(1 + int(rng() % 3));
      t->side = int(rng() % 3);
      t->speed = rng() % 2 ? 0.0f : speed(rng);
      t->length = float(rng() % 4);
      t->attackRange = float(rng() % 600);
      t->command = int(rng() % 3) == 0 ? kRailCmdCouple : 0;
      for (size_t c = 0; c < t->cars.size(); ++c) {
        R_DOT* d = AnyLinkedDot(rng);
        if (!d || d->occupant) continue;
        R_DOT* ahead = d->links[rng() % d->link_count].to;
        R_DOT* behind = d->links[rng() % d->link_count].to;
        t->Place(int(c), d, ahead, behind);
      }
      trains_.push_back(std::move(t));
    }
    for (auto& t : trains_) {
      if (rng() % 2) t->goalDot = AnyDot(rng);
      if (rng() % 2) t->goal = trains_[rng() % trains_.size()]->Sprite(0);
      if (!t->goalDot && !t->goal) t->goalDot = AnyDot(rng);
    }
  }

  std::vector<std::unique_ptr<FakeTrain>> trains_;
};

// Everything a train search leaves behind.
struct Outcome {
  int result, bestSteps, nearSteps, checkCount;
  const R_DOT* bestDot;
  std::vector<uint8_t> path;
  std::vector<int> linkSteps;

  bool operator==(const Outcome&) const = default;
};

Outcome Capture(int result, FakeTrain& train) {
  const RAIL_SEARCH& s = RailSearch;
  Outcome o{result, s.best_steps, s.near_steps, s.check_count, s.best_dot, {}, {}};
  o.path.assign(train.path.steps, train.path.steps + train.path.length);
  for (int i = 0; i < RailMap.GetDotCount(); ++i) {
    const R_DOT* d = RailMap.GetDot(i);
    o.linkSteps.insert(o.linkSteps.end(), d->link_steps, d->link_steps + d->link_count);
    o.linkSteps.insert(o.linkSteps.end(), d->link_depth, d->link_depth + d->link_count);
  }
  return o;
}

TEST_F(SearchComparison, ExplicitStacksAnswerAsTheRecursiveSearches) {
  int searched = 0, reached = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    // The trains let go of their dots before the graph is emptied.
    trains_.clear();
    RailMap.ResetForTests();
    std::mt19937 rng(seed);
    Generate(rng);
    PlaceTrains(rng, 1 + int(rng() % 4));
    for (int q = 0; q < 6; ++q) {
      FakeTrain& train = *trains_[rng() % trains_.size()];
      R_DOT* start = AnyLinkedDot(rng);
      if (!start) continue;
      int first = rng() % 3 == 0 ? -1 : int(rng() % start->link_count);
      DIRECTION dir = first >= 0 ? start->links[first].dir.Opposite() : DIRECTION(int(rng() % 256));
      int command = int(rng() % 4) == 0 ? (rng() % 2 ? kRailCmdAttack : kRailCmdCouple) : train.command;
      R_DOT* goalDot = rng() % 2 ? AnyDot(rng) : nullptr;
      SPRITE* goalSprite = !goalDot || rng() % 3 == 0 ? trains_[rng() % trains_.size()]->Sprite(0) : nullptr;
      RAIL_CAR* searcher = rng() % 5 == 0 ? nullptr : &train.Head();
      int maxDepth = rng() % 3 == 0 ? int(rng() % 12) : kRailNoRoute;

      RailMap.StartPushLine(goalDot, goalSprite, command, searcher);
      RailSearch.max_depth = maxDepth;
      Outcome engine = Capture(start->PushLine(first, dir), train);
      RailMap.StartPushLine(goalDot, goalSprite, command, searcher);
      RailSearch.max_depth = maxDepth;
      Outcome plain = Capture(RecursivePushLine(start, first, dir), train);
      ASSERT_EQ(engine, plain) << "train search from query " << q;
      ++searched;
      if (engine.bestSteps < kRailNoRoute) ++reached;

      // The check for room ahead, on its own.
      int n = 1 + int(rng() % 6);
      R_DOT* skip = first >= 0 ? start->links[first].to : nullptr;
      RailSearch.ClearCheckStack();
      int a = start->CheckAhead(n, skip, nullptr, searcher, dir);
      std::vector<int> stackA(RailSearch.check_stack, RailSearch.check_stack + RailSearch.check_count);
      RailSearch.ClearCheckStack();
      int b = RecursiveCheckAhead(start, n, skip, nullptr, searcher, dir);
      std::vector<int> stackB(RailSearch.check_stack, RailSearch.check_stack + RailSearch.check_count);
      ASSERT_EQ(a, b);
      ASSERT_EQ(stackA, stackB);

      // The wave search, with every dot's wave.
      RailMap.StartPushLine(goalDot, goalSprite, 0, nullptr);
      int wa = start->PushLineFindDot();
      Outcome waveA{wa, RailSearch.best_steps, 0, 0, RailSearch.best_dot, {}, {}};
      for (int i = 0; i < RailMap.GetDotCount(); ++i) waveA.linkSteps.push_back(RailMap.GetDot(i)->GetWave());
      RailMap.StartPushLine(goalDot, goalSprite, 0, nullptr);
      int wb = RecursivePushLineFindDot(start);
      Outcome waveB{wb, RailSearch.best_steps, 0, 0, RailSearch.best_dot, {}, {}};
      for (int i = 0; i < RailMap.GetDotCount(); ++i) waveB.linkSteps.push_back(RailMap.GetDot(i)->GetWave());
      ASSERT_EQ(waveA, waveB) << "wave search from query " << q;
    }
  }
  // The generated cases reach goals as well as miss them.
  EXPECT_GT(searched, 1000);
  EXPECT_GT(reached, searched / 4);
  EXPECT_LT(reached, searched);
}

}  // namespace
}  // namespace railtest
