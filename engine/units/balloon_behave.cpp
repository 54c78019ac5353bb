// The transport balloon's decisions in each flight step: while it hangs in
// the chain of the unit it carries it reloads its ammunition, sets the unit
// down near its goal or turns with it; while empty it looks for a unit to
// fetch and starts to descend onto it.
#include "engine/data/game_constants.h"
#include "engine/data/weapon.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/units/balloon.h"
#include "engine/world/vid.h"

namespace {

// The set-down distance is the weapon record's value at byte 28.
constexpr int kSetDownValue = 28 / 4;
// The animation whose child type names the hook of a carried type.
constexpr int kHookAnimation = ANI_OPEN;

}  // namespace

float BALLOON::SetDownDistance(const SPRITE* carried) {
  const WEAPON* w = carried ? carried->GetVid()->Weapon : nullptr;
  return w ? w->GetFloat(kSetDownValue) : 0.0f;
}

VID* BALLOON::HookVid(const SPRITE* carried) {
  return carried ? carried->GetVid()->ChildVidPtr[kHookAnimation] : nullptr;
}

void BALLOON::Behave() {
  if (IsLinked())
    CarryStep();
  else
    EmptyStep();
}

void BALLOON::CarryStep() {
  SPRITE* carried = GetParent();
  // 1.
  if ((GameClock & kReloadWindowMask) > stepTime) {
    const int divisor = GameConstants.balloonReloadDivisor;
    if (divisor > 0) {
      ReloadAmmo(divisor);
    } else if (!reloadErrorReported_) {
      // The game constants give no share to reload: nothing is reloaded.
      reloadErrorReported_ = true;
      Error(ERR_INVALID, "balloon reload divisor", divisor);
    }
  }
  // 2. A car that couples to or runs into the goal keeps its load.
  SPRITE* g = goal;
  const bool ownRun =
      g && carried->GetGoal() == g && (carried->IsCommand(kCmdRam) || carried->IsCommand(kCmdCouple));
  if (g && !ownRun && carried->DistanceTo(g) < SetDownDistance(carried) && carried->GetTimer() == 0) {
    SetDown(carried);
    return;
  }
  // 3.
  const DIRECTION heading = carried->GetDirection();
  TurnToward(heading, GetElapsed());
  if (dir == heading) ChangeAnimation(ANI_STAND);
}

void BALLOON::SetDown(SPRITE* carried) {
  // 1.
  if (IsCommand(kCmdDropAndAttack)) {
    SetGoalUnit(CMD_ATTACK, goal);
    attack_run = 1;
  }
  // 2. The hook goes; the balloon itself never counts as it.
  if (VID* hook = HookVid(carried); hook && link) link->DeleteLinkOfVid(hook);
  // 3. The balloon leaves the unit's chain with what hangs on it.
  carried->link = nullptr;
  parent = nullptr;
  if (auto* unit = dynamic_cast<UNIT*>(carried)) unit->SetClaimed(false);
  // 4. A point goal: the unit stops there and the balloon makes for the point.
  if (goal && goal->GetVid() == &EmptyVid) {
    const VECTOR3 point = goal->GetCoor();
    carried->SetCommand(CMD_NONE, nullptr);
    TryAttackPoint(point);
  }
  // 5.
  ChangeAnimation(ANI_GO);
  flags &= ~SF_MOVING;
  lift_state = kRising;
}

void BALLOON::EmptyStep() {
  // 1.
  if ((GetAmmo() <= 0 || !goal) && !CanPick(goal)) {
    SetGoalUnit(CMD_NONE, nullptr);
    PickPassenger();
  }
  // 2. Another balloon got there first.
  if (CanCarry(goal) && goal->HasLinkVidChild()) {
    SetGoalUnit(CMD_NONE, nullptr);
    PickPassenger();
  }
  // 3.
  if (lift_state != kDescending && IsCommand(CMD_GOTO) && IsAtGoal() && CanPick(goal)) {
    lift_state = kDescending;
    KeepAltitude();
  }
}
