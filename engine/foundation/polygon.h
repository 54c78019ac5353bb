// POLYGON: a closed ring of 2-D points in map coordinates, built point by
// point while the designer draws an area (or as a rectangle), against which
// the spatial index tests sprites. A point that continues a nearly straight
// line replaces the newest point instead of adding one, so a freehand stroke
// stays small.
#pragma once

#include <cstdint>

#include "engine/foundation/vectors.h"

struct POLYGON_NODE {
  VECTOR2 position;
  POLYGON_NODE* next = nullptr;
};

class POLYGON {
 public:
  POLYGON() = default;
  ~POLYGON() { Clear(); }
  POLYGON(const POLYGON&) = delete;
  POLYGON& operator=(const POLYGON&) = delete;

  // A new node at the position, in no ring yet.
  POLYGON_NODE* NewPoint(const VECTOR2& p);
  void AddPoint(const VECTOR2& p);
  // Adds the newest point's own position again (a one-point ring gets a
  // second node at the same place; longer rings stay as they are).
  void Close();
  // The ring of the rectangle's corners: (a.x, b.y), (b.x, b.y), (b.x, a.y),
  // (a.x, a.y).
  void SetRect(const VECTOR2& a, const VECTOR2& b);
  void Clear();
  int GetCount() const { return count_; }
  // Crossing parity, counting crossings on the +y side of the point; a point
  // on an edge or at a vertex may come out either way.
  bool IsInside(const VECTOR2& p) const;

  // The newest point; following next from it visits every point, newest
  // first, and returns to it.
  const POLYGON_NODE* GetHead() const { return head_; }
  int GetKind() const { return kind_; }  // 2 after SetRect, else 0

 private:
  int32_t kind_ = 0;
  POLYGON_NODE* head_ = nullptr;
  int32_t count_ = 0;
};
