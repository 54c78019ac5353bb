// An item taker that records what the inventories tell it, for tests of the
// inventories and of what listens to them.
#pragma once

#include <string>
#include <vector>

#include "lorewright/inventory/inventory_item.h"
#include "lorewright/rpg/item_taker.h"

namespace lwtest {

class RecordingTaker : public lw::qItemTaker {
 public:
  struct Call {
    std::string what;  // "placed", "removed", "removed quietly", "dropped"
    lw::qInventoryItemIface* item;
    lw::qInventoryIface* inv;
  };
  std::vector<Call> calls;
  // Items CanUse refuses.
  std::vector<lw::qInventoryItemIface*> unusable;

  void* CastTo(int _iId) override {
    LW_ANSWER(lw::qItemTaker);
    return nullptr;
  }
  void Destroy() override {}
  void OnItemRemoved(lw::qInventoryItemIface* item, lw::qInventoryIface* inv, bool quiet) override {
    calls.push_back({quiet ? "removed quietly" : "removed", item, inv});
  }
  void OnItemPlaced(lw::qInventoryItemIface* item, lw::qInventoryIface* inv) override {
    calls.push_back({"placed", item, inv});
  }
  bool MeetsRequirements(lw::qInventoryItemIface*) override { return true; }
  bool CanUse(lw::qInventoryItemIface* item) override {
    for (lw::qInventoryItemIface* p : unusable) {
      if (p == item) return false;
    }
    return true;
  }
  int GetUnmetRequirements(lw::qInventoryItemIface*, int*) override { return 0; }
  void OnItemDropped(lw::qInventoryItemIface* item) override { calls.push_back({"dropped", item, nullptr}); }

  // The calls of one kind, in order.
  std::vector<lw::qInventoryItemIface*> Items(const std::string& what) const {
    std::vector<lw::qInventoryItemIface*> out;
    for (const Call& c : calls) {
      if (c.what == what) out.push_back(c.item);
    }
    return out;
  }
};

}  // namespace lwtest
