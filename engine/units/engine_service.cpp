// Trains look after themselves: armed cars steer their gunners, repair cars
// mend the cars of their train and rebuild lost gunners, supply cars reload
// them, a repair car lays its object where it was sent, mine cars keep their
// side's mine stock, and damage to a car goes to its living gunner first.
#include <algorithm>
#include <cstdint>

#include "engine/data/game_constants.h"
#include "engine/data/weapon.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/int_arith.h"
#include "engine/units/engine.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"

namespace {

// need = 100 - part x 100 / whole; a whole of 0 (a type without hit points
// for the side) needs nothing.
int NeedOf(int64_t part, int64_t whole) { return whole == 0 ? 0 : int(100 - part * 100 / whole); }

// The side's count of sprites of a type number.
int SideCount(int number, int side) { return GlobalWorld ? GlobalWorld->GetVid(number)->GetPlayerCount(side) : 0; }

// A gun car's gunner is rebuilt only while its side has fewer sprites of
// type 40 than gun cars.
bool GunnerMayReturn(const ENGINE* car) {
  const int side = car->SPRITE::GetSide();
  return car->TypeNumber() != kGunCarType || SideCount(kGunCarLimitType, side) < SideCount(kGunCarType, side);
}

// A gunner that is a real unit (not a plain sprite) and has lost hit points.
bool IsDamagedGunner(const SPRITE* gunner) {
  return gunner && !gunner->IsClass(B_SPRITE) && gunner->GetHp() < gunner->GetMaxHp();
}

void MakeSpriteAt(int number, const VECTOR3& at, DIRECTION d, int32_t* madeId = nullptr) {
  if (!GlobalWorld) return;
  SPRITE* s = GlobalWorld->CreateSprite(GlobalWorld->GetVid(number), at, d, nullptr);
  if (madeId) *madeId = s ? s->GetId() : 0;
}

}  // namespace

float ENGINE::FireRangeOf(const SPRITE* s) {
  const WEAPON* w = s ? WeaponOfVid(s->GetVid()) : nullptr;
  return w ? w->GetFireRange() : 0.0f;
}

// ---- the 1024-ms service ----

void ENGINE::TimedService() {
  switch (TypeNumber()) {
    case kRepairCarType:
      RepairNeediestCar();
      break;
    case kSupplyCarType:
      ReloadNeediestCar();
      break;
    case kGunCarType:
      claimed = 0;
      break;
    default:
      break;
  }
}

int ENGINE::GetRepairNeed() const {
  const int side = SPRITE::GetSide();
  const int64_t max = GetMaxHp();
  const VID* gunnerVid = vid->LinkVidPtr;
  const SPRITE* gunner = GetGunner();
  const bool lacksGunner = gunnerVid && !gunner;
  if (hp < max) return NeedOf(hp, max + (lacksGunner ? gunnerVid->GetPlayerMaxHp(side) : 0));
  if (lacksGunner) return TypeNumber() == kGunCarType ? 0 : 50;
  if (IsDamagedGunner(gunner)) return NeedOf(int64_t(hp) + gunner->GetHp(), max + gunner->GetMaxHp());
  return 0;
}

void ENGINE::RepairNeediestCar() {
  ENGINE* neediest = nullptr;
  int best = 0;
  for (ENGINE* c = GetFirst(); c; c = c->next_engine) {
    if (c->SPRITE::GetSide() != SPRITE::GetSide()) continue;
    const int need = c->GetRepairNeed();
    if (need > best) {
      best = need;
      neediest = c;
    }
  }
  if (neediest) {
    const int32_t self = GetId();
    neediest->RepairCar();
    if (SpriteFromId(self) == this) ChangeAnimation(ANI_OPEN);
  } else if (animation == ANI_OPEN) {
    ChangeAnimation(ANI_STAND);
  }
}

void ENGINE::RepairCar() {
  const int step = GameConstants.carRepairStep;
  const bool wasWhole = hp >= GetMaxHp();
  const bool lacksGunner = NeedsLinkVidChild();
  const int32_t self = GetId();
  Action(ACT_DAMAGE, WrapNeg(step), 0, 0);
  if (SpriteFromId(self) != this || !wasWhole || !lacksGunner) return;
  // The gunner is rebuilt bit by bit, from 0 after each loss.
  rebuild_progress = int32_t(int64_t(std::max(rebuild_progress, 0)) + step);
  if (rebuild_progress >= vid->LinkVidPtr->GetPlayerMaxHp(SPRITE::GetSide())) {
    Repair(true);
    rebuild_progress = -1;
  }
}

void ENGINE::Repair(bool rebuild) {
  hp = GetMaxHp();
  if (NeedsLinkVidChild()) {
    if (!rebuild || !GunnerMayReturn(this)) return;
    CreateLinkVid();
    MakeSpriteAt(kRebuildEffectType, coor, DIRECTION(0));
  } else if (SPRITE* gunner = GetGunner()) {
    gunner->Action(ACT_REFILL, 0, 0, 0);
  }
}

int ENGINE::GetAmmoSpentPercent() const {
  const int max = GetMaxAmmo();
  return max == 0 ? 0 : int(100 - int64_t(GetAmmo()) * 100 / max);
}

void ENGINE::ReloadNeediestCar() {
  ENGINE* neediest = nullptr;
  int best = 0;
  for (ENGINE* c = GetFirst(); c; c = c->next_engine) {
    if (c->SPRITE::GetSide() != SPRITE::GetSide() || c->IsRepairCar()) continue;
    const int spent = c->GetAmmoSpentPercent();
    if (spent > best) {
      best = spent;
      neediest = c;
    }
  }
  if (neediest) {
    neediest->ReloadAmmo(GameConstants.carReloadDivisor);
    ChangeAnimation(ANI_OPEN);
  } else if (animation == ANI_OPEN) {
    ChangeAnimation(ANI_STAND);
  }
}

bool ENGINE::NeedsService() const {
  if (hp < GetMaxHp()) return true;
  if (NeedsLinkVidChild() && GunnerMayReturn(this)) return true;
  if (IsDamagedGunner(GetGunner())) return true;
  return GetAmmo() < GetMaxAmmo();
}

// ---- damage and full service ----

int ENGINE::DamageCar(int amount, int sourceId) {
  SPRITE* source = SpriteFromId(sourceId);
  ENGINE* first = GetFirst();
  if (amount > 0 && !(first->flags & SF_UNITBIT1) && source && GetRelation(source->GetSide()) == kRelationHostile) {
    // Marked before the script runs: it may delete the train.
    first->flags |= SF_UNITBIT1;
    const int32_t self = GetId();
    FireEvent(kEventTrainAttacked, source);
    if (SpriteFromId(self) != this) return 0;
  }
  SPRITE* gunner = GetGunner();
  if (gunner && gunner->GetMaxHp() != 0) return gunner->Action(ACT_DAMAGE, amount, sourceId, 0);
  return SPRITE::Action(ACT_DAMAGE, amount, sourceId, 0);
}

bool ENGINE::MineStockAllowsRefill() const {
  // Mines laid and mines carried together stay below what the side's mine
  // cars can hold.
  const int side = SPRITE::GetSide();
  int64_t stock = SideCount(kMineType, side);
  if (GlobalSpriteCollector) {
    const SPRITE_LIST& units = GlobalSpriteCollector->GetSideList(side);
    for (int i = 0; i < units.Count(); ++i)
      if (const ENGINE* car = AsEngine(units[i]); car && car->TypeNumber() == kMineCarType) stock += car->GetAmmo();
  }
  return stock < int64_t(GetMaxAmmo()) * SideCount(kMineCarType, side);
}

void ENGINE::FullService() {
  if (TypeNumber() == kMineCarType && GetAmmo() < GetMaxAmmo() && !MineStockAllowsRefill()) {
    // Hit points and gunner only.
    TERRAIN::Action(ACT_REFILL, 0, 0, 0);
    return;
  }
  UNIT::Action(ACT_REFILL, 0, 0, 0);
}

// ---- gunners ----

void ENGINE::UpdateLinked() {
  SPRITE* gunner = GetGunner();
  // 1. A gunner never keeps aiming at its own side (a point has no side).
  if (gunner && gunner->goal && gunner->goal->GetVid() != &EmptyVid &&
      gunner->goal->GetSide() == SPRITE::GetSide() &&
      (gunner->GetCommand() == kGunnerAttack || gunner->GetCommand() == kGunnerAttackPlace))
    gunner->SetCommand(CMD_NONE, nullptr);
  // 2. A gun car works only with a fully loaded armed gunner.
  if (TypeNumber() == kGunCarType) {
    if (!HasArmedGunner()) return;
    const WEAPON* w = WeaponOfVid(gunner->GetVid());
    if (gunner->Action(ACT_GET_AMMO, 0, 0, 0) < (w ? w->GetMaxAmmo() : 0)) return;
  }
  // 3. A new car waits for its first run.
  if (flags & SF_UNITBIT0) return;
  const int command = SPRITE::GetCommand();
  if (IsTrainAttackCommand(command)) {
    // 4.
    if (!gunner || !goal || (attack_leader && attack_leader != this) || gunner->goal == goal) return;
    if (goal->GetVid() != &EmptyVid && !IsEnemy(goal)) return;
    float range = FireRangeOf(this);
    if (range == 0.0f) range = FireRangeOf(gunner);
    if (range > DistanceTo(goal)) gunner->SetCommand(kGunnerAttackPlace, goal);
    return;
  }
  // 5. Out of its tracking distance the gunner lets go.
  if (gunner && gunner->goal) {
    const WEAPON* w = WeaponOfVid(gunner->GetVid());
    if (gunner->DistanceTo(gunner->goal) > (w ? w->GetSearchRange() : 0.0f)) gunner->SetCommand(CMD_NONE, nullptr);
  }
}

// ---- a repair car's work at its dot ----

void ENGINE::WorkAtDot() {
  if (!work_done || speed != 0.0f) return;
  if (!work_started) work_started = GameClock;
  const int32_t self = GetId();
  if (GameClock - work_started > GameConstants.stopActionWait) {
    if (GetAmmo() > 0) {
      if (R_DOT* d = GetGoalDot())
        MakeSpriteAt(kLaidObjectType, VECTOR3(float(d->x), float(d->y), float(d->z)), DIRECTION(0));
      int32_t besideId = 0;
      MakeSpriteAt(kLaidBesideType, coor, dir, &besideId);
      if (SPRITE* beside = SpriteFromId(besideId)) beside->Action(ACT_SET_BEHAVE, 0, 0, 0);
      if (SpriteFromId(self) != this) return;
      Action(ACT_CHANGE_AMMO, -1, 0, 0);
    }
    SetTrainCommand(this, kTrainStop, nullptr, nullptr, nullptr);
  }
  if (SpriteFromId(self) == this) MakeSpriteAt(kWorkEffectType, coor, DIRECTION(0));
}
