// The hero's own interface (id 0): money, hit points, experience, the items it
// carries and the weapon it holds, buying and selling, and the game-side
// parties it talks to. qRPGHero (lorewright/hero/hero.h) implements it.
#pragma once

#include "lorewright/utils/object.h"

namespace lw {

class qGroundHost;
class qHeroBody;
class qInventory;
class qInventoryItemIface;
class qInvServerIface;
class qRPGBaseObject;

class qRPGHeroIface : public qObject {
 public:
  // The computed money (parameter 18).
  virtual int GetMoney() = 0;
  // Whether the hero has the money for the shop's item; an item that lies in
  // no shop inventory is always affordable.
  virtual bool CanAffordShopItem(qInventoryItemIface* _pItem) = 0;
  // ITEM_ flags of where the item would go, or ITEM_ADDEDNOT when its price is
  // more than the money.
  virtual int CanBuy(qInventoryItemIface* _pItem) = 0;
  // Pays for the item and makes a copy of it, with _iCount pieces (-1: the
  // whole stack at the stack's price); with _bAddToInv the copy is given to
  // the hero. *_ppPlaced receives the copy when it lies in an inventory.
  virtual int BuyItem(qInventoryItemIface* _pItem, bool _bAddToInv, qInventoryItemIface** _ppPlaced,
                      int _iCount) = 0;
  // Gives the object to the hero (placed, equipped, used at once when it is
  // made to be); ITEM_ flags.
  virtual int AddItem(qInventoryItemIface* _pObj) = 0;
  // Adds money (negative: pays); false when nothing changed, which a payment
  // larger than the money gives.
  virtual bool GiveMoney(int _iMoney, bool _bSilent) = 0;
  // Raises the hit points by up to _iHpToAdd (beyond the maximum with
  // _bIgnoreMax); whether they rose.
  virtual bool AddHp(int _iHpToAdd, bool _bIgnoreMax) = 0;
  virtual int GetHp() = 0;
  virtual void RestoreHp() = 0;
  virtual bool RemoveItemById(int _iId) = 0;
  virtual bool RemoveItem(qInventoryItemIface* _pItem) = 0;
  // The held weapon, or null.
  virtual qRPGBaseObject* GetCurrentWeapon() = 0;
  virtual qInventoryItemIface* GetArmor() = 0;
  // The first item of the hero's inventory number _iInvNum (INV_ numbers),
  // or null when it is empty or there is no such inventory.
  virtual qInventoryItemIface* GetFirstItemOf(int _iInvNum) = 0;
  virtual bool GiveExperience(int _iExp, bool _bNotify) = 0;
  // The per-frame medkit rule; false.
  virtual bool Update() = 0;
  virtual void SetBody(qHeroBody* _pBody) = 0;
  virtual void SetItemTaker(qGroundHost* _pItemTaker) = 0;
  virtual qInvServerIface* GetInvServer() = 0;
  // The state recorded for equipment of the game-object kind, which is
  // forgotten (DS_NONE when there is none).
  virtual int TakeDirtyState(int _iGameObj) = 0;
  virtual void SetInvulnerable(bool _bInvulnerable) = 0;
  virtual void SetAutoEquip(bool _bAutoEquip) = 0;
  virtual int BuyFromBase(qInventoryItemIface* _pBaseItem, qInventoryItemIface** _ppPlaced, int _iCount) = 0;
  // Sells one purchase unit of the item; the pieces sold.
  virtual int SellItem(qInventoryItemIface* _pItem) = 0;
  // Looks for another weapon when the held one cannot be used or has no
  // ammunition; whether it looked.
  virtual bool AutoSwitchWeapon() = 0;
  // Holds the best weapon of all the hero's inventories.
  virtual void SelectBestWeapon() = 0;
  // Becomes a copy of another hero (parameters and inventories).
  virtual void CopyFrom(qInventoryItemIface* _pHero) = 0;
  virtual void SetDamageFactor(float _fFactor) = 0;
  virtual int GetUseMedTime() = 0;
  // Hands an item to the ground host, which puts it on the ground.
  virtual void OnItemDropped(qInventoryItemIface* _pItem) = 0;
  // Empties the hero and gives it the items of its template's list for the
  // game mode; whether it was refilled.
  virtual bool EquipForMode(bool _bDeathMatch) = 0;
  virtual qInventory* GetModeInventory(bool _bDeathMatch) = 0;
};
LW_DECLARE_IID(qRPGHeroIface, IID_qRPGHeroIface);

}  // namespace lw
