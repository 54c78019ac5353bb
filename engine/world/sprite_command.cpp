// SPRITE::DoCommand: a sprite's whole step in one frame of the running map.
// Every frame it follows its weapon curve, moves, emits children, turns,
// counts its timer, aims and plays its sound; once per animation frame it
// runs the animation's events, fires children, thinks, advances the frame,
// ends its death with the death blast, and, when an animation has run out,
// takes the next line off its action stacks.
//
// Script events, Think, collisions and actions may delete the sprite during
// its own step. Deletion is deferred for the whole step, so the sprite stays
// readable; the step looks at IsDead() after each such call and stops.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/data/weapon.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/random.h"
#include "engine/media/sound.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_rules.h"
#include "engine/world/vid_surface.h"
#include "engine/world/world_host.h"

namespace {

constexpr int CMD_WORKING = 17;
// The action that chooses the idle or moving animation, and the query that
// keeps a waiting pause running.
constexpr int ACT_CHOOSE_ANIMATION = 130;
constexpr int ACT_IS_BUSY = 114;
// The curve bits of the type's Flags; 0x10 also drives the speed.
constexpr uint32_t kCurveBits = VF_WEAPON_INTEGERS | VF_WEAPON_SCALE | VF_WEAPON_OFFSET | VF_WEAPON_DIRECTIONS |
                                VF_WEAPON_CURVE;
// Weapon flags: a second child in the middle of the fight animation (and
// smoke twice as often while fighting); Think only at an animation's end.
constexpr uint32_t kWeaponTwoBarrels = 0x10;
constexpr uint32_t kWeaponThinkAtEnd = 0x400;
constexpr int kNever = 999999;
constexpr int kLongestSmokePeriod = 30000;
// Below this height a sprite has fallen off the world.
constexpr float kLowestZ = -10000.0f;
// A sprite younger than this re-marks the height grid every frame advance.
constexpr int kGridSettleTime = 2000;
// The death list of the integer list: {123456, range, low, high, push x 1024}.
constexpr int kDeathListTag = 123456;
constexpr int kDeathListSize = 5;
constexpr float kLowestBlastHeight = 20.0f;
constexpr float kPushMassOffset = 15.0f;
constexpr float kImmovableMass = 999999.0f;
// Animation lines with a type but no point search the whole map.
constexpr float kAnimationTargetRadius = 20000.0f;
// Animation events that keep changing the animation stop after this many
// (each change runs the new animation's event at once).
constexpr int kMaxEventChain = 2 * ANI_COUNT;

const char kNeedGoal[] = "command need goal, but goal == NULL";
const char kSyncNoDamage[] = "(synchro)no damage, not propImportantForSync";

bool IsSfxLooped(int sfx) { return GlobalSound && GlobalSound->IsSfxLooped(sfx); }

bool HasFrameRecords(const VID* v) {
  const auto* surface = v->IsSurface() ? dynamic_cast<const VID_SURFACE*>(v) : nullptr;
  return surface && surface->Frames;
}

// The weapon record's think period of a type; a type without a record thinks
// every frame.
int ThinkPeriod(const VID* v) { return v->Weapon ? v->Weapon->GetThinkPeriod() : 0; }

}  // namespace

void SPRITE::DoCommand() {
  DEFERRED_DELETION deferred;
  const int clock = GameClock;
  const int dt = GameClock - PreviousGameClock;
  // 1.
  const int entryAnimation = animation;
  // 2.
  if (vid->Flags & kCurveBits) StepCurvePhase();
  // 3. A linked sprite is moved by its head.
  if (!parent) {
    int saved = stepTime;
    stepTime = PreviousGameClock;
    MoveZ();
    stepTime = saved;
    if (dead_) return;
  }
  // 4.
  EmitByAnimation(dt);
  if (dead_) return;
  // 5.
  if (IsCommand(CMD_TURN)) {
    if (!goal || TurnToward(goal->dir, dt).GetValue() == 0) SetCommand(CMD_NONE, nullptr);
  }
  // 6.
  if (timer) {
    if (dt < timer) {
      timer -= dt;
    } else {
      timer = 0;
      if (IsCommand(CMD_PAUSE)) {
        flags &= ~SF_PAUSEWAIT;
        SetCommand(CMD_NONE, nullptr);
      }
    }
  }
  // 7.
  if ((vid->Flags & VF_HAS_WEAPON) && !IsDying()) {
    AutoTarget();
    if (dead_) return;
  }
  // 8.
  int sfx = animation >= 0 && animation < ANI_COUNT ? vid->SFX[animation] : 0;
  if (sfx && !(flags & SF_SOUNDPLAYED) && !IsSfxLooped(sfx)) {
    flags |= SF_SOUNDPLAYED;
    PlaySFX(sfx);
  }
  // 9. The frame gate: the rest runs once per animation frame.
  bool firstFightFrame = animation == ANI_FIGHT && frame == firstFrame && !(flags & SF_FIRED);
  if (!firstFightFrame) {
    if (birthTime == clock || clock - stepTime < GetFrameDelay()) return;
    if (animation != entryAnimation && HasFrameRecords(vid)) return;
  }
  // 10.
  int command = GetCommand();
  if (command >= 1 && command <= 15 && !goal) {
    Error(ERR_GENERAL, kNeedGoal, command);
    SetCommandOnly(CMD_NONE, nullptr);
  }
  // 11.
  for (int n = 0; n < kMaxEventChain && animation >= 0 && animation < ANI_COUNT; ++n) {
    int function = vid->ScriptFunction[animation];
    if (function < 0 || !GlobalWorld || !(frame == firstFrame || vid->IsTrack())) break;
    int before = animation;
    int result = GlobalWorld->CallScriptEvent(function, this, 0, 0);
    if (dead_ || result) return;
    if (animation == before) break;
  }
  // 12.
  sfx = animation >= 0 && animation < ANI_COUNT ? vid->SFX[animation] : 0;
  if (sfx && IsSfxLooped(sfx)) PlaySFX(sfx);
  // 13. The sprite fired here is spared by this frame's death blast.
  SPRITE* fired = FireByFrame();
  int32_t firedId = fired ? fired->GetId() : 0;
  if (dead_) return;
  // 14.
  MaybeThink();
  if (dead_) return;
  // 15.
  ++frame;
  // 16.
  if (IsDying() && (frame > lastFrame || !HasAnimationFrames(vid, animation))) {
    EndDeath(SpriteFromId(firedId));
    return;
  }
  // 18.
  if (coor.z < kLowestZ) {
    Error(ERR_INVALID, "z coor", TruncToInt(coor.z));
    Delete();
    return;
  }
  // 17.
  if (IsCommand(CMD_WORKING) || IsCommand(CMD_PAUSE)) {
    if (frame > lastFrame) EndAnimation();
  } else if (frame > lastFrame || vid->IsTrack()) {
    StackResult r = WorkStacks();
    if (r == StackResult::Deleted || dead_) return;
    if (r == StackResult::Waiting) EndAnimation();
  }
  if (dead_) return;
  WrapUp();
}

// ---- Before the frame gate ----

bool SPRITE::StepCurvePhase() {
  WEAPON* w = vid->Weapon;
  if (!exData || !w) return false;
  const int clock = GameClock;
  float e = float(clock - exData->phaseStart);
  int duration = w->GetCurveDuration();
  float d = 0.0f;
  if (duration != kNever) {
    d = float(duration);
  } else if (IsDying() && lastFrame > firstFrame) {
    float delay = float(GetFrameDelay());
    float since = float(clock - stepTime);
    d = float(lastFrame - firstFrame + 1) * delay;
    e = delay < since ? float(frame - firstFrame + 1) * delay : float(frame - firstFrame) * delay + since;
  } else if (exData->lifeLeft != kUnlimitedLife) {
    d = e + float(exData->lifeLeft);
  }
  if (d != 0.0f) {
    const int n = w->lastIndex;
    auto at = [&](int i) { return d * w->GetCurveTime(i); };
    // The search goes on from the current segment; a curve that went back
    // (a new duration) searches from its start.
    int s = std::clamp(TruncToInt(exData->phase), 0, n - 1) + 1;
    if (e < at(s - 1)) s = 1;
    while (s < n && at(s) <= e) ++s;
    --s;
    // Equal time points make a segment of no width: it is already over.
    float width = at(s + 1) - at(s);
    float phase = width > 0.0f ? float(s) + (e - at(s)) / width : float(s + 1);
    if (std::isnan(phase)) phase = 0.0f;
    exData->phase = std::clamp(phase, 0.0f, float(n));
  }
  if (duration != kNever && duration < clock - exData->phaseStart) {
    exData->phaseStart = clock;
    exData->phase = 0.0f;
  }
  if (vid->Flags & VF_WEAPON_CURVE) exData->speed = WEAPON::Interpolate(w->speed, exData->phase) + vid->MaxSpeed[0];
  return true;
}

void SPRITE::EmitByAnimation(int dt) {
  if (animation < 0 || animation >= ANI_COUNT) return;
  VID* child = vid->ChildVidPtr[animation];
  if (!child) return;
  if (IsClass(B_REGION) && vid->ChildX[animation] == 0.0f && vid->ChildY[animation] == 0.0f) {
    // About k children a second, k the region's area in child footprints. A
    // child type without a size gives none.
    VECTOR2 area = GetTargetPoint();
    float sx = child->SizeXYZ.x, sy = child->SizeXYZ.y;
    int k = sx > 0.0f && sy > 0.0f ? TruncToInt(area.x * area.y / sx / sy) : 0;
    if (k > 0 && dt > 0 && ::Random(1000 / dt / k) == 0) {
      Fire();
      if (dead_) return;
    }
  }
  if (child->IsBirthAsSmoke()) {
    const int clock = GameClock;
    SPRITE_EXDATA* e = CreateExData();
    int period = e->emitPeriod > 0 ? e->emitPeriod : 1;
    if (!(PreviousGameClock < clock - clock % period)) return;
    VECTOR2 v = dir.GetVector() * speed;
    v.y -= speedZ - child->MaxZSpeed[0];
    float p = float(kLongestSmokePeriod);
    if (v.x != 0.0f && v.y != 0.0f)
      p = std::max(std::fabs(child->SizeXYZ.x / v.x), std::fabs(child->SizeXYZ.y / v.y));
    int next = p >= float(kLongestSmokePeriod) ? kLongestSmokePeriod : TruncToInt(p);
    if (animation == ANI_FIGHT && HasWeaponFlag(this, kWeaponTwoBarrels)) next /= 2;
    next = std::min(next, kLongestSmokePeriod);
    e->emitPeriod = next > 0 ? next : 1;
    Fire();
  }
}

// ---- Once per animation frame ----

SPRITE* SPRITE::FireByFrame() {
  if (animation < 0 || animation >= ANI_COUNT) return nullptr;
  VID* child = vid->ChildVidPtr[animation];
  if (!child || child->IsBirthAsSmoke()) return nullptr;
  bool fight = animation == ANI_FIGHT;
  if (fight && (flags & SF_FIRED)) return nullptr;
  int end = vid->IsCreateChildEnd() ? lastFrame : firstFrame;
  if (fight && HasWeaponFlag(this, kWeaponTwoBarrels))
    return frame == (lastFrame + firstFrame + 1) / 2 || frame == end ? Fire() : nullptr;
  return vid->IsTrack() || frame == end ? Fire() : nullptr;
}

void SPRITE::MaybeThink() {
  int p = ThinkPeriod(HasArmedLink() ? link->vid : vid);
  if (p == kNever) return;
  const int clock = GameClock;
  bool due = p == 0 || stepTime >= clock - clock % p;
  if (due && (frame == lastFrame || !HasWeaponFlag(this, kWeaponThinkAtEnd))) Think();
}

bool SPRITE::EndDeath(SPRITE* fired) {
  frame = lastFrame;
  DeathBlast(fired);
  if (dead_) return true;
  bool keeps = HasAnimationFrames(vid, ANI_STAND) || HasAnimationFrames(vid, ANI_GO) ||
               !HasAnimationFrames(vid, ANI_DEATH);
  if (IsClass(B_BUILDED_TERRAIN) && keeps) {
    // Built terrain stays as its wreck: it only stops taking steps.
    if (GlobalSpriteCollector) GlobalSpriteCollector->RemoveFlagged(this);
    return false;
  }
  Delete();
  return true;
}

void SPRITE::DeathBlast(SPRITE* fired) {
  bool listForm = exData && exData->ints.Count() == kDeathListSize && exData->ints[0] == kDeathListTag;
  if (!(vid->DeathDamageMinMax[1] > 0 || listForm) || !GlobalSpriteCollector) return;
  if (GlobalWorld && GlobalWorld->IsNetworkGame() && !(vid->Flags & VF_SYNC)) Error(ERR_GENERAL, kSyncNoDamage, 0);
  float range = 0.0f, push = 0.0f;
  int damage = 0;
  if (listForm) {
    const LIST<int>& l = exData->ints;
    range = float(l[1]);
    // The list comes from map data: its values add with the 32-bit wrap.
    damage = int(uint32_t(l[2]) + uint32_t(Random(int(uint32_t(l[3]) - uint32_t(l[2])))));
    push = float(l[4] / 1024);
  } else {
    const int* mm = vid->DeathDamageMinMax;
    range = vid->DeathRange;
    damage = mm[0] != mm[1] ? int(uint32_t(mm[0]) + uint32_t(Random(int(uint32_t(mm[1]) - uint32_t(mm[0]))))) : mm[0];
    push = vid->DeathPush;
  }
  const float h = std::max(vid->SizeXYZ.z, kLowestBlastHeight);
  const VECTOR2 half = vid->HalfSize + VECTOR2(range, range);
  // The box walk is not reentrant and the damage runs script events: the
  // sprites are gathered first, by id, and each is looked up again.
  std::vector<int32_t> found;
  for (SPRITE* w = GlobalSpriteCollector->FirstAround(GetCoor2(), half); w; w = GlobalSpriteCollector->NextInBox())
    found.push_back(w->GetId());
  const bool radial = vid->IsRadialDamage();
  for (int32_t wid : found) {
    SPRITE* w = SpriteFromId(wid);
    if (!w || w == this || w == fired || w->IsDying() || dead_) continue;
    float mass = w->GetWeaponRange();
    bool destructible = w->GetMaxHp() != 0;
    bool pushed = push != 0.0f && mass != kImmovableMass;
    if (!destructible && !pushed) continue;
    if (vid->IsNotDamageForFriend() && GetRelation(w->GetSide()) == kRelationFriendly) continue;
    VECTOR3 d = coor - w->coor;
    if (!(std::fabs(d.x) < vid->HalfSize.x + range + w->vid->HalfSize.x &&
          std::fabs(d.y) < vid->HalfSize.y + range + w->vid->HalfSize.y && std::fabs(d.z) < h + w->vid->SizeXYZ.z))
      continue;
    float top = w->coor.z + w->vid->SizeXYZ.z;
    if (GlobalWorld) {
      VECTOR2 from = GetCoor2(), to = w->GetCoor2();
      bool below = false;
      for (float f : {0.5f, 0.25f, 0.75f}) below |= top < GlobalWorld->GetGridZ(from + (to - from) * f);
      if (below) continue;
    }
    if (destructible) {
      float distance = DistanceTo(w);
      if (!radial)
        w->Action(ACT_DAMAGE, damage, id, 0);
      else if (range > 0.0f && distance < range)
        w->Action(ACT_DAMAGE, TruncToInt(float(damage) * (1.0f - distance / range / 2.0f)), id, 0);
      if (w->IsDead()) continue;
    }
    if (push != 0.0f && mass + kPushMassOffset > 0.0f) {
      VECTOR2 toward = radial ? w->GetCoor2() - GetCoor2() : dir.GetVector();
      float length = toward.Length();
      if (length > 0.0f) {
        VECTOR2 unit = toward * (1.0f / length);
        float k = push / (mass + kPushMassOffset);
        w->push = w->push + VECTOR3(unit.x * k, unit.y * k, 0.0f);
      }
    }
  }
}

// ---- The action stacks ----

SPRITE::StackResult SPRITE::WorkStacks() {
  int command = GetCommand();
  if (!exData || !(command == CMD_NONE || command == CMD_FOLLOW || command == CMD_STAND_FIRM)) {
    Action(ACT_CHOOSE_ANIMATION, 0, 0, 0);
    return dead_ ? StackResult::Deleted : StackResult::Done;
  }
  bool taken = false;
  for (int pass = 0; pass < 4; ++pass) {
    // A record read from a file may hold any number here.
    int active = ((exData->activeStack + 1) % 4 + 4) % 4;
    exData->activeStack = active;
    LIST<ACT>& stack = exData->stacks[active];
    while (stack.Count() > 0 && stack.Last().code != ACT_STOP_STACK) {
      // Taken off the top; its slot keeps it for ACT_GOTO_STACK.
      ACT a = stack.Pop();
      taken = true;
      int done = 0;
      if (TakeWaitLine(a, &done)) {
        if (done) continue;
        stack.SetCount(stack.Count() + 1);  // put back: it is tried again
        return StackResult::Waiting;
      }
      if (a.code < ANI_COUNT) {
        RunAnimationLine(a);
        return dead_ ? StackResult::Deleted : StackResult::Done;
      }
      bool busy = animation > ANI_LAST_BUSY && animation != ANI_STAND_OPEN;
      if (frame > lastFrame && !IsDying() && (busy || (animation == ANI_GO && speed == 0.0f)))
        ChangeAnimation(ANI_STAND);
      if (a.code == ACT_DESTROY_UNIT && a.var1 == -1) {
        Delete();
        return StackResult::Deleted;
      }
      Action(a.code, a.var1, a.var2, a.var3);
      return dead_ ? StackResult::Deleted : StackResult::Done;
    }
  }
  if (!taken) Action(ACT_CHOOSE_ANIMATION, 0, 0, 0);
  return dead_ ? StackResult::Deleted : StackResult::Done;
}

// 1 for a line that waits for something (with *done set when it is over),
// 0 for any other line.
int SPRITE::TakeWaitLine(const ACT& a, int* done) {
  *done = 0;
  switch (a.code) {
    case ACT_FLAGMAN_TRIGGER: {
      SPRITE* unit = GlobalWorld ? GlobalWorld->GetCurrentPlayerUnit() : nullptr;
      *done = unit && unit->DistanceToPoint(a.GetCoor2()) < float(a.var3);
      return 1;
    }
    case ACT_WHILE_NOT_SCRIPT_VAR:
      *done = GlobalWorld && GlobalWorld->GetScriptActionVar(a.var1) == a.var2;
      return 1;
    case ACT_WHILE_NOT_QUEST: {
      int state = GlobalWorld ? GlobalWorld->GetQuestState(a.var1, a.var2) : -1;
      if (state == -1 && ErrorLog)
        ErrorLog->Log(kInvalidQuestText, a.var1, a.var2, vid->Number, TruncToInt(coor.x), TruncToInt(coor.y));
      *done = state > 0;
      return 1;
    }
    default:
      return 0;
  }
}

void SPRITE::RunAnimationLine(const ACT& a) {
  SPRITE* target = this;
  if (a.var1 != 0 && GlobalWorld && GlobalWorld->IsVidLoaded(a.var1) && GlobalSpriteCollector) {
    if (a.var2 || a.var3)
      target = GlobalSpriteCollector->Find(a.var1, a.GetCoor2(), nullptr);
    else
      target = GlobalSpriteCollector->FindInRadius(a.var1, VECTOR2(0.0f, 0.0f), kAnimationTargetRadius, nullptr);
  }
  if (target) target->ChangeAnimation(a.code);
}

void SPRITE::EndAnimation() {
  if (IsCommand(CMD_STAND_FIRM) || IsCommand(CMD_FOLLOW))
    Action(ACT_CHOOSE_ANIMATION, 0, 0, 0);
  else
    ChooseMoveAnimation();
  if (dead_ || !IsCommand(CMD_PAUSE) || !(flags & SF_PAUSEWAIT)) return;
  if (Action(ACT_IS_BUSY, 0, 0, 0) != 0 || dead_) return;
  SPRITE* unit = GlobalWorld ? GlobalWorld->GetPlayerUnit(0) : nullptr;
  if (unit && unit->Action(ACT_IS_BUSY, 0, 0, 0) != 0) return;
  if (dead_) return;
  flags &= ~SF_PAUSEWAIT;
  SetCommand(CMD_NONE, nullptr);
}

void SPRITE::WrapUp() {
  const int clock = GameClock;
  // 1.
  if (exData && exData->lifeLeft != kUnlimitedLife && !IsDying()) {
    int elapsed = clock - stepTime;
    if (elapsed < exData->lifeLeft)
      exData->lifeLeft -= elapsed;
    else
      ChangeAnimation(ANI_DEATH);
  }
  // 2.
  stepTime = clock;
  if (frame > lastFrame) frame = firstFrame;
  // 3.
  if (link && vid->LinkDots) link->SetCoor(coor + GetFramePoint());
  // 4.
  if (IsBuildsGridZ() && exData && GlobalWorld && (exData->gridFrame != frame || clock - birthTime < kGridSettleTime)) {
    GlobalWorld->ClearSpriteGrid(this);
    GlobalWorld->SetSpriteGrid(this);
  }
}
