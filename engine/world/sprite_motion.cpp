// Moving and turning: starting and stopping moves, the base speed, the walking
// animations, turning at the type's rate with the link chain, the per-frame
// motion step, and placing a sprite with its chain (carrying what stands on a
// sprite that raises the ground).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/data/game_constants.h"
#include "engine/data/weapon.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_kinds.h"
#include "engine/world/sprite_rules.h"
#include "engine/world/world_host.h"

namespace {

// Sprites that raise the ground may stand on each other; carrying goes no
// deeper than this.
constexpr int kMaxCarryDepth = 4;

// A carried part that turns and walks with its carrier.
bool IsCarriedPart(const SPRITE* s) { return HasWeaponFlag(s, 0x800); }

// Clock units that passed since the last frame; the rates in Move and TurnToward are multiplied by
// this, so a dt of 0 moves and turns nothing.
int FrameDt() { return GameClock - PreviousGameClock; }

// Shrinks the size of v by `by` and stops at zero, so braking and drift cannot swing over to the
// other sign: 2 less 0.5 gives 1.5, and -0.3 less 0.5 gives 0.
float TowardZero(float v, float by) {
  if (v > 0.0f) return std::max(0.0f, v - by);
  if (v < 0.0f) return std::min(0.0f, v + by);
  return v;
}

// A mass read from data; a zero or negative one counts as 1.
float SafeMass(float m) { return m > 0.0f ? m : 1.0f; }

}  // namespace

// ---- Speed, moves and commands ----

float SPRITE::GetBaseSpeed() const {
  // Once a sprite has extra data, the speed stored there replaces the type's maximum.
  float b = exData ? exData->speed : vid->MaxSpeed[0];
  // While the body shows ANI_OPEN under a carried part it runs at two thirds: a speed of 0.09
  // becomes 0.06.
  if (animation == ANI_OPEN && IsCarriedPart(link)) b *= 0.66666f;
  return (flags & SF_REVERSE) ? -b : b;
}

// Returns 1 when the move is under way and 0 when it is refused: no base speed, already at the
// goal, or no distance to shoot over. Without a goal the sprite simply sets off in its present
// direction.
int SPRITE::StartMove() {
  if (GetBaseSpeed() == 0.0f) return 0;
  flags &= ~SF_JUMPTOGOAL;
  if (goal) {
    // The comparison is exact and leaves z out, so a goal straight above or below counts as
    // reached.
    if (coor.x == goal->coor.x && coor.y == goal->coor.y) return 0;
    // -1 means not measured yet; the cannon branch measures the distance itself when the branch
    // that turns the sprite was skipped.
    float distance = -1.0f;
    if (vid->NoDir == 1 || vid->IsRandBirth()) {
      DIRECTION d;
      GetDirectionAndDistanceTo(goal->GetCoor2(), &d, &distance);
      SetDirection(d);
    }
    // A shot gets the vertical speed that fits the height difference and the flat distance. Other
    // sprites without gravity climb or sink at a fixed speed toward the height of the goal.
    if (TestVidMask(U_CANNON) || IsClass(B_CANNON)) {
      if (distance < 0.0f) distance = (goal->GetCoor2() - GetCoor2()).Length();
      if (distance == 0.0f) return 0;
      speedZ = vid->SpeedFromAcceleration(goal->coor.z - coor.z, distance);
    } else if (!vid->IsGravityAny()) {
      float up = vid->MaxZSpeed[0];
      speedZ = goal->coor.z > coor.z ? up : goal->coor.z < coor.z ? -up : 0.0f;
    }
  }
  // A sprite that is already moving, dying or starting keeps its animation. ANI_START_MOVE is for
  // a start from rest; one that still rolls goes straight to the moving animation.
  if (!(flags & SF_MOVING) && !IsDying() && animation != ANI_START_MOVE) {
    if (speed != 0.0f || !HasAnimationEntry(ANI_START_MOVE)) {
      // Directions count 256 steps to the circle, so more than 64 means the carried part points
      // over a quarter circle away from the body.
      bool open = IsCarriedPart(link) && HasAnimationFrames(vid, ANI_OPEN) && link->dir.Difference(dir) > 64;
      ChangeAnimation(open ? ANI_OPEN : ANI_GO);
    } else {
      ChangeAnimation(ANI_START_MOVE);
      // Has to follow ChangeAnimation, which sets the frame window and puts the frame back to its
      // start.
      if (vid->IsMoveWithAnyDirection()) frame += Random(lastFrame - firstFrame + 1);
    }
  }
  // Unlimited acceleration gives full speed at once; otherwise Move raises the speed frame by
  // frame.
  if (vid->Acceleration[0] == kUnlimitedRate) speed = GetBaseSpeed();
  // Move sets the arrival bits but does not clear them, so bits left from an earlier goal would
  // count for this one.
  flags &= ~(SF_ARRIVEDX | SF_ARRIVEDY);
  flags |= SF_MOVING;
  return 1;
}

// Ends motion under any command, but drops the goal and the command just for CMD_NONE and
// CMD_GOTO; another command keeps both and can start moving again.
void SPRITE::StopCommand() {
  int command = GetCommand();
  if (command == CMD_NONE) {
    SetGoal(nullptr);
  } else if (command == CMD_GOTO) {
    // Puts the sprite and its links exactly on the goal. This must come before SetCommandOnly
    // below, which lets go of the goal.
    if ((flags & SF_JUMPTOGOAL) && goal) {
      flags &= ~SF_JUMPTOGOAL;
      speed = 0.0f;
      SetCoor(goal->coor);
    }
    SetCommandOnly(CMD_NONE, nullptr);
  }
  flags &= ~(SF_ARRIVEDX | SF_ARRIVEDY | SF_MOVING);
  // With a limited braking rate the speed stays, and Move wears it down over the next frames.
  if (vid->Acceleration[1] == kUnlimitedRate) speed = 0.0f;
}

// Returns 0 when the command is taken and 1 when it falls back to CMD_NONE. The old goal is
// replaced in both cases: command 3 with a null goal leaves the sprite with neither goal nor
// command.
int SPRITE::SetCommandOnly(int command, SPRITE* g) {
  // The rest of a pause must not run on into the next command.
  if (GetCommand() == CMD_PAUSE && command != CMD_PAUSE) timer = 0;
  SetGoal(g);
  if (command > 15 || goal) {
    SetCommandBits(command);
    return 0;
  }
  SetCommandBits(CMD_NONE);  // commands 1 to 15 need a goal
  return 1;
}

// An armed link gets the same order first and passes it on in the same way; the result is that of
// this sprite alone.
int SPRITE::SetCommand(int command, SPRITE* g) {
  if (HasArmedLink()) link->SetCommand(command, g);
  return SetCommandOnly(command, g);
}

// Picks the animation from three states: at rest with nothing moving below, moving by itself, or
// standing on a moving carrier. Death and an unfinished fight animation are left alone.
void SPRITE::ChooseMoveAnimation() {
  if (IsDying() || (animation == ANI_FIGHT && frame <= lastFrame)) return;
  bool parentStands = !parent || parent->speed == 0.0f;
  if (speed == 0.0f && parentStands) {
    if (animation != ANI_STAND && animation != ANI_STAND_OPEN) ChangeAnimation(ANI_STAND);
    if (link && link->animation == ANI_GO) link->ChangeAnimation(ANI_STAND);
    return;
  }
  if (speed != 0.0f) {
    float base = GetBaseSpeed();
    // The stopping animation starts once the move is over and the speed is down to a quarter of
    // the base: with a base of 0.08, from 0.02 downward.
    int wanted = !(flags & SF_MOVING) && std::fabs(speed) <= std::fabs(base) / 4.0f ? ANI_STOP_MOVE : ANI_GO;
    // Stays open while the carried part still points far away. The base speed is lower in
    // ANI_OPEN, so a faster speed is cut to it with its sign kept.
    if (wanted == ANI_GO && animation == ANI_OPEN && IsCarriedPart(link) && link->dir.Difference(dir) > 64) {
      if (std::fabs(speed) > std::fabs(base)) speed = speed < 0.0f ? -std::fabs(base) : std::fabs(base);
      return;
    }
    if (animation != wanted) ChangeAnimation(wanted);
    return;
  }
  // Standing on a moving carrier.
  if (animation == ANI_STAND_OPEN) return;
  // The parent is set here: a speed of zero with no parent has returned above. From 35 to 96
  // steps, about 49 to 135 degrees off the carrier, the sprite stands; nearer or farther it walks
  // along.
  int d = parent->dir.Difference(dir);
  int wanted = parent->animation == ANI_OPEN || (d >= 35 && d <= 96) ? ANI_STAND : ANI_GO;
  if (animation != wanted) ChangeAnimation(wanted);
}

// ---- Turning ----

DIRECTION SPRITE::TurnToward(DIRECTION t, int dt) {
  // Returns the angle still to go, 0 when the sprite faces t. A body that can open flips by half a
  // circle when t lies over a quarter circle away, which leaves less to turn: from 0 toward 100 it
  // flips to 128 and has 28 left.
  if (IsCarriedPart(link) && HasAnimationFrames(vid, ANI_OPEN) && t.Difference(dir) > 64) SetDirection(dir + 128);
  if (t == dir) return 0;
  float rate = vid->RotationPeriod;
  DIRECTION left(dir.Difference(t));
  // A rate of 0 means the sprite does not turn by itself, so the full angle comes back.
  if (rate == 0.0f) return left;
  // The turn is made in this call though the result is 1; the next call finds t equal to dir and
  // returns 0.
  if (rate == kUnlimitedRate) {
    SetDirection(t);
    return 1;
  }
  // No time has passed: nothing turns (and no period is needed).
  if (dt <= 0) return left;
  // The rate is in steps per clock unit, rounded to the nearest step: 0.1 over 20 units gives 2.
  int steps = TruncToInt(rate * float(dt) + 0.5f);
  if (steps <= 0) {
    // Too slow for a step per frame, so one step falls due at every multiple of the period, if
    // that multiple lies within this frame. At rate 1/32 with dt 10, clock 100 turns (96 is after
    // 90) and clock 110 does not (96 is before 100).
    int period = std::max(1, TruncToInt(1.0f / rate));
    int clock = GameClock;
    if (!(clock - clock % period > clock - dt)) return left;
    steps = 1;
  }
  int own = dir.GetValue(), want = t.GetValue();
  int e = std::abs(own - want);
  // Turns the shorter way round, upward on a tie of 128. From 250 to 10, e is 240 and the way
  // round is 16, so it goes up through 255.
  bool up = own > want ? !(e < 256 - e) : !(256 - e < e);
  int shortest = std::min(e, 256 - e);
  // Lands on t when the steps reach it; going past would make the sprite swing to and fro.
  DIRECTION next = steps >= shortest ? t : DIRECTION(up ? own + steps : own - steps);
  // On a carrier that cannot open, a carried part is held within 32 steps, an eighth of a circle,
  // of the carrier's direction. The limit applies when both the next direction and the target lie
  // outside it.
  if (parent && IsCarriedPart(this) && !HasAnimationFrames(parent->vid, ANI_OPEN) && next.Difference(parent->dir) > 32 &&
      t.Difference(parent->dir) > 32)
    next = up ? parent->dir + 32 : parent->dir - 32;
  SetDirection(next);
  return next == t ? DIRECTION(0) : DIRECTION(dir.Difference(t));
}

void SPRITE::TurnToGoal(int dt) {
  if (!goal) return;
  DIRECTION t = GetDirectionTo(goal->GetCoor2());
  // A sprite driving backward must point its back at the goal.
  if (speed < 0.0f) t = t + 128;
  TurnToward(t, dt);
}

// Either pointer may be null. The distance is flat, without z.
void SPRITE::GetDirectionAndDistanceTo(const VECTOR2& p, DIRECTION* d, float* distance) const {
  if (d) *d = GetDirectionTo(p);
  if (distance) *distance = (p - GetCoor2()).Length();
}

// Turns the sprite and brings its link chain along: links are put back on their attachment points,
// those without a turning rate take the new direction, and walking animations are matched. A turn
// into an obstacle is dropped without a result, so callers that need to know must read dir.
void SPRITE::SetDirection(DIRECTION d) {
  if (d == dir) return;
  if (vid->IsNoise()) {
    // The turned shape must fit where the sprite stands.
    DIRECTION old = dir;
    // The blocker test is given a place but no direction, so the new one is put into dir for the
    // call and taken back before anything else uses it.
    dir = d;
    SPRITE* blocker = GetMoveBlocker(coor);
    dir = old;
    if (blocker) return;
  }
  RebuildWindowFor(d);
  DIRECTION old = dir;
  // Goes false at the first link that keeps its own direction; links further out are still put in
  // place but no longer turned.
  bool propagate = true;
  SPRITE* prev = this;
  for (SPRITE* m = link; m; prev = m, m = m->link) {
    if (m->IsClass(B_LINKER)) {
      auto* linker = dynamic_cast<LINKER*>(m);
      if (linker && linker->GetTarget() == this) {
        if (!m->vid->IsNotChangeLinkerCoor()) linker->FollowTarget(prev->vid->GetFrameForDirection(d));
        if (m->vid->RotationPeriod == 0.0f) m->SetOwnDirection(d);
      }
      continue;
    }
    // The link takes its place from prev, which this loop has already moved, so the chain has to
    // be walked outward.
    if (!m->vid->IsNotChangeLinkerCoor() && m->vid == prev->vid->LinkVidPtr) {
      const VID* pv = prev->vid;
      // A dot belongs to one frame and is used as it stands, while the single LinkXYZ offset has
      // to be rotated for the new direction. SetCoor2 leaves z alone in both cases.
      if (pv->LinkDots && prev->frame >= 0 && prev->frame < pv->noCadr) {
        const VECTOR3& dot = pv->LinkDots[prev->frame];
        m->SetCoor2(prev->GetCoor2() + VECTOR2(dot.x, dot.y));
      } else if (pv->LinkXYZ.x != 0.0f || pv->LinkXYZ.y != 0.0f) {
        VECTOR2 turned = pv->GetFrameForDirection(d).RotateScreen(VECTOR2(pv->LinkXYZ.x, pv->LinkXYZ.y));
        m->SetCoor2(prev->GetCoor2() + turned);
      }
    }
    if (!propagate) continue;
    if (m->vid->RotationPeriod == 0.0f) {
      m->SetOwnDirection(d);
    } else if (!IsCarriedPart(m) || HasAnimationFrames(prev->vid, ANI_OPEN)) {
      // A link that turns by itself keeps its aim, unless it is a carried part on a body that
      // cannot open.
      propagate = false;
    } else if (d.Difference(m->dir) > 32) {
      // Left more than 32 steps behind, the part turns by as much as the body did: body 10 to 50,
      // part at 12, gives 52.
      m->SetOwnDirection(m->dir + d - old);
    } else {
      propagate = false;
    }
  }
  dir = d;
  // A carried part walks along while it faces within 35 steps of its walking carrier and stands
  // otherwise. The block after this one does the same for the part this sprite carries.
  if (parent && IsCarriedPart(this)) {
    if (parent->animation == ANI_GO && d.Difference(parent->dir) < 35) {
      if (animation == ANI_STAND) ChangeAnimation(ANI_GO);
    } else if (animation == ANI_GO) {
      ChangeAnimation(ANI_STAND);
    }
  }
  if (IsCarriedPart(link)) {
    if (animation == ANI_GO && link->dir.Difference(d) < 35) {
      if (link->animation == ANI_STAND) link->ChangeAnimation(ANI_GO);
    } else if (link->animation == ANI_GO) {
      link->ChangeAnimation(ANI_STAND);
    }
  }
}

// ---- The motion step ----

bool SPRITE::IsInRange(float target, float from, float to, float tolerance) {
  // The ends may come in either order, and tolerance widens both: from 14 to 10 with 0.5 accepts
  // 9.5 to 14.5.
  return std::min(from, to) - tolerance <= target && target <= std::max(from, to) + tolerance;
}

// Works out the place after this frame in `out` and updates speed, drift and arrival bits. Placing
// the sprite is left to MoveZ, which can still refuse the step; a jump at unlimited speed is
// placed here.
void SPRITE::Move(VECTOR3& out) {
  int dt = FrameDt();
  flags &= ~SF_BLOCKED;
  out = coor;
  if (IsCommand(CMD_GOTO)) {
    if (!(flags & SF_MOVING)) {
      Error(ERR_GENERAL, "Move without StartMove()", 0);
      StartMove();
    }
    if (!goal) {
      Error(ERR_GENERAL, "Move without goal", 0);
      StopCommand();
    }
  }
  // Drift, decaying toward rest.
  out.x += push.x * float(dt);
  out.y += push.y * float(dt);
  // The drift loses a fixed amount per clock unit, on x and y separately, after this frame's step
  // has used the full value.
  float decay = float(dt) * GameConstants.driftDecay;
  push.x = TowardZero(push.x, decay);
  push.y = TowardZero(push.y, decay);
  // Speed.
  float base = GetBaseSpeed();
  float sign = (flags & SF_REVERSE) ? -1.0f : 1.0f;
  float acceleration = vid->Acceleration[0], slowDown = vid->Acceleration[1];
  if (flags & SF_MOVING) {
    // Sizes are compared because base and speed are negative in reverse. The result is cut to
    // base: at base -0.1, -0.09 with a gain of 0.02 becomes -0.1.
    if (std::fabs(base) > std::fabs(speed)) {
      if (acceleration != kUnlimitedRate) {
        speed += sign * acceleration * float(dt);
        if (std::fabs(speed) >= std::fabs(base)) speed = base;
      } else {
        speed = base;
      }
    } else if (IsClass(B_CANNON) && speed > base) {
      if (slowDown != kUnlimitedRate) {
        speed -= sign * slowDown * float(dt);
        if (std::fabs(speed) < std::fabs(base)) speed = base;
      } else {
        speed = base;
      }
    }
  } else if (slowDown == kUnlimitedRate) {
    speed = 0.0f;
  } else {
    speed = TowardZero(speed, float(dt) * slowDown);
  }
  // Horizontal motion.
  if (speed != 0.0f) {
    if (speed != kUnlimitedRate) {
      // With weapon flag 0x1000 the sprite heads straight for its goal whatever way it faces.
      DIRECTION d = HasWeaponFlag(this, 0x1000) && goal ? GetDirectionTo(goal->GetCoor2()) : dir;
      VECTOR2 v = d.GetVector() * (speed * float(dt));
      out.x += v.x;
      out.y += v.y;
    } else {
      if (goal && !IsArrived()) {
        out = goal->coor;
        // Both arrival bits are set even when something blocks the path, so the jump is not tried
        // again for this goal.
        SPRITE* blocker = TracePath(out);
        SetCoor(out);
        if (blocker) flags |= SF_BLOCKED;
        flags |= SF_ARRIVEDX | SF_ARRIVEDY;
        return;
      }
      flags |= SF_ARRIVEDX | SF_ARRIVEDY;
    }
  }
  // Gravity.
  if (vid->IsGravity())
    speedZ -= float(dt) * GameConstants.gravity;
  else if (vid->IsGravity2())
    speedZ -= float(dt) * GameConstants.gravity2;
  out.z += float(dt) * speedZ;
  // Arrival.
  if (goal) {
    // An axis has arrived when this step touches or passes the goal's coordinate, so a fast sprite
    // cannot jump over it: from 10 to 13 takes in 12. The bits stay, so x and y may arrive in
    // different frames.
    if (IsInRange(goal->coor.x, coor.x, out.x, 0.5f)) flags |= SF_ARRIVEDX;
    if (IsInRange(goal->coor.y, coor.y, out.y, 0.5f)) flags |= SF_ARRIVEDY;
  }
}

// Runs one frame: Move proposes a place, the height is limited, arrival or turning is settled, and
// the place is taken if nothing blocks it. A turn made here counts from the next frame, since
// `out` is already fixed.
void SPRITE::MoveZ() {
  if (!vid->Moves) return;
  VECTOR3 out;
  Move(out);
  float g0 = GlobalWorld ? GlobalWorld->GetGridZ(GetCoor2()) : 0.0f;
  float g1 = GlobalWorld ? GlobalWorld->GetGridZ(VECTOR2(out.x, out.y)) : 0.0f;
  float top = g1 + vid->TopZ;
  if (TestVidMask(U_CANNON) && vid->IsGravityAny()) {
    // A shot that passes from above the ground to below it is set 3 above it: with ground 10, a
    // height of 8 becomes 13.
    if (out.z <= g1 && coor.z >= g0) out.z = g1 + 3.0f;  // lands on the ground
  } else if (!vid->IsGravityAny() && out.z != coor.z && vid->TopZ != 0.0f) {
    // TopZ is a flying height above the ground. A step that would cross it ends on it: ground 10
    // and TopZ 50 give 60, so 58 going to 61 stops at 60.
    if (coor.z > top && out.z < top) {
      out.z = top;
      speedZ = 0.0f;
    } else if (coor.z == top) {
      if (!vid->IsSelfMoving()) speedZ = 0.0f;
    } else if (coor.z < top && out.z >= top) {
      out.z = top;
      speedZ = 0.0f;
    }
  }
  if (goal && speed != 0.0f) {
    if (IsArrived())
      StopCommand();
    else
      TurnToGoal(FrameDt());
  }
  if (out.x != coor.x || out.y != coor.y) {
    // A blocked sprite stops and keeps its x and y, but the height still changes below.
    if (GetMoveBlocker(out)) {
      speedZ = 0.0f;
      speed = 0.0f;
      flags |= SF_BLOCKED;
    } else {
      SetCoor(out);
    }
  }
  if (out.z != coor.z) SetZ(out.z);
}

void SPRITE::SetCoor(const VECTOR3& p) { SetCoorAt(p, 0); }

// Moves this sprite and the links after it by one offset; parents stay where they are. The depth
// counts carries within carries.
void SPRITE::SetCoorAt(const VECTOR3& p, int depth) {
  VECTOR3 d = p - coor;
  for (SPRITE* s = this; s; s = s->link) {
    bool grid = s->IsBuildsGridZ() && GlobalWorld;
    // The grid and the index are told while coor still holds the old place, and the new ground is
    // written after it changes.
    if (grid) GlobalWorld->ClearSpriteGrid(s);
    VECTOR3 to = s->coor + d;
    if (GlobalSpriteCollector && s->vid != &EmptyVid) GlobalSpriteCollector->Move(s, to);
    // Stored at the first move of a clock value, so later moves in the same frame keep the place
    // where the frame began.
    if (s->exData && s->exData->prevCoorTime != GameClock) {
      s->exData->prevCoor = s->coor;
      s->exData->prevCoorTime = GameClock;
    }
    s->coor = to;
    if (!grid) continue;
    GlobalWorld->SetSpriteGrid(s);
    // Flag 0x200 calls Carry even for a zero offset, 0x100 just for a real move. It comes last,
    // when the ground is already at its new place.
    if (HasWeaponFlag(s, 0x200) || (HasWeaponFlag(s, 0x100) && d != VECTOR3())) s->Carry(d, depth);
  }
}

// Deals with the sprites on top of this one: flag 0x200 takes them along, 0x100 pushes and damages
// them, and those too heavy just raise the collision script.
void SPRITE::Carry(const VECTOR3& d, int depth) {
  if (depth >= kMaxCarryDepth || !GlobalSpriteCollector || !GlobalWorld) return;
  SPRITE* head = this;
  while (head->parent) head = head->parent;
  VECTOR2 ram;
  // The push comes from the head of the chain, whose direction and speed drive the move, at nine
  // tenths of its speed.
  if (HasWeaponFlag(head, 0x100)) {
    DIRECTION hd = HasWeaponFlag(head, 0x1000) && head->goal ? head->GetDirectionTo(head->goal->GetCoor2()) : head->dir;
    ram = hd.GetVector() * (head->speed * 0.9f);
  }
  // The sprites standing on this one, gathered first: carrying them runs
  // scripts and nested carries that use the index's walks.
  std::vector<int32_t> found;
  VECTOR2 half(vid->SizeXYZ.x, vid->SizeXYZ.y);
  for (SPRITE* w = GlobalSpriteCollector->FirstAround(GetCoor2(), half); w; w = GlobalSpriteCollector->NextInBox()) {
    if (w == this) continue;
    const VECTOR3& ws = w->vid->SizeXYZ;
    // The edges must really overlap: an edge at 120 against a sprite that begins at 120 does not
    // count.
    if (coor.x + vid->GridMinX < w->coor.x + ws.x && coor.x + vid->GridMaxX > w->coor.x - ws.x &&
        coor.y + vid->GridMinY < w->coor.y + ws.y && coor.y + vid->GridMaxY > w->coor.y - ws.y &&
        GlobalWorld->MarkSpriteGridZ(w->vid, w->coor, w->dir) != 0)
      found.push_back(w->GetId());
  }
  int collision = vid->ScriptFunction[SCRIPT_COLLISION];
  auto collide = [&](SPRITE* w) {
    if (collision >= 0) GlobalWorld->CallScriptEvent(collision, this, w->GetId(), 0);
  };
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    // Looked up by id again after each call that can run scripts or deal damage, because the
    // sprite may be gone by then.
    SPRITE* w = SpriteFromId(*it);
    if (!w) continue;
    if (w->GetWeaponRange() > GetWeaponRange2()) {
      collide(w);
    } else if (HasWeaponFlag(this, 0x200)) {
      VECTOR3 to = w->coor + d;
      // A rider is moved if its new place is free; otherwise it stays behind and the collision
      // script hears of it.
      if (!w->FindMoveBlocker(to)) {
        w->SetCoorAt(to, depth + 1);
        if ((w = SpriteFromId(*it)) && !HasAnimationFrames(w->vid, ANI_GO) && w->animation != ANI_GO) w->ChangeAnimation(ANI_GO);
      } else {
        collide(w);
      }
    } else if (HasWeaponFlag(this, 0x100)) {
      w->push.x += ram.x;
      w->push.y += ram.y;
      float headMass = head->GetWeaponRange();
      // Damage grows with the head's speed and with the ratio of masses: at speed 0.5, mass 200
      // against 100, it is 10.5 * 100 * 2 = 2100.
      int damage = TruncToInt((std::fabs(head->speed) + 10.0f) * 100.0f * headMass / SafeMass(w->GetWeaponRange()));
      // Read before the damage, which may destroy the sprite.
      bool heavier = w->GetWeaponRange() > headMass;
      w->Action(ACT_DAMAGE, damage, 0, 0);
      if ((w = SpriteFromId(*it)) && heavier) w->speed *= 0.5f;
    }
    if ((w = SpriteFromId(*it)) && w->vid->IsCrush()) w->Action(ACT_DAMAGE, 5, 0, 0);
  }
}

// Moves this sprite alone: its links stay, z is kept and nothing standing on it is carried.
void SPRITE::SetCoor2(const VECTOR2& p) {
  if (vid->IsNotChangeLinkerCoor()) return;
  bool grid = IsBuildsGridZ() && GlobalWorld;
  if (grid) GlobalWorld->ClearSpriteGrid(this);
  if (GlobalSpriteCollector && vid != &EmptyVid) GlobalSpriteCollector->Move(this, VECTOR3(p.x, p.y, coor.z));
  if (exData && exData->prevCoorTime != GameClock) {
    exData->prevCoor = coor;
    exData->prevCoorTime = GameClock;
  }
  coor.x = p.x;
  coor.y = p.y;
  if (grid) GlobalWorld->SetSpriteGrid(this);
}

// Returns 1 when p is outside the map, and turns the sprite toward the heading for that edge at
// its own rate without moving it. 0 is inside and the size itself is outside; at a corner the x
// edge or the low y edge wins by the order of the tests.
int SPRITE::CheckMapBorder(const VECTOR3& p) {
  VECTOR2 size = GlobalWorld ? GlobalWorld->GetSize() : VECTOR2();
  DIRECTION back;
  if (p.x < 0.0f)
    back = 64;
  else if (p.y < 0.0f)
    back = 128;
  else if (p.x >= size.x)
    back = 192;
  else if (p.y >= size.y)
    back = 0;
  else
    return 0;
  TurnToward(back, FrameDt());
  return 1;
}
