// The engine's explicit-stack searches against the plain recursive
// transcription (recursive_search.cpp), on a few hundred generated graphs
// with standing and moving trains: the same answers, the same best dot and
// the same path. Unbounded, the walks also leave every arrival alike; with
// the bound the answers stay the same.
#include <gtest/gtest.h>

#include <cmath>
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
      Outcome plain = Capture(RecursiveTrainSearch(start, first, dir), train);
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

// Parallel lines joined by half loops at alternate ends and by shallow
// switches, as a map's rail yard is laid: a train heading the wrong way
// must run round a loop or reverse at a switch, which the bounded search
// counts when it cuts.
void LayLinesAndLoops(std::mt19937& rng) {
  const int lines = 3 + int(rng() % 3), perLine = 18 + int(rng() % 20), gap = 150, spacing = 17;
  std::vector<std::vector<R_DOT*>> yard(static_cast<size_t>(lines));
  for (int l = 0; l < lines; ++l)
    for (int i = 0; i < perLine; ++i) {
      yard[size_t(l)].push_back(RailMap.CreateDot(float(400 + i * spacing), float(300 + l * gap), 0.0f));
      if (i) yard[size_t(l)][size_t(i) - 1]->Link(yard[size_t(l)][size_t(i)]);
    }
  for (int l = 0; l + 1 < lines; ++l) {
    bool east = l % 2 == 0;
    R_DOT* a = east ? yard[size_t(l)].back() : yard[size_t(l)].front();
    R_DOT* b = east ? yard[size_t(l) + 1].back() : yard[size_t(l) + 1].front();
    R_DOT* prev = a;
    for (int k = 1; k < 8; ++k) {
      double t = k * 3.14159265358979 / 8;
      R_DOT* d = RailMap.CreateDot(float(a->x + (east ? 1 : -1) * gap / 2.0 * std::sin(t)),
                                   float((a->y + b->y) / 2.0 - gap / 2.0 * std::cos(t)), 0.0f);
      prev->Link(d);
      prev = d;
    }
    prev->Link(b);
    // Switches: a straight run of dots from line l to line l + 1.
    for (int i = 2 + int(rng() % 4); i + 9 < perLine; i += 8 + int(rng() % 8)) {
      R_DOT* from = yard[size_t(l)][size_t(i)];
      R_DOT* to = yard[size_t(l) + 1][size_t(i) + 9];
      R_DOT* p = from;
      for (int k = 1; k < 8; ++k) {
        R_DOT* d = RailMap.CreateDot(float(from->x + (to->x - from->x) * k / 8), float(from->y + (to->y - from->y) * k / 8),
                                     0.0f);
        p->Link(d);
        p = d;
      }
      p->Link(to);
    }
  }
  RailMap.BuildGrid();
}

TEST_F(SearchComparison, BoundedSearchesOnLinesAndLoopsAnswerAsTheRecursiveSearches) {
  int reached = 0, searched = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    trains_.clear();
    RailMap.ResetForTests();
    std::mt19937 rng(seed * 104729u);
    LayLinesAndLoops(rng);
    PlaceTrains(rng, 1 + int(rng() % 4));
    for (int q = 0; q < 12; ++q) {
      FakeTrain& train = *trains_[rng() % trains_.size()];
      train.length = float(rng() % 8);
      train.speed = rng() % 4 == 0 ? 0.0f : 0.05f;
      R_DOT* start = AnyLinkedDot(rng);
      int first = int(rng() % start->link_count);
      DIRECTION dir = start->links[first].dir.Opposite();
      R_DOT* goalDot = rng() % 5 ? AnyDot(rng) : nullptr;
      SPRITE* goalSprite = goalDot ? nullptr : trains_[rng() % trains_.size()]->Sprite(0);
      int command = rng() % 6 == 0 ? kRailCmdCouple : 0;

      RailMap.StartPushLine(goalDot, goalSprite, command, &train.Head());
      Outcome bounded = Capture(start->PushLine(first, dir), train);
      RailMap.StartPushLine(goalDot, goalSprite, command, &train.Head());
      Outcome plain = Capture(RecursiveTrainSearch(start, first, dir), train);
      ASSERT_EQ(Answers(bounded), Answers(plain)) << "query " << q;
      ++searched;
      if (plain.bestSteps < kRailNoRoute) ++reached;

      // The arrivals outlive an edit of the graph made after the search:
      // the copy the searches read is made afresh, the state moves along.
      if (rng() % 3 == 0) {
        RailMap.StartPushLine(goalDot, goalSprite, command, &train.Head());
        RailSearch.bounded = false;
        start->PushLine(first, dir);
        auto arrivals = [](const std::vector<int>& counts) {
          std::vector<int> a;
          for (size_t i = 0; i < counts.size(); ++i)
            for (int j = 0; j < counts[i]; ++j) {
              const R_DOT* d = RailMap.GetDot(int(i));
              a.insert(a.end(), {d->ArrivalDepth(j), d->ArrivalSteps(j), d->ArrivalLength(j)});
            }
          return a;
        };
        std::vector<int> counts;
        for (int i = 0; i < RailMap.GetDotCount(); ++i) counts.push_back(RailMap.GetDot(i)->link_count);
        std::vector<int> before = arrivals(counts);
        R_DOT* spur = RailMap.CreateDot(float(20 + 7 * q), 40.0f, 0.0f);
        spur->Link(AnyLinkedDot(rng));
        ASSERT_EQ(arrivals(counts), before) << "arrivals after an edit, query " << q;
        // A dot made since the search started has not been reached.
        EXPECT_EQ(spur->ArrivalSteps(0), 0);
      }
    }
  }
  EXPECT_GT(reached, searched / 2);
  EXPECT_LT(reached, searched);
}

}  // namespace
}  // namespace railtest
