// The inventory server's operations for the inventory screen and the world
// around the hero: the item held by the mouse (picked up, put down with
// merging, swapping and selling, returned to where it came from), buying from
// the shop, the one-action move between backpack and equipment, and taking up
// items that lie on the ground. Positions are screen pixels.
#include <vector>

#include "lorewright/hero/game_parties.h"
#include "lorewright/hero/hero.h"
#include "lorewright/hero/inv_server.h"
#include "lorewright/inventory/inventory_3d.h"
#include "lorewright/items/ammo.h"
#include "lorewright/items/weapon.h"
#include "lorewright/rpg/hero_iface.h"
#include "lorewright/utils/assert.h"

namespace lw {

namespace {

// An object dropped on the ground this recently (milliseconds) is only listed
// on the ground, not taken up at once.
constexpr unsigned kFreshDropMs = 10000;

bool IsShelf(int _iInv) { return _iInv == INV_SHOP || _iInv == INV_AMMO; }

}  // namespace

void qInvServer::SetInvPos(int _iNum, float _fX, float _fY) {
  if (!LW_VERIFY(_iNum < INV_CNT, LT_CRIT, "_iNum < INV_CNT") || _iNum < 0) return;
  if (m_apInvCells[_iNum]) m_apInvCells[_iNum]->SetPos(_fX, _fY);
}

qInventoryItemIface* qInvServer::GetTakenItem() { return m_pTakenItem.get(); }

bool qInvServer::TakeTakenChanged() {
  const bool b = m_bTakenChanged;
  m_bTakenChanged = false;
  return b;
}

void qInvServer::GetGrabOffset(float* _pfX, float* _pfY) {
  if (_pfX) *_pfX = m_fGrabX;
  if (_pfY) *_pfY = m_fGrabY;
}

void qInvServer::ClearTaken() {
  m_bTakenChanged = true;
  m_pTakenItem.Release();
  m_bForBuy = false;
}

bool qInvServer::SetTakenItem(qInventoryItemIface* _pItem, bool _bForBuy) {
  LW_VERIFY(!m_pTakenItem.get() || !_pItem, LT_ERR, "!m_pTakenItem || !_pItem");
  m_bTakenChanged = true;
  m_pTakenItem.Set(cast_to<qInventoryItemIface>(_pItem));
  m_bForBuy = _bForBuy;
  // An item handed over this way came from no place of the screen.
  m_fTakenX = m_fTakenY = 0;
  return true;
}

qInventoryItemIface* qInvServer::PickItemAt(float _fX, float _fY) {
  // The hand holds one item: picking another would lose the first.
  if (!LW_VERIFY(!m_pTakenItem.get(), LT_ERR, "!m_pTakenItem")) return nullptr;
  int from = -1;
  qInventoryItem* pItem = nullptr;
  for (int i = 0; i < INV_CNT && !pItem; ++i) {
    qInventory3D* pCells = m_apInvCells[i];
    if (!pCells || !pCells->IsPickable()) continue;
    pItem = pCells->GetItemAtPoint(_fX, _fY);
    if (pItem) from = i;
  }
  if (!pItem) return nullptr;
  qInventory3D* pCells = m_apInvCells[from];
  pCells->GetItemScreenPos(pItem, &m_fTakenX, &m_fTakenY, true);
  pCells->RemoveItem(pItem);
  m_fGrabX = _fX - m_fTakenX;
  m_fGrabY = _fY - m_fTakenY;
  m_pTakenItem.Set(pItem);
  m_bTakenChanged = true;
  m_bForBuy = IsShelf(from);
  return pItem;
}

int qInvServer::FindDropTarget(qInventoryItemIface* _pItem, float _fX, float _fY, qInventoryItemIface** _ppUnder) {
  int target = -1;
  for (int i = 0; i < INV_CNT; ++i) {
    qInventory3D* pCells = m_apInvCells[i];
    if (!pCells) continue;
    const bool bFits = pCells->CanDropAt(_pItem, _fX, _fY);
    if (_ppUnder) *_ppUnder = pCells->GetItemUnder();
    if (bFits) {
      target = i;
      if (!pCells->IsAdjusted()) break;
    }
  }
  return target;
}

int qInvServer::PutTakenItem(float _fX, float _fY, bool _bForce) {
  if (!LW_VERIFY(m_pTakenItem.get(), LT_ERR, "m_pTakenItem")) return ITEM_ADDEDNOT;
  qInventoryItemIface* pItem = m_pTakenItem.get();
  const float x = _fX - m_fGrabX;
  const float y = _fY - m_fGrabY;
  qInventoryItemIface* pUnder = nullptr;
  const int target = FindDropTarget(pItem, x, y, &pUnder);
  int price = pItem->GetStackSellPrice();
  const bool bSale = !m_bForBuy && IsShelf(target) && !m_bNoSale;
  m_bNoSale = false;
  // A shop item put back onto a shelf is not bought.
  if (m_bForBuy && IsShelf(target)) m_bForBuy = false;

  int result;
  if (m_bForBuy || target < 0) {
    result = m_pTradeHandler ? m_pTradeHandler->DropOutside(pItem, x, y, m_bForBuy) : ITEM_ADDEDNOT;
  } else {
    qInventory3D* pCells = m_apInvCells[target];
    result = pCells->DropAt(pItem, x, y);
    LW_VERIFY(result != ITEM_ADDEDNOT, LT_ERR, "ret != ITEM_ADDEDNOT");
    pUnder = pCells->GetItemUnder();
    if ((result & ITEM_MERGED) && (result & ITEM_ADDEDPART)) {
      // Only the pieces that went into the stack are sold.
      price -= pItem->GetStackSellPrice();
      const int buf = ReturnTakenItem();
      LW_VERIFY(buf & ITEM_ADDEDFULL, LT_ERR, "buf & ITEM_ADDEDFULL");
    } else if (pUnder && !(result & ITEM_MERGED)) {
      // The swap: the replaced item goes where the put one came from.
      qInventoryItemIface* pPrevTaken = pItem;
      qInventoryItemIface* pReplaced = pUnder;
      m_pTakenItem.Set(pReplaced);
      const int buf = ReturnTakenItem();
      if (buf == ITEM_ADDEDNOT) {
        const int given = GiveItem(pReplaced, nullptr);
        if (given & ITEM_ADDEDFULL) {
          result = given;
        } else {
          // Neither took it: the swap is undone.
          const int ret = pCells->DropAt(pReplaced, x, y);
          LW_VERIFY(ret != ITEM_ADDEDNOT, LT_ERR, "ret != ITEM_ADDEDNOT");
          qInventoryItemIface* pPlaced = pCells->GetItemUnder();
          LW_VERIFY(pPlaced && pPlaced == pPrevTaken, LT_ERR, "PlacedItem && PlacedItem == PrevTakenItem");
          m_pTakenItem.Set(pPrevTaken);
          result = ITEM_ADDEDNOT;
        }
      }
    }
  }

  if (result == ITEM_ADDEDNOT && _bForce && m_pTakenItem.get()) {
    // The item must leave the hand.
    pItem = m_pTakenItem.get();
    if (m_bForBuy) {
      m_bNoSale = true;
      m_bForBuy = false;
    }
    if (ReturnTakenItem() == ITEM_ADDEDNOT) {
      int r = GiveItem(pItem, nullptr);
      if (!(r & ITEM_ADDEDFULL) && m_apInv[INV_GRND]) r = m_apInv[INV_GRND]->AddItemDefault(pItem, nullptr);
      if (r & ITEM_ADDEDFULL) {
        result = r;
      } else {
        // The ground is the last resort; an item it refuses stays in the hand.
        const bool buff = m_pItemTaker && m_pItemTaker->DropToGround(pItem);
        if (LW_VERIFY(buff, LT_ERR, "buff")) result |= ITEM_ADDEDFULL;
      }
    }
  }

  if (result != ITEM_ADDEDNOT && bSale) {
    LW_VERIFY(result & ITEM_ADDEDFULL, LT_ERR, "ret&ITEM_ADDEDFULL");
    if (qRPGHeroIface* pHero = m_pRPGHero.get()) pHero->GiveMoney(price, true);
    if (m_pNotifier) m_pNotifier->Event(qInvNotifier::EVENT_SOLD, 0);
  }
  if (result != ITEM_ADDEDNOT) ClearTaken();
  return result;
}

int qInvServer::ReturnTakenItem() {
  if (!LW_VERIFY(m_pTakenItem.get(), LT_ERR, "m_pTakenItem")) return ITEM_ADDEDNOT;
  LW_VERIFY(!m_bForBuy, LT_ERR, "!m_bForBuy");
  if (m_fTakenX == 0 && m_fTakenY == 0) return ITEM_ADDEDNOT;
  const float x = m_fTakenX, y = m_fTakenY;
  m_fTakenX = m_fTakenY = 0;
  // PutTakenItem takes a pointer position: the grab offset is added back, so
  // that the item's centre lands where it was taken from.
  const int r = PutTakenItem(x + m_fGrabX, y + m_fGrabY, false);
  if (r & ITEM_ADDEDFULL) ClearTaken();
  return r;
}

qInventoryItemIface* qInvServer::BuyItem(qInventoryItemIface* _pItem, float _fX, float _fY) {
  qRPGHeroIface* pHero = m_pRPGHero.get();
  if (!LW_VERIFY(pHero && _pItem, LT_CRIT, "m_pRPGHero && _pItem")) return nullptr;
  qInventoryItemIface* pItem = _pItem;
  qInventoryItemIface* pUnder = nullptr;
  int target = FindDropTarget(pItem, _fX, _fY, &pUnder);
  if (target == INV_MAIN && pUnder) target = -1;
  if (pItem->GetStackPrice() > pHero->GetMoney()) {
    if (m_pNotifier) m_pNotifier->Message(qInvNotifier::MSG_NO_MONEY, 0);
    return nullptr;
  }
  if (pHero->CanBuy(pItem) == ITEM_ADDEDNOT) {
    if (m_pNotifier) m_pNotifier->Message(qInvNotifier::MSG_REFUSED, 0);
    return nullptr;
  }
  const int moneyBefore = pHero->GetMoney();
  qInventoryItemIface* pPlaced = nullptr;
  int result;
  if (target < 0) {
    result = pHero->BuyItem(pItem, true, &pPlaced, -1);
    if (m_pTradeHandler) m_pTradeHandler->OnBought(pPlaced);
  } else {
    pHero->BuyItem(pItem, false, &pPlaced, -1);
    if (m_pTradeHandler) m_pTradeHandler->OnBought(pPlaced);
    // Without a bought copy the shop's own item stays on its shelf.
    pItem = pPlaced;
    qInventory3D* pCells = m_apInvCells[target];
    result = pItem ? pCells->DropAt(pItem, _fX, _fY) : ITEM_ADDEDNOT;
    const bool bWholeMerge = (result & ITEM_MERGED) && (result & ITEM_ADDEDFULL);
    if (pItem && !bWholeMerge) {
      qInventoryItem* pReplaced = (result & ITEM_ADDEDFULL) && !(result & ITEM_MERGED) ? pCells->GetItemUnder() : nullptr;
      if (pReplaced && !(m_apInv[INV_MAIN]->AddItemDefault(pReplaced, nullptr) & ITEM_ADDEDFULL)) {
        // The backpack cannot take the replaced item: the drop is undone.
        qInventoryItem* bbuf = pCells->RemoveItem(cast_to<qInventoryItem>(pItem));
        LW_VERIFY(bbuf, LT_ERR, "bbuf");
        result = ITEM_ADDEDNOT;
        const int buf2 = pCells->AddItemDefault(pReplaced, nullptr);
        LW_VERIFY(buf2 == ITEM_ADDEDFULL, LT_ERR, "buf2 == ITEM_ADDEDFULL");
      }
      LW_VERIFY(!pItem->IsBaseObject(), LT_CRIT, "!_pItem->IsBaseObject()");
      if (!(result & ITEM_ADDEDFULL)) {
        result = m_apInv[INV_MAIN]->AddItemDefault(pItem, nullptr);
        if (!(result & ITEM_ADDEDFULL)) result = pHero->AddItem(pItem);
      }
    }
  }
  if (!(result & ITEM_ADDEDFULL)) {
    LW_REPORT(LT_WARN, "0");
    if (m_pNotifier) m_pNotifier->Message(qInvNotifier::MSG_NO_PLACE, 0);
    // Nothing was stored: the money paid comes back.
    const int paid = moneyBefore - pHero->GetMoney();
    if (result == ITEM_ADDEDNOT && paid > 0) pHero->GiveMoney(paid, true);
  }
  return result != ITEM_ADDEDNOT ? pItem : nullptr;
}

bool qInvServer::QuickMove(qInventoryItemIface* _pObj) {
  qInventoryItem* pItem = cast_to<qInventoryItem>(_pObj);
  if (!pItem || pItem->GetType() == TYPE_OBJECT) return false;
  const int from = pItem->GetInventoryNum();
  if (from == INV_SHOP) return false;
  qInventoryIface* pFrom = pItem->GetInventory();
  if (!pFrom || !pFrom->IsEquipment()) {
    int last = -1, chosen = -1;
    for (int i = INV_MAIN; i <= INV_HERO_LAST && chosen < 0; ++i) {
      qInventory* pInv = m_apInv[i];
      if (!pInv || !pInv->IsEquipment() || !(pInv->CanAdd(pItem, false) & ITEM_ADDEDFULL)) continue;
      last = i;
      if (pInv->CanAdd(pItem, true) & ITEM_ADDEDFULL) chosen = i;
    }
    if (chosen < 0) chosen = last;
    if (chosen >= 0) MoveToInv(chosen, pItem);
  } else if (m_apInv[INV_MAIN] && (m_apInv[INV_MAIN]->CanAdd(pItem, true) & ITEM_ADDEDFULL)) {
    pFrom->RemoveItem(pItem);
    m_apInv[INV_MAIN]->AddItemDefault(pItem, nullptr);
  }
  return false;
}

bool qInvServer::QuickMoveAt(float _fX, float _fY) {
  qInventoryItemIface* pItem = GetItemAtPoint(_fX, _fY);
  return pItem ? QuickMove(pItem) : false;
}

qInventoryItemIface* qInvServer::GetItemAtPoint(float _fX, float _fY) {
  for (qInventory3D* pCells : m_apInvCells) {
    if (!pCells) continue;
    if (qInventoryItem* pItem = pCells->GetItemAtPoint(_fX, _fY)) return pItem;
  }
  return nullptr;
}

qInventory* qInvServer::GetInvAtPoint(float _fX, float _fY) {
  for (qInventory3D* pCells : m_apInvCells) {
    if (pCells && pCells->HitTest(false, _fX, _fY)) return pCells;
  }
  return nullptr;
}

bool qInvServer::CanAddTo(int _iNum, qInventoryItemIface* _pObj) {
  if (!LW_VERIFY(IsInvNum(_iNum), LT_CRIT, "_iInvNum >= 0 && _iInvNum < INV_CNT") || !m_apInv[_iNum]) return false;
  return m_apInv[_iNum]->CanAdd(_pObj, false) != ITEM_ADDEDNOT;
}

void qInvServer::PickUpGroundItems(unsigned _uNow) {
  if (!LW_VERIFY(m_pItemTaker, LT_CRIT, "m_pItemTaker")) return;
  qInventory* pGround = m_apInv[INV_GRND];
  if (!pGround) return;
  for (int i = pGround->GetItemsCnt() - 1; i >= 0; --i) {
    qInventoryItem* pItem = pGround->GetItem(i);
    if (pItem && m_pItemTaker->IsOutOfReach(pItem)) pGround->RemoveAt(i);
  }
  qRPGHeroIface* pHero = m_pRPGHero.get();
  for (qInventoryItemIface* pObj = m_pItemTaker->FirstGroundObject(); pObj; pObj = m_pItemTaker->NextGroundObject()) {
    const int listed = pGround->GetItemNum(pObj);
    const unsigned dropped = static_cast<unsigned>(pObj->GetGroundParam2());
    const bool bInstant = pObj->IsInstantUse();
    if (dropped != 0 && _uNow - dropped <= kFreshDropMs && !bInstant) {
      if (listed < 0) pGround->AddItemDefault(pObj, nullptr);
      continue;
    }
    // An object still listed on the ground leaves the list before it is
    // offered, so that it never lies in two inventories.
    if (listed >= 0) pGround->RemoveAt(listed);
    const int pieces = pObj->GetNumInCell();
    qRPGAmmo* pBonusAmmo = nullptr;
    if (qRPGWeapon* pWeapon = AsWeapon(pObj)) {
      if (pWeapon->TakeNewFlag()) {
        qRPGAmmo* pAmmo = pWeapon->GetAmmo();
        if (pAmmo && !pAmmo->IsFreeAmmo()) pBonusAmmo = pAmmo;
      }
    }
    const int r = pHero ? pHero->AddItem(pObj) : ITEM_ADDEDNOT;
    if (r & ITEM_ADDEDFULL) {
      float x = 0, y = 0, z = 0;
      const int worldId = pObj->GetGroundParam();
      if (worldId == 0) {
        const int id = m_pItemTaker->GetCurrentGroundId();
        m_pItemTaker->GetGroundPos(id, &x, &y, &z);
        m_pItemTaker->RemoveGroundId(id, true);
      } else {
        m_pItemTaker->GetGroundPos(worldId, &x, &y, &z);
        m_pItemTaker->RemoveGroundObject(pObj, true);
      }
      if (m_pNotifier) m_pNotifier->OnPickedUp(pObj, pieces, x, y, z);
      if (pBonusAmmo && pBonusAmmo->GetHalfMaxBay() > 0) {
        // Half a pack of the weapon's ammunition comes with a new weapon.
        if (qInventoryItemIface* pClone = pBonusAmmo->CreateClone()) {
          pClone->SetNumInCell(pBonusAmmo->GetHalfMaxBay());
          pHero->AddItem(pClone);
        }
      }
    } else if (!bInstant) {
      pGround->AddItemDefault(pObj, nullptr);
      if (m_pNotifier) m_pNotifier->Message(qInvNotifier::MSG_NOT_TAKEN, 0);
    }
  }
}

}  // namespace lw
