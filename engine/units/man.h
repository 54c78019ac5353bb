// MAN: the unit kind for people on foot. A man carries his weapon as a
// separate sprite, his gunner link (the first of his link chain), and aims by
// giving it orders; he keeps his ammunition per weapon slot when his sprite
// type changes. He moves without the evasive steering, head tracking and
// move-order watch of other units, never targets on his own, and his own
// ammunition never runs out.
#pragma once

#include "engine/units/unit.h"

class MAN : public UNIT {
 public:
  static constexpr int kWeaponSlots = 10;
  // What a man answers for his own ammunition.
  static constexpr int kManAmmo = 1024;
  // The item every man carries in his integer list.
  static constexpr int kManItem = 261;

  MAN(VID* vid, VECTOR3 coor, DIRECTION dir, SPRITE* parent);
  ~MAN() override = default;

  int Action(int code, int var1, int var2, int var3) override;
  void MoveZ() override;
  int Think() override { return 0; }

  // The camera's edge scroll asks it when the current player's unit is a
  // man: a man never shifts the view.
  VECTOR2 GetViewShift() const { return VECTOR2(0.0f, 0.0f); }

  // The weapon slot: the gunner link's type number less his own less 1, or
  // 1 without a gunner link. Only slots 0 to 9 remember ammunition.
  int GetWeaponSlot() const;
  // A type of class B_MAN whose link type has a weapon with flag 0x800.
  static bool IsArmedManVid(const VID* v);

  int weaponAmmo[kWeaponSlots] = {};  // whole units per weapon slot

 private:
  int CoorAttack(int x, int y, int z);
  void ChangeVid(int number, int animation, int direction);
};
