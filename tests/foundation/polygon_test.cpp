/*
 * Checks how a polygon's ring of points grows, closes, turns into a rectangle and empties, and
 * which points count as inside. Ring copies the linked nodes into a vector, newest point first, so
 * a test can compare the whole order in one expectation. On the way it also checks that the last
 * node leads back to the head.
 */
#include "engine/foundation/polygon.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<VECTOR2> Ring(const POLYGON& p) {
  std::vector<VECTOR2> points;
  const POLYGON_NODE* n = p.GetHead();
  for (int i = 0; i < p.GetCount(); ++i, n = n->next) points.push_back(n->position);
  // An empty polygon has a null head, so there is no ring to check.
  if (n) {
    EXPECT_EQ(n, p.GetHead());  // the ring closes
  }
  return points;
}

TEST(Polygon, PointsOnALineSlideTheNewestPoint) {
  POLYGON p;
  p.AddPoint(VECTOR2(0, 0));
  p.AddPoint(VECTOR2(10, 0));
  // The direction stays the same, so the second point moves from (10, 0) to (20, 0) and the count
  // stays 2.
  p.AddPoint(VECTOR2(20, 0));
  EXPECT_EQ(p.GetCount(), 2);
  EXPECT_EQ(Ring(p), (std::vector<VECTOR2>{VECTOR2(20, 0), VECTOR2(0, 0)}));
}

TEST(Polygon, ATurnAddsAPoint) {
  POLYGON p;
  p.AddPoint(VECTOR2(0, 0));
  EXPECT_EQ(p.GetHead()->next, p.GetHead());
  p.AddPoint(VECTOR2(10, 0));
  p.AddPoint(VECTOR2(10, 10));
  EXPECT_EQ(Ring(p), (std::vector<VECTOR2>{VECTOR2(10, 10), VECTOR2(10, 0), VECTOR2(0, 0)}));
  p.Close();
  EXPECT_EQ(p.GetCount(), 3);
  EXPECT_TRUE(p.IsInside(VECTOR2(8, 2)));
  EXPECT_FALSE(p.IsInside(VECTOR2(2, 8)));
}

TEST(Polygon, ClosingAOnePointRing) {
  POLYGON p;
  p.Close();
  EXPECT_EQ(p.GetCount(), 0);
  p.AddPoint(VECTOR2(3, 4));
  p.Close();
  // Closing a single point adds a second node at the same place, so the count becomes 2.
  EXPECT_EQ(Ring(p), (std::vector<VECTOR2>{VECTOR2(3, 4), VECTOR2(3, 4)}));
}

TEST(Polygon, Rectangle) {
  POLYGON p;
  // SetRect must drop this point: the ring below holds the four corners alone.
  p.AddPoint(VECTOR2(1, 1));
  p.SetRect(VECTOR2(0, 0), VECTOR2(10, 10));
  EXPECT_EQ(p.GetKind(), 2);
  EXPECT_EQ(Ring(p), (std::vector<VECTOR2>{VECTOR2(0, 10), VECTOR2(10, 10), VECTOR2(10, 0), VECTOR2(0, 0)}));
  struct Case {
    VECTOR2 point;
    bool inside;
  } cases[] = {
      {VECTOR2(5, 5), true}, {VECTOR2(15, 5), false}, {VECTOR2(5, -1), false}, {VECTOR2(5, 11), false},
      {VECTOR2(-1, 5), false}, {VECTOR2(9.5f, 0.5f), true},
  };
  for (const Case& c : cases) EXPECT_EQ(p.IsInside(c.point), c.inside) << c.point.x << "," << c.point.y;
  p.Clear();
  EXPECT_EQ(p.GetKind(), 0);
  EXPECT_EQ(p.GetCount(), 0);
  EXPECT_EQ(p.GetHead(), nullptr);
  p.Clear();
  EXPECT_EQ(p.GetCount(), 0);
}

// A vertex straight below the point counts once when its edges lie on both
// sides of the point.
TEST(Polygon, VertexStraightBelowThePoint) {
  POLYGON p;
  for (VECTOR2 v : {VECTOR2(0, 0), VECTOR2(10, 0), VECTOR2(10, 10), VECTOR2(5, 20), VECTOR2(0, 10)}) p.AddPoint(v);
  EXPECT_EQ(p.GetCount(), 5);
  EXPECT_TRUE(p.IsInside(VECTOR2(5, 5)));
  EXPECT_TRUE(p.IsInside(VECTOR2(5, 15)));
  EXPECT_FALSE(p.IsInside(VECTOR2(5, 25)));
}

TEST(Polygon, EmptyAndOnePointRingsContainNothing) {
  POLYGON p;
  EXPECT_FALSE(p.IsInside(VECTOR2(0, 0)));
  p.AddPoint(VECTOR2(0, 0));
  EXPECT_FALSE(p.IsInside(VECTOR2(0, 0)));
  // NewPoint makes a node without linking it into the ring, so the caller has to delete it.
  POLYGON_NODE* n = p.NewPoint(VECTOR2(1, 2));
  EXPECT_EQ(n->position, VECTOR2(1, 2));
  EXPECT_EQ(n->next, nullptr);
  delete n;
}

}  // namespace
