// The guided searches look at the part of the network that the answer
// needs: a goal a few links away is found entering a few dots of a long
// track, the wave for a script spreads over a few dots, and a goal on rails
// that do not join the start's is answered without entering any. The full
// walks enter the whole track for the same answers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/rail/rail_fixture.h"

namespace railtest {
namespace {

class GuidedSearch : public RailGraphTest {
 protected:
  // A ring of `count` dots 20 units apart (a loop the trains run round).
  std::vector<R_DOT*> Ring(int count) {
    const double r = count * 20 / (2 * 3.14159265358979);
    std::vector<R_DOT*> ring;
    for (int i = 0; i < count; ++i) {
      const double a = 2 * 3.14159265358979 * i / count;
      ring.push_back(Dot(int(2000 + r * std::cos(a)), int(2000 + r * std::sin(a))));
      if (i) ring[size_t(i) - 1]->Link(ring.back());
    }
    ring.back()->Link(ring.front());
    return ring;
  }
  // The dots the last search arrived at over any of their links.
  static int Entered() {
    int n = 0;
    for (int i = 0; i < RailMap.GetDotCount(); ++i) {
      const R_DOT* d = RailMap.GetDot(i);
      bool any = false;
      for (int j = 0; j < d->link_count; ++j) any = any || d->ArrivalSteps(j) != kRailUnreached;
      n += any;
    }
    return n;
  }
  static int Waved() {
    int n = 0;
    for (int i = 0; i < RailMap.GetDotCount(); ++i) n += RailMap.GetDot(i)->GetWave() != kRailUnreached;
    return n;
  }
};

TEST_F(GuidedSearch, AGoalAFewLinksAwayIsFoundEnteringAFewDots) {
  std::vector<R_DOT*> ring = Ring(3000);
  FakeTrain train;
  train.speed = 0.2f;
  train.Place(0, ring[10], ring[11], ring[9]);
  R_POS head;
  head.Set(ring[10], 0, ring[10]->FindLink(ring[11]));
  // Ahead, and behind (the start may turn back where the train came from).
  for (R_DOT* goal : {ring[5], ring[16]}) {
    SCOPED_TRACE(goal == ring[16] ? "ahead" : "behind");
    EXPECT_EQ(head.EstimateRoute(goal, nullptr, 0, &train.Head()), goal == ring[16] ? 5 : 6);
    EXPECT_LE(Entered(), 12);
    const std::vector<const R_DOT*> path = WalkPath(ring[11], train.path);
    // The full walk gives the same route, entering the whole ring.
    RailMap.StartPushLine(goal, nullptr, 0, &train.Head());
    RailSearch.bounded = false;
    ring[11]->PushLine(ring[11]->FindLink(ring[10]), head.GetDir());
    EXPECT_EQ(RailSearch.best_steps, goal == ring[16] ? 5 : 6);
    EXPECT_EQ(WalkPath(ring[11], train.path), path);
  }
  // Turning back comes first among the start's links: the full walk runs
  // round the ring that way before it tries the goal just ahead.
  EXPECT_GT(Entered(), 2900);
}

TEST_F(GuidedSearch, TheWaveForAScriptSpreadsOverAFewDots) {
  std::vector<R_DOT*> ring = Ring(3000);
  RailMap.FindPath(ring[100]->x, ring[100]->y, ring[104]->x, ring[104]->y, 7);
  EXPECT_EQ(RailSearch.best_steps, 4);
  EXPECT_LE(Waved(), 12);
  for (int i = 100; i < 104; ++i) {
    EXPECT_EQ(ring[size_t(i)]->links[ring[size_t(i)]->path_link].to, ring[size_t(i) + 1]);
    EXPECT_EQ(ring[size_t(i)]->path_owner, 7);
  }
}

TEST_F(GuidedSearch, AGoalOnRailsThatDoNotJoinIsAnsweredWithoutAWalk) {
  std::vector<R_DOT*> ring = Ring(3000);
  R_DOT* lone = Dot(9000, 9000);
  lone->Link(Dot(9020, 9000));
  FakeTrain train;
  train.speed = 0.2f;
  train.Place(0, ring[10], ring[11], ring[9]);
  R_POS head;
  head.Set(ring[10], 0, ring[10]->FindLink(ring[11]));
  EXPECT_EQ(head.EstimateRoute(lone, nullptr, 0, &train.Head()), kRailNoRoute);
  EXPECT_EQ(RailSearch.best_dot, nullptr);
  EXPECT_EQ(Entered(), 0);
  // The script's wave from the lone rails finds no start there, and says so
  // only when it finds no occupied dot either.
  RailMap.FindPath(ring[100]->x, ring[100]->y, lone->x, lone->y, 7);
  EXPECT_EQ(Waved(), 0);
  EXPECT_EQ(log_.Count("Can't PushLineFindDot"), 1) << log_.Text();
  FakeTrain parked;
  parked.Place(0, lone->links[0].to, lone, nullptr);
  RailMap.FindPath(ring[100]->x, ring[100]->y, lone->x, lone->y, 7);
  EXPECT_EQ(log_.Count("Can't PushLineFindDot"), 1) << log_.Text();
  EXPECT_EQ(ring[100]->path_link, -1);
}

TEST_F(GuidedSearch, AWaveFromRailsThatDoNotJoinNamesTheNearestTrainOfTheGoalsRails) {
  // The start's short line, and the goal's line of five dots (in this list
  // order), straight below it: C is nearest, B and D tie, A and E tie.
  R_DOT* s1 = Dot(9200, 5000);
  s1->Link(Dot(9220, 5000));
  std::vector<R_DOT*> line;
  for (int i = 0; i < 5; ++i) line.push_back(Dot(9000 + 100 * i, 9000));
  for (int i = 0; i + 1 < 5; ++i) line[size_t(i)]->Link(line[size_t(i) + 1]);
  enum { A, B, C, D, E, None = -1 };
  struct Case {
    const char* what;
    std::vector<int> occupied;  // in the order the trains arrive
    int end;
    int named;
    bool reported;
  } cases[] = {
      {"no train", {}, C, None, true},
      {"a tie goes to the first dot along the rails", {D, B}, A, B, false},
      {"only the goal has a train", {E}, E, E, true},
      {"a train as far as the goal's", {E, A}, E, E, true},
      {"a train nearer than the goal's", {A, E, C}, E, C, false},
  };
  FakeTrain train;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i : c.occupied) line[size_t(i)]->occupant = &train.Head();
    const int before = log_.Count("Can't PushLineFindDot");
    RailMap.FindPath(s1->x, s1->y, line[size_t(c.end)]->x, line[size_t(c.end)]->y, 3);
    EXPECT_EQ(RailSearch.best_dot, c.named == None ? nullptr : line[size_t(c.named)]);
    EXPECT_EQ(log_.Count("Can't PushLineFindDot") - before, c.reported ? 1 : 0);
    for (R_DOT* d : line) d->occupant = nullptr;
  }
}

}  // namespace
}  // namespace railtest
