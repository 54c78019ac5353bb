// The train search, the check for room to reverse, and the wave search that
// marks routes for scripts. Each walks the graph depth-first in the order
// of the dots' links; the frames of the walk live in vectors owned here, so
// the depth of a search is bounded by memory, not by the call stack.
#include "engine/units/route_search.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/error_log.h"
#include "engine/world/sprite.h"

RAIL_SEARCH RailSearch;

namespace {

VECTOR2 SpritePoint(const SPRITE* s) {
  const VECTOR3& c = s->GetCoor();
  return VECTOR2(c.x, c.y);
}

}  // namespace

// ---- the search record ----

void RAIL_SEARCH::CopyPath() {
  if (!path_buffer || depth >= kRailPathSteps) return;
  path_buffer->length = depth;
  std::copy(path, path + depth, path_buffer->steps);
}

void RAIL_SEARCH::RecordGoal(R_DOT* dot) {
  // A worse goal after a cut: the cut may have hidden arrivals that the
  // full walk would have had by now, so the bounded walk is given up.
  if (cut && steps > best_steps) restart = true;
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
  s.hops_radius = -1;
  if (++s.hops_stamp == 0) {
    // The stamp wrapped: no dot may keep one that looks current.
    for (int i = 0; i < dots.Count(); ++i) dots[i]->hops_stamp = 0;
    s.hops_stamp = 1;
  }
}

void RAIL_SEARCH::ClearArrivals() {
  const LIST<R_DOT*>& dots = RailMap.GetDots();
  for (int i = 0; i < dots.Count(); ++i) {
    R_DOT* d = dots[i];
    for (int j = 0; j < d->link_count; ++j) d->link_depth[j] = d->link_steps[j] = d->link_length[j] = kRailUnreached;
  }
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
  static std::vector<R_DOT*> queue;
  queue.clear();
  hops_radius = best_steps;
  auto reach = [&](R_DOT* d, int hops) {
    d->hops_stamp = hops_stamp;
    d->goal_hops = hops;
    queue.push_back(d);
  };
  if (goal_sprite) {
    const LIST<R_DOT*>& dots = RailMap.GetDots();
    for (int i = 0; i < dots.Count(); ++i)
      if (IsGoalPlace(dots[i])) reach(dots[i], 0);
  } else if (goal_dot) {
    reach(goal_dot, 0);
  }
  for (size_t head = 0; head < queue.size(); ++head) {
    R_DOT* d = queue[head];
    if (d->goal_hops >= hops_radius) break;
    for (int i = 0; i < d->link_count; ++i) {
      R_DOT* n = d->links[i].to;
      if (n->hops_stamp != hops_stamp) reach(n, d->goal_hops + 1);
    }
  }
}

bool RAIL_SEARCH::CannotReachGoal(const R_DOT* dot, int at) {
  if (best_steps >= kRailNoRoute) return false;
  if (hops_radius < 0) CountGoalHops();
  int hops = dot->hops_stamp == hops_stamp ? dot->goal_hops : hops_radius + 1;
  // The goal place is `hops` links on; the dot before it, with at least
  // at + hops - 1 steps, would have to expand.
  if (int64_t(at) + hops - 1 < best_steps) return false;
  cut = true;
  return true;
}

// ---- IsLinkFree ----

int R_DOT::IsLinkFree(int index, RAIL_CAR* train) const {
  if (index < 0 || index >= link_count) return 0;
  const R_DOT* to = links[index].to;
  // Both ends locked alike, and the lock is the train's side's.
  if (train && side_lock == to->side_lock && side_lock == train->GetSide() + 4) return 0;
  const RAIL_CAR* other = to->occupant;
  const RAIL_SEARCH& s = RailSearch;
  if (other && !(train && other->IsSameTrain(train))) {
    if (s.command == kRailCmdCouple) {
      if (s.IsGoalTrain(other)) return 0;
    } else {
      bool standing = std::fabs(other->GetSpeed()) < kRailStandingSpeed;
      bool comingHere = other->GetHeadPos().Dot2() == this;
      SPRITE* goal = other->GetGoal();
      bool otherWork = !goal || !train || goal != train->GetGoal();
      bool sameGoalDot = train && other->GetGoalDot() && other->GetGoalDot() == train->GetGoalDot();
      if ((standing || comingHere) && otherWork && !sameGoalDot) return 0;
    }
  }
  // A route planned the other way over this link.
  return to->path_link == links[index].reverse ? 0 : 1;
}

// ---- CheckAhead ----

namespace {

struct CheckFrame {
  R_DOT* dot;
  R_DOT* skip1;
  int n;
  DIRECTION dir;
  int next;     // the next link to try
  bool pushed;  // the link being tried is on the check stack
};

// The link of the frame's dot that continues the chain, from `next` on; -1
// when none does.
int NextChainLink(CheckFrame& f, R_DOT* skip2, RAIL_CAR* train) {
  for (int i = f.next; i < f.dot->link_count; ++i) {
    const R_LINK& l = f.dot->links[i];
    if (l.to == f.skip1 || l.to == skip2) continue;
    if (!f.dot->IsLinkFree(i, train) || !l.to->IsLinkFree(l.reverse, train)) continue;
    if (f.dir.Difference(l.dir) > kRailMaxTurn) continue;
    return i;
  }
  return -1;
}

}  // namespace

int R_DOT::CheckAhead(int n, R_DOT* skip1, R_DOT* skip2, RAIL_CAR* train, DIRECTION d) {
  if (n <= 0) return 1;
  if (!train) return 0;
  RAIL_SEARCH& s = RailSearch;
  static std::vector<CheckFrame> frames;
  frames.clear();
  frames.push_back(CheckFrame{this, skip1, n, d, 0, false});
  while (!frames.empty()) {
    CheckFrame& f = frames.back();
    int i = NextChainLink(f, skip2, train);
    if (i < 0) {
      // No link of this dot continues: the caller tries its next link.
      frames.pop_back();
      if (frames.empty()) return 0;
      CheckFrame& up = frames.back();
      if (up.pushed) --s.check_count;
      up.pushed = false;
      continue;
    }
    f.next = i + 1;
    f.pushed = false;
    if (s.check_count >= kRailCheckStack)
      f.dot->LogError(ERR_GENERAL, "dots_num is large", s.check_count);
    else {
      s.check_stack[s.check_count++] = i;
      f.pushed = true;
    }
    const R_LINK& l = f.dot->links[i];
    if (f.n - 1 <= 0) return 1;
    CheckFrame next{l.to, f.dot, f.n - 1, l.dir, 0, false};
    frames.push_back(next);
  }
  return 0;
}

// ---- PushLine ----

namespace {

struct PushFrame {
  R_DOT* dot;
  int first;
  DIRECTION dir;
  int result;
  bool free;
  int next;  // the next link to try
  // The link being searched below: what it added to length and steps.
  int childLength;
  int childSteps;
};

// Steps 1 to 6 on entering a dot: the depth bound, the arrival record, the
// goals and the nearest substitute, and whether the way in is free. False
// when the dot ends the search at once (its result in *result); true with
// the frame ready to try the dot's links.
bool EnterDot(PushFrame& f, int* result, bool bound) {
  RAIL_SEARCH& s = RailSearch;
  R_DOT* dot = f.dot;
  int first = f.first;
  *result = -2;
  if (s.depth >= s.max_depth) return false;
  if (first >= 0) {
    dot->link_depth[first] = s.depth;
    dot->link_steps[first] = s.steps;
    dot->link_length[first] = s.length;
  }
  int r = -2;
  RAIL_CAR* occ = dot->occupant;
  if (dot == s.goal_dot) {
    s.RecordGoal(dot);
    r = -1;
  } else if (s.IsGoalTrain(occ)) {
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
    VECTOR2 g = SpritePoint(s.goal_sprite);
    if (s.attack_range >= TruncToInt(dot->ApproxDistance(g.x, g.y)) && s.steps < s.best_steps) {
      s.RecordGoal(dot);
      r = -1;
    }
  }
  if (s.best_steps > kRailNoRoute - 1) {
    bool nearer = false;
    if (s.goal_dot) {
      int gx = s.goal_dot->x, gy = s.goal_dot->y;
      nearer = !s.best_dot || dot->ApproxDistanceInt(gx, gy) < s.best_dot->ApproxDistanceInt(gx, gy) ||
               (s.best_dot == dot && s.steps < s.near_steps);
    }
    if (!nearer && s.goal_sprite) {
      VECTOR2 g = SpritePoint(s.goal_sprite);
      nearer = !s.best_dot || dot->ApproxDistance(g.x, g.y) < s.best_dot->ApproxDistance(g.x, g.y) ||
               (s.best_dot == dot && s.steps < s.near_steps);
    }
    if (nearer) {
      s.RecordNearest(dot);
      r = -1;
    }
  }
  f.free = true;
  if (first >= 0 && s.train) {
    const R_LINK& back = dot->links[first];
    f.free = back.to->IsLinkFree(back.reverse, s.train) != 0;
  }
  *result = r;
  f.result = r;
  if (s.steps >= s.best_steps) return false;
  if (bound && s.CannotReachGoal(dot, s.steps)) return false;
  ++s.depth;
  ++s.steps;
  f.next = 0;
  return true;
}

// A standing car of another train on either dot of the segment crossing
// link o blocks it.
bool CrossingBlocked(const R_DOT* dot, int o) {
  if (!dot->links[o].cross.IsSet()) return false;
  const RAIL_SEARCH& s = RailSearch;
  const R_LINK* c = dot->GetCross(o);
  if (!c) return false;
  const R_DOT* ends[2] = {dot->GetCrossDot(o), c->to};
  for (const R_DOT* e : ends) {
    const RAIL_CAR* occ = e ? e->occupant : nullptr;
    if (occ && !s.IsOwnTrain(occ) && std::fabs(occ->GetSpeed()) < kRailStandingSpeed) return true;
  }
  return false;
}

int WalkPushLine(R_DOT* root, int first, DIRECTION d, bool bound);

}  // namespace

int R_DOT::PushLine(int first, DIRECTION d) {
  RAIL_SEARCH& s = RailSearch;
  // Bounding needs a walk it can start again from the arrays as
  // StartPushLine left them, and no check stack that could fill (its
  // message must come as often as in the full walk).
  bool bound = s.bounded && s.fresh && s.car_steps < kRailCheckStack;
  s.fresh = false;
  if (!bound) return WalkPushLine(this, first, d, false);
  const RAIL_SEARCH before = s;
  int pathLength = s.path_buffer ? s.path_buffer->length : 0;
  int result = WalkPushLine(this, first, d, true);
  if (!s.restart) return result;
  s = before;
  if (s.path_buffer) s.path_buffer->length = pathLength;
  s.ClearArrivals();
  return WalkPushLine(this, first, d, false);
}

namespace {

int WalkPushLine(R_DOT* root, int first, DIRECTION d, bool bound) {
  RAIL_SEARCH& s = RailSearch;
  static std::vector<PushFrame> frames;
  frames.clear();
  int result = -2;
  PushFrame start{root, first, d, -2, true, 0, 0, 0};
  if (!EnterDot(start, &result, bound)) return result;
  frames.push_back(start);
  int childResult = -2;
  bool returning = false;
  while (!frames.empty()) {
    PushFrame& f = frames.back();
    R_DOT* dot = f.dot;
    if (returning) {
      // Back from the link f.next - 1.
      if (childResult >= -1) f.result = f.next - 1;
      s.length -= f.childLength;
      s.steps -= f.childSteps;
      returning = false;
    }
    bool descended = false;
    while (f.next < dot->link_count) {
      int o = f.next++;
      const R_LINK& l = dot->links[o];
      R_DOT* n = l.to;
      if (!(f.free || (s.depth == 1 && o == f.first))) continue;
      if (o == f.first && s.depth >= 3) continue;
      if (!(f.first < 0 || s.steps < n->link_steps[l.reverse])) continue;
      bool ok = true;
      bool reversing = false;
      if (f.first >= 0 && f.dir.Difference(l.dir) > kRailMaxTurn) {
        bool standingStart = s.depth == 1 && s.train && s.train->GetSpeed() == 0.0f;
        if (!standingStart && o != f.first) {
          reversing = true;
          if (s.car_steps > 0) {
            s.ClearCheckStack();
            ok = dot->CheckAhead(s.car_steps, dot->links[f.first].to, n, s.train, f.dir) != 0;
          }
        }
      }
      f.childLength = l.length;
      f.childSteps = reversing ? s.car_steps : 0;
      s.length += f.childLength;
      s.steps += f.childSteps;
      if (ok && !CrossingBlocked(dot, o)) {
        if (s.depth - 1 < kRailPathSteps) s.path[s.depth - 1] = static_cast<uint8_t>(o);
        PushFrame child{n, l.reverse, l.dir, -2, true, 0, 0, 0};
        int r = -2;
        bool expand = EnterDot(child, &r, bound);
        if (s.restart) return -2;
        if (expand) {
          frames.push_back(child);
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
    frames.pop_back();
    returning = true;
  }
  return childResult;
}

}  // namespace

// ---- the wave search ----

namespace {

struct WaveFrame {
  R_DOT* dot;
  int result;
  int next;
};

// Steps 1 to 3 on reaching a dot; true with the frame ready to spread the
// wave to its links.
bool EnterWave(WaveFrame& f, int* result, bool bound) {
  RAIL_SEARCH& s = RailSearch;
  R_DOT* dot = f.dot;
  *result = -2;
  if (dot->link_depth[0] <= s.find_depth) return false;
  dot->link_depth[0] = s.find_depth;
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
  static std::vector<WaveFrame> frames;
  frames.clear();
  int result = -2;
  WaveFrame start{this, -2, 0};
  if (!EnterWave(start, &result, bound)) return result;
  frames.push_back(start);
  int childResult = -2;
  bool returning = false;
  while (!frames.empty()) {
    WaveFrame& f = frames.back();
    if (returning) {
      if (childResult >= -1) f.result = f.next - 1;
      returning = false;
    }
    bool descended = false;
    while (f.next < f.dot->link_count) {
      int i = f.next++;
      WaveFrame child{f.dot->links[i].to, -2, 0};
      int r = -2;
      if (EnterWave(child, &r, bound)) {
        frames.push_back(child);
        descended = true;
        break;
      }
      if (r >= -1) f.result = i;
    }
    if (descended) continue;
    --s.find_depth;
    childResult = f.result;
    frames.pop_back();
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
