#include "engine/units/man.h"

#include "engine/data/weapon.h"
#include "engine/foundation/game_clock.h"
#include "engine/world/vid.h"
#include "engine/world/world_host.h"

namespace {

// A point aimed at more than this above the man is taken at kLowAim above
// him: a man cannot shoot up to it.
constexpr float kHighestAim = 80.0f;
constexpr float kLowAim = 60.0f;
// A gunner still reloading for longer than this takes no new order.
constexpr int kLongestReload = 4999;

bool IsSlot(int s) { return s >= 0 && s < MAN::kWeaponSlots; }

}  // namespace

MAN::MAN(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent) : UNIT(vid, coor, dir, parent) {
  AddInt(kManItem);
  for (int& a : weaponAmmo) a = 0;
}

bool MAN::IsArmedManVid(const VID* v) {
  if (!v || v->SpriteClass != B_MAN) return false;
  const VID* l = v->LinkVidPtr;
  return l && l->NWeapon != 0 && l->Weapon && l->Weapon->IsFlag800();
}

int MAN::GetWeaponSlot() const {
  SPRITE* gunner = GetLink();
  return gunner ? gunner->GetVid()->Number - vid->Number - 1 : 1;
}

int MAN::Action(int code, int var1, int var2, int var3) {
  switch (code) {
    case ACT_COOR_ATTACK:
      return CoorAttack(var1, var2, var3);
    case ACT_CHANGE_VID:
      ChangeVid(var1, var2, var3);
      return 0;
    case ACT_GET_AMMO:
    case ACT_CHANGE_AMMO:
      return kManAmmo;
    case ACT_COMMAND_STEP:
      if (!IsDying()) ChooseMoveAnimation();
      return 0;
    default:
      return UNIT::Action(code, var1, var2, var3);
  }
}

int MAN::CoorAttack(int x, int y, int z) {
  float aim = float(z);
  if (aim > coor.z + kHighestAim) aim = coor.z + kLowAim;
  const VECTOR3 point(float(x), float(y) + aim, aim);
  SPRITE* gunner = GetLink();
  if (!gunner || gunner->IsDying() || !gunner->HasWeapon() || gunner->GetCommand() != CMD_NONE ||
      gunner->GetTimer() > kLongestReload)
    return 1;
  const WEAPON* w = gunner->GetVid()->Weapon;
  if (!w || DistanceToPoint3(point) > w->GetFireRange()) return 1;
  gunner->CommandPoint(CMD_ATTACK_PLACE, point);
  return 0;
}

void MAN::ChangeVid(int number, int animation, int direction) {
  const int slot = GetWeaponSlot();
  // Types numbered so that the gunner is not 1 to 10 above the man keep no
  // ammunition per slot.
  if (IsArmedManVid(vid) && IsSlot(slot)) weaponAmmo[slot] = UNIT::Action(ACT_GET_AMMO, 0, 0, 0);
  UNIT::Action(ACT_CHANGE_VID, number, animation, direction);
  if (IsDead()) return;
  const int have = UNIT::Action(ACT_GET_AMMO, 0, 0, 0);
  if (!IsArmedManVid(vid)) {
    UNIT::Action(ACT_CHANGE_AMMO, GetMaxAmmo() - have, 0, 0);
    return;
  }
  if (SPRITE* gunner = GetLink()) gunner->Action(ACT_CHANGE_VID, vid->Number + slot + 1, animation, direction);
  if (IsSlot(slot)) UNIT::Action(ACT_CHANGE_AMMO, weaponAmmo[slot] - have, 0, 0);
}

void MAN::MoveZ() {
  // 1.
  Update();
  if (IsDead()) return;
  const int dt = GameClock - PreviousGameClock;
  // 2.
  const float z0 = coor.z;
  VECTOR3 p;
  Move(p);
  const VECTOR2 size = GlobalWorld ? GlobalWorld->GetSize() : VECTOR2();
  const bool inside = p.x >= 0.0f && p.y >= 0.0f && p.x < size.x && p.y < size.y;
  if ((p.x != coor.x || p.y != coor.y || p.z != coor.z) && inside) {
    if (FindMoveBlocker(p))
      flags |= SF_BLOCKED;
    else
      SetCoor(p);
  }
  // 3.
  if (goal && IsCommand(CMD_GOTO)) {
    DIRECTION t = GetDirectionToSprite(goal);
    if (speed < 0.0f) t = t + 128;
    SteerAround(t, dt);
    if (IsArrived() || CollidesWithSprite(goal)) {
      StopCommand();
    } else if (const float dz = coor.z - z0; dz != 0.0f) {
      // Walking up or down a slope: the point he walks to rises with him.
      goal->SetCoor(goal->GetCoor() + VECTOR3(0.0f, dz, dz));
    }
  }
  // 4.
  BodyFollowsTurret(dt);
}
