/*
 * Moves a creature within regions of one type and gives it something to do when idle. MoveZ
 * proposes a step, turns the creature, and commits the step only if no blocker stands there and
 * the region rule accepts it; otherwise it stops and starts evadeTurn, which TurnStep works off
 * over the next frames. Action drives the slower decisions through IdleChoices and alerts
 * creatures nearby on damage. The region is kept as an id and looked up on each use.
 */
#include "engine/units/creature.h"

#include <algorithm>
#include <vector>

#include "engine/foundation/game_clock.h"
#include "engine/units/region.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_referrers.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"

namespace {

// Attack mode of a goal that can be reached but is not hit now.
constexpr int kModeReachable = 2;

}  // namespace

CREATURE::CREATURE(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent) : UNIT(vid, coor, dir, parent) {
  speedZ = vid->MaxZSpeed[0];
  creature_flags |= kRegionSearchPending;
  StartMove();
  SetRegion(FindRegion(GetCoor2()));
}

int CREATURE::FrameStep() { return GameClock - PreviousGameClock; }

REGION* CREATURE::FindRegion(const VECTOR2& point) {
  if (!GlobalSpriteCollector) return nullptr;
  // The region that the walk of the active list from its end meets first:
  // of the regions there that hold the point, the one latest in the list.
  // A map has few regions and many sprites in that list, so the regions are
  // asked instead of the list.
  REGION* found = nullptr;
  // Starting at -1 means a region ranked -1 is not taken; between ranks 4 and 9 the one at 9 wins.
  int latest = -1;
  for (REGION* r : REGION::All()) {
    if (!r->IsClass(B_REGION) || !r->Contains(point)) continue;
    if (int rank = GlobalSpriteCollector->ActiveRank(r); rank > latest) {
      latest = rank;
      found = r;
    }
  }
  return found;
}

REGION* CREATURE::GetRegion() const { return dynamic_cast<REGION*>(SpriteFromId(region)); }

void CREATURE::SetRegion(REGION* r) {
  region = r ? r->GetId() : 0;
  if (r) NoteReferrer(region, this);
}

void CREATURE::RetryRegion() {
  // The flag pays for one further search, and is spent only when there is no region. A creature
  // that found its region at construction thus still has that search left if the region is deleted
  // later.
  if (!(creature_flags & kRegionSearchPending) || GetRegion()) return;
  creature_flags &= ~kRegionSearchPending;
  const VECTOR3 at = DlgGetCoor();
  SetRegion(FindRegion(VECTOR2(at.x, at.y)));
}

// Not a pure test: stepping into another region of the same type makes that region the new home. A
// creature without a region is accepted everywhere.
bool CREATURE::AcceptsRegionAt(const VECTOR2& point) {
  const REGION* home = GetRegion();
  if (!home || home->Contains(point)) return true;
  REGION* other = FindRegion(point);
  if (!other || other->GetVid() != home->GetVid()) return false;
  SetRegion(other);
  return true;
}

void CREATURE::KeepToGround(VECTOR3& p) const {
  if (vid->IsZeroZ() && GlobalWorld) p.z = GlobalWorld->GetGridZ(VECTOR2(p.x, p.y));
}

void CREATURE::OnSpriteDelete(SPRITE* s) {
  if (s && s->GetId() == region) SetRegion(nullptr);
  UNIT::OnSpriteDelete(s);
}

void CREATURE::TurnStep(int dt) {
  if (evadeTurn != 0) {
    // Turns on odd counts only, so a count of 5 turns at 5, 3 and 1. While a rotation animation
    // plays the turn keeps to its side; otherwise the side is drawn anew.
    if (evadeTurn & 1) {
      DIRECTION to;
      if (animation == ANI_L_ROTATE)
        to = dir - kBounceTurn;
      else if (animation == ANI_R_ROTATE)
        to = dir + kBounceTurn;
      else
        to = Random(1) == 1 ? dir + kBounceTurn : dir - kBounceTurn;
      TurnToward(to, dt);
    }
    evadeTurn += evadeTurn > 0 ? -1 : 1;
  } else if (goal && speed != 0.0f) {
    DIRECTION t = GetDirectionToSprite(goal);
    // A negative speed means moving backwards, so the creature's back has to face the goal.
    if (speed < 0.0f) t = t + 128;
    SteerAround(t, dt);
    if (IsArrived()) StopCommand();
  }
}

void CREATURE::MoveZ() {
  // 1.
  RetryRegion();
  // 2.
  VECTOR3 p;
  Move(p);
  // 3.
  TurnStep(FrameStep());
  if (IsDead()) return;
  // 4.
  KeepToGround(p);
  // 5.
  if (!GetMoveBlocker(p) && AcceptsRegionAt(VECTOR2(p.x, p.y))) {
    // Reached only after the blocker and then the region test have passed, in that order, so a
    // blocked step does not change the home region. On a map 1000 wide, a p.x of 1004 that fails
    // the border check is pulled back to 1000.
    if (CheckMapBorder(p) && GlobalWorld) {
      const VECTOR2 size = GlobalWorld->GetSize();
      p.x = std::clamp(p.x, 0.0f, size.x);
      p.y = std::clamp(p.y, 0.0f, size.y);
    }
    SetCoor(p);
    return;
  }
  // 6.
  speed = 0.0f;
  // A count still running is left alone; restarting it on each refused frame would keep it from
  // reaching zero.
  if (evadeTurn == 0) evadeTurn = kBounceFrames;
}

void CREATURE::Alarm() {
  if (!GlobalSpriteCollector) return;
  std::vector<int32_t> near;
  for (SPRITE* s = GlobalSpriteCollector->FirstInBox(coor.x - kAlarmRadius, coor.y - kAlarmRadius,
                                                     coor.x + kAlarmRadius, coor.y + kAlarmRadius);
       s; s = GlobalSpriteCollector->NextInBox())
    if (s->IsClass(B_CREATURE) && DistanceTo(s) < kAlarmRadius) near.push_back(s->GetId());
  // Started after the walk: starting runs nothing that walks the index, but
  // the ids keep it safe should that change.
  for (int32_t id : near)
    if (SPRITE* s = SpriteFromId(id)) s->StartMove();
}

void CREATURE::IdleChoices() {
  const int command = GetCommand();
  const bool newWindow = stepTime < (GameClock & kIdleWindowMask);
  // 2.
  if (command == CMD_ATTACK || command == CMD_ATTACK_PLACE || newWindow) {
    if (GetAttackMode() == kModeReachable && speed == 0.0f) {
      SPRITE* armed = GetArmedLink();
      if ((armed && armed->GetGoal()) || goal) SetCommand(CMD_NONE, nullptr);
    }
  }
  // 3.
  const int now = GetCommand();
  // The command is read again because the step above may just have cleared it; a creature that
  // gave up its attack goes on to the idle choices in the same call.
  if (now == CMD_GOTO || now == CMD_ATTACK || now == CMD_ATTACK_PLACE) return;
  if (animation == ANI_L_ROTATE) {
    if (Random(2) != 0) TurnToward(dir - kIdleTurn, GetElapsed());
  } else if (animation == ANI_R_ROTATE) {
    if (Random(2) != 0) TurnToward(dir + kIdleTurn, GetElapsed());
  }
  if (!newWindow) return;
  // At most one choice per window. ANI_LAZY needs a creature that stands still, a draw of 0 and a
  // type that has the animation; failing one of these, it stops or turns a little to either side.
  if (Random(3) == 0) {
    StartMove();
  } else if (speed != 0.0f || Random(2) != 0 || !HasAnimationEntry(ANI_LAZY)) {
    if (Random(3) != 0)
      StopCommand();
    else
      TurnToward(Random(1) == 1 ? dir - kIdleTurn : dir + kIdleTurn, GetElapsed());
  } else {
    ChangeAnimation(ANI_LAZY);
  }
}

int CREATURE::Action(int code, int var1, int var2, int var3) {
  if (code == ACT_DAMAGE) {
    // Runs before the unit takes the damage, so the alarm spreads even if this hit is fatal. Zero
    // or negative damage alerts nobody.
    if (var1 > 0) Alarm();
    return UNIT::Action(code, var1, var2, var3);
  }
  if (code != ACT_COMMAND_STEP) return UNIT::Action(code, var1, var2, var3);
  // 1.
  if (IsDying()) return 0;
  if (animation == ANI_FIGHT || animation == ANI_WOUND) ChangeAnimation(ANI_STAND);
  RetryRegion();
  if (goal && IsCommand(CMD_GOTO)) ChooseMoveAnimation();
  // 2. and 3.
  IdleChoices();
  if (IsDead()) return 0;
  // 4.
  if (animation == ANI_WOUND || animation == ANI_SALUT) ChangeAnimation(ANI_STAND);
  return 0;
}
