/*
 * Holds an ordered list of item pointers that it does not own, and keeps each stored item's back
 * pointer in step with the list. AddItem asks CanAdd first, cuts ammunition down to its cap, tries
 * to merge into the stacks already listed, and stores what could not be merged. Removals go
 * through ExtractItem, after which RemoveItem and RemoveAt tell the taker. The change flags stay
 * raised until a Take call reads and clears them.
 */
#include "lorewright/inventory/inventory.h"

#include "lorewright/rpg/item_taker.h"
#include "lorewright/rpg/rpg_base_object.h"
#include "lorewright/rpg/rpg_types.h"
#include "lorewright/utils/assert.h"

namespace lw {

qInventory::qInventory(int _iInvNum) : m_iInvNum(_iInvNum) {}

qInventory::~qInventory() {
  // The items stay where they are owned; they only stop pointing here.
  for (qInventoryItem* pItem : m_apItems) {
    // An item whose back pointer already names another inventory is left alone.
    if (pItem && pItem->GetInventory() == static_cast<qInventoryIface*>(this)) pItem->SetInventory(nullptr);
  }
}

void* qInventory::CastTo(int _iId) {
  LW_ANSWER(qInventoryIface);
  LW_ANSWER(qInventory);
  // The one class that answers an unknown id quietly.
  return nullptr;
}

void qInventory::Destroy() { delete this; }

// The filter is consulted in CanAdd, so items already listed stay even if they no longer match.
void qInventory::SetFilter(int _iType, int _iKind, bool _bLimitAmmo) {
  m_iTypeFilter = _iType;
  m_iKindFilter = _iKind;
  m_bLimitAmmo = _bLimitAmmo;
}

int qInventory::GetCarryLimitOf(qInventoryItemIface* _pItem) {
  qRPGBaseObject* pObj = ToRPGObject(_pItem);
  return pObj ? pObj->GetCarryLimit() : 0;
}

int qInventory::CanAdd(qInventoryItemIface* _pItem, bool) {
  if (!LW_VERIFY(_pItem, LT_CRIT, "_pItem")) return ITEM_ADDEDNOT;
  bool bAccepted = true;
  if (m_iKindFilter != INV_ANY_KIND) bAccepted = _pItem->GetItemKind() == m_iKindFilter;
  if (m_iTypeFilter != INV_ANY_TYPE) bAccepted = bAccepted && _pItem->GetType() == m_iTypeFilter;
  if (!bAccepted) return ITEM_ADDEDNOT;
  if (m_bLimitAmmo && _pItem->GetType() == TYPE_AMMO) {
    const int iHave = CountById(_pItem->GetBaseId());
    const int iMax = GetCarryLimitOf(_pItem);
    if (iMax != 0) {
      // With a cap of 200 and 180 pieces held, room is 20: a stack of 20 fits whole, a stack of 30
      // gives ITEM_ADDEDPART, and with 200 held nothing is accepted. A cap of 0 means no limit.
      const long long room = static_cast<long long>(iMax) - iHave;
      if (room <= 0) return ITEM_ADDEDNOT;
      if (room < _pItem->GetNumInCell()) return ITEM_ADDEDPART;
    }
  }
  return ITEM_ADDEDFULL;
}

int qInventory::AddItem(qInventoryItemIface* _pItem, bool _bMerge, bool _bCheckPlace, qInventoryItem** _ppNewItem) {
  // Only a null item ends the call here; a piece count of zero or less is reported and the call
  // goes on.
  if (!LW_VERIFY(_pItem && _pItem->GetNumInCell() > 0, LT_CRIT, "_pItem && _pItem->GetNumInCell() > 0") && !_pItem)
    return ITEM_ADDEDNOT;
  qInventoryItem* pItem = cast_to<qInventoryItem>(_pItem);
  if (!pItem) return ITEM_ADDEDNOT;
  const bool bPutBase = pItem->IsBaseObject();
  LW_VERIFY(!bPutBase || m_bCanPutBaseDebug, LT_CRIT, "!bPutBase || m_bCanPutBaseDebug");
  LW_VERIFY(GetItemNum(pItem) == -1, LT_ERR, "ItemWasAlreadyHere = ( GetItemNum( _pItem ) == -1 )");

  const int iOldCount = pItem->GetNumInCell();
  // A base object lends its pieces for the call only.
  auto restoreBase = [&] {
    if (bPutBase) pItem->SetNumInCell(iOldCount);
  };
  const int check = CanAdd(pItem, _bCheckPlace);
  // The piece count has not been touched yet, so this exit needs no restoreBase.
  if (check == ITEM_ADDEDNOT) return ITEM_ADDEDNOT;

  if (check & ITEM_ADDEDPART) {
    // Ammunition over its cap: only the pieces up to the cap are taken, the
    // rest is dropped from the item.
    const long long cnt = static_cast<long long>(GetCarryLimitOf(pItem)) - CountById(pItem->GetBaseId());
    if (!LW_VERIFY(cnt > 0 && cnt < pItem->GetNumInCell(), LT_ERR,
                   "CntToAdd > 0 && CntToAdd < _pItem->GetNumInCell()") &&
        cnt <= 0) {
      restoreBase();
      return ITEM_ADDEDNOT;
    }
    // With a cap of 200, 180 held and 30 offered, the item is cut to 20 before merging, so neither
    // the merge nor the storing below can go over the cap.
    if (cnt < pItem->GetNumInCell()) pItem->SetNumInCell(static_cast<int>(cnt));
  }

  int result = ITEM_ADDEDNOT;
  if (_bMerge) {
    for (size_t i = 0; i < m_apItems.size(); ++i) {
      // Each stack in list order is offered the pieces, and the result bits add up until one
      // reports ITEM_ADDEDFULL. An item merged whole is not put in the list, and OnItemPlaced is
      // not called for it.
      result |= m_apItems[i]->MergeStack(pItem, true);
      if (result & ITEM_ADDEDFULL) break;
    }
    // A partial result from an earlier stack no longer holds once the item has gone in whole.
    if (result & ITEM_ADDEDFULL) result &= ~ITEM_ADDEDPART;
  }

  if (!(result & ITEM_ADDEDFULL)) {
    qInventoryItem* pStored = pItem;
    if (bPutBase) {
      pStored = cast_to<qInventoryItem>(pItem->CreateClone());
      // The list does not own the clone, so the caller is expected to pass _ppNewItem and receive
      // it.
      LW_VERIFY(_ppNewItem, LT_CRIT, "_pNewItm");
      if (_ppNewItem) *_ppNewItem = pStored;
    }
    if (pStored) {
      // The back pointer and the list entry are both set before the taker is called, so it finds
      // the item already in place.
      pStored->SetInventory(this);
      m_apItems.push_back(pStored);
      result |= ITEM_ADDEDFULL;
      if (m_pTaker) m_pTaker->OnItemPlaced(pStored, this);
    }
  }
  if (result != ITEM_ADDEDNOT) m_bChanged = true;
  restoreBase();
  return result;
}

int qInventory::AddItemDefault(qInventoryItemIface* _pItem, qInventoryItem** _ppNewItem) {
  return AddItem(_pItem, m_bMergeOnAdd, true, _ppNewItem);
}

qInventoryItem* qInventory::ExtractItem(int _iIndex) {
  if (!LW_VERIFY(_iIndex >= 0 && _iIndex < GetItemsCnt(), LT_CRIT, "_iItemNum >= 0 && _iItemNum < m_apItems.size()"))
    return nullptr;
  qInventoryItem* pItem = m_apItems[static_cast<size_t>(_iIndex)];
  m_apItems.erase(m_apItems.begin() + _iIndex);
  if (pItem) pItem->SetInventory(nullptr);
  m_bChanged = true;
  return pItem;
}

qInventoryItem* qInventory::RemoveItem(qInventoryItem* _pItem) {
  if (!LW_VERIFY(_pItem, LT_ERR, "_pItem")) return nullptr;
  const int iIndex = GetItemNum(_pItem);
  if (iIndex < 0) return nullptr;
  qInventoryItem* pItem = ExtractItem(iIndex);
  // The taker is told after the item has left the list and lost its back pointer. The last
  // argument is false here and true in RemoveAt.
  if (pItem && m_pTaker) m_pTaker->OnItemRemoved(pItem, this, false);
  return pItem;
}

qInventoryItem* qInventory::RemoveAt(int _iIndex) {
  qInventoryItem* pItem = ExtractItem(_iIndex);
  if (pItem && m_pTaker) m_pTaker->OnItemRemoved(pItem, this, true);
  return pItem;
}

void qInventory::RemoveAll() {
  while (!m_apItems.empty()) {
    // Taking the last entry each time means no other entries have to move, and the taker hears of
    // the items in reverse order. The break keeps the loop from running on when an extraction
    // yields no item.
    if (!RemoveAt(GetItemsCnt() - 1)) break;
  }
}

qInventoryItem* qInventory::RemoveItemAt(int _iIndex) { return RemoveItem(GetItem(_iIndex)); }

qInventoryItem* qInventory::GetItem(int _iIndex) const {
  if (_iIndex < 0 || _iIndex >= GetItemsCnt()) return nullptr;
  return m_apItems[static_cast<size_t>(_iIndex)];
}

int qInventory::GetItemNum(const qInventoryItemIface* _pItem) const {
  for (size_t i = 0; i < m_apItems.size(); ++i) {
    // Items are compared by address, so another clone of the same base does not match.
    if (static_cast<const qInventoryItemIface*>(m_apItems[i]) == _pItem) return static_cast<int>(i);
  }
  return -1;
}

qInventoryItem* qInventory::FindFirst(int _iType, int _iKind) {
  m_iFindType = _iType;
  m_iFindKind = _iKind;
  // FindNext steps forward before it looks, so -1 makes it begin at index 0. The walk's state
  // lives in the inventory: a second FindFirst ends the first walk, and removing the item just
  // returned makes FindNext pass over the one that moves into its index.
  m_iFindPos = -1;
  return FindNext();
}

qInventoryItem* qInventory::FindNext() {
  // A finished walk stays at the end.
  if (m_iFindPos < GetItemsCnt()) ++m_iFindPos;
  for (; m_iFindPos < GetItemsCnt(); ++m_iFindPos) {
    qInventoryItem* pItem = m_apItems[static_cast<size_t>(m_iFindPos)];
    if (!LW_VERIFY(pItem, LT_ERR, "item")) continue;
    if (m_iFindType != INV_ANY_TYPE && pItem->GetType() != m_iFindType) continue;
    if (m_iFindKind != INV_ANY_KIND && pItem->GetItemKind() != m_iFindKind) continue;
    return pItem;
  }
  return nullptr;
}

qInventoryItem* qInventory::FindById(int _iId, int* _piPos, bool _bSmallest) {
  // A start of -1 searches from index 0 and a start of 2 from index 3. When nothing is found,
  // *_piPos keeps its value.
  const int iFrom = _piPos && *_piPos >= -1 ? *_piPos + 1 : 0;
  qInventoryItem* pFound = nullptr;
  int iFound = -1;
  for (int i = iFrom; i < GetItemsCnt(); ++i) {
    qInventoryItem* pItem = m_apItems[static_cast<size_t>(i)];
    if (!LW_VERIFY(pItem, LT_CRIT, "item")) continue;
    if (pItem->GetBaseId() != _iId) continue;
    if (!_bSmallest) {
      pFound = pItem;
      iFound = i;
      break;
    }
    // The strict comparison keeps the earlier item on a tie: with 30, 10 and 10 pieces, index 1 is
    // returned.
    if (!pFound || pItem->GetNumInCell() < pFound->GetNumInCell()) {
      pFound = pItem;
      iFound = i;
    }
  }
  if (pFound && _piPos) *_piPos = iFound;
  return pFound;
}

int qInventory::CountById(int _iId) {
  long long sum = 0;
  // FindById moves pos to each match, so the next search begins behind it and no item is counted
  // twice.
  int pos = -1;
  while (qInventoryItem* pItem = FindById(_iId, &pos, false)) sum += pItem->GetNumInCell();
  // The sum is built in 64 bits and held to the range of int, so very large stacks cannot wrap
  // around.
  if (sum > 2147483647LL) sum = 2147483647LL;
  if (sum < -2147483647LL - 1) sum = -2147483647LL - 1;
  return static_cast<int>(sum);
}

int qInventory::CanMergeWhole(qInventoryItemIface* _pItem) {
  if (!LW_VERIFY(_pItem, LT_CRIT, "_pItem")) return ITEM_ADDEDNOT;
  long long needed = _pItem->GetNumInCell();
  const int iId = _pItem->GetBaseId();
  for (qInventoryItem* pItem : m_apItems) {
    if (needed <= 0) break;
    if (!pItem || pItem->GetBaseId() != iId) continue;
    // For 50 pieces and stacks of 80 and 60 with a maximum of 100 each, needed falls to 30 and
    // then to -10, so the item fits. Nothing is moved, and neither the filter nor the ammunition
    // cap is looked at.
    needed -= static_cast<long long>(pItem->GetMaxInv()) - pItem->GetNumInCell();
  }
  return needed <= 0 ? (ITEM_ADDEDFULL | ITEM_MERGED) : ITEM_ADDEDNOT;
}

// Reading clears the flag, so one change is answered with true once. The flag starts raised, which
// makes the first call on a new inventory return true.
bool qInventory::TakeChanged() {
  const bool b = m_bChanged;
  m_bChanged = false;
  return b;
}

bool qInventory::TakeAmmoChanged() {
  const bool b = m_bAmmoChanged;
  m_bAmmoChanged = false;
  return b;
}

bool qInventory::AskTaker(qInventoryItemIface* _pItem) { return m_pTaker ? m_pTaker->CanUse(_pItem) : false; }

}  // namespace lw
