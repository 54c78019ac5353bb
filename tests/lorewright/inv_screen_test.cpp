// The inventory screen and the world around the hero: the item held by the
// mouse (picked up, put back, sold into the shop), buying from the shop, and
// taking up what lies on the ground, each with the calls the game-side fakes
// recorded.
#include <functional>
#include <string>
#include <vector>

#include "lorewright/hero/hero.h"
#include "lorewright/inventory/inventory_3d.h"
#include "lorewright/rpg/rpg_object_factory.h"
#include "platform/base/clock.h"
#include "tests/lorewright/support/hero_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace lw;
using lwtest::CallLog;

constexpr float kCell = 37.0f;

// A trade handler that lets a test act when a purchase is reported.
class ActingTrade : public lwtest::FakeTrade {
 public:
  using FakeTrade::FakeTrade;
  std::function<void()> onBought;
  void OnBought(qInventoryItemIface* obj) override {
    FakeTrade::OnBought(obj);
    if (onBought) onBought();
  }
};

class InvScreen : public lwtest::HeroTest {
 protected:
  void SetUp() override {
    HeroTest::SetUp();
    LoadItems(true);
    hero = NewHero();
    ASSERT_NE(hero, nullptr);
    server = Server(hero);
    AttachParties(hero);
    // The backpack at the origin, the shop below it, the shelf and the
    // ground further down, every other slot off to the right.
    for (int i = 0; i < INV_CNT; ++i) server->SetInvPos(i, 1000.0f + 200.0f * static_cast<float>(i), 0);
    server->SetInvPos(INV_MAIN, 0, 0);
    server->SetInvPos(INV_SHOP, 0, 300);
    server->SetInvPos(INV_AMMO, 0, 700);
    server->SetInvPos(INV_GRND, 0, 800);
    hero->SetParam(qRPGHero::PARAM_MONEY, 100);
    ClearReports();
    calls.clear();
  }
  // The screen point of a cell's centre.
  float X(int inv, int cx) {
    float x = 0, y = 0;
    server->GetCellInv(inv)->GetOrigin(&x, &y);
    return x + kCell * static_cast<float>(cx) + kCell / 2;
  }
  float Y(int inv, int cy) {
    float x = 0, y = 0;
    server->GetCellInv(inv)->GetOrigin(&x, &y);
    return y + kCell * static_cast<float>(cy) + kCell / 2;
  }
  qRPGBaseObject* PutAt(const char* name, int inv, int cx, int cy) {
    qRPGBaseObject* obj = Clone(name);
    EXPECT_EQ(server->GetCellInv(inv)->AddItemAt(obj, cx, cy) & ITEM_ADDEDFULL, ITEM_ADDEDFULL) << name;
    return obj;
  }
  // The item's top left cell ({-1, -1} outside that inventory).
  std::pair<int, int> CellOf(qInventoryItemIface* item, int inv) {
    int x = -1, y = -1;
    if (!server->GetCellInv(inv)->FindItemCell(item, &x, &y)) return {-1, -1};
    return {x, y};
  }

  qRPGHero* hero = nullptr;
  qInvServer* server = nullptr;
};

TEST_F(InvScreen, PickingUpAndPuttingBackOnTheSameCell) {
  qRPGBaseObject* magnum = PutAt("Magnum", INV_MAIN, 2, 1);
  // Grabbed a little off its centre.
  const float px = X(INV_MAIN, 2) + 5, py = Y(INV_MAIN, 1) - 3;
  EXPECT_EQ(server->PickItemAt(px, py), magnum);
  EXPECT_EQ(server->GetTakenItem(), magnum);
  EXPECT_FALSE(magnum->IsInInventory());
  EXPECT_FALSE(server->IsForBuy());
  float gx = 0, gy = 0;
  server->GetGrabOffset(&gx, &gy);
  EXPECT_EQ(gx, 5);
  EXPECT_EQ(gy, -3);
  EXPECT_TRUE(server->TakeTakenChanged());
  EXPECT_FALSE(server->TakeTakenChanged());
  // The hand holds one item: picking another would lose the first.
  EXPECT_EQ(server->PickItemAt(px, py), nullptr);
  EXPECT_EQ(CountReports("!m_pTakenItem"), 1);
  ClearReports();

  EXPECT_EQ(server->PutTakenItem(px, py, false), ITEM_ADDEDFULL);
  EXPECT_EQ(CellOf(magnum, INV_MAIN), std::make_pair(2, 1));
  EXPECT_EQ(server->GetTakenItem(), nullptr);
  EXPECT_TRUE(server->TakeTakenChanged());
  EXPECT_EQ(hero->GetMoney(), 100);  // no sale

  // Returned from anywhere, it goes back to its cell, however it was grabbed.
  EXPECT_EQ(server->PickItemAt(X(INV_MAIN, 2) + 15, Y(INV_MAIN, 1) + 15), magnum);
  EXPECT_EQ(server->ReturnTakenItem(), ITEM_ADDEDFULL);
  EXPECT_EQ(CellOf(magnum, INV_MAIN), std::make_pair(2, 1));
  EXPECT_EQ(server->GetTakenItem(), nullptr);
  EXPECT_EQ(calls, CallLog{});
  EXPECT_TRUE(Reports().empty());
}

TEST_F(InvScreen, ABackpackItemPutIntoTheShopIsSold) {
  qRPGBaseObject* clip = PutAt("Clip", INV_MAIN, 0, 0);
  clip->SetNumInCell(20);
  const int price = clip->GetStackSellPrice();
  ASSERT_GT(price, 0);
  ASSERT_EQ(server->PickItemAt(X(INV_MAIN, 0), Y(INV_MAIN, 0)), clip);
  EXPECT_EQ(server->PutTakenItem(X(INV_SHOP, 1), Y(INV_SHOP, 1), false), ITEM_ADDEDFULL);
  EXPECT_EQ(CellOf(clip, INV_SHOP), std::make_pair(1, 1));
  EXPECT_EQ(hero->GetMoney(), 100 + price);
  EXPECT_EQ(calls, CallLog{"Notifier.Event 45 0"});
  calls.clear();

  // Taken from the shop it must be paid for; put back on a shelf, nothing is
  // bought.
  ASSERT_EQ(server->PickItemAt(X(INV_SHOP, 1), Y(INV_SHOP, 1)), clip);
  EXPECT_TRUE(server->IsForBuy());
  EXPECT_EQ(server->PutTakenItem(X(INV_SHOP, 3), Y(INV_SHOP, 0), false), ITEM_ADDEDFULL);
  EXPECT_FALSE(server->IsForBuy());
  EXPECT_EQ(hero->GetMoney(), 100 + price);
  EXPECT_EQ(calls, CallLog{});

  // Put into the backpack, the trade handler decides; it refuses, and the
  // item stays in the hand until a forced put-down returns it to the shelf
  // without selling it again.
  ASSERT_EQ(server->PickItemAt(X(INV_SHOP, 3), Y(INV_SHOP, 0)), clip);
  EXPECT_EQ(server->PutTakenItem(X(INV_MAIN, 4), Y(INV_MAIN, 2), false), ITEM_ADDEDNOT);
  EXPECT_EQ(server->GetTakenItem(), clip);
  EXPECT_EQ(server->PutTakenItem(X(INV_MAIN, 4), Y(INV_MAIN, 2), true), ITEM_ADDEDNOT);
  EXPECT_EQ(server->GetTakenItem(), nullptr);
  EXPECT_EQ(CellOf(clip, INV_SHOP), std::make_pair(3, 0));
  EXPECT_EQ(hero->GetMoney(), 100 + price);
  const std::string drop = "Trade.DropOutside Clip " + std::to_string(static_cast<int>(X(INV_MAIN, 4))) + ".5 " +
                           std::to_string(static_cast<int>(Y(INV_MAIN, 2))) + ".5 1";
  EXPECT_EQ(calls, (CallLog{drop, drop}));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(InvScreen, BuyingWithTooLittleMoneyChangesNothing) {
  qRPGBaseObject* shotgun = PutAt("Shotgun", INV_SHOP, 0, 0);  // 500
  EXPECT_EQ(server->BuyItem(shotgun, X(INV_MAIN, 0), Y(INV_MAIN, 0)), nullptr);
  EXPECT_EQ(calls, CallLog{"Notifier.Message 3 0"});
  EXPECT_EQ(hero->GetMoney(), 100);
  EXPECT_EQ(CellOf(shotgun, INV_SHOP), std::make_pair(0, 0));
  EXPECT_EQ(hero->GetInv(INV_MAIN)->GetItemsCnt(), 0);
  calls.clear();

  // With the money, a copy lands on the backpack cell under the pointer.
  hero->SetParam(qRPGHero::PARAM_MONEY, 1000);
  qInventoryItemIface* bought = server->BuyItem(shotgun, X(INV_MAIN, 3), Y(INV_MAIN, 2));
  ASSERT_NE(bought, nullptr);
  EXPECT_NE(bought, static_cast<qInventoryItemIface*>(shotgun));
  EXPECT_EQ(CellOf(bought, INV_MAIN), std::make_pair(3, 2));
  EXPECT_EQ(hero->GetMoney(), 500);
  EXPECT_EQ(CellOf(shotgun, INV_SHOP), std::make_pair(0, 0));
  EXPECT_EQ(calls, CallLog{"Trade.OnBought Shotgun"});
  EXPECT_TRUE(Reports().empty());
}

TEST_F(InvScreen, ABoughtCopyThatFindsNoPlaceIsPaidBack) {
  ActingTrade acting(&calls);
  server->SetTradeHandler(&acting);
  // The pistol holds the magnum's slot, and the hero cannot use the magnum.
  PutAt("Pistol", INV_WEAPON_1, 0, 0);
  qRPGBaseObject* magnum = PutAt("Magnum", INV_SHOP, 0, 0);
  // While the purchase is reported, the game fills the backpack.
  acting.onBought = [&] {
    while (hero->GetInv(INV_MAIN)->AddItemDefault(Clone("Key"), nullptr) & ITEM_ADDEDFULL) {
    }
  };
  calls.clear();
  hero->SetParam(qRPGHero::PARAM_MONEY, 1000);
  EXPECT_EQ(server->BuyItem(magnum, X(INV_MAIN, 0), Y(INV_MAIN, 0)), nullptr);
  EXPECT_EQ(hero->GetMoney(), 1000);  // nothing was stored, nothing is spent
  EXPECT_EQ(calls, (CallLog{"Trade.OnBought Magnum", "Notifier.Message 1 0"}));
  EXPECT_EQ(CountReports("0"), 1);
  EXPECT_EQ(CellOf(magnum, INV_SHOP), std::make_pair(0, 0));
}

TEST_F(InvScreen, WithoutABoughtCopyTheShopsItemStaysOnItsShelf) {
  hero->SetParam(qRPGHero::PARAM_MONEY, 1000);
  qRPGBaseObject* magnum = PutAt("Magnum", INV_SHOP, 0, 0);
  calls.clear();
  // No weapon can be made: the copy fails and the payment comes back.
  qScopedRPGObjectCreator noWeapons(TYPE_WEAPON, nullptr);
  EXPECT_EQ(server->BuyItem(magnum, X(INV_MAIN, 1), Y(INV_MAIN, 1)), nullptr);
  EXPECT_EQ(hero->GetMoney(), 1000);
  EXPECT_EQ(CellOf(magnum, INV_SHOP), std::make_pair(0, 0));
  EXPECT_EQ(hero->GetInv(INV_MAIN)->GetItemsCnt(), 0);
  EXPECT_EQ(calls, (CallLog{"Trade.OnBought -", "Notifier.Message 1 0"}));
}

class GroundPickup : public InvScreen {
 protected:
  void SetUp() override {
    InvScreen::SetUp();
    now = plat::TimeGetTime();
  }
  qRPGBaseObject* Lying(const char* name, int worldId, unsigned droppedAgo, float x, float y, float z,
                        int listedId = -1) {
    qRPGBaseObject* obj = Clone(name);
    obj->SetGroundParam(worldId);
    obj->SetGroundParam2(static_cast<int>(now - droppedAgo));
    ground.lying.push_back({obj, listedId < 0 ? worldId : listedId, x, y, z});
    return obj;
  }
  gwtest::ManualClock clock{100000};
  unsigned now = 0;
};

TEST_F(GroundPickup, FreshDropsAreListedAndOlderOnesTaken) {
  qRPGBaseObject* fresh = Lying("Magnum", 7, 5000, 1, 1, 1);
  qRPGBaseObject* edge = Lying("Key", 8, 10000, 2, 2, 2);     // exactly ten seconds: still fresh
  qRPGBaseObject* old = Lying("Sawnoff", 9, 20000, 3, 4, 5);  // new: half a pack of Shells comes along
  qRPGBaseObject* cash = Lying("Cash", 0, 1000, 6, 7, 8, 11);  // used at once, no world id of its own
  server->PickUpGroundItems(now);
  EXPECT_EQ(Names(hero->GetInv(INV_GRND)), (std::vector<std::string>{"Magnum", "Key"}));
  EXPECT_EQ(hero->GetFirstItemOf(INV_WEAPON_2), static_cast<qInventoryItemIface*>(old));
  EXPECT_EQ(Names(hero->GetInv(INV_MAIN)), std::vector<std::string>{"Shells"});
  EXPECT_EQ(hero->GetFirstItemOf(INV_MAIN)->GetNumInCell(), 5);
  EXPECT_EQ(hero->GetMoney(), 150);
  EXPECT_EQ(calls, (CallLog{"Ground.DropToGround Magnum",
                            "Ground.DropToGround Key",
                            "Body.SetWeaponState 0 0",  // the sawn-off is held
                            "Ground.GetGroundPos 9",
                            "Ground.RemoveGroundObject Sawnoff 1",
                            "Notifier.OnPickedUp Sawnoff 1 3 4 5",
                            "Body.OnParamGrown 18 50",
                            "Ground.GetGroundPos 11",
                            "Ground.RemoveGroundId 11 1",
                            "Notifier.OnPickedUp Cash 1 6 7 8"}));
  EXPECT_TRUE(Reports().empty());
  calls.clear();

  // Six seconds on: the magnum is no longer fresh and is taken (its bonus
  // ammunition too); the key is out of reach and leaves the list quietly.
  clock.Advance(6000);
  now = plat::TimeGetTime();
  ground.lying = {{fresh, 7, 1, 1, 1}};
  ground.outOfReach = {edge};
  server->PickUpGroundItems(now);
  EXPECT_EQ(hero->GetInv(INV_GRND)->GetItemsCnt(), 0);
  EXPECT_EQ(hero->GetFirstItemOf(INV_WEAPON_1), static_cast<qInventoryItemIface*>(fresh));
  EXPECT_EQ(Names(hero->GetInv(INV_MAIN)), (std::vector<std::string>{"Shells", "Clip"}));
  EXPECT_EQ(calls, (CallLog{"Ground.GetGroundPos 7", "Ground.RemoveGroundObject Magnum 1",
                            "Notifier.OnPickedUp Magnum 1 1 1 1"}));
  (void)cash;
}

TEST_F(GroundPickup, WhatTheHeroCannotTakeIsListedWithAMessage) {
  PutAt("Plate", INV_ARMOR, 0, 0);
  while (hero->GetInv(INV_MAIN)->AddItemDefault(Clone("Key"), nullptr) & ITEM_ADDEDFULL) {
  }
  calls.clear();
  qRPGBaseObject* vest = Lying("Vest", 4, 60000, 0, 0, 0);
  server->PickUpGroundItems(now);
  EXPECT_EQ(Names(hero->GetInv(INV_GRND)), std::vector<std::string>{"Vest"});
  EXPECT_EQ(vest->GetInventoryNum(), INV_GRND);
  EXPECT_EQ(calls, (CallLog{"Ground.DropToGround Vest", "Notifier.Message 4 0"}));
  calls.clear();
  // Without a ground host nothing is picked up.
  hero->GetInvServer()->SetItemTaker(nullptr);
  ClearReports();
  server->PickUpGroundItems(now);
  EXPECT_EQ(CountReports("m_pItemTaker"), 1);
  EXPECT_EQ(calls, CallLog{});
}

}  // namespace

namespace {

TEST_F(InvScreen, AWeaponPutOntoTheOneInItsSlotSwapsPlacesWithIt) {
  qRPGBaseObject* shotgun = PutAt("Shotgun", INV_WEAPON_2, 0, 0);
  qRPGBaseObject* sawnoff = PutAt("Sawnoff", INV_MAIN, 3, 2);  // 2 by 1
  float cx = 0, cy = 0;
  server->GetCellInv(INV_MAIN)->GetItemScreenPos(sawnoff, &cx, &cy, true);
  ASSERT_EQ(server->PickItemAt(cx, cy), sawnoff);
  EXPECT_EQ(server->PutTakenItem(X(INV_WEAPON_2, 0) + kCell / 2, Y(INV_WEAPON_2, 0), false), ITEM_ADDEDFULL);
  EXPECT_EQ(hero->GetFirstItemOf(INV_WEAPON_2), static_cast<qInventoryItemIface*>(sawnoff));
  // The old weapon went back to the cell the new one came from.
  EXPECT_EQ(CellOf(shotgun, INV_MAIN), std::make_pair(3, 2));
  EXPECT_EQ(server->GetTakenItem(), nullptr);
  EXPECT_EQ(calls, CallLog{});
  EXPECT_TRUE(Reports().empty());
}

TEST_F(InvScreen, AForcedPutDownEndsInTheHeroTheGroundListOrTheWorld) {
  // Handed over with no place of its own and refused outside: the hero takes it.
  qRPGBaseObject* magnum = Clone("Magnum");
  EXPECT_TRUE(server->SetTakenItem(magnum, false));
  EXPECT_EQ(server->PutTakenItem(5000, 5000, false), ITEM_ADDEDNOT);
  EXPECT_EQ(server->GetTakenItem(), magnum);
  EXPECT_EQ(server->PutTakenItem(5000, 5000, true), ITEM_ADDEDFULL);
  EXPECT_EQ(hero->GetFirstItemOf(INV_WEAPON_1), static_cast<qInventoryItemIface*>(magnum));
  EXPECT_EQ(calls, (CallLog{"Trade.DropOutside Magnum 5000 5000 0", "Trade.DropOutside Magnum 5000 5000 0"}));
  calls.clear();
  // A second magnum finds the slot taken and the backpack full: it is listed
  // on the ground, which puts it into the world.
  while (hero->GetInv(INV_MAIN)->AddItemDefault(Clone("Key"), nullptr) & ITEM_ADDEDFULL) {
  }
  qRPGBaseObject* second = Clone("Magnum");
  server->SetTakenItem(second, false);
  EXPECT_EQ(server->PutTakenItem(5000, 5000, true), ITEM_ADDEDFULL);
  EXPECT_EQ(second->GetInventoryNum(), INV_GRND);
  EXPECT_EQ(calls, (CallLog{"Trade.DropOutside Magnum 5000 5000 0", "Ground.DropToGround Magnum"}));
  EXPECT_TRUE(Reports().empty());
  calls.clear();
  // With the ground list full too, only the world is left; a world that
  // refuses leaves the item in the hand rather than losing it.
  while (hero->GetInv(INV_GRND)->AddItemDefault(Clone("Key"), nullptr) & ITEM_ADDEDFULL) {
  }
  calls.clear();
  qRPGBaseObject* third = Clone("Magnum");
  server->SetTakenItem(third, false);
  ground.dropSucceeds = false;
  EXPECT_EQ(server->PutTakenItem(5000, 5000, true), ITEM_ADDEDNOT);
  EXPECT_EQ(server->GetTakenItem(), third);
  EXPECT_EQ(CountReports("buff"), 1);
  ground.dropSucceeds = true;
  EXPECT_EQ(server->PutTakenItem(5000, 5000, true), ITEM_ADDEDFULL);
  EXPECT_EQ(server->GetTakenItem(), nullptr);
  EXPECT_EQ(calls, (CallLog{"Trade.DropOutside Magnum 5000 5000 0", "Ground.DropToGround Magnum",
                            "Trade.DropOutside Magnum 5000 5000 0", "Ground.DropToGround Magnum"}));
}

TEST_F(InvScreen, QuickMoveBetweenTheBackpackAndTheSlots) {
  qRPGBaseObject* sawnoff = PutAt("Sawnoff", INV_MAIN, 0, 0);
  EXPECT_FALSE(server->QuickMove(sawnoff));
  EXPECT_EQ(hero->GetFirstItemOf(INV_WEAPON_2), static_cast<qInventoryItemIface*>(sawnoff));
  // A second weapon of the kind is exchanged with the one in the slot.
  qRPGBaseObject* shotgun = PutAt("Shotgun", INV_MAIN, 4, 3);
  EXPECT_FALSE(server->QuickMoveAt(X(INV_MAIN, 4), Y(INV_MAIN, 3)));
  EXPECT_EQ(hero->GetFirstItemOf(INV_WEAPON_2), static_cast<qInventoryItemIface*>(shotgun));
  EXPECT_EQ(sawnoff->GetInventoryNum(), INV_MAIN);
  // From a slot, back into the backpack.
  EXPECT_FALSE(server->QuickMove(shotgun));
  EXPECT_EQ(shotgun->GetInventoryNum(), INV_MAIN);
  EXPECT_EQ(hero->GetInv(INV_WEAPON_2)->GetItemsCnt(), 0);
  // Plain objects and shop items stay where they are.
  qRPGBaseObject* key = PutAt("Key", INV_MAIN, 7, 0);
  qRPGBaseObject* shop = PutAt("Minigun", INV_SHOP, 0, 0);
  server->QuickMove(key);
  server->QuickMove(shop);
  EXPECT_EQ(key->GetInventoryNum(), INV_MAIN);
  EXPECT_EQ(shop->GetInventoryNum(), INV_SHOP);
  EXPECT_FALSE(server->QuickMoveAt(5000, 5000));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(InvScreen, PointsFindInventoriesItemsAndDropTargets) {
  qRPGBaseObject* clip = PutAt("Clip", INV_MAIN, 1, 1);
  EXPECT_EQ(server->GetInvAtPoint(X(INV_MAIN, 5), Y(INV_MAIN, 3)), hero->GetInv(INV_MAIN));
  EXPECT_EQ(server->GetInvAtPoint(X(INV_SHOP, 2), Y(INV_SHOP, 2)), hero->GetInv(INV_SHOP));
  EXPECT_EQ(server->GetInvAtPoint(5000, 5000), nullptr);
  EXPECT_EQ(server->GetItemAtPoint(X(INV_MAIN, 1), Y(INV_MAIN, 1)), static_cast<qInventoryItemIface*>(clip));
  EXPECT_EQ(server->GetItemAtPoint(X(INV_MAIN, 2), Y(INV_MAIN, 1)), nullptr);
  EXPECT_EQ(clip->GetInventoryNum(), INV_MAIN);  // looking takes nothing out
  qRPGBaseObject* pistol = Clone("Pistol");
  qInventoryItemIface* under = nullptr;
  EXPECT_EQ(server->FindDropTarget(pistol, X(INV_WEAPON_1, 0), Y(INV_WEAPON_1, 0), &under), INV_WEAPON_1);
  EXPECT_EQ(server->FindDropTarget(pistol, X(INV_WEAPON_2, 0), Y(INV_WEAPON_2, 0), &under), -1);
  EXPECT_TRUE(server->CanAddTo(INV_WEAPON_1, pistol));
  EXPECT_FALSE(server->CanAddTo(INV_ARMOR, pistol));
  EXPECT_TRUE(Reports().empty());
}

}  // namespace

namespace {

TEST_F(InvScreen, APartMergeSendsTheRestBackToItsCell) {
  qRPGBaseObject* stack = PutAt("Clip", INV_MAIN, 5, 3);
  stack->SetNumInCell(90);  // room for 10 more
  qRPGBaseObject* clip = PutAt("Clip", INV_MAIN, 2, 0);
  clip->SetNumInCell(30);
  ASSERT_EQ(server->PickItemAt(X(INV_MAIN, 2), Y(INV_MAIN, 0)), clip);
  const int r = server->PutTakenItem(X(INV_MAIN, 5), Y(INV_MAIN, 3), false);
  EXPECT_EQ(r, ITEM_MERGED | ITEM_ADDEDPART);
  EXPECT_EQ(stack->GetNumInCell(), 100);
  EXPECT_EQ(clip->GetNumInCell(), 20);
  EXPECT_EQ(CellOf(clip, INV_MAIN), std::make_pair(2, 0));
  EXPECT_EQ(server->GetTakenItem(), nullptr);
  EXPECT_EQ(hero->GetMoney(), 100);
  EXPECT_EQ(calls, CallLog{});
  EXPECT_TRUE(Reports().empty());
}

TEST_F(InvScreen, AReturnedItemLandsOnItsOwnCellsWhereverItWasGrabbed) {
  qRPGBaseObject* sawnoff = PutAt("Sawnoff", INV_MAIN, 3, 2);  // 2 by 1
  float cx = 0, cy = 0;
  server->GetCellInv(INV_MAIN)->GetItemScreenPos(sawnoff, &cx, &cy, true);
  // Grabbed near its right end, almost a cell off its centre.
  ASSERT_EQ(server->PickItemAt(cx + 30, cy + 10), sawnoff);
  EXPECT_EQ(server->ReturnTakenItem(), ITEM_ADDEDFULL);
  EXPECT_EQ(CellOf(sawnoff, INV_MAIN), std::make_pair(3, 2));
  EXPECT_EQ(server->GetTakenItem(), nullptr);
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
