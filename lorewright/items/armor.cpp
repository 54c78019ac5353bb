/*
 * Keeps armour wear as one stored number, the condition, and derives current hit points, percent
 * left, price and repair cost from it. Damage and repair both read it through GetSkillValue and
 * write it back with SetParam, so the next price or comparison follows the new condition.
 */
#include "lorewright/items/armor.h"

#include "lorewright/items/item_math.h"
#include "lorewright/rpg/rpg_object_factory.h"
#include "lorewright/utils/assert.h"

namespace lw {

namespace {

uint8_t s_aArmorAddon[qRPGArmor::PARAMS_COUNT];
uint8_t s_aArmorRecalcAll[qRPGArmor::PARAMS_COUNT];
uint8_t s_aArmorList[qRPGArmor::PARAMS_COUNT];

}  // namespace

const qParamKey qRPGArmor::KEYS[4] = {
    {"Level", 1, {PARAM_LEVEL}},
    {"Hp", 1, {PARAM_HP}},
    {"TypeAnimationArmor", 1, {PARAM_ANIMATION}},
    {"Defence", 1, {PARAM_DEFENCE}},
};

qRPGArmor::qRPGArmor() : qRPGBaseObject(TYPE_ARMOR, PARAMS_COUNT) {}

void* qRPGArmor::CastTo(int _iId) {
  LW_ANSWER(qRPGArmorIface);
  LW_ANSWER(qRPGArmor);
  return qRPGBaseObject::CastTo(_iId);
}

void qRPGArmor::Destroy() { delete this; }

int qRPGArmor::GetSkillValue(int _iParamNum) {
  if (_iParamNum != PARAM_CUR_HP) return qRPGBaseObject::GetSkillValue(_iParamNum);
  // Calls the base version for the two stored values. With full hit points 200 and condition 50000
  // this gives 100.
  return ScaleInt(qRPGBaseObject::GetSkillValue(RPGARMOR_HP), qRPGBaseObject::GetSkillValue(PARAM_HP), RPG_BASE_HP);
}

bool qRPGArmor::GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) {
  return FindParamKey(KEYS, _sKey, _iKeyLen, _piCount, _piIndices);
}

int qRPGArmor::ConditionPercent(int _iCondition) {
  // Adding RPG_BASE_HP - 1 before dividing rounds up: condition 1 gives 1 percent, 50001 gives 51,
  // and 0 stays 0.
  return ClampToInt((static_cast<long long>(_iCondition) * 100 + (RPG_BASE_HP - 1)) / RPG_BASE_HP);
}

int qRPGArmor::ApplyDamage(int _iDamage) {
  long long c = GetSkillValue(RPGARMOR_HP);
  const int h = GetSkillValue(PARAM_HP);
  // Armour without hit points takes no damage.
  if (!LW_VERIFY(h != 0, LT_INPTERR, "MaxHp")) return ConditionPercent(static_cast<int>(c));
  // Damage becomes a share of full hit points: 50 against 200 takes off 25000. Negative damage
  // raises the condition, which is why the upper limit is checked too.
  c -= static_cast<long long>(_iDamage) * RPG_BASE_HP / h;
  if (c < 0) c = 0;
  if (c > RPG_BASE_HP) c = RPG_BASE_HP;
  SetParam(RPGARMOR_HP, static_cast<int>(c));
  return ConditionPercent(static_cast<int>(c));
}

int qRPGArmor::GetPrice() {
  // The condition in whole percent, rounded down.
  const int p = ScaleInt(GetSkillValue(RPGARMOR_HP), 100, RPG_BASE_HP);
  // A price of 500 at condition 50999 counts as 50 percent and gives 250.
  return ScaleInt(qRPGBaseObject::GetPrice(), p, 100);
}

int qRPGArmor::GetRepairCost() {
  return ClampToInt(static_cast<long long>(qRPGBaseObject::GetPrice()) - GetPrice());
}

int qRPGArmor::Repair(int _iMoney) {
  const int r = GetRepairCost();
  // Nothing to pay for (or a price below zero): the armour is simply whole.
  if (r <= 0) {
    SetParam(RPGARMOR_HP, RPG_BASE_HP);
    return 0;
  }
  // Money below zero buys nothing; it never pays the hero.
  const int money = _iMoney > 0 ? _iMoney : 0;
  const int u = money < r ? money : r;
  long long c = GetSkillValue(RPGARMOR_HP);
  // Buys the same share of the missing condition as u is of the cost. At condition 50000 and price
  // 500 the cost is 250, so 100 buys 20000 and leaves 70000.
  c += (RPG_BASE_HP - c) * u / r;
  if (money >= r) c = RPG_BASE_HP;
  if (!LW_VERIFY(c <= RPG_BASE_HP, LT_ERR, "CurHp <= RPG_BASE_HP")) c = RPG_BASE_HP;
  SetParam(RPGARMOR_HP, static_cast<int>(c));
  LW_VERIFY(GetSkillValue(RPGARMOR_HP) == c, LT_CRIT, "GetSkillValue( RPGARMOR_HP ) == CurHp");
  return u;
}

long long qRPGArmor::ArmorValue(qInventoryItemIface* _pItem) {
  return static_cast<long long>(_pItem->GetSkillValue(PARAM_DEFENCE)) * _pItem->GetSkillValue(PARAM_CUR_HP) / 100;
}

bool qRPGArmor::SortsAfter(qInventoryItemIface* _pItem) {
  if (!LW_VERIFY(_pItem, LT_CRIT, "_pItem")) return false;
  // Strictly greater, so of two equal armours neither sorts after the other.
  return ArmorValue(this) > ArmorValue(_pItem);
}

void qRPGArmor::SetupParamFlags() {
  MarkAddonParam(PARAM_DEFENCE);
  MarkRecalcAllParam(PARAM_LEVEL);
  MarkRecalcAllParam(PARAM_DEFENCE);
  // KEYS has no entry for the condition, so its starting value is set here.
  SetParam(RPGARMOR_HP, RPG_BASE_HP);
}

void qRPGArmor::InitParamFlagArrays() { BindParamFlagArrays(s_aArmorAddon, s_aArmorRecalcAll, s_aArmorList); }

LW_REGISTER_RPG_OBJECT_TYPE(TYPE_ARMOR, [](int, qRPGFrameWork*) -> qRPGBaseObject* { return new qRPGArmor(); })

}  // namespace lw
