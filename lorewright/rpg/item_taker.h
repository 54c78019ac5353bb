// qItemTaker: the face through which the inventories tell their owner (the
// hero) about items that enter or leave them, and ask whether it can use one.
#pragma once

#include "lorewright/utils/object.h"

namespace lw {

class qInventoryItemIface;
class qInventoryIface;

class qItemTaker : public qObject {
 public:
  virtual void OnItemRemoved(qInventoryItemIface* _pItem, qInventoryIface* _pSender, bool _bQuiet) = 0;
  virtual void OnItemPlaced(qInventoryItemIface* _pItem, qInventoryIface* _pSender) = 0;
  virtual bool MeetsRequirements(qInventoryItemIface* _pItem) = 0;
  virtual bool CanUse(qInventoryItemIface* _pItem) = 0;
  // Writes the unmet requirement codes to _piCodes (at most two; may be null)
  // and returns how many there are.
  virtual int GetUnmetRequirements(qInventoryItemIface* _pItem, int* _piCodes) = 0;
  virtual void OnItemDropped(qInventoryItemIface* _pItem) = 0;
};
LW_DECLARE_IID(qItemTaker, IID_qItemTaker);

}  // namespace lw
