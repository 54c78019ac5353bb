/*
 * Makes ammunition objects for the type factory and reads their text keys: GetParamIndex resolves
 * a key through KEYS, while string keys go to the base object first and then to the "AddAmmo"
 * link.
 */
#include "lorewright/items/ammo.h"

#include <cstring>

#include "lorewright/rpg/rpg_framework_iface.h"
#include "lorewright/rpg/rpg_object_factory.h"
#include "lorewright/utils/assert.h"

namespace lw {

namespace {

// One set for the whole class: each ammunition object binds these same arrays.
uint8_t s_aAmmoAddon[qRPGAmmo::PARAMS_COUNT];
uint8_t s_aAmmoRecalcAll[qRPGAmmo::PARAMS_COUNT];
uint8_t s_aAmmoList[qRPGAmmo::PARAMS_COUNT];

}  // namespace

const qParamKey qRPGAmmo::KEYS[1] = {{"DeathMatchMax", 1, {PARAM_DEATHMATCH_MAX}}};

qRPGAmmo::qRPGAmmo() : qRPGBaseObject(TYPE_AMMO, PARAMS_COUNT) {}

void* qRPGAmmo::CastTo(int _iId) {
  LW_ANSWER(qRPGAmmoIface);
  LW_ANSWER(qRPGAmmo);
  return qRPGBaseObject::CastTo(_iId);
}

void qRPGAmmo::Destroy() { delete this; }

bool qRPGAmmo::GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) {
  return FindParamKey(KEYS, _sKey, _iKeyLen, _piCount, _piIndices);
}

bool qRPGAmmo::ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                                  qRPGFrameWorkIface* _pFW) {
  if (qRPGBaseObject::ParseStringCommand(_sKey, _iCount, _asValues, _pFW)) return true;
  if (!_sKey || std::strcmp(_sKey, "AddAmmo") != 0 || _iCount < 1 || !_asValues) return false;
  qRPGFrameWorkIface* pFW = GetFW();
  // The name is looked up in the object's own framework, not in _pFW. Without a framework the link
  // is cleared, yet the key still counts as handled.
  m_pAddAmmo.Set(pFW ? pFW->FindObject(_asValues[0], true) : nullptr);
  return true;
}

void qRPGAmmo::InitParamFlagArrays() { BindParamFlagArrays(s_aAmmoAddon, s_aAmmoRecalcAll, s_aAmmoList); }

LW_REGISTER_RPG_OBJECT_TYPE(TYPE_AMMO, [](int, qRPGFrameWork*) -> qRPGBaseObject* { return new qRPGAmmo(); })

}  // namespace lw
