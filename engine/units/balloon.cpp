/*
 * Flies a transport through three lift states and ties it to the unit it fetches. PickPassenger
 * claims a unit and heads for it; KeepAltitude turns lift_state into vertical speed and, at the
 * end of a descent, calls Board, which puts the balloon into the unit's link chain; MoveZ applies
 * the motion. The claimed mark lives on the unit, so a carriable goal has to be given up through
 * SetGoalUnit or the mark stays behind. GoalStep ends an attack run and can swap a fetch for an
 * attack.
 */
#include "engine/units/balloon.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/game_clock.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"

BALLOON::BALLOON(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent) : PLANE(vid, coor, dir, parent) {
  lift_state = kCruising;
  attack_run = 0;
}

bool BALLOON::CanCarry(const SPRITE* s) const {
  // Only units carry the claimed mark; any other sprite is never a passenger.
  return s && dynamic_cast<const UNIT*>(s) && s->GetVid()->LinkVidPtr == vid && s->GetSide() == GetSide();
}

bool BALLOON::CanPick(const SPRITE* s) const { return CanCarry(s) && !s->HasLinkVidChild(); }

UNIT* BALLOON::Carriable(SPRITE* s) const { return CanCarry(s) ? static_cast<UNIT*>(s) : nullptr; }

bool BALLOON::IsAtGoal() const {
  const bool near = goal && std::fabs(goal->GetX() - coor.x) < kGoalReach && std::fabs(goal->GetY() - coor.y) < kGoalReach;
  return near || IsArrived();
}

void BALLOON::SetGoalUnit(int command, SPRITE* unit) {
  attack_run = 0;
  // The old mark is cleared before the new one is set, so a unit that is both old and new goal
  // ends up claimed.
  if (UNIT* old = Carriable(goal)) old->SetClaimed(false);
  if (UNIT* passenger = Carriable(unit)) passenger->SetClaimed(true);
  SetCommand(command, unit);
}

void BALLOON::PickPassenger() {
  if (!GlobalSpriteCollector) return;
  UNIT* best = nullptr;
  float bestDistance = 0.0f;
  // Every sprite of the index; the nearest in the ground plane wins, the
  // first found on a tie.
  for (SPRITE* s = GlobalSpriteCollector->FirstSprite(); s; s = GlobalSpriteCollector->NextSprite()) {
    if (!CanPick(s)) continue;
    UNIT* u = static_cast<UNIT*>(s);
    if (u->IsClaimed()) continue;
    const float d = DistanceExact(u);
    if (!best || d < bestDistance) {
      best = u;
      bestDistance = d;
    }
  }
  if (!best) return;
  best->SetClaimed(true);
  MoveToSprite(best);
}

// Until it is linked, the balloon claims its unit again on each call, because another balloon that
// gives up the same unit clears the mark.
void BALLOON::KeepAltitude() {
  // 1.
  if (IsLinked())
    lift_state = kCruising;
  else if (UNIT* passenger = Carriable(goal))
    passenger->SetClaimed(true);
  const float climb = GetClimbSpeed();
  switch (lift_state) {
    case kCruising:
      // 2.
      if (IsLinked())
        speedZ = 0.0f;
      else
        PLANE::KeepAltitude();
      return;
    case kRising:
      // 3.
      speedZ = climb;
      speed = 0.0f;
      flags &= ~SF_MOVING;
      if (coor.z >= GetFlightZ()) {
        lift_state = kCruising;
        flags |= SF_MOVING;
      }
      return;
    case kDescending:
      // 4.
      speedZ = -climb;
      speed = 0.0f;
      flags &= ~SF_MOVING;
      // CanPick is false for a null goal too, so the goal can be read below; a unit that another
      // balloon has taken sends this one up again.
      if (!CanPick(goal)) {
        lift_state = kRising;
        return;
      }
      // Copying x and y on each call keeps the balloon above a moving unit while z stays its own.
      // With the unit at z 0 and LinkXYZ.z at 30, Board runs once z is 30 or less.
      SetCoor(VECTOR3(goal->GetX(), goal->GetY(), coor.z));
      TurnToward(goal->GetDirection(), GetElapsed());
      if (goal && coor.z <= goal->GetZ() + goal->GetVid()->LinkXYZ.z) Board();
      return;
    default:
      return;
  }
}

void BALLOON::Board() {
  UNIT* passenger = Carriable(goal);
  // 1.
  if (!passenger) {
    ChangeAnimation(ANI_DEATH);
    return;
  }
  // 2. Another balloon was faster.
  if (passenger->HasLinkVidChild()) {
    SetGoalUnit(CMD_NONE, nullptr);
    lift_state = kRising;
    return;
  }
  // 3.
  speedZ = 0.0f;
  SetCoor(passenger->GetCoor() + passenger->GetVid()->LinkXYZ);
  behave = passenger->GetBehave();
  passenger->InsertLinkFirst(this);
  SetGoalUnit(CMD_NONE, nullptr);
}

void BALLOON::GoalStep() {
  if (!goal) return;
  if (attack_run && std::fabs(goal->GetX() - coor.x) < kGoalReach && std::fabs(goal->GetY() - coor.y) < kGoalReach) {
    ChangeAnimation(ANI_DEATH);
    return;
  }
  if (CanCarry(goal) && GetAmmo() >= 1 && (behave & kAggressive)) {
    if (SPRITE* target = FindRandomTarget()) SetGoalUnit(CMD_ATTACK_PLACE, target);
  }
}

void BALLOON::MoveZ() {
  VECTOR3 p;
  Move(p);
  if (lift_state != kCruising) {
    // Rising and descending change the height alone.
    if (p.z != coor.z) SetZ(p.z);
    return;
  }
  // p is already computed here, so the turn shows only in a later step.
  if (goal && speed != 0.0f) {
    DIRECTION t = GetDirectionToSprite(goal);
    if (speed < 0.0f) t = t + 128;
    SteerAround(t, GameClock - PreviousGameClock);
  }
  if (p.x == coor.x && p.y == coor.y) return;
  if (FindMoveBlocker(p)) return;
  if (GlobalWorld) {
    const VECTOR2 size = GlobalWorld->GetSize();
    p.x = std::clamp(p.x, 0.0f, size.x);
    p.y = std::clamp(p.y, 0.0f, size.y);
  }
  SetCoor(p);
}
