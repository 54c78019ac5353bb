// The route searches over the rail network.
//
// The train search (R_DOT::PushLine, driven by R_POS::PushPath and
// R_POS::EstimateRoute) plans, for the head car of a train, the links toward
// a goal dot, a goal sprite or an attack position: it honours the train's
// length when it must reverse, avoids links held by other trains and
// crossings blocked by standing ones, and writes the plan into the train's
// path. The wave search (R_DOT::PushLineFindDot, driven by R_MAP::FindPath)
// marks a route between the dots nearest to two points for the scripts.
//
// Both are depth-first searches over one search record, so one search runs
// at a time. They walk the graph with explicit stacks: a track of thousands
// of dots is thousands of levels deep, more than the call stack holds. They
// read a compact copy of the graph, made afresh when the graph changes, and
// keep the per-link arrival state in arrays beside it that a new search
// invalidates at once instead of clearing dot by dot.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/vectors.h"
#include "engine/units/rail_graph.h"

class SPRITE;

// Steps a train's path holds (one link index per step).
constexpr int kRailPathSteps = 2500;
// best_steps, near_steps and max_depth while nothing bounds them.
constexpr int kRailNoRoute = 65535;
// What EstimateRoute and FindRouteFrom answer when there is nothing to search.
constexpr int kRailNoSearch = 65536;
// Entries of the check stack of R_DOT::CheckAhead.
constexpr int kRailCheckStack = 95;
// The largest turn (of 256) a train takes without reversing.
constexpr int kRailMaxTurn = 31;
// A train slower than this (absolute) stands.
constexpr float kRailStandingSpeed = 0.03f;

// Commands of the train that the search reads.
constexpr int kRailCmdCouple = 26;  // reach the goal train at one of its ends
constexpr int kRailCmdAttack = 28;  // any dot within attack range of the goal
constexpr int kRailCmdAttack2 = 29;

// A train's planned route: one link index per step.
struct RAIL_PATH {
  uint8_t steps[kRailPathSteps] = {};
  int32_t length = 0;
};

// What the rail network asks of a train car: the cars of trains implement
// it; tests use a fake. A train is the chain of its cars; the search treats
// the car it is given as the train's head.
class RAIL_CAR {
 public:
  virtual ~RAIL_CAR() = default;
  // The sprite is one of the cars of this car's train.
  virtual bool IsInTrain(const SPRITE* sprite) const = 0;
  // The car is one of the cars of the other car's train.
  virtual bool IsSameTrain(const RAIL_CAR* other) const = 0;
  virtual bool IsHead() const = 0;
  virtual bool IsLast() const = 0;
  virtual int GetSide() const = 0;
  // The signed horizontal speed, map units per millisecond.
  virtual float GetSpeed() const = 0;
  // The car's position on the map (x, y).
  virtual VECTOR2 GetPosition() const = 0;
  // The rail positions of the car's front and rear ends.
  virtual const R_POS& GetHeadPos() const = 0;
  virtual const R_POS& GetTailPos() const = 0;
  // The train's goal sprite and goal dot (either may be none) and command.
  virtual SPRITE* GetGoal() const = 0;
  virtual R_DOT* GetGoalDot() const = 0;
  virtual int GetCommand() const = 0;
  // The train's length in steps (cars x 1.33 + 0.5).
  virtual float GetTrainLength() const = 0;
  // Walking the planned path from the dot passes the dot behind the
  // train's last car.
  virtual bool PathReachesTail(const R_DOT* dot) const = 0;
  // The attack range of the train's guns.
  virtual float GetAttackRange() const = 0;
  // The train's path buffer.
  virtual RAIL_PATH* GetPath() = 0;
};

// The search record: what a search is given, its running state and its
// results, which stay until the next R_MAP::StartPushLine.
struct RAIL_SEARCH {
  R_DOT* goal_dot = nullptr;
  SPRITE* goal_sprite = nullptr;
  RAIL_CAR* train = nullptr;
  int command = 0;
  int attack_range = 0;
  int car_steps = 0;
  RAIL_PATH* path_buffer = nullptr;

  int best_steps = kRailNoRoute;
  int near_steps = kRailNoRoute;
  int max_depth = kRailNoRoute;
  R_DOT* best_dot = nullptr;

  int depth = 0;
  int steps = 0;
  int length = 0;
  uint8_t path[kRailPathSteps] = {};
  // The wave search's own running depth.
  int find_depth = 0;

  int check_stack[kRailCheckStack] = {};
  int check_count = 0;

  // Guiding (see route_search.cpp): the walks take only the arrivals that
  // can lead to their answer, found by a search backward from the goal
  // places, and a goal in another connected part of the network is no route
  // at once; the answers are those of the full walks. Tests switch guiding
  // off after StartPushLine to see every arrival of the full walk.
  bool bounded = true;
  // The per-link arrays are as StartPushLine left them.
  bool fresh = false;
  // PushPath's second walk from the same start may use the guide of its
  // first; StartPushLine clears this.
  bool reuse_guide = false;

  // The goal is reached at this dot with `steps`: unless a route with fewer
  // steps is known, best_steps and best_dot, and the path so far into the
  // train's path buffer (its first kRailPathSteps steps when it is longer);
  // a found goal leaves no substitute (near_steps back to kRailNoRoute).
  // False when the known route stands.
  bool RecordGoal(R_DOT* dot);
  // The dot becomes the nearest substitute while no goal is reached.
  void RecordNearest(R_DOT* dot);
  void CopyPath();
  // The occupant belongs to the goal sprite's train.
  bool IsGoalTrain(const RAIL_CAR* occupant) const;
  // The occupant is a car of the searching train.
  bool IsOwnTrain(const RAIL_CAR* occupant) const;
  void ClearCheckStack() { check_count = 0; }
  // A dot where a goal can be recorded: the goal dot, a car of the goal
  // train, or for the attack commands a free dot within range.
  bool IsGoalPlace(const R_DOT* dot) const;
  // Every dot's per-link arrival state reads kRailUnreached again.
  void ClearArrivals();
  // The search has nowhere to go: no goal place lies in the connected part
  // of the network that holds the dot. No route, no substitute.
  bool IsGoalApart(const R_DOT* dot) const;
  void AnswerNoRoute();
};

// Whether two dots lie in one connected part of the network (as its links
// join them, whatever their direction), known without a walk since the
// graph's last change.
bool IsRailConnected(const R_DOT* a, const R_DOT* b);

extern RAIL_SEARCH RailSearch;
