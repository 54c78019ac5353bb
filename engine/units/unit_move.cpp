// The unit's per-frame movement step: head tracking, heading, the move
// itself, the move-order watch, the dodge and the body that follows its
// turret.
#include <algorithm>
#include <cmath>

#include "engine/data/weapon.h"
#include "engine/foundation/game_clock.h"
#include "engine/units/unit.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"

namespace {

// Directions here count 256 steps to a full turn, so the cone of 42 is about 59 degrees to either
// side and kEvadeTurn of 75 about 105 degrees.
constexpr float kHeadWatchRadius = 300.0f;
constexpr int kHeadWatchCone = 42;
constexpr int kMoveOrderPatience = 15000;
constexpr int kMoveOrderPause = 7500;
constexpr int kEvadeTurn = 75;
constexpr float kEvadeGoalDistance = 40.0f;
constexpr int kHullStartTurn = 55;
constexpr int kHullStopTurn = 16;
constexpr int kHullOpenTurn = 64;
constexpr uint32_t kWeaponHeadTracks = 0x2000;

bool HasWeaponFlag(const VID* v, uint32_t flag) { return v && v->Weapon && (v->Weapon->GetFlags() & flag); }

// A sprite that can serve as the head: it turns, carries no weapon and is
// not a linker.
bool CanBeHead(const SPRITE* s) {
  return s && s->GetVid()->RotationPeriod != 0.0f && !s->HasWeapon() && !s->IsClass(B_LINKER);
}

}  // namespace

// Move only proposes a point in p; coor stays as it was until TakeStep accepts it. Steer therefore
// has to run before Move, so that the proposal follows this frame's heading. Death is tested after
// Update and again after the step, and a dead unit does nothing further.
void UNIT::MoveZ() {
  Update();
  if (IsDead()) return;
  if (!IsClass(B_UNIT) && !IsClass(B_AVIA)) {
    SPRITE::MoveZ();
    return;
  }
  const int dt = GameClock - PreviousGameClock;
  // 1.
  TrackHead(dt);
  // 2.
  Steer(dt);
  // 3.
  VECTOR3 p;
  Move(p);
  // 4.
  WatchMoveOrder();
  // 5.
  TakeStep(p);
  if (IsDead()) return;
  // 6.
  BodyFollowsTurret(dt);
}

void UNIT::TrackHead(int dt) {
  if (!HasLinkVidChild()) return;
  SPRITE* l = GetLink();
  if (!HasWeaponFlag(vid, kWeaponHeadTracks) && !HasWeaponFlag(l->GetVid(), kWeaponHeadTracks)) return;
  // The link's own link is preferred as the head, then the link itself; with neither fit, nothing
  // is turned.
  SPRITE* head = CanBeHead(l->GetLink()) ? l->GetLink() : CanBeHead(l) ? l : nullptr;
  SPRITE* player = GlobalWorld ? GlobalWorld->GetPlayerUnit(0) : nullptr;
  if (!head || !player) return;
  SPRITE* p = head->GetParent();
  const bool idle = !p->HasWeapon() || p->GetTimer() <= 0 || p->IsCommand(CMD_PAUSE);
  const DIRECTION toPlayer = GetDirectionToSprite(player);
  // The cone is measured from the parent's direction, not the head's. With the parent facing 0, a
  // near player at 30 is watched, while at 60 the head turns back to face with its parent.
  if (idle && DistanceTo(player) < kHeadWatchRadius && toPlayer.Difference(p->GetDirection()) < kHeadWatchCone)
    head->TurnToward(toPlayer, dt);
  else
    head->TurnToward(p->GetDirection(), dt);
}

// One source of heading is served per frame, in this order: a pending evasive turn, the unit's
// goal, the link's goal, and last the settling of a standing body.
void UNIT::Steer(int dt) {
  SPRITE* l = GetLink();
  if (evadeTurn != 0) {
    const DIRECTION before = dir;
    // The mask maps a negative turn onto the circle: -75 becomes 181, which is 75 steps the other
    // way. Since the part already turned is taken off evadeTurn below, dir plus the remainder
    // keeps naming the same final heading.
    TurnToward(dir + DIRECTION(evadeTurn & 0xFF), dt);
    const int turned = before.Difference(dir);
    evadeTurn = evadeTurn < 0 ? std::min(0, evadeTurn + turned) : std::max(0, evadeTurn - turned);
  } else if (goal && speed != 0.0f) {
    DIRECTION t = GetDirectionToSprite(goal);
    // A unit driving backward points its rear at the goal, hence the half turn.
    if (speed < 0.0f) t = t + 128;
    SteerAround(t, dt);
    if (IsArrived() && !IsCommand(CMD_FOLLOW)) {
      StopCommand();
      // A move line still waiting on a stack keeps the unit on its way.
      for (int i = 0; i < 4; ++i)
        if (!IsStackEmpty(i) && GetStack(i).Last().code == ACT_MOVE) flags |= SF_MOVING;
    }
  } else if (l && l->GetGoal() && speed != 0.0f && !IsCommand(CMD_GOTO) && !IsCommand(CMD_FOLLOW)) {
    DIRECTION t = GetDirectionToSprite(l->GetGoal());
    if (speed < 0.0f) t = t + 128;
    SteerAround(t, dt);
  } else if ((IsCommand(CMD_PAUSE) || (IsCommand(CMD_NONE) && timer <= 0)) && !hullFollows) {
    // A standing unit settles on a direction its type draws.
    const int views = std::max(1, vid->NoDir);
    // With 8 views, index 3 gives 3 * 256 / 8 = 96. The settling is skipped while hullFollows is
    // set, or it would pull against BodyFollowsTurret.
    const DIRECTION drawn(GetDirectionIndex() * 256 / views);
    if (drawn != dir) TurnToward(drawn, dt);
  }
}

void UNIT::WatchMoveOrder() {
  if (moveOrderTime == 0) return;
  if (!IsCommand(CMD_GOTO) || !goal) {
    moveOrderTime = 0;
    return;
  }
  // An order stamped 20000 is first given up at clock 35001: more than 15000 has passed and the
  // clock is odd.
  if (!(GameClock & 1) || int64_t(GameClock) - moveOrderTime <= kMoveOrderPatience) return;
  // A unit that has not arrived long after its order rests, then tries again.
  const VECTOR3 to = goal->GetCoor();
  PushActBottom(0, ACT_MOVE, TruncToInt(to.x), TruncToInt(to.y), TruncToInt(to.z));
  SetPause(kMoveOrderPause);
}

void UNIT::TakeStep(VECTOR3 p) {
  if (p.x == coor.x && p.y == coor.y && p.z == coor.z) return;
  if (!FindMoveBlocker(p)) {
    if (GlobalWorld) {
      const VECTOR2 size = GlobalWorld->GetSize();
      p.x = std::clamp(p.x, 0.0f, size.x);
      p.y = std::clamp(p.y, 0.0f, size.y);
    }
    SetCoor(p);
    return;
  }
  if ((behave & kFrightened) && evadeTurn != 0) {
    StopCommand();
    evadeTurn = 0;
    return;
  }
  // The first blocked frame with a goal just picks a side; the turn starts on a later blocked
  // frame. Facing 64 with the goal at 80 sets kDodgeNegative, which later gives evadeTurn -75.
  if (goal && !(dodgeFlags & (kDodgePositive | kDodgeNegative))) {
    const DIRECTION toGoal = GetDirectionToSprite(goal);
    if (toGoal > dir)
      dodgeFlags |= kDodgeNegative;
    else if (toGoal < dir)
      dodgeFlags |= kDodgePositive;
    else
      dodgeFlags |= Random(1) == 1 ? kDodgePositive : kDodgeNegative;
    return;
  }
  if (evadeTurn != 0 || speed == 0.0f) return;
  // A unit with this flag evades only while its goal is at least 40 away along x or y; close to
  // the goal, or without one, it keeps its heading.
  if (flags & SF_JUMPTOGOAL) {
    const bool farGoal = goal && (std::fabs(goal->coor.x - coor.x) >= kEvadeGoalDistance ||
                                  std::fabs(goal->coor.y - coor.y) >= kEvadeGoalDistance);
    if (!farGoal) return;
  }
  evadeTurn = (dodgeFlags & kDodgePositive) ? kEvadeTurn : -kEvadeTurn;
}

void UNIT::BodyFollowsTurret(int dt) {
  SPRITE* turret = GetLink();
  if (!turret || !HasWeaponFlag(turret->GetVid(), 0x800) || vid->HullFollow == 0) return;
  const bool moving = speed != 0.0f;
  if ((moving || (flags & SF_MOVING)) && turret->GetDirection().Difference(dir) > kHullOpenTurn) {
    if (animation == ANI_GO || animation == ANI_START_MOVE || animation == ANI_STAND) ChangeAnimation(ANI_OPEN);
    return;
  }
  if (flags & SF_MOVING) return;
  // The opened body closes once it has slowed below a quarter of its base speed, and is turned
  // half round in a single step.
  if (animation == ANI_OPEN && std::fabs(speed) < std::fabs(GetBaseSpeed()) / 4.0f) {
    ChangeAnimation(ANI_STAND);
    SetDirection(dir + 128);
  }
  if (speed != 0.0f) return;
  // Two thresholds keep the body from twitching: a difference of 60 starts the turn, 30 continues
  // it and 15 ends it.
  if (hullFollows) {
    TurnToward(turret->GetDirection(), dt);
    if (turret->GetDirection().Difference(dir) < kHullStopTurn) hullFollows = 0;
  } else if (turret->GetDirection().Difference(dir) > kHullStartTurn) {
    hullFollows = 1;
  }
}
