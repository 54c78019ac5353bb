// A small inventory for testing items on their own: it records what the items
// tell it and can act as a grid slot.
#pragma once

#include <vector>

#include "lorewright/inventory/inventory_iface.h"
#include "lorewright/inventory/inventory_item.h"

namespace lwtest {

// Items are put in directly with Put, with no check of size, filter or free cells, and leave
// through RemoveItem. The inventory does not own them, yet its destructor reads every item still
// listed, so those items must outlive it.
class FakeInventory : public lw::qInventoryIface, public lw::qInventory2DIface {
 public:
  explicit FakeInventory(bool grid = false) : grid_(grid) {}
  // Like every inventory, it leaves the items it still holds in none.
  ~FakeInventory() override {
    for (lw::qInventoryItem* item : items) {
      // An item that has since been given to another inventory may still be listed here, and its
      // newer link must stay as it is.
      if (item->GetInventory() == static_cast<lw::qInventoryIface*>(this)) item->SetInventory(nullptr);
    }
  }

  bool unlimited = false;
  bool wholeSlot = false;
  int width = 2, height = 3;
  int number = 7;
  lw::qItemTaker* taker = nullptr;
  int changed = 0, ammoChanged = 0;
  std::vector<lw::qInventoryItem*> items;
  // Items taken out through RemoveItem, in order of removal; the destructor does not touch them.
  std::vector<lw::qInventoryItem*> removed;

  void Put(lw::qInventoryItem* item) {
    items.push_back(item);
    item->SetInventory(this);
  }

  void* CastTo(int _iId) override {
    LW_ANSWER(lw::qInventoryIface);
    // Without the grid flag the 2D interface is withheld, although the class implements it, so a
    // caller that asks sees a plain inventory.
    if (grid_) LW_ANSWER(lw::qInventory2DIface);
    return nullptr;
  }
  void Destroy() override {}
  int GetSlotNum() override { return 0xffff; }
  bool IsEquipment() override { return false; }
  int GetTypeFilter() override { return 14; }
  int GetKindFilter() override { return 16; }
  void SetFilter(int, int, bool) override {}
  const char* GetName() override { return "fake"; }
  void SetUnlimited(bool u) override { unlimited = u; }
  int GetInvNum() override { return number; }
  bool IsUnlimited() override { return unlimited; }
  void SetChanged() override { ++changed; }
  void SetAmmoChanged() override { ++ammoChanged; }
  // Drops the first matching entry, unlinks the item and logs it; an item that is not listed gives
  // null and nothing changes.
  lw::qInventoryItem* RemoveItem(lw::qInventoryItem* item) override {
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i] == item) {
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        item->SetInventory(nullptr);
        removed.push_back(item);
        return item;
      }
    }
    return nullptr;
  }
  lw::qItemTaker* GetItemTaker() override { return taker; }
  // Accepts any size, zero and negative ones included, and does not look at the items held.
  bool SetSizeInCells(int w, int h) override {
    width = w;
    height = h;
    return true;
  }
  void GetSizeInCells(int* w, int* h) override {
    *w = width;
    *h = height;
  }
  int GetCellPixW() override { return 37; }
  int GetCellPixH() override { return 37; }
  bool IsWholeSlot() override { return wholeSlot; }

 private:
  bool grid_;
};

}  // namespace lwtest
