/*
 * Keeps a polygon as a ring of linked nodes and tests whether a point lies inside it. AddPoint
 * leaves the newest point in head_ with the one before it in head_->next, so the ring runs from
 * newest to oldest. IsInside and Clear walk it by count_, which must therefore match the number of
 * nodes.
 */
#include "engine/foundation/polygon.h"

#include <new>

#include "engine/foundation/error_log.h"
#include "engine/foundation/int_arith.h"

POLYGON_NODE* POLYGON::NewPoint(const VECTOR2& p) {
  POLYGON_NODE* node = new (std::nothrow) POLYGON_NODE;
  if (!node) FatalStop("!!!ERROR!!!::POLYGON: Not enough memory %i", count_);
  node->position = p;
  node->next = nullptr;
  return node;
}

void POLYGON::AddPoint(const VECTOR2& p) {
  if (!head_) {
    head_ = NewPoint(p);
    head_->next = head_;
    count_ = 1;
    return;
  }
  if (count_ >= 2) {
    // Directions compared as plain values, without wrap-around.
    int a = DirectionFromXY(head_->next->position.x - head_->position.x,
                            head_->next->position.y - head_->position.y).GetValue();
    int b = DirectionFromXY(head_->next->position.x - p.x, head_->next->position.y - p.y).GetValue();
    // Nearly the same direction from both points to the previous one: the newest point moves to p
    // instead of leaving a needless vertex on a straight line.
    if (a - b < 2 && b - a < 2) {
      head_->position = p;
      return;
    }
  }
  POLYGON_NODE* node = NewPoint(head_->position);
  node->next = head_->next;
  head_->next = node;
  head_->position = p;
  ++count_;
}

void POLYGON::Close() {
  if (head_) AddPoint(head_->position);
}

void POLYGON::SetRect(const VECTOR2& a, const VECTOR2& b) {
  Clear();
  POLYGON_NODE* n0 = NewPoint(VECTOR2(a.x, b.y));
  POLYGON_NODE* n1 = NewPoint(VECTOR2(b.x, b.y));
  POLYGON_NODE* n2 = NewPoint(VECTOR2(b.x, a.y));
  POLYGON_NODE* n3 = NewPoint(VECTOR2(a.x, a.y));
  n0->next = n1;
  n1->next = n2;
  n2->next = n3;
  n3->next = n0;
  head_ = n0;
  count_ = 4;
  kind_ = 2;
}

void POLYGON::Clear() {
  POLYGON_NODE* node = head_;
  // The ring has no null end, so count_ stops the walk before it reaches a freed node.
  for (int i = 0; i < count_ && node; ++i) {
    POLYGON_NODE* next = node->next;
    delete node;
    node = next;
  }
  head_ = nullptr;
  kind_ = 0;
  count_ = 0;
}

namespace {

bool StrictlyBetween(float v, float a, float b) { return (a < v && v < b) || (b < v && v < a); }

}  // namespace

bool POLYGON::IsInside(const VECTOR2& p) const {
  if (count_ <= 1) return false;
  int n = 0;
  const POLYGON_NODE* q = head_;
  for (int i = 0; i < count_; ++i) {
    const POLYGON_NODE* r = q->next;
    const VECTOR2& qp = q->position;
    const VECTOR2& rp = r->position;
    // Counts edges crossed straight above p; an odd total means inside. The strict test also skips
    // vertical edges, which would divide by zero below.
    if (StrictlyBetween(p.x, qp.x, rp.x)) {
      // The edge's rise is taken as a whole number, as the editor always has.
      float t = static_cast<float>(TruncToInt(rp.y - qp.y));
      float y = qp.y + (p.x - qp.x) * t / (rp.x - qp.x);
      if (y > p.y) ++n;
    }
    if (rp.x == p.x) {
      // A vertex straight above or below the point counts once when its two
      // edges lie on opposite sides of the point.
      const POLYGON_NODE* s = r->next;
      // Neighbours at x 0 and 10 around a vertex at 5 count one crossing; both at 0 count none, as
      // the outline turns back there.
      if (StrictlyBetween(p.x, qp.x, s->position.x) && rp.y > p.y) ++n;
    }
    q = r;
  }
  return (n & 1) != 0;
}
