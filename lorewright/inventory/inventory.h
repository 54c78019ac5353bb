// qInventory: an ordered list of carried items with an optional filter on
// object type and item kind, stack merging, an optional cap on ammunition,
// change flags and a listener (the item taker, normally the hero) that hears of
// every item entering or leaving. The cell inventories derive from it.
//
// The list does not own its items: removing one never deletes it. An item
// destroyed while listed leaves the list, and an inventory that goes first
// leaves its items in no inventory. Items in an
// inventory are clones; a base object handed in is stored as a clone unless
// base objects are allowed for the moment (SetCanPutBaseDebug), and even then
// a clone is what gets stored.
#pragma once

#include <vector>

#include "lorewright/inventory/inventory_iface.h"
#include "lorewright/inventory/inventory_item.h"
#include "lorewright/utils/qstring.h"

namespace lw {

class qItemTaker;

// Filter values that accept anything.
constexpr int INV_ANY_TYPE = 14;
constexpr int INV_ANY_KIND = 16;
// The slot number of an inventory that has none.
constexpr int INV_NO_SLOT = 0xffff;

class qInventory : public qInventoryIface {
 public:
  explicit qInventory(int _iInvNum);
  qInventory(const qInventory&) = delete;
  qInventory& operator=(const qInventory&) = delete;

  // Answers 16 and 46; any other id gives null without a report.
  void* CastTo(int _iId) override;
  void Destroy() override;
  int GetSlotNum() override { return m_iSlotNum; }
  bool IsEquipment() override { return m_bEquipment; }
  int GetTypeFilter() override { return m_iTypeFilter; }
  int GetKindFilter() override { return m_iKindFilter; }
  void SetFilter(int _iType, int _iKind, bool _bLimitAmmo) override;
  // The name, "" when it has none.
  const char* GetName() override { return m_sName.safe_str(); }
  // The list form only stores the flag.
  void SetUnlimited(bool _bUnlimited) override { m_bUnlimited = _bUnlimited; }
  int GetInvNum() override { return m_iInvNum; }
  ~qInventory() override;

  // Adds the item (or, for a base object, a clone of it); result bits ITEM_*.
  // checkPlace goes to CanAdd; *_ppNewItem receives the clone made for a base
  // object.
  virtual int AddItem(qInventoryItemIface* _pItem, bool _bMerge, bool _bCheckPlace, qInventoryItem** _ppNewItem);
  virtual int AddItemDefault(qInventoryItemIface* _pItem, qInventoryItem** _ppNewItem);
  virtual void RemoveAll();
  // Whether and how much of the item the list would take: ITEM_ADDEDNOT,
  // ITEM_ADDEDFULL, or ITEM_ADDEDPART for ammunition over its cap.
  virtual int CanAdd(qInventoryItemIface* _pItem, bool _bCheckPlace);
  // Takes the item at _iIndex out of the list without telling the listener;
  // null (reported) for an index outside the list.
  virtual qInventoryItem* ExtractItem(int _iIndex);

  bool IsUnlimited() override { return m_bUnlimited; }
  void SetChanged() override { m_bChanged = true; }
  void SetAmmoChanged() override { m_bAmmoChanged = true; }
  // Extracts the item and tells the listener (not quietly).
  qInventoryItem* RemoveItem(qInventoryItem* _pItem) override;
  qItemTaker* GetItemTaker() override { return m_pTaker; }

  // Extracts the item at _iIndex and tells the listener quietly.
  qInventoryItem* RemoveAt(int _iIndex);
  qInventoryItem* RemoveItemAt(int _iIndex);

  void SetSlotNum(int _iSlotNum) { m_iSlotNum = _iSlotNum; }
  void SetEquipment(bool _bEquipment) { m_bEquipment = _bEquipment; }
  void SetMergeOnAdd(bool _bMergeOnAdd) { m_bMergeOnAdd = _bMergeOnAdd; }
  bool GetMergeOnAdd() const { return m_bMergeOnAdd; }
  bool IsLimitAmmo() const { return m_bLimitAmmo; }
  void SetName(const char* _sName) { m_sName.Assign(_sName); }
  void SetItemTaker(qItemTaker* _pTaker) { m_pTaker = _pTaker; }
  // Lets base objects be added (the inventory server, while it hands out
  // ammunition).
  void SetCanPutBaseDebug(bool _bCanPutBase) { m_bCanPutBaseDebug = _bCanPutBase; }
  bool GetCanPutBaseDebug() const { return m_bCanPutBaseDebug; }

  int GetItemsCnt() const { return static_cast<int>(m_apItems.size()); }
  // The item at _iIndex; null outside the list.
  qInventoryItem* GetItem(int _iIndex) const;
  // Index of the first entry that is this pointer, or -1.
  int GetItemNum(const qInventoryItemIface* _pItem) const;

  // The walk over the items of a type and kind (INV_ANY_TYPE and INV_ANY_KIND
  // match all).
  qInventoryItem* FindFirst(int _iType, int _iKind);
  qInventoryItem* FindNext();
  // An item with base id _iId after index *_piPos (null: from the start); the
  // first, or with _bSmallest the one with the fewest pieces (the earlier on a
  // tie). *_piPos receives its index.
  qInventoryItem* FindById(int _iId, int* _piPos, bool _bSmallest);
  // The pieces of all items with base id _iId.
  int CountById(int _iId);
  // ITEM_ADDEDFULL | ITEM_MERGED when the stacks of the item's id have room
  // for all its pieces, else ITEM_ADDEDNOT.
  int CanMergeWhole(qInventoryItemIface* _pItem);

  bool TakeChanged();
  bool IsChanged() const { return m_bChanged; }
  bool TakeAmmoChanged();
  bool IsAmmoChanged() const { return m_bAmmoChanged; }
  // The listener's CanUse of the item; false without a listener.
  bool AskTaker(qInventoryItemIface* _pItem);

 protected:
  // The current carry limit of an item (parameter 4; for ammunition its
  // DeathMatchMax); 0 (no cap) for an item that is no role-playing object.
  static int GetCarryLimitOf(qInventoryItemIface* _pItem);

  std::vector<qInventoryItem*> m_apItems;
  bool m_bEquipment = false;
  int m_iSlotNum = INV_NO_SLOT;
  int m_iTypeFilter = INV_ANY_TYPE;
  int m_iKindFilter = INV_ANY_KIND;
  bool m_bLimitAmmo = false;
  bool m_bChanged = true;
  bool m_bAmmoChanged = true;
  qItemTaker* m_pTaker = nullptr;
  bool m_bMergeOnAdd = true;
  int m_iFindType = INV_ANY_TYPE;
  int m_iFindKind = INV_ANY_KIND;
  int m_iFindPos = -1;
  qString m_sName;
  int m_iInvNum;
  bool m_bUnlimited = false;
  bool m_bCanPutBaseDebug = false;
};
LW_DECLARE_IID(qInventory, IID_qInventory);

}  // namespace lw
