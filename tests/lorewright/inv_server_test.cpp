// The hero's inventory server: the twenty-two inventories it builds, where
// the items the hero receives go, items used on pickup, counting and removing
// pieces, equipping better items, swapping, copying a hero's inventories, and
// the range checks of the inventory look-ups.
#include <string>
#include <vector>

#include "lorewright/hero/inv_server.h"
#include "lorewright/items/armor.h"
#include "tests/lorewright/support/hero_fixture.h"

namespace {

using namespace lw;

// Gives each test a new hero and that hero's inventory server, and checks return codes, item
// positions and logged reports. SetUp loads the items before it creates the hero and takes the
// server from the hero last. Tests reach templates through Find and make loose clones with New,
// then act through srv or hero and look at the result through Inv and Cells, which lead to the
// same inventories. Reports gather during a test, so a check for an exact number of them depends
// on the last ClearReports and on the calls made since.
class InvServer : public lwtest::HeroTest {
 protected:
  void SetUp() override {
    HeroTest::SetUp();
    LoadItems();
    hero = NewHero();
    ASSERT_NE(hero, nullptr);
    srv = Server(hero);
    // Drops what loading and hero creation reported, so that a later check for empty reports
    // speaks of the test's own calls.
    ClearReports();
  }
  qInventory* Inv(int i) { return hero->GetInv(i); }
  // Gives null for INV_WEAPON_HAND, which has no cells, so the helpers below that dereference the
  // result need a cell inventory.
  qInventory3D* Cells(int i) { return srv->GetCellInv(i); }
  // A new clone of the named object, in no inventory.
  qRPGBaseObject* New(const char* name) { return Clone(name); }
  // Fills every usable backpack cell but _iFree with keys.
  void FillBackpack(int free) {
    // The number of free cells is counted from an empty backpack: with 1 it adds 32 - 1 = 31 keys,
    // whatever lies there already. Each key takes one cell, and the exact comparison with
    // ITEM_ADDEDFULL also shows that keys do not merge into one stack. A failed assertion here
    // leaves this helper, not the calling test.
    for (int n = 8 * 4 - free; n > 0; --n) ASSERT_EQ(Inv(INV_MAIN)->AddItemDefault(New("Key"), nullptr), ITEM_ADDEDFULL);
  }
  // A failed search is recorded but does not stop the test; x and y start at -1, which is outside
  // every grid, so an unwritten result cannot pass for a real cell.
  std::pair<int, int> CellOf(int inv, qInventoryItemIface* item) {
    int x = -1, y = -1;
    EXPECT_TRUE(Cells(inv)->FindItemCell(item, &x, &y));
    return {x, y};
  }

  qRPGHero* hero = nullptr;
  // Belongs to the hero above; a test that creates a second hero must fetch that hero's server
  // separately.
  qInvServer* srv = nullptr;
};

TEST_F(InvServer, InitBuildsTheTwentyTwoInventoriesOfTheTable) {
  // One row per inventory, in index order, because row i is compared with inventory i. A missing
  // row would be zero-filled and fail on its null name, and an extra one would not compile.
  struct Row {
    const char* name;
    bool cells;
    // Zero sizes in the INV_WEAPON_HAND row are placeholders: the loop leaves that row before it
    // compares sizes.
    int w, h, pix, type, kind;
    bool equipment;
    int slot;
    bool whole, swap, pickable, merge;
  } rows[INV_CNT] = {
      {"INV_MAIN", true, 8, 4, 37, 14, 16, false, 0xffff, false, true, true, true},
      {"INV_WEAPON_HAND", false, 0, 0, 0, 2, 0, true, 9, false, false, false, true},
      {"INV_WEAPON_1", true, 1, 1, 37, 2, 1, true, 10, true, true, true, true},
      {"INV_WEAPON_2", true, 2, 1, 37, 2, 2, true, 11, true, true, true, true},
      {"INV_WEAPON_3", true, 2, 1, 37, 2, 3, true, 12, true, true, true, true},
      {"INV_WEAPON_4", true, 3, 1, 37, 2, 4, true, 13, true, true, true, true},
      {"INV_WEAPON_5", true, 3, 1, 37, 2, 5, true, 14, true, true, true, true},
      {"INV_ITEM_3", true, 1, 1, 37, 6, 10, true, 15, true, true, true, true},
      {"INV_ITEM_4", true, 1, 1, 37, 6, 11, true, 0xffff, true, true, true, true},
      {"INV_ITEM_5", true, 1, 1, 37, 6, 12, true, 0xffff, true, true, true, true},
      {"INV_ITEM_6", true, 1, 1, 37, 6, 13, true, 0xffff, true, true, true, true},
      {"INV_ARMOR", true, 1, 1, 73, 4, 16, true, 0xffff, true, true, true, true},
      {"INV_ITEM_IMPLANT1", true, 1, 1, 37, 5, 16, true, 0xffff, true, true, true, true},
      {"INV_ITEM_IMPLANT2", true, 1, 1, 37, 5, 16, true, 0xffff, true, true, true, true},
      {"INV_ITEM_IMPLANT3", true, 1, 1, 37, 5, 16, true, 0xffff, true, true, true, true},
      {"INV_UNIQ", true, 1, 1, 27, 7, 16, true, 0xffff, true, true, false, true},
      {"INV_a2", true, 1, 1, 27, 7, 16, true, 0xffff, true, true, false, true},
      {"INV_a3", true, 1, 1, 27, 7, 16, true, 0xffff, true, true, false, true},
      {"INV_a4", true, 1, 1, 27, 7, 16, true, 0xffff, true, true, false, true},
      {"INV_GRND", true, 9, 2, 37, 14, 16, false, 0xffff, false, true, true, false},
      {"INV_SHOP", true, 7, 13, 37, 14, 16, false, 0xffff, false, false, true, false},
      {"INV_AMMO", true, 7, 1, 37, 3, 16, false, 0xffff, false, false, true, true},
  };
  // The hero is reached through its qRPGHeroIface side and asked for its qItemTaker interface;
  // this same pointer is expected from the server and from each inventory.
  qItemTaker* taker = cast_to<qItemTaker>(static_cast<qRPGHeroIface*>(hero));
  ASSERT_NE(taker, nullptr);
  EXPECT_EQ(srv->GetItemTaker(), taker);
  for (int i = 0; i < INV_CNT; ++i) {
    const Row& r = rows[i];
    qInventory* inv = srv->GetInv(i);
    ASSERT_NE(inv, nullptr) << i;
    EXPECT_EQ(inv, hero->GetInv(i));
    EXPECT_STREQ(inv->GetName(), r.name);
    EXPECT_EQ(inv->GetInvNum(), i);
    EXPECT_EQ(srv->GetInvIndexByName(r.name), i);
    EXPECT_EQ(inv->GetItemTaker(), taker) << r.name;
    EXPECT_EQ(inv->GetTypeFilter(), r.type) << r.name;
    EXPECT_EQ(inv->GetKindFilter(), r.kind) << r.name;
    EXPECT_FALSE(inv->IsLimitAmmo()) << r.name;
    EXPECT_EQ(inv->IsEquipment(), r.equipment) << r.name;
    EXPECT_EQ(inv->GetSlotNum(), r.slot) << r.name;
    EXPECT_EQ(inv->GetMergeOnAdd(), r.merge) << r.name;
    // The real type decides whether an inventory has cells. For the hand weapon both this cast and
    // GetCellInv must give null.
    qInventory3D* cells = dynamic_cast<qInventory3D*>(inv);
    EXPECT_EQ(cells != nullptr, r.cells) << r.name;
    EXPECT_EQ(srv->GetCellInv(i), cells);
    if (!cells) continue;
    EXPECT_EQ(cells->GetWidthInCells(), r.w) << r.name;
    EXPECT_EQ(cells->GetHeightInCells(), r.h) << r.name;
    EXPECT_EQ(cells->GetCellPixW(), r.pix) << r.name;
    EXPECT_EQ(cells->GetCellPixH(), r.pix) << r.name;
    EXPECT_EQ(cells->GetActiveCellsCnt(), 100) << r.name;
    EXPECT_EQ(cells->IsWholeSlot(), r.whole) << r.name;
    EXPECT_EQ(cells->GetAllowSwap(), r.swap) << r.name;
    EXPECT_EQ(cells->IsPickable(), r.pickable) << r.name;
    float vx, vy, vw, vh;
    cells->GetView(&vx, &vy, &vw, &vh);
    // The shop alone has a view height: its 13 rows of 37 make 481, more than the 262 of the view.
    EXPECT_EQ(vh, i == INV_SHOP ? 262.0f : 0.0f) << r.name;
    EXPECT_EQ(vw, 0.0f) << r.name;
  }
  // Names are matched exactly.
  EXPECT_EQ(srv->GetInvIndexByName("inv_main"), -1);
  EXPECT_EQ(srv->GetInvIndexByName("INV_MAIN "), -1);
  EXPECT_TRUE(Reports().empty()) << LogDump();
}

// Walks all inventories of a template and its clone pairwise, so that one shared inventory or a
// server taken over from the template is enough to fail.
TEST_F(InvServer, ATemplateAndItsCloneEachHaveTheirOwnInventories) {
  auto* ranger = dynamic_cast<qRPGHero*>(Find("Ranger"));
  ASSERT_NE(ranger, nullptr);
  EXPECT_TRUE(ranger->IsBaseObject());
  qRPGHero* clone = CloneRanger();
  ASSERT_NE(clone, nullptr);
  EXPECT_FALSE(clone->IsBaseObject());
  EXPECT_NE(clone->GetInvServer(), ranger->GetInvServer());
  for (int i = 0; i < INV_CNT; ++i) {
    EXPECT_NE(clone->GetInv(i), ranger->GetInv(i));
    // The taker must be the clone itself; a pointer carried over from the template would fail
    // here.
    EXPECT_EQ(clone->GetInv(i)->GetItemTaker(), cast_to<qItemTaker>(static_cast<qRPGHeroIface*>(clone)));
  }
  // The server answers its own id and its reference list, nothing else.
  EXPECT_EQ(cast_to<qInvServerIface>(srv), static_cast<qInvServerIface*>(srv));
  EXPECT_EQ(cast_to<qRefObjectIface>(static_cast<qInvServerIface*>(srv)), &srv->GetRefObject());
  EXPECT_EQ(srv->CastTo(IID_qRPGHeroIface), nullptr);
  // The refused id in the line before is the source of this one report; the two accepted casts add
  // none.
  EXPECT_EQ(CountReports("0"), 1);
}

// The cases build on each other, because every stored item stays where it is. The second Brain
// finds INV_ITEM_IMPLANT1 taken and goes to INV_ITEM_IMPLANT2, the second Key goes on to INV_a2,
// and the second Pistol finds INV_WEAPON_1 full and ends in the backpack. Reordering the rows
// changes the expected inventories.
TEST_F(InvServer, GivenItemsGoToTheFirstInventoryThatTakesThemWhole) {
  qRPGBaseObject* sixth = New("Pistol");
  // Kind filters of the weapon inventories run from 0 to 5, so a pistol of kind 6 is left with the
  // backpack even while other weapon slots are free.
  sixth->SetItemKind(6);  // no slot takes kind 6
  struct Case {
    const char* what;
    qInventoryItemIface* obj;
    int inv;
  } cases[] = {
      {"Pistol", Find("Pistol"), INV_WEAPON_1},     {"Shotgun", Find("Shotgun"), INV_WEAPON_2},
      {"Minigun", Find("Minigun"), INV_WEAPON_3},   {"Blaster", Find("Blaster"), INV_WEAPON_5},
      {"Fist", Find("Fist"), INV_WEAPON_HAND},      {"Medkit", Find("Medkit"), INV_ITEM_3},
      {"Drone", Find("Drone"), INV_ITEM_4},         {"Vest", Find("Vest"), INV_ARMOR},
      {"Brain", Find("Brain"), INV_ITEM_IMPLANT1},  {"Brain", Find("Brain"), INV_ITEM_IMPLANT2},
      {"Key", Find("Key"), INV_UNIQ},               {"Key", Find("Key"), INV_a2},
      {"Pistol again", Find("Pistol"), INV_MAIN},   {"kind 6", sixth, INV_MAIN},
  };
  for (const Case& c : cases) {
    const bool base = c.obj->IsBaseObject();
    qInventoryItemIface* placed = nullptr;
    EXPECT_EQ(srv->GiveItem(c.obj, &placed), ITEM_ADDEDFULL) << c.what;
    ASSERT_NE(placed, nullptr) << c.what;
    // A base object stays a template: a clone of it is stored.
    EXPECT_EQ(placed != c.obj, base) << c.what;
    EXPECT_FALSE(placed->IsBaseObject()) << c.what;
    EXPECT_EQ(placed->GetInventoryNum(), c.inv) << c.what;
    // A template and its clone share one base id, which is how counting and removing by a
    // template's id reach the stored clones.
    EXPECT_EQ(placed->GetBaseId(), c.obj->GetBaseId()) << c.what;
  }
  EXPECT_FALSE(Find("Pistol")->IsInInventory());
  EXPECT_TRUE(Reports().empty()) << LogDump();
}

TEST_F(InvServer, BaseAmmunitionGoesWholeToTheBackpackAsACopy) {
  qRPGBaseObject* clip = Find("Clip");
  // The totals below rest on a pack of 20, so another size in the item data stops the test here.
  ASSERT_EQ(clip->GetNumInCell(), 20);
  qInventoryItemIface* placed = nullptr;
  EXPECT_EQ(srv->GiveItem(clip, &placed), ITEM_ADDEDFULL);
  ASSERT_NE(placed, clip);
  EXPECT_EQ(placed->GetInventoryNum(), INV_MAIN);
  EXPECT_EQ(placed->GetNumInCell(), 20);
  EXPECT_EQ(clip->GetNumInCell(), 20);
  EXPECT_FALSE(clip->IsInInventory());
  // The next pack merges into the stack; the template keeps its pieces.
  EXPECT_EQ(srv->GiveItem(clip, &placed), ITEM_ADDEDFULL | ITEM_MERGED);
  EXPECT_EQ(srv->CountById(clip->GetId()), 40);
  // Two packs make one item of 20 + 20 = 40 pieces, not two items of 20.
  EXPECT_EQ(Inv(INV_MAIN)->GetItemsCnt(), 1);
  EXPECT_EQ(clip->GetNumInCell(), 20);
  EXPECT_TRUE(Reports().empty()) << LogDump();
}

TEST_F(InvServer, ObjectsUsedOnPickupAreNotStored) {
  struct Case {
    const char* name;
    int lives;  // before
    // For these objects 1 means used and 0 means refused; the ITEM_ADDED flags play no part.
    int result;
    int money, livesAfter;  // after
  } cases[] = {
      {"Cash", 5, 1, 150, 5},
      {"Heart", 5, 1, 100, 6},
      {"Heart", 6, 0, 100, 6},     // at most 6 lives
      {"Potion", 5, 0, 100, 5},    // no maximum hit points: nothing to add
      {"RepairKit", 5, 0, 100, 5}, // no armour to repair
  };
  for (const Case& c : cases) {
    // Money and lives are set anew for each row, so the rows do not depend on each other: Cash
    // turns 100 into 150, and the rest leave 100.
    hero->SetParam(qRPGHero::PARAM_MONEY, 100);
    hero->SetParam(qRPGHero::PARAM_LIVES, c.lives);
    qInventoryItemIface* obj = New(c.name);
    qInventoryItemIface* placed = nullptr;
    EXPECT_EQ(srv->GiveItem(obj, &placed), c.result) << c.name;
    // The object comes back through the second argument even when it was refused, so a caller has
    // to go by the return value to learn whether it was used.
    EXPECT_EQ(placed, obj) << c.name;
    EXPECT_FALSE(obj->IsInInventory()) << c.name;
    EXPECT_EQ(hero->GetMoney(), c.money) << c.name;
    EXPECT_EQ(hero->GetSkillValue(qRPGHero::PARAM_LIVES), c.livesAfter) << c.name;
  }
  // Nothing may have slipped into one of the hero's own inventories, whether the object was used
  // or refused.
  for (int i = 0; i <= INV_HERO_LAST; ++i) EXPECT_EQ(Inv(i)->GetItemsCnt(), 0) << i;

  // A repair kit is taken only while the armour is worn.
  qInventoryItemIface* vest = nullptr;
  srv->GiveItem(Find("Vest"), &vest);
  // A new vest is equipped but has nothing to repair, so the kit is refused; the changed hit
  // points on the next line are what turns the answer into 1.
  EXPECT_EQ(srv->GiveItem(New("RepairKit"), nullptr), 0);
  vest->SetParam(qRPGArmor::RPGARMOR_HP, 50000);
  EXPECT_EQ(srv->GiveItem(New("RepairKit"), nullptr), 1);
  EXPECT_TRUE(Reports().empty()) << LogDump();
}

TEST_F(InvServer, AmmunitionOnPickupFollowsTheWeaponsCarried) {
  // A clip box gives a pack of Clip.
  EXPECT_EQ(srv->GiveItem(New("ClipBox"), nullptr), ITEM_ADDEDFULL);
  EXPECT_EQ(srv->CountById(Id("Clip")), 20);
  // An ammunition box: a pack for each kind of ammunition the weapons fire,
  // once per kind; free ammunition names what is handed out for it; the
  // hand weapon gets nothing.
  srv->GiveItem(Find("Pistol"), nullptr);
  srv->GiveItem(Find("Magnum"), nullptr);  // Clip too, into the backpack
  srv->GiveItem(Find("Blaster"), nullptr);
  srv->GiveItem(Find("Fist"), nullptr);
  // Pistol and Magnum both fire Clip, which is handed out once: 20 + 20 = 40, not 60. That pack
  // joins the stack from the clip box, hence the merged flag. The Blaster's Plasma is free
  // ammunition, for which 30 Cells are given instead.
  EXPECT_EQ(srv->GiveItem(New("AmmoBox"), nullptr), ITEM_ADDEDFULL | ITEM_MERGED);
  EXPECT_EQ(srv->CountById(Id("Clip")), 40);
  EXPECT_EQ(srv->CountById(Id("Cells")), 30);
  EXPECT_EQ(srv->CountById(Id("Plasma")), 0);
  EXPECT_TRUE(Reports().empty()) << LogDump();
}

TEST_F(InvServer, AnAmmunitionBoxThatFillsTheBackpackGivesAPartResult) {
  srv->GiveItem(Find("Pistol"), nullptr);
  srv->GiveItem(Find("Sawnoff"), nullptr);
  // The weapons went into their slots, so the backpack was empty; 31 keys leave one cell of 32.
  // Filling it before the weapons were given would test the same only as long as both slots are
  // free.
  FillBackpack(1);
  // Clip finds the last cell, Shells finds none.
  const int r = srv->GiveItem(New("AmmoBox"), nullptr);
  // The flags are tested one by one because the result is a bit set: one pack placed and one not
  // must clear the full flag and set the part flag.
  EXPECT_EQ(r & ITEM_ADDEDFULL, 0);
  EXPECT_NE(r & ITEM_ADDEDPART, 0);
  EXPECT_EQ(srv->CountById(Id("Clip")), 20);
  EXPECT_EQ(srv->CountById(Id("Shells")), 0);
}

TEST_F(InvServer, ABackpackGivesWhatItHoldsAndTheBestWeaponIsHeld) {
  // Has to be set before the satchel is given, since the weapon held is checked straight after
  // that call with no further step to choose one.
  hero->SetParam(7, 30);  // Pistols
  qRPGBaseObject* satchel = New("Satchel");
  satchel->AddToCustInv(New("Magnum"));
  satchel->AddToCustInv(New("Vest"));
  EXPECT_EQ(srv->GiveItem(satchel, nullptr), 1);
  // The -1 keeps a satchel without an inventory apart from one that was emptied, which gives 0.
  EXPECT_EQ(satchel->GetCustInv() ? dynamic_cast<qInventory*>(satchel->GetCustInv())->GetItemsCnt() : -1, 0);
  EXPECT_EQ(Names(Inv(INV_WEAPON_1)), std::vector<std::string>{"Magnum"});
  EXPECT_EQ(Names(Inv(INV_ARMOR)), std::vector<std::string>{"Vest"});
  EXPECT_EQ(hero->GetCurWeaponSlot(), INV_WEAPON_1);
}

// Smaller stacks are used up before larger ones, wherever they stand in the list. Taking 7 from 5
// and 10 removes the 5 and then 2 of the 10, leaving 8; taking 3 from 5, 2 and 2 removes one stack
// of 2 and one piece of the other, leaving 5 and 1. A shortfall is not rolled back: 7 from 5 and 1
// takes all 6 pieces, returns false and makes a report. Taking 0 succeeds and changes nothing.
TEST_F(InvServer, RemoveCountTakesFromTheSmallestStacksFirst) {
  struct Case {
    std::vector<int> stacks;
    int take;
    bool result;
    std::vector<int> left;  // the stacks left, in list order
  } cases[] = {
      {{5, 10}, 7, true, {8}},
      {{10, 5}, 7, true, {8}},
      {{5, 1}, 7, false, {}},
      {{5, 2, 2}, 3, true, {5, 1}},
      {{5}, 0, true, {5}},
  };
  for (const Case& c : cases) {
    Inv(INV_MAIN)->RemoveAll();
    ClearReports();
    for (size_t k = 0; k < c.stacks.size(); ++k) {
      qRPGBaseObject* clip = New("Clip");
      clip->SetNumInCell(c.stacks[k]);
      // Each stack gets its own column in the top row. Adding them by default could merge them
      // into one stack and lose the sizes under test.
      ASSERT_EQ(Cells(INV_MAIN)->AddItemAt(clip, static_cast<int>(k), 0), ITEM_ADDEDFULL);
    }
    EXPECT_EQ(srv->RemoveCount(Id("Clip"), c.take), c.result) << c.take;
    std::vector<int> left;
    for (int i = 0; i < Inv(INV_MAIN)->GetItemsCnt(); ++i) left.push_back(Inv(INV_MAIN)->GetItem(i)->GetNumInCell());
    EXPECT_EQ(left, c.left) << c.take;
    EXPECT_EQ(CountReports("item"), c.result ? 0 : 1) << c.take;
  }
}

TEST_F(InvServer, FindingItemsAcrossTheHerosInventories) {
  qRPGBaseObject* packed = New("Medkit");
  qRPGBaseObject* slot3 = New("Medkit");
  qRPGBaseObject* slot4 = New("Medkit");
  // INV_ITEM_4 takes kind 11, while a plain Medkit fits INV_ITEM_3, which takes kind 10.
  slot4->SetItemKind(11);
  Inv(INV_MAIN)->AddItemDefault(packed, nullptr);
  Inv(INV_ITEM_3)->AddItemDefault(slot3, nullptr);
  Inv(INV_ITEM_4)->AddItemDefault(slot4, nullptr);
  // By game-object kind the highest-numbered inventory wins; by id the first.
  EXPECT_EQ(srv->FindByGameObj(ITEM_MEDKIT, INV_FIND_EQUIPMENT), slot4);
  EXPECT_EQ(srv->FindByGameObj(ITEM_MEDKIT, INV_FIND_STORE), packed);
  // With 3 both groups are searched. The Medkits lie in inventories 0, 7 and 8, so the search by
  // game-object kind gives the one in 8, and the search by id below gives the one in 0.
  EXPECT_EQ(srv->FindByGameObj(ITEM_MEDKIT, 3), slot4);
  EXPECT_EQ(srv->FindById(Id("Medkit"), INV_FIND_EQUIPMENT), slot3);
  EXPECT_EQ(srv->FindById(Id("Medkit"), 3), packed);
  EXPECT_EQ(srv->FindByGameObj(ITEM_DRONE, 3), nullptr);
  EXPECT_TRUE(Reports().empty()) << LogDump();
  // An inventory type of 0 selects no group: the result is null and a report is made, so this has
  // to come after the check for empty reports.
  EXPECT_EQ(srv->FindById(Id("Medkit"), 0), nullptr);
  EXPECT_EQ(CountReports("_iInvType"), 1);
  // FindItem: flag 1 looks only into equipment, flag 2 only at usable items.
  qRPGBaseObject* shotgun = New("Shotgun");  // Level 40: the new hero cannot use it
  Inv(INV_WEAPON_2)->AddItemDefault(shotgun, nullptr);
  EXPECT_EQ(srv->FindItem(INV_WEAPON_2, TYPE_WEAPON, 16, FIND_ITEM_EQUIPPED), shotgun);
  EXPECT_EQ(srv->FindItem(INV_WEAPON_2, TYPE_WEAPON, 16, FIND_ITEM_EQUIPPED | FIND_ITEM_USABLE), nullptr);
  // The Medkit does lie in the backpack, but the backpack is not equipment, so the flag hides it;
  // without the flag the next line finds it.
  EXPECT_EQ(srv->FindItem(INV_MAIN, TYPE_EQUIP, 16, FIND_ITEM_EQUIPPED), nullptr);
  EXPECT_EQ(srv->FindItem(INV_MAIN, TYPE_EQUIP, 16, 0), packed);
  // Counts pieces, not items: three Medkits of 5 pieces each make 15, in the backpack and in slots
  // alike.
  EXPECT_EQ(srv->CountById(Id("Medkit")), 15);
  EXPECT_EQ(srv->GetBestWeapon(false), shotgun);
  EXPECT_EQ(srv->GetBestWeapon(true), shotgun);  // the only one
}

TEST_F(InvServer, ChangedFlagsAreTakenOneInventoryAtATime) {
  // One call clears the flag of one inventory, so flags left from creating the hero have to be
  // drained in a loop before the test sets its own.
  while (srv->TakeChanged()) {
  }
  Inv(INV_WEAPON_2)->SetChanged();
  Inv(INV_ARMOR)->SetChanged();
  Inv(INV_SHOP)->SetChanged();  // not the hero's own: never asked
  // Takes the flag of INV_WEAPON_2 and stops there, which is why the armour's flag is still set on
  // the next line.
  EXPECT_TRUE(srv->TakeChanged());
  EXPECT_TRUE(Inv(INV_ARMOR)->TakeChanged());  // left as it was
  EXPECT_FALSE(srv->TakeChanged());
  EXPECT_TRUE(Inv(INV_SHOP)->TakeChanged());
}

TEST_F(InvServer, CanTakeItemGivesTheFirstWholeAnswerOrTheLast) {
  // Asking stores nothing: the armour slot is still free for the Vest given next.
  EXPECT_EQ(srv->CanTakeItem(Find("Vest"), true), ITEM_ADDEDFULL);
  srv->GiveItem(Find("Vest"), nullptr);
  // The backpack still takes a second one.
  EXPECT_EQ(srv->CanTakeItem(Find("Plate"), true), ITEM_ADDEDFULL);
  // The Vest occupies the armour slot, so 32 keys close the last place a Plate could go.
  FillBackpack(0);
  EXPECT_EQ(srv->CanTakeItem(Find("Plate"), true), ITEM_ADDEDNOT);
}

TEST_F(InvServer, InventoryLookUpsOutsideTheTableGiveNone) {
  srv->GiveItem(Find("Vest"), nullptr);
  EXPECT_NE(srv->GetArmor(), nullptr);
  EXPECT_EQ(srv->GetFirstItemOf(INV_ARMOR), srv->GetArmor());
  // INV_CNT and -1 are the nearest values outside the table on either side; the others lie further
  // off.
  for (int bad : {static_cast<int>(INV_CNT), 100, -1, -100}) {
    ClearReports();
    EXPECT_EQ(srv->GetInv(bad), nullptr) << bad;
    // Counted right after GetInv, before the other look-ups can add reports of their own.
    EXPECT_EQ(CountReports("_iInvNum >= 0 && _iInvNum < INV_CNT"), 1) << bad;
    EXPECT_EQ(srv->GetFirstItemOf(bad), nullptr) << bad;
    EXPECT_EQ(hero->GetFirstItemOf(bad), nullptr) << bad;
    EXPECT_EQ(srv->FindItem(bad, 14, 16, 0), nullptr) << bad;
    EXPECT_FALSE(srv->CanAddTo(bad, Find("Key"))) << bad;
  }
  // The loop's last round left reports behind, which would spoil the count below.
  ClearReports();
  EXPECT_EQ(srv->GetFirstItemOf(INV_CNT), nullptr);
  EXPECT_EQ(CountReports("_iInvNum < INV_CNT"), 1);
}

TEST_F(InvServer, ABetterWeaponIsExchangedWithTheEquippedOne) {
  // The Sawnoff (a later template) sorts after the Shotgun, which this hero
  // cannot use anyway.
  qRPGBaseObject* shotgun = New("Shotgun");
  ASSERT_EQ(Inv(INV_WEAPON_2)->AddItemDefault(shotgun, nullptr), ITEM_ADDEDFULL);
  qRPGBaseObject* sawnoff = New("Sawnoff");
  // A cell away from the corner, so that finding the Shotgun at 3, 2 afterwards proves it took the
  // Sawnoff's place and not the first free one.
  ASSERT_EQ(Cells(INV_MAIN)->AddItemAt(sawnoff, 3, 2), ITEM_ADDEDFULL);
  // The result is the number of the inventory the item is now equipped in, or -1 when it was not
  // equipped.
  EXPECT_EQ(srv->AutoEquip(sawnoff), INV_WEAPON_2);
  EXPECT_EQ(Names(Inv(INV_WEAPON_2)), std::vector<std::string>{"Sawnoff"});
  EXPECT_EQ(shotgun->GetInventoryNum(), INV_MAIN);
  EXPECT_EQ(CellOf(INV_MAIN, shotgun), std::make_pair(3, 2));
  // Equipped already: its slot.
  EXPECT_EQ(srv->AutoEquip(sawnoff), INV_WEAPON_2);
  // Not better: stays where it is.
  EXPECT_EQ(srv->AutoEquip(shotgun), -1);
  EXPECT_EQ(shotgun->GetInventoryNum(), INV_MAIN);
  // Nothing of its kind equipped.
  EXPECT_EQ(srv->AutoEquip(New("Pistol")), -1);
  EXPECT_TRUE(Reports().empty()) << LogDump();
}

TEST_F(InvServer, AWeaponTheGameModeUsesUpCountsAsPlaced) {
  srv->SetNotifier(&notifier);
  // The Shotgun needs level 40, so 50 makes it usable and the order of the two weapons decides,
  // not the hero's skill.
  hero->SetParam(8, 50);  // Shotgun skill: both usable, the Sawnoff sorts after
  qRPGBaseObject* sawnoff = New("Sawnoff");
  Inv(INV_WEAPON_2)->AddItemDefault(sawnoff, nullptr);
  qRPGBaseObject* shotgun = New("Shotgun");
  EXPECT_EQ(srv->AutoEquip(shotgun), -1);
  notifier.mode = 3;  // bits 0 and 1 say nothing about it
  EXPECT_EQ(srv->AutoEquip(shotgun), -1);
  notifier.mode = 4;  // bit 2
  // The result -2 needs both conditions: bit 2 of the mode and a weapon that lies in no inventory.
  // The mode is still 4 further down, where the same weapon in the backpack gives -1 again.
  EXPECT_EQ(srv->AutoEquip(shotgun), -2);
  Inv(INV_MAIN)->AddItemDefault(shotgun, nullptr);
  EXPECT_EQ(srv->AutoEquip(shotgun), -1);  // it lies in an inventory
}

TEST_F(InvServer, SwappingAndMovingBetweenInventories) {
  qRPGBaseObject* shotgun = New("Shotgun");
  qRPGBaseObject* sawnoff = New("Sawnoff");
  Cells(INV_MAIN)->AddItemAt(sawnoff, 0, 0);
  // An empty slot: the item of its kind moves in.
  EXPECT_TRUE(srv->SwapInvItems(INV_WEAPON_2, INV_MAIN));
  EXPECT_EQ(sawnoff->GetInventoryNum(), INV_WEAPON_2);
  Cells(INV_MAIN)->AddItemAt(shotgun, 5, 3);
  EXPECT_TRUE(srv->SwapInvItems(INV_WEAPON_2, INV_MAIN));
  EXPECT_EQ(shotgun->GetInventoryNum(), INV_WEAPON_2);
  EXPECT_EQ(CellOf(INV_MAIN, sawnoff), std::make_pair(5, 3));
  // Nothing of the kind on the other side.
  EXPECT_FALSE(srv->SwapInvItems(INV_WEAPON_1, INV_MAIN));
  EXPECT_TRUE(Reports().empty()) << LogDump();
  EXPECT_FALSE(srv->SwapInvItems(INV_MAIN, INV_MAIN));
  EXPECT_EQ(CountReports("_iInvNum1 != _iInvNum2"), 1);
  // MoveToInv: moved in, or exchanged with the item of its kind there.
  qRPGBaseObject* pistol = New("Pistol");
  Cells(INV_MAIN)->AddItemAt(pistol, 7, 0);
  EXPECT_TRUE(srv->MoveToInv(INV_WEAPON_1, pistol));
  EXPECT_EQ(pistol->GetInventoryNum(), INV_WEAPON_1);
  // The slot is occupied by the Shotgun, so this move becomes an exchange and sends the Shotgun to
  // the backpack.
  EXPECT_TRUE(srv->MoveToInv(INV_WEAPON_2, sawnoff));
  EXPECT_EQ(sawnoff->GetInventoryNum(), INV_WEAPON_2);
  EXPECT_EQ(shotgun->GetInventoryNum(), INV_MAIN);
}

TEST_F(InvServer, AnExchangeThatCannotBePlacedIsUndone) {
  qRPGBaseObject* shotgun = New("Shotgun");
  Inv(INV_WEAPON_2)->AddItemDefault(shotgun, nullptr);
  qRPGBaseObject* small = New("Sawnoff");
  // Reduced from two cells to one, so that the two weapons no longer fit in each other's place.
  small->SetSizeInCells(1, 1);
  Cells(INV_MAIN)->AddItemAt(small, 0, 0);
  // Adds 31 keys to the one-cell Sawnoff, so all 32 cells are taken. Once the Sawnoff leaves, a
  // single cell is free, too little for the Shotgun.
  FillBackpack(1);
  // The 2 by 1 shotgun finds no room where the 1 by 1 one was: undone.
  EXPECT_FALSE(srv->Exchange(shotgun, small, false));
  // Both items must be back exactly where they were, the Sawnoff in its old cell too; a half-done
  // exchange would leave one of them in no inventory.
  EXPECT_EQ(shotgun->GetInventoryNum(), INV_WEAPON_2);
  EXPECT_EQ(CellOf(INV_MAIN, small), std::make_pair(0, 0));
  EXPECT_TRUE(Reports().empty()) << LogDump();
  // With the ground allowed, what fits nowhere goes to the ground host.
  srv->SetItemTaker(&ground);
  EXPECT_TRUE(srv->Exchange(shotgun, small, true));
  EXPECT_EQ(small->GetInventoryNum(), INV_WEAPON_2);
  EXPECT_FALSE(shotgun->IsInInventory());
  EXPECT_EQ(calls, lwtest::CallLog{"Ground.DropToGround Shotgun"});
  // The same items, or one inventory, are never exchanged.
  EXPECT_FALSE(srv->Exchange(small, small, true));
}

TEST_F(InvServer, CopyFromMakesNewItemsInTheSamePlacesImplantsFirst) {
  srv->SetItemTaker(&ground);
  srv->SetTradeHandler(&trade);
  // Neither this cell nor the one for the clip is where a default add would start, so matching
  // cells in the copy prove that positions are carried over.
  Cells(INV_MAIN)->AddItemAt(New("Sawnoff"), 4, 2);
  qRPGBaseObject* clip = New("Clip");
  // A count other than the template's 20 shows that the copy takes over the pieces of the stack
  // and not just the template.
  clip->SetNumInCell(7);
  Cells(INV_MAIN)->AddItemAt(clip, 1, 3);
  Inv(INV_WEAPON_HAND)->AddItemDefault(New("Fist"), nullptr);
  Inv(INV_ARMOR)->AddItemDefault(New("Vest"), nullptr);
  Inv(INV_ITEM_IMPLANT3)->AddItemDefault(New("Brain"), nullptr);
  Inv(INV_SHOP)->AddItemDefault(New("Magnum"), nullptr);  // not copied
  qRPGHero* copy = NewHero("Copy");
  qInvServer* dst = Server(copy);
  dst->CopyFrom(srv);
  EXPECT_EQ(dst->GetGroundHost(), &ground);
  EXPECT_EQ(dst->GetTradeHandler(), &trade);
  EXPECT_EQ(dst->GetNotifier(), nullptr);
  EXPECT_EQ(Names(copy->GetInv(INV_MAIN)), (std::vector<std::string>{"Sawnoff", "Clip"}));
  qInventoryItem* sawnoff = copy->GetInv(INV_MAIN)->GetItem(0);
  qInventoryItem* clipCopy = copy->GetInv(INV_MAIN)->GetItem(1);
  EXPECT_EQ(clipCopy->GetNumInCell(), 7);
  int x, y;
  dst->GetCellInv(INV_MAIN)->FindItemCell(sawnoff, &x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(4, 2));
  dst->GetCellInv(INV_MAIN)->FindItemCell(clipCopy, &x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(1, 3));
  EXPECT_EQ(Names(copy->GetInv(INV_WEAPON_HAND)), std::vector<std::string>{"Fist"});
  EXPECT_EQ(Names(copy->GetInv(INV_ARMOR)), std::vector<std::string>{"Vest"});
  EXPECT_EQ(copy->GetInv(INV_SHOP)->GetItemsCnt(), 0);
  // New objects, clones of the same templates, the implant made first.
  qInventoryItem* brain = copy->GetInv(INV_ITEM_IMPLANT3)->GetItem(0);
  ASSERT_NE(brain, nullptr);
  EXPECT_NE(brain, Inv(INV_ITEM_IMPLANT3)->GetItem(0));
  EXPECT_EQ(brain->GetBaseId(), Id("Brain"));
  // Ids rise in order of creation, so comparing them shows the order of copying: the implant
  // first, although its inventory has a higher number than the backpack, then the backpack's items
  // in list order.
  EXPECT_LT(brain->GetId(), sawnoff->GetId());
  EXPECT_LT(sawnoff->GetId(), clipCopy->GetId());
  // The originals are where they were.
  EXPECT_EQ(Inv(INV_MAIN)->GetItemsCnt(), 2);
  ClearReports();
  dst->CopyFrom(nullptr);
  EXPECT_EQ(CountReports("_pInvServer"), 1);
}

TEST_F(InvServer, RemovingByIdAndByObject) {
  qInventoryItemIface* vest = nullptr;
  srv->GiveItem(Find("Vest"), &vest);
  srv->GiveItem(Find("Pistol"), nullptr);
  hero->PopChanged();
  // The id is the template's, while the stored Pistol is a clone; it is found through its base id.
  EXPECT_TRUE(hero->RemoveItemById(Id("Pistol")));
  EXPECT_EQ(Inv(INV_WEAPON_1)->GetItemsCnt(), 0);
  EXPECT_FALSE(hero->RemoveItemById(Id("Pistol")));
  EXPECT_TRUE(hero->RemoveItem(vest));
  EXPECT_FALSE(vest->IsInInventory());
  // Removing the same item again is an ordinary false without a report, as is the null object on
  // the next line.
  EXPECT_FALSE(hero->RemoveItem(vest));
  EXPECT_FALSE(srv->RemoveObject(nullptr));
  EXPECT_TRUE(Reports().empty()) << LogDump();
}

TEST_F(InvServer, AnItemDestroyedInAnInventoryLeavesIt) {
  qInventoryItemIface* placed = nullptr;
  srv->GiveItem(Find("Sawnoff"), &placed);
  ASSERT_EQ(Inv(INV_WEAPON_2)->GetItemsCnt(), 1);
  // Destroys the item directly, without removing it from the slot first; the inventory has to let
  // go of it both in its list and in its cells.
  EXPECT_TRUE(fw->DestroyObject(ToRPGObject(placed)));
  EXPECT_EQ(Inv(INV_WEAPON_2)->GetItemsCnt(), 0);
  EXPECT_EQ(Cells(INV_WEAPON_2)->GetItemAtPoint(1, 1), nullptr);
  // And a hero destroyed before its items leaves them in no inventory.
  qInventoryItemIface* vest = nullptr;
  srv->GiveItem(Find("Vest"), &vest);
  EXPECT_TRUE(fw->DestroyObject(hero));
  // The fixture must not keep a pointer to the destroyed hero.
  hero = nullptr;
  // The Vest outlives the hero and stays usable; it has to forget the inventory it lay in, or it
  // would point to one that is gone.
  EXPECT_FALSE(vest->IsInInventory());
  EXPECT_EQ(vest->GetInventoryNum(), -1);
}

TEST_F(InvServer, ACloneWhoseTemplateIsDestroyedFirstStandsForItself) {
  qInventoryItemIface* placed = nullptr;
  srv->GiveItem(Find("Sawnoff"), &placed);
  ASSERT_NE(placed, nullptr);
  ASSERT_FALSE(placed->IsBaseObject());
  // Read while the template still exists, to compare with the base id reported after it is gone.
  const int cloneId = ToRPGObject(placed)->GetId();
  EXPECT_TRUE(fw->DestroyObject(Find("Sawnoff")));
  // Still a clone, but its template is gone: it counts under its own id.
  EXPECT_FALSE(placed->IsBaseObject());
  // Before, this gave the template's id; with the template gone the clone falls back to its own,
  // so counting by that id finds 1.
  EXPECT_EQ(placed->GetBaseId(), cloneId);
  EXPECT_EQ(srv->CountById(cloneId), 1);
  // A lower bound, since more than one of the calls above may ask for the lost template and report
  // it.
  EXPECT_GE(CountReports("m_pBaseObject"), 1);
  std::string saved;
  EXPECT_TRUE(hero->Save(saved));
  // Saving still works without the template: the line holds the inventory's name, the item's name
  // and its cell, and ends in a carriage return and line feed.
  EXPECT_NE(saved.find("Inv:INV_WEAPON_2=Sawnoff<0,0>\r\n"), std::string::npos) << saved;
}

}  // namespace
