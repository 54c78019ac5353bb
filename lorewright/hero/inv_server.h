// qInvServer: the set of inventories of one hero. It makes and owns them
// (each with its filter, grid and flags), hands the items the hero receives to
// the right one, equips better items, finds, counts and removes items across
// them, copies one hero's inventories to another, and keeps the item held by
// the mouse on the inventory screen (inv_server_screen.cpp).
//
// The inventories hold items the framework owns; destroying the server leaves
// them in no inventory.
#pragma once

#include "lorewright/hero/inv_server_iface.h"
#include "lorewright/utils/ref_object.h"

namespace lw {

class qInventory3D;
class qInventoryItem;
class qRPGHeroIface;

class qInvServer : public qInvServerIface, public qIrefListener {
 public:
  qInvServer();
  qInvServer(const qInvServer&) = delete;
  qInvServer& operator=(const qInvServer&) = delete;

  // Answers 31, then asks its reference list (which answers 2).
  void* CastTo(int _iId) override;
  void Destroy() override;
  // The taken item was destroyed.
  void OnRefReleased(irefBase* _pRef) override;

  void Init() override;
  qInventory* GetInv(int _iNum) override;
  qItemTaker* GetItemTaker() override;
  void SetHero(qRPGHeroIface* _pHero) override;
  int GiveItem(qInventoryItemIface* _pObj, qInventoryItemIface** _ppPlaced) override;
  bool RemoveById(int _iId) override;
  bool RemoveObject(qInventoryItemIface* _pObj) override;
  qInventoryItemIface* GetArmor() override;
  qInventoryItemIface* GetFirstItemOf(int _iNum) override;
  qInventoryItemIface* FindByGameObj(int _iGameObj, int _iWhich) override;
  qInventoryItemIface* FindItem(int _iInv, int _iType, int _iKind, int _iFlags) override;
  bool RemoveCount(int _iId, int _iCount) override;
  bool TakeChanged() override;
  int CountById(int _iId) override;
  bool SetMainActiveCells(int _iShare) override;
  bool SwapInvItems(int _iInv1, int _iInv2) override;
  qInventoryItemIface* GetBestWeapon(bool _bCheckUsable) override;
  void SetItemTaker(qGroundHost* _pItemTaker) override;
  qInventoryItemIface* FindById(int _iId, int _iWhich) override;
  int AutoEquip(qInventoryItemIface* _pItem) override;
  int CanTakeItem(qInventoryItemIface* _pObj, bool _bCheckPlace) override;
  void CopyFrom(qInvServerIface* _pInvServer) override;

  void SetInvPos(int _iNum, float _fX, float _fY) override;
  qInventoryItemIface* GetTakenItem() override;
  qInventoryItemIface* PickItemAt(float _fX, float _fY) override;
  bool SetTakenItem(qInventoryItemIface* _pItem, bool _bForBuy) override;
  int PutTakenItem(float _fX, float _fY, bool _bForce) override;
  int ReturnTakenItem() override;
  qInventoryItemIface* GetItemAtPoint(float _fX, float _fY) override;
  qInventory* GetInvAtPoint(float _fX, float _fY) override;
  bool CanAddTo(int _iNum, qInventoryItemIface* _pObj) override;
  bool TakeTakenChanged() override;
  void GetGrabOffset(float* _pfX, float* _pfY) override;
  void SetTradeHandler(qTradeHandler* _pHandler) override { m_pTradeHandler = _pHandler; }
  qInventoryItemIface* BuyItem(qInventoryItemIface* _pItem, float _fX, float _fY) override;
  bool QuickMove(qInventoryItemIface* _pObj) override;
  bool QuickMoveAt(float _fX, float _fY) override;
  void PickUpGroundItems(unsigned _uNow) override;
  int GetInvIndexByName(const char* _sName) override;
  void SetNotifier(qInvNotifier* _pNotifier) override { m_pNotifier = _pNotifier; }
  int FindDropTarget(qInventoryItemIface* _pItem, float _fX, float _fY, qInventoryItemIface** _ppUnder) override;
  bool IsForBuy() override { return m_bForBuy; }

  // Exchanges two items between their inventories (an item in none counts as
  // in the backpack); with _bGrnd an item that fits nowhere may go to the
  // ground. Everything is undone when either cannot be placed.
  bool Exchange(qInventoryItem* _pItem1, qInventoryItem* _pItem2, bool _bGrnd);
  // Moves the item into inventory _iInv, or exchanges it with the item of its
  // kind there.
  bool MoveToInv(int _iInv, qInventoryItem* _pItem);
  // Ammunition for every weapon the hero carries; ITEM_ flags.
  int AddExistingAmmo();

  qInventory3D* GetCellInv(int _iNum) const;
  qGroundHost* GetGroundHost() const { return m_pItemTaker; }
  qTradeHandler* GetTradeHandler() const { return m_pTradeHandler; }
  qInvNotifier* GetNotifier() const { return m_pNotifier; }
  qRPGHeroIface* GetHero() const { return m_pRPGHero.get(); }
  qRefObject& GetRefObject() { return m_RefObject; }

 protected:
  ~qInvServer() override;

 private:
  // An object used at once when the hero receives it: 1 when used, 0 when
  // refused.
  int UseOnPickup(qInventoryItemIface* _pObj);
  // Empties _pDest and fills it with copies of the items of _pSrc.
  void CopyInv(qInventory* _pDest, qInventory* _pSrc);
  // The notifier's mode; 0 without one.
  int GetNotifierMode() const;
  // Empties the hand.
  void ClearTaken();
  bool IsInvNum(int _iNum) const { return _iNum >= 0 && _iNum < INV_CNT; }

  iref<qRPGHeroIface> m_pRPGHero;
  qInventory* m_apInv[INV_CNT] = {};
  qInventory3D* m_apInvCells[INV_CNT] = {};
  float m_fTakenX = 0;
  float m_fTakenY = 0;
  qGroundHost* m_pItemTaker = nullptr;
  iref<qInventoryItemIface> m_pTakenItem;
  float m_fGrabX = 0;
  float m_fGrabY = 0;
  bool m_bTakenChanged = false;
  qTradeHandler* m_pTradeHandler = nullptr;
  bool m_bForBuy = false;
  bool m_bNoSale = false;
  qInvNotifier* m_pNotifier = nullptr;
  qRefObject m_RefObject;
};

}  // namespace lw
