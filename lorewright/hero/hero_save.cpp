// The hero's keys beyond those of the hero base, the item entry of an
// inventory line, and the saved hero.
//
// An inventory line "Inv:INV_MAIN=Clip[50]<0,0> Pistol" lists items by name,
// each optionally followed, in any order, by [pieces], <column,row> of a cell
// inventory, (seed) of an implant and {state}: the condition of armour or the
// hit points of a drone.
#include <cstdio>
#include <cstring>
#include <string>

#include "lorewright/hero/hero.h"
#include "lorewright/iniparser/ini_parser.h"
#include "lorewright/inventory/inventory_3d.h"
#include "lorewright/items/armor.h"
#include "lorewright/items/equip.h"
#include "lorewright/items/implant.h"
#include "lorewright/rpg/rpg_framework_iface.h"
#include "lorewright/utils/assert.h"

namespace lw {

namespace {

constexpr const char* kInvKey = "Inv";
constexpr const char* kSexKey = "Sex";
constexpr const char* kFemale = "Female";
constexpr const char* kMale = "Male";

// The text between the first _cOpen and the first _cClose after it. Returns
// 0 when the part is absent, 1 when it was found, -1 when it is opened but
// never closed.
int FindPart(const std::string& _sText, char _cOpen, char _cClose, std::string* _pInner) {
  const size_t o = _sText.find(_cOpen);
  if (o == std::string::npos) return 0;
  const size_t c = _sText.find(_cClose, o + 1);
  if (c == std::string::npos) return -1;
  *_pInner = _sText.substr(o + 1, c - o - 1);
  return 1;
}

// A whole decimal number (blanks before it, a sign); false for anything else.
bool ReadNumber(const std::string& _sText, int* _piValue) {
  size_t i = _sText.find_first_not_of(" \t");
  if (i == std::string::npos) return false;
  if (_sText[i] == '+' || _sText[i] == '-') ++i;
  if (i >= _sText.size()) return false;
  for (size_t k = i; k < _sText.size(); ++k) {
    if (_sText[k] < '0' || _sText[k] > '9') return false;
  }
  *_piValue = TextToInt(_sText.c_str());
  return true;
}

}  // namespace

bool ParseItemSpec(const char* _sText, qItemSpec* _pSpec) {
  if (!_pSpec) return false;
  *_pSpec = qItemSpec();
  if (!_sText) return false;
  const std::string text = _sText;
  _pSpec->m_sName = text.substr(0, text.find_first_of("[<({"));
  bool bGood = !_pSpec->m_sName.empty();
  std::string inner;
  int found = FindPart(text, '[', ']', &inner);
  if (found == 1 && !inner.empty()) bGood &= ReadNumber(inner, &_pSpec->m_iPieces);
  bGood &= found >= 0;
  found = FindPart(text, '<', '>', &inner);
  if (found == 1 && !inner.empty()) {
    // The column ends at the comma; without one the item has no cell.
    const size_t comma = inner.find(',');
    int x = -1, y = -1;
    if (comma != std::string::npos && ReadNumber(inner.substr(0, comma), &x) &&
        ReadNumber(inner.substr(comma + 1), &y)) {
      _pSpec->m_iX = x;
      _pSpec->m_iY = y;
    } else {
      bGood = false;
    }
  }
  bGood &= found >= 0;
  found = FindPart(text, '(', ')', &inner);
  if (found == 1 && !inner.empty()) {
    int seed = 0;
    if (ReadNumber(inner, &seed))
      _pSpec->m_uSeed = ParseSeed(inner.c_str());
    else
      bGood = false;
  }
  bGood &= found >= 0;
  // Empty braces give the state 0.
  found = FindPart(text, '{', '}', &inner);
  if (found == 1) {
    if (inner.empty())
      _pSpec->m_iState = 0;
    else
      bGood &= ReadNumber(inner, &_pSpec->m_iState);
  }
  bGood &= found >= 0;
  return bGood;
}

namespace {

// A clone of the object a hero's line names, or none. A hero is never carried:
// a hero holding copies of itself would copy them all again with each new
// copy, so every name on a line would double the objects made.
qRPGBaseObject* CloneCarried(qRPGFrameWorkIface* _pFW, const char* _sName, const char* _sHero) {
  qRPGBaseObject* pBase = _pFW->FindObject(_sName, false);
  if (pBase && pBase->GetType() == TYPE_HERO) {
    LogPrint(LT_INPTERR, "Hero %s cannot be carried by hero %s", _sName, _sHero ? _sHero : "");
    return nullptr;
  }
  return _pFW->CloneByName(_sName, true);
}

void AppendFormat(std::string& _Out, const char* _sFormat, int _iValue) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), _sFormat, _iValue);
  _Out += buf;
}

}  // namespace

bool qRPGHero::ParseStringCommand(const char* _sKey, int _iCount, const char* const* _asValues,
                                  qRPGFrameWorkIface* _pFW) {
  if (qRPGHeroBase::ParseStringCommand(_sKey, _iCount, _asValues, _pFW)) return true;
  if (!_sKey) return false;
  const int n = _asValues ? _iCount : 0;
  qRPGFrameWorkIface* pFW = m_pOwnerFW ? m_pOwnerFW : _pFW;
  const bool bStandFirm = !std::strcmp(_sKey, "StandFirmInv");
  if (bStandFirm || !std::strcmp(_sKey, "DeathMatchInv")) {
    qInventory& list = bStandFirm ? m_StandFirmInv : m_DeathMatchInv;
    for (int i = 0; i < n; ++i) {
      qRPGBaseObject* pClone = pFW ? CloneCarried(pFW, _asValues[i], GetName()) : nullptr;
      if (pClone) list.AddItemDefault(pClone, nullptr);
    }
    return true;
  }
  if (!std::strncmp(_sKey, kInvKey, std::strlen(kInvKey))) {
    // "Inv", a separator, then the inventory's name.
    const size_t len = std::strlen(_sKey);
    const int inv = len > std::strlen(kInvKey) && m_pInvServer
                        ? m_pInvServer->GetInvIndexByName(_sKey + std::strlen(kInvKey) + 1)
                        : -1;
    for (int i = 0; i < n; ++i) ReadInvItem(_asValues[i], inv);
    return true;
  }
  if (!std::strcmp(_sKey, kSexKey)) {
    SetParam(PARAM_SEX, n >= 1 && !std::strcmp(_asValues[0], kFemale) ? 1 : 0);
    return true;
  }
  if (!std::strcmp(_sKey, "CurWeapon")) {
    const int inv = n >= 1 && m_pInvServer ? m_pInvServer->GetInvIndexByName(_asValues[0]) : -1;
    if (inv >= 0) SelectBestWeapon(inv);
    return true;
  }
  return false;
}

void qRPGHero::ReadInvItem(const char* _sSpec, int _iInv) {
  if (!_sSpec) return;
  qItemSpec spec;
  // A part that cannot be read keeps its default; the item is still given.
  if (!ParseItemSpec(_sSpec, &spec))
    LogPrint(LT_INPTERR, "Bad item entry %s for hero %s", _sSpec, GetName() ? GetName() : "");
  qRPGFrameWorkIface* pFW = m_pOwnerFW ? m_pOwnerFW : m_pRPGFrameWork;
  if (!pFW) return;
  // A new implant rolls its skills from the seed saved with it.
  g_iSrandVal = static_cast<int32_t>(spec.m_uSeed);
  qRPGBaseObject* pObj = CloneCarried(pFW, spec.m_sName.c_str(), GetName());
  g_iSrandVal = 0;
  if (!pObj) return;
  LW_VERIFY(!spec.m_uSeed || pObj->GetType() == TYPE_IMPLANT, LT_ERR, "!SrandVal || obj->GetType() == TYPE_IMPLANT");
  if (spec.m_iPieces > 0) pObj->SetNumInCell(spec.m_iPieces);
  if (spec.m_iState != -1) {
    if (pObj->GetType() == TYPE_ARMOR) pObj->SetParam(qRPGArmor::RPGARMOR_HP, spec.m_iState);
    if (pObj->GetType() == TYPE_EQUIP) pObj->SetParam(qRPGEquip::PARAM_DRONE_HP, spec.m_iState);
  }
  int result;
  qInventory3D* pCells = dynamic_cast<qInventory3D*>(GetInv(_iInv));
  if (pCells) {
    if (spec.m_iX >= 0 && spec.m_iY >= 0)
      result = pCells->AddItemAt(pObj, spec.m_iX, spec.m_iY);
    else
      result = pCells->AddItemPlaced(pObj, nullptr);
  } else {
    result = AddItem(pObj);
  }
  if (!(result & ITEM_ADDEDFULL)) LogPrint(LT_WARN, "Object %s was not put to hero %s!", _sSpec, GetName());
}

bool qRPGHero::Save(std::string& _Out) {
  qRPGFrameWorkIface* pFW = m_pOwnerFW ? m_pOwnerFW : m_pRPGFrameWork;
  _Out += pFW ? pFW->GetTypeName(GetType()) : "Character";
  _Out += "=";
  _Out += GetName() ? GetName() : "";
  _Out += "\r\n";
  qRPGHeroBase::Save(_Out);
  _Out += kSexKey;
  _Out += "=";
  _Out += GetParam(PARAM_SEX) == 1 ? kFemale : kMale;
  _Out += "\r\n";
  char line[64];
  std::snprintf(line, sizeof(line), "Srand=%u\r\n", GetSrand(true));
  _Out += line;
  for (int i : INV_COPY_ORDER) {
    qInventory* pInv = m_apInv[i];
    if (!pInv || pInv->GetItemsCnt() == 0) continue;
    qInventory3D* pCells = dynamic_cast<qInventory3D*>(pInv);
    _Out += kInvKey;
    _Out += ":";
    _Out += pInv->GetName();
    _Out += "=";
    for (int k = 0; k < pInv->GetItemsCnt(); ++k) {
      qInventoryItem* pItem = pInv->GetItem(k);
      qRPGBaseObject* pObj = ToRPGObject(pItem);
      if (!pObj) continue;
      if (k > 0) _Out += " ";
      _Out += pObj->GetName() ? pObj->GetName() : "";
      // The count is left out only when reading the line back gives it: a
      // new copy starts with its template's count, which is below MaxBay
      // when MaxInv is smaller or was read after MaxBay.
      qRPGBaseObject* pBase = pFW ? pFW->FindObject(pObj->GetName(), false) : nullptr;
      const int count = pObj->GetNumInCell();
      if (count != pObj->GetMaxBay() || (pBase && count != pBase->GetNumInCell()))
        AppendFormat(_Out, "[%d]", count);
      int x = 0, y = 0;
      if (pCells && pCells->FindItemCell(pItem, &x, &y)) {
        char cell[32];
        std::snprintf(cell, sizeof(cell), "<%d,%d>", x, y);
        _Out += cell;
      }
      if (pObj->GetType() == TYPE_IMPLANT) {
        const uint32_t seed = qRPGHeroBase::From(pObj) ? qRPGHeroBase::From(pObj)->GetSrand(false) : 0;
        if (seed != 0) AppendFormat(_Out, "(%d)", static_cast<int>(seed));
      }
      if (pObj->GetType() == TYPE_ARMOR && pObj->GetParam(qRPGArmor::RPGARMOR_HP) != RPG_BASE_HP)
        AppendFormat(_Out, "{%d}", pObj->GetParam(qRPGArmor::RPGARMOR_HP));
      if (pObj->GetType() == TYPE_EQUIP && pObj->GetParam(qRPGEquip::PARAM_DRONE_HP) != RPG_BASE_HP)
        AppendFormat(_Out, "{%d}", pObj->GetParam(qRPGEquip::PARAM_DRONE_HP));
    }
    _Out += "\r\n";
  }
  if (m_iCurWeapon >= 0 && m_apInv[m_iCurWeapon]) {
    _Out += "CurWeapon=";
    _Out += m_apInv[m_iCurWeapon]->GetName();
    _Out += "\r\n";
  }
  return true;
}

}  // namespace lw
