#include "lorewright/inventory/inventory_item.h"

#include <climits>
#include <cstring>

#include "lorewright/inventory/inventory.h"
#include "lorewright/rpg/item_taker.h"
#include "lorewright/rpg/rpg_types.h"
#include "lorewright/utils/assert.h"
#include "lorewright/utils/random.h"

namespace lw {

bool qInventoryItem::ms_bAddNumToBase = false;
bool qInventoryItem::ms_bStackPricing = false;

const char* const qInventoryItem::ITEM_GAMEOBJ_NAMES[ITEM_GAMEOBJ_CNT] = {
    "",
    "ITEM_FLASH",
    "ITEM_DRONE",
    "ITEM_DRONE2",
    "ITEM_NIGHTVISION",
    "ITEM_INVULNERABLE",
    "ITEM_GRENADE",
    "ITEM_RADAR",
    "ITEM_TANKSHELL",
    "ITEM_MEDKIT",
    "ITEM_DYNAMITE",
    "ITEM_BACKPACK",
};

qInventoryItem::qInventoryItem(int _iType) : m_RefObject(this), m_iType(_iType) {}

qInventoryItem::~qInventoryItem() {
  // Every iref aimed at the item is null before any of the item goes.
  m_RefObject.ReleaseAll();
  // An item destroyed while an inventory holds it leaves that inventory, so
  // that the inventory never keeps a pointer to it. Nobody is told: the rest
  // of the object is already gone.
  if (auto* pInv = dynamic_cast<qInventory*>(m_pInventory)) {
    const int iIndex = pInv->GetItemNum(this);
    if (iIndex >= 0) pInv->ExtractItem(iIndex);
  }
}

void* qInventoryItem::CastTo(int _iId) {
  LW_ANSWER(qInventoryItemIface);
  LW_ANSWER(qInventoryItem);
  return m_RefObject.CastTo(_iId);
}

int qInventoryItem::GetBaseId() {
  if (!m_bClone) return GetId();
  if (qInventoryItem* pBase = m_pBaseObject.get()) return pBase->GetBaseId();
  // The template was destroyed before this clone: the clone stands for itself.
  LW_REPORT(LT_ERR, "m_pBaseObject");
  return GetId();
}

bool qInventoryItem::ParseItemParam(const char* _sKey, int _iCount, const int* _aiValues) {
  if (!_sKey || _iCount < 1) return false;
  const int v = _aiValues[0];
  if (!std::strcmp(_sKey, "Add_level")) {
    m_iLevel = v;
  } else if (!std::strcmp(_sKey, "Add_level_rand")) {
    m_iLevelRand = v;
  } else if (!std::strcmp(_sKey, "AddMoney")) {
    m_iCost = -v;
  } else if (!std::strcmp(_sKey, "Cost")) {
    m_iCost = v;
  } else if (!std::strcmp(_sKey, "Size")) {
    // A missing height keeps the one the item has.
    SetSizeInCells(v, _iCount >= 2 ? _aiValues[1] : m_iSizeH);
  } else if (!std::strcmp(_sKey, "MaxInv")) {
    SetMaxInv(v);
  } else if (!std::strcmp(_sKey, "MaxBay")) {
    SetMaxBay(v);
  } else if (!std::strcmp(_sKey, "MaxShop")) {
    m_iMaxShop = v;
  } else if (!std::strcmp(_sKey, "ShopNum")) {
    SetShopNum(v, _iCount >= 2 ? _aiValues[1] : 0);
  } else {
    return false;
  }
  return true;
}

bool qInventoryItem::ParseItemKind(const char* _sKey, int _iCount, const char* const* _asValues) {
  if (!_sKey || std::strcmp(_sKey, "GameObj") != 0 || _iCount != 1) return false;
  m_iGameObj = 0;
  const char* sName = _asValues[0] ? _asValues[0] : "";
  bool bFound = false;
  for (int i = 1; i < ITEM_GAMEOBJ_CNT; ++i) {
    if (!std::strcmp(sName, ITEM_GAMEOBJ_NAMES[i])) {
      m_iGameObj = i;
      bFound = true;
      break;
    }
  }
  if (!bFound) LW_REPORT(LT_INPTERR, "0");
  return true;
}

void qInventoryItem::SetSizeInCells(int _iW, int _iH) {
  m_iSizeW = _iW;
  m_iSizeH = _iH;
}

void qInventoryItem::SetMaxInv(int _iMaxInv) {
  LW_VERIFY(!m_pInventory, LT_ERR, "!m_pInventory");
  m_iMaxInv = _iMaxInv;
}

void qInventoryItem::SetMaxBay(int _iMaxBay) {
  LW_VERIFY(!m_pInventory, LT_ERR, "!m_pInventory");
  // Prices are for MaxBay pieces; 0 or less would divide by zero (or flip the
  // price), so such a value from the data counts as 1.
  if (_iMaxBay <= 0) {
    LogPrint(LT_INPTERR, "MaxBay=%d is not above 0, 1 is taken", _iMaxBay);
    _iMaxBay = 1;
  }
  m_iMaxBay = _iMaxBay;
  m_iNumInCell = m_iMaxBay < m_iMaxInv ? m_iMaxBay : m_iMaxInv;
}

void qInventoryItem::SetShopNum(int _iFirst, int _iSecond) {
  m_iShopNum1 = _iFirst;
  m_iShopNum2 = _iSecond;
}

void qInventoryItem::SetBaseItem(qInventoryItem* _pBaseItem) {
  // Only a fresh object, or a clone being made again, may become a clone.
  if (!m_bJustCreated && IsBaseObject() && !(GetClone() & CT_CLONE))
    LW_REPORT(LT_ERR, "m_bJustCreated || !IsBaseObject() || GetClone()&CT_CLONE");
  if (!_pBaseItem) return;
  // An item that were its own base would loop in GetBaseId.
  if (!LW_VERIFY(_pBaseItem != this, LT_CRIT, "_pBaseItem != this")) return;
  m_bJustCreated = false;
  m_iCost = _pBaseItem->m_iCost;
  m_iSizeW = _pBaseItem->m_iSizeW;
  m_iSizeH = _pBaseItem->m_iSizeH;
  m_iNumInCell = _pBaseItem->m_iNumInCell;
  m_iMaxInv = _pBaseItem->m_iMaxInv;
  m_iMaxBay = _pBaseItem->m_iMaxBay;
  // Rolls the base's random level once, so every clone gets the same level.
  m_iLevel = _pBaseItem->GetLevel();
  m_iGameObj = _pBaseItem->m_iGameObj;
  qInventoryItem* pBase = _pBaseItem->m_pBaseObject.get();
  m_pBaseObject.Set(pBase ? pBase : _pBaseItem);
  m_bClone = true;
}

int qInventoryItem::GetLevel() {
  if (m_iLevelRand != 0 && m_iLevelRand > m_iLevel) {
    long long span = static_cast<long long>(m_iLevelRand) - m_iLevel;
    m_iLevel += RandomCrt(span > 2147483647LL ? 2147483647 : static_cast<int>(span));
  }
  m_iLevelRand = 0;
  return m_iLevel;
}

int qInventoryItem::AddNumInCell(int _iAdd) {
  if (IsBaseObject() && !ms_bAddNumToBase) LW_REPORT(LT_ERR, "!this->IsBaseObject() || ms_bAddNumToBase");
  int excess = 0;
  m_iNumInCell += _iAdd;
  if (m_iNumInCell < 0) {
    excess = m_iNumInCell;
    m_iNumInCell = 0;
  } else if ((!m_pInventory || !m_pInventory->IsUnlimited()) && m_iNumInCell > m_iMaxInv) {
    excess = m_iNumInCell - m_iMaxInv;
    m_iNumInCell = m_iMaxInv;
  }
  if (m_pInventory) {
    if (GetType() == TYPE_AMMO)
      m_pInventory->SetAmmoChanged();
    else
      m_pInventory->SetChanged();
    if (m_iNumInCell == 0) m_pInventory->RemoveItem(this);
  }
  return excess;
}

void qInventoryItem::SetNumInCell(int _iNumInCell) {
  LW_VERIFY(_iNumInCell >= 0, LT_ERR, "_iNumInCell >= 0");
  m_iNumInCell = _iNumInCell;
}

int qInventoryItem::MergeStack(qInventoryItem* _pOther, bool _bPartial) {
  if (!_pOther || _pOther == this || GetBaseId() != _pOther->GetBaseId()) return 0;
  int n = _pOther->GetNumInCell();
  LW_VERIFY(n != 0, LT_ERR, "NumToAdd");
  int room = m_iMaxInv - m_iNumInCell;
  int result = 0;
  if (room < n && (!m_pInventory || !m_pInventory->IsUnlimited())) {
    if (room > 0 && _bPartial) {
      AddNumInCell(room);
      ms_bAddNumToBase = true;
      _pOther->AddNumInCell(-room);
      ms_bAddNumToBase = false;
      result = ITEM_MERGED | ITEM_ADDEDPART;
    }
  } else {
    AddNumInCell(n);
    _pOther->SetNumInCell(0);
    result = ITEM_ADDEDFULL | ITEM_MERGED;
  }
  if (result && m_pInventory) m_pInventory->SetChanged();
  return result;
}

void qInventoryItem::SetInventory(qInventoryIface* _pInventory) {
  m_pInventory = _pInventory;
  m_pInventory2D = cast_to<qInventory2DIface>(_pInventory);
}

void qInventoryItem::GetSizeInCells(int* _piW, int* _piH) {
  if (_piW) *_piW = m_iSizeW;
  if (_piH) *_piH = m_iSizeH;
}

void qInventoryItem::GetSizeInCellsIn(int* _piW, int* _piH, qInventoryIface* _pInv) {
  qInventory2DIface* pInv2D = _pInv ? cast_to<qInventory2DIface>(_pInv) : m_pInventory2D;
  if (pInv2D && pInv2D->IsWholeSlot())
    pInv2D->GetSizeInCells(_piW, _piH);
  else
    GetSizeInCells(_piW, _piH);
}

bool qInventoryItem::IsFreeAmmo() { return m_iCost == 0 && GetType() == TYPE_AMMO; }

qItemTaker* qInventoryItem::GetItemTaker() { return m_pInventory ? m_pInventory->GetItemTaker() : nullptr; }

int qInventoryItem::GetInventoryNum() { return m_pInventory ? m_pInventory->GetInvNum() : -1; }

int qInventoryItem::GetPriceCount() { return ms_bStackPricing ? m_iNumInCell : m_iMaxBay; }

int qInventoryItem::GetPrice() {
  // MaxBay is kept above 0 by SetMaxBay; the guard covers a value set any other way.
  int maxBay = m_iMaxBay > 0 ? m_iMaxBay : 1;
  // A large stack of a costly item is held at the ends of the range: a
  // wrapped price would change sign and pay the buyer.
  const long long price = static_cast<long long>(m_iCost) * GetPriceCount() / maxBay;
  if (price > INT_MAX) return INT_MAX;
  if (price < INT_MIN) return INT_MIN;
  return static_cast<int>(price);
}

int qInventoryItem::GetStackPrice() {
  ms_bStackPricing = true;
  int r = GetPrice();
  ms_bStackPricing = false;
  return r;
}

int qInventoryItem::GetStackSellPrice() {
  ms_bStackPricing = true;
  int r = GetSellPrice();
  ms_bStackPricing = false;
  return r;
}

int qInventoryItem::GetShopCount(int _iShopLevel) {
  long long n = static_cast<long long>(_iShopLevel) - GetLevel();
  if (n > m_iMaxShop) n = m_iMaxShop;
  if (n < 1) n = 1;
  return static_cast<int>(n);
}

bool qInventoryItem::SortsAfter(qInventoryItemIface* _pItem) {
  if (!LW_VERIFY(_pItem, LT_CRIT, "_pItem")) return false;
  return GetBaseId() > _pItem->GetBaseId();
}

bool qInventoryItem::CompareForTaker(qInventoryItemIface* _pItem, bool _bUseTaker) {
  if (!LW_VERIFY(_pItem, LT_CRIT, "_pItem")) return false;
  qItemTaker* pTaker = GetItemTaker();
  if (!pTaker) pTaker = _pItem->GetItemTaker();
  if (!LW_VERIFY(pTaker, LT_ERR, "hero")) return false;
  if (!_bUseTaker) return SortsAfter(_pItem);
  if (!pTaker->CanUse(this)) return false;
  if (!pTaker->CanUse(_pItem)) return true;
  return SortsAfter(_pItem);
}

}  // namespace lw
