/*
 * Flies a unit that holds its height above the ground and wanders when it has no goal.
 * ACT_COMMAND_STEP runs Fly, which sets the vertical speed, then calls Behave, then takes either
 * GoalStep or IdleStep. These are virtual, so a derived type can replace one part and keep the
 * order.
 */
#include "engine/units/plane.h"

#include "engine/foundation/game_clock.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"

PLANE::PLANE(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent) : UNIT(vid, coor, dir, parent) {
  StartMove();
  speedZ = GetClimbSpeed();
}

int PLANE::Action(int code, int var1, int var2, int var3) {
  switch (code) {
    case ACT_MOVE: {
      // Planes fly over the point whatever height the order names, and are
      // not watched for arrival like ground units.
      const VECTOR2 p{float(var1), float(var2)};
      const float ground = GlobalWorld ? GlobalWorld->GetVidGroundZ(vid, p, dir) : 0.0f;
      MoveToPointXYZ(p.x, p.y, ground + kMoveHeight);
      return 0;
    }
    case ACT_DAMAGE:
      // A plane takes the hit without the ground unit's dodge.
      return TERRAIN::Action(code, var1, var2, var3);
    case ACT_COMMAND_STEP:
      Fly();
      return 0;
    default:
      return UNIT::Action(code, var1, var2, var3);
  }
}

void PLANE::Fly() {
  if (IsDying() || animation == ANI_LAZY) return;
  if (animation > ANI_LAST_BUSY && animation != ANI_STAND_OPEN) ChangeAnimation(ANI_STAND);
  KeepAltitude();
  // KeepAltitude and Behave are virtual, and an override may kill the plane, so its state is
  // tested again after each.
  if (IsDead()) return;
  Behave();
  if (IsDead() || IsLinked()) return;
  flags |= SF_MOVING;
  if (goal)
    GoalStep();
  else
    IdleStep();
}

float PLANE::GetFlightZ() const {
  const float ground = GlobalWorld ? GlobalWorld->GetGridZ(GetCoor2()) : 0.0f;
  return ground + vid->TopZ;
}

// With a flight height of 100 the plane climbs below 90 and sinks above 110; from 90 to 110 speedZ
// is 0, which stops it bobbing around the exact height.
void PLANE::KeepAltitude() {
  const float flight = GetFlightZ();
  if (coor.z < flight - kAltitudeBand)
    speedZ = GetClimbSpeed();
  else if (coor.z > flight + kAltitudeBand)
    speedZ = -GetClimbSpeed();
  else
    speedZ = 0.0f;
}

// A bank starts only from ANI_GO; each later step either turns by kBankTurn again or returns to
// ANI_GO, so its length is random.
void PLANE::IdleStep() {
  if (animation == ANI_L_ROTATE) {
    if (Random(2) != 0)
      SetDirection(dir - kBankTurn);
    else
      ChangeAnimation(ANI_GO);
  } else if (animation == ANI_R_ROTATE) {
    if (Random(2) != 0)
      SetDirection(dir + kBankTurn);
    else
      ChangeAnimation(ANI_GO);
  } else if (animation != ANI_GO) {
    ChangeAnimation(ANI_GO);
  } else if (Random(10) == 0) {
    ChangeAnimation(Random(1) == 0 ? ANI_R_ROTATE : ANI_L_ROTATE);
  }
  if (Random(20) == 0 && (behave & kAggressive)) {
    if (SPRITE* target = FindRandomTarget()) SetCommand(CMD_ATTACK_PLACE, target);
  }
}

VECTOR3 PLANE::PointAhead(DIRECTION heading) const {
  // Heading 0 points toward smaller y, hence the minus before the cosine.
  return VECTOR3(coor.x + kLookAhead * heading.Sin(), coor.y - kLookAhead * heading.Cos(), coor.z);
}

bool PLANE::IsBlockedAhead() { return GetBlockerAt(PointAhead(dir)) != nullptr; }

void PLANE::Avoid() {
  if (GetBlockerAt(PointAhead(dir + kAvoidTurn))) {
    ChangeAnimation(ANI_R_ROTATE);
    SetDirection(dir + kAvoidTurn);
  } else {
    ChangeAnimation(ANI_L_ROTATE);
    SetDirection(dir - kAvoidTurn);
  }
}

void PLANE::FlyToGoal() {
  if (!goal) return;
  const DIRECTION heading = GetDirectionToSprite(goal);
  TurnToward(heading, GetElapsed());
  if (dir == heading) ChangeAnimation(ANI_GO);
  // An override of GoalStep that calls FlyToGoal would recurse through this line.
  GoalStep();
}
