// The hero's own interface (id 0), as far as the rest of the model asks it.
// The hero class adds its further operations here.
#pragma once

#include "lorewright/utils/object.h"

namespace lw {

class qInventoryItemIface;

class qRPGHeroIface : public qObject {
 public:
  // Whether the hero has the money for the shop's item.
  virtual bool CanAffordShopItem(qInventoryItemIface* _pItem) = 0;
  // The first item of the hero's inventory number _iInvNum (INV_ numbers),
  // or null when it is empty or there is no such inventory.
  virtual qInventoryItemIface* GetFirstItemOf(int _iInvNum) = 0;
};
LW_DECLARE_IID(qRPGHeroIface, IID_qRPGHeroIface);

}  // namespace lw
