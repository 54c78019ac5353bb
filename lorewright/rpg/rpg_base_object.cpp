/*
 * Keeps two parallel arrays for an object: the base values that are set, and the current values
 * worked out from them. A change runs from SetParam through OnParamChanged to RecalcParam, which
 * adds what RecalcAddonSkill yields and announces the result through OnSkillChanged. The addition
 * comes from a script formula chosen by object type and, for a hero, also from linked parents.
 * Flag arrays bound by BindParamFlagArrays decide which parameters have a formula, which force a
 * full pass and which are lists, so they must be set up before values are computed.
 */
#include "lorewright/rpg/rpg_base_object.h"

#include <cstring>

#include "lorewright/rpg/rpg_framework_iface.h"
#include "lorewright/utils/assert.h"

namespace lw {

int qRPGBaseObject::ms_iHeroFormula = 0;
int qRPGBaseObject::ms_iWeaponFormula = 0;
int qRPGBaseObject::ms_iArmorFormula = 0;

namespace {

// Parameter sums wrap at 32 bits, as the stored values always did.
int WrapAdd(int _a, int _b) {
  // Adding as unsigned avoids undefined signed overflow: 2147483647 plus 1 becomes -2147483648.
  return static_cast<int>(static_cast<uint32_t>(_a) + static_cast<uint32_t>(_b));
}

const char* const kParamRangeText = "_iParamNum >= 0 && _iParamNum < m_iParamsCount";
const char* const kStrParamRangeText = "_Param >= 0 && _Param < STR_PARAM_CNT";

}  // namespace

qRPGBaseObject* ToRPGObject(qInventoryItemIface* _pItem) {
  // The second cast gives null for a ground item that is not an qRPGBaseObject.
  return dynamic_cast<qRPGBaseObject*>(cast_to<qGroundItem>(_pItem));
}

qRPGBaseObject::qRPGBaseObject(int _iType, int _iParamsCount)
    : qGroundItem(_iType), m_iParamsCount(_iParamsCount > 0 ? _iParamsCount : 0) {
  // A count of zero or less allocates nothing, and CheckParamNum then refuses each number, which
  // keeps the accessors away from the arrays. Otherwise both arrays start zeroed.
  if (m_iParamsCount != 0) {
    m_aiParams = new int[static_cast<size_t>(m_iParamsCount)]();
    m_aiSkillValues = new int[static_cast<size_t>(m_iParamsCount)]();
  }
}

qRPGBaseObject::~qRPGBaseObject() {
  // Parents are told to drop this child. The recalculation is suppressed because the object is
  // going away, and virtual calls made from here would no longer reach a derived class.
  for (iref<qInventoryItemIface>& p : m_apParentObj) {
    if (p.get()) RemoveParent(p.get(), true);
  }
  delete[] m_aiParams;
  delete[] m_aiSkillValues;
}

void* qRPGBaseObject::CastTo(int _iId) { return qGroundItem::CastTo(_iId); }

void qRPGBaseObject::Destroy() { delete this; }

bool qRPGBaseObject::CheckParamNum(int _iParamNum) {
  return LW_VERIFY(_iParamNum >= 0 && _iParamNum < m_iParamsCount, LT_CRIT, kParamRangeText);
}

// Returns whether the stored base value changed. Setting an equal value normally stops early, but
// a list parameter still goes through OnParamChanged, so it is announced again although the result
// is false.
bool qRPGBaseObject::SetParam(int _iParamNum, int _iValue) {
  if (!CheckParamNum(_iParamNum)) return false;
  if (m_aiParams[_iParamNum] == _iValue && !IsListParam(_iParamNum)) return false;
  int old = m_aiParams[_iParamNum];
  OnParamChanged(_iParamNum, old, _iValue);
  // Compared with what the array now holds, not with _iValue, so the answer follows what
  // OnParamChanged really stored.
  return m_aiParams[_iParamNum] != old;
}

void qRPGBaseObject::OnParamChanged(int _iParamNum, int, int _iNew) {
  m_aiParams[_iParamNum] = _iNew;
  // While CopyFrom runs, values are only stored; it makes one full pass at the end.
  if (!m_bCopying) {
    if (IsRecalcAllParam(_iParamNum))
      RecalcAll();
    else
      RecalcParam(_iParamNum, false);
  }
  MarkChanged();
}

// Changes the base value, but tests the sum of base and addition. With base 5 and addition 3,
// adding -7 gives base -2 and sum 1, which is accepted; adding -9 gives base -4 and sum -1, which
// is refused. Adding 0 also returns false.
bool qRPGBaseObject::AddParam(int _iParamNum, int _iAdd) {
  if (!CheckParamNum(_iParamNum)) return false;
  int n = WrapAdd(m_aiParams[_iParamNum], _iAdd);
  // The wider type keeps this sum from wrapping, so its sign can be relied on.
  long long t = static_cast<long long>(n) + RecalcAddonSkill(_iParamNum);
  // A change that would make the current value negative is refused.
  if (_iAdd != 0 && t >= 0) return SetParam(_iParamNum, n);
  return false;
}

int qRPGBaseObject::GetSkillValue(int _iParamNum) {
  if (!CheckParamNum(_iParamNum)) return 0;
  return m_aiSkillValues[_iParamNum];
}

int qRPGBaseObject::GetParam(int _iParamNum) {
  if (!CheckParamNum(_iParamNum)) return 0;
  return m_aiParams[_iParamNum];
}

void qRPGBaseObject::SetStrParam(int _iParam, const char* _sValue) {
  if (!LW_VERIFY(_iParam >= 0 && _iParam < STR_PARAM_CNT, LT_CRIT, kStrParamRangeText)) return;
  m_asStrParams[_iParam].Assign(_sValue);
  MarkChanged();
}

const char* qRPGBaseObject::GetStrParam(int _iParam) {
  if (!LW_VERIFY(_iParam >= 0 && _iParam < STR_PARAM_CNT, LT_CRIT, kStrParamRangeText)) return nullptr;
  return m_asStrParams[_iParam].c_str();
}

void qRPGBaseObject::RecalcAll() { RecalcAllParams(false); }

bool qRPGBaseObject::GetParamIndex(const char*, int, int*, int*) { return false; }

// The recalculating state lets a hero's parameters without a formula take parent bonuses too,
// which RecalcAddonSkill otherwise leaves out. It must be switched off again after the loop.
void qRPGBaseObject::RecalcAllParams(bool _bForce) {
  SetRecalculating(true);
  for (int i = 0; i < m_iParamsCount; ++i) RecalcParam(i, _bForce);
  SetRecalculating(false);
}

void qRPGBaseObject::RecalcParam(int _iParamNum, bool _bForce) {
  if (!CheckParamNum(_iParamNum)) return;
  int old = m_aiSkillValues[_iParamNum];
  int add = RecalcAddonSkill(_iParamNum);
  int v = WrapAdd(m_aiParams[_iParamNum], add);
  // The cap applies only when something was added: base 190 plus 30 gives 200, while base 250 with
  // no addition stays 250.
  if (IsCappedParam(_iParamNum) && add >= 1 && v >= 201) v = 200;
  bool bList = IsListParam(_iParamNum);
  // A changed value is always announced. An unchanged one is announced in a forced pass if it is
  // no list, and in an ordinary pass if it is a list.
  if (v != old || (_bForce && !bList) || (!_bForce && bList)) {
    m_aiSkillValues[_iParamNum] = v;
    OnSkillChanged(_iParamNum, old, v);
  }
}

bool qRPGBaseObject::IsCappedParam(int _iParamNum) {
  // Covers numbers 0 to 11 and 22 to 32 of a hero; RecalcParam has already refused negative
  // numbers.
  return GetType() == TYPE_HERO && (_iParamNum < 12 || (_iParamNum >= 22 && _iParamNum <= 32));
}

// Makes the next calculation look the functions up again, including those whose failed look-up had
// left -1. The numbers are static, so this affects the objects of all frameworks.
void qRPGBaseObject::ResetFormulaCache() {
  ms_iHeroFormula = 0;
  ms_iWeaponFormula = 0;
  ms_iArmorFormula = 0;
}

// Yields the amount to add to the base value, without storing it. For a hero it also updates the
// parent bonus flag, so even the test in AddParam can have that effect.
int qRPGBaseObject::RecalcAddonSkill(int _iParamNum) {
  if (!CheckParamNum(_iParamNum)) return 0;
  const bool bAddon = IsAddonParam(_iParamNum);
  const int type = GetType();
  if (!bAddon && !(type == TYPE_HERO && m_bRecalculating)) return 0;
  if (!m_pOwnerFW) return 0;
  // Looked up once for all objects; a number still 0 is asked again (a failed
  // look-up gives -1, which stays).
  if (ms_iHeroFormula == 0) ms_iHeroFormula = m_pOwnerFW->FindScriptFunction(FORMULA_HERO);
  if (ms_iWeaponFormula == 0) ms_iWeaponFormula = m_pOwnerFW->FindScriptFunction(FORMULA_WEAPON);
  if (ms_iArmorFormula == 0) ms_iArmorFormula = m_pOwnerFW->FindScriptFunction(FORMULA_ARMOR);
  int formula;
  if (type == TYPE_HERO)
    formula = ms_iHeroFormula;
  else if (type == TYPE_WEAPON)
    formula = ms_iWeaponFormula;
  else if (type == TYPE_ARMOR)
    formula = ms_iArmorFormula;
  else
    return 0;
  // For a hero this also leaves out the parents' bonuses, since they are summed further down.
  if (formula == -1) return 0;
  int add = 0;
  if (type == TYPE_HERO) {
    if (bAddon) add = m_pOwnerFW->CallScriptFunction(formula, "%d%d", GetId(), _iParamNum);
    int bonus = 0;
    for (iref<qInventoryItemIface>& pParent : m_apParentObj) {
      if (pParent.get() && UsesParentBonus(pParent.get()))
        bonus = WrapAdd(bonus, pParent->GetSkillValue(_iParamNum));
    }
    add = WrapAdd(add, bonus);
    // The flag follows the sum, not the number of parents: bonuses of 3 and -3 cancel and clear
    // it.
    SetParentBonusFlag(_iParamNum, bonus != 0);
  } else if (bAddon) {
    // Only the parent in slot 0 is handed to the formula, with -1 standing for an empty slot.
    int parentId = m_apParentObj[0].get() ? m_apParentObj[0]->GetId() : -1;
    add = m_pOwnerFW->CallScriptFunction(formula, "%d%d%d", GetId(), parentId, _iParamNum);
  }
  return add;
}

// Moves a bonus of 10 points from the old parameter to the new one. It is part of the base values,
// so naming the same parameter twice must not add it again. A negative number selects none.
void qRPGBaseObject::SetBonusParam(int _iParam) {
  if (_iParam == m_iBonusParam) return;
  if (m_iBonusParam >= 0) AddParam(m_iBonusParam, -10);
  m_iBonusParam = _iParam;
  if (_iParam >= 0) AddParam(_iParam, 10);
  MarkChanged();
}

// For a hero the stored number counts only while its current value is not zero. Otherwise the
// first of parameters 22 to 31 with a positive value is taken, and failing that the stored number
// is returned as it is.
int qRPGBaseObject::GetBonusParam() {
  if (GetType() != TYPE_HERO) return m_iBonusParam;
  if (m_iBonusParam >= 0 && m_iBonusParam < m_iParamsCount && GetSkillValue(m_iBonusParam) != 0)
    return m_iBonusParam;
  for (int i = 22; i <= 31 && i < m_iParamsCount; ++i) {
    if (GetSkillValue(i) > 0) return i;
  }
  return m_iBonusParam;
}

// Reading clears the flag, so a second caller would not see the same change.
bool qRPGBaseObject::PopChanged() {
  bool r = m_bChanged;
  m_bChanged = false;
  return r;
}

bool qRPGBaseObject::PopViewChanged() {
  bool r = m_bViewChanged;
  m_bViewChanged = false;
  return r;
}

// Takes the lowest free slot, which matters because slot 0 feeds the weapon and armor formulas.
// When all slots are taken, it reports this and links nothing.
void qRPGBaseObject::AddParent(qInventoryItemIface* _pParentObj) {
  if (!LW_VERIFY(_pParentObj, LT_ERR, "_pParentObj")) return;
  int empty = -1;
  for (int i = 0; i < MAX_PARENT_CNT; ++i) {
    LW_VERIFY(m_apParentObj[i].get() != _pParentObj, LT_ERR, "m_apParentObj[ i ] != _pParentObj");
    if (!m_apParentObj[i].get() && empty < 0) empty = i;
  }
  if (!LW_VERIFY(empty >= 0, LT_CRIT, "EmptyParent >= 0")) return;
  m_apParentObj[empty].Set(_pParentObj);
  _pParentObj->AddChild(this);
  // Runs after both sides are linked, so the new parent already counts.
  RecalcAll();
}

// Empties the slot without moving the others up, so a gap may stay until AddParent fills it. An
// unknown parent is reported and not called.
void qRPGBaseObject::RemoveParent(qInventoryItemIface* _pParentObj, bool _bNoRecalc) {
  if (!LW_VERIFY(_pParentObj, LT_ERR, "_pParentObj")) return;
  bool ret = false;
  for (iref<qInventoryItemIface>& p : m_apParentObj) {
    if (p.get() == _pParentObj) {
      p.Release();
      _pParentObj->RemoveChild(this);
      ret = true;
      break;
    }
  }
  LW_VERIFY(ret, LT_ERR, "ret");
  if (!_bNoRecalc) RecalcAll();
}

qInventoryItemIface* qRPGBaseObject::GetParent(int _iSlot) {
  if (!LW_VERIFY(_iSlot >= 0 && _iSlot < MAX_PARENT_CNT, LT_CRIT, "_iSlot >= 0 && _iSlot < MAX_PARENT_CNT"))
    return nullptr;
  return m_apParentObj[_iSlot].get();
}

// Only the hero base keeps children.
void qRPGBaseObject::AddChild(qInventoryItemIface*) { LW_REPORT(LT_CRIT, "0"); }

int qRPGBaseObject::RemoveChild(qInventoryItemIface*) {
  LW_REPORT(LT_CRIT, "0");
  return 0;
}

void qRPGBaseObject::FormatInfoParam(const char*, int, std::string&, int) { LW_REPORT(LT_CRIT, "0"); }

// The order matters: the arrays are cleared first, then marked, and only then used by the forced
// pass. Marks made before the clearing would be lost.
void qRPGBaseObject::Reset() {
  InitParamFlagArrays();
  SetupParamFlags();
  RecalcAllParams(true);
}

int qRPGBaseObject::ApplyDamage(int) {
  LW_REPORT(LT_CRIT, "0");
  return 0;
}

void qRPGBaseObject::AddListEntry(int) {}

bool qRPGBaseObject::ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                                        qRPGFrameWorkIface*) {
  return ParseItemKind(_sKey, _iCount, _asValues);
}

bool qRPGBaseObject::ParseIntCommand(const char* _sKey, int _iCount, const int* _aiValues) {
  // The second parser is tried only when the first does not take the command.
  return ParseItemParam(_sKey, _iCount, _aiValues) || ParseVidCommand(_sKey, _iCount, _aiValues);
}

// Unlike CheckParamNum, the flag queries answer false without a report for a number out of range
// or while no arrays are bound.
bool qRPGBaseObject::IsListParam(int _iParamNum) {
  return m_pListFlags && _iParamNum >= 0 && _iParamNum < m_iParamsCount && m_pListFlags[_iParamNum];
}

bool qRPGBaseObject::IsAddonParam(int _iParamNum) const {
  return m_pAddonFlags && _iParamNum >= 0 && _iParamNum < m_iParamsCount && m_pAddonFlags[_iParamNum];
}

bool qRPGBaseObject::IsRecalcAllParam(int _iParamNum) const {
  return m_pRecalcAllFlags && _iParamNum >= 0 && _iParamNum < m_iParamsCount && m_pRecalcAllFlags[_iParamNum];
}

void qRPGBaseObject::MarkAddonParam(int _iParamNum) {
  if (CheckParamNum(_iParamNum) && m_pAddonFlags) m_pAddonFlags[_iParamNum] = 1;
}

void qRPGBaseObject::MarkRecalcAllParam(int _iParamNum) {
  if (CheckParamNum(_iParamNum) && m_pRecalcAllFlags) m_pRecalcAllFlags[_iParamNum] = 1;
}

void qRPGBaseObject::MarkListParam(int _iParamNum) {
  if (CheckParamNum(_iParamNum) && m_pListFlags) m_pListFlags[_iParamNum] = 1;
}

// The first arrays bound stay in use; a later call only clears those and ignores the ones passed.
// Each array given must hold at least m_iParamsCount bytes, and the destructor does not free them.
void qRPGBaseObject::BindParamFlagArrays(uint8_t* _pAddon, uint8_t* _pRecalcAll, uint8_t* _pList) {
  if (!m_pAddonFlags) {
    m_pAddonFlags = _pAddon;
    m_pRecalcAllFlags = _pRecalcAll;
    m_pListFlags = _pList;
  }
  const size_t n = static_cast<size_t>(m_iParamsCount);
  if (m_pAddonFlags) std::memset(m_pAddonFlags, 0, n);
  if (m_pRecalcAllFlags) std::memset(m_pRecalcAllFlags, 0, n);
  if (m_pListFlags) std::memset(m_pListFlags, 0, n);
}

bool qRPGBaseObject::CheckSkillNum(int) {
  LW_REPORT(LT_CRIT, "0");
  return false;
}

bool qRPGBaseObject::UsesParentBonus(qInventoryItemIface*) { return false; }

bool qRPGBaseObject::Save(std::string&) {
  LW_REPORT(LT_CRIT, "0");
  return true;
}

bool qRPGBaseObject::IsInstantUse() {
  // The count is tested first because GetSkillValue would report an error for an object with too
  // few parameters.
  if (GetType() == TYPE_EQUIP && m_iParamsCount > 6 && GetSkillValue(6) != 0) return true;
  return GetAddMoney() != 0;
}

qInventoryItemIface* qRPGBaseObject::CreateClone() {
  if (!LW_VERIFY(m_pOwnerFW, LT_CRIT, "m_pOwnerFW")) return nullptr;
  return m_pOwnerFW->CloneObject(this);
}

void qRPGBaseObject::SetName(const char* _sName, bool _bRegister) {
  // Only base objects are found by name; clones are never registered.
  if (IsBaseObject() && _bRegister && m_pOwnerFW) m_pOwnerFW->RegisterName(_sName, this);
  m_sName.Assign(_sName);
}

// Copies base values, not current ones, and lets this object work out its own additions. A
// differing type is reported but does not stop the copy.
void qRPGBaseObject::CopyFrom(qInventoryItemIface* _pBaseObj) {
  if (!LW_VERIFY(_pBaseObj && _pBaseObj != this, LT_CRIT, "_BaseObj && _BaseObj != this")) return;
  LW_VERIFY(_pBaseObj->GetType() == GetType(), LT_CRIT, "_BaseObj->GetType() == this->GetType()");
  m_sName.Assign(_pBaseObj->GetName());
  CopyGroundItemFrom(cast_to<qGroundItem>(_pBaseObj));
  // Without this, each SetParam would start a calculation on a half-copied set of values.
  m_bCopying = true;
  for (int i = 0; i < m_iParamsCount; ++i) SetParam(i, _pBaseObj->GetParam(i));
  m_bCopying = false;
  RecalcAll();
  for (int i = 0; i < STR_PARAM_CNT; ++i) SetStrParam(i, _pBaseObj->GetStrParam(i));
  MarkChanged();
}

int qRPGBaseObject::GetCarryLimit() { return GetSkillValue(4); }

// RecalcParam calls this after storing the value, so GetSkillValue already gives the new one here.
void qRPGBaseObject::OnSkillChanged(int, int, int) { MarkChanged(); }

void qRPGBaseObject::SetParentBonusFlag(int, bool) { LW_REPORT(LT_CRIT, "0"); }

int qRPGBaseObject::AddToCustInv(qInventoryItemIface*) {
  LW_REPORT(LT_ERR, "0");
  return 0;
}

qInventoryIface* qRPGBaseObject::GetCustInv() {
  LW_REPORT(LT_ERR, "0");
  return nullptr;
}

}  // namespace lw

#include "lorewright/rpg/rpg_object_factory.h"

namespace lw {

// A plain object ("Objects") has no parameters.
LW_REGISTER_RPG_OBJECT_TYPE(TYPE_OBJECT, [](int _iType, qRPGFrameWork*) -> qRPGBaseObject* {
  return new qRPGBaseObject(_iType, 0);
})

}  // namespace lw
