/*
 * Builds units to order and takes over and refills trains that stop nearby. StartBuild records the
 * type, target and delay and sets the build command; Step keeps the animation in line with that
 * command and calls Place once timer has run out; Place retries while the spot is taken, then
 * creates the unit and hands it the waiting orders. CaptureTrain works apart from this, on the car
 * that FindNearestCar returns. Creating or refilling a sprite can delete the building itself, so
 * its id is checked before its members are used again.
 */
#include "engine/units/building.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/data/weapon.h"
#include "engine/foundation/error_log.h"
#include "engine/units/engine.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_rules.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"

namespace {

// An order with number 0 builds one of the unit types of the item list.
constexpr int kUnitTypeMask = int(U_UNIT);
// CaptureTrain: the square searched for a car, the reach of the service,
// and the pause of a captured car's gunner.
constexpr float kCaptureReach = 50.0f;
constexpr float kServiceReach = 20.0f;
constexpr int kCapturedGunnerPause = 6000;

// The texts are the program's own; the Russian word is code page 1251.
const char kBadBuildType[] = "in ACT_BUILD_UNIT";
const char kSyncBuildType[] = "(synchro)in ACT_BUILD_UNIT \xF0\xE0\xE7\xED\xFB\xE5 propImportantForSync";

// A spread of n either side of a centre in steps of 2: c + n - 2 x r, r
// drawn from 0..n by the sprite's own source.
float Spread(const SPRITE& s, float centre, int32_t negated) {
  // The sign is flipped in 64 bits because the lowest int32 has no positive counterpart, and the
  // draw is capped to what an int holds. With centre 100 and negated -10, r from 0 to 10 gives 110
  // down to 90.
  const int64_t n = -int64_t(negated);
  return centre + float(n - 2 * int64_t(s.Random(int(std::min<int64_t>(n, INT32_MAX)))));
}

// A square in the ground plane, edges included; height plays no part.
bool IsNear(const SPRITE* a, const SPRITE* b, float reach) {
  return std::fabs(a->GetX() - b->GetX()) <= reach && std::fabs(a->GetY() - b->GetY()) <= reach;
}

}  // namespace

BUILDING::BUILDING(VID* v, VECTOR3 c, DIRECTION d, SPRITE* parent) : UNIT(v, c, d, parent) {}

BUILDING::~BUILDING() = default;

int BUILDING::Action(int code, int var1, int var2, int var3) {
  switch (code) {
    case ACT_BUILD_UNIT:
      StartBuild(var1, var2, var3);
      return 0;
    case ACT_KEEP_WORK:
      if (GetCommand() == kCommandBuild) {
        // The running job becomes a waiting order that keeps only the type number: zeros stand for
        // the target, which PlacementPoint reads as the building's own position.
        PushActBottom(0, ACT_BUILD_UNIT, build_type ? build_type->Number : 0, 0, 0);
        SetCommandOnly(CMD_NONE, nullptr);
      }
      return 0;
    case ACT_SAVE_DATA:
      // Units built here take the orders below the marker: a stack of moves
      // saved without one gets it at the bottom.
      if (HasAct(0, ACT_MOVE) && !HasAct(0, ACT_STOP_STACK)) PushActBottom(0, ACT_STOP_STACK, 0, 0, 0);
      return UNIT::Action(code, var1, var2, var3);
    case ACT_COMMAND_STEP:
      Step();
      return 0;
    default:
      return UNIT::Action(code, var1, var2, var3);
  }
}

// Number 0 is resolved first, so the checks below see the real type. A number that is still below
// 1 passes the busy test and is reported as an error even while another job runs.
void BUILDING::StartBuild(int number, int x, int y) {
  // 1.
  if (number == 0) number = Action(ACT_GET_ITEM_TYPE, kUnitTypeMask, 0, 0);
  // 2. A busy building drops a valid order.
  if (number >= 1 && GetCommand() != CMD_NONE) return;
  // 3. / 4.
  if (!GlobalWorld || !GlobalWorld->IsVidLoaded(number)) {
    DlgError(ERR_CREATE, kBadBuildType, number);
    return;
  }
  VID* type = GlobalWorld->GetVid(number);
  build_type = type;
  target_x = x;
  target_y = y;
  const WEAPON* w = type->NWeapon != 0 ? type->Weapon : nullptr;
  // A type without a weapon record has no build time, so the next Step already tries to place it.
  timer = w ? std::max(0, w->GetDepotTime()) : 0;
  SetCommandOnly(kCommandBuild, nullptr);
  if (!IsDying() && HasAnimationFrames(vid, ANI_STOP_MOVE)) ChangeAnimation(ANI_STOP_MOVE);
  // The XOR is set when just one of the two types has VF_SYNC. The mismatch is only reported; the
  // order stands.
  if (GlobalWorld->IsNetworkGame() && ((vid->Flags ^ type->Flags) & VF_SYNC)) DlgError(ERR_CREATE, kSyncBuildType, number);
}

void BUILDING::Step() {
  if (IsDying()) return;
  const bool building = GetCommand() == kCommandBuild;
  if (building && HasAnimationFrames(vid, ANI_STOP_MOVE)) {
    if (animation != ANI_STOP_MOVE) ChangeAnimation(ANI_STOP_MOVE);
  } else if (animation != ANI_STAND && animation != ANI_STAND_OPEN) {
    ChangeAnimation(ANI_STAND);
  }
  if (building && timer <= 0) Place();
}

VECTOR3 BUILDING::PlacementPoint() {
  // Only a pair of zeros means the building's own place; a single zero is a real coordinate. A
  // negative value is a spread around the building on that axis.
  if (target_x == 0 && target_y == 0) return coor;
  const float x = target_x < 0 ? Spread(*this, coor.x, target_x) : float(target_x);
  const float y = target_y < 0 ? Spread(*this, coor.y, target_y) : float(target_y);
  return VECTOR3(x, y, coor.z);
}

void BUILDING::Place() {
  VID* type = build_type;
  if (!type || !GlobalWorld) {
    SetCommandOnly(CMD_NONE, nullptr);
    build_type = nullptr;
    return;
  }
  // 1.
  VECTOR3 at = PlacementPoint();
  // 2.
  if (GlobalSpriteCollector && GlobalSpriteCollector->SpriteAt(type, &at, dir)) {
    // The order stays in force while the spot is taken. blocked_tries is reset only by a
    // successful placement, so past the limit each further failure sets the longer wait again.
    if (++blocked_tries > kBlockedFrames) timer = kBlockedRetry;
    return;
  }
  // 3.
  blocked_tries = 0;
  // The job is closed before CreateSprite, whose birth event then finds the building idle; the
  // local type outlives the cleared build_type.
  SetCommandOnly(CMD_NONE, nullptr);
  build_type = nullptr;
  const int32_t self = GetId();
  SPRITE* made = GlobalWorld->CreateSprite(type, at, dir, this);
  // A birth event may have deleted either of them.
  if (SpriteFromId(self) != this) return;
  if (made && SpriteFromId(made->GetId()) == made) {
    if (HasAct(0, ACT_STOP_STACK)) Action(ACT_COPY_STACK, 0, made->GetId(), 0);
    if (vid->IsDblLight()) {
      made->SetScale(made->GetScale() * GetScale());
      if (made->GetExGamma().IsZero()) made->SetGamma(GetExGamma());
      if (GetTeam() >= 0) made->SetTeam(GetTeam());
    }
  }
  // 4.
  ChangeAnimation(ANI_STAND);
}

// ---- taking over a train ----

ENGINE* BUILDING::FindNearestCar() {
  if (!GlobalSpriteCollector) return nullptr;
  ENGINE* nearest = nullptr;
  float best = 0.0f;
  const VECTOR2 half(kCaptureReach, kCaptureReach);
  for (SPRITE* s = GlobalSpriteCollector->FirstAround(GetCoor2(), half); s; s = GlobalSpriteCollector->NextInBox()) {
    ENGINE* car = ENGINE::AsEngine(s);
    if (!car || !IsNear(this, car, kCaptureReach)) continue;
    // This touches each armed car within reach, not just the one returned.
    if (car->HasArmedGunner()) car->GetGunner()->SetTimer(kCapturedGunnerPause);
    const float d = DistanceTo(car);
    if (!nearest || d < best) {
      nearest = car;
      best = d;
    }
  }
  return nearest;
}

void BUILDING::CaptureTrain() {
  ENGINE* car = FindNearestCar();
  const int side = SPRITE::GetSide();
  if (car && GetRelation(car->SPRITE::GetSide()) == kRelationHostile) {
    bool otherPuller = false;
    // The train can be taken only if some car able to pull it belongs to another side than the
    // nearest car.
    for (ENGINE* c = car->GetFirst(); c && !otherPuller; c = c->GetNextEngine())
      otherPuller = c->CanPull() && c->SPRITE::GetSide() != car->SPRITE::GetSide();
    if (otherPuller) {
      VID* type = car->GetVid();
      // Counted before ACT_SET_SIDE, while the car still has its old side; the mask keeps the
      // index within 0 to 7.
      ++type->CaptureCount[car->SPRITE::GetSide() & 7];
      car->Action(ENGINE::ACT_SET_SIDE, side, 0, 0);
      SPRITE* goalCar = ENGINE::AsEngine(car->GetGoal());
      // The side is read anew after the change: a goal that was an enemy may now be a friend, so
      // the car and its gunner must not keep pursuing it.
      if (goalCar && goalCar->GetSide() == car->SPRITE::GetSide()) car->CopyNeighbourCommand();
      if (SPRITE* gunner = car->GetGunner()) {
        SPRITE* aimed = ENGINE::AsEngine(gunner->GetGoal());
        if (aimed && aimed->GetSide() == car->SPRITE::GetSide()) gunner->SetCommand(CMD_NONE, nullptr);
      }
      service_flag = 1;
      ENGINE::ReleaseAttackersOf(car);
    }
  }
  // The relation is tested again because the capture above may have changed it; a car just won
  // goes on to service in the same call. Clearing serviced_car lets a car that left be serviced on
  // its return.
  if (!car || GetRelation(car->SPRITE::GetSide()) == kRelationHostile) {
    serviced_car = 0;
    ChangeAnimation(ANI_STAND);
    return;
  }
  // The remembered id stops a car that stays here from being refilled on every call.
  if (IsNear(this, car, kServiceReach) && car->NeedsService() && serviced_car != car->GetId()) {
    serviced_car = car->GetId();
    const int32_t self = GetId();
    car->Action(UNIT::ACT_REFILL, 0, 0, 0);
    if (SpriteFromId(self) == this) ChangeAnimation(ANI_STOP_MOVE);
  }
}
