// The hero's item rules: what items demand of the hero, the parent links its
// inventories make, giving and equipping, the held weapon and how it changes,
// ammunition counts, buying and selling, and the game-mode item lists.
#include <string>
#include <vector>

#include "lorewright/hero/hero.h"
#include "lorewright/items/armor.h"
#include "lorewright/items/weapon.h"
#include "tests/lorewright/support/hero_fixture.h"

namespace {

using namespace lw;
using lwtest::NameOf;

class HeroItems : public lwtest::HeroTest {
 protected:
  void SetUp() override {
    HeroTest::SetUp();
    LoadItems(true);  // with the host: parents' values count
    hero = NewHero();
    ASSERT_NE(hero, nullptr);
    ClearReports();
  }
  qInventoryItemIface* Put(const char* name, int inv) {
    qRPGBaseObject* obj = Clone(name);
    EXPECT_NE(hero->GetInv(inv)->AddItemDefault(obj, nullptr) & ITEM_ADDEDFULL, 0) << name;
    return obj;
  }
  std::vector<int> Unmet(qInventoryItemIface* item) {
    int codes[2] = {-1, -1};
    const int n = hero->GetUnmetRequirements(item, codes);
    EXPECT_EQ(n, hero->GetUnmetRequirements(item, nullptr));
    EXPECT_EQ(hero->CanUse(item), n == 0);
    EXPECT_EQ(hero->MeetsRequirements(item), n == 0);
    return std::vector<int>(codes, codes + n);
  }

  qRPGHero* hero = nullptr;
};

TEST_F(HeroItems, RequirementCodes) {
  qRPGBaseObject* brokenVest = Clone("Vest");
  brokenVest->SetParam(qRPGArmor::RPGARMOR_HP, 0);
  struct Case {
    const char* what;
    qInventoryItemIface* item;
    int param, value;  // the hero's skill before asking
    std::vector<int> codes;
  } cases[] = {
      {"Shotgun at 39", Clone("Shotgun"), 8, 39, {2}},
      {"Shotgun at 40", Clone("Shotgun"), 8, 40, {}},
      {"Magnum needs Pistols", Clone("Magnum"), 7, 19, {2}},
      {"Fist needs nothing", Clone("Fist"), 7, 0, {}},
      {"broken Vest, S_Armor 5", brokenVest, 4, 5, {3, 1}},
      {"Vest, S_Armor 10", Clone("Vest"), 4, 10, {}},
      {"Brain at Intelligence 4", Clone("Brain"), 1, 4, {43}},
      {"Brain at Intelligence 5", Clone("Brain"), 1, 5, {}},
      {"Key", Clone("Key"), 1, 0, {}},
  };
  for (const Case& c : cases) {
    hero->SetParam(c.param, c.value);
    EXPECT_EQ(Unmet(c.item), c.codes) << c.what;
  }
  EXPECT_TRUE(Reports().empty()) << LogDump();
  // A weapon without a valid kind sets no demand and is reported.
  qRPGBaseObject* odd = Clone("Pistol");
  odd->SetItemKind(16);
  EXPECT_EQ(hero->GetUnmetRequirements(odd, nullptr), 0);
  EXPECT_EQ(CountReports("0"), 1);
  EXPECT_EQ(hero->GetUnmetRequirements(nullptr, nullptr), 0);
  EXPECT_EQ(CountReports("_pObj"), 1);
}

TEST_F(HeroItems, CarriedItemsHaveTheHeroAsParentAndEquippedImplantsAddTheirValues) {
  hero->SetParam(7, 30);  // Pistols
  hero->SetParam(1, 5);   // Intelligence: the Brain's Level
  qInventoryItemIface* pistol = Put("Pistol", INV_MAIN);
  EXPECT_EQ(ToRPGObject(pistol)->GetParent(0), static_cast<qInventoryItemIface*>(static_cast<qRPGBaseObject*>(hero)));
  // An implant in the backpack is carried like anything else.
  qInventoryItemIface* brain = Put("Brain", INV_MAIN);
  EXPECT_EQ(hero->GetSkillValue(7), 30);
  // In an implant slot it becomes a parent of the hero: Pistols +10.
  hero->GetInv(INV_MAIN)->RemoveItem(cast_to<qInventoryItem>(brain));
  EXPECT_EQ(ToRPGObject(brain)->GetParent(0), nullptr);
  ASSERT_EQ(hero->GetInv(INV_ITEM_IMPLANT1)->AddItemDefault(brain, nullptr), ITEM_ADDEDFULL);
  EXPECT_EQ(hero->GetSkillValue(7), 40);
  EXPECT_TRUE(hero->CheckSkillNum(7));
  EXPECT_EQ(hero->GetParent(0), brain);
  // Only while the hero meets its requirements.
  hero->SetParam(1, 4);
  EXPECT_EQ(hero->GetSkillValue(7), 30);
  EXPECT_FALSE(hero->CheckSkillNum(7));
  hero->SetParam(1, 5);
  EXPECT_EQ(hero->GetSkillValue(7), 40);
  // Taken out again, it adds nothing.
  hero->GetInv(INV_ITEM_IMPLANT1)->RemoveItem(cast_to<qInventoryItem>(brain));
  EXPECT_EQ(hero->GetSkillValue(7), 30);
  EXPECT_EQ(hero->GetParent(0), nullptr);
  EXPECT_TRUE(Reports().empty()) << LogDump();
}

TEST_F(HeroItems, EquipmentSlotsAndTheGroundReportToTheGame) {
  AttachParties(hero);
  qInventoryItemIface* drone = Put("Drone", INV_ITEM_4);
  EXPECT_EQ(hero->TakeDirtyState(ITEM_DRONE), DS_PUT_IN);
  hero->GetInv(INV_ITEM_4)->RemoveItem(cast_to<qInventoryItem>(drone));
  EXPECT_EQ(hero->TakeDirtyState(ITEM_DRONE), DS_TAKEN_OUT);
  Put("Drone", INV_MAIN);  // the backpack is no equipment
  EXPECT_EQ(hero->TakeDirtyState(ITEM_DRONE), DS_NONE);
  // Placed on the ground inventory: the ground host puts it on the ground;
  // taken off: told (unless quietly).
  qInventoryItemIface* key = Put("Key", INV_GRND);
  hero->GetInv(INV_GRND)->RemoveItem(cast_to<qInventoryItem>(key));
  Put("Key", INV_GRND);
  hero->GetInv(INV_GRND)->RemoveAt(0);
  hero->OnItemDropped(key);
  EXPECT_EQ(calls, (lwtest::CallLog{"Ground.DropToGround Key", "Ground.RemoveGroundObject Key 0",
                                    "Ground.DropToGround Key", "Ground.DropToGround Key"}));
  EXPECT_TRUE(Reports().empty()) << LogDump();
}

TEST_F(HeroItems, WithoutAGroundHostTheGroundIsReported) {
  Put("Key", INV_GRND);
  EXPECT_EQ(CountReports("m_pItemTaker"), 1);
  hero->OnItemDropped(Clone("Key"));
  EXPECT_EQ(CountReports("m_pItemTaker"), 2);
  hero->SetItemTaker(nullptr);
  EXPECT_EQ(CountReports("_pItemTaker"), 2);  // the hero's check and its server's
}

TEST_F(HeroItems, GivingAnItemPlacesEquipsAndHoldsIt) {
  hero->SetParam(7, 30);
  EXPECT_EQ(hero->AddItem(Find("Pistol")), ITEM_ADDEDFULL);
  EXPECT_EQ(hero->GetCurWeaponSlot(), INV_WEAPON_1);
  EXPECT_EQ(NameOf(hero->GetCurrentWeapon()), "Pistol");
  // A better one of the kind takes the slot; the old one goes to the backpack.
  EXPECT_EQ(hero->AddItem(Find("Magnum")), ITEM_ADDEDFULL);
  EXPECT_EQ(Names(hero->GetInv(INV_WEAPON_1)), std::vector<std::string>{"Magnum"});
  EXPECT_EQ(Names(hero->GetInv(INV_MAIN)), std::vector<std::string>{"Pistol"});
  EXPECT_EQ(NameOf(hero->GetCurrentWeapon()), "Magnum");
  // Without automatic equipping it stays where it was put.
  hero->SetAutoEquip(false);
  hero->GetInv(INV_MAIN)->RemoveAll();
  EXPECT_EQ(hero->AddItem(Find("Pistol")), ITEM_ADDEDFULL);
  EXPECT_EQ(Names(hero->GetInv(INV_MAIN)), std::vector<std::string>{"Pistol"});
  EXPECT_EQ(Names(hero->GetInv(INV_WEAPON_1)), std::vector<std::string>{"Magnum"});
  EXPECT_TRUE(Reports().empty()) << LogDump();
}

TEST_F(HeroItems, TheHeldWeaponPutBackIntoItsSlotIsHeldAgain) {
  hero->SetParam(7, 30);
  hero->SetParam(8, 40);
  Put("Clip", INV_MAIN);
  Put("Shells", INV_MAIN);
  Put("Pistol", INV_WEAPON_1);
  qInventoryItemIface* shotgun = Put("Shotgun", INV_WEAPON_2);
  ASSERT_TRUE(hero->SelectWeapon(INV_WEAPON_2, false));
  auto* slot = hero->GetInv(INV_WEAPON_2);
  slot->RemoveItem(cast_to<qInventoryItem>(shotgun));
  EXPECT_EQ(hero->GetRemovedWeaponSlot(), INV_WEAPON_2);
  slot->AddItemDefault(shotgun, nullptr);
  EXPECT_EQ(hero->GetCurWeaponSlot(), INV_WEAPON_2);
  EXPECT_EQ(hero->GetRemovedWeaponSlot(), -1);
  // Into the backpack instead: the switch found the pistol.
  slot->RemoveItem(cast_to<qInventoryItem>(shotgun));
  hero->GetInv(INV_MAIN)->AddItemDefault(shotgun, nullptr);
  EXPECT_EQ(hero->GetCurWeaponSlot(), INV_WEAPON_1);
}

TEST_F(HeroItems, ChangingWeapons) {
  hero->SetParam(7, 30);
  hero->SetParam(9, 0);
  Put("Clip", INV_MAIN);
  Put("Pistol", INV_WEAPON_1);
  Put("Minigun", INV_WEAPON_3);
  Put("Blaster", INV_WEAPON_5);
  // The last slot that beats the held weapon wins.
  hero->SelectBestWeapon();
  EXPECT_EQ(hero->GetCurWeaponSlot(), INV_WEAPON_5);
  // Forward from the last weapon: nothing; backward: the minigun, then the pistol.
  EXPECT_FALSE(hero->NextWeapon(false, true));
  EXPECT_EQ(hero->GetCurWeaponSlot(), INV_WEAPON_5);
  EXPECT_TRUE(hero->NextWeapon(true, true));
  EXPECT_EQ(hero->GetCurWeaponSlot(), INV_WEAPON_3);
  EXPECT_TRUE(hero->NextWeapon(true, true));
  EXPECT_EQ(hero->GetCurWeaponSlot(), INV_WEAPON_1);
  // Without Clip the pistol and the minigun have nothing to fire: the switch
  // goes to the blaster, whose ammunition is free.
  hero->GetInvServer()->RemoveById(Id("Clip"));
  EXPECT_EQ(hero->GetAmmoCount(cast_to<qRPGWeapon>(hero->GetFirstItemOf(INV_WEAPON_1))->GetAmmo()), 0);
  EXPECT_TRUE(hero->AutoSwitchWeapon());
  EXPECT_EQ(hero->GetCurWeaponSlot(), INV_WEAPON_5);
  EXPECT_FALSE(hero->AutoSwitchWeapon());
  // A weapon the hero cannot use is not selected unless forced.
  hero->GetInv(INV_WEAPON_1)->RemoveAt(0);
  Put("Magnum", INV_WEAPON_1);  // Level 20: Pistols 30 is needed...
  hero->SetParam(7, 0);         // ... and the hero has none
  EXPECT_FALSE(hero->SelectWeapon(INV_WEAPON_1, false));
  EXPECT_TRUE(hero->SelectWeapon(INV_WEAPON_1, true));
  EXPECT_TRUE(hero->SelectWeapon(-1, false));
  EXPECT_EQ(hero->GetCurWeaponSlot(), -1);
  EXPECT_EQ(hero->GetCurrentWeapon(), nullptr);
  EXPECT_TRUE(Reports().empty()) << LogDump();
}

TEST_F(HeroItems, ABetterWeaponHasAtLeastTheClassAndAmmunitionAtHand) {
  auto* pistol = AsWeapon(Clone("Pistol"));
  auto* magnum = AsWeapon(Clone("Magnum"));
  auto* minigun = AsWeapon(Clone("Minigun"));
  auto* blaster = AsWeapon(Clone("Blaster"));
  auto* fist = AsWeapon(Clone("Fist"));
  EXPECT_TRUE(hero->IsBetterWeapon(nullptr, pistol, true));
  EXPECT_FALSE(hero->IsBetterWeapon(pistol, nullptr, false));
  EXPECT_TRUE(hero->IsBetterWeapon(pistol, magnum, false));  // the same class
  EXPECT_FALSE(hero->IsBetterWeapon(minigun, pistol, false));
  EXPECT_FALSE(hero->IsBetterWeapon(pistol, minigun, true));  // no Clip in the backpack
  EXPECT_TRUE(hero->IsBetterWeapon(pistol, blaster, true));   // free ammunition
  EXPECT_TRUE(hero->IsBetterWeapon(fist, fist, true));        // needs none
  Put("Clip", INV_MAIN);
  EXPECT_TRUE(hero->IsBetterWeapon(pistol, minigun, true));
  EXPECT_TRUE(Reports().empty()) << LogDump();
}

TEST_F(HeroItems, TheBodyKeepsEachWeaponsClipAndReloadState) {
  hero->SetParam(7, 30);
  hero->SetParam(8, 40);
  qInventoryItemIface* pistol = Put("Pistol", INV_WEAPON_1);
  qInventoryItemIface* shotgun = Put("Shotgun", INV_WEAPON_2);
  shotgun->SetParam(8, 500);  // the Shotgun's second reload value
  hero->SetBody(&body);
  body.reloadLimit = 1000;
  // c = 0: the weapon was never held.
  ASSERT_TRUE(hero->SelectWeapon(INV_WEAPON_1, false));
  EXPECT_EQ(calls, lwtest::CallLog{"Body.SetWeaponState 0 0"});
  struct Case {
    int clip, reload, time;  // stored in the Shotgun
    int now;
    bool reloading;
    const char* expected;
  } cases[] = {
      {7, 3000, 100, 1100, false, "Body.SetWeaponState 2000 7"},  // reload longer than the limit, not over
      {7, 3000, 100, 5000, false, "Body.SetWeaponState 0 0"},     // ... and over
      {7, 800, 100, 300, true, "Body.SetWeaponState 1000 7"},     // within the weapon's reload time
      {7, 800, 100, 900, false, "Body.SetWeaponState 0 0"},       // past it
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(hero->SelectWeapon(INV_WEAPON_1, false) || hero->GetCurWeaponSlot() == INV_WEAPON_1);
    shotgun->SetParam(qRPGWeapon::PARAM_STORED_CLIP, c.clip);
    shotgun->SetParam(qRPGWeapon::PARAM_STORED_RELOAD, c.reload);
    shotgun->SetParam(qRPGWeapon::PARAM_STORED_TIME, c.time);
    body.time = c.now;
    body.reloading = c.reloading;
    body.clip = 11;
    body.reload = 22;
    calls.clear();
    ASSERT_TRUE(hero->SelectWeapon(INV_WEAPON_2, false));
    EXPECT_EQ(calls, lwtest::CallLog{c.expected}) << c.expected;
    // The pistol that was held keeps the body's state.
    EXPECT_EQ(pistol->GetParam(qRPGWeapon::PARAM_STORED_CLIP), 11);
    EXPECT_EQ(pistol->GetParam(qRPGWeapon::PARAM_STORED_RELOAD), 22);
    EXPECT_EQ(pistol->GetParam(qRPGWeapon::PARAM_STORED_TIME), c.now);
  }
  EXPECT_FALSE(hero->SelectWeapon(INV_WEAPON_2, false));  // held already
}

TEST_F(HeroItems, AmmunitionCountsAndSpendingAClip) {
  hero->SetParam(7, 30);
  qInventoryItemIface* clips = Put("Clip", INV_MAIN);
  clips->SetNumInCell(50);
  Put("Pistol", INV_WEAPON_1);
  hero->SelectWeapon(INV_WEAPON_1, false);
  EXPECT_EQ(hero->GetWeaponAmmoCount(true), 50);
  // One shot takes BulletCount's second value (1 when 0) and adds half the
  // weapon's two damage values to parameter 35.
  qInventoryItemIface* pistol = hero->GetFirstItemOf(INV_WEAPON_1);
  pistol->SetParam(3, 10);
  pistol->SetParam(4, 21);
  hero->SpendClip(static_cast<qRPGHeroIface*>(hero));
  EXPECT_EQ(clips->GetNumInCell(), 49);
  EXPECT_EQ(hero->GetParam(qRPGHero::PARAM_SPENT), 15);
  pistol->SetParam(15, 4);
  hero->SpendClip(static_cast<qRPGHeroIface*>(hero));
  EXPECT_EQ(clips->GetNumInCell(), 45);
  EXPECT_EQ(hero->GetParam(qRPGHero::PARAM_SPENT), 30);
  ClearReports();
  hero->SpendClip(nullptr);
  EXPECT_EQ(CountReports("_pObj"), 1);
  // A held weapon the hero cannot use counts nothing when asked so.
  pistol->SetParam(2, 20);  // Level 20 against Pistols 0
  hero->SetParam(7, 0);
  EXPECT_EQ(hero->GetWeaponAmmoCount(true), 0);
  EXPECT_EQ(hero->GetWeaponAmmoCount(false), 45);
}

TEST_F(HeroItems, TheStandFirmListRefillsTheHeroWithUnlimitedAmmunition) {
  auto* ranger = dynamic_cast<qRPGHero*>(Find("Ranger"));
  EXPECT_EQ(Names(ranger->GetModeInventory(false)), (std::vector<std::string>{"Pistol", "Shotgun"}));
  EXPECT_EQ(Names(ranger->GetModeInventory(true)), std::vector<std::string>{"Magnum"});
  qRPGHero* clone = CloneRanger();
  clone->AddItem(Find("Vest"));
  EXPECT_EQ(clone->GetAmmoCount(AsWeapon(Find("Pistol"))->GetAmmo()), 0);
  EXPECT_TRUE(clone->EquipForMode(false));
  EXPECT_TRUE(clone->HasUnlimitedAmmo());
  EXPECT_EQ(clone->GetInv(INV_ARMOR)->GetItemsCnt(), 0);
  EXPECT_EQ(Names(clone->GetInv(INV_WEAPON_1)), std::vector<std::string>{"Pistol"});
  EXPECT_EQ(Names(clone->GetInv(INV_WEAPON_2)), std::vector<std::string>{"Shotgun"});
  EXPECT_EQ(clone->GetCurWeaponSlot(), INV_WEAPON_1);  // the Shotgun needs skill 40
  EXPECT_EQ(clone->GetAmmoCount(AsWeapon(Find("Pistol"))->GetAmmo()), qRPGHero::UNLIMITED_AMMO);
  EXPECT_EQ(clone->GetAmmoCount(AsWeapon(Find("Shotgun"))->GetAmmo()), qRPGHero::UNLIMITED_AMMO);
  EXPECT_TRUE(clone->EquipForMode(true));
  EXPECT_EQ(Names(clone->GetInv(INV_WEAPON_1)), std::vector<std::string>{"Magnum"});
  EXPECT_TRUE(clone->HasUnlimitedAmmo());  // nothing clears it
  EXPECT_TRUE(Reports().empty()) << LogDump();
  // A hero whose name finds no template.
  hero->SetName("Nobody", false);
  EXPECT_FALSE(hero->EquipForMode(true));
  EXPECT_EQ(CountReports("baseObj && baseObj->IsBaseObject()"), 1);
}

TEST_F(HeroItems, BuyingPaysAndTooLittleMoneyBuysNothing) {
  hero->SetParam(7, 30);
  hero->SetParam(qRPGHero::PARAM_MONEY, 100);
  qInventoryItemIface* placed = nullptr;
  // The Sawnoff costs 200.
  EXPECT_EQ(hero->CanBuy(Find("Sawnoff")), ITEM_ADDEDNOT);
  EXPECT_EQ(hero->BuyItem(Find("Sawnoff"), true, &placed, -1), ITEM_ADDEDNOT);
  EXPECT_EQ(hero->GetMoney(), 100);
  EXPECT_EQ(placed, nullptr);
  hero->SetParam(qRPGHero::PARAM_MONEY, 1000);
  EXPECT_EQ(hero->CanBuy(Find("Pistol")), ITEM_ADDEDFULL);
  EXPECT_EQ(hero->BuyFromBase(Find("Pistol"), &placed, -1), ITEM_ADDEDFULL);
  EXPECT_EQ(hero->GetMoney(), 900);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed->GetInventoryNum(), INV_WEAPON_1);
  EXPECT_FALSE(AsWeapon(placed)->TakeNewFlag());  // bought: no longer new
  // A count buys that many pieces at the price of one pack.
  EXPECT_EQ(hero->BuyItem(Find("Clip"), true, &placed, 5), ITEM_ADDEDFULL);
  EXPECT_EQ(placed->GetNumInCell(), 5);
  EXPECT_EQ(hero->GetMoney(), 880);
  // Without adding, the copy is the caller's.
  EXPECT_EQ(hero->BuyItem(Find("Key"), false, &placed, -1), ITEM_ADDEDNOT);
  EXPECT_EQ(hero->GetMoney(), 880);  // the key is free: nothing is paid, nothing made
  Find("Key")->SetCost(30);
  EXPECT_EQ(hero->BuyItem(Find("Key"), false, &placed, -1), ITEM_ADDEDNOT);
  ASSERT_NE(placed, nullptr);
  EXPECT_FALSE(placed->IsInInventory());
  EXPECT_EQ(hero->GetMoney(), 850);
  EXPECT_TRUE(Reports().empty()) << LogDump();
  EXPECT_EQ(hero->BuyFromBase(nullptr, &placed, -1), ITEM_ADDEDNOT);
  EXPECT_EQ(CountReports("_pBaseItem"), 1);
}

TEST_F(HeroItems, ABoughtCopyThatFindsNoPlaceIsPaidBack) {
  Find("Key")->SetCost(25);
  for (int i = 0; i < 4 + 32; ++i) ASSERT_NE(hero->AddItem(Find("Key")), ITEM_ADDEDNOT);
  hero->SetParam(qRPGHero::PARAM_MONEY, 1000);
  qInventoryItemIface* placed = nullptr;
  EXPECT_EQ(hero->BuyItem(Find("Key"), true, &placed, -1), ITEM_ADDEDNOT);
  EXPECT_EQ(hero->GetMoney(), 1000);
  EXPECT_EQ(placed, nullptr);
  EXPECT_EQ(hero->BuyFromBase(Find("Key"), &placed, -1), ITEM_ADDEDNOT);  // refused before paying
  EXPECT_EQ(hero->GetMoney(), 1000);
}

// An item whose price counts no pieces.
class NoCountItem : public qRPGBaseObject {
 public:
  NoCountItem() : qRPGBaseObject(TYPE_OBJECT, 0) {}
  int GetPriceCount() override { return 0; }
  int GetSellPrice() override { return 20; }
};

TEST_F(HeroItems, SellingOnePurchaseUnit) {
  hero->SetParam(qRPGHero::PARAM_MONEY, 0);
  qInventoryItemIface* shells = Put("Shells", INV_MAIN);  // MaxBay 10
  cast_to<qInventoryItem>(shells)->SetCost(20);
  shells->SetNumInCell(4);
  EXPECT_EQ(hero->SellItem(shells), 4);
  EXPECT_EQ(hero->GetMoney(), 8);
  EXPECT_FALSE(shells->IsInInventory());
  qInventoryItemIface* clips = Put("Clip", INV_MAIN);  // MaxBay 20, Cost 20
  clips->SetNumInCell(45);
  EXPECT_EQ(hero->SellItem(clips), 20);
  EXPECT_EQ(clips->GetNumInCell(), 25);
  EXPECT_EQ(hero->GetMoney(), 28);
  EXPECT_TRUE(Reports().empty()) << LogDump();
  // A price count of 0 counts as 1 rather than dividing by it.
  NoCountItem base, item;
  base.SetCost(20);
  item.SetBaseItem(&base);
  item.SetMaxInv(10);
  item.SetNumInCell(3);
  EXPECT_EQ(hero->SellItem(&item), 1);
  EXPECT_EQ(hero->GetMoney(), 48);
  hero->SellItem(nullptr);
  EXPECT_EQ(CountReports("_pItem"), 1);
}

TEST_F(HeroItems, ASaleThePurseCannotHoldKeepsTheItem) {
  hero->SetParam(qRPGHero::PARAM_MONEY, INT_MAX - 5);
  qInventoryItemIface* clips = Put("Clip", INV_MAIN);  // MaxBay 20, Cost 20
  clips->SetNumInCell(45);
  EXPECT_EQ(hero->SellItem(clips), 0);
  EXPECT_EQ(clips->GetNumInCell(), 45);
  EXPECT_TRUE(clips->IsInInventory());
  EXPECT_EQ(hero->GetMoney(), INT_MAX - 5);
  EXPECT_EQ(CountReports("buf"), 1);
}

TEST_F(HeroItems, AShopItemIsAffordableWhenItsStackPriceIsCovered) {
  hero->SetParam(qRPGHero::PARAM_MONEY, 150);
  qInventoryItemIface* shop = Put("Sawnoff", INV_SHOP);   // 200
  qInventoryItemIface* shelf = Put("Clip", INV_AMMO);     // 20
  qInventoryItemIface* carried = Put("Magnum", INV_MAIN); // 300, but carried
  EXPECT_FALSE(hero->CanAffordShopItem(shop));
  EXPECT_TRUE(hero->CanAffordShopItem(shelf));
  EXPECT_TRUE(hero->CanAffordShopItem(carried));
  EXPECT_FALSE(hero->CanAffordShopItem(nullptr));
  EXPECT_EQ(CountReports("_pObj"), 1);
}

}  // namespace
