// Equipment: keys, Energy, the AddAmmo link, the kind from Class, the drone's
// price and the clone check for a missing item type.
#include <string>

#include "lorewright/inventory/inventory.h"
#include "lorewright/items/ammo.h"
#include "lorewright/items/equip.h"
#include "tests/lorewright/support/item_fixture.h"

namespace {

using namespace lw;

// The tests read item templates from equip.cfg or from inline text, find them by name and check
// them or copies made with Clone. Templates and clones live in the one framework fw, so links and
// destruction act on real objects. Reports and log lines are counted, and ClearReports drops those
// of earlier steps.
class Equip : public lwtest::ItemTest {};

TEST_F(Equip, ASnippetOfWeaponCfgLoads) {
  ASSERT_TRUE(Load("equip.cfg"));
  lwtest::ExpectGolden("items/equip.golden", Result());
  auto* medkit = FindAs<qRPGEquip>("Medkit");
  auto* battery = FindAs<qRPGEquip>("Battery");
  auto* drone = FindAs<qRPGEquip>("Drone");
  auto* pack = FindAs<qRPGEquip>("Pack");
  ASSERT_TRUE(medkit && battery && drone && pack);
  // The kind is 8 plus the class, so 9 here is class 1 and the drone's 11 is class 3.
  EXPECT_EQ(medkit->GetItemKind(), 9);
  EXPECT_EQ(medkit->GetParam(qRPGEquip::PARAM_ADDHP), 25);
  EXPECT_EQ(medkit->GetParam(qRPGEquip::PARAM_AUTOUSE), 1);
  EXPECT_EQ(medkit->GetParam(qRPGEquip::PARAM_AUTOUSE_TIME), 3000);
  EXPECT_EQ(drone->GetItemKind(), 11);
  EXPECT_EQ(battery->GetParam(qRPGEquip::PARAM_ENERGY), qRPGEquip::UNLIMITED_ENERGY);
  EXPECT_EQ(pack->GetParam(qRPGEquip::PARAM_ENERGY), 0);
  EXPECT_EQ(CountLog("Command Energy for object Pack is unknown!!!"), 1);
  EXPECT_EQ(CountLog("Command AddAmmo for object Pack is unknown!!!"), 1);
  EXPECT_EQ(pack->GetAddAmmo(), nullptr);
}

TEST_F(Equip, KeysAreTriedInTheirOrder) {
  qRPGEquip e;
  struct Case {
    const char* key;
    int index;
  } cases[] = {
      {"AddHp", 1},  {"A", 1},           {"Add", 1},         {"AddE", 8},          {"AddL", 9},
      {"Class", 0},  {"C", 0},           {"RestoreEnergy", 3}, {"R", 3},           {"Rep", 15},
      {"S", 4},      {"SpotD", 5},       {"Auto", 6},        {"AutoUseTime", 12},  {"AutoUseT", 12},
      {"IgnoreMaxHp", 7}, {"M", 10},     {"Mi", 11},         {"DroneHp", 13},      {"DroneM", 14},
      {"D", 13},     {"Energy", -1},     {"AddAmmo", -1},    {"Cost", -1},
  };
  // A shortened key stands for the first key in the table's order that begins with it: "Add" gives
  // 1, and it takes "AddE" to reach 8. Moving an entry can therefore change what a short key in a
  // file means. Energy, AddAmmo and Cost are not in this table and give -1.
  for (const Case& c : cases) EXPECT_EQ(lwtest::KeyIndex(&e, c.key), c.index) << c.key;
}

TEST_F(Equip, EnergyTakesOneValue) {
  struct Case {
    std::vector<const char*> values;
    bool handled;
    int energy;
  } cases[] = {
      {{"UNLIMITED_ENERGY"}, true, 999999}, {{"250"}, true, 250}, {{"-3"}, true, -3},
      {{"unlimited_energy"}, true, 0},      {{"12", "13"}, false, 7}, {{}, false, 7},
  };
  for (const Case& c : cases) {
    qRPGEquip e;
    // The 7 shows whether the value was touched. With no value or with two the command is refused
    // and 7 stays, while text that is no number, such as the lower-case name, is accepted and
    // gives 0.
    e.SetParam(qRPGEquip::PARAM_ENERGY, 7);
    EXPECT_EQ(e.ParseStringCommand("Energy", static_cast<int>(c.values.size()), c.values.data(), fw), c.handled);
    EXPECT_EQ(e.GetParam(qRPGEquip::PARAM_ENERGY), c.energy);
  }
}

TEST_F(Equip, AddAmmoMakesTheEquipmentUsedAtOnceAndLinksTheAmmunitionBack) {
  ASSERT_TRUE(Load("equip.cfg"));
  auto* battery = FindAs<qRPGEquip>("Battery");
  auto* cells = FindAs<qRPGAmmo>("Cells");
  // One AddAmmo line sets both ends of the link and also turns automatic use on.
  EXPECT_EQ(battery->GetAddAmmo(), cells);
  EXPECT_EQ(cells->GetAddedBy(), battery);
  EXPECT_EQ(battery->GetParam(qRPGEquip::PARAM_AUTOUSE), 1);
  EXPECT_TRUE(battery->IsInstantUse());
  // Naming an object that is no ammunition links only one way.
  LoadText("Equip=Kit\nAddAmmo=Battery\n");
  auto* kit = FindAs<qRPGEquip>("Kit");
  EXPECT_EQ(kit->GetAddAmmo(), battery);
  EXPECT_EQ(kit->GetParam(qRPGEquip::PARAM_AUTOUSE), 1);
  // Clones take the template's link.
  auto* clone = dynamic_cast<qRPGEquip*>(Clone("Battery"));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetAddAmmo(), cells);
  // The clone points at the ammunition, but the way back still leads to the template.
  EXPECT_EQ(cells->GetAddedBy(), battery);
}

TEST_F(Equip, ADronesPriceFollowsItsHitPoints) {
  ASSERT_TRUE(Load("equip.cfg"));
  auto* drone = FindAs<qRPGEquip>("Drone");
  EXPECT_EQ(drone->GetPrice(), 100);  // 50 of 200: a quarter
  struct Case {
    int hp, maxHp, price;
  } cases[] = {{200, 200, 400}, {0, 200, 400}, {50, 0, 400}, {1, 3, 133}, {400, 200, 800}};
  // The full price is 400, scaled by hit points over the maximum: 1 of 3 gives 133, the fraction
  // dropped, and 400 of 200 gives 800, as nothing caps it. If either number is 0 the full price
  // stands, which also avoids a division by zero.
  for (const Case& c : cases) {
    drone->SetParam(qRPGEquip::PARAM_DRONE_HP, c.hp);
    drone->SetParam(qRPGEquip::PARAM_DRONE_MAXHP, c.maxHp);
    EXPECT_EQ(drone->GetPrice(), c.price) << c.hp << "/" << c.maxHp;
  }
}

TEST_F(Equip, ClassGivesTheKindOnlyOnceAndOnlyFrom1To5) {
  struct Case {
    std::vector<int> classes;
    int kind;
  } cases[] = {{{1}, 9}, {{5}, 13}, {{0}, ITEM_KIND_NONE}, {{6}, ITEM_KIND_NONE}, {{6, 2, 3}, 10}};
  // For 6, 2, 3 the 6 is out of range and leaves the kind unset, 2 sets it to 10, and 3 comes too
  // late to change it.
  for (const Case& c : cases) {
    qRPGEquip e;
    for (int cls : c.classes) e.SetParam(qRPGEquip::PARAM_CLASS, cls);
    EXPECT_EQ(e.GetItemKind(), c.kind);
  }
}

TEST_F(Equip, ACloneWithNeitherKindNorAutoUseIsReported) {
  ASSERT_TRUE(Load("equip.cfg"));
  ClearReports();
  for (const char* name : {"Medkit", "Battery", "Drone", "Pack"}) ASSERT_NE(Clone(name), nullptr) << name;
  EXPECT_TRUE(Reports().empty());
  // Loading the Junk template logs nothing; the check runs when it is cloned, and the clone is
  // still made.
  EXPECT_EQ(CountLog("Error!!! No item type in weapon.cfg for Junk"), 0);
  qRPGBaseObject* junk = Clone("Junk");
  ASSERT_NE(junk, nullptr);
  EXPECT_EQ(CountLog("Error!!! No item type in weapon.cfg for Junk"), 1);
  EXPECT_EQ(CountReports("0"), 1);
  // A template of another type: reported by the copy.
  ClearReports();
  qRPGEquip e;
  e.CopyFrom(Find("Cells"));
  EXPECT_EQ(CountReports("_BaseObj->GetType() == this->GetType()"), 1);
  EXPECT_EQ(e.GetAddAmmo(), nullptr);
}

TEST_F(Equip, NoEquipmentSortsAfterAnother) {
  ASSERT_TRUE(Load("equip.cfg"));
  // False both ways means that the two pieces of equipment rank equal.
  EXPECT_FALSE(Find("Drone")->SortsAfter(Find("Medkit")));
  EXPECT_FALSE(Find("Medkit")->SortsAfter(Find("Drone")));
}

TEST_F(Equip, ABackpackKeepsItsContentsInAnInventoryOfItsOwn) {
  ASSERT_TRUE(Load("equip.cfg"));
  LoadText("Ammo=Bolts\nMaxInv=50\nMaxBay=10\n");
  auto* pack = dynamic_cast<qRPGEquip*>(Clone("Pack"));
  ClearReports();
  // The inventory is made by the first add; until then there is none.
  EXPECT_EQ(pack->GetCustInv(), nullptr);
  qRPGBaseObject* medkit = Clone("Medkit");
  EXPECT_EQ(pack->AddToCustInv(medkit), ITEM_ADDEDFULL);
  qInventoryIface* inv = pack->GetCustInv();
  ASSERT_NE(inv, nullptr);
  EXPECT_EQ(inv->GetInvNum(), qRPGEquip::CUST_INV_NUM);
  EXPECT_EQ(medkit->GetInventoryNum(), qRPGEquip::CUST_INV_NUM);
  // Stacks of one kind merge, as in any list.
  qRPGBaseObject* bolts = Clone("Bolts");
  qRPGBaseObject* more = Clone("Bolts");
  EXPECT_EQ(pack->AddToCustInv(bolts), ITEM_ADDEDFULL);
  EXPECT_EQ(pack->AddToCustInv(more), ITEM_ADDEDFULL | ITEM_MERGED);
  auto* list = dynamic_cast<qInventory*>(inv);
  ASSERT_NE(list, nullptr);
  // The medkit and one stack of bolts: the second clone went into the first, which now holds the
  // 20 of both.
  EXPECT_EQ(list->GetItemsCnt(), 2);
  EXPECT_EQ(bolts->GetNumInCell(), 20);
  EXPECT_EQ(pack->GetCustInv(), inv);
  EXPECT_TRUE(Reports().empty());
  // Only equipment keeps one.
  Find("Bolts")->AddToCustInv(medkit);
  EXPECT_EQ(Find("Bolts")->GetCustInv(), nullptr);
  EXPECT_EQ(CountReports("0"), 2);
}

TEST_F(Equip, ContentsDestroyedFirstLeaveTheInventoryAndTheRestLeaveWithIt) {
  ASSERT_TRUE(Load("equip.cfg"));
  auto* pack = dynamic_cast<qRPGEquip*>(Clone("Pack"));
  qRPGBaseObject* a = Clone("Medkit");
  qRPGBaseObject* b = Clone("Drone");
  pack->AddToCustInv(a);
  pack->AddToCustInv(b);
  auto* list = dynamic_cast<qInventory*>(pack->GetCustInv());
  // Destroying an item must also take it out of the backpack's list, or the list would keep a
  // dangling pointer.
  fw->DestroyObject(a);
  ASSERT_EQ(list->GetItemsCnt(), 1);
  EXPECT_EQ(list->GetItem(0), b);
  // An item taken out and destroyed later is no business of the backpack's.
  list->RemoveItem(list->GetItem(0));
  pack->AddToCustInv(a = Clone("Medkit"));
  fw->DestroyObject(b);
  EXPECT_EQ(list->GetItemsCnt(), 1);
  // The backpack going takes nothing with it: its contents stay in the
  // framework, in no inventory.
  fw->DestroyObject(pack);
  EXPECT_EQ(a->GetInventoryNum(), -1);
  EXPECT_FALSE(a->IsInInventory());
}

TEST_F(Equip, AFrameworkGoesCleanlyWhateverTheOrderOfABackpackAndItsContents) {
  // AddressSanitizer watches: the framework destroys in id order, so once the
  // backpack goes first and once its contents do.
  ASSERT_TRUE(Load("equip.cfg"));
  // Ids rise in order of creation, so early goes before the backpack and late after it.
  qRPGBaseObject* early = Clone("Medkit");
  auto* pack = dynamic_cast<qRPGEquip*>(Clone("Pack"));
  qRPGBaseObject* late = Clone("Drone");
  pack->AddToCustInv(early);
  pack->AddToCustInv(late);
  EXPECT_EQ(dynamic_cast<qInventory*>(pack->GetCustInv())->GetItemsCnt(), 2);
}

}  // namespace
