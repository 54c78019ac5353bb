/*
 * Gives a unit its ammunition, healing, data loading and self-directed behaviour on top of
 * TERRAIN. Orders come in as codes through Action, one of which runs CommandStep. That step moves
 * or stops the unit by its command and goal, works the attack through AttackStep, passes attack
 * orders to the armed link (a linked sprite with its own command and goal), and falls to IdleStep
 * when neither has anything to do. Think picks targets, for the armed link first and then for the
 * unit itself. The two sides share lastGiveUp: AttackStep stamps it when it drops a
 * CMD_ATTACK_PLACE target, and Think picks no new one until the window has passed.
 */
#include "engine/units/unit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/data/weapon.h"
#include "engine/dialog/dialog_server.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/stream.h"
#include "engine/world/action_arg.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"

namespace {

// Versions of the map format that change a unit's own data: the behave word
// moved into the sprite's extra data at 19; the integer list was read here
// with 2-byte items before 11 and 4-byte items at 11.
constexpr int kBehaveInExDataVersion = 19;
constexpr int kIntListVersion = 11;
// Old sprite records: the side before version 7.
constexpr int kSideInRecordVersion = 7;

constexpr int kDodgeTries = 3;
constexpr float kDodgeDistance = 64.0f;
constexpr float kStandFirmReach = 10.0f;
constexpr float kFollowNear = 150.0f;
constexpr float kFollowFar = 1000.0f;
constexpr float kFleeRadius = 200.0f;
constexpr float kFleeDistance = 32.0f;
constexpr float kWanderDistance = 45.0f;
constexpr int kIdlePauseLimit = 1500;
constexpr int kGiveUpWindow = 3000;
constexpr int kHealPeriodMask = ~1023;

// Attack modes that SPRITE::AutoTarget stores.
constexpr int kModeReachable = 2;
constexpr int kModeFar = 3;
constexpr int kModeFiring = 4;

bool IsAttackCommand(int c) { return c == CMD_ATTACK || c == CMD_ATTACK_PLACE || c == 5; }

}  // namespace

UNIT::UNIT(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent) : TERRAIN(vid, coor, dir, parent) {
  dodgeFlags &= ~(kDodgePositive | kDodgeNegative);
  evadeTurn = 0;
  ammo = int32_t(std::min<int64_t>(int64_t(kAmmoScale) * GetMaxAmmo(), INT32_MAX));
  lastGiveUp = 0;
  hullFollows = 0;
  moveOrderTime = 0;
}

// Runs before the base destructors, so the world hears of the removal while the sprite part still
// exists.
UNIT::~UNIT() {
  if (GlobalWorld) GlobalWorld->OnSpriteDelete(this);
}

// A weapon on the linked vid takes precedence over the unit's own; with neither, the capacity is
// 0.
int UNIT::GetMaxAmmo() const {
  const WEAPON* w = WeaponOfVid(vid->LinkVidPtr);
  if (!w) w = WeaponOfVid(vid);
  return w ? w->GetMaxAmmo() : 0;
}

// Adds one part of a full load: a divisor of 4 adds a quarter, rounded down, and 0 fills up at
// once. Returns 0 when the unit holds no ammunition or is already full, else 1.
int UNIT::ReloadAmmo(int divisor) {
  const int64_t full = int64_t(kAmmoScale) * GetMaxAmmo();
  if (full <= 0 || ammo >= full) return 0;
  // A negative divisor would take ammunition away: it counts as its size.
  const int64_t step = divisor == 0 ? full : full / std::abs(int64_t(divisor));
  ammo = int32_t(std::clamp<int64_t>(int64_t(ammo) + step, 0, std::min<int64_t>(full, INT32_MAX)));
  return 1;
}

void UNIT::Heal(int points) {
  // The mask rounds the clock down to a multiple of 1024, so healing happens once per period
  // whatever the frame length. With the clock going from 2040 to 2050, 2040 < 2048 heals; on the
  // next frame 2050 < 2048 fails.
  if (!(PreviousGameClock < (GameClock & kHealPeriodMask))) return;
  if (hp < 1) return;
  const int64_t healed = std::min<int64_t>(int64_t(hp) + points, GetMaxHp());
  SetHp(int(std::max<int64_t>(healed, INT32_MIN)));
}

int UNIT::ChangeAmmo(int change) {
  // An unlimited supply ignores the change and is set back to its full value.
  if (GetMaxAmmo() == kUnlimitedAmmo) {
    ammo = kAmmoScale * kUnlimitedAmmo;
    return kUnlimitedAmmo;
  }
  // Held in 64 bits: a script's huge change saturates instead of wrapping.
  const int64_t sum = int64_t(ammo) + int64_t(kAmmoScale) * change;
  // The upper bound is the integer's, not GetMaxAmmo, so a script can load more than the normal
  // maximum; ReloadAmmo then adds nothing.
  ammo = int32_t(std::clamp<int64_t>(sum, 0, INT32_MAX));
  return GetAmmo();
}

// Fills the part as it reads, so after a failure it still holds what came before the cut. Version
// 15 has only the behave word here, version 11 and older also the list, and version 19 and later
// nothing.
bool UNIT::ReadSavedPart(STREAM& s, int version, SAVED_PART& part, SPRITE_DATA_FAULT* fault) {
  if (version < kBehaveInExDataVersion) {
    if (!s.ReadInt32(part.behave)) return SpriteDataFault(fault, "unit data ends before its behave word", version);
    part.hasBehave = true;
  }
  if (version > kIntListVersion) return true;
  const int itemSize = version == kIntListVersion ? 4 : 2;
  int32_t count = 0;
  if (!s.ReadInt32(count)) return SpriteDataFault(fault, "unit data ends before its integer list", version);
  // The count comes from the file: it must fit the bytes that are left.
  const int64_t left = s.Remaining();
  // A negative remainder skips the size test; the read check in the loop then catches a short
  // stream. The 64-bit product keeps a huge count from wrapping past the test.
  if (count < 0 || (left >= 0 && int64_t(count) * itemSize > left))
    return SpriteDataFault(fault, "unit data with a wrong integer-list count", count);
  for (int32_t i = 0; i < count; ++i) {
    int32_t v = 0;
    int16_t v16 = 0;
    const bool ok = itemSize == 4 ? s.ReadInt32(v) : s.ReadInt16(v16);
    if (!ok) return SpriteDataFault(fault, "unit data with a cut integer list", i);
    part.ints.push_back(itemSize == 4 ? v : v16);
  }
  return true;
}

UNIT::OLD_RECORD_PART UNIT::ReadOldRecordPart(STREAM& s, int version) {
  OLD_RECORD_PART part;
  uint8_t b = 0;
  if (version < kSideInRecordVersion && s.ReadUInt8(b)) part.side = b;
  if (s.ReadUInt8(b)) part.behaveByte = b;
  return part;
}

int UNIT::LoadData(int stream, int version, int keep) {
  // The sprite's data comes first in the stream, so the unit's part can be read only after this
  // succeeds. The qualified call also keeps the code from coming back here through UNIT::Action.
  if (TERRAIN::Action(ACT_LOAD_DATA, stream, version, keep) != 0) return 1;
  STREAM* s = ACTION_ARG::Stream(stream);
  if (!s) return 1;
  SAVED_PART part;
  SPRITE_DATA_FAULT fault;
  const bool whole = ReadSavedPart(*s, version, part, &fault);
  // Values read before a fault are applied too; the fault is reported only afterwards.
  if (part.hasBehave) behave = part.behave;
  for (int32_t v : part.ints) AppendInt(v);
  if (whole) return 0;
  Error(ERR_LOAD, fault.what, fault.value);
  return 1;
}

int UNIT::Action(int code, int var1, int var2, int var3) {
  switch (code) {
    case ACT_MOVE:
      moveOrderTime = GameClock;
      MoveToPointXYZ(float(var1), float(var2), float(var3));
      return 0;
    case ACT_LOAD_DATA:
      return LoadData(var1, var2, var3);
    case ACT_DAMAGE: {
      int result = TERRAIN::Action(code, var1, var2, var3);
      // Comes after the base call so that a unit killed by the hit does not try to move; a
      // negative amount causes no dodge.
      if (!IsDead() && var1 >= 0) Dodge();
      return result;
    }
    case ACT_REFILL:
      ammo = int32_t(std::min<int64_t>(int64_t(kAmmoScale) * GetMaxAmmo(), INT32_MAX));
      return TERRAIN::Action(code, var1, var2, var3);
    case ACT_GET_AMMO:
      return GetAmmo();
    case ACT_CHANGE_AMMO:
      return ChangeAmmo(var1);
    case ACT_IS_TALKING:
      return IsTalking() ? 1 : 0;
    case ACT_SET_DIALOG:
      SetDialog(qDlgSrv::MakeDlgNum(var1, var2));
      return 0;
    case ACT_COMMAND_STEP:
      CommandStep();
      return 0;
    case ACT_LOAD_OLD_RECORD: {
      // The base call reads the sprite part and spare bytes, leaving the stream at the unit's own
      // bytes.
      TERRAIN::Action(code, var1, var2, var3);
      STREAM* s = ACTION_ARG::Stream(var1);
      if (!s) return 0;
      const OLD_RECORD_PART part = ReadOldRecordPart(*s, var2);
      // Keeps the side within 0 to 7: a stored 9 becomes 1.
      if (part.side >= 0) SetSide(part.side & 7);
      // The old record holds only the low byte; the higher bits stay, so 0x1234 with byte 0x56
      // becomes 0x1256.
      if (part.behaveByte >= 0) behave = (behave & ~0xFF) | part.behaveByte;
      return 0;
    }
    default:
      return TERRAIN::Action(code, var1, var2, var3);
  }
}

// Only an active unit without a command that is able to move dodges. It takes the first unblocked
// spot among a few random directions, and stays where it is if all are blocked.
void UNIT::Dodge() {
  if (GetCommand() != CMD_NONE || animation > ANI_GO || !(behave & kActive) || GetBaseSpeed() == 0.0f) return;
  for (int i = 0; i < kDodgeTries; ++i) {
    DIRECTION d(Random(255));
    VECTOR3 p(coor.x + kDodgeDistance * d.Sin(), coor.y - kDodgeDistance * d.Cos(), coor.z);
    if (GetBlockerAt(p)) continue;
    MoveToPoint(p);
    return;
  }
}

// ---- The command step ----

void UNIT::CommandStep() {
  if (IsDying()) return;
  // 1.
  ChooseMoveAnimation();
  SPRITE* armed = GetArmedLink();
  // The armed link's mode counts only when the unit has no weapon of its own.
  const int mode = HasWeapon() || !armed ? GetAttackMode() : armed->GetAttackMode();
  const int command = GetCommand();
  const bool moving = speed != 0.0f;
  if (command == CMD_STAND_FIRM && goal) {
    // 2.
    if (DistanceTo(goal) > kStandFirmReach) {
      if (!moving) StartMove();
    } else if (moving && (flags & SF_MOVING)) {
      StopCommand();
      evadeTurn = 0;
    }
  } else if (command == CMD_FOLLOW && goal) {
    // 3.
    float d = DistanceTo(goal);
    // Follows only between the two limits: at 100 the unit is near enough and stops, and at 1200
    // it stops as well instead of chasing the goal.
    if (d > kFollowNear && d < kFollowFar) {
      if (!moving) StartMove();
    } else if (moving && (flags & SF_MOVING)) {
      StopCommand();
      evadeTurn = 0;
    }
  } else {
    // 4. A firing unit on the move keeps going while its gunner shoots at
    // the unit's own goal.
    bool firingOnTheMove = mode == kModeFiring && moving && (!armed || armed->GetGoal() == goal);
    if (!firingOnTheMove) AttackStep(mode);
  }
  if (IsDead()) return;
  // 5.
  armed = GetArmedLink();
  const int now = GetCommand();
  // Gives the unit's own attack order to an armed link that has no goal yet.
  if ((now == CMD_ATTACK || now == CMD_ATTACK_PLACE) && armed && !armed->GetGoal() && goal) armed->SetCommand(now, goal);
  // 6.
  if (GetCommand() == CMD_NONE && !goal && (!armed || (armed->GetCommand() == CMD_NONE && !armed->GetGoal())))
    IdleStep();
}

// Handles the unit's own attack command first; only without one does it look at the armed link's.
void UNIT::AttackStep(int mode) {
  SPRITE* armed = GetArmedLink();
  const int command = GetCommand();
  const bool standing = speed == 0.0f;
  const bool canMove = GetBaseSpeed() != 0.0f;
  if (IsAttackCommand(command)) {
    if (mode == kModeFar && command == CMD_ATTACK_PLACE) {
      evadeTurn = 0;
      lastGiveUp = uint32_t(GameClock);
      SetCommand(CMD_NONE, nullptr);
    } else if (mode == kModeReachable || mode == kModeFar) {
      if ((behave & kActive) || command == CMD_ATTACK) {
        if (standing && canMove) StartMove();
      } else if (mode == kModeFar) {
        evadeTurn = 0;
        SetCommand(CMD_NONE, nullptr);
      }
    }
    return;
  }
  if (!armed) return;
  if (armed->GetAttackMode() == kModeFar && armed->IsCommand(CMD_ATTACK_PLACE)) {
    lastGiveUp = uint32_t(GameClock);
    armed->SetCommand(CMD_NONE, nullptr);
  } else if (mode == kModeReachable || mode == kModeFar) {
    if ((behave & kActive) || armed->IsCommand(CMD_ATTACK)) {
      if (standing && canMove) StartMove();
    } else if (mode == kModeFar) {
      evadeTurn = 0;
      armed->SetCommand(CMD_NONE, nullptr);
    }
  }
}

// Zero direction points toward smaller y, hence the minus. The height is the ground's at the new
// point, or the unit's own when there is no world.
VECTOR3 UNIT::GroundPointToward(DIRECTION d, float distance) const {
  VECTOR2 p(coor.x + distance * d.Sin(), coor.y - distance * d.Cos());
  float z = GlobalWorld ? GlobalWorld->GetVidGroundZ(vid, p, dir) : coor.z;
  return VECTOR3(p.x, p.y, z);
}

void UNIT::IdleStep() {
  if (!(behave & kFrightened)) {
    StopCommand();
    return;
  }
  SPRITE* player = GlobalWorld ? GlobalWorld->GetPlayerUnit(0) : nullptr;
  if (player && player != this && DistanceTo(player) < kFleeRadius) {
    // Flees by a short hop directly away from the player; a later idle step hops again while the
    // player is still close.
    MoveToPoint(GroundPointToward(GetDirectionToSprite(player).Opposite(), kFleeDistance));
    return;
  }
  if (Random(2) != 0) {
    MoveToPoint(GroundPointToward(DIRECTION(Random(255)), kWanderDistance));
    return;
  }
  StopCommand();
  SetPause(Random(kIdlePauseLimit));
}

// ---- Automatic targeting ----

bool UNIT::IsGiveUpOver() const { return int64_t(uint32_t(GameClock)) - int64_t(lastGiveUp) > kGiveUpWindow; }

int UNIT::Think() {
  // 1.
  if (animation > ANI_WOUND || (animation == ANI_FIGHT && goal)) return 0;
  // 2.
  int function = vid->ScriptFunction[SCRIPT_DETECT];
  // A nonzero answer from the script replaces the built-in targeting for this call.
  if (function >= 0 && GlobalWorld && GlobalWorld->CallScriptEvent(function, this, 0, 0) != 0) return 0;
  // 3.
  if (!(behave & kAggressive)) return 0;
  // After a give-up at clock 10000 the search resumes at 13001. As lastGiveUp starts at 0, no unit
  // searches before the clock passes 3000.
  const bool searching = IsGiveUpOver();
  // 4.
  if (SPRITE* armed = GetArmedLink(); armed && searching) {
    if (armed->GetAnimation() > ANI_WOUND || (armed->GetAnimation() == ANI_FIGHT && armed->GetGoal())) return 0;
    const WEAPON* w = armed->GetVid()->Weapon;
    if (armed->IsCommand(CMD_ATTACK) || armed->IsCommand(CMD_ATTACK_PLACE)) {
      SPRITE* g = armed->GetGoal();
      float d = g ? DistanceTo(g) : 0.0f;
      // The distance is measured from the unit, not from the link. Without a weapon to give a
      // range, only a missing goal counts as out of reach.
      bool outOfReach = !g || (w && (d > w->GetFireRange() || d < w->GetMinRange()));
      if (armed->GetAttackMode() == kModeReachable || outOfReach) armed->SetCommand(CMD_ATTACK_PLACE, FindRandomTarget());
    } else if (!armed->IsCommand(CMD_TURN)) {
      armed->SetCommand(CMD_ATTACK_PLACE, FindRandomTarget());
    }
    if (IsDead()) return 0;
  }
  // 5.
  if (!HasWeapon() || !searching) return 0;
  const int command = GetCommand();
  if (command == CMD_NONE || command == CMD_PAUSE) {
    if (SPRITE* t = FindRandomTarget()) SetCommand(CMD_ATTACK_PLACE, t);
  } else if (command == CMD_GOTO || command == CMD_FOLLOW) {
    SPRITE* t = FindRandomTarget();
    if (!t) return 0;
    // The interrupted order is pushed as an action while goal still points to its target, before
    // the commands below replace it. A move keeps the goal's present coordinates, a follow its id.
    if (goal) {
      if (command == CMD_GOTO)
        PushActBottom(0, ACT_MOVE, TruncToInt(goal->coor.x), TruncToInt(goal->coor.y), TruncToInt(goal->coor.z));
      else
        PushActBottom(0, ACT_FOLLOW, goal->GetId(), 0, 0);
    }
    StopCommand();
    SetCommand(CMD_ATTACK_PLACE, t);
  } else if (command == CMD_ATTACK_PLACE) {
    const WEAPON* w = vid->Weapon;
    float d = goal ? DistanceTo(goal) : 0.0f;
    bool inReach = goal && w && d >= w->GetMinRange() && d <= w->GetFireRange();
    // Keeps the present target while it is within range, limits included, unless the mode is
    // kModeReachable. Otherwise the unit switches only if another target is found.
    if (GetAttackMode() != kModeReachable && inReach) return 0;
    if (SPRITE* t = FindRandomTarget()) SetCommand(CMD_ATTACK_PLACE, t);
  }
  return 0;
}

void UNIT::DebugText() { SPRITE::DebugText(); }
