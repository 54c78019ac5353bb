// Combat: who may attack whom, the choice of a target, the per-frame aiming
// and firing decision, the children an animation creates (shells, smoke,
// debris) with their aim and spread, the commands that send a sprite toward
// a sprite or a point, and hit points with the wound and death animations.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/data/weapon.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/int_arith.h"
#include "engine/foundation/random.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_rules.h"
#include "engine/world/world_host.h"

namespace {

// Directions within this many steps of the facing count as ahead.
constexpr int kFacingCone = 32;
// Nearer goals are fired at without a line-of-fire test.
constexpr float kPointBlank = 115.0f;
// The command timer counts a pause between shots above this value.
constexpr int kTimerShotBase = 5000;
// Screen y of a motion is stretched by this to give its map direction, and a
// vertical speed is turned into screen y by dividing by the other factor.
constexpr float kScreenStretchY = 1.4143066f;
constexpr float kScreenFoldY = 0.7070602f;
// Attempts to keep an aim point above the ground: one draw and five redraws.
constexpr int kAimDraws = 6;
// The COLLISION function may run this often to clear a child's place.
constexpr int kClearRuns = 3;
// The mark that opens a child's death-damage list.
constexpr int kDeathDamageMark = 123456;
constexpr uint32_t kBehaveInherit = 0x10000;

constexpr int ACT_AMMO_COUNT = 92;
constexpr int ACT_AMMO_ADD = 93;
constexpr int CMD_ATTACK_FORCE = 5;
constexpr int CMD_TRAIN_RUN = 29;
constexpr int TRAIN_CMD_FIRED = 30;

bool IsAttackCommand(int c) { return c == CMD_ATTACK || c == CMD_ATTACK_PLACE || c == CMD_ATTACK_FORCE; }
bool IsFireCommand(int c) { return c == CMD_ATTACK_PLACE || c == CMD_ATTACK_FORCE; }

// |v| without overflow at the int range's lower end.
int AbsInt(int v) { return v == INT32_MIN ? INT32_MAX : std::abs(v); }

// Holds a marker made for a point goal while it is handed on: the goal's
// reference keeps it alive, and the marker is deleted when nothing took it.
template <typename F>
auto WithMarker(const VECTOR3& p, F&& use) {
  SPRITE* marker = new SPRITE(p, DIRECTION(0));
  marker->AddRef();
  auto result = use(marker);
  marker->Release();
  return result;
}

// The sprite other than `self` that a child of type v placed at p facing d
// would stand on; the ground does not count.
SPRITE* OccupantAt(VID* v, const VECTOR3& p, DIRECTION d, const SPRITE* self) {
  if (!GlobalSpriteCollector) return nullptr;
  SPRITE* s = GlobalSpriteCollector->SpriteAt(v, &p, d);
  return s == self || s == GroundMarker() ? nullptr : s;
}

}  // namespace

// ---- Random draws by a type's generator ----

int SPRITE::RandomForVid(const VID* v, int n) { return (v && (v->Flags & VF_SYNC)) ? RandomCrt(n) : ::Random(n); }

float SPRITE::RandomFloatForVid(const VID* v, float x) {
  return (v && (v->Flags & VF_SYNC)) ? RandomCrtFloat(x) : ::RandomFloat(x);
}

VECTOR2 SPRITE::RandomRangeVec2(const VID* v, float lo, float hi) {
  float y = lo + RandomFloatForVid(v, hi - lo);
  float x = lo + RandomFloatForVid(v, hi - lo);
  return VECTOR2(x, y);
}

VECTOR2 SPRITE::RandomVec2(const VID* v, const VECTOR2& limits) {
  float y = RandomFloatForVid(v, limits.y);
  float x = RandomFloatForVid(v, limits.x);
  return VECTOR2(x, y);
}

// ---- Seams for the unit kinds ----

VECTOR2 SPRITE::GetTargetPoint() const { return RegionSizeOf ? RegionSizeOf(*this) : VECTOR2(); }

void SPRITE::SetTrainCommand(int, int, int, int) {}

// ---- Targets and commands ----

bool SPRITE::IsEnemy(const SPRITE* other) const {
  if (!other) return false;
  uint32_t mask = other->vid->SpriteType;
  if (HasWeapon() && vid->Weapon && (uint32_t(vid->Weapon->GetAttackMask()) & mask)) return true;
  return HasArmedLink() && link->vid->Weapon && (uint32_t(link->vid->Weapon->GetAttackMask()) & mask);
}

int SPRITE::GetTargetPriority() const {
  const WEAPON* w = (vid->NWeapon == 0 && link ? link->vid : vid)->Weapon;
  return w ? w->GetTargetPriority() : 0;
}

SPRITE* SPRITE::FindRandomTarget() {
  if (HasArmedLink()) return link->FindRandomTarget();
  const WEAPON* w = vid->Weapon;
  if (!w) return nullptr;
  float searchRange = w->GetSearchRange();
  float fireRange = w->GetFireRange();
  float minRange = w->GetMinRange();
  uint32_t mask = uint32_t(w->GetAttackMask());
  if (searchRange == 0.0f || mask == 0 || !GlobalSpriteCollector) return nullptr;
  if (w->IsFlag8() && !(vid->Flags & VF_SYNC) && GlobalWorld && GlobalWorld->IsNetworkGame())
    Error(ERR_GENERAL, "(synchro)P_RandomTarget, not propImportantForSync", vid->Number);

  uint32_t sides = 0;
  for (int side = 0; side < 8; ++side)
    if (w->IsFlag80() || GetRelation(side) == 1) sides |= 1u << side;
  SPRITE* best = nullptr;
  float bestDistance = searchRange + 1.0f;
  bool bestClear = false;
  // Weighs one candidate against the best so far; true when a random pick
  // takes it at once.
  auto consider = [&](SPRITE* u) {
    // A sprite never takes itself for a target, even when it searches its
    // own side.
    if (u == this || !(u->vid->SpriteType & mask) || u->vid->MaxHp == 0 || u->vid->IsInvisibleForEnemy() ||
        (flags & SF_NOGRID) || ((u->vid->SpriteType & U_AVIA) && u->parent))
      return false;
    float d = DistanceTo(u);
    if (d > searchRange || d < minRange) return false;
    bool ahead = dir.Difference(GetDirectionToSprite(u)) < kFacingCone;
    if (w->IsFlag2() && !ahead) return false;
    bool clear = d <= fireRange && (w->IsFlag1() || !IsLineOfFireBlocked(u->coor));
    bool better;
    if (!best) {
      better = true;
    } else if (clear != bestClear) {
      better = clear;
    } else if (u->GetTargetPriority() != best->GetTargetPriority()) {
      better = u->GetTargetPriority() > best->GetTargetPriority();
    } else if (w->IsFlag4() && ahead) {
      better = true;
    } else {
      better = d < bestDistance;
    }
    if (!better) return false;
    if (w->IsFlag8() && Random(2) == 0) return true;
    best = u;
    bestDistance = d;
    bestClear = clear;
    return false;
  };
  // The candidates are met in the order of the walk of the side lists, near
  // ones only when the index can give them: the same target wins and the
  // same random numbers are drawn.
  static std::vector<SPRITE*> spare;
  std::vector<SPRITE*> near = std::move(spare);
  if (GlobalSpriteCollector->CollectUnitsNear(GetCoor2(), searchRange, sides, near)) {
    for (SPRITE* u : near)
      if (consider(u)) {
        best = u;
        break;
      }
    spare = std::move(near);
    return best;
  }
  spare = std::move(near);
  for (int side = 0; side < 8; ++side) {
    if (!(sides & (1u << side))) continue;
    int state = 0;
    for (SPRITE* u = GlobalSpriteCollector->FirstUnit(&state, side); u; u = GlobalSpriteCollector->NextUnit(&state))
      if (consider(u)) return u;
  }
  return best;
}

int SPRITE::TryAttack(SPRITE* target) {
  if (IsClass(B_LINKER) && vid->ChildVidPtr[ANI_FIGHT]) {
    SetCommand(CMD_ATTACK_PLACE, target);
    FireAnimationEvent(ANI_FIGHT, nullptr);
    SetCommand(CMD_NONE, nullptr);
    return 0;
  }
  if (target && target->vid != &EmptyVid && !IsEnemy(target) && !IsClass(B_CANNON)) return 0;
  SetCommand(CMD_ATTACK, target);
  return 0;
}

int SPRITE::TryAttackPoint(const VECTOR3& p) {
  return WithMarker(p, [this](SPRITE* m) { return TryAttack(m); });
}

int SPRITE::CommandPoint(int command, const VECTOR3& p) {
  return WithMarker(p, [this, command](SPRITE* m) { return SetCommand(command, m); });
}

void SPRITE::MoveToSprite(SPRITE* target) {
  int refused = SetCommandOnly(CMD_GOTO, target);
  if (refused || StartMove()) {
    if (HasArmedLink()) {
      int c = link->GetCommand();
      if (c != CMD_NONE && !IsFireCommand(c)) link->SetCommandOnly(CMD_NONE, nullptr);
    }
  } else {
    SetCommandOnly(CMD_NONE, nullptr);
  }
}

void SPRITE::MoveToPoint(const VECTOR3& p) {
  WithMarker(p, [this](SPRITE* m) {
    MoveToSprite(m);
    return 0;
  });
}

// ---- Per-frame aiming and firing ----

int SPRITE::AutoTarget() {
  const WEAPON* w = vid->Weapon;
  if (!HasWeapon() || !w) {
    SetAttackMode(0);
    return 0;
  }
  int mode = 0;
  bool turned = false;
  int command = GetCommand();
  if (!goal) {
    mode = 0;
  } else if (animation == ANI_FIGHT && !(flags & SF_FIRED)) {
    mode = 4;
  } else if (!IsAttackCommand(command)) {
    mode = 0;
  } else {
    float d = DistanceTo(goal);
    if (d > w->GetFireRange()) {
      float reach = std::max(w->GetFireRange(), w->GetSearchRange());
      mode = d < 2.0f * reach ? 2 : 3;
    } else if (d <= w->GetMinRange()) {
      mode = 2;
    } else if (timer >= kTimerShotBase) {
      mode = 4;
    } else {
      DIRECTION left = TurnToward(GetDirectionToSprite(goal), GetElapsed());
      turned = true;
      if (left == DIRECTION(0) || w->IsFlag1()) {
        int rounds = AbsInt(vid->NoChild[ANI_FIGHT]);
        if (Action(ACT_AMMO_COUNT, 0, 0, 0) >= rounds) {
          bool free = (parent && parent->IsClass(B_MAN)) || d <= kPointBlank || w->IsFlag1() ||
                      !IsLineOfFireBlocked(goal->coor);
          mode = free ? 4 : 2;
          if (free) {
            Action(ACT_AMMO_ADD, -rounds, 0, 0);
            ChangeAnimation(ANI_FIGHT);
            flags &= ~SF_FIRED;
            SPRITE_EXDATA* x = CreateExData();
            if (++x->shots >= w->GetBurst()) {
              x->shots = 0;
              timer = ClampToInt32(int64_t(w->GetReloadTime()) + kTimerShotBase);
            } else {
              timer = ClampToInt32(int64_t(w->GetShotPause()) + kTimerShotBase);
            }
            if (parent) {
              parent->SetAttackMode(4);
              int c = parent->GetCommand();
              if (!parent->IsClass(B_MAN) && c != CMD_GOTO && c != CMD_FOLLOW && c != CMD_STAND_FIRM && !w->IsFlag8000())
                parent->StopCommand();
            } else if (!IsClass(B_MAN) && !w->IsFlag8000()) {
              StopCommand();
            }
          }
          SetAttackMode(mode);
          return mode;
        }
        // Out of ammunition: the attack ends.
        if (parent && parent->goal == goal)
          parent->SetCommand(CMD_NONE, nullptr);
        else
          SetCommand(CMD_NONE, nullptr);
      }
      mode = 0;
    }
  }

  if (parent && mode != 4) {
    if (HasAnimationFrames(vid, ANI_STAND_OPEN) && (parent->IsClass(B_MAN) || parent->IsClass(B_UNIT))) {
      if (timer > 0 && animation > 5 && animation != ANI_STAND_OPEN)
        ChangeAnimation(ANI_STAND_OPEN);
      else if (timer <= 0 && animation == ANI_STAND_OPEN)
        ChangeAnimation(ANI_STAND);
    }
    if (!parent->IsClass(B_MAN) && !turned) {
      if (goal)
        TurnToward(GetDirectionToSprite(goal), GetElapsed());
      else if (timer <= 0)
        TurnToward(parent->dir, GetElapsed());
    }
  }
  SetAttackMode(mode);
  return mode;
}

// ---- The children of an animation ----

SPRITE* SPRITE::Fire() {
  int a = animation;
  if (a < 0 || a >= ANI_COUNT || !GlobalWorld) return nullptr;
  VID* child = vid->ChildVidPtr[a];
  if (!child || child->GetScriptValue() != 0) return nullptr;
  int n = AbsInt(vid->NoChild[a]);
  const WEAPON* w = vid->Weapon;
  bool hitShown = a == ANI_HIT && hitSource_;

  DIRECTION u(0);
  if (!child->IsNotChangeLinkerCoor()) u = vid->GetFrameForDirection(hitShown ? hitSource_->dir : dir);
  VECTOR2 along = u.GetScreenVector();
  VECTOR2 across = u.GetScreenNormal();

  int first = 0, end = n;
  PickBarrels(n, w, &first, &end);

  // The children's places as the type gives them when the shot begins.
  const VECTOR3 offset(vid->ChildX[a], vid->ChildY[a], vid->ChildZ[a]);
  SPRITE* made = nullptr;
  for (int i = first; i < end; ++i) {
    made = nullptr;
    VECTOR3 at = coor;
    at.z += offset.z;
    // Children placed ahead or scattered over a region have no sideways
    // place: they aim at the goal itself.
    VECTOR2 side(0.0f, 0.0f);
    VECTOR2 move = ChildOffset(a, child, i, n, offset, along, across, &side);
    at.x += move.x;
    at.y += move.y;

    if (a == ANI_FIGHT && !goal) continue;

    DIRECTION d = ChildDirection(child, hitShown);
    if (!ClearBirthPlace(child, at, d)) continue;

    if (vid->IsWave()) at.z += vid->TopZ * SinTable[(GameClock / 8) & 0xFF];
    SPRITE* c = GlobalWorld->CreateSprite(child, at, d, this);
    if (!c) continue;
    made = c;
    PassOnToChild(c, a, child);
    if (a == ANI_FIGHT && goal) AimChild(c, child, w, side);
  }

  if (a == ANI_FIGHT && !(flags & SF_FIREHOLD)) EndFireCommand();
  return made;
}

// A weapon with two barrels fires them in turn, one a call.
void SPRITE::PickBarrels(int count, const WEAPON* w, int* first, int* end) {
  if (count != 2 || !w || !w->IsFlag10()) return;
  if (flags & SF_FIREHOLD) {
    *first = 1;
    flags &= ~SF_SOUNDPLAYED;  // the second barrel sounds again
  } else {
    *end = 1;
  }
  flags ^= SF_FIREHOLD;
}

VECTOR2 SPRITE::ChildOffset(int a, const VID* child, int i, int count, const VECTOR3& offset, const VECTOR2& along,
                            const VECTOR2& across, VECTOR2* side) {
  const float cx = offset.x, cy = offset.y, cz = offset.z;
  if (vid->ChildVid[a] < 0) {
    // Scattered children: around the place, over the whole map, or over a
    // region's area.
    if (!(IsClass(B_REGION) && cx == 0.0f && cy == 0.0f)) {
      float rx = cx - RandomFloatForVid(child, 2.0f * cx);
      float ry = cy - RandomFloatForVid(child, 2.0f * cy);
      *side = across * -rx;
      return *side + along * ry;
    }
    if (IsWholeMapRegion()) return RandomVec2(child, GlobalWorld->GetSize()) - GetScreenPosition();
    VECTOR2 area = GetTargetPoint();
    return area * 0.5f - RandomVec2(child, area) + VECTOR2(0.0f, coor.z);
  }
  if (count == 1 && child->SpriteClass == B_BUILDED_TERRAIN && cx == 0.0f && cy == cz) return VECTOR2(cx, cy);
  // The first child on the right, the second on the left, the third ahead
  // mirrored.
  if (i == 1) {
    *side = across * -cx;
    return *side + along * cy;
  }
  if (i == 2) {
    VECTOR2 v = along * cy;
    return VECTOR2(v.x, -v.y);
  }
  *side = across * cx;
  return *side + along * cy;
}

DIRECTION SPRITE::ChildDirection(const VID* child, bool hitShown) const {
  if (child->IsRandBirth()) return DIRECTION(RandomForVid(child, 255));
  if (hitShown) return hitSource_->dir;
  if ((vid->IsVertDir() || child->IsVertDir()) && exData) {
    // The way the sprite moved since the last step, or where its speed
    // points when it stood still.
    VECTOR2 shift = coor.Project() - exData->prevCoor.Project();
    shift.y *= kScreenStretchY;
    if (shift.x != 0.0f || shift.y != 0.0f) return DIRECTION(shift);
    return DIRECTION(VECTOR2(dir.Sin() * speed, -(dir.Cos() * speed + speedZ) / kScreenFoldY));
  }
  return dir;
}

// A unit is born only where no other stands; the type's collision event may
// clear the place, a few runs at most.
bool SPRITE::ClearBirthPlace(VID* child, const VECTOR3& at, DIRECTION d) {
  if (child->SpriteClass != B_UNIT) return true;
  SPRITE* occupant = OccupantAt(child, at, d, this);
  if (!occupant) return true;
  int function = child->ScriptFunction[SCRIPT_COLLISION];
  if (function <= 0) return false;
  for (int run = 0; run < kClearRuns && occupant; ++run) {
    GlobalWorld->CallScriptEvent(function, this, occupant->GetId(), 0);
    occupant = OccupantAt(child, at, d, this);
  }
  return !occupant;
}

void SPRITE::PassOnToChild(SPRITE* c, int a, const VID* child) {
  if (IsDying() && (behave & kBehaveInherit)) {
    c->behave |= kBehaveInherit;
    c->CreateExData();
    for (int k = 0; k < 4; ++k) {
      c->SetStack(k, GetStack(k));
      ClearStack(k);
    }
    if (HasName()) c->SetName(GetName());
    c->SetTeam(GetTeam());
  }
  if (vid->IsDblLight()) {
    c->SetScale(GetScale() * vid->ScaleXYZ);
    if (IsDying() || a == ANI_STAND) {
      c->SetGamma(GetExGamma());
      if (child->SpriteType & U_UNIT) {
        c->SetTeam(GetTeam());
        // The child's id names it to the stack copy.
        if (!IsStackEmpty(0)) Action(ACT_COPY_STACK, 0, c->GetId(), 0);
      }
    }
  }
}

// A shot flies at the goal, spread by the weapon over the distance, at a
// point above the ground; a shot that cannot death-damage on its own carries
// the parent's death damage.
void SPRITE::AimChild(SPRITE* c, const VID* child, const WEAPON* w, const VECTOR2& side) {
  if (w && w->IsFlag20() && goal->vid != &EmptyVid) {
    c->TryAttack(goal);
  } else {
    float spread = w ? DistanceTo(goal) / 200.0f * w->GetSpread() : 0.0f;
    VECTOR3 aim;
    for (int draw = 0; draw < kAimDraws; ++draw) {
      VECTOR2 r = RandomRangeVec2(child, -spread, spread);
      aim = VECTOR3(goal->coor.x + side.x + r.x, goal->coor.y + side.y + r.y, goal->coor.z);
      if (!GlobalWorld->IsBelowGridZ(aim)) break;
    }
    c->TryAttackPoint(aim);
  }
  c->StartMove();
  if (vid->DeathDamageMinMax[1] < 0) {
    c->AppendInt(kDeathDamageMark);
    c->AppendInt(TruncToInt(vid->DeathRange));
    c->AppendInt(AbsInt(vid->DeathDamageMinMax[0]));
    c->AppendInt(AbsInt(vid->DeathDamageMinMax[1]));
    c->AppendInt(int(uint32_t(TruncToInt(vid->DeathPush)) * 1024u));
  }
}

// The shot is fired: a fire command ends, for the parent too when it
// commanded the same goal, and the commander thinks again.
void SPRITE::EndFireCommand() {
  flags |= SF_FIRED;
  if (!IsFireCommand(GetCommand())) return;
  if (goal && parent && parent->goal == goal) {
    int c = parent->GetCommand();
    if (IsFireCommand(c)) parent->SetCommandOnly(CMD_NONE, nullptr);
    if (parent->IsClass(B_ENGINE) && c == CMD_TRAIN_RUN) parent->SetTrainCommand(TRAIN_CMD_FIRED, 0, 0, 0);
  }
  SetCommandOnly(CMD_NONE, nullptr);
  (parent ? parent : this)->Think();
}

// ---- Hit points ----

void SPRITE::SetHp(int h) {
  int max = GetMaxHp();
  if (h < 1 && vid->MaxHp != 0) {
    if (IsDying()) return;
    ++vid->DeathCount[GetSide()];
    bool overkill = int64_t(hp) - h > max && vid->ChildVidPtr[ANI_DEATH2];
    ChangeAnimation(overkill ? ANI_DEATH2 : ANI_DEATH);
    return;
  }
  int half = max / 2;
  if (h > half && hp <= half) {
    if (link && vid->ChildVidPtr[ANI_WOUND]) link->DeleteLinkOfVid(vid->ChildVidPtr[ANI_WOUND]);
  } else if (h <= half && hp > half) {
    if (HasAnimationFrames(vid, ANI_WOUND))
      ChangeAnimation(ANI_WOUND);
    else
      FireAnimationEvent(ANI_WOUND, nullptr);
  }
  hp = h;
  if (HasWeaponFlag(link, 0x4000) && vid->MaxHp != 0) {
    int c = std::clamp(hp, 0, vid->MaxHp);
    link->SetDirection(DIRECTION(255 - MulDivToInt32(c, 255, vid->MaxHp) - link->vid->DirOffset));
  }
}

int SPRITE::GetHpLevel() const {
  if (HasArmedLink()) {
    int m = link->GetMaxHp();
    if (m != 0) return MulDivToInt32(255, link->hp, m);
  }
  int m = GetMaxHp();
  return m == 0 ? 0 : MulDivToInt32(255, hp, m);
}
