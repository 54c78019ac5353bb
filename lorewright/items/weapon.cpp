/*
 * Reads a weapon's parameters and ammunition from text and hands both on to clones.
 * ParseStringCommand resolves "AmmoName" to an object and passes it to SetAmmo; CopyFrom passes on
 * the same object, so template and clones share it. The first valid Class fixes the item kind,
 * whichever way the parameter is set.
 */
#include "lorewright/items/weapon.h"

#include <cstring>

#include "lorewright/items/ammo.h"
#include "lorewright/rpg/rpg_framework_iface.h"
#include "lorewright/rpg/rpg_object_factory.h"
#include "lorewright/utils/assert.h"

namespace lw {

namespace {

uint8_t s_aWeaponAddon[qRPGWeapon::PARAMS_COUNT];
uint8_t s_aWeaponRecalcAll[qRPGWeapon::PARAMS_COUNT];
uint8_t s_aWeaponList[qRPGWeapon::PARAMS_COUNT];

}  // namespace

// Tried in this order. The second value of BulletCount goes to 15: 14 is the
// shot sound.
const qParamKey qRPGWeapon::KEYS[15] = {
    {"Class", 1, {1}},       {"Level", 1, {2}},
    {"Damage", 2, {3, 4}},   {"DamageRadius", 1, {5}},
    {"Clip", 1, {6}},        {"Reload", 2, {7, 8}},
    {"AimRange", 1, {9}},    {"TypeAnimationTors", 1, {11}},
    {"BulletCount", 2, {13, 15}}, {"VIDBullet", 1, {12}},
    {"ShotWAV", 1, {14}},    {"ShellVid", 1, {19}},
    {"FlameVid", 1, {20}},   {"DeathPush", 1, {21}},
    {"Explosive", 1, {22}},
};

qRPGWeapon::qRPGWeapon() : qRPGBaseObject(TYPE_WEAPON, PARAMS_COUNT) {}

void* qRPGWeapon::CastTo(int _iId) {
  LW_ANSWER(qRPGWeaponIface);
  LW_ANSWER(qRPGWeapon);
  return qRPGBaseObject::CastTo(_iId);
}

void qRPGWeapon::Destroy() { delete this; }

bool qRPGWeapon::SetParam(int _iParamNum, int _iValue) {
  // The value is stored before the class check, so a Class of 7 is reported but still kept as the
  // parameter. The kind then stays open for a later valid Class.
  bool bChanged = qRPGBaseObject::SetParam(_iParamNum, _iValue);
  // Only the first valid Class decides the kind.
  if (_iParamNum == PARAM_CLASS && GetItemKind() == ITEM_KIND_NONE) {
    if (_iValue >= 0 && _iValue <= MAX_WEAPON_CLASS)
      SetItemKind(_iValue);
    else
      LW_REPORT(LT_CRIT, "0");
  }
  return bChanged;
}

bool qRPGWeapon::GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) {
  return FindParamKey(KEYS, _sKey, _iKeyLen, _piCount, _piIndices);
}

void qRPGWeapon::CopyFrom(qInventoryItemIface* _pBaseObj) {
  qRPGBaseObject::CopyFrom(_pBaseObj);
  auto* pBase = dynamic_cast<qRPGWeapon*>(ToRPGObject(_pBaseObj));
  // SetAmmo reports a null pointer and a second assignment, so a template without ammunition and a
  // weapon copied onto itself are left out here.
  if (pBase && pBase != this && pBase->GetAmmo()) SetAmmo(pBase->GetAmmo());
}

bool qRPGWeapon::ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                                    qRPGFrameWorkIface* _pFW) {
  if (qRPGBaseObject::ParseStringCommand(_sKey, _iCount, _asValues, _pFW)) return true;
  if (!_sKey || std::strcmp(_sKey, "AmmoName") != 0 || _iCount < 1 || !_asValues) return false;
  qRPGBaseObject* pObj = _pFW ? _pFW->FindObject(_asValues[0], true) : nullptr;
  // Handled even when the name finds nothing (the framework has logged it).
  if (pObj) SetAmmo(cast_to<qRPGAmmo>(static_cast<qInventoryItemIface*>(pObj)));
  return true;
}

// Both checks only report. The new pointer is stored in any case, so it replaces ammunition
// already set, and null clears it.
void qRPGWeapon::SetAmmo(qRPGAmmo* _pAmmo) {
  LW_VERIFY(_pAmmo, LT_ERR, "_pAmmo");
  LW_VERIFY(!m_pAmmo.get(), LT_ERR, "m_pAmmo == 0");
  m_pAmmo.Set(_pAmmo);
}

// Gives true on the first call and false from then on. CopyFrom does not carry the flag over, so a
// clone of a used weapon starts as new.
bool qRPGWeapon::TakeNewFlag() {
  bool b = m_bNew;
  m_bNew = false;
  return b;
}

void qRPGWeapon::SetupParamFlags() {
  // By the key table these are both Damage values, both Reload values and AimRange; the line below
  // marks Class and the second Damage value.
  for (int i : {3, 4, 7, 8, 9}) MarkAddonParam(i);
  for (int i : {1, 4}) MarkRecalcAllParam(i);
}

// The same three arrays serve each weapon, so they may hold only what is true of a parameter
// number, not of a single object.
void qRPGWeapon::InitParamFlagArrays() { BindParamFlagArrays(s_aWeaponAddon, s_aWeaponRecalcAll, s_aWeaponList); }

LW_REGISTER_RPG_OBJECT_TYPE(TYPE_WEAPON, [](int, qRPGFrameWork*) -> qRPGBaseObject* { return new qRPGWeapon(); })

}  // namespace lw
