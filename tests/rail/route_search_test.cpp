// The route searches on small graphs: goals, reversing with the train's
// length, crossings, other trains, side locks, the path buffer, and the
// script's route marking.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <functional>

#include "tests/rail/rail_fixture.h"

namespace railtest {
namespace {

class RouteSearch : public RailGraphTest {
 protected:
  // A Y junction at J (1000, 1000): branch A runs on to +x, branch B leaves
  // it at a sharp angle toward +x, +y, and a straight stem of `stem` dots
  // runs from J toward -x. A train coming from A to J must run onto the
  // stem to turn onto B.
  void BuildY(int stem) {
    j = Dot(1000, 1000);
    a1 = Dot(1100, 1000);
    a2 = Dot(1200, 1000);
    a3 = Dot(1300, 1000);
    b1 = Dot(1100, 1060);
    b2 = Dot(1200, 1120);
    j->Link(a1);
    a1->Link(a2);
    a2->Link(a3);
    j->Link(b1);
    b1->Link(b2);
    R_DOT* prev = j;
    for (int k = 0; k < stem; ++k) {
      R_DOT* s = Dot(900 - 100 * k, 1000);
      prev->Link(s);
      prev = s;
    }
  }
  // The train's head car on `at` (a1 or a2), heading toward J.
  void PutTrainOnA(FakeTrain& t, R_DOT* at) {
    R_DOT* ahead = at == a1 ? j : a1;
    t.Place(0, at, ahead, at == a1 ? a2 : a3);
  }

  R_DOT *j = nullptr, *a1 = nullptr, *a2 = nullptr, *a3 = nullptr, *b1 = nullptr, *b2 = nullptr;
};

TEST_F(RouteSearch, AGoalAtTheStartIsReachedWithNoSteps) {
  auto t = Track(0, 0, 100, 0, 4);
  FakeTrain train;
  train.Place(0, t[0], t[1], nullptr);
  RailMap.StartPushLine(t[1], nullptr, 0, &train.Head());
  EXPECT_EQ(t[1]->PushLine(-1, DIRECTION(64)), -1);
  EXPECT_EQ(RailSearch.best_steps, 0);
  EXPECT_EQ(RailSearch.best_dot, t[1]);
  EXPECT_EQ(train.path.length, 0);
}

TEST_F(RouteSearch, AGoalAlongATrackIsReachedOneStepPerLink) {
  auto t = Track(0, 0, 100, 0, 6);
  FakeTrain train;
  train.speed = 0.2f;
  train.Place(0, t[0], t[1], nullptr);
  R_POS head;
  head.Set(t[0], 10, 0);
  EXPECT_EQ(head.EstimateRoute(t[5], nullptr, 0, &train.Head()), 4);
  EXPECT_EQ(RailSearch.best_dot, t[5]);
  EXPECT_EQ(WalkPath(t[1], train.path), (std::vector<const R_DOT*>{t[1], t[2], t[3], t[4], t[5]}));
  // Nothing to search for, or nobody searching.
  EXPECT_EQ(head.EstimateRoute(nullptr, nullptr, 0, &train.Head()), kRailNoSearch);
  EXPECT_EQ(head.EstimateRoute(t[5], nullptr, 0, nullptr), kRailNoSearch);
}

TEST_F(RouteSearch, ALoopIsRunRoundTheWayTheTrainFaces) {
  // A ring of 16 dots, turning 22.5 degrees per dot; the goal lies 3 links
  // ahead, and 13 the way behind the train, which it cannot take without
  // room to reverse.
  std::vector<R_DOT*> ring;
  for (int k = 0; k < 16; ++k) {
    double a = k * 3.14159265358979 / 8;
    ring.push_back(Dot(1000 + int(500 * std::sin(a)), 1000 - int(500 * std::cos(a))));
  }
  for (int k = 0; k < 16; ++k) ring[k]->Link(ring[(k + 1) % 16]);
  FakeTrain train;
  train.speed = 0.1f;
  train.Place(0, ring[15], ring[0], ring[14]);
  R_POS head;
  head.Set(ring[15], 0, ring[15]->FindLink(ring[0]));
  EXPECT_EQ(head.EstimateRoute(ring[3], nullptr, 0, &train.Head()), 3);
  EXPECT_EQ(WalkPath(ring[0], train.path),
            (std::vector<const R_DOT*>{ring[0], ring[1], ring[2], ring[3]}));
  // Heading away from it, the train turns back over its first dot, which
  // asks for no room.
  head.Set(ring[1], 0, ring[1]->FindLink(ring[0]));
  EXPECT_EQ(head.EstimateRoute(ring[3], nullptr, 0, &train.Head()), 3);
  EXPECT_EQ(WalkPath(ring[0], train.path),
            (std::vector<const R_DOT*>{ring[0], ring[1], ring[2], ring[3]}));
}

TEST_F(RouteSearch, ReversingAtAJunctionNeedsTheTrainsLengthOfStraightTrack) {
  // The goal lies on branch B; the train comes along branch A. Length 2.0
  // gives three steps of room to run past the switch, which the reversal
  // also costs.
  struct Case {
    const char* what;
    bool fromA2;
    int stem;
    float speed;
    int steps;
  } cases[] = {
      {"room on the stem", true, 3, 0.2f, 6},
      {"stem too short", true, 2, 0.2f, kRailNoRoute},
      {"no stem", false, 0, 0.2f, kRailNoRoute},
      // Standing at the first dot the train reverses where it stands.
      {"standing at the switch", false, 0, 0.0f, 2},
      {"standing before the switch", true, 0, 0.0f, kRailNoRoute},
      // Going back the way it came asks nothing on the first two dots: one
      // dot onto the stem and back.
      {"turning back on the stem", false, 1, 0.2f, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RailMap.ResetForTests();
    BuildY(c.stem);
    FakeTrain train;
    train.length = 2.0f;
    train.speed = c.speed;
    PutTrainOnA(train, c.fromA2 ? a2 : a1);
    EXPECT_EQ(train.Head().head.EstimateRoute(b2, nullptr, 0, &train.Head()), c.steps);
    if (c.steps != kRailNoRoute) {
      EXPECT_EQ(RailSearch.best_dot, b2);
      EXPECT_EQ(WalkPath(train.Head().head.Dot2(), train.path).back(), b2);
    }
  }
}

TEST_F(RouteSearch, PushPathRunsOnToClearTheSwitchWhenTheRouteTurnsSharply) {
  struct Case {
    const char* what;
    int stem;
    bool tailOnRoute;
    int steps;
  } cases[] = {
      {"room to clear the switch", 4, false, 2},
      {"turning about past the last car", 4, true, -2},
      {"no room", 2, false, kRailNoRoute},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RailMap.ResetForTests();
    BuildY(c.stem);
    FakeTrain train;
    train.length = 2.0f;
    PutTrainOnA(train, a1);
    if (c.tailOnRoute) train.tailDot = b1;
    R_POS& head = train.Head().head;
    head.dist = 30;
    EXPECT_EQ(head.PushPath(b2, nullptr, &train.Head()), c.steps);
    // The head runs straight on from J onto the stem.
    EXPECT_EQ(head.dot, j);
    EXPECT_EQ(head.Dot2(), j->links[2].to);
    EXPECT_EQ(head.dist, 30);
  }
}

TEST_F(RouteSearch, PushPathWithoutARouteRunsStraightOn) {
  auto t = Track(0, 0, 100, 0, 6);
  R_DOT* lone = Dot(5000, 5000);
  lone->Link(Dot(5100, 5000));
  FakeTrain train;
  train.speed = 0.2f;
  train.Place(0, t[0], t[1], nullptr);
  // A train standing on t[4] keeps the route to t[5] shut.
  FakeTrain blocker;
  blocker.side = 1;
  blocker.Place(0, t[4], t[5], nullptr);
  R_POS& head = train.Head().head;
  head.dist = 150;  // past the end of its 100-unit link
  EXPECT_EQ(head.PushPath(t[5], nullptr, &train.Head()), kRailNoRoute);
  EXPECT_EQ(head.dot, t[1]);
  EXPECT_EQ(head.Dot2(), t[2]);
  EXPECT_EQ(head.dist, 50);
  // The nearest dot to the goal that the train can reach is the best there is.
  EXPECT_EQ(RailSearch.best_dot, t[4]);
  EXPECT_EQ(RailSearch.near_steps, 3);
  // A goal on rails that do not join these: no route and no nearest dot,
  // known without a walk.
  head.dist = 0;
  EXPECT_EQ(head.PushPath(lone, nullptr, &train.Head()), kRailNoRoute);
  EXPECT_EQ(head.Dot2(), t[3]);
  EXPECT_EQ(RailSearch.best_dot, nullptr);
  EXPECT_EQ(train.path.length, 0);
  EXPECT_EQ(t[2]->ArrivalSteps(t[2]->FindLink(t[1])), kRailUnreached);
  // No goal at all: straight on, and no route.
  EXPECT_EQ(head.PushPath(nullptr, nullptr, &train.Head()), kRailNoRoute);
  EXPECT_EQ(head.Dot2(), t[4]);
  EXPECT_EQ(RailSearch.best_dot, nullptr);
}

TEST_F(RouteSearch, AStandingForeignTrainOnACrossingBlocksIt) {
  struct Case {
    float speed;
    bool ownTrain;
    bool blocked;
  } cases[] = {{0.0f, false, true}, {0.0299f, false, true}, {0.03f, false, false}, {-0.05f, false, false},
               {0.0f, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << (c.ownTrain ? " own" : " foreign"));
    RailMap.ResetForTests();
    auto route = Track(0, 500, 100, 0, 4);
    R_DOT* c1 = Dot(150, 450);
    R_DOT* c2 = Dot(150, 550);
    c1->Link(c2);
    RailMap.BuildGrid();
    FakeTrain train(2);
    train.speed = 0.2f;
    train.Place(0, route[0], route[1], nullptr);
    FakeTrain other;
    other.speed = c.speed;
    if (c.ownTrain)
      train.Place(1, c2, c1, nullptr);
    else
      other.Place(0, c2, c1, nullptr);
    R_POS head;
    head.Set(route[0], 0, 0);
    int steps = head.EstimateRoute(route[3], nullptr, 0, &train.Head());
    EXPECT_EQ(steps, c.blocked ? kRailNoRoute : 2);
  }
}

TEST_F(RouteSearch, TheCouplingCommandReachesTheGoalTrainOnlyAtItsEnds) {
  // The goal train stands from t[3] on; the searching train comes from
  // t[0]. Place (car, dot, ahead, behind) puts a car's head toward `ahead`.
  using Setup = void (*)(FakeTrain&, const std::vector<R_DOT*>&);
  struct Case {
    const char* what;
    int cars;
    Setup place;
    bool reached;
  } cases[] = {
      {"head facing", 2,
       [](FakeTrain& g, const std::vector<R_DOT*>& t) {
         g.Place(0, t[3], t[2], t[4]);
         g.Place(1, t[4], t[3], t[5]);
       },
       true},
      {"head facing away", 2,
       [](FakeTrain& g, const std::vector<R_DOT*>& t) {
         g.Place(0, t[3], t[4], t[2]);
         g.Place(1, t[4], t[5], t[3]);
       },
       false},
      {"last car facing", 2,
       [](FakeTrain& g, const std::vector<R_DOT*>& t) {
         g.Place(0, t[4], t[5], t[3]);
         g.Place(1, t[3], t[4], t[2]);
       },
       true},
      {"last car facing away", 2,
       [](FakeTrain& g, const std::vector<R_DOT*>& t) {
         g.Place(0, t[4], t[3], t[5]);
         g.Place(1, t[3], t[2], t[4]);
       },
       false},
      {"middle car", 3,
       [](FakeTrain& g, const std::vector<R_DOT*>& t) {
         g.Place(0, t[4], t[5], t[3]);
         g.Place(1, t[3], t[2], t[2]);
         g.Place(2, t[5], t[4], t[6]);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RailMap.ResetForTests();
    auto t = Track(0, 0, 100, 0, 8);
    FakeTrain goal(c.cars);
    c.place(goal, t);
    FakeTrain train;
    train.speed = 0.2f;
    train.Place(0, t[0], t[1], nullptr);
    R_POS head;
    head.Set(t[0], 0, 0);
    int steps = head.EstimateRoute(nullptr, goal.Sprite(0), kRailCmdCouple, &train.Head());
    if (c.reached) {
      EXPECT_EQ(steps, 2);
      EXPECT_EQ(RailSearch.best_dot, t[3]);
    } else {
      EXPECT_EQ(steps, kRailNoRoute);
    }
  }
}

TEST_F(RouteSearch, OtherCommandsReachAnyCarOfTheGoalTrain) {
  auto t = Track(0, 0, 100, 0, 8);
  FakeTrain goal(3);
  for (int k = 0; k < 3; ++k) goal.Place(k, t[5 - k], t[6 - k], t[4 - k]);
  FakeTrain train;
  train.speed = 0.2f;
  train.Place(0, t[0], t[1], nullptr);
  R_POS head;
  head.Set(t[0], 0, 0);
  EXPECT_EQ(head.EstimateRoute(nullptr, goal.Sprite(1), 23, &train.Head()), 2);
  EXPECT_EQ(RailSearch.best_dot, t[3]);
}

TEST_F(RouteSearch, AttackCommandsStopWithinRangeOfTheGoal) {
  auto t = Track(0, 0, 100, 0, 12);
  std::unique_ptr<SPRITE> target(new SPRITE(VECTOR3(1100, 0, 0), DIRECTION(0)));
  FakeTrain train;
  train.speed = 0.2f;
  train.length = 1.0f;  // car steps 2: range 400 - 40 - 150 = 210
  train.attackRange = 400.0f;
  train.Place(0, t[0], t[1], nullptr);
  R_POS head;
  head.Set(t[0], 0, 0);
  EXPECT_EQ(head.EstimateRoute(nullptr, target.get(), kRailCmdAttack, &train.Head()), 8);
  EXPECT_EQ(RailSearch.attack_range, 210);
  EXPECT_EQ(RailSearch.best_dot, t[9]);
  // A short range is held at 20.
  train.attackRange = 10.0f;
  head.EstimateRoute(nullptr, target.get(), kRailCmdAttack2, &train.Head());
  EXPECT_EQ(RailSearch.attack_range, 20);
}

TEST_F(RouteSearch, LinksAreClosedBySideLocksOtherTrainsAndRoutesPlannedTheOtherWay) {
  auto t = Track(0, 0, 100, 0, 3);
  FakeTrain train;
  train.side = 2;
  FakeCar& car = train.Head();
  EXPECT_EQ(t[0]->IsLinkFree(0, &car), 1);
  EXPECT_EQ(t[0]->IsLinkFree(1, &car), 0);  // no such link
  EXPECT_EQ(t[0]->IsLinkFree(-1, &car), 0);
  // A segment locked for the train's side (side + 4 on both dots).
  t[0]->side_lock = t[1]->side_lock = 6;
  EXPECT_EQ(t[0]->IsLinkFree(0, &car), 0);
  train.side = 1;
  EXPECT_EQ(t[0]->IsLinkFree(0, &car), 1);
  t[1]->side_lock = 0;
  train.side = 2;
  EXPECT_EQ(t[0]->IsLinkFree(0, &car), 1);
  // A route planned over the link the other way.
  t[1]->path_link = t[1]->FindLink(t[0]);
  EXPECT_EQ(t[0]->IsLinkFree(0, &car), 0);
  t[1]->path_link = -1;
  // Another train on the far dot: standing, or coming this way, closes it.
  FakeTrain other;
  other.Place(0, t[1], t[2], t[0]);
  EXPECT_EQ(t[0]->IsLinkFree(0, &car), 0);
  other.speed = 0.5f;
  EXPECT_EQ(t[0]->IsLinkFree(0, &car), 1);
  other.Head().head.Set(t[1], 0, t[1]->FindLink(t[0]));
  EXPECT_EQ(t[0]->IsLinkFree(0, &car), 0);
  // Unless both run to the same rail goal dot.
  other.goalDot = train.goalDot = t[2];
  EXPECT_EQ(t[0]->IsLinkFree(0, &car), 1);
}

TEST_F(RouteSearch, ASideLockedSegmentKeepsTheTrainOut) {
  // Two ways from s to g: two links over m, three around over u1 and u2.
  R_DOT* s = Dot(0, 0);
  R_DOT* m = Dot(100, 0);
  R_DOT* g = Dot(200, 0);
  R_DOT* u1 = Dot(70, -30);
  R_DOT* u2 = Dot(140, -30);
  s->Link(m);
  m->Link(g);
  s->Link(u1);
  u1->Link(u2);
  u2->Link(g);
  R_DOT* back = Dot(-100, 0);
  back->Link(s);
  FakeTrain train;
  train.speed = 0.2f;
  train.side = 3;
  train.Place(0, back, s, nullptr);
  R_POS head;
  head.Set(back, 0, 0);
  EXPECT_EQ(head.EstimateRoute(g, nullptr, 0, &train.Head()), 2);
  EXPECT_EQ(WalkPath(s, train.path), (std::vector<const R_DOT*>{s, m, g}));
  RailMap.LockSegment(95, 0, 3 + 4);
  ASSERT_EQ(s->side_lock, 7);
  ASSERT_EQ(m->side_lock, 7);
  EXPECT_EQ(head.EstimateRoute(g, nullptr, 0, &train.Head()), 3);
  EXPECT_EQ(WalkPath(s, train.path), (std::vector<const R_DOT*>{s, u1, u2, g}));
  // Another side's trains pass.
  train.side = 2;
  EXPECT_EQ(head.EstimateRoute(g, nullptr, 0, &train.Head()), 2);
}

TEST_F(RouteSearch, ThePathHoldsAtMost2500StepsWhileTheSearchGoesOn) {
  auto t = Track(0, 0, 2, 0, 2700);
  FakeTrain train;
  train.speed = 0.2f;
  train.Place(0, t[0], t[1], nullptr);
  R_POS head;
  head.Set(t[0], 0, 0);
  EXPECT_EQ(head.EstimateRoute(t[2699], nullptr, 0, &train.Head()), 2698);
  // The buffer holds the route's first steps.
  EXPECT_EQ(train.path.length, kRailPathSteps);
  EXPECT_EQ(WalkPath(t[1], train.path).back(), t[kRailPathSteps + 1]);
}

// Runs the work on a thread whose stack holds a few thousand small calls.
void OnSmallStack(const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  auto run = [](void* w) -> void* {
    (*static_cast<const std::function<void()>*>(w))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST_F(RouteSearch, AVeryLongTrackIsSearchedWithoutDeepCalls) {
  // 20000 dots in a line, on a stack that one call per dot would overflow
  // many times over.
  const int n = 20000;
  std::vector<R_DOT*> t;
  for (int i = 0; i < n; ++i) {
    t.push_back(Dot(i * 3, 0));
    if (i > 0) t[i - 1]->Link(t[i]);
  }
  FakeTrain train;
  train.speed = 0.2f;
  train.Place(0, t[0], t[1], nullptr);
  int steps = 0, wave = 0;
  OnSmallStack([&] {
    R_POS head;
    head.Set(t[0], 0, 0);
    steps = head.EstimateRoute(t[n - 1], nullptr, 0, &train.Head());
    head.Set(t[1], 0, t[1]->FindLink(t[0]));
    wave = head.FindRouteFrom(t[n - 1], nullptr);
  });
  EXPECT_EQ(steps, n - 2);
  EXPECT_EQ(wave, n - 1);
}

TEST_F(RouteSearch, TheCheckStackHolds95LinksAndSaysWhenItIsFull) {
  BuildY(120);
  FakeTrain train;
  train.length = 99.5f;  // 100 steps of room
  train.speed = 0.2f;
  PutTrainOnA(train, a1);
  RailMap.StartPushLine(b2, nullptr, 0, &train.Head());
  EXPECT_EQ(j->CheckAhead(100, a1, b1, &train.Head(), DIRECTION(192)), 1);
  EXPECT_EQ(RailSearch.check_count, kRailCheckStack);
  EXPECT_EQ(log_.Count("dots_num is large"), 5);
  // Fewer links than asked for: no.
  RailSearch.ClearCheckStack();
  EXPECT_EQ(j->CheckAhead(121, a1, b1, &train.Head(), DIRECTION(192)), 0);
  EXPECT_EQ(RailSearch.check_count, 0);
  EXPECT_EQ(j->CheckAhead(0, a1, b1, nullptr, DIRECTION(192)), 1);
  EXPECT_EQ(j->CheckAhead(1, a1, b1, nullptr, DIRECTION(192)), 0);
}

TEST_F(RouteSearch, FindPathBetweenPointsNearOneDotMarksOneLink) {
  R_DOT* d = Dot(500, 500);
  R_DOT* n1 = Dot(600, 500);
  R_DOT* n2 = Dot(500, 600);
  d->Link(n2);
  d->Link(n1);
  RailMap.FindPath(505, 500, 510, 502, 77);
  EXPECT_EQ(d->path_link, 1);
  EXPECT_EQ(d->path_owner, 77);
  EXPECT_EQ(n1->path_link, -1);
  EXPECT_EQ(n2->path_link, -1);
  RailMap.FindPath(505, 500, 505, 560, 78);
  EXPECT_EQ(d->path_link, 0);
}

TEST_F(RouteSearch, FindPathMarksEachDotFromTheStartToTheEnd) {
  // A ring with a tail: the route takes the shorter side of the ring.
  auto tail = Track(0, 0, 100, 0, 3);
  std::vector<R_DOT*> ring{tail[2], Dot(300, 0), Dot(400, 100), Dot(300, 200), Dot(200, 200), Dot(100, 100)};
  for (size_t i = 0; i < ring.size(); ++i) ring[i]->Link(ring[(i + 1) % ring.size()]);
  RailMap.FindPath(0, 0, 400, 100, 5);
  const R_DOT* at = tail[0];
  std::vector<const R_DOT*> walked{at};
  while (at->path_link >= 0 && walked.size() < 20) {
    EXPECT_EQ(at->path_owner, 5);
    at = at->links[at->path_link].to;
    walked.push_back(at);
  }
  EXPECT_EQ(walked, (std::vector<const R_DOT*>{tail[0], tail[1], tail[2], ring[1], ring[2]}));
}

TEST_F(RouteSearch, FindPathReportsWhatItCannotDo) {
  RailMap.FindPath(0, 0, 100, 100, 1);
  EXPECT_TRUE(log_.Contains("!!!ERROR!!!R_MAP: Can't found dot in 0,0"));
  auto a = Track(0, 0, 100, 0, 2);
  auto b = Track(5000, 0, 100, 0, 2);
  RailMap.FindPath(0, 0, 5000, 0, 1);
  EXPECT_TRUE(log_.Contains("!!!ERROR!!!R_MAP: Can't PushLineFindDot in 0,0"));
  EXPECT_EQ(a[0]->path_link, -1);
}

TEST_F(RouteSearch, FindRouteFromSpreadsAWaveToAnOccupiedDot) {
  auto t = Track(0, 0, 100, 0, 6);
  FakeTrain goal;
  goal.Place(0, t[4], t[5], t[3]);
  R_POS p;
  p.Set(t[0], 0, 0);
  EXPECT_EQ(p.FindRouteFrom(nullptr, goal.Sprite()), 3);
  EXPECT_EQ(RailSearch.best_dot, t[4]);
  EXPECT_EQ(p.FindRouteFrom(nullptr, nullptr), kRailNoSearch);
}

}  // namespace
}  // namespace railtest
