/*
 * Depth-first route searches over the rail graph, all working on one shared record, RailSearch,
 * with the goal, the limits, the current steps and the best answer so far. The train search checks
 * that the goal is connected at all, then recurses link by link and looks ahead for room wherever
 * a sharp turn needs it. The wave search ignores closed links and turns and just counts links. The
 * goal and limits must be set before a call; counters raised on the way down are lowered on the
 * way back.
 */
#include "tests/rail/recursive_search.h"

#include <cmath>
#include <set>
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/world/sprite.h"

namespace railtest {

namespace {

VECTOR2 GoalPoint(const SPRITE* s) { return VECTOR2(s->GetCoor().x, s->GetCoor().y); }

}  // namespace

// Tries to run n more links, each turning at most 31 from the last. skip1 becomes the dot just
// left, while skip2 stays barred throughout. Success leaves the links on the check stack; a failed
// branch takes its own off.
int RecursiveCheckAhead(R_DOT* dot, int n, R_DOT* skip1, R_DOT* skip2, RAIL_CAR* train, DIRECTION dir) {
  RAIL_SEARCH& s = RailSearch;
  if (n == 0) return 1;
  if (!train) return 0;
  for (int i = 0; i < dot->link_count; ++i) {
    const R_LINK& l = dot->links[i];
    if (l.to == skip1 || l.to == skip2) continue;
    if (!dot->IsLinkFree(i, train) || !l.to->IsLinkFree(l.reverse, train)) continue;
    if (dir.Difference(l.dir) > 31) continue;
    // With the stack full the link is still followed but not stored, so the pop must be skipped or
    // it would drop an earlier link.
    bool pushed = false;
    if (s.check_count >= 95) {
      dot->LogError(ERR_GENERAL, "dots_num is large", s.check_count);
    } else {
      s.check_stack[s.check_count++] = i;
      pushed = true;
    }
    if (RecursiveCheckAhead(l.to, n - 1, dot, skip2, train, l.dir)) return 1;
    if (pushed) --s.check_count;
  }
  return 0;
}

// Returns -2 for no improvement, -1 if this dot was recorded, else the last link that led to one.
// `first` is the link back to where the walk came from, negative if there is none.
int RecursivePushLine(R_DOT* dot, int first, DIRECTION dir) {
  RAIL_SEARCH& s = RailSearch;
  if (!(s.depth < s.max_depth)) return -2;
  if (first >= 0) {
    dot->SetArrival(first, s.depth, s.steps, s.length);
  }
  int result = -2;
  RAIL_CAR* occ = dot->occupant;
  bool goalTrain = s.goal_sprite && occ && occ->IsInTrain(s.goal_sprite);
  // A goal is recorded unless a route with fewer steps is known.
  if (dot == s.goal_dot) {
    if (s.RecordGoal(dot)) result = -1;
  } else if (goalTrain) {
    if (s.command != 26) {
      if (s.RecordGoal(dot)) result = -1;
    } else if (first >= 0) {
      R_DOT* from = dot->links[first].to;
      if (occ->IsHead() && (occ->GetHeadPos().Dot2() == from || occ->GetHeadPos().Dot2() == dot)) {
        if (s.RecordGoal(dot)) result = -1;
      } else if (occ->IsLast() && (occ->GetTailPos().Dot2() == from || occ->GetTailPos().Dot2() == dot)) {
        if (s.RecordGoal(dot)) result = -1;
      } else {
        return -2;
      }
    }
  }
  if ((s.command == 28 || s.command == 29) && s.goal_sprite && (!occ || (s.train && occ->IsSameTrain(s.train)))) {
    VECTOR2 g = GoalPoint(s.goal_sprite);
    if (s.attack_range >= int(dot->ApproxDistance(g.x, g.y)) && s.steps < s.best_steps && s.RecordGoal(dot))
      result = -1;
  }
  // Until a goal is reached, the dot nearest to it is kept as a fallback.
  if (s.best_steps > 65534) {
    if (s.goal_dot) {
      int gx = s.goal_dot->x, gy = s.goal_dot->y;
      if (!s.best_dot || dot->ApproxDistanceInt(gx, gy) < s.best_dot->ApproxDistanceInt(gx, gy) ||
          (s.best_dot == dot && s.steps < s.near_steps)) {
        s.RecordNearest(dot);
        result = -1;
      }
    }
    if (s.goal_sprite) {
      VECTOR2 g = GoalPoint(s.goal_sprite);
      if (!s.best_dot || dot->ApproxDistance(g.x, g.y) < s.best_dot->ApproxDistance(g.x, g.y) ||
          (s.best_dot == dot && s.steps < s.near_steps)) {
        s.RecordNearest(dot);
        result = -1;
      }
    }
  }
  // Tested only after the goal checks, so a dot behind a closed link can be an answer but is not
  // passed through.
  int free = 1;
  if (first >= 0 && s.train) free = dot->links[first].to->IsLinkFree(dot->links[first].reverse, s.train);
  if (s.steps < s.best_steps) {
    ++s.depth;
    ++s.steps;
    for (int o = 0; o < dot->link_count; ++o) {
      const R_LINK& l = dot->links[o];
      R_DOT* n = l.to;
      if (!(free || (s.depth == 1 && o == first))) continue;
      // Going back over the arrival link is allowed only from the first two dots.
      if (o == first && !(s.depth < 3)) continue;
      if (!(first < 0 || s.steps < n->ArrivalSteps(l.reverse))) continue;
      int ok = 1;
      bool reversing = false;
      if (first >= 0 && dir.Difference(l.dir) > 31) {
        if (s.depth == 1 && s.train && s.train->GetSpeed() == 0.0f) {
        } else if (o == first) {
        } else {
          // With car_steps 3, one link to a switch, a reversal there and one link beyond cost 1 +
          // (1 + 3) + 1 = 6 steps.
          reversing = true;
          if (s.car_steps > 0) {
            s.check_count = 0;
            ok = RecursiveCheckAhead(dot, s.car_steps, dot->links[first].to, n, s.train, dir);
          }
        }
      }
      s.length += l.length;
      if (reversing) s.steps += s.car_steps;
      // The arrival, its reversal counted, must still beat the last one.
      bool better = first < 0 || s.steps < n->ArrivalSteps(l.reverse);
      bool blocked = false;
      if (const R_LINK* c = dot->GetCross(o)) {
        for (const R_DOT* e : {const_cast<const R_DOT*>(dot->GetCrossDot(o)), const_cast<const R_DOT*>(c->to)}) {
          const RAIL_CAR* other = e->occupant;
          if (other && !(s.train && other->IsSameTrain(s.train)) && std::fabs(other->GetSpeed()) < 0.03f)
            blocked = true;
        }
      }
      if (ok && better && !blocked) {
        // Indexed by depth, not steps, since a reversal adds steps but no link.
        if (s.depth - 1 < 2500) s.path[s.depth - 1] = uint8_t(o);
        if (RecursivePushLine(n, l.reverse, l.dir) >= -1) result = o;
      }
      s.length -= l.length;
      if (reversing) s.steps -= s.car_steps;
    }
    --s.depth;
    --s.steps;
  }
  return result;
}

int RecursiveTrainSearch(R_DOT* dot, int first, DIRECTION dir) {
  RAIL_SEARCH& s = RailSearch;
  // A goal in another connected part of the network: no route at once.
  std::vector<R_DOT*> part{dot};
  std::set<R_DOT*> seen{dot};
  bool goalHere = false;
  // Indexed because `part` grows inside the loop.
  for (size_t k = 0; k < part.size(); ++k) {
    goalHere = goalHere || s.IsGoalPlace(part[k]);
    for (int i = 0; i < part[k]->link_count; ++i)
      if (seen.insert(part[k]->links[i].to).second) part.push_back(part[k]->links[i].to);
  }
  if (!goalHere) {
    s.best_steps = s.near_steps = 65535;
    s.best_dot = nullptr;
    if (s.path_buffer) s.path_buffer->length = 0;
    return -2;
  }
  return RecursivePushLine(dot, first, dir);
}

int RecursivePushLineFindDot(R_DOT* dot) {
  RAIL_SEARCH& s = RailSearch;
  // A dot is walked again only when reached in fewer links, which also ends loops.
  if (dot->GetWave() <= s.find_depth) return -2;
  dot->SetWave(s.find_depth);
  if (dot == s.goal_dot || (s.goal_sprite && dot->occupant && dot->occupant->IsInTrain(s.goal_sprite))) {
    s.best_steps = s.find_depth;
    s.best_dot = dot;
    return -1;
  }
  int result = -2;
  // Only occupied dots can be the fallback here.
  if (s.best_steps >= 65535 && dot->occupant) {
    if (s.goal_dot) {
      int gx = s.goal_dot->x, gy = s.goal_dot->y;
      if (!s.best_dot || dot->ApproxDistanceInt(gx, gy) < s.best_dot->ApproxDistanceInt(gx, gy)) {
        s.best_dot = dot;
        result = -1;
      }
    }
    if (s.goal_sprite) {
      VECTOR2 g = GoalPoint(s.goal_sprite);
      if (!s.best_dot || dot->ApproxDistance(g.x, g.y) < s.best_dot->ApproxDistance(g.x, g.y)) {
        s.best_dot = dot;
        result = -1;
      }
    }
  }
  if (s.find_depth < s.best_steps) {
    ++s.find_depth;
    for (int i = 0; i < dot->link_count; ++i)
      if (RecursivePushLineFindDot(dot->links[i].to) >= -1) result = i;
    --s.find_depth;
  }
  return result;
}

}  // namespace railtest
