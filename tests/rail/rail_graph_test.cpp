// The rail graph: dots, links, lookups, the grid with its crossings, and
// rail positions with their saved form.
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "engine/foundation/error_log.h"
#include "tests/rail/rail_fixture.h"
#include "tests/world/test_world.h"

namespace railtest {
namespace {

using RailDots = RailGraphTest;

TEST_F(RailDots, CreateDotSharesADotWithinOneUnitAtTheSameHeight) {
  R_DOT* a = Dot(100, 200, 10);
  struct Case {
    int x, y, z;
    bool same;
  } cases[] = {
      {100, 200, 10, true}, {101, 199, 10, true}, {99, 201, 10, true},
      {102, 200, 10, false}, {100, 198, 10, false}, {100, 200, 11, false}, {100, 200, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    EXPECT_EQ(RailMap.FindDot(c.x, c.y, c.z) == a, c.same);
  }
  // Truncated toward zero, and one more reference on the shared dot.
  EXPECT_EQ(RailMap.CreateDot(100.9f, 200.7f, 10.2f), a);
  EXPECT_EQ(a->ref_count, 2);
  EXPECT_EQ(RailMap.GetDotCount(), 1);
}

TEST_F(RailDots, LinksMeasureForeshortenedLengthsAndDirectionsBothWays) {
  struct Case {
    int dx, dy, length, dir;
  } cases[] = {
      {0, 100, 150, 128}, {100, 0, 100, 64}, {0, -100, 150, 0}, {-100, 0, 100, 192}, {30, 40, 67, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    RailMap.ResetForTests();
    R_DOT* a = Dot(1000, 1000);
    R_DOT* b = Dot(1000 + c.dx, 1000 + c.dy);
    a->Link(b);
    ASSERT_EQ(a->link_count, 1);
    ASSERT_EQ(b->link_count, 1);
    EXPECT_EQ(a->links[0].length, c.length);
    EXPECT_EQ(b->links[0].length, c.length);
    EXPECT_EQ(a->links[0].dir.GetValue(), c.dir);
    EXPECT_EQ(b->links[0].dir.GetValue(), (c.dir + 128) & 255);
    EXPECT_EQ(a->links[0].to, b);
    EXPECT_EQ(b->links[0].to, a);
    EXPECT_EQ(a->links[0].reverse, 0);
    EXPECT_EQ(b->links[0].reverse, 0);
    EXPECT_FALSE(a->links[0].cross.IsSet());
    // A second Link adds nothing.
    b->Link(a);
    EXPECT_EQ(a->link_count, 1);
  }
}

TEST_F(RailDots, LinkIsRefusedToItselfAndWhenEitherSideIsFull) {
  R_DOT* a = Dot(0, 0);
  a->Link(a);
  EXPECT_EQ(a->link_count, 0);
  a->Link(nullptr);
  EXPECT_EQ(a->link_count, 0);

  R_DOT* hub = Dot(500, 500);
  for (int i = 0; i < kRailMaxLinks; ++i) hub->Link(Dot(500 + 10 * (i + 1), 600));
  ASSERT_EQ(hub->link_count, kRailMaxLinks);
  // The seventh link is refused on both sides, whichever side is full.
  R_DOT* late = Dot(400, 400);
  hub->Link(late);
  late->Link(hub);
  EXPECT_EQ(hub->link_count, kRailMaxLinks);
  EXPECT_EQ(late->link_count, 0);
  // Every back index names the link that leads back.
  for (int i = 0; i < hub->link_count; ++i) {
    const R_LINK& l = hub->links[i];
    ASSERT_LT(l.reverse, l.to->link_count);
    EXPECT_EQ(l.to->links[l.reverse].to, hub);
    EXPECT_EQ(l.to->links[l.reverse].reverse, i);
  }
}

TEST_F(RailDots, RemoveLinkToMendsTheMovedBackIndexAndThePathLink) {
  R_DOT* hub = Dot(0, 0);
  R_DOT* n[4];
  for (int i = 0; i < 4; ++i) {
    n[i] = Dot(100 * (i + 1), 0);
    // Each neighbour already has a link of its own, so the back indices are
    // not all 0.
    n[i]->Link(Dot(100 * (i + 1), 300));
    hub->Link(n[i]);
  }
  struct Case {
    int pathLink, removed, pathAfter;
  } cases[] = {{3, 1, 1}, {1, 1, -1}, {2, 1, 2}, {0, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pathLink << " remove " << c.removed);
    while (hub->link_count) hub->RemoveLinkTo(hub->links[0].to);
    for (R_DOT* d : n) hub->Link(d);
    hub->path_link = c.pathLink;
    hub->RemoveLinkTo(n[c.removed]);
    EXPECT_EQ(hub->link_count, 3);
    EXPECT_EQ(hub->FindLink(n[c.removed]), -1);
    EXPECT_EQ(hub->path_link, c.pathAfter);
    for (int i = 0; i < hub->link_count; ++i) {
      const R_LINK& l = hub->links[i];
      EXPECT_EQ(l.to->links[l.reverse].to, hub);
      EXPECT_EQ(l.to->links[l.reverse].reverse, i);
    }
    // The other side is the caller's to remove.
    EXPECT_EQ(n[c.removed]->FindLink(hub), 1);
    n[c.removed]->RemoveLinkTo(hub);
  }
}

TEST_F(RailDots, ReleaseKeepsASharedDotAndUnlinksTheLastOne) {
  R_DOT* a = Dot(0, 0);
  R_DOT* b = Dot(100, 0);
  R_DOT* c = Dot(200, 0);
  a->Link(b);
  b->Link(c);
  RailMap.CreateDot(100, 0, 0);  // b held twice
  R_DOT_HANDLE hb = b->GetHandle();
  b->Release();
  EXPECT_EQ(RailMap.DotFromHandle(hb), b);
  EXPECT_EQ(a->link_count, 1);
  b->Release();
  EXPECT_EQ(RailMap.DotFromHandle(hb), nullptr);
  EXPECT_EQ(a->link_count, 0);
  EXPECT_EQ(c->link_count, 0);
  EXPECT_EQ(RailMap.GetDotCount(), 2);
  // Released twice more: nothing happens past 0.
  R_DOT* d = RailMap.CreateDot(300, 0, 0);
  d->Release();
  EXPECT_EQ(RailMap.GetDotCount(), 2);
  // A handle of a released dot never names the dot made in its place.
  R_DOT* e = Dot(400, 0);
  EXPECT_EQ(RailMap.DotFromHandle(hb), nullptr);
  EXPECT_EQ(RailMap.DotFromHandle(e->GetHandle()), e);
  EXPECT_EQ(RailMap.DotFromHandle(0x12345678), nullptr);
}

TEST_F(RailDots, NearestDotQueriesSkipDotsWithoutLinks) {
  R_DOT* lone = Dot(10, 10);
  R_DOT* a = Dot(100, 100, 20);
  R_DOT* b = Dot(200, 100);
  a->Link(b);
  (void)lone;
  // Screen space: a's point is (100, 80).
  EXPECT_EQ(RailMap.FindNearestDot(10, 10), a);
  EXPECT_EQ(RailMap.FindNearestDot(100, 80), a);
  EXPECT_EQ(RailMap.FindNearestDot(160, 100), b);
  EXPECT_EQ(RailMap.FindNearestDot3(10, 10, 0), a);
  EXPECT_EQ(RailMap.FindNearestDotXY(10, 10), a);
  EXPECT_EQ(RailMap.FindNearestDot3(150, 100, 20), a);
  EXPECT_EQ(RailMap.FindNearestDot3(150, 100, 0), b);
  // Farther than the start value reaches: none.
  EXPECT_EQ(RailMap.FindNearestDot(30000, 30000), nullptr);
  // Points at the ends of the int range (a script may name any) are far from
  // every dot; their squared distances never overflow.
  EXPECT_EQ(RailMap.FindNearestDot(INT_MIN, INT_MAX), nullptr);
  EXPECT_EQ(RailMap.FindNearestDot3(INT_MAX, INT_MIN, INT_MIN), nullptr);
  EXPECT_EQ(RailMap.FindNearestDot3(100, 100, INT_MIN), nullptr);
  EXPECT_EQ(RailMap.FindNearestDotXY(INT_MIN, INT_MIN), nullptr);
}

TEST_F(RailDots, CrossingsAreMarkedBothWaysInsideTheGridOnly) {
  // Two segments crossing at (at, at), with the bounds that size the grid:
  // from 6750 on it has 100 cells of 75 (7500 units), below that
  // (max / 150) * 2 + 10.
  struct Case {
    int bound, at;
    bool crossed;
  } cases[] = {{6750, 100, true},  {6750, 7400, true},  {6750, 7540, false}, {9000, 7540, false},
               {6749, 7300, true}, {6749, 7400, false}, {0, 700, true},     {0, 800, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bound << " " << c.at);
    RailMap.ResetForTests();
    R_DOT* p1 = Dot(c.at - 40, c.at);
    R_DOT* p2 = Dot(c.at + 40, c.at);
    R_DOT* q1 = Dot(c.at, c.at - 40);
    R_DOT* q2 = Dot(c.at, c.at + 40);
    p1->Link(p2);
    q1->Link(q2);
    RailMap.max_x = RailMap.max_y = c.bound;
    RailMap.BuildGrid();
    const R_DOT* ends[4] = {p1, p2, q1, q2};
    // Each link names the other segment, in either of its directions.
    const std::set<const R_DOT*> segQ{q1, q2}, segP{p1, p2};
    for (int i = 0; i < 4; ++i) {
      const R_LINK* cross = ends[i]->GetCross(0);
      if (!c.crossed) {
        EXPECT_EQ(cross, nullptr);
        continue;
      }
      ASSERT_NE(cross, nullptr);
      std::set<const R_DOT*> named{ends[i]->GetCrossDot(0), cross->to};
      EXPECT_EQ(named, i < 2 ? segQ : segP);
    }
  }
}

TEST_F(RailDots, AFullGridCellDropsFurtherDotsAndSaysSo) {
  for (int i = 0; i < ARR_SIZE + 2; ++i) Dot(10 + i, 10 + (i % 2) * 3);
  RailMap.BuildGrid();
  EXPECT_EQ(DotGrid[0][0][0], ARR_SIZE - 1);
}

TEST_F(RailDots, CrossingsSurviveEditsWithoutNamingAnotherLink) {
  R_DOT* p1 = Dot(0, 50);
  R_DOT* p2 = Dot(100, 50);
  R_DOT* q1 = Dot(50, 0);
  R_DOT* q2 = Dot(50, 100);
  R_DOT* spur = Dot(50, -100);
  q1->Link(spur);  // q1's link 0
  p1->Link(p2);
  q1->Link(q2);  // q1's link 1
  RailMap.BuildGrid();
  auto crossesQ = [&](const R_DOT* d) {
    const R_LINK* c = d->GetCross(0);
    return c && ((c == &q1->links[q1->FindLink(q2)] && c->to == q2) ||
                 (c == &q2->links[q2->FindLink(q1)] && c->to == q1));
  };
  ASSERT_TRUE(crossesQ(p1));
  // Removing the spur moves q1's link to q2 into slot 0: the crossing
  // follows it.
  q1->RemoveLinkTo(spur);
  spur->RemoveLinkTo(q1);
  EXPECT_TRUE(crossesQ(p1));
  EXPECT_TRUE(crossesQ(p2));
  // Taking the crossing segment away leaves no crossing.
  q1->RemoveLinkTo(q2);
  q2->RemoveLinkTo(q1);
  EXPECT_EQ(p1->GetCross(0), nullptr);
  EXPECT_EQ(p2->GetCrossDot(0), nullptr);
  // And releasing its dot too.
  q1->Link(q2);
  RailMap.BuildGrid();
  ASSERT_NE(p1->GetCross(0), nullptr);
  q2->Release();
  EXPECT_EQ(p1->GetCross(0), nullptr);
}

TEST_F(RailDots, SegmentsThatShareAnEndOrRunParallelDoNotCross) {
  R_DOT* a = Dot(0, 0);
  R_DOT* b = Dot(100, 100);
  R_DOT* c = Dot(100, 0);
  R_DOT* d = Dot(0, 10);
  R_DOT* e = Dot(100, 110);
  a->Link(b);
  a->Link(c);  // shares a
  d->Link(e);  // parallel to a-b
  RailMap.BuildGrid();
  for (R_DOT* x : {a, b, c, d, e})
    for (int i = 0; i < x->link_count; ++i) EXPECT_EQ(x->GetCross(i), nullptr);
}

TEST_F(RailDots, DistancesProjectionAndNearestPosition) {
  R_DOT* a = Dot(100, 100);
  R_DOT* b = Dot(200, 100);
  R_DOT* c = Dot(100, 200);
  a->Link(b);
  a->Link(c);
  EXPECT_EQ(a->DistanceTo(b), 100);
  EXPECT_EQ(a->DistanceToXYZ(103, 104, 0), 5);
  EXPECT_FLOAT_EQ(a->ApproxDistance(110, 120), 20.0f + 0.398f * 10.0f);
  EXPECT_EQ(a->ApproxDistanceInt(110, 120), 25);
  // Along x a unit counts one, along y one and a half.
  EXPECT_EQ(a->ProjectOnLink(150, 130, 0), 50);
  EXPECT_EQ(a->ProjectOnLink(130, 150, 1), 75);
  EXPECT_EQ(a->DistanceToLink(150, 130, 0, 0), 30);
  // Beside the segment: from its midpoint, with 4 more in z.
  EXPECT_EQ(a->DistanceToLink(300, 100, 0, 0), ILength3(150 - 300, 0, 4));
  EXPECT_EQ(a->BestLinkByDir(DIRECTION(70)), 0);
  EXPECT_EQ(a->BestLinkByDir(DIRECTION(120)), 1);
  EXPECT_EQ(a->BestLinkByDir(DIRECTION(96)), 0);  // a tie: the first

  R_POS pos;
  b->FindNearestPos(160, 104, 0, pos);  // over the links of a (b's neighbour)
  EXPECT_EQ(pos.dot, a);
  EXPECT_EQ(pos.link, 0);
  EXPECT_EQ(pos.dist, 60);
  b->FindNearestPos(400, 100, 0, pos);  // past the end: clamped to the link
  EXPECT_EQ(pos.dist, 99);
  R_POS untouched;
  untouched.dist = 7;
  Dot(900, 900)->FindNearestPos(0, 0, 0, untouched);
  EXPECT_EQ(untouched.dot, nullptr);
  EXPECT_EQ(untouched.dist, 7);
}

TEST_F(RailDots, PositionsReverseAndFindOccupiedDotsTwoLinksOn) {
  auto t = Track(0, 0, 100, 0, 4);
  R_POS p;
  p.Set(t[0], 30, 0);
  EXPECT_EQ(p.Dot2(), t[1]);
  EXPECT_EQ(p.GetLinkLength(), 100);
  EXPECT_EQ(p.GetDir().GetValue(), 64);
  R_POS r = p.Reversed();
  EXPECT_EQ(r.dot, t[1]);
  EXPECT_EQ(r.dist, 70);
  EXPECT_EQ(r.Dot2(), t[0]);
  R_POS none;
  EXPECT_EQ(none.Dot2(), nullptr);
  EXPECT_EQ(none.GetLinkLength(), 0);
  EXPECT_EQ(none.GetDir().GetValue(), 0);

  FakeTrain other;
  EXPECT_EQ(p.FindOccupiedNear(), nullptr);
  other.Place(0, t[3], nullptr, nullptr);
  EXPECT_EQ(p.FindOccupiedNear(), t[3]);
}

TEST_F(RailDots, PositionsRoundTripTheirSixteenBytesWithoutTheFraction) {
  R_DOT* a = Dot(-300, 1200, 24);
  R_DOT* b = Dot(-200, 1300, 24);
  a->Link(Dot(0, 0));
  a->Link(b);
  R_POS p;
  p.Set(a, 77, 1);
  p.frac = 40000;
  gwtest::ByteStream s;
  ASSERT_TRUE(p.Save(s));
  const std::vector<uint8_t> expected = {0xD4, 0xFE, 0xB0, 0x04, 0x18, 0x00, 0x38, 0xFF,
                                         0x14, 0x05, 0x18, 0x00, 0x00, 0x00, 0x4D, 0x00};
  EXPECT_EQ(s.bytes, expected);
  R_POS q;
  q.frac = 123;
  ASSERT_TRUE(q.Load(s));
  EXPECT_EQ(q.dot, a);
  EXPECT_EQ(q.link, 1);
  EXPECT_EQ(q.dist, 77);
  EXPECT_EQ(q.frac, 0);
}

TEST_F(RailDots, APositionThatNamesNoLinkLoadsWithoutADot) {
  R_DOT* a = Dot(10, 10);
  R_DOT* b = Dot(110, 10);
  a->Link(b);
  R_POS good;
  good.Set(a, 5, 0);
  gwtest::ByteStream saved;
  good.Save(saved);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"second dot missing", {}},
      {"first dot missing", {}},
      {"cut short", {}},
      {"dots not linked", {}},
  };
  cases[0].bytes = saved.bytes;
  cases[0].bytes[6] = 0x50;  // x 80: no dot there
  cases[1].bytes = saved.bytes;
  cases[1].bytes[0] = 0x50;
  cases[2].bytes = std::vector<uint8_t>(saved.bytes.begin(), saved.bytes.begin() + 13);
  Dot(10, 300)->Link(Dot(500, 500));
  cases[3].bytes = saved.bytes;
  cases[3].bytes[6] = 0x0A;  // the second dot becomes (10, 300), not linked to a
  cases[3].bytes[8] = 0x2C;
  cases[3].bytes[9] = 0x01;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    gwtest::ByteStream s(k.bytes);
    R_POS p;
    p.Set(a, 9, 0);
    EXPECT_FALSE(p.Load(s));
    EXPECT_EQ(p.dot, nullptr);
  }
}

TEST_F(RailDots, LockSegmentLocksTheNearestDotAndItsNearestNeighbour) {
  auto t = Track(0, 0, 100, 0, 3);
  RailMap.LockSegment(140, 10, 6);
  EXPECT_EQ(t[0]->side_lock, 0);
  EXPECT_EQ(t[1]->side_lock, 6);
  EXPECT_EQ(t[2]->side_lock, 6);
  R_DOT* lone = Dot(1000, 1000);
  RailMap.LockSegment(1000, 1000, 5);
  EXPECT_EQ(lone->side_lock, 5);
}

TEST_F(RailDots, ReleaseAllLetsGoOfOneReferencePerDot) {
  auto t = Track(0, 0, 100, 0, 3);
  t[1]->AddRef();
  RailMap.ReleaseAll();
  ASSERT_EQ(RailMap.GetDotCount(), 1);
  EXPECT_EQ(RailMap.GetDot(0), t[1]);
  EXPECT_EQ(t[1]->link_count, 0);
}

}  // namespace
}  // namespace railtest
