// The faces of an inventory that items use. The inventory classes implement
// them: qInventoryIface (id 16) is the inventory itself, qInventory2DIface
// (id 17) the cell face of a grid inventory, qInventory3DIface (id 18) the face
// of a grid with cell storage; a list inventory answers 17 and 18 with null and
// no report.
#pragma once

#include "lorewright/utils/object.h"

namespace lw {

class qInventoryItem;
class qItemTaker;

class qInventoryIface : public qObject {
 public:
  virtual int GetSlotNum() = 0;
  virtual bool IsEquipment() = 0;
  virtual int GetTypeFilter() = 0;
  virtual int GetKindFilter() = 0;
  virtual void SetFilter(int _iType, int _iKind, bool _bLimitAmmo) = 0;
  virtual const char* GetName() = 0;
  virtual void SetUnlimited(bool _bUnlimited) = 0;
  virtual int GetInvNum() = 0;

  // What an item asks of the inventory that holds it.
  virtual bool IsUnlimited() = 0;
  virtual void SetChanged() = 0;
  virtual void SetAmmoChanged() = 0;
  // Takes the item out (telling the listener); the item, or null when it was
  // not there.
  virtual qInventoryItem* RemoveItem(qInventoryItem* _pItem) = 0;
  // The listener told of items entering and leaving (the hero), or null.
  virtual qItemTaker* GetItemTaker() = 0;
};
LW_DECLARE_IID(qInventoryIface, IID_qInventoryIface);

class qInventory2DIface : public qObject {
 public:
  virtual bool SetSizeInCells(int _iW, int _iH) = 0;
  virtual void GetSizeInCells(int* _piW, int* _piH) = 0;
  virtual int GetCellPixW() = 0;
  virtual int GetCellPixH() = 0;
  // Every item takes the whole grid (a one-item slot).
  virtual bool IsWholeSlot() = 0;
};
LW_DECLARE_IID(qInventory2DIface, IID_qInventory2DIface);

// The face of a grid inventory with cell storage: only the object model's two
// operations; the placement operations are the class's own.
class qInventory3DIface : public qObject {};
LW_DECLARE_IID(qInventory3DIface, IID_qInventory3DIface);

}  // namespace lw
