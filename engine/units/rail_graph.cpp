// The rail graph: dots, links, the grid index with the crossings, and rail
// positions with their saved form.
#include "engine/units/rail_graph.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "engine/foundation/error_log.h"
#include "engine/foundation/fetch_lines.h"
#include "engine/foundation/int_arith.h"
#include "engine/foundation/random.h"
#include "engine/foundation/stream.h"
#include "engine/render/color.h"
#include "engine/render/graph.h"
#include "engine/units/engine.h"
#include "engine/units/route_search.h"
#include "engine/world/world_host.h"

R_MAP RailMap;
int DotGrid[kRailGridCells][kRailGridCells][ARR_SIZE];

namespace {

// The program's own text, in code page 1251: "the dot has no links - that
// cannot be".
const char kNoLinksText[] =
    "\xed\xe5\xf2\xf3 \xf1\xe2\xff\xe7\xe5\xe9 \xf3 \xf2\xee\xf7\xea\xe8 - \xf2\xe0\xea\xee\xe3\xee "
    "\xe1\xfb\xf2\xfc \xed\xe5 \xec\xee\xe6\xe5\xf2";

// Handles: the slot index plus one in the low bits, the slot's generation
// above it, so that a released dot's handle never names its successor.
constexpr int kHandleIndexBits = 20;
constexpr uint32_t kHandleIndexMask = (1u << kHandleIndexBits) - 1;
constexpr uint32_t kHandleGenerations = 1u << (32 - kHandleIndexBits);

// An integer square root for values beyond the int range (cross products of
// far-apart points): the largest r with r * r <= v.
int64_t ISqrt64(int64_t v) {
  if (v <= 0) return 0;
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
  while (r > 0 && r * r > v) --r;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

int64_t Square64(int64_t v) { return v * v; }

}  // namespace

int RailLength(int dx, int dy) {
  // The 9/4 product is divided by 4 toward zero before the sum.
  return ClampToInt32(ISqrt64(Square64(dx) + Square64(dy) * 9 / 4));
}

// ---- R_OCCUPANT ----

namespace {

// Kept for the whole run: dots that live as long may still leave it.
std::vector<R_DOT*>& OccupiedList() {
  static auto* list = new std::vector<R_DOT*>;
  return *list;
}

}  // namespace

const std::vector<R_DOT*>& OccupiedRailDots() { return OccupiedList(); }

void R_OCCUPANT::FetchForClear() const {
  const std::vector<R_DOT*>& list = OccupiedList();
  if (!car_ || slot_ < 0 || size_t(slot_) >= list.size()) return;
  FetchLines(&list[size_t(slot_)], sizeof(R_DOT*));
  FetchLines(&list.back()->occupant, sizeof(R_OCCUPANT));
}

void R_OCCUPANT::Set(RAIL_CAR* car) {
  std::vector<R_DOT*>& list = OccupiedList();
  if (car && slot_ < 0) {
    slot_ = int32_t(list.size());
    list.push_back(dot_);
  } else if (!car && slot_ >= 0) {
    R_DOT* last = list.back();
    list[size_t(slot_)] = last;
    last->occupant.slot_ = slot_;
    list.pop_back();
    slot_ = -1;
  }
  car_ = car;
}

// ---- R_DOT ----

void R_DOT::Release() {
  if (ref_count == 0) return;
  if (--ref_count > 0) return;
  occupant = nullptr;
  for (int i = 0; i < link_count; ++i) links[i].to->RemoveLinkTo(this);
  link_count = 0;
  // The cars standing on the dot learn of it while it still exists.
  ENGINE::OnRailDotGone(this);
  RailMap.Forget(this);
  delete this;
}

void R_DOT::Link(R_DOT* other) {
  if (!other || FindLink(other) >= 0) return;
  // A rail whose ends fall within one unit has one dot for both ends: a
  // link of length 0 to itself would divide by zero later.
  if (other == this) return;
  // Both sides or neither: a link whose back index names no link would be
  // followed past the array.
  if (link_count >= kRailMaxLinks) {
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!!R_DOT: Too many links in %i,%i,%i", x, y, z);
    return;
  }
  if (other->link_count >= kRailMaxLinks) {
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!!R_DOT: Too many links2 in %i,%i,%i", other->x, other->y, other->z);
    return;
  }
  R_LINK& there = links[link_count];
  there = R_LINK();
  there.to = other;
  there.dir = DirectionFromXY(float(other->x - x), float(other->y - y));
  there.length = RailLength(x - other->x, y - other->y);
  there.reverse = other->link_count;
  ++link_count;

  R_LINK& back = other->links[other->link_count];
  back = R_LINK();
  back.to = this;
  back.dir = there.dir.Opposite();
  back.length = there.length;
  back.reverse = link_count - 1;
  ++other->link_count;
  ++RailMap.version_;
}

int R_DOT::FindLink(const R_DOT* other) const {
  if (!other) return -1;
  for (int i = 0; i < link_count; ++i)
    if (links[i].to == other) return i;
  return -1;
}

void R_DOT::RemoveLinkTo(const R_DOT* other) {
  int i = FindLink(other);
  if (i < 0) return;
  int last = link_count - 1;
  if (i != last) {
    links[i] = links[last];
    links[i].to->links[links[i].reverse].reverse = i;
  }
  --link_count;
  ++RailMap.version_;
  if (path_link == i)
    path_link = -1;
  else if (path_link == last)
    path_link = i;
  // The cars whose places name the dot's links by index follow the move.
  ENGINE::OnRailLinkRemoved(this, i, last);
}

void R_DOT::Unlink(R_DOT* other) {
  if (!other) return;
  other->RemoveLinkTo(this);
  RemoveLinkTo(other);
}

int R_DOT::DistanceTo(const R_DOT* other) const { return ILength3(x - other->x, y - other->y, z - other->z); }

int R_DOT::DistanceToXYZ(int px, int py, int pz) const { return ILength3(x - px, y - py, z - pz); }

float R_DOT::ApproxDistance(float px, float py) const {
  float a = std::fabs(px - float(x));
  float b = std::fabs(py - float(y));
  return a > b ? a + 0.398f * b : b + 0.398f * a;
}

int R_DOT::ApproxDistanceInt(int px, int py) const { return ApproxHypotInt(px - x, py - y); }

int R_DOT::ProjectOnLink(int px, int py, int j) const {
  DIRECTION d = links[j].dir - DIRECTION(64);
  float along = float(px - x) * d.Cos() + float(3 * (py - y)) * d.Sin() / 2.0f;
  return TruncToInt(along);
}

int R_DOT::DistanceToLink(int px, int py, int pz, int j) const {
  const R_DOT* o = links[j].to;
  int along = ProjectOnLink(px, py, j);
  int span = DistanceTo(o);
  if (along >= 0 && along <= links[j].length - 1 && span > 0) {
    int64_t ax = px - x, ay = py - y, az = pz - z;
    int64_t bx = o->x - x, by = o->y - y, bz = o->z - z;
    int64_t cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    double squared = double(cx) * double(cx) + double(cy) * double(cy) + double(cz) * double(cz);
    int64_t cross = squared >= 9.0e18 ? int64_t(std::sqrt(squared)) : ISqrt64(cx * cx + cy * cy + cz * cz);
    return ClampToInt32(cross / span);
  }
  int mx = (x + o->x) / 2, my = (y + o->y) / 2, mz = (z + o->z) / 2;
  return ILength3(mx - px, my - py, mz - pz + 4);
}

void R_DOT::FindNearestPos(int px, int py, int pz, R_POS& pos) const {
  int best = 65535;
  for (int i = 0; i < link_count; ++i) {
    R_DOT* n = links[i].to;
    for (int j = 0; j < n->link_count; ++j) {
      int d = n->DistanceToLink(px, py, pz, j);
      if (d < best) {
        best = d;
        pos.dot = n;
        pos.link = j;
      }
    }
  }
  if (best == 65535) return;
  int length = pos.dot->links[pos.link].length;
  pos.dist = std::max(0, std::min(pos.dot->ProjectOnLink(px, py, pos.link), length - 1));
}

int R_DOT::BestLinkByDir(DIRECTION d) const {
  if (link_count < 2) return 0;
  int best = 0;
  int bestTurn = d.Difference(links[0].dir);
  for (int i = 1; i < link_count; ++i) {
    int turn = d.Difference(links[i].dir);
    if (turn < bestTurn) {
      bestTurn = turn;
      best = i;
    }
  }
  return best;
}

const R_LINK* R_DOT::GetCross(int j) const {
  if (j < 0 || j >= link_count || !links[j].cross.IsSet()) return nullptr;
  const R_CROSS& c = links[j].cross;
  const R_DOT* a = RailMap.DotFromHandle(c.dot);
  const R_DOT* b = RailMap.DotFromHandle(c.to);
  if (!a || !b) return nullptr;
  // The index is checked against the far dot: a link moved by a removal
  // is found again, a removed one is gone.
  int k = c.link >= 0 && c.link < a->link_count && a->links[c.link].to == b ? c.link : a->FindLink(b);
  return k < 0 ? nullptr : &a->links[k];
}

R_DOT* R_DOT::GetCrossDot(int j) const {
  if (!GetCross(j)) return nullptr;
  return RailMap.DotFromHandle(links[j].cross.dot);
}

void R_DOT::LogError(unsigned kind, const char* text, int n) const {
  if (ErrorLog) ErrorLog->Error("R_DOT %i,%i", kind, text, n, x, y);
}

void R_DOT::DebugText() const {
  GRAPH* g = GlobalGraph;
  if (!g) return;
  for (int i = 0; i < link_count; ++i)
    g->PrintfXY(g->GetViewportRight() - 140.0f, g->GetViewportTop() + 70.0f + 30.0f * float(i + 1), "%i, %i, %i",
                links[i].dir.GetValue(), links[i].to->x, links[i].to->y);
}

// ---- R_POS ----

const R_LINK* R_POS::Link() const {
  return dot && link >= 0 && link < dot->link_count ? &dot->links[link] : nullptr;
}

R_DOT* R_POS::Dot2() const {
  const R_LINK* l = Link();
  return l ? l->to : nullptr;
}

DIRECTION R_POS::GetDir() const {
  const R_LINK* l = Link();
  return l ? l->dir : DIRECTION(0);
}

int R_POS::GetLinkLength() const {
  const R_LINK* l = Link();
  return l ? l->length : 0;
}

R_POS R_POS::Reversed() const {
  R_POS r;
  r.dot = Dot2();
  r.dist = GetLinkLength() - dist;
  r.frac = 0;
  const R_LINK* l = Link();
  r.link = l ? l->reverse : 0;
  return r;
}

namespace {

void WriteDotCoords(STREAM& s, const R_DOT* d) {
  s.WriteInt16(d ? static_cast<int16_t>(d->x) : 0);
  s.WriteInt16(d ? static_cast<int16_t>(d->y) : 0);
  s.WriteInt16(d ? static_cast<int16_t>(d->z) : 0);
}

bool ReadDotCoords(STREAM& s, int16_t (&at)[3]) { return s.ReadInt16(at[0]) && s.ReadInt16(at[1]) && s.ReadInt16(at[2]); }

}  // namespace

bool R_POS::Save(STREAM& stream) const {
  // A position on no link (a car off the rails) is written as zeros, which
  // name no link: both its ends would be one dot. So is one on rails that
  // only hidden pieces hold: the file has no rail there, and the car is
  // read back off the rails.
  const R_DOT* far = IsWritten() ? Dot2() : nullptr;
  WriteDotCoords(stream, far ? dot : nullptr);
  WriteDotCoords(stream, far);
  return stream.WriteInt32(far ? static_cast<int32_t>(static_cast<uint32_t>(dist) << 16) : 0);
}

bool R_POS::IsWritten() const {
  const R_LINK* l = Link();
  return l && l->IsLaidByWrittenPiece() && dot->IsSaved() && l->to->IsSaved();
}

bool R_POS_RECORD::NamesNoPlace() const {
  for (int i = 0; i < 3; ++i)
    if (first[i] != 0 || second[i] != 0) return false;
  return packed == 0;
}

bool ReadRailPosition(STREAM& stream, R_POS_RECORD& saved) {
  return ReadDotCoords(stream, saved.first) && ReadDotCoords(stream, saved.second) && stream.ReadInt32(saved.packed);
}

bool R_POS::Resolve(const R_MAP& graph, const R_POS_RECORD& saved) {
  R_DOT* first = graph.FindDot(saved.first[0], saved.first[1], saved.first[2]);
  R_DOT* second = graph.FindDot(saved.second[0], saved.second[1], saved.second[2]);
  const int index = first ? first->FindLink(second) : -1;
  frac = 0;
  if (index < 0) {
    dot = nullptr;
    return false;
  }
  dot = first;
  link = index;
  dist = saved.packed >> 16;
  return true;
}

bool R_POS::Load(STREAM& stream) {
  R_POS_RECORD saved;
  if (ReadRailPosition(stream, saved) && Resolve(RailMap, saved)) return true;
  // The car is placed on the rails afresh rather than on a link that is not
  // there.
  if (ErrorLog) ErrorLog->Log("!!!ERROR!!!RAIL: Read error");
  dot = nullptr;
  frac = 0;
  return false;
}

R_DOT* R_POS::FindOccupiedNear() const {
  R_DOT* d2 = Dot2();
  if (!d2) return nullptr;
  for (int i = 0; i < d2->link_count; ++i) {
    const R_DOT* n = d2->links[i].to;
    for (int j = 0; j < n->link_count; ++j)
      if (n->links[j].to->occupant) return n->links[j].to;
  }
  return nullptr;
}

// ---- R_MAP ----

R_MAP::~R_MAP() {
  // The dots go with the program; their holders are gone by now.
  for (int i = 0; i < dots.Count(); ++i) delete dots[i];
  dots.Clear();
  byCell_.clear();
}

R_DOT_HANDLE R_MAP::NewHandle(R_DOT* dot) {
  uint32_t index;
  if (!freeHandles_.empty()) {
    index = freeHandles_.back();
    freeHandles_.pop_back();
  } else {
    index = static_cast<uint32_t>(handles_.size());
    if (index >= kHandleIndexMask) return 0;  // a million dots: the rest go unnamed
    handles_.push_back(HandleSlot());
  }
  HandleSlot& slot = handles_[index];
  slot.dot = dot;
  return (slot.generation << kHandleIndexBits) | (index + 1);
}

void R_MAP::FreeHandle(R_DOT_HANDLE h) {
  uint32_t index = (h & kHandleIndexMask) - 1;
  if (h == 0 || index >= handles_.size()) return;
  HandleSlot& slot = handles_[index];
  slot.dot = nullptr;
  slot.generation = (slot.generation + 1) % kHandleGenerations;
  freeHandles_.push_back(index);
}

R_DOT* R_MAP::DotFromHandle(R_DOT_HANDLE h) const {
  uint32_t index = (h & kHandleIndexMask) - 1;
  if (h == 0 || index >= handles_.size()) return nullptr;
  const HandleSlot& slot = handles_[index];
  return slot.generation == (h >> kHandleIndexBits) ? slot.dot : nullptr;
}

void R_MAP::AddToList(R_DOT* dot) {
  dot->list_index = dots.Count();
  dots.Add(dot);
  byCell_[CellOf(dot->x, dot->y, dot->z)].push_back(dot);
}

void R_MAP::RemoveFromList(R_DOT* dot) {
  const int i = dot->list_index;
  if (i < 0 || i >= dots.Count() || dots[i] != dot) return;
  // The last dot takes the slot.
  dots.DeleteFast(i);
  if (i < dots.Count()) dots[i]->list_index = i;
  dot->list_index = -1;
  auto at = byCell_.find(CellOf(dot->x, dot->y, dot->z));
  if (at == byCell_.end()) return;
  std::vector<R_DOT*>& cell = at->second;
  auto d = std::find(cell.begin(), cell.end(), dot);
  if (d != cell.end()) {
    *d = cell.back();
    cell.pop_back();
  }
  if (cell.empty()) byCell_.erase(at);
}

void R_MAP::Forget(R_DOT* dot) {
  RemoveFromList(dot);
  ++version_;
  FreeHandle(dot->handle);
  dot->handle = 0;
  if (RailSearch.best_dot == dot) RailSearch.best_dot = nullptr;
  if (RailSearch.goal_dot == dot) RailSearch.goal_dot = nullptr;
}

R_DOT* R_MAP::CreateDot(float fx, float fy, float fz) {
  int px = TruncToInt(fx), py = TruncToInt(fy), pz = TruncToInt(fz);
  R_DOT* dot = FindDot(px, py, pz);
  if (!dot) {
    dot = new (std::nothrow) R_DOT(px, py, pz);
    if (!dot) FatalStop("!!!R_MAP::CreateDot- Not enough memory");
    dot->handle = NewHandle(dot);
    AddToList(dot);
    ++version_;
  }
  if (px > max_x)
    max_x = px;
  else if (px < min_x)
    min_x = px;
  if (py > max_y)
    max_y = py;
  else if (py < min_y)
    min_y = py;
  dot->AddRef();
  return dot;
}

R_DOT* R_MAP::FindDot(int px, int py, int pz) const {
  // The cells that the square within one unit touches; of the dots there
  // within one unit, the first in list order, as a walk over the list finds
  // it.
  R_DOT* found = nullptr;
  const CELL low = CellOf(int64_t(px) - 1, int64_t(py) - 1, pz);
  const CELL high = CellOf(int64_t(px) + 1, int64_t(py) + 1, pz);
  for (int64_t cy = low.y; cy <= high.y; ++cy)
    for (int64_t cx = low.x; cx <= high.x; ++cx) {
      auto at = byCell_.find(CELL{int32_t(cx), int32_t(cy), pz});
      if (at == byCell_.end()) continue;
      for (R_DOT* d : at->second)
        if (std::abs(int64_t(d->x) - px) <= 1 && std::abs(int64_t(d->y) - py) <= 1 &&
            (!found || d->list_index < found->list_index))
          found = d;
    }
  return found;
}

namespace {

// The squared distance of int coordinates (a script may give any), held at
// INT64_MAX where an offset reaches 2^30: such a dot is never the nearest, as
// only dots nearer than kRailUnreached count, and the sum stays in range.
int64_t SquaredDistance(int64_t dx, int64_t dy, int64_t dz = 0) {
  constexpr int64_t kFar = int64_t(1) << 30;
  if (std::abs(dx) >= kFar || std::abs(dy) >= kFar || std::abs(dz) >= kFar) return INT64_MAX;
  return Square64(dx) + Square64(dy) + Square64(dz);
}

// The dot's planar y in a grid: on screen (y - z) or on the ground (y).
int64_t PlanarY(const R_DOT* d, bool onScreen) { return onScreen ? int64_t(d->y) - d->z : int64_t(d->y); }

}  // namespace

const R_MAP::ScreenGrid& R_MAP::CurrentGrid(ScreenGrid& g, bool onScreen) const {
  if (g.built && g.version == version_ && g.count == dots.Count()) return g;
  g.built = true;
  g.version = version_;
  g.count = dots.Count();
  g.start.clear();
  g.entries.clear();
  g.across = g.down = 0;
  int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
  int linked = 0;
  for (int i = 0; i < dots.Count(); ++i) {
    const R_DOT* d = dots[i];
    if (d->link_count == 0) continue;
    minX = std::min<int64_t>(minX, d->x);
    maxX = std::max<int64_t>(maxX, d->x);
    minY = std::min(minY, PlanarY(d, onScreen));
    maxY = std::max(maxY, PlanarY(d, onScreen));
    ++linked;
  }
  if (linked == 0) return g;
  // About one dot per cell where the dots spread evenly.
  const int64_t side = std::clamp<int64_t>(int64_t(std::sqrt(double(linked))), 1, 1024);
  const int64_t span = std::max(maxX - minX, maxY - minY) + 1;
  g.cell = std::max<int64_t>(1, (span + side - 1) / side);
  g.left = minX;
  g.top = minY;
  g.across = int((maxX - minX) / g.cell) + 1;
  g.down = int((maxY - minY) / g.cell) + 1;
  auto cellOf = [&](const R_DOT* d) {
    return size_t((PlanarY(d, onScreen) - g.top) / g.cell) * size_t(g.across) + size_t((d->x - g.left) / g.cell);
  };
  g.start.assign(size_t(g.across) * size_t(g.down) + 1, 0);
  for (int i = 0; i < dots.Count(); ++i)
    if (dots[i]->link_count) ++g.start[cellOf(dots[i]) + 1];
  for (size_t c = 1; c < g.start.size(); ++c) g.start[c] += g.start[c - 1];
  std::vector<int> next(g.start.begin(), g.start.end() - 1);
  g.entries.resize(size_t(linked));
  for (int i = 0; i < dots.Count(); ++i)
    if (dots[i]->link_count) g.entries[size_t(next[cellOf(dots[i])]++)] = i;
  return g;
}

template <typename Measure>
R_DOT* R_MAP::NearestInGrid(bool onScreen, int64_t px, int64_t py, Measure measure) const {
  const ScreenGrid& g = CurrentGrid(onScreen ? screen_ : ground_, onScreen);
  if (g.across == 0) return nullptr;
  auto cellAlong = [&](int64_t offset, int cells) { return int(std::clamp<int64_t>(offset / g.cell, 0, cells - 1)); };
  const int cx = px < g.left ? 0 : cellAlong(px - g.left, g.across);
  const int cy = py < g.top ? 0 : cellAlong(py - g.top, g.down);
  // The same answer as a walk over the list: the smallest measure below the
  // start value, the first in list order on ties.
  int64_t best = kRailUnreached;
  int bestIndex = -1;
  auto visit = [&](int x, int y) {
    const size_t c = size_t(y) * size_t(g.across) + size_t(x);
    for (int k = g.start[c]; k < g.start[c + 1]; ++k) {
      const int i = g.entries[size_t(k)];
      const int64_t m = measure(dots[i]);
      if (m < best || (m == best && bestIndex >= 0 && i < bestIndex)) {
        best = m;
        bestIndex = i;
      }
    }
  };
  // Rings of cells around the point's cell (or the nearest cell to a point
  // outside): a cell of ring r lies at least (r - 1) cells away, so the rings
  // stop once that is farther than the best dot found.
  const int rings = std::max(g.across, g.down);
  for (int r = 0; r <= rings; ++r) {
    const int64_t reach = int64_t(r - 1) * g.cell;
    if (r > 1 && (reach > (int64_t(1) << 20) || reach * reach > best)) break;
    for (int y = std::max(cy - r, 0); y <= std::min(cy + r, g.down - 1); ++y) {
      if (y == cy - r || y == cy + r) {
        for (int x = std::max(cx - r, 0); x <= std::min(cx + r, g.across - 1); ++x) visit(x, y);
        continue;
      }
      if (cx - r >= 0) visit(cx - r, y);
      if (cx + r < g.across) visit(cx + r, y);
    }
  }
  return bestIndex < 0 ? nullptr : dots[bestIndex];
}

R_DOT* R_MAP::FindNearestDot(int px, int py) const {
  return NearestInGrid(true, px, py, [&](const R_DOT* d) {
    return SquaredDistance(int64_t(d->x) - px, PlanarY(d, true) - py);
  });
}

R_DOT* R_MAP::FindNearestDot3(int px, int py, int pz) const {
  return NearestInGrid(false, px, py, [&](const R_DOT* d) {
    return SquaredDistance(int64_t(d->x) - px, int64_t(d->y) - py, int64_t(pz) - d->z);
  });
}

R_DOT* R_MAP::FindNearestDotXY(int px, int py) const {
  return NearestInGrid(false, px, py,
                       [&](const R_DOT* d) { return SquaredDistance(int64_t(d->x) - px, int64_t(d->y) - py); });
}

void R_MAP::AddDotToArray(int cx, int cy, int across, int down, int index) {
  if (cx < 0 || cy < 0 || cx >= across || cy >= down) return;
  int* cell = DotGrid[cx][cy];
  if (cell[0] >= ARR_SIZE - 1) {
    LogError(ERR_GENERAL, "AddDotToArray() a[x][y][0] >= ARR_SIZE", cell[0]);
    return;
  }
  cell[++cell[0]] = index;
}

namespace {

// Cells of the grid along one axis for the largest coordinate.
int GridCellsFor(int maxCoord) {
  int n = maxCoord / 150;
  return n < 45 ? n * 2 + 10 : kRailGridCells;
}

}  // namespace

void R_MAP::BuildGrid() {
  int across = std::clamp(GridCellsFor(max_x), 0, kRailGridCells);
  int down = std::clamp(GridCellsFor(max_y), 0, kRailGridCells);
  for (int cx = 0; cx < across; ++cx)
    for (int cy = 0; cy < down; ++cy) DotGrid[cx][cy][0] = 0;
  for (int i = 0; i < dots.Count(); ++i) {
    R_DOT* d = dots[i];
    d->SetWave(0);
    int cx = d->x / kRailGridCellSize, cy = d->y / kRailGridCellSize;
    // A dot whose own cell lies outside the grid is not indexed at all,
    // not even in the cells before it.
    if (cx < 0 || cy < 0 || cx >= across || cy >= down) continue;
    AddDotToArray(cx, cy, across, down, i);
    AddDotToArray(cx - 1, cy, across, down, i);
    AddDotToArray(cx, cy - 1, across, down, i);
    AddDotToArray(cx - 1, cy - 1, across, down, i);
  }
  for (int cx = 0; cx < across; ++cx)
    for (int cy = 0; cy < down; ++cy) {
      const int* cell = DotGrid[cx][cy];
      for (int k = 1; k <= cell[0]; ++k)
        for (int l = k + 1; l <= cell[0]; ++l) {
          R_DOT* a = dots[cell[k]];
          R_DOT* b = dots[cell[l]];
          for (int i = 0; i < a->link_count; ++i)
            for (int j = 0; j < b->link_count; ++j) TestCrossing(a, i, b, j);
        }
    }
}

// Segments P1-P2 (link i of p1) and Q1-Q2 (link j of q1), in x and y only.
void R_MAP::TestCrossing(R_DOT* p1, int i, R_DOT* q1, int j) {
  R_DOT* p2 = p1->links[i].to;
  R_DOT* q2 = q1->links[j].to;
  if (p1 == q1 || p1 == q2 || p2 == q1 || p2 == q2) return;
  double x1 = p1->x, y1 = p1->y, x2 = p2->x, y2 = p2->y;
  double x3 = q1->x, y3 = q1->y, x4 = q2->x, y4 = q2->y;
  double d = (x2 - x1) * (y4 - y3) - (y2 - y1) * (x4 - x3);
  if (d == 0.0) return;
  double t = ((x3 - x1) * (y4 - y3) - (y3 - y1) * (x4 - x3)) / d;
  int ix = TruncToInt(x1 + t * (x2 - x1));
  int iy = TruncToInt(y1 + t * (y2 - y1));
  auto within = [](int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); };
  if (!within(ix, p1->x, p2->x) || !within(iy, p1->y, p2->y) || !within(ix, q1->x, q2->x) ||
      !within(iy, q1->y, q2->y))
    return;
  int pBack = p2->FindLink(p1);
  int qBack = q2->FindLink(q1);
  if (pBack < 0 || qBack < 0) return;
  R_CROSS towardQ{q1->handle, q2->handle, j};
  R_CROSS towardP{p1->handle, p2->handle, i};
  p1->links[i].cross = towardQ;
  p2->links[pBack].cross = towardQ;
  q1->links[j].cross = towardP;
  q2->links[qBack].cross = towardP;
  ++version_;
}

void R_MAP::LockSegment(int px, int py, int value) {
  auto squared = [&](const R_DOT* d) {
    double dx = double(d->x) - px, dy = double(d->y) - py;
    return dx * dx + dy * dy;
  };
  R_DOT* nearest = nullptr;
  for (int i = 0; i < dots.Count(); ++i)
    if (!nearest || squared(dots[i]) < squared(nearest)) nearest = dots[i];
  if (!nearest) return;
  nearest->side_lock = value;
  if (nearest->link_count == 0) {
    LogError(ERR_GENERAL, kNoLinksText, 0);
    return;
  }
  R_DOT* other = nullptr;
  for (int i = 0; i < nearest->link_count; ++i) {
    R_DOT* n = nearest->links[i].to;
    if (!other || squared(n) < squared(other)) other = n;
  }
  other->side_lock = value;
}

void R_MAP::ReleaseAll() {
  for (int i = dots.Count() - 1; i >= 0; --i)
    if (i < dots.Count()) dots[i]->Release();
}

void R_MAP::ResetForTests() {
  for (int i = 0; i < dots.Count(); ++i) {
    ENGINE::OnRailDotGone(dots[i]);
    FreeHandle(dots[i]->handle);
    delete dots[i];
  }
  dots.Clear();
  byCell_.clear();
  ++version_;
  min_x = min_y = 10000;
  max_x = max_y = 0;
  RailSearch = RAIL_SEARCH();
}

void R_MAP::LogError(unsigned kind, const char* text, int n) const {
  if (ErrorLog) ErrorLog->Error("R_MAP", kind, text, n);
}

namespace {

COLOR Through16(int r, int g, int b) { return COLOR(PIXEL16(COLOR(r, g, b))); }

}  // namespace

void R_MAP::Draw() const {
  GRAPH* g = GlobalGraph;
  if (!g) return;
  VECTOR2 origin = GlobalWorld ? *GlobalWorld->GetViewOrigin() : VECTOR2(0.0f, 0.0f);
  auto screen = [&](const R_DOT* d) { return VECTOR2(float(d->x), float(d->y - d->z)) - origin; };
  const COLOR white = Through16(255, 255, 255), black = Through16(0, 0, 0), red = Through16(255, 0, 0);
  const COLOR lightRed = Through16(255, 128, 128), green = Through16(0, 255, 0), blue = Through16(0, 0, 255);
  for (int i = 0; i < dots.Count(); ++i) {
    const R_DOT* d = dots[i];
    VECTOR2 p = screen(d);
    if (!(p.x > -50.0f && p.y > -50.0f && p.x < 1000.0f && p.y < 1000.0f)) continue;
    // The dot's height: a line down to its ground point and a tick there.
    g->DrawLine(p, p + VECTOR2(0.0f, float(d->z)), blue);
    g->DrawLine(p + VECTOR2(-2.0f, float(d->z)), p + VECTOR2(2.0f, float(d->z)), blue);
    for (int j = 0; j < d->link_count; ++j) {
      const R_LINK& l = d->links[j];
      const R_DOT* n = l.to;
      COLOR c = white;
      if (d->link_count > 3 && n->link_count > 3) c = black;
      if (d->marked && n->marked) c = red;
      if (d->path_link == j || n->path_link == l.reverse) c = lightRed;
      g->DrawLine(p, screen(n), c);
      if (const R_DOT* across = d->GetCrossDot(j)) g->DrawLine(p, screen(across), green);
    }
    COLOR mark = d->occupant ? red : white;
    g->DrawLine(p + VECTOR2(-2.0f, 0.0f), p + VECTOR2(2.0f, 0.0f), mark);
    g->DrawLine(p + VECTOR2(0.0f, -2.0f), p + VECTOR2(0.0f, 2.0f), mark);
  }
}
