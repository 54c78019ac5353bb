// The engine's explicit-stack searches against the plain recursive
// transcription (recursive_search.cpp), on a few hundred generated graphs
// with standing and moving trains: the same answers, the same best dot and
// the same path. Unbounded, the walks also leave every arrival alike; with
// the bound the answers stay the same.
#include <gtest/gtest.h>

#include <random>

#include "tests/rail/rail_fixture.h"
#include "tests/rail/recursive_search.h"

namespace railtest {
namespace {

using SearchComparison = GeneratedGraphTest;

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
    for (int j = 0; j < d->link_count; ++j) {
      o.linkSteps.push_back(d->ArrivalSteps(j));
      o.linkSteps.push_back(d->ArrivalDepth(j));
      o.linkSteps.push_back(d->ArrivalLength(j));
    }
  }
  return o;
}

// The answers alone: what the bounded walk must keep.
Outcome Answers(Outcome o) {
  o.checkCount = 0;
  o.linkSteps.clear();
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
      RailSearch.bounded = false;
      Outcome engine = Capture(start->PushLine(first, dir), train);
      RailMap.StartPushLine(goalDot, goalSprite, command, searcher);
      RailSearch.max_depth = maxDepth;
      Outcome plain = Capture(RecursivePushLine(start, first, dir), train);
      ASSERT_EQ(engine, plain) << "train search from query " << q;
      RailMap.StartPushLine(goalDot, goalSprite, command, searcher);
      RailSearch.max_depth = maxDepth;
      Outcome bounded = Capture(start->PushLine(first, dir), train);
      ASSERT_EQ(Answers(bounded), Answers(plain)) << "bounded train search from query " << q;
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
      int wbounded = start->PushLineFindDot();
      Outcome waveBounded{wbounded, RailSearch.best_steps, 0, 0, RailSearch.best_dot, {}, {}};
      RailMap.StartPushLine(goalDot, goalSprite, 0, nullptr);
      RailSearch.bounded = false;
      int wa = start->PushLineFindDot();
      Outcome waveA{wa, RailSearch.best_steps, 0, 0, RailSearch.best_dot, {}, {}};
      for (int i = 0; i < RailMap.GetDotCount(); ++i) waveA.linkSteps.push_back(RailMap.GetDot(i)->GetWave());
      RailMap.StartPushLine(goalDot, goalSprite, 0, nullptr);
      int wb = RecursivePushLineFindDot(start);
      Outcome waveB{wb, RailSearch.best_steps, 0, 0, RailSearch.best_dot, {}, {}};
      for (int i = 0; i < RailMap.GetDotCount(); ++i) waveB.linkSteps.push_back(RailMap.GetDot(i)->GetWave());
      ASSERT_EQ(waveA, waveB) << "wave search from query " << q;
      ASSERT_EQ(waveBounded, Answers(waveB)) << "bounded wave search from query " << q;
    }
  }
  // The generated cases reach goals as well as miss them.
  EXPECT_GT(searched, 1000);
  EXPECT_GT(reached, searched / 4);
  EXPECT_LT(reached, searched);
}

}  // namespace
}  // namespace railtest
