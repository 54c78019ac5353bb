// A hero interface whose every operation answers "nothing": the base of test
// fakes that stand in for the hero and override only what a test looks at.
#pragma once

#include "lorewright/inventory/inventory_item.h"
#include "lorewright/rpg/hero_iface.h"

namespace lwtest {

// One answer is not "nothing": CanAffordShopItem says yes. Buying still fails, because CanBuy,
// BuyItem and BuyFromBase all report ITEM_ADDEDNOT. A fake that overrides one of these may need to
// override the others to stay consistent.
class StubHero : public lw::qRPGHeroIface {
 public:
  // An id that LW_ANSWER doesn't handle gets null, so a fake offering a further interface has to
  // override this.
  void* CastTo(int _iId) override {
    LW_ANSWER(lw::qRPGHeroIface);
    return nullptr;
  }
  // Does nothing, so a fake can live on the stack or as a member; whoever created it ends its
  // life.
  void Destroy() override {}
  int GetMoney() override { return 0; }
  bool CanAffordShopItem(lw::qInventoryItemIface*) override { return true; }
  int CanBuy(lw::qInventoryItemIface*) override { return lw::ITEM_ADDEDNOT; }
  int BuyItem(lw::qInventoryItemIface*, bool, lw::qInventoryItemIface** placed, int) override {
    // The output is optional. When given, it is cleared so that the caller never reads an unset
    // pointer after a refusal.
    if (placed) *placed = nullptr;
    return lw::ITEM_ADDEDNOT;
  }
  int AddItem(lw::qInventoryItemIface*) override { return lw::ITEM_ADDEDNOT; }
  bool GiveMoney(int, bool) override { return false; }
  bool AddHp(int, bool) override { return false; }
  int GetHp() override { return 0; }
  void RestoreHp() override {}
  bool RemoveItemById(int) override { return false; }
  bool RemoveItem(lw::qInventoryItemIface*) override { return false; }
  // A bare hero carries nothing: weapon, armor and item lookups all give null, so a test whose
  // code needs one must override the matching getter.
  lw::qRPGBaseObject* GetCurrentWeapon() override { return nullptr; }
  lw::qInventoryItemIface* GetArmor() override { return nullptr; }
  lw::qInventoryItemIface* GetFirstItemOf(int) override { return nullptr; }
  bool GiveExperience(int, bool) override { return false; }
  bool Update() override { return false; }
  void SetBody(lw::qHeroBody*) override {}
  void SetItemTaker(lw::qGroundHost*) override {}
  lw::qInvServerIface* GetInvServer() override { return nullptr; }
  int TakeDirtyState(int) override { return 0; }
  void SetInvulnerable(bool) override {}
  void SetAutoEquip(bool) override {}
  int BuyFromBase(lw::qInventoryItemIface*, lw::qInventoryItemIface** placed, int) override {
    if (placed) *placed = nullptr;
    return lw::ITEM_ADDEDNOT;
  }
  int SellItem(lw::qInventoryItemIface*) override { return 0; }
  bool AutoSwitchWeapon() override { return false; }
  void SelectBestWeapon() override {}
  void CopyFrom(lw::qInventoryItemIface*) override {}
  void SetDamageFactor(float) override {}
  int GetUseMedTime() override { return 0; }
  void OnItemDropped(lw::qInventoryItemIface*) override {}
  bool EquipForMode(bool) override { return false; }
  lw::qInventory* GetModeInventory(bool) override { return nullptr; }
};

}  // namespace lwtest
