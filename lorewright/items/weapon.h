// qRPGWeapon: a weapon ("Weapon" sections of "Weapon.cfg"). Its Class gives
// its item kind (0 to 5; the hero skill it needs), and it names the
// ammunition it fires; clones share their template's ammunition object.
#pragma once

#include "lorewright/items/param_keys.h"
#include "lorewright/rpg/rpg_base_object.h"

namespace lw {

class qRPGAmmo;

class qRPGWeaponIface : public qObject {};
LW_DECLARE_IID(qRPGWeaponIface, IID_qRPGWeaponIface);

class qRPGWeapon : public qRPGWeaponIface, public qRPGBaseObject {
 public:
  static constexpr int PARAMS_COUNT = 23;
  enum : int {
    PARAM_CLASS = 1,
    PARAM_LEVEL = 2,
    PARAM_AIMRANGE = 9,
    // The clip, reload and time state while the weapon is not held.
    PARAM_STORED_CLIP = 16,
    PARAM_STORED_RELOAD = 17,
    PARAM_STORED_TIME = 18,
  };
  // Classes 0..5 are the weapon kinds.
  static constexpr int MAX_WEAPON_CLASS = 5;
  static const qParamKey KEYS[15];

  qRPGWeapon();

  // Answers 6 and 50, then what the base object answers.
  void* CastTo(int _iId) override;
  void Destroy() override;

  // The base object's SetParam; the first valid Class sets the item kind.
  bool SetParam(int _iParamNum, int _iValue) override;
  bool GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) override;
  // A clone also takes the template's ammunition.
  void CopyFrom(qInventoryItemIface* _pBaseObj) override;
  // The base object's string keys, then "AmmoName".
  bool ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                          qRPGFrameWorkIface* _pFW) override;
  void SetupParamFlags() override;
  void InitParamFlagArrays() override;

  void SetAmmo(qRPGAmmo* _pAmmo);
  qRPGAmmo* GetAmmo() const { return m_pAmmo.get(); }
  // Whether the weapon is still new; clears the flag.
  bool TakeNewFlag();

 private:
  iref<qRPGAmmo> m_pAmmo;
  bool m_bNew = true;
};
LW_DECLARE_IID(qRPGWeapon, IID_qRPGWeapon);

}  // namespace lw
