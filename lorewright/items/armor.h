// qRPGArmor: armour ("Armor" sections of "Weapon.cfg"). It wears down: its
// condition is kept in units of 1/100000 of full, damage lowers it, and its
// price and repair cost follow it.
#pragma once

#include "lorewright/items/param_keys.h"
#include "lorewright/rpg/rpg_base_object.h"

namespace lw {

// A whole share (full hit points, full condition) in units of 1/100000.
constexpr int RPG_BASE_HP = 100000;

class qRPGArmorIface : public qObject {
 public:
  // The money that brings the armour back to full condition.
  virtual int GetRepairCost() = 0;
  // Repairs with up to _iMoney; the money used.
  virtual int Repair(int _iMoney) = 0;
};
LW_DECLARE_IID(qRPGArmorIface, IID_qRPGArmorIface);

class qRPGArmor : public qRPGArmorIface, public qRPGBaseObject {
 public:
  static constexpr int PARAMS_COUNT = 7;
  enum : int {
    PARAM_LEVEL = 1,
    PARAM_HP = 2,             // full hit points
    RPGARMOR_HP = 3,          // condition, 0..RPG_BASE_HP
    PARAM_ANIMATION = 4,
    PARAM_DEFENCE = 5,        // share of damage taken off, in percent
    PARAM_CUR_HP = 6,         // current hit points (computed)
  };
  static const qParamKey KEYS[4];

  qRPGArmor();

  // Answers 7 and 51, then what the base object answers.
  void* CastTo(int _iId) override;
  void Destroy() override;

  int GetRepairCost() override;
  int Repair(int _iMoney) override;

  // Index 6 is the current hit points: condition times full hit points.
  int GetSkillValue(int _iParamNum) override;
  bool GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) override;
  // Takes damage; the condition left, in percent (any condition above 0 is at
  // least 1 %).
  int ApplyDamage(int _iDamage) override;
  int TakeDamage(int _iDamage) { return ApplyDamage(_iDamage); }
  // The item's price scaled by the condition in whole percent.
  int GetPrice() override;
  // Whether this armour is better: Defence times current hit points.
  bool SortsAfter(qInventoryItemIface* _pItem) override;
  // Marks the flags, and a reset armour is in full condition.
  void SetupParamFlags() override;
  void InitParamFlagArrays() override;

 private:
  // The condition in whole percent, rounded up.
  static int ConditionPercent(int _iCondition);
  // Defence times current hit points over 100, for comparing.
  static long long ArmorValue(qInventoryItemIface* _pItem);
};
LW_DECLARE_IID(qRPGArmor, IID_qRPGArmor);

}  // namespace lw
