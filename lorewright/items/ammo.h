// qRPGAmmo: ammunition ("Ammo" sections of "Weapon.cfg"). Its one keyed
// parameter is the most pieces an inventory with an ammunition limit takes.
#pragma once

#include "lorewright/items/param_keys.h"
#include "lorewright/rpg/rpg_base_object.h"

namespace lw {

class qRPGAmmoIface : public qObject {};
LW_DECLARE_IID(qRPGAmmoIface, IID_qRPGAmmoIface);

class qRPGAmmo : public qRPGAmmoIface, public qRPGBaseObject {
 public:
  static constexpr int PARAMS_COUNT = 5;
  static constexpr int PARAM_DEATHMATCH_MAX = 4;
  static const qParamKey KEYS[1];

  qRPGAmmo();

  // Answers 4 and 45, then what the base object answers.
  void* CastTo(int _iId) override;
  void Destroy() override;

  bool GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) override;
  // The base object's string keys, then "AddAmmo" (the object it names in the
  // owner framework, or none).
  bool ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                          qRPGFrameWorkIface* _pFW) override;
  void InitParamFlagArrays() override;

  // The equipment whose "AddAmmo" names this ammunition, or null.
  qRPGBaseObject* GetAddedBy() const { return m_pAddedBy.get(); }
  void SetAddedBy(qRPGBaseObject* _pEquip) { m_pAddedBy.Set(_pEquip); }
  // The object this ammunition's own "AddAmmo" names, or null.
  qRPGBaseObject* GetAddAmmo() const { return m_pAddAmmo.get(); }

 private:
  // Links to other objects of the framework; they become null by themselves
  // when the object they name is destroyed first.
  iref<qRPGBaseObject> m_pAddedBy;
  iref<qRPGBaseObject> m_pAddAmmo;
};
LW_DECLARE_IID(qRPGAmmo, IID_qRPGAmmo);

}  // namespace lw
