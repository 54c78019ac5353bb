// The game-side parties the hero and its inventory server talk to: the hero's
// figure in the world (its body), the world's items on the ground, the shop's
// trade handler, the inventory screen's notifier and the hit-point listener.
// The game supplies them; the quest library only calls them, and nothing in
// the editor attaches any of them.
#pragma once

namespace lw {

class qInventoryItemIface;

// The hero's figure in the running game.
class qHeroBody {
 public:
  virtual ~qHeroBody() = default;
  // The game time, in the unit of the medkits' AutoUseTime and of the stored
  // weapon times.
  virtual int GetGameTime() = 0;
  // A parameter of the hero grew by an amount (money 18, experience 15).
  virtual void OnParamGrown(int _iParam, int _iAmount) = 0;
  // A game event: 38 the armour broke, 165 a medkit was used, 166 a medkit is
  // waiting to be used.
  virtual void Notify(int _iCode, bool _bFlag) = 0;
  // The held weapon's clip and reload state while it is held.
  virtual int GetClipState() = 0;
  virtual int GetReloadState() = 0;
  // The longest reload the body shows.
  virtual int GetReloadLimit() = 0;
  virtual bool IsReloading() = 0;
  // Gives the body the state of a weapon it now holds.
  virtual void SetWeaponState(int _iReload, int _iClip) = 0;
};

// The world's items on the ground around the hero ("ground host").
class qGroundHost {
 public:
  virtual ~qGroundHost() = default;
  // Puts an item on the ground; false when it could not.
  virtual bool DropToGround(qInventoryItemIface* _pItem) = 0;
  // Takes the world's ground item with the id out of the world.
  virtual void RemoveGroundId(int _iWorldId, bool _bFlag) = 0;
  // Takes the object out of the world (with false: it left the ground list
  // of the inventory screen).
  virtual void RemoveGroundObject(qInventoryItemIface* _pObj, bool _bFlag) = 0;
  virtual bool IsOutOfReach(qInventoryItemIface* _pItem) = 0;
  // The walk over the objects lying around the hero; null at the end.
  virtual qInventoryItemIface* FirstGroundObject() = 0;
  virtual qInventoryItemIface* NextGroundObject() = 0;
  // The world id of the current object of the walk.
  virtual int GetCurrentGroundId() = 0;
  virtual void GetGroundPos(int _iWorldId, float* _pfX, float* _pfY, float* _pfZ) = 0;
};

// What happens to items put down outside every inventory, and to purchases.
class qTradeHandler {
 public:
  virtual ~qTradeHandler() = default;
  // The item put down at a screen point outside the inventories (still to be
  // paid for with _bForBuy); ITEM_ flags of what became of it.
  virtual int DropOutside(qInventoryItemIface* _pItem, float _fX, float _fY, bool _bForBuy) = 0;
  virtual void OnBought(qInventoryItemIface* _pObj) = 0;
};

// Messages and sounds of the inventory screen.
class qInvNotifier {
 public:
  // Message codes (argument 0).
  static constexpr int MSG_NO_PLACE = 1;    // a bought item found no place
  static constexpr int MSG_REFUSED = 2;     // the hero refused the purchase
  static constexpr int MSG_NO_MONEY = 3;    // not enough money
  static constexpr int MSG_NOT_TAKEN = 4;   // an item on the ground could not be taken
  // Event code of a sale.
  static constexpr int EVENT_SOLD = 45;
  // The mode's bit 2: a weapon the hero already has a better one of counts
  // as taken (the game uses it up).
  static constexpr int MODE_WEAPON_USED_UP = 1 << 2;

  virtual ~qInvNotifier() = default;
  virtual void OnPickedUp(qInventoryItemIface* _pObj, int _iPieces, float _fX, float _fY, float _fZ) = 0;
  virtual void Event(int _iCode, int _iArg) = 0;
  virtual void Message(int _iCode, int _iArg) = 0;
  // The game mode's bits (MODE_WEAPON_USED_UP).
  virtual int GetMode() = 0;
};

// A game-side object told about the hero's hit points.
class qHpListener {
 public:
  // The event sent when a medkit was used.
  static constexpr int EVENT_MEDKIT_USED = 1393;

  virtual ~qHpListener() = default;
  virtual void OnHpChanged(int _iHp) = 0;
  virtual void OnHpEvent(int _iCode) = 0;
};

}  // namespace lw
