/*
 * Flies projectiles and debris frame by frame until they burst. MoveZ gets the next position p
 * from Move and hands it by reference to Land or HoldCruiseHeight, which may change p and speedZ,
 * before StepAcross commits it and SteerToGoal aims and tests for a hit. The landing and hit tests
 * compare the heights before and after the move, so MoveZ saves z0 first. Between moves, code 130
 * in Action matches the animation to the motion.
 */
#include "engine/units/cannon.h"

#include <algorithm>
#include <cmath>

#include "engine/data/game_constants.h"
#include "engine/foundation/game_clock.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"

CANNON::CANNON(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* creator) : SPRITE(vid, coor, dir, creator) {
  cannon_flags |= kClimbing;
  const float low = vid->MaxZSpeed[0], high = vid->MaxZSpeed[1];
  if (low != high) {
    speedZ = low + RandomFloat(high - low);
  } else {
    speedZ = low;
    // Debris flung from a dying creator keeps going the creator's way.
    if (creator && creator->IsDying() && vid->TopZ < 0.0f) speed = creator->GetSpeedXY() + GetBaseSpeed();
  }
  StartMove();
}

bool CANNON::HasVerticalMotion() const { return vid->MaxZSpeed[1] != 0.0f || vid->IsGravityAny(); }

int CANNON::Action(int code, int var1, int var2, int var3) {
  if (code != 130) return SPRITE::Action(code, var1, var2, var3);
  auto show = [this](int n) {
    if (animation != n) ChangeAnimation(n);
  };
  // The order of these tests decides: a cannon at z -120 that still has speed shows ANI_DEATH2,
  // not ANI_GO, because height is looked at before speed.
  if (animation == ANI_FIGHT) {
    ChangeAnimation(ANI_DEATH);
  } else if (IsDying()) {
    // A bursting cannon plays its burst out.
  } else if (coor.z < kFallenZ) {
    show(ANI_DEATH2);
  } else if (speed != 0.0f) {
    show(ANI_GO);
  } else if (animation == ANI_HIT || animation == ANI_SALUT || (animation >= 11 && animation <= ANI_BIRTH)) {
    ChangeAnimation(ANI_STAND);
  }
  return 0;
}

void CANNON::OnSpriteDelete(SPRITE* s) {
  // The cannon flies on to where its goal was.
  if (s && s == goal) SetGoal(new SPRITE(s->GetCoor(), s->GetDirection()));
  SPRITE::OnSpriteDelete(s);
}

void CANNON::Burst() {
  StopCommand();
  speedZ = 0.0f;
  ChangeAnimation(ANI_DEATH);
}

// A landing starts at or above the ground here and ends at or below the ground there: from z0 5
// over ground 0 to p.z 4 over ground 8 is one, and a step up. Each landing resets p to the
// starting point, so the frame changes speeds, direction and animation but not the place.
bool CANNON::Land(VECTOR3& p, float z0, float groundHere, float groundThere) {
  if (!(p.z <= groundThere && z0 >= groundHere)) return false;
  p.z = z0;
  const bool stepUp = groundThere > groundHere;
  if (IsDying()) {
    StopCommand();
    speedZ = 0.0f;
    if (stepUp) FireAnimationEvent(kEventStepUp, nullptr);
  } else if (!vid->IsBounce()) {
    StopCommand();
    speedZ = 0.0f;
    FireAnimationEvent(stepUp ? kEventStepUp : kEventGround, nullptr);
    ChangeAnimation(ANI_DEATH);
  } else if (stepUp) {
    ChangeAnimation(11);
    SetDirection(dir + 128);
  } else if (speedZ < kBounceSpeed) {
    // A fall at -0.04 is faster than the -0.022 limit, so it becomes a rise at 0.02.
    ChangeAnimation(12);
    speedZ = -speedZ / 2.0f;
  } else if (speed > kSkidSpeed) {
    // The edge case the rule serves: a shallow landing skids on, slower.
    speedZ /= 2.0f;
    speed /= 2.0f;
    SetDirection(dir + 128);
  } else {
    speedZ = 0.0f;
    ChangeAnimation(ANI_DEATH);
  }
  p.x = coor.x;
  p.y = coor.y;
  return true;
}

void CANNON::HoldCruiseHeight(VECTOR3& p, float z0, float top) {
  // Types under gravity or with TopZ 0 have no cruise height to hold. For the rest, crossing top
  // stops the climb or descent there: from z0 10 to p.z 13 with top 12 gives p.z 12 and speedZ 0.
  if (p.z == z0 || vid->IsGravityAny() || vid->TopZ == 0.0f) return;
  if (z0 < top && p.z >= top) {
    p.z = top;
    speedZ = 0.0f;
  } else if (z0 > top && p.z < top) {
    p.z = top;
    speedZ = 0.0f;
  } else if (z0 == top && !vid->IsSelfMoving()) {
    speedZ = 0.0f;
  }
}

void CANNON::StepAcross(VECTOR3& p) {
  if (p.x == coor.x && p.y == coor.y) return;
  if (GetMoveBlocker(p)) {
    if (!IsDying()) ChangeAnimation(ANI_DEATH);
    // MoveZ compares p.z with coor.z after this call, so equal values keep a blocked cannon at its
    // height as well.
    p.z = coor.z;
    return;
  }
  SetCoor(p);
  if (!GlobalWorld || GlobalWorld->IsInside(GetCoor2()) || IsDying() || vid->IsGravityAny()) return;
  const VECTOR2 size = GlobalWorld->GetSize();
  const bool far = p.x <= -kOutsideReach || p.y <= -kOutsideReach || p.x >= size.x + kOutsideReach ||
                   p.y >= size.y + kOutsideReach;
  if (far) ChangeAnimation(ANI_DEATH);
}

void CANNON::SteerToGoal(float z0, int elapsed) {
  const float d = DistanceTo(goal);
  if (vid->IsSelfMoving() && IsClimbing()) {
    const float cruise = (GlobalWorld ? GlobalWorld->GetGridZ(GetCoor2()) : 0.0f) + vid->TopZ;
    if (coor.z < cruise || coor.z < goal->GetZ()) {
      if (speedZ > 0.0f) speedZ -= float(elapsed) * GameConstants.gravity;
      if (!(speedZ > 0.0f)) cannon_flags &= ~kClimbing;
    } else {
      cannon_flags &= ~kClimbing;
    }
  } else if (vid->IsSelfMoving()) {
    const int needed = GetDirectionToSprite(goal).Difference(dir);
    TurnToGoal(elapsed);
    if (d > kReclimbNear && d < kReclimbFar && needed > kReclimbTurn) {
      cannon_flags |= kClimbing;
      StartMove();
    } else if (goal->GetZ() < coor.z) {
      // The descent steepens as the goal nears: 50 above it at distance 100 gives -50 / 100 / 10 =
      // -0.05, limited to -MaxZSpeed[0]. At distance 0 the division is skipped and speedZ stays.
      if (d != 0.0f) speedZ = std::max((goal->GetZ() - coor.z) / d / kDescentDivisor, -vid->MaxZSpeed[0]);
    } else {
      speedZ = 0.0f;
    }
  } else if (d > kSteerDistance) {
    const DIRECTION before = dir;
    TurnToGoal(elapsed);
    if (before.Difference(dir) > kGiveUpTurn) {
      Burst();
      return;
    }
  }
  if (!goal || IsDead()) return;
  // The hit test.
  const float gz = goal->GetZ();
  const bool touching = (flags & kHitFlags) == kHitFlags || CollidesWithSprite(goal);
  // Catches a goal height jumped over within one frame: a fall from z0 40 to 10 passes a goal at
  // 25.
  const bool passedThrough = (z0 <= gz && gz <= coor.z) || (coor.z <= gz && gz <= z0);
  if (touching && (ZOverlapsSprite(goal) || passedThrough)) {
    Burst();
    return;
  }
  const VECTOR3 off = goal->GetCoor() - coor;
  if (vid->IsSelfMoving() && std::fabs(off.x) < kNearX && std::fabs(off.y) < kNearY && std::fabs(off.z) < kNearZ)
    Burst();
}

void CANNON::MoveZ() {
  // 1.
  if (!HasVerticalMotion()) return;
  const float z0 = coor.z;
  const int elapsed = GameClock - PreviousGameClock;
  // 2.
  VECTOR3 p;
  Move(p);
  if ((flags & SF_BLOCKED) && !IsDying()) ChangeAnimation(ANI_DEATH);
  // 3.
  const float groundHere = GlobalWorld ? GlobalWorld->GetGridZ(GetCoor2()) : 0.0f;
  const float groundThere = GlobalWorld ? GlobalWorld->GetGridZ(VECTOR2(p.x, p.y)) : 0.0f;
  const float top = groundThere + vid->TopZ;
  // 4. and 5.
  if (!Land(p, z0, groundHere, groundThere)) HoldCruiseHeight(p, z0, top);
  // 6.
  StepAcross(p);
  if (IsDead()) return;
  // 7.
  if (p.z != coor.z) SetZ(p.z);
  // 8.
  if (goal) {
    SteerToGoal(z0, elapsed);
    return;
  }
  // 9.
  if (vid->TopZ < 0.0f && speedZ < 0.0f) TurnToward(dir + kDebrisSpin, elapsed);
}
