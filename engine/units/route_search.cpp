// The train search, the check for room to reverse, and the wave search that
// marks routes for scripts. Each walks the graph depth-first in the order
// of the dots' links; the frames of the walk live in vectors owned here, so
// the depth of a search is bounded by memory, not by the call stack.
//
// The walks read the graph through WALK_GRAPH, a copy laid out for them and
// made afresh when the graph's version changes: each dot's links as small
// records (far dot by index, length, back index, direction, the ends of a
// crossing segment) and, per incoming link, which links turn too sharply to
// take without reversing. Beside it lie the per-link arrival arrays, which
// a new search invalidates by bumping one stamp instead of clearing them,
// and one cache line per dot with what a walk reads on every arrival.
#include "engine/units/route_search.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/world/sprite.h"

RAIL_SEARCH RailSearch;

namespace {

VECTOR2 SpritePoint(const SPRITE* s) {
  const VECTOR3& c = s->GetCoor();
  return VECTOR2(c.x, c.y);
}

// A link as the walks read it.
struct WALK_LINK {
  int32_t to = 0;  // the far dot's index in the copy
  int32_t length = 0;
  uint8_t reverse = 0;
  uint8_t dir = 0;  // DIRECTION toward `to`
  // The end dots of the segment crossing the link, by index; -1 for none.
  int32_t crossA = -1;
  int32_t crossB = -1;
};

// What the walks read of a dot most often, in one cache line: the steps
// of its arrivals per way in (valid while `arrived` is the search's stamp),
// and what a walk reads of the dot itself (valid while `seen` is the walk's
// stamp: nothing changes the dots while a walk runs).
struct alignas(64) HOT_DOT {
  uint32_t arrived = 0;
  int32_t steps[kRailMaxLinks] = {};
  uint32_t seen = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t path_link = -1;
  int32_t side_lock = 0;
  RAIL_CAR* occupant = nullptr;
};

class WALK_GRAPH {
 public:
  // Brings the copy up to the graph's version. The arrival state of every
  // dot that stays moves along with it.
  void Sync() {
    if (built_ && version_ == RailMap.GetVersion()) return;
    Rebuild();
  }
  // The dot's index, adding it (and the dots its links reach) when it is
  // not in RailMap's list; -1 for none.
  int IndexOf(const R_DOT* dot) {
    Sync();
    if (!dot) return -1;
    if (Holds(dot)) return dot->walk_index;
    int i = Count();
    Append(const_cast<R_DOT*>(dot));
    CopyLinks(i);
    return dot->walk_index;
  }
  int Count() const { return int(dots_.size()); }
  R_DOT* Dot(int i) const { return dots_[size_t(i)]; }
  int LinkCount(int i) const { return count_[size_t(i)]; }
  const WALK_LINK& Link(int i, int o) const { return links_[Slot(i, o)]; }
  // Bit o is set when link o turns by more than kRailMaxTurn from the way
  // into the dot over its link `first`.
  uint8_t SharpTurns(int i, int first) const { return sharp_[Slot(i, first)]; }

  // Arrival state, per dot and incoming link.
  void NewSearch() {
    if (++stamp_ == 0) {
      // The stamp wrapped: no dot may keep one that looks current.
      for (HOT_DOT& h : hot_) h.arrived = 0;
      stamp_ = 1;
    }
  }
  int32_t Steps(int i, int j) const { return Current(i) ? hot_[size_t(i)].steps[j] : Fresh(i, j); }
  int32_t Depth(int i, int j) const { return Current(i) ? depth_[Slot(i, j)] : Fresh(i, j); }
  int32_t Length(int i, int j) const { return Current(i) ? length_[Slot(i, j)] : Fresh(i, j); }
  void Arrive(int i, int j, int32_t depth, int32_t steps, int32_t length) {
    Touch(i);
    depth_[Slot(i, j)] = depth;
    hot_[size_t(i)].steps[j] = steps;
    length_[Slot(i, j)] = length;
  }

  // What the walk reads of the dot: a new walk looks again.
  void NewWalk() {
    if (++seen_ == 0) {
      for (HOT_DOT& h : hot_) h.seen = 0;
      seen_ = 1;
    }
  }
  const HOT_DOT& Seen(int i) {
    HOT_DOT& h = hot_[size_t(i)];
    if (h.seen != seen_) {
      const R_DOT* d = dots_[size_t(i)];
      h.seen = seen_;
      h.x = d->x;
      h.y = d->y;
      h.path_link = d->path_link;
      h.side_lock = d->side_lock;
      h.occupant = d->occupant;
    }
    return h;
  }
  void SetDepth(int i, int j, int32_t depth) {
    Touch(i);
    depth_[Slot(i, j)] = depth;
  }

  // Hop distances to the goal places: a new count forgets the last one.
  void NewHops() {
    if (++hopsStamp_ == 0) {
      std::fill(hopsStamps_.begin(), hopsStamps_.end(), 0u);
      hopsStamp_ = 1;
    }
  }
  bool HasHops(int i) const { return hopsStamps_[size_t(i)] == hopsStamp_; }
  // Steps bounds of the train search, per dot and way in (see PUSH_WALK).
  void NewBounds() {
    if (++boundStamp_ == 0) {
      std::fill(boundStamps_.begin(), boundStamps_.end(), 0u);
      boundStamp_ = 1;
    }
  }
  bool HasBound(int i, int j) const { return boundStamps_[Slot(i, j)] == boundStamp_; }
  int32_t Bound(int i, int j) const { return bound_[Slot(i, j)]; }
  void SetBound(int i, int j, int32_t b) {
    boundStamps_[Slot(i, j)] = boundStamp_;
    bound_[Slot(i, j)] = b;
  }
  int32_t Hops(int i) const { return hops_[size_t(i)]; }
  void SetHops(int i, int32_t hops) {
    hopsStamps_[size_t(i)] = hopsStamp_;
    hops_[size_t(i)] = hops;
  }

 private:
  static size_t Slot(int i, int j) { return size_t(i) * kRailMaxLinks + size_t(j); }
  bool Holds(const R_DOT* dot) const {
    return dot->walk_index >= 0 && dot->walk_index < Count() && dots_[size_t(dot->walk_index)] == dot;
  }
  bool Current(int i) const { return hot_[size_t(i)].arrived == stamp_; }
  // What a dot reads before a search arrives: kRailUnreached through its
  // links, 0 beyond them.
  int32_t Fresh(int i, int j) const { return j < count_[size_t(i)] ? kRailUnreached : 0; }
  void Touch(int i) {
    if (Current(i)) return;
    HOT_DOT& h = hot_[size_t(i)];
    for (int j = 0; j < kRailMaxLinks; ++j) depth_[Slot(i, j)] = h.steps[j] = length_[Slot(i, j)] = Fresh(i, j);
    h.arrived = stamp_;
  }

  // A new entry for the dot. A dot made since the search started reads 0
  // everywhere, as a new dot's arrays would.
  void Append(R_DOT* dot) {
    dot->walk_index = Count();
    dots_.push_back(dot);
    count_.push_back(uint8_t(std::clamp(dot->link_count, 0, kRailMaxLinks)));
    links_.resize(links_.size() + kRailMaxLinks);
    sharp_.resize(sharp_.size() + kRailMaxLinks);
    hot_.emplace_back();
    hot_.back().arrived = stamp_;
    depth_.resize(depth_.size() + kRailMaxLinks);
    length_.resize(length_.size() + kRailMaxLinks);
    hopsStamps_.push_back(0);
    hops_.push_back(0);
    boundStamps_.resize(boundStamps_.size() + kRailMaxLinks);
    bound_.resize(bound_.size() + kRailMaxLinks);
  }

  // Copies the links of the dots from index `from` on, appending the dots
  // they reach that the copy lacks.
  void CopyLinks(int from) {
    for (int i = from; i < Count(); ++i) {
      const R_DOT* d = dots_[size_t(i)];
      int n = count_[size_t(i)];
      for (int o = 0; o < n; ++o) {
        const R_LINK& l = d->links[o];
        if (!Holds(l.to)) Append(l.to);
        // The crossing as R_DOT::GetCross finds it; it cannot change
        // without the graph's version.
        int crossA = -1, crossB = -1;
        if (const R_LINK* c = d->GetCross(o)) {
          R_DOT* a = d->GetCrossDot(o);
          if (!Holds(a)) Append(a);
          if (!Holds(c->to)) Append(c->to);
          crossA = a->walk_index;
          crossB = c->to->walk_index;
        }
        // Appending grows links_: the record is taken afterwards.
        WALK_LINK& w = links_[Slot(i, o)];
        w.to = l.to->walk_index;
        w.length = l.length;
        w.reverse = uint8_t(l.reverse);
        w.dir = uint8_t(l.dir.GetValue());
        w.crossA = crossA;
        w.crossB = crossB;
      }
      for (int first = 0; first < n; ++first) {
        DIRECTION in = d->links[first].dir.Opposite();
        uint8_t mask = 0;
        for (int o = 0; o < n; ++o)
          if (in.Difference(d->links[o].dir) > kRailMaxTurn) mask = uint8_t(mask | (1u << o));
        sharp_[Slot(i, first)] = mask;
      }
    }
  }

  void Rebuild() {
    std::vector<R_DOT*> oldDots;
    std::vector<HOT_DOT> oldHot;
    std::vector<int32_t> oldDepth, oldLength;
    oldDots.swap(dots_);
    oldHot.swap(hot_);
    oldDepth.swap(depth_);
    oldLength.swap(length_);
    count_.clear();
    links_.clear();
    sharp_.clear();
    hopsStamps_.clear();
    hops_.clear();
    boundStamps_.clear();
    bound_.clear();
    built_ = true;
    version_ = RailMap.GetVersion();
    const LIST<R_DOT*>& dots = RailMap.GetDots();
    // Old indices first: a dot keeps its arrival state when it was in the
    // old copy (its index there names it).
    std::vector<int32_t> was(size_t(dots.Count()), -1);
    for (int i = 0; i < dots.Count(); ++i) {
      R_DOT* d = dots[i];
      int old = d->walk_index;
      if (old >= 0 && size_t(old) < oldDots.size() && oldDots[size_t(old)] == d) was[size_t(i)] = old;
      d->walk_index = -1;
    }
    for (int i = 0; i < dots.Count(); ++i) {
      if (dots[i]->walk_index >= 0) continue;  // listed twice
      Append(dots[i]);
      int old = was[size_t(i)];
      if (old < 0) continue;
      int k = dots[i]->walk_index;
      hot_[size_t(k)].arrived = oldHot[size_t(old)].arrived;
      for (int j = 0; j < kRailMaxLinks; ++j) {
        depth_[Slot(k, j)] = oldDepth[Slot(old, j)];
        hot_[size_t(k)].steps[j] = oldHot[size_t(old)].steps[j];
        length_[Slot(k, j)] = oldLength[Slot(old, j)];
      }
    }
    CopyLinks(0);
  }

  bool built_ = false;
  uint32_t version_ = 0;
  std::vector<R_DOT*> dots_;
  std::vector<uint8_t> count_;
  std::vector<WALK_LINK> links_;
  std::vector<uint8_t> sharp_;
  uint32_t stamp_ = 1;
  uint32_t seen_ = 1;
  std::vector<HOT_DOT> hot_;
  std::vector<int32_t> depth_, length_;
  uint32_t hopsStamp_ = 1;
  std::vector<uint32_t> hopsStamps_;
  std::vector<int32_t> hops_;
  uint32_t boundStamp_ = 1;
  std::vector<uint32_t> boundStamps_;
  std::vector<int32_t> bound_;
};

WALK_GRAPH Walk;

// The side lock that closes a link to the train.
int TrainLock(const RAIL_CAR* train) { return train ? train->GetSide() + 4 : 0; }

// Whether `train` may run from `from` into `to`, over the link that `to`
// knows by index `back`; `lock` is TrainLock(train).
inline bool LinkOpen(const R_DOT* from, const R_DOT* to, int back, RAIL_CAR* train, int lock) {
  // Both ends locked alike, and the lock is the train's side's.
  if (train && from->side_lock == to->side_lock && from->side_lock == lock) return false;
  const RAIL_CAR* other = to->occupant;
  if (other && !(train && other->IsSameTrain(train))) {
    const RAIL_SEARCH& s = RailSearch;
    if (s.command == kRailCmdCouple) {
      if (s.IsGoalTrain(other)) return false;
    } else {
      bool standing = std::fabs(other->GetSpeed()) < kRailStandingSpeed;
      bool comingHere = other->GetHeadPos().Dot2() == from;
      SPRITE* goal = other->GetGoal();
      bool otherWork = !goal || !train || goal != train->GetGoal();
      bool sameGoalDot = train && other->GetGoalDot() && other->GetGoalDot() == train->GetGoalDot();
      if ((standing || comingHere) && otherWork && !sameGoalDot) return false;
    }
  }
  // A route planned the other way over this link.
  return to->path_link != back;
}

// The turns of a dot's links from a direction of travel: bit o set when
// link o turns by more than kRailMaxTurn.
uint8_t SharpTurnsFrom(int at, DIRECTION d) {
  const R_DOT* dot = Walk.Dot(at);
  uint8_t mask = 0;
  for (int o = 0; o < Walk.LinkCount(at); ++o)
    if (d.Difference(dot->links[o].dir) > kRailMaxTurn) mask = uint8_t(mask | (1u << o));
  return mask;
}

}  // namespace

// ---- the per-link arrival state ----

int32_t R_DOT::ArrivalDepth(int j) const {
  int i = Walk.IndexOf(this);
  return j >= 0 && j < kRailMaxLinks ? Walk.Depth(i, j) : 0;
}

int32_t R_DOT::ArrivalSteps(int j) const {
  int i = Walk.IndexOf(this);
  return j >= 0 && j < kRailMaxLinks ? Walk.Steps(i, j) : 0;
}

int32_t R_DOT::ArrivalLength(int j) const {
  int i = Walk.IndexOf(this);
  return j >= 0 && j < kRailMaxLinks ? Walk.Length(i, j) : 0;
}

void R_DOT::SetArrival(int j, int32_t depth, int32_t steps, int32_t length) {
  int i = Walk.IndexOf(this);
  if (j >= 0 && j < kRailMaxLinks) Walk.Arrive(i, j, depth, steps, length);
}

void R_DOT::SetWave(int32_t wave) { Walk.SetDepth(Walk.IndexOf(this), 0, wave); }

// ---- the search record ----

void RAIL_SEARCH::CopyPath() {
  if (!path_buffer || depth >= kRailPathSteps) return;
  path_buffer->length = depth;
  std::copy(path, path + depth, path_buffer->steps);
}

void RAIL_SEARCH::RecordGoal(R_DOT* dot) {
  // A goal worse than a cut allowed for: the cut may have hidden arrivals
  // that the full walk would have had by now, so the bounded walk is given
  // up.
  if (cut && steps > cut_floor) restart = true;
  best_steps = steps;
  best_dot = dot;
  CopyPath();
}

void RAIL_SEARCH::RecordNearest(R_DOT* dot) {
  best_dot = dot;
  near_steps = steps;
  CopyPath();
}

bool RAIL_SEARCH::IsGoalTrain(const RAIL_CAR* occupant) const {
  return goal_sprite && occupant && occupant->IsInTrain(goal_sprite);
}

bool RAIL_SEARCH::IsOwnTrain(const RAIL_CAR* occupant) const {
  return train && occupant && occupant->IsSameTrain(train);
}

void R_MAP::StartPushLine(R_DOT* goalDot, SPRITE* goalSprite, int command, RAIL_CAR* train) {
  RAIL_SEARCH& s = RailSearch;
  s.goal_dot = goalDot;
  s.goal_sprite = goalSprite;
  s.train = train;
  s.command = command;
  s.best_steps = s.near_steps = s.max_depth = kRailNoRoute;
  s.best_dot = nullptr;
  s.depth = s.steps = s.length = 0;
  s.find_depth = 0;
  s.check_count = 0;
  s.car_steps = train ? static_cast<int>(train->GetTrainLength()) + 1 : 0;
  s.path_buffer = train ? train->GetPath() : nullptr;
  if (s.path_buffer) s.path_buffer->length = 0;
  s.attack_range = 0;
  if (command == kRailCmdAttack || command == kRailCmdAttack2) {
    int range = train ? TruncToInt(train->GetAttackRange()) : 0;
    s.attack_range = std::max(20, range - 20 * s.car_steps - 150);
  }
  s.ClearArrivals();
  s.bounded = true;
  s.fresh = true;
  s.cut = s.restart = false;
  s.cut_floor = kRailNoSearch;
  s.hops_radius = -1;
}

void RAIL_SEARCH::ClearArrivals() {
  // Every dot there is now reads as unreached; dots made later read 0.
  Walk.Sync();
  Walk.NewSearch();
}

// ---- bounding ----

bool RAIL_SEARCH::IsGoalPlace(const R_DOT* dot) const {
  if (dot == goal_dot || IsGoalTrain(dot->occupant)) return true;
  if ((command == kRailCmdAttack || command == kRailCmdAttack2) && goal_sprite &&
      (!dot->occupant || IsOwnTrain(dot->occupant))) {
    VECTOR2 g = SpritePoint(goal_sprite);
    return attack_range >= TruncToInt(dot->ApproxDistance(g.x, g.y));
  }
  return false;
}

void RAIL_SEARCH::CountGoalHops() {
  static std::vector<int32_t> queue;
  queue.clear();
  hops_radius = best_steps;
  Walk.NewHops();
  auto reach = [&](int i, int hops) {
    Walk.SetHops(i, hops);
    queue.push_back(i);
  };
  if (goal_sprite) {
    for (int i = 0; i < Walk.Count(); ++i)
      if (IsGoalPlace(Walk.Dot(i))) reach(i, 0);
  } else if (goal_dot) {
    reach(Walk.IndexOf(goal_dot), 0);
  }
  for (size_t head = 0; head < queue.size(); ++head) {
    int i = queue[head];
    int hops = Walk.Hops(i);
    if (hops >= hops_radius) break;
    for (int o = 0; o < Walk.LinkCount(i); ++o) {
      int n = Walk.Link(i, o).to;
      if (!Walk.HasHops(n)) reach(n, hops + 1);
    }
  }
}

bool RAIL_SEARCH::CannotReachGoal(const R_DOT* dot, int at) {
  if (best_steps >= kRailNoRoute) return false;
  if (hops_radius < 0) CountGoalHops();
  int i = Walk.IndexOf(dot);
  int hops = Walk.HasHops(i) ? Walk.Hops(i) : hops_radius + 1;
  // The goal place is `hops` links on; the dot before it, with at least
  // at + hops - 1 steps, would have to expand.
  if (int64_t(at) + hops - 1 < best_steps) return false;
  NoteCut(int64_t(at) + hops - 1);
  return true;
}

void RAIL_SEARCH::NoteCut(int64_t bound) {
  cut = true;
  cut_floor = int(std::min<int64_t>(cut_floor, bound));
}

// ---- IsLinkFree ----

int R_DOT::IsLinkFree(int index, RAIL_CAR* train) const {
  if (index < 0 || index >= link_count) return 0;
  const R_LINK& l = links[index];
  return LinkOpen(this, l.to, l.reverse, train, TrainLock(train)) ? 1 : 0;
}

// ---- CheckAhead ----

namespace {

struct CheckFrame {
  int32_t at;
  R_DOT* skip1;
  int32_t n;
  uint8_t sharp;  // the links turning too far from the way in
  int8_t next;    // the next link to try
  bool pushed;    // the link being tried is on the check stack
};

// The link of the frame's dot that continues the chain, from `next` on; -1
// when none does.
int NextChainLink(const CheckFrame& f, const R_DOT* skip2, RAIL_CAR* train, int lock) {
  const R_DOT* dot = Walk.Dot(f.at);
  for (int i = f.next; i < Walk.LinkCount(f.at); ++i) {
    const WALK_LINK& l = Walk.Link(f.at, i);
    const R_DOT* to = Walk.Dot(l.to);
    if (to == f.skip1 || to == skip2) continue;
    if (!LinkOpen(dot, to, l.reverse, train, lock) || !LinkOpen(to, dot, i, train, lock)) continue;
    if (f.sharp & (1u << i)) continue;
    return i;
  }
  return -1;
}

}  // namespace

int R_DOT::CheckAhead(int n, R_DOT* skip1, R_DOT* skip2, RAIL_CAR* train, DIRECTION d) {
  if (n <= 0) return 1;
  if (!train) return 0;
  RAIL_SEARCH& s = RailSearch;
  int root = Walk.IndexOf(this);
  int lock = TrainLock(train);
  static std::vector<CheckFrame> frames;
  frames.clear();
  frames.push_back(CheckFrame{root, skip1, n, SharpTurnsFrom(root, d), 0, false});
  while (!frames.empty()) {
    CheckFrame& f = frames.back();
    int i = NextChainLink(f, skip2, train, lock);
    if (i < 0) {
      // No link of this dot continues: the caller tries its next link.
      frames.pop_back();
      if (frames.empty()) return 0;
      CheckFrame& up = frames.back();
      if (up.pushed) --s.check_count;
      up.pushed = false;
      continue;
    }
    f.next = int8_t(i + 1);
    f.pushed = false;
    if (s.check_count >= kRailCheckStack)
      Walk.Dot(f.at)->LogError(ERR_GENERAL, "dots_num is large", s.check_count);
    else {
      s.check_stack[s.check_count++] = i;
      f.pushed = true;
    }
    if (f.n - 1 <= 0) return 1;
    const WALK_LINK& l = Walk.Link(f.at, i);
    CheckFrame next{l.to, Walk.Dot(f.at), f.n - 1, Walk.SharpTurns(l.to, l.reverse), 0, false};
    frames.push_back(next);
  }
  return 0;
}

// ---- PushLine ----

namespace {

struct PushFrame {
  int32_t at;
  int32_t first;
  DIRECTION dir;
  uint8_t sharp;  // the links turning too far from the way in
  bool free;
  int8_t next;  // the next link to try
  int32_t result;
  // The link being searched below: what it added to length and steps.
  int32_t childLength;
  int32_t childSteps;
};

// What stays the same through one walk of the train search.
struct PUSH_WALK {
  RAIL_SEARCH& s;
  bool bound;
  int lock;
  int root = -1;
  // The steps bounds are counted as far as the cuts ask (see CountBounds):
  // every bound below boundsLevel is known and final; -1 before counting.
  int boundsLevel = -1;
  int goalX = 0, goalY = 0;
  VECTOR2 goalPoint;
  // best_dot's distances to the goals, known while it is cachedBest.
  const R_DOT* cachedBest = nullptr;
  int bestInt = 0;
  float bestFloat = 0.0f;

  PUSH_WALK(RAIL_SEARCH& search, bool b) : s(search), bound(b), lock(TrainLock(search.train)) {
    if (s.goal_dot) {
      goalX = s.goal_dot->x;
      goalY = s.goal_dot->y;
      // In the copy before the walk, which holds on to its links.
      Walk.IndexOf(s.goal_dot);
    }
    if (s.goal_sprite) goalPoint = SpritePoint(s.goal_sprite);
    Walk.NewWalk();
  }

  // Whether the train may run from dot `from` into dot `to` over the link
  // that `to` knows by index `back` (LinkOpen), from the dots as this walk
  // saw them; an occupied dot's rules are asked of the dots themselves.
  bool Open(int from, int to, int back, const HOT_DOT& t) {
    if (t.occupant) return LinkOpen(Walk.Dot(from), Walk.Dot(to), back, s.train, lock);
    const HOT_DOT& f = Walk.Seen(from);
    if (s.train && f.side_lock == t.side_lock && f.side_lock == lock) return false;
    return t.path_link != back;
  }

  // Step 5: the dot becomes the nearest substitute when it is nearer to the
  // goal than best_dot, or is best_dot reached in fewer steps.
  bool Nearer(const R_DOT* dot, const HOT_DOT& h) {
    if (!s.best_dot) return s.goal_dot || s.goal_sprite;
    if (s.best_dot == dot && s.steps < s.near_steps) return s.goal_dot || s.goal_sprite;
    if (cachedBest != s.best_dot) {
      cachedBest = s.best_dot;
      if (s.goal_dot) bestInt = s.best_dot->ApproxDistanceInt(goalX, goalY);
      if (s.goal_sprite) bestFloat = s.best_dot->ApproxDistance(goalPoint.x, goalPoint.y);
    }
    // R_DOT::ApproxDistanceInt, from the walk's view of the dot.
    if (s.goal_dot && ApproxHypotInt(goalX - h.x, goalY - h.y) < bestInt) return true;
    return s.goal_sprite && dot->ApproxDistance(goalPoint.x, goalPoint.y) < bestFloat;
  }

  // Steps 1 to 6 on entering a dot: the depth bound, the arrival record,
  // the goals and the nearest substitute, and whether the way in is free.
  // False when the dot ends the search at once (its result in *result);
  // true with the frame ready to try the dot's links.
  bool Enter(PushFrame& f, int* result) {
    *result = -2;
    if (s.depth >= s.max_depth) return false;
    int first = f.first;
    if (first >= 0) Walk.Arrive(f.at, first, s.depth, s.steps, s.length);
    R_DOT* dot = Walk.Dot(f.at);
    const HOT_DOT& h = Walk.Seen(f.at);
    int r = -2;
    RAIL_CAR* occ = h.occupant;
    if (dot == s.goal_dot) {
      s.RecordGoal(dot);
      r = -1;
    } else if (occ && s.IsGoalTrain(occ)) {
      if (s.command != kRailCmdCouple) {
        s.RecordGoal(dot);
        r = -1;
      } else if (first >= 0) {
        // The goal train is reached only at one of its ends, facing us.
        const R_DOT* from = dot->links[first].to;
        const R_DOT* ahead = occ->IsHead() ? occ->GetHeadPos().Dot2() : nullptr;
        const R_DOT* behind = occ->IsLast() ? occ->GetTailPos().Dot2() : nullptr;
        if (occ->IsHead() && (ahead == from || ahead == dot)) {
          s.RecordGoal(dot);
          r = -1;
        } else if (occ->IsLast() && (behind == from || behind == dot)) {
          s.RecordGoal(dot);
          r = -1;
        } else {
          return false;
        }
      }
    }
    if ((s.command == kRailCmdAttack || s.command == kRailCmdAttack2) && s.goal_sprite &&
        (!occ || s.IsOwnTrain(occ))) {
      if (s.attack_range >= TruncToInt(dot->ApproxDistance(goalPoint.x, goalPoint.y)) && s.steps < s.best_steps) {
        s.RecordGoal(dot);
        r = -1;
      }
    }
    if (s.best_steps > kRailNoRoute - 1 && Nearer(dot, h)) {
      s.RecordNearest(dot);
      r = -1;
    }
    f.free = true;
    if (first >= 0 && s.train) f.free = Open(Walk.Link(f.at, first).to, f.at, first, h);
    *result = r;
    f.result = r;
    if (s.steps >= s.best_steps) return false;
    // The start is entered once, before any goal is found.
    if (bound && s.depth > 0 && Cut(f.at, first)) return false;
    ++s.depth;
    ++s.steps;
    f.next = 0;
    return true;
  }

  // The expansion of the dot entered over link `first` cannot record a goal.
  bool Cut(int at, int first) {
    if (s.best_steps >= kRailNoRoute) return false;
    if (boundsLevel < 0) StartBounds();
    int need = s.best_steps - s.steps;
    int least = CountBounds(at, first, need);
    if (least < need) return false;
    s.NoteCut(int64_t(s.steps) + least);
    return true;
  }
  void StartBounds();
  // At least the bound of the dot entered over link `first`, and exactly
  // it when that is below `need`.
  int CountBounds(int at, int first, int need);
  void PopBound();

  int Run(int start, int first, DIRECTION d);
};

// A standing car of another train on either dot of the segment crossing
// the link blocks it.
bool CrossingBlocked(const WALK_LINK& l) {
  if (l.crossA < 0) return false;
  const RAIL_SEARCH& s = RailSearch;
  for (int e : {l.crossA, l.crossB}) {
    const RAIL_CAR* occ = Walk.Seen(e).occupant;
    if (occ && !s.IsOwnTrain(occ) && std::fabs(occ->GetSpeed()) < kRailStandingSpeed) return true;
  }
  return false;
}

}  // namespace

int R_DOT::PushLine(int first, DIRECTION d) {
  RAIL_SEARCH& s = RailSearch;
  int root = Walk.IndexOf(this);
  // Bounding needs a walk it can start again from the arrays as
  // StartPushLine left them, and no check stack that could fill (its
  // message must come as often as in the full walk).
  bool bound = s.bounded && s.fresh && s.car_steps < kRailCheckStack;
  s.fresh = false;
  if (!bound) return PUSH_WALK(s, false).Run(root, first, d);
  const RAIL_SEARCH before = s;
  int pathLength = s.path_buffer ? s.path_buffer->length : 0;
  int result = PUSH_WALK(s, true).Run(root, first, d);
  if (!s.restart) return result;
  s = before;
  if (s.path_buffer) s.path_buffer->length = pathLength;
  s.ClearArrivals();
  return PUSH_WALK(s, false).Run(root, first, d);
}

namespace {

// The steps bound of a dot entered over a link: the fewest steps, from its
// arrival, after which the search stands on a dot whose expansion reaches a
// goal place. A way on costs a step per link and car_steps more for each
// reversal (a link turning too far from the way in, other than the way
// back); the dots next to the start may also turn back to it for one step.
// Bounds are counted backward from the goal places, Dijkstra-like, only as
// far as the cuts need them.
using BoundItem = std::pair<int32_t, int32_t>;  // steps, dot * kRailMaxLinks + way in
std::vector<BoundItem> BoundsOpen;

void PUSH_WALK::StartBounds() {
  boundsLevel = 0;
  Walk.NewBounds();
  BoundsOpen.clear();
  auto reach = [&](int i, int j) {
    if (Walk.HasBound(i, j)) return;
    Walk.SetBound(i, j, 0);
    BoundsOpen.push_back(BoundItem(0, i * kRailMaxLinks + j));  // all equal: still a heap
  };
  auto seed = [&](int g) {
    // The dots one link before a goal place, over any way in but the link
    // from the goal place itself.
    for (int k = 0; k < Walk.LinkCount(g); ++k) {
      const WALK_LINK& l = Walk.Link(g, k);
      for (int j = 0; j < Walk.LinkCount(l.to); ++j)
        if (j != l.reverse) reach(l.to, j);
      if (g == root) reach(l.to, l.reverse);
    }
  };
  if (s.goal_sprite) {
    for (int i = 0; i < Walk.Count(); ++i)
      if (s.IsGoalPlace(Walk.Dot(i))) seed(i);
  } else if (s.goal_dot) {
    seed(Walk.IndexOf(s.goal_dot));
  }
}

void PUSH_WALK::PopBound() {
  auto relax = [&](int i, int j, int32_t b) {
    if (Walk.HasBound(i, j) && Walk.Bound(i, j) <= b) return;
    Walk.SetBound(i, j, b);
    BoundsOpen.push_back(BoundItem(b, i * kRailMaxLinks + j));
    std::push_heap(BoundsOpen.begin(), BoundsOpen.end(), std::greater<BoundItem>());
  };
  std::pop_heap(BoundsOpen.begin(), BoundsOpen.end(), std::greater<BoundItem>());
  BoundItem top = BoundsOpen.back();
  BoundsOpen.pop_back();
  int i = top.second / kRailMaxLinks, j = top.second % kRailMaxLinks;
  if (top.first > Walk.Bound(i, j)) return;
  boundsLevel = top.first;
  // The dot p that link j leads back to entered this one over its link o.
  const WALK_LINK& back = Walk.Link(i, j);
  int p = back.to, o = back.reverse;
  for (int jj = 0; jj < Walk.LinkCount(p); ++jj) {
    if (jj == o) continue;
    bool reversing = (Walk.SharpTurns(p, jj) >> o) & 1u;
    relax(p, jj, top.first + 1 + (reversing ? s.car_steps : 0));
  }
  // Next to the start, p may have come from here and turn back.
  if (i == root) relax(p, o, top.first + 1);
}

int PUSH_WALK::CountBounds(int at, int first, int need) {
  for (;;) {
    // A bound no greater than the level reached is final; every dot not
    // yet reached that far is at least that far.
    if (Walk.HasBound(at, first) && Walk.Bound(at, first) <= boundsLevel) return Walk.Bound(at, first);
    if (boundsLevel >= need) return boundsLevel;
    if (BoundsOpen.empty()) return kRailNoSearch;
    PopBound();
  }
}

int PUSH_WALK::Run(int start, int first, DIRECTION d) {
  // A way in is never on the walk's stack twice (a second arrival needs
  // fewer steps than the first), so the stack holds at most one frame per
  // way in, and one for the start.
  static std::vector<PushFrame> frames;
  size_t most = size_t(Walk.Count()) * kRailMaxLinks + 2;
  if (frames.size() < most) frames.resize(most);
  PushFrame* stack = frames.data();
  root = start;
  int result = -2;
  PushFrame& startFrame = stack[0];
  startFrame = PushFrame{start, first, d, 0, true, 0, -2, 0, 0};
  if (first >= 0) startFrame.sharp = SharpTurnsFrom(start, d);
  if (!Enter(startFrame, &result)) return result;
  int top = 0;
  int childResult = -2;
  bool returning = false;
  while (top >= 0) {
    PushFrame& f = stack[top];
    int at = f.at;
    if (returning) {
      // Back from the link f.next - 1.
      if (childResult >= -1) f.result = f.next - 1;
      s.length -= f.childLength;
      s.steps -= f.childSteps;
      returning = false;
    }
    bool descended = false;
    int count = Walk.LinkCount(at);
    while (f.next < count) {
      int o = f.next++;
      const WALK_LINK& l = Walk.Link(at, o);
      if (!(f.free || (s.depth == 1 && o == f.first))) continue;
      if (o == f.first && s.depth >= 3) continue;
      if (!(f.first < 0 || s.steps < Walk.Steps(l.to, l.reverse))) continue;
      bool ok = true;
      bool reversing = false;
      if (f.sharp & (1u << o)) {
        bool standingStart = s.depth == 1 && s.train && s.train->GetSpeed() == 0.0f;
        if (!standingStart && o != f.first) {
          reversing = true;
          if (s.car_steps > 0) {
            s.ClearCheckStack();
            R_DOT* dot = Walk.Dot(at);
            ok = dot->CheckAhead(s.car_steps, dot->links[f.first].to, Walk.Dot(l.to), s.train, f.dir) != 0;
          }
        }
      }
      f.childLength = l.length;
      f.childSteps = reversing ? s.car_steps : 0;
      s.length += f.childLength;
      s.steps += f.childSteps;
      if (ok && !CrossingBlocked(l)) {
        if (s.depth - 1 < kRailPathSteps) s.path[s.depth - 1] = static_cast<uint8_t>(o);
        PushFrame& child = stack[top + 1];
        child = PushFrame{l.to, l.reverse, DIRECTION(l.dir), Walk.SharpTurns(l.to, l.reverse), true, 0, -2, 0, 0};
        int r = -2;
        bool expand = Enter(child, &r);
        if (s.restart) return -2;
        if (expand) {
          ++top;
          descended = true;
          break;
        }
        if (r >= -1) f.result = o;
      }
      s.length -= f.childLength;
      s.steps -= f.childSteps;
    }
    if (descended) continue;
    // Every link tried: leave the dot.
    --s.depth;
    --s.steps;
    childResult = f.result;
    --top;
    returning = true;
  }
  return childResult;
}

}  // namespace

// ---- the wave search ----

namespace {

struct WaveFrame {
  int32_t at;
  int32_t result;
  int32_t next;
};

// Steps 1 to 3 on reaching a dot; true with the frame ready to spread the
// wave to its links.
bool EnterWave(WaveFrame& f, int* result, bool bound) {
  RAIL_SEARCH& s = RailSearch;
  *result = -2;
  if (Walk.Depth(f.at, 0) <= s.find_depth) return false;
  Walk.SetDepth(f.at, 0, s.find_depth);
  R_DOT* dot = Walk.Dot(f.at);
  if (dot == s.goal_dot || s.IsGoalTrain(dot->occupant)) {
    s.best_steps = s.find_depth;
    s.best_dot = dot;
    *result = -1;
    return false;
  }
  int r = -2;
  if (s.best_steps >= kRailNoRoute && dot->occupant) {
    if (s.goal_dot) {
      int gx = s.goal_dot->x, gy = s.goal_dot->y;
      if (!s.best_dot || dot->ApproxDistanceInt(gx, gy) < s.best_dot->ApproxDistanceInt(gx, gy)) {
        s.best_dot = dot;
        r = -1;
      }
    }
    if (s.goal_sprite) {
      VECTOR2 g = SpritePoint(s.goal_sprite);
      if (!s.best_dot || dot->ApproxDistance(g.x, g.y) < s.best_dot->ApproxDistance(g.x, g.y)) {
        s.best_dot = dot;
        r = -1;
      }
    }
  }
  *result = r;
  f.result = r;
  if (s.find_depth >= s.best_steps) return false;
  if (bound && s.CannotReachGoal(dot, s.find_depth)) return false;
  ++s.find_depth;
  f.next = 0;
  return true;
}

}  // namespace

int R_DOT::PushLineFindDot() {
  RAIL_SEARCH& s = RailSearch;
  // A goal found in the wave is never replaced by a deeper one, so the
  // bound holds throughout.
  bool bound = s.bounded;
  s.fresh = false;
  // The goal in the copy before the stack is sized (the copy grows when
  // the goal is not in the graph's list).
  if (s.goal_dot) Walk.IndexOf(s.goal_dot);
  int start = Walk.IndexOf(this);
  // A dot is never on the stack twice: its wave drops on each arrival.
  static std::vector<WaveFrame> frames;
  if (frames.size() < size_t(Walk.Count()) + 1) frames.resize(size_t(Walk.Count()) + 1);
  WaveFrame* stack = frames.data();
  int result = -2;
  stack[0] = WaveFrame{start, -2, 0};
  if (!EnterWave(stack[0], &result, bound)) return result;
  int top = 0;
  int childResult = -2;
  bool returning = false;
  while (top >= 0) {
    WaveFrame& f = stack[top];
    if (returning) {
      if (childResult >= -1) f.result = f.next - 1;
      returning = false;
    }
    bool descended = false;
    int count = Walk.LinkCount(f.at);
    while (f.next < count) {
      int i = f.next++;
      WaveFrame& child = stack[top + 1];
      child = WaveFrame{Walk.Link(f.at, i).to, -2, 0};
      int r = -2;
      if (EnterWave(child, &r, bound)) {
        ++top;
        descended = true;
        break;
      }
      if (r >= -1) f.result = i;
    }
    if (descended) continue;
    --s.find_depth;
    childResult = f.result;
    --top;
    returning = true;
  }
  return childResult;
}

// ---- the drivers ----

namespace {

// The turn from one direction to a link exceeds what a train takes without
// reversing.
bool Turns(DIRECTION from, const R_DOT* dot, int link) { return from.Difference(dot->links[link].dir) > kRailMaxTurn; }

}  // namespace

int R_POS::PushPath(R_DOT* goalDot, SPRITE* goalSprite, RAIL_CAR* train) {
  RAIL_SEARCH& s = RailSearch;
  if (!dot) return s.best_steps;
  R_DOT* old = dot;
  DIRECTION oldDir = GetDir();
  int back = dot->links[link].reverse;
  int oldLength = GetLinkLength();
  if (dist > oldLength) dist -= oldLength;
  dot = Dot2();
  int next = -1;
  if ((goalDot || goalSprite) && train) {
    RailMap.StartPushLine(goalDot, goalSprite, train->GetCommand(), train);
    VECTOR2 at = train->GetPosition();
    float distance = goalDot ? goalDot->ApproxDistance(at.x, at.y)
                             : ApproxHypot(SpritePoint(goalSprite).x - at.x, SpritePoint(goalSprite).y - at.y);
    s.max_depth = TruncToInt(distance / 10.0f);
    next = dot->PushLine(back, oldDir);
    if (s.best_steps == kRailNoRoute) {
      RailMap.StartPushLine(goalDot, goalSprite, train->GetCommand(), train);
      next = dot->PushLine(back, oldDir);
    }
  } else {
    // Nothing to plan: the answer is "no route", not a previous search's.
    s.best_steps = kRailNoRoute;
    s.best_dot = nullptr;
  }
  if (next < 0) {
    next = dot->BestLinkByDir(oldDir);
  } else if (Turns(oldDir, dot, next)) {
    // The train must reverse: it runs straight on far enough to clear the
    // switch, when there is room.
    R_DOT* routeDot = dot->links[next].to;
    next = dot->BestLinkByDir(oldDir);
    if (s.car_steps > 0) {
      s.ClearCheckStack();
      if (dot->CheckAhead(s.car_steps, old, routeDot, train, oldDir) && s.check_count > 0)
        next = s.check_stack[0];
      else
        s.best_steps = kRailNoRoute;
    }
    if (s.best_dot && train && train->PathReachesTail(dot)) s.best_steps = -s.best_steps;
  }
  link = next;
  if (dot->link_count == 0) {
    link = 0;
    dist = 0;
  } else {
    dist = std::min(dist, GetLinkLength());
  }
  return s.best_steps;
}

int R_POS::EstimateRoute(R_DOT* goalDot, SPRITE* goalSprite, int command, RAIL_CAR* train) const {
  if (!train || (!goalDot && !goalSprite) || !dot) return kRailNoSearch;
  RAIL_SEARCH& s = RailSearch;
  RailMap.StartPushLine(goalDot, goalSprite, command, train);
  R_DOT* ahead = Dot2();
  DIRECTION d = GetDir();
  int r = ahead->PushLine(dot->links[link].reverse, d);
  if (r >= 0 && Turns(d, ahead, r) && s.best_dot && train->PathReachesTail(ahead)) s.best_steps = -s.best_steps;
  return s.best_steps;
}

int R_POS::FindRouteFrom(R_DOT* goalDot, SPRITE* goalSprite) const {
  if ((!goalDot && !goalSprite) || !dot) return kRailNoSearch;
  RailMap.StartPushLine(goalDot, goalSprite, 0, nullptr);
  Dot2()->PushLineFindDot();
  return RailSearch.best_steps;
}

void R_MAP::FindPath(int x1, int y1, int x2, int y2, int32_t owner) {
  R_DOT* start = FindNearestDot(x1, y1);
  R_DOT* end = FindNearestDot(x2, y2);
  if (!start || !end) {
    int px = start ? x2 : x1, py = start ? y2 : y1;
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!!R_MAP: Can't found dot in %i,%i", px, py);
    return;
  }
  if (start->link_count == 0) {
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!!R_MAP: Can't SetPushLine in %i,%i", x1, y1);
    return;
  }
  if (start == end) {
    int64_t best = 999999;
    for (int i = 0; i < start->link_count; ++i) {
      R_DOT* n = start->links[i].to;
      int64_t dx = n->x - x2, dy = int64_t(n->y) - n->z - y2;
      if (dx * dx + dy * dy < best) {
        best = dx * dx + dy * dy;
        end = n;
      }
    }
  }
  StartPushLine(start, nullptr, 0, nullptr);
  if (end->PushLineFindDot() < 0) {
    if (ErrorLog) ErrorLog->Log("!!!ERROR!!!R_MAP: Can't PushLineFindDot in %i,%i", x1, y1);
    return;
  }
  // Down the wave from the start to the end; each step lowers the wave by
  // one, so the walk ends within as many steps as there are dots.
  R_DOT* at = start;
  for (int guard = dots.Count(); at != end && guard > 0; --guard) {
    int wave = at->GetWave();
    int next = -1;
    for (int i = 0; i < at->link_count && next < 0; ++i)
      if (at->links[i].to->GetWave() == wave - 1) next = i;
    if (next < 0) break;
    at->path_link = next;
    at->path_owner = owner;
    at = at->links[next].to;
  }
}
