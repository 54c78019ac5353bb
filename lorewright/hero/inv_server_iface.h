// The hero's inventory server (id 31): the twenty-two inventories of one hero
// and every operation across them, including those of the inventory screen
// (the item held by the mouse, the shop) and of picking up items lying on the
// ground.
#pragma once

#include "lorewright/utils/object.h"

namespace lw {

class qGroundHost;
class qInventory;
class qInventoryItemIface;
class qInvNotifier;
class qItemTaker;
class qRPGHeroIface;
class qTradeHandler;

// The hero's inventories, by number.
enum qInvNum : int {
  INV_MAIN = 0,
  INV_WEAPON_HAND = 1,
  INV_WEAPON_1 = 2,
  INV_WEAPON_2 = 3,
  INV_WEAPON_3 = 4,
  INV_WEAPON_4 = 5,
  INV_WEAPON_5 = 6,
  INV_ITEM_3 = 7,
  INV_ITEM_4 = 8,
  INV_ITEM_5 = 9,
  INV_ITEM_6 = 10,
  INV_ARMOR = 11,
  INV_ITEM_IMPLANT1 = 12,
  INV_ITEM_IMPLANT2 = 13,
  INV_ITEM_IMPLANT3 = 14,
  INV_UNIQ = 15,
  INV_a2 = 16,
  INV_a3 = 17,
  INV_a4 = 18,
  INV_GRND = 19,
  INV_SHOP = 20,
  INV_AMMO = 21,
  INV_CNT = 22,
};

// The inventories that are the hero's own: all but the ground, the shop and
// the ammunition shelf.
constexpr int INV_HERO_LAST = INV_a4;

// The hero's inventories in the order they are copied and saved: the implant
// slots first, so that an implant is equipped before what it lets the hero use.
inline constexpr int INV_COPY_ORDER[] = {INV_ITEM_IMPLANT1, INV_ITEM_IMPLANT2, INV_ITEM_IMPLANT3, INV_MAIN,
                                         INV_WEAPON_HAND,   INV_WEAPON_1,      INV_WEAPON_2,      INV_WEAPON_3,
                                         INV_WEAPON_4,      INV_WEAPON_5,      INV_ITEM_3,        INV_ITEM_4,
                                         INV_ITEM_5,        INV_ITEM_6,        INV_ARMOR,         INV_UNIQ,
                                         INV_a2,            INV_a3,            INV_a4};

// Selectors of FindById and FindByGameObj.
enum : int {
  INV_FIND_EQUIPMENT = 1,  // the equipment inventories
  INV_FIND_STORE = 2,      // the others (the backpack)
};

// Flags of FindItem.
enum : int {
  FIND_ITEM_EQUIPPED = 1,  // only in an equipment inventory
  FIND_ITEM_USABLE = 2,    // only an item the hero can use
};

class qInvServerIface : public qObject {
 public:
  // Builds the twenty-two inventories.
  virtual void Init() = 0;
  // Inventory _iNum; null (reported) for a number outside 0..21.
  virtual qInventory* GetInv(int _iNum) = 0;
  // The hero's item-taker face, which listens to every inventory.
  virtual qItemTaker* GetItemTaker() = 0;
  virtual void SetHero(qRPGHeroIface* _pHero) = 0;
  // Stores an object the hero receives where it belongs (using it up when it
  // is used on pickup); *_ppPlaced receives what was actually stored (a copy
  // for a base object). ITEM_ flags.
  virtual int GiveItem(qInventoryItemIface* _pObj, qInventoryItemIface** _ppPlaced) = 0;
  virtual bool RemoveById(int _iId) = 0;
  virtual bool RemoveObject(qInventoryItemIface* _pObj) = 0;
  virtual qInventoryItemIface* GetArmor() = 0;
  // The first item of inventory _iNum; null (reported) outside 0..21.
  virtual qInventoryItemIface* GetFirstItemOf(int _iNum) = 0;
  // Over the hero's inventories selected by _iWhich (INV_FIND_ bits): the
  // item of a game-object kind in the highest-numbered one that holds one.
  virtual qInventoryItemIface* FindByGameObj(int _iGameObj, int _iWhich) = 0;
  // The first item of a type and kind (14 and 16: any) in inventory _iInv
  // (FIND_ITEM_ flags).
  virtual qInventoryItemIface* FindItem(int _iInv, int _iType, int _iKind, int _iFlags) = 0;
  // Takes _iCount pieces with the id out of the backpack, smallest stacks
  // first; false when there were fewer.
  virtual bool RemoveCount(int _iId, int _iCount) = 0;
  // Whether one of the hero's inventories changed (that one's flag is taken).
  virtual bool TakeChanged() = 0;
  // The pieces with the id in the hero's inventories.
  virtual int CountById(int _iId) = 0;
  // The share (0..100) of usable cells of the backpack.
  virtual bool SetMainActiveCells(int _iShare) = 0;
  virtual bool SwapInvItems(int _iInv1, int _iInv2) = 0;
  virtual qInventoryItemIface* GetBestWeapon(bool _bCheckUsable) = 0;
  virtual void SetItemTaker(qGroundHost* _pItemTaker) = 0;
  // Over the hero's inventories selected by _iWhich: the first item with the
  // (base) id.
  virtual qInventoryItemIface* FindById(int _iId, int _iWhich) = 0;
  // Puts the item into the equipment slot of its kind when it is better than
  // what is there; the slot, or -1 (-2: a weapon used up by the game mode).
  virtual int AutoEquip(qInventoryItemIface* _pItem) = 0;
  // The first answer of the hero's inventories that takes the item whole, or
  // the last answer.
  virtual int CanTakeItem(qInventoryItemIface* _pObj, bool _bCheckPlace) = 0;
  // Becomes a copy of another hero's server: its outside parties and copies
  // of its items in the same places.
  virtual void CopyFrom(qInvServerIface* _pInvServer) = 0;

  // The inventory screen and the world around the hero.
  virtual void SetInvPos(int _iNum, float _fX, float _fY) = 0;
  virtual qInventoryItemIface* GetTakenItem() = 0;
  virtual qInventoryItemIface* PickItemAt(float _fX, float _fY) = 0;
  virtual bool SetTakenItem(qInventoryItemIface* _pItem, bool _bForBuy) = 0;
  virtual int PutTakenItem(float _fX, float _fY, bool _bForce) = 0;
  virtual int ReturnTakenItem() = 0;
  virtual qInventoryItemIface* GetItemAtPoint(float _fX, float _fY) = 0;
  virtual qInventory* GetInvAtPoint(float _fX, float _fY) = 0;
  virtual bool CanAddTo(int _iNum, qInventoryItemIface* _pObj) = 0;
  virtual bool TakeTakenChanged() = 0;
  virtual void GetGrabOffset(float* _pfX, float* _pfY) = 0;
  virtual void SetTradeHandler(qTradeHandler* _pHandler) = 0;
  // Buys the item and puts it at the screen point (or where it fits); the
  // bought item, or null.
  virtual qInventoryItemIface* BuyItem(qInventoryItemIface* _pItem, float _fX, float _fY) = 0;
  // Moves an item between the backpack and the equipment slots; false.
  virtual bool QuickMove(qInventoryItemIface* _pObj) = 0;
  virtual bool QuickMoveAt(float _fX, float _fY) = 0;
  // Lists fresh drops on the ground and gives the hero the rest (_uNow in
  // milliseconds).
  virtual void PickUpGroundItems(unsigned _uNow) = 0;
  // The number of the inventory with the name (exactly), or -1.
  virtual int GetInvIndexByName(const char* _sName) = 0;
  virtual void SetNotifier(qInvNotifier* _pNotifier) = 0;
  // The cell inventory where the item would be put down at the point: the
  // first exact fit, else the last fit, -1 for none. *_ppUnder receives the
  // item under it there.
  virtual int FindDropTarget(qInventoryItemIface* _pItem, float _fX, float _fY, qInventoryItemIface** _ppUnder) = 0;
  virtual bool IsForBuy() = 0;
};
LW_DECLARE_IID(qInvServerIface, IID_qInvServerIface);

// Makes a new inventory server (null when it cannot).
void CreateInvServer(qInvServerIface** _ppInvServer);

}  // namespace lw
