// qRPGBaseObject: the base of every object the typed text files define (hero,
// weapons, ammunition, armour, implants, equipment, plain objects, quests,
// levels, survival maps and intervals, campaign maps). On top of the ground
// item it keeps numbered integer parameters with a stored and a current value
// (stored plus the add-on of script formulas and parents), four string
// parameters, up to four parents, a name, its framework, and clone and change
// flags.
#pragma once

#include <cstdint>
#include <string>

#include "lorewright/inventory/ground_item.h"
#include "lorewright/rpg/rpg_types.h"
#include "lorewright/utils/qstring.h"
#include "lorewright/utils/ref_object.h"

namespace lw {

class qRPGFrameWorkIface;

class qRPGBaseObject : public qGroundItem {
 public:
  qRPGBaseObject(int _iType, int _iParamsCount);
  ~qRPGBaseObject() override;

  // Answers what the ground item answers (33, 9, 49, 2).
  void* CastTo(int _iId) override;
  void Destroy() override;

  bool SetParam(int _iParamNum, int _iValue) override;
  bool AddParam(int _iParamNum, int _iAdd) override;
  int GetSkillValue(int _iParamNum) override;
  int GetParam(int _iParamNum) override;
  void SetStrParam(int _iParam, const char* _sValue) override;
  const char* GetStrParam(int _iParam) override;
  void RecalcAll() override;
  bool GetParamIndex(const char* _sKey, int _iKeyLen, int* _piCount, int* _piIndices) override;
  void CopyFrom(qInventoryItemIface* _pBaseObj) override;
  void SetBonusParam(int _iParam) override;
  int GetBonusParam() override;
  bool PopChanged() override;
  bool PopViewChanged() override;
  void AddParent(qInventoryItemIface* _pParentObj) override;
  void RemoveParent(qInventoryItemIface* _pParentObj, bool _bNoRecalc) override;
  void AddChild(qInventoryItemIface* _pObject) override;
  int RemoveChild(qInventoryItemIface* _pObject) override;
  int GetInfoParamsCount() override { return 0; }
  void FormatInfoParam(const char* _sKey, int _iKeyLen, std::string& _Out, int _iEntry) override;
  void Reset() override;
  int ApplyDamage(int _iDamage) override;
  void AddListEntry(int _iParamNum) override;
  bool ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                          qRPGFrameWorkIface* _pFW) override;
  bool ParseIntCommand(const char* _sKey, int _iCount, const int* _aiValues) override;
  bool IsListParam(int _iParamNum) override;
  void SetRecalculating(bool _bRecalculating) override { m_bRecalculating = _bRecalculating; }
  void SetFW(qRPGFrameWorkIface* _pFW) override { m_pOwnerFW = _pFW; }
  qRPGFrameWorkIface* GetFW() override { return m_pOwnerFW; }
  bool CheckSkillNum(int _iSkillNum) override;
  bool UsesParentBonus(qInventoryItemIface* _pParent) override;
  bool Save(std::string& _Out) override;
  void SetClone(int _iFlags) override { m_iClone = _iFlags; }
  int GetClone() override { return m_iClone; }
  bool IsInstantUse() override;
  qInventoryItemIface* CreateClone() override;
  void SetName(const char* _sName, bool _bRegister) override;
  const char* GetName() override { return m_sName.c_str(); }
  void MarkViewChanged() override { m_bViewChanged = true; }
  int AddToCustInv(qInventoryItemIface* _pItem) override;
  qInventoryIface* GetCustInv() override;

  virtual int GetCarryLimit();
  // Hook after a current value changed.
  virtual void OnSkillChanged(int _iParamNum, int _iOld, int _iNew);
  // Hook that stores a new stored value.
  virtual void OnParamChanged(int _iParamNum, int _iOld, int _iNew);
  // Marks the class's add-on, recalculate-all and list parameters.
  virtual void SetupParamFlags() {}
  virtual void SetParentBonusFlag(int _iParamNum, bool _bFromParents);
  // Points the object at its class's flag arrays (BindParamFlagArrays).
  virtual void InitParamFlagArrays() {}

  void MarkAddonParam(int _iParamNum);
  void MarkRecalcAllParam(int _iParamNum);
  void MarkListParam(int _iParamNum);
  void RecalcAllParams(bool _bForce);
  void RecalcParam(int _iParamNum, bool _bForce);
  int RecalcAddonSkill(int _iParamNum);
  bool IsCappedParam(int _iParamNum);
  qInventoryItemIface* GetParent(int _iSlot);
  void MarkChanged() { m_bChanged = true; }
  int GetParamsCount() const { return m_iParamsCount; }
  bool IsAddonParam(int _iParamNum) const;
  bool IsRecalcAllParam(int _iParamNum) const;
  bool IsRecalculating() const { return m_bRecalculating; }
  bool IsCopying() const { return m_bCopying; }

  // Forgets the script-formula numbers shared by all objects.
  static void ResetFormulaCache();

  // The script formulas of the add-on values.
  static constexpr const char* FORMULA_HERO = "GetAddonSkillFormulaForHero";
  static constexpr const char* FORMULA_WEAPON = "GetAddonSkillFormulaForWeapon";
  static constexpr const char* FORMULA_ARMOR = "GetAddonSkillFormulaForArmor";

 protected:
  // For a class's InitParamFlagArrays: points the object at the class's three
  // arrays (each at least GetParamsCount() bytes, shared by all objects of the
  // class) when it has none yet, and zeroes them.
  void BindParamFlagArrays(uint8_t* _pAddon, uint8_t* _pRecalcAll, uint8_t* _pList);
  // Whether _iParamNum is a parameter index; reports otherwise.
  bool CheckParamNum(int _iParamNum);

  const int m_iParamsCount;
  bool m_bRecalculating = false;
  bool m_bCopying = false;
  qRPGFrameWorkIface* m_pOwnerFW = nullptr;
  int m_iClone = 0;
  uint8_t* m_pAddonFlags = nullptr;
  uint8_t* m_pRecalcAllFlags = nullptr;
  uint8_t* m_pListFlags = nullptr;
  int* m_aiParams = nullptr;        // stored values
  int* m_aiSkillValues = nullptr;   // current values
  qString m_sName;
  qString m_asStrParams[STR_PARAM_CNT];
  int m_iBonusParam = -1;
  bool m_bChanged = true;
  bool m_bViewChanged = true;
  // Parents are held through iref, so that a parent destroyed before its
  // children leaves an empty slot rather than a dangling pointer.
  iref<qInventoryItemIface> m_apParentObj[MAX_PARENT_CNT];

 private:
  static int ms_iHeroFormula;
  static int ms_iWeaponFormula;
  static int ms_iArmorFormula;
};

}  // namespace lw

namespace lw {

// The role-playing object behind any face of one, or null.
qRPGBaseObject* ToRPGObject(qInventoryItemIface* _pItem);

}  // namespace lw
