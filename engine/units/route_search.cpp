// The train search, the check for room to reverse, and the wave search that
// marks routes for scripts. Each walks the graph depth-first in the order
// of the dots' links; the frames of the walk live in vectors owned here, so
// the depth of a search is bounded by memory, not by the call stack.
//
// The walks read the graph through WALK_GRAPH, a copy laid out for them and
// made afresh when the graph's version changes: each dot's links as small
// records (far dot by index, length, back index, direction, the ends of a
// crossing segment), per incoming link which links turn too sharply to take
// without reversing, and the connected parts of the network. Beside it lie
// the per-link arrival arrays, which a new search invalidates by bumping one
// stamp instead of clearing them, and one cache line per dot with what a
// walk reads on every arrival.
//
// A guided walk answers as the full one, in less time:
// - The walks record a goal only when it needs no more steps than the route
//   already found, and enter a dot over a link only with fewer steps than
//   the last arrival over it, the reversal counted. So each goal recorded
//   has no more steps than the one before, and the last, the answer, has
//   the fewest steps of the routes the walk takes.
// - Before the walk, a search backward from the goal places counts for each
//   way into a dot the fewest steps left to a goal place (exact where it
//   settles them: for the ways a walk beyond the start's neighbours takes),
//   A* guided toward the start by the least links a straight line needs.
//   The fewest steps of any route, B, follow at the start. Beside it a
//   forward search from the start shows at once when no goal place can be
//   reached from there.
// - The walk then skips every arrival whose steps and steps left exceed B:
//   it could record no goal within B, and the arrivals its record would have
//   blocked over the same way in are skipped too, having at least its steps.
//   What is left is the full walk's arrivals that can lead to a goal within
//   B, in its order, so the answer is the same. Should the walk record
//   nothing within B (its own ways round the start are fewer than the
//   backward search counts, or its depth bound cuts them short), B grows,
//   and at the last the full walk runs.
// - With no goal to be had, the answer is the nearest dot the walk enters;
//   when a walk that enters each way in once tells which it is, the walk is
//   guided toward it the same way.
// - A goal in another connected part of the network is no route, at once.
// - The wave search for scripts counts links, not steps: an A* search from
//   its start settles the waves of the dots the marking walks down.
#include "engine/units/route_search.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/foundation/int_arith.h"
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

  // The guide's values per dot and way in (the steps left to a goal place
  // for the train search, the hops from the start for the wave search): a
  // new guide forgets the last one's. A value is known once it is set, and
  // final once its way in is settled.
  void NewGuide() {
    if (guideStamp_ > std::numeric_limits<uint32_t>::max() - 2 * (kSettled + 1)) {
      // The stamp would wrap: no way in may keep one that looks current.
      std::fill(guideStamps_.begin(), guideStamps_.end(), 0u);
      guideStamp_ = 0;
    }
    guideStamp_ += kSettled + 1;
  }
  bool HasLeft(int i, int j) const { return guideStamps_[Slot(i, j)] >= guideStamp_; }
  bool IsSettled(int i, int j) const { return guideStamps_[Slot(i, j)] == guideStamp_ + kSettled; }
  int32_t Left(int i, int j) const { return left_[Slot(i, j)]; }
  void SetLeft(int i, int j, int32_t v) {
    guideStamps_[Slot(i, j)] = guideStamp_;
    left_[Slot(i, j)] = v;
  }
  void Settle(int i, int j) { guideStamps_[Slot(i, j)] = guideStamp_ + kSettled; }

  // The ways in that the guide's forward search has reached.
  void NewReach() {
    if (++reachStamp_ == 0) {
      std::fill(reachStamps_.begin(), reachStamps_.end(), 0u);
      reachStamp_ = 1;
    }
  }
  bool Reached(int i, int j) const { return reachStamps_[Slot(i, j)] == reachStamp_; }
  void Reach(int i, int j) { reachStamps_[Slot(i, j)] = reachStamp_; }

  // The connected parts of the network: a part's number per dot, the
  // longest link of each part (in the links' own measure, y counting one
  // and a half), and the dots of each part.
  int Part(int i) {
    if (!partsValid_) CountParts();
    return part_[size_t(i)];
  }
  // The least links between two dots of a part, by the straight line, and
  // along x and along y each: every link of the part covers at most its
  // longest link of each, so no route has fewer.
  int32_t LeastLinks(int part, const R_DOT* a, const R_DOT* b) {
    if (!partsValid_) CountParts();
    const PART_REACH& r = reach_[size_t(part)];
    const double dx = std::fabs(double(a->x) - b->x), dy = std::fabs(double(a->y) - b->y);
    const double line = std::sqrt(dx * dx + 2.25 * dy * dy) * r.perLine;
    return TruncToInt(std::floor(std::max({line, dx * r.perX, dy * r.perY})));
  }
  // The place of a dot in its part's order (ForEachDotOf).
  int RankInPart(int i) {
    if (!partsValid_) CountParts();
    return partRank_[size_t(i)];
  }
  template <class F>
  void ForEachDotOf(int part, F f) {
    if (!partsValid_) CountParts();
    for (int32_t k = partStart_[size_t(part)]; k < partStart_[size_t(part) + 1]; ++k) f(partOrder_[size_t(k)]);
  }

 private:
  static size_t Slot(int i, int j) { return size_t(i) * kRailMaxLinks + size_t(j); }
  bool Holds(const R_DOT* dot) const {
    return dot->walk_index >= 0 && dot->walk_index < Count() && dots_[size_t(dot->walk_index)] == dot;
  }
  // A guide value is settled when its stamp is one past the guide's: the
  // guide stamp moves on by two.
  static constexpr uint32_t kSettled = 1;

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
    guideStamps_.resize(guideStamps_.size() + kRailMaxLinks);
    left_.resize(left_.size() + kRailMaxLinks);
    reachStamps_.resize(reachStamps_.size() + kRailMaxLinks);
    partsValid_ = false;
  }

  // Per part, the inverse of its longest link (by the links' own measure,
  // and along x and y), a hair larger so that rounding never lets a bound
  // pass the links; 0 for a part without links.
  struct PART_REACH {
    double perLine = 0.0, perX = 0.0, perY = 0.0;
  };
  static double Per(double longest) { return longest > 0.0 ? (1.0 - 1e-9) / longest : 0.0; }

  void CountParts() {
    const int n = Count();
    part_.assign(size_t(n), -1);
    reach_.clear();
    partStart_.assign(1, 0);
    partOrder_.clear();
    partRank_.assign(size_t(n), 0);
    for (int seed = 0; seed < n; ++seed) {
      if (part_[size_t(seed)] >= 0) continue;
      const int32_t part = int32_t(reach_.size());
      double longest = 0.0, longestX = 0.0, longestY = 0.0;
      part_[size_t(seed)] = part;
      size_t head = partOrder_.size();
      partOrder_.push_back(seed);
      for (; head < partOrder_.size(); ++head) {
        const int i = partOrder_[head];
        partRank_[size_t(i)] = int32_t(head);
        for (int o = 0; o < LinkCount(i); ++o) {
          const int t = Link(i, o).to;
          const double dx = double(dots_[size_t(t)]->x) - dots_[size_t(i)]->x;
          const double dy = double(dots_[size_t(t)]->y) - dots_[size_t(i)]->y;
          longest = std::max(longest, std::sqrt(dx * dx + 2.25 * dy * dy));
          longestX = std::max(longestX, std::fabs(dx));
          longestY = std::max(longestY, std::fabs(dy));
          if (part_[size_t(t)] < 0) {
            part_[size_t(t)] = part;
            partOrder_.push_back(t);
          }
        }
      }
      reach_.push_back({Per(longest), Per(longestX), Per(longestY)});
      partStart_.push_back(int32_t(partOrder_.size()));
    }
    partsValid_ = true;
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
    guideStamps_.clear();
    left_.clear();
    reachStamps_.clear();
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
  uint32_t guideStamp_ = kSettled + 1;
  std::vector<uint32_t> guideStamps_;
  std::vector<int32_t> left_;
  uint32_t reachStamp_ = 1;
  std::vector<uint32_t> reachStamps_;
  bool partsValid_ = false;
  std::vector<int32_t> part_;
  std::vector<PART_REACH> reach_;
  std::vector<int32_t> partStart_;
  std::vector<int32_t> partOrder_;
  std::vector<int32_t> partRank_;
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

bool RAIL_SEARCH::RecordGoal(R_DOT* dot) {
  // A route with more steps than one already found (a reversal into the
  // goal) does not replace it.
  if (steps > best_steps) return false;
  best_steps = steps;
  best_dot = dot;
  near_steps = kRailNoRoute;
  // A route too long for the buffer leaves its first steps there, not the
  // path of whatever was recorded before it.
  if (path_buffer) {
    path_buffer->length = std::min(depth, kRailPathSteps);
    std::copy(path, path + path_buffer->length, path_buffer->steps);
  }
  return true;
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
  s.car_steps = train ? WrapAdd(TruncToInt(train->GetTrainLength()), 1) : 0;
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
  s.reuse_guide = false;
}

void RAIL_SEARCH::ClearArrivals() {
  // Every dot there is now reads as unreached; dots made later read 0.
  Walk.Sync();
  Walk.NewSearch();
}

bool RAIL_SEARCH::IsGoalPlace(const R_DOT* dot) const {
  if (dot == goal_dot || IsGoalTrain(dot->occupant)) return true;
  if ((command == kRailCmdAttack || command == kRailCmdAttack2) && goal_sprite &&
      (!dot->occupant || IsOwnTrain(dot->occupant))) {
    VECTOR2 g = SpritePoint(goal_sprite);
    return attack_range >= TruncToInt(dot->ApproxDistance(g.x, g.y));
  }
  return false;
}

bool RAIL_SEARCH::IsGoalApart(const R_DOT* dot) const {
  if (!dot) return false;
  const int i = Walk.IndexOf(dot);
  const int part = Walk.Part(i);
  if (goal_dot && Walk.Part(Walk.IndexOf(goal_dot)) == part) return false;
  if (!goal_sprite) return true;
  // The goal train's cars, or a dot within attack range, somewhere in the
  // part.
  bool found = false;
  Walk.ForEachDotOf(part, [&](int k) { found = found || IsGoalPlace(Walk.Dot(k)); });
  return !found;
}

void RAIL_SEARCH::AnswerNoRoute() {
  best_steps = near_steps = kRailNoRoute;
  best_dot = nullptr;
  if (path_buffer) path_buffer->length = 0;
}

bool IsRailConnected(const R_DOT* a, const R_DOT* b) {
  if (!a || !b) return false;
  return Walk.Part(Walk.IndexOf(a)) == Walk.Part(Walk.IndexOf(b));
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

// The open ways of the guide's searches by key: keys are small integers, and
// with a consistent bound a search never opens a way below the key it last
// took, so one bucket per key serves as the heap.
class KEY_QUEUE {
 public:
  void Clear() {
    for (int32_t k = at_; k <= top_; ++k) buckets_[size_t(k)].clear();
    at_ = 0;
    top_ = -1;
  }
  void Push(int32_t key, int32_t item) {
    if (size_t(key) >= buckets_.size()) buckets_.resize(size_t(key) + 1);
    if (top_ < at_ || key < at_) at_ = key;
    top_ = std::max(top_, key);
    buckets_[size_t(key)].push_back(item);
  }
  // The item of the least key; false when none is left.
  bool Pop(int32_t* key, int32_t* item) {
    while (at_ <= top_ && buckets_[size_t(at_)].empty()) ++at_;
    if (at_ > top_) return false;
    *key = at_;
    *item = buckets_[size_t(at_)].back();
    buckets_[size_t(at_)].pop_back();
    return true;
  }

 private:
  std::vector<std::vector<int32_t>> buckets_;
  int32_t at_ = 0, top_ = -1;
};

// Steps left from a way in that reaches no goal place, for the guide.
constexpr int32_t kNoGoalLeft = kRailNoSearch;

// What entering a dot over a link means to the walk: nothing yet (it may go
// on), a goal place (it records or not, and stops), or the end of that way
// (a car of the goal train met other than at an end, for the coupling).
enum class ARRIVAL { Pass, Goal, End };

// A move of the walk from its start to a neighbour, with the guide's steps
// left there as the walk enters it (next to the start it may turn back).
struct START_MOVE {
  int link;
  int32_t steps;  // 1, and the reversal's steps when it reverses
  int child;
  int back;       // the neighbour's link back to the start
  ARRIVAL arrival;
  bool goesOn;    // its way in is free, so the walk goes on from it
  bool turnsBack; // it may run back to the start
};

// What stays the same through one walk of the train search.
struct PUSH_WALK {
  RAIL_SEARCH& s;
  int lock;
  int root = -1;
  int goalX = 0, goalY = 0;
  VECTOR2 goalPoint;
  // best_dot's distances to the goals, known while it is cachedBest.
  const R_DOT* cachedBest = nullptr;
  int bestInt = 0;
  float bestFloat = 0.0f;
  // The guide: while `guided`, the walk skips an arrival whose steps and
  // steps left exceed `bound`. leftAtStart holds the steps left of the
  // start's neighbours as the walk enters them, by the start's link.
  bool guided = false;
  int32_t bound = kRailNoSearch;
  int32_t leftAtStart[kRailMaxLinks] = {};

  explicit PUSH_WALK(RAIL_SEARCH& search) : s(search), lock(TrainLock(search.train)) {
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

  // The walk goes on from a dot entered over its link `first`: its way in is
  // free for the train.
  bool GoesOn(int at, int first) {
    return first < 0 || !s.train || Open(Walk.Link(at, first).to, at, first, Walk.Seen(at));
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

  // Steps 3 and 4 as a kind of arrival, for the guide.
  ARRIVAL ArrivalAt(int at, int first) {
    const R_DOT* dot = Walk.Dot(at);
    const RAIL_CAR* occ = Walk.Seen(at).occupant;
    if (dot == s.goal_dot) return ARRIVAL::Goal;
    if (occ && s.IsGoalTrain(occ)) {
      if (s.command != kRailCmdCouple) return ARRIVAL::Goal;
      if (first >= 0) return ReachesEnd(dot, first, occ) ? ARRIVAL::Goal : ARRIVAL::End;
    }
    if ((s.command == kRailCmdAttack || s.command == kRailCmdAttack2) && s.goal_sprite &&
        (!occ || s.IsOwnTrain(occ)) && s.attack_range >= TruncToInt(dot->ApproxDistance(goalPoint.x, goalPoint.y)))
      return ARRIVAL::Goal;
    return ARRIVAL::Pass;
  }

  // The coupling reaches the goal train only at one of its ends, facing us.
  static bool ReachesEnd(const R_DOT* dot, int first, const RAIL_CAR* occ) {
    const R_DOT* from = dot->links[first].to;
    const R_DOT* ahead = occ->IsHead() ? occ->GetHeadPos().Dot2() : nullptr;
    const R_DOT* behind = occ->IsLast() ? occ->GetTailPos().Dot2() : nullptr;
    return (occ->IsHead() && (ahead == from || ahead == dot)) || (occ->IsLast() && (behind == from || behind == dot));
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
      if (s.RecordGoal(dot)) r = -1;
    } else if (occ && s.IsGoalTrain(occ)) {
      if (s.command != kRailCmdCouple) {
        if (s.RecordGoal(dot)) r = -1;
      } else if (first >= 0) {
        if (!ReachesEnd(dot, first, occ)) return false;
        if (s.RecordGoal(dot)) r = -1;
      }
    }
    if ((s.command == kRailCmdAttack || s.command == kRailCmdAttack2) && s.goal_sprite &&
        (!occ || s.IsOwnTrain(occ))) {
      if (s.attack_range >= TruncToInt(dot->ApproxDistance(goalPoint.x, goalPoint.y)) && s.steps < s.best_steps &&
          s.RecordGoal(dot))
        r = -1;
    }
    if (s.best_steps > kRailNoRoute - 1 && (target >= 0 ? f.at == target && (!s.best_dot || s.steps < s.near_steps)
                                                       : Nearer(dot, h))) {
      s.RecordNearest(dot);
      r = -1;
    }
    f.free = true;
    if (first >= 0 && s.train) f.free = Open(Walk.Link(f.at, first).to, f.at, first, h);
    *result = r;
    f.result = r;
    if (s.steps >= s.best_steps) return false;
    ++s.depth;
    ++s.steps;
    f.next = 0;
    return true;
  }

  // The steps of the link o from the dot entered over its link `first`, as
  // the walk beyond the start's neighbours takes it (no turning back), or -1
  // when it does not: its crossing is blocked, or it reverses without room.
  int32_t StepOver(int at, int first, int o) {
    const WALK_LINK& l = Walk.Link(at, o);
    if (CrossingBlocked(l)) return -1;
    if (!(Walk.SharpTurns(at, first) & (1u << o))) return 1;
    if (s.car_steps > 0) {
      s.ClearCheckStack();
      R_DOT* dot = Walk.Dot(at);
      const WALK_LINK& in = Walk.Link(at, first);
      if (!dot->CheckAhead(s.car_steps, Walk.Dot(in.to), Walk.Dot(l.to), s.train, DIRECTION(in.dir).Opposite()))
        return -1;
    }
    return 1 + s.car_steps;
  }

  // The least links from a dot to the start, a lower bound of the steps
  // between them.
  int32_t ToStart(int at) const { return Walk.LeastLinks(part, Walk.Dot(at), Walk.Dot(root)); }
  int part = 0;

  int32_t StartBound();
  // The start's moves and the guide's measure of the part.
  void Prepare(int start, int first, DIRECTION d);
  int32_t Guide(int start, int first, DIRECTION d);
  // The backward search from the seeds already open; with `searchAhead` the
  // forward search runs beside it and may end it.
  int32_t SearchBack(bool searchAhead);
  void Open(int i, int j, int32_t left);
  // The guide toward a dot the walk passes (the nearest substitute) instead
  // of a goal place: the fewest steps to it.
  int32_t GuideToward(int dot);
  // The nearest substitute of a walk that can find no goal: the first dot
  // the walk enters of those nearest to the goal dot; -1 when that cannot be
  // told without the walk.
  int FirstNearest(int start, int first, DIRECTION d);
  // The guide's target dot instead of the goal places; -1 for none. A walk
  // guided toward it records it alone.
  int target = -1;
  KEY_QUEUE open;
  // The dots the forward search enters (with the start's).
  std::vector<int32_t> entered;
  // The forward search of the guide: the ways into dots the walk could take
  // from the start, breadth first, until one holds a goal place (`goalAhead`)
  // or none is left. False once it has ended.
  bool SearchAhead();
  void ReachAhead(int i, int j);
  std::vector<int32_t> ahead;
  size_t aheadNext = 0;
  bool goalAhead = false;
  // Whether the walk skips the arrival over link o of the frame's dot, with
  // the steps counted so far.
  bool Skips(int top, int o, const WALK_LINK& l) const {
    int32_t left = top == 0 ? leftAtStart[o] : Walk.IsSettled(l.to, l.reverse) ? Walk.Left(l.to, l.reverse) : kNoGoalLeft;
    return int64_t(s.steps) + left > bound;
  }

  std::vector<START_MOVE> moves;

  int Run(int start, int first, DIRECTION d);
};

// The steps left of each move from the start, from the guide's settled
// values (others count as none), and the fewest steps of any route.
int32_t PUSH_WALK::StartBound() {
  int32_t best = kNoGoalLeft;
  for (const START_MOVE& m : moves) {
    int32_t left = kNoGoalLeft;
    if (m.arrival == ARRIVAL::Goal || (m.arrival == ARRIVAL::Pass && m.child == target)) {
      left = 0;
    } else if (m.arrival == ARRIVAL::Pass && m.goesOn) {
      if (Walk.IsSettled(m.child, m.back)) left = Walk.Left(m.child, m.back);
      // Turning back enters the start over the move's own link.
      if (m.turnsBack && Walk.IsSettled(root, m.link)) left = std::min(left, 1 + Walk.Left(root, m.link));
    }
    leftAtStart[m.link] = left;
    if (left < kNoGoalLeft) best = std::min(best, m.steps + left);
  }
  return best;
}

void PUSH_WALK::ReachAhead(int i, int j) {
  if (goalAhead || Walk.Reached(i, j)) return;
  Walk.Reach(i, j);
  switch (ArrivalAt(i, j)) {
    case ARRIVAL::Goal:
      goalAhead = true;
      return;
    case ARRIVAL::End:
      return;
    case ARRIVAL::Pass:
      entered.push_back(i);
      if (GoesOn(i, j)) ahead.push_back(i * kRailMaxLinks + j);
      return;
  }
}

bool PUSH_WALK::SearchAhead() {
  if (goalAhead || aheadNext >= ahead.size()) return false;
  const int way = ahead[aheadNext++];
  const int i = way / kRailMaxLinks, first = way % kRailMaxLinks;
  for (int o = 0; o < Walk.LinkCount(i); ++o)
    if (o != first && StepOver(i, first, o) > 0) ReachAhead(Walk.Link(i, o).to, Walk.Link(i, o).reverse);
  return true;
}

// The backward search from the goal places: A* toward the start over the
// ways into dots, each way's steps left being the fewest steps of the links
// the walk would take from it (beyond the start's neighbours) to a goal
// place; the key adds the least links to the start. It settles ways in in
// the order of their keys, until every way whose key is within the fewest
// steps of any route is settled: an arrival of the walk over any other way
// has more steps in all than that.
void PUSH_WALK::Prepare(int start, int first, DIRECTION d) {
  root = start;
  part = Walk.Part(start);
  // The walk's moves from the start (depth 1): a way in that is not free
  // lets it only turn back; a standing train turns without reversing; the
  // start's neighbours may turn back to it.
  moves.clear();
  const bool free = GoesOn(start, first);
  const uint8_t sharp = first >= 0 ? SharpTurnsFrom(start, d) : 0;
  const bool standing = s.train && s.train->GetSpeed() == 0.0f;
  for (int o = 0; o < Walk.LinkCount(start); ++o) {
    leftAtStart[o] = kNoGoalLeft;
    if (!(free || o == first)) continue;
    const WALK_LINK& l = Walk.Link(start, o);
    bool reversing = false;
    if ((sharp & (1u << o)) && !standing && o != first) {
      reversing = true;
      if (s.car_steps > 0) {
        s.ClearCheckStack();
        R_DOT* dot = Walk.Dot(start);
        if (!dot->CheckAhead(s.car_steps, Walk.Dot(Walk.Link(start, first).to), Walk.Dot(l.to), s.train, d)) continue;
      }
    }
    if (CrossingBlocked(l)) continue;
    START_MOVE m{o, 1 + (reversing ? s.car_steps : 0), l.to, l.reverse, ArrivalAt(l.to, l.reverse), false, false};
    m.goesOn = m.arrival == ARRIVAL::Pass && GoesOn(m.child, m.back);
    // The start's own way in holds its first arrival: turning back into it
    // never beats it.
    m.turnsBack = m.goesOn && !(first >= 0 && o == first) && !CrossingBlocked(Walk.Link(m.child, m.back));
    moves.push_back(m);
  }
  // The forward search starts from the moves.
  ahead.clear();
  aheadNext = 0;
  goalAhead = false;
  entered.assign(1, start);
  Walk.NewReach();
  for (const START_MOVE& m : moves) {
    if (m.arrival == ARRIVAL::Goal) goalAhead = true;
    if (m.arrival != ARRIVAL::Pass || Walk.Reached(m.child, m.back)) continue;
    Walk.Reach(m.child, m.back);
    entered.push_back(m.child);
    if (!m.goesOn) continue;
    ahead.push_back(m.child * kRailMaxLinks + m.back);
    if (m.turnsBack) ReachAhead(start, m.link);
  }
}

void PUSH_WALK::Open(int i, int j, int32_t left) {
  if (Walk.HasLeft(i, j) && Walk.Left(i, j) <= left) return;
  Walk.SetLeft(i, j, left);
  open.Push(left + ToStart(i), i * kRailMaxLinks + j);
}

int32_t PUSH_WALK::Guide(int start, int first, DIRECTION d) {
  Walk.NewGuide();
  target = -1;
  Prepare(start, first, d);
  const ARRIVAL atStart = ArrivalAt(start, first);
  if (atStart == ARRIVAL::Goal) return 0;
  if (atStart == ARRIVAL::End) return kNoGoalLeft;
  // Seeds: the ways into the goal places of the start's part.
  open.Clear();
  const int part = Walk.Part(start);
  auto seed = [&](int i) {
    for (int j = 0; j < Walk.LinkCount(i); ++j)
      if (!(i == start && j == first) && ArrivalAt(i, j) == ARRIVAL::Goal) Open(i, j, 0);
  };
  if (s.goal_dot) {
    const int g = Walk.IndexOf(s.goal_dot);
    if (Walk.Part(g) == part) seed(g);
  }
  if (s.goal_sprite)
    Walk.ForEachDotOf(part, [&](int i) {
      if (s.IsGoalPlace(Walk.Dot(i))) seed(i);
    });
  return SearchBack(true);
}

int32_t PUSH_WALK::GuideToward(int dot) {
  Walk.NewGuide();
  target = dot;
  open.Clear();
  if (dot == root) return 0;
  for (int j = 0; j < Walk.LinkCount(dot); ++j)
    if (ArrivalAt(dot, j) == ARRIVAL::Pass) Open(dot, j, 0);
  return SearchBack(false);
}

// With no goal to be had nothing bounds the walk, and it enters every way in
// that its rules let it reach; a later arrival over a way already entered
// walks again only ways already entered - every way on from a way in was
// tried when it was first entered - save next to the start, where an
// arrival over the start's link (depth 1) may turn back where an arrival
// from further off could not. So a walk that enters each way in once, in
// the same order of links, first enters the dots in the full walk's order,
// unless the start meets one of its neighbours entered already and turning
// back from it would enter a way nothing has entered yet.
int PUSH_WALK::FirstNearest(int start, int first, DIRECTION d) {
  struct Frame {
    int32_t at, first, depth, steps;
    uint8_t sharp;
    bool free;
    int8_t next;
  };
  static std::vector<Frame> frames;
  static std::vector<uint32_t> dotSeen;
  static uint32_t dotStamp = 0;
  if (dotSeen.size() < size_t(Walk.Count())) dotSeen.assign(size_t(Walk.Count()), 0);
  if (++dotStamp == 0) {
    std::fill(dotSeen.begin(), dotSeen.end(), 0u);
    dotStamp = 1;
  }
  Walk.NewReach();
  int nearest = start, nearestDistance = Walk.Dot(start)->ApproxDistanceInt(goalX, goalY);
  dotSeen[size_t(start)] = dotStamp;
  if (first >= 0) Walk.Reach(start, first);
  frames.assign(1, Frame{start, first, 0, 0, uint8_t(first >= 0 ? SharpTurnsFrom(start, d) : 0), GoesOn(start, first), 0});
  const bool standing = s.train && s.train->GetSpeed() == 0.0f;
  while (!frames.empty()) {
    Frame& f = frames.back();
    if (f.next >= Walk.LinkCount(f.at)) {
      frames.pop_back();
      continue;
    }
    const int o = f.next++;
    const WALK_LINK& l = Walk.Link(f.at, o);
    if (!(f.free || (f.depth == 0 && o == f.first))) continue;
    if (o == f.first && f.depth >= 2) continue;
    const bool reversing = (f.sharp & (1u << o)) && !(f.depth == 0 && standing) && o != f.first;
    if (reversing && s.car_steps > 0) {
      s.ClearCheckStack();
      R_DOT* dot = Walk.Dot(f.at);
      const DIRECTION in = f.depth == 0 ? d : DIRECTION(Walk.Link(f.at, f.first).dir).Opposite();
      if (!dot->CheckAhead(s.car_steps, dot->links[f.first].to, Walk.Dot(l.to), s.train, in)) continue;
    }
    if (CrossingBlocked(l)) continue;
    if (Walk.Reached(l.to, l.reverse)) {
      // Entered already: from the start, a later arrival at depth 1 might
      // turn back into the start over this link.
      const bool turnsBack = f.depth == 0 && !(first >= 0 && o == first) && GoesOn(l.to, l.reverse) &&
                             !CrossingBlocked(Walk.Link(l.to, l.reverse));
      if (turnsBack && !Walk.Reached(start, o)) return -1;
      continue;
    }
    Walk.Reach(l.to, l.reverse);
    // A first arrival with as many steps as the no-route mark goes no
    // further, and a later one with fewer steps might.
    const int32_t steps = f.steps + 1 + (reversing ? s.car_steps : 0);
    if (steps >= kRailNoRoute) return -1;
    const ARRIVAL arrival = ArrivalAt(l.to, l.reverse);
    if (arrival == ARRIVAL::Goal) return -1;
    if (arrival == ARRIVAL::End) continue;
    if (dotSeen[size_t(l.to)] != dotStamp) {
      dotSeen[size_t(l.to)] = dotStamp;
      const int distance = Walk.Dot(l.to)->ApproxDistanceInt(goalX, goalY);
      if (distance < nearestDistance) {
        nearest = l.to;
        nearestDistance = distance;
      }
    }
    frames.push_back(
        Frame{l.to, l.reverse, f.depth + 1, steps, Walk.SharpTurns(l.to, l.reverse), GoesOn(l.to, l.reverse), 0});
  }
  return nearest;
}

int32_t PUSH_WALK::SearchBack(bool searchAhead) {
  int32_t best = StartBound();
  int32_t key = 0, way = 0;
  while (open.Pop(&key, &way)) {
    if (searchAhead && !SearchAhead()) {
      searchAhead = false;
      // Beside the backward search a forward one from the start, a step for
      // each of its steps: should that run out of ways without meeting a
      // goal place, no route exists, and the backward search need not go on
      // over the part.
      if (!goalAhead) return kNoGoalLeft;
    }
    const int i = way / kRailMaxLinks, j = way % kRailMaxLinks;
    if (Walk.IsSettled(i, j) || key != Walk.Left(i, j) + ToStart(i)) continue;  // met again with fewer steps
    if (key > best) break;
    Walk.Settle(i, j);
    const int32_t left = Walk.Left(i, j);
    if (i == root || std::any_of(moves.begin(), moves.end(), [&](const START_MOVE& m) { return m.child == i; }))
      best = StartBound();
    // The ways into the dot before: p entered over jp, then its link o.
    const WALK_LINK& back = Walk.Link(i, j);
    const int p = back.to, o = back.reverse;
    for (int jp = 0; jp < Walk.LinkCount(p); ++jp) {
      if (jp == o || Walk.IsSettled(p, jp) || ArrivalAt(p, jp) != ARRIVAL::Pass || !GoesOn(p, jp)) continue;
      const int32_t steps = StepOver(p, jp, o);
      if (steps > 0) Open(p, jp, left + steps);
    }
  }
  StartBound();
  return best;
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
      // The arrival, its reversal counted, must still beat the last one
      // over the same link.
      const bool better = f.first < 0 || s.steps < Walk.Steps(l.to, l.reverse);
      if (ok && better && !CrossingBlocked(l) && !(guided && Skips(top, o, l))) {
        if (s.depth - 1 < kRailPathSteps) s.path[s.depth - 1] = static_cast<uint8_t>(o);
        PushFrame& child = stack[top + 1];
        child = PushFrame{l.to, l.reverse, DIRECTION(l.dir), Walk.SharpTurns(l.to, l.reverse), true, 0, -2, 0, 0};
        int r = -2;
        if (Enter(child, &r)) {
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

// The guide of the last guided walk, kept for PushPath's second walk from
// the same start (its values stay in the copy's guide arrays).
struct GUIDE_KEY {
  uint32_t version = 0;
  int start = -1, first = 0;
  uint8_t dir = 0;
  const R_DOT* goalDot = nullptr;
  const SPRITE* goalSprite = nullptr;
  int command = 0;
  const RAIL_CAR* train = nullptr;
  int carSteps = 0;
  bool operator==(const GUIDE_KEY&) const = default;
};
struct KEPT_GUIDE {
  GUIDE_KEY key;
  int32_t bound = kNoGoalLeft;
  int32_t leftAtStart[kRailMaxLinks] = {};
};
KEPT_GUIDE LastGuide;

// The train search from the dot entered over its link `first`: the guided
// walk, with the full walk as its last resort. With `substitute` false the
// caller has no use for a nearest substitute (a walk that finds no goal is
// searched again), and a walk that can find no goal ends at once.
int GuidedPushLine(int root, int first, DIRECTION d, bool substitute) {
  RAIL_SEARCH& s = RailSearch;
  PUSH_WALK walk(s);
  const GUIDE_KEY key{RailMap.GetVersion(), root, first, uint8_t(d.GetValue()), s.goal_dot, s.goal_sprite,
                      s.command, s.train, s.car_steps};
  if (s.reuse_guide && LastGuide.key == key) {
    walk.bound = LastGuide.bound;
    std::copy(LastGuide.leftAtStart, LastGuide.leftAtStart + kRailMaxLinks, walk.leftAtStart);
  } else {
    walk.bound = walk.Guide(root, first, d);
    LastGuide.key = key;
    LastGuide.bound = walk.bound;
    std::copy(walk.leftAtStart, walk.leftAtStart + kRailMaxLinks, LastGuide.leftAtStart);
  }
  if (walk.bound < kNoGoalLeft) {
    // The guide's moves from the start counted with their checks made
    // afresh; the walk makes them again.
    const RAIL_SEARCH before = s;
    const int pathLength = s.path_buffer ? s.path_buffer->length : 0;
    // A route the depth bound lets through has at most this many steps.
    const int64_t most = s.max_depth < kRailNoRoute ? int64_t(s.max_depth - 1) * (1 + s.car_steps) : kNoGoalLeft;
    walk.guided = true;
    for (;;) {
      const int result = walk.Run(root, first, d);
      if (s.best_steps < kRailNoRoute) return result;
      // Nothing within the bound: the walk's own ways round the start
      // need more steps than the guide counted, or the depth bound cuts
      // the route short.
      s = before;
      if (s.path_buffer) s.path_buffer->length = pathLength;
      s.ClearArrivals();
      const int64_t next = std::min<int64_t>(2 * int64_t(walk.bound) + s.car_steps + 1, most);
      if (next <= walk.bound || next >= kNoGoalLeft) break;
      walk.bound = int32_t(next);
      Walk.NewWalk();
    }
  }
  if (!substitute) return -2;
  // No goal to be had: the answer is the nearest substitute, the first dot
  // the walk enters of those nearest to the goal dot, with the path of its
  // first arrival in its fewest steps. When that dot can be told without the
  // walk, the guide toward it counts those steps, and the walk guided toward
  // it and recording it alone answers as the full one: its arrivals are the
  // full walk's that can lead there in those steps, in the same order; the
  // last the full walk records is that arrival, since no dot it enters is
  // nearer. A path too long for the buffer leaves the full walk's earlier
  // one there, which only the full walk knows.
  if (s.goal_dot && !s.goal_sprite && s.max_depth >= kRailNoRoute) {
    walk.Prepare(root, first, d);
    const int nearest = walk.ArrivalAt(root, first) == ARRIVAL::Pass ? walk.FirstNearest(root, first, d) : -1;
    if (nearest >= 0) {
      // The guide's arrays now hold the way to the substitute.
      LastGuide.key = GUIDE_KEY();
      walk.bound = walk.GuideToward(nearest);
      if (walk.bound < kRailPathSteps) {
        const RAIL_SEARCH before = s;
        const int pathLength = s.path_buffer ? s.path_buffer->length : 0;
        walk.guided = true;
        Walk.NewWalk();
        const int result = walk.Run(root, first, d);
        // The guide counted a way the walk does not take (an anomaly next to
        // the start): the full walk.
        if (s.best_dot == Walk.Dot(nearest) && s.near_steps == walk.bound) return result;
        s = before;
        if (s.path_buffer) s.path_buffer->length = pathLength;
        s.ClearArrivals();
      }
    }
  }
  return PUSH_WALK(s).Run(root, first, d);
}

}  // namespace

int R_DOT::PushLine(int first, DIRECTION d, bool substitute) {
  RAIL_SEARCH& s = RailSearch;
  const bool fresh = s.fresh;
  s.fresh = false;
  int root = Walk.IndexOf(this);
  if (s.IsGoalApart(this)) {
    s.AnswerNoRoute();
    return -2;
  }
  // The guide needs the arrays as StartPushLine left them, and no check
  // stack that could fill (its message must come as often as in the full
  // walk).
  if (s.bounded && fresh && s.car_steps < kRailCheckStack) return GuidedPushLine(root, first, d, substitute);
  return PUSH_WALK(s).Run(root, first, d);
}


// ---- the wave search ----

namespace {

struct WaveFrame {
  int32_t at;
  int32_t result;
  int32_t next;
};

// Steps 1 to 3 on reaching a dot; true with the frame ready to spread the
// wave to its links.
bool EnterWave(WaveFrame& f, int* result) {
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
  ++s.find_depth;
  f.next = 0;
  return true;
}

// The wave from `start` to the goal dot of another dot of its part: the
// wave of a dot is its fewest links from the start, and the walk's answer
// follows from them. The walk records the goal with the fewest links, first
// reached down the first link of the start that lies on such a route, and
// no substitute after it; FindPath walks down the waves of the dots on the
// routes, which are exact. So an A* search from the start toward the goal
// (the least links by the straight-line distance), settled out to every
// dot whose key is within the goal's links, answers as the walk does.
int GuidedWave(int start, int goal) {
  RAIL_SEARCH& s = RailSearch;
  Walk.NewGuide();
  const R_DOT* g = Walk.Dot(goal);
  const int part = Walk.Part(start);
  auto toGoal = [&](int i) { return Walk.LeastLinks(part, Walk.Dot(i), g); };
  static KEY_QUEUE open;
  static std::vector<int32_t> settled;
  open.Clear();
  settled.clear();
  auto reach = [&](int i, int32_t links) {
    if (Walk.HasLeft(i, 0) && Walk.Left(i, 0) <= links) return;
    Walk.SetLeft(i, 0, links);
    open.Push(links + toGoal(i), i);
  };
  reach(start, 0);
  int32_t best = kNoGoalLeft;
  int32_t key = 0, i = 0;
  while (open.Pop(&key, &i)) {
    if (Walk.IsSettled(i, 0) || key != Walk.Left(i, 0) + toGoal(i)) continue;
    if (key > best) break;
    Walk.Settle(i, 0);
    settled.push_back(i);
    const int32_t links = Walk.Left(i, 0);
    // The walk stops at the goal.
    if (i == goal) {
      best = links;
      continue;
    }
    for (int o = 0; o < Walk.LinkCount(i); ++o) reach(Walk.Link(i, o).to, links + 1);
  }
  // The waves of the settled dots; every other dot stays unreached.
  for (int i : settled) Walk.SetDepth(i, 0, Walk.Left(i, 0));
  s.best_steps = best;
  s.best_dot = Walk.Dot(goal);
  s.find_depth = 0;
  // The dots on a route with the fewest links: down the waves from the goal.
  static std::vector<int32_t> onRoute;
  static std::vector<uint8_t> marked;
  onRoute.assign(1, goal);
  marked.assign(size_t(Walk.Count()), 0);
  marked[size_t(goal)] = 1;
  for (size_t k = 0; k < onRoute.size(); ++k) {
    const int i = onRoute[k];
    const int32_t wave = Walk.Left(i, 0);
    for (int o = 0; o < Walk.LinkCount(i); ++o) {
      const int n = Walk.Link(i, o).to;
      if (!marked[size_t(n)] && Walk.IsSettled(n, 0) && Walk.Left(n, 0) == wave - 1) {
        marked[size_t(n)] = 1;
        onRoute.push_back(n);
      }
    }
  }
  for (int o = 0; o < Walk.LinkCount(start); ++o) {
    const int n = Walk.Link(start, o).to;
    if (marked[size_t(n)] && Walk.IsSettled(n, 0) && Walk.Left(n, 0) == 1) return o;
  }
  return -1;
}

}  // namespace

int R_DOT::PushLineFindDot() {
  RAIL_SEARCH& s = RailSearch;
  const bool fresh = s.fresh;
  s.fresh = false;
  // The goal in the copy before the stack is sized (the copy grows when
  // the goal is not in the graph's list).
  if (s.goal_dot) Walk.IndexOf(s.goal_dot);
  int start = Walk.IndexOf(this);
  // A goal dot (no goal train) of the same part, away from the start: the
  // guided wave. The full walk otherwise.
  if (s.bounded && fresh && s.find_depth == 0 && s.goal_dot && !s.goal_sprite && s.goal_dot != this &&
      IsRailConnected(this, s.goal_dot))
    return GuidedWave(start, Walk.IndexOf(s.goal_dot));
  // A dot is never on the stack twice: its wave drops on each arrival.
  static std::vector<WaveFrame> frames;
  if (frames.size() < size_t(Walk.Count()) + 1) frames.resize(size_t(Walk.Count()) + 1);
  WaveFrame* stack = frames.data();
  int result = -2;
  stack[0] = WaveFrame{start, -2, 0};
  if (!EnterWave(stack[0], &result)) return result;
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
      if (EnterWave(child, &r)) {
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
    next = dot->PushLine(back, oldDir, false);
    if (s.best_steps == kRailNoRoute) {
      RailMap.StartPushLine(goalDot, goalSprite, train->GetCommand(), train);
      // The same start and goals: the guide of the first walk stands.
      s.reuse_guide = true;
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

namespace {

// The wave from `end`, in a part of the network without `start`, reaches
// every dot of its part and records, as long as it finds no goal, each
// occupied dot nearer to the start than the best so far (the end's own
// occupant first). Its answer is a link, not a failure, when one is
// recorded beyond the end: an occupied dot of the part, nearer to the start
// than the end when the end has an occupant itself. The nearest such dot is
// its substitute.
bool HasWaveSubstitute(const R_DOT* start, R_DOT* end) {
  RAIL_SEARCH& s = RailSearch;
  const int e = Walk.IndexOf(end);
  const int part = Walk.Part(e);
  const int endDistance = end->occupant ? end->ApproxDistanceInt(start->x, start->y) : kRailUnreached;
  const R_DOT* nearest = end->occupant ? end : nullptr;
  int nearestDistance = endDistance;
  int nearestRank = -1;
  bool beyond = false;
  // The occupied dots of the end's part; on equal distances the end first,
  // then the first in the part's order.
  for (const R_DOT* d : OccupiedRailDots()) {
    if (d == end || RailMap.DotFromHandle(d->GetHandle()) != d) continue;
    const int k = Walk.IndexOf(d);
    if (Walk.Part(k) != part) continue;
    const int distance = d->ApproxDistanceInt(start->x, start->y);
    if (!end->occupant || distance < endDistance) beyond = true;
    const int rank = Walk.RankInPart(k);
    if (!nearest || distance < nearestDistance ||
        (distance == nearestDistance && nearest != end && rank < nearestRank)) {
      nearest = d;
      nearestDistance = distance;
      nearestRank = rank;
    }
  }
  s.best_dot = const_cast<R_DOT*>(nearest);
  return beyond;
}

}  // namespace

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
  if (!IsRailConnected(start, end)) {
    // The wave would spread over the end's whole part and find no start;
    // what it would find there decides only whether this is reported.
    if (!HasWaveSubstitute(start, end) && ErrorLog)
      ErrorLog->Log("!!!ERROR!!!R_MAP: Can't PushLineFindDot in %i,%i", x1, y1);
    return;
  }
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
