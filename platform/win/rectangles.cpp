// RECT helpers and MulDiv.
#include "platform/win/window.h"

#include <algorithm>
#include <cstdint>

namespace plat {

// ---- Rectangles ----

bool SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return false;
  r->left = left;
  r->top = top;
  r->right = right;
  r->bottom = bottom;
  return true;
}
bool SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }
// A null pointer counts as empty, and so does an inverted rectangle, such as left 10 with right 5.
bool IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
// The right and bottom edges are outside: in 0,0,10,10 the point 9,9 is a hit and 10,9 is not.
bool PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
bool OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return false;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return true;
}
bool InflateRect(RECT* r, int dx, int dy) {
  if (!r) return false;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return true;
}
bool IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  // The result is built in a local, so out may be the same object as a or b. Rectangles that only
  // touch do not intersect: 0,0,10,10 and 10,0,20,10 give left = right = 10, which is empty.
  RECT r;
  r.left = std::max(a->left, b->left);
  r.top = std::max(a->top, b->top);
  r.right = std::min(a->right, b->right);
  r.bottom = std::min(a->bottom, b->bottom);
  if (IsRectEmpty(&r)) {
    SetRectEmpty(out);
    return false;
  }
  *out = r;
  return true;
}
bool UnionRect(RECT* out, const RECT* a, const RECT* b) {
  // An empty rectangle adds nothing, so the other one is copied as it stands. When both are empty,
  // out gets b's coordinates, not zeros, and the result is false.
  if (IsRectEmpty(a)) {
    *out = *b;
    return !IsRectEmpty(b);
  }
  if (IsRectEmpty(b)) {
    *out = *a;
    return true;
  }
  RECT r;
  r.left = std::min(a->left, b->left);
  r.top = std::min(a->top, b->top);
  r.right = std::max(a->right, b->right);
  r.bottom = std::max(a->bottom, b->bottom);
  *out = r;
  return true;
}
bool EqualRect(const RECT* a, const RECT* b) {
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  // The product needs 64 bits: 100000 * 100000 overflows an int even when the quotient fits.
  int64_t p = static_cast<int64_t>(number) * numerator;
  int64_t d = denominator;
  // Moving the sign to the product keeps d / 2 a positive rounding step. For 7 * 1 / -2, p is -7
  // and d is 2, so (-7 - 1) / 2 gives -4.
  if (d < 0) {
    p = -p;
    d = -d;
  }
  // Rounded to the nearest, halves away from zero, as the system does.
  int64_t q = p >= 0 ? (p + d / 2) / d : (p - d / 2) / d;
  // Overflow returns the same -1 as a zero denominator, and -1 is also an ordinary quotient.
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}

}  // namespace plat
