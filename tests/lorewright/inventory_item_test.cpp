// Items and ground items: their keys, prices, stacks, levels and pictures.
#include "lorewright/inventory/ground_item.h"
#include "lorewright/rpg/item_taker.h"
#include "lorewright/utils/random.h"
#include "tests/lorewright/support/fake_framework.h"
#include "tests/lorewright/support/fake_inventory.h"
#include "tests/lorewright/support/lw_test.h"

namespace {

using namespace lw;
using lwtest::FakeFrameWork;
using lwtest::FakeInventory;
using lwtest::TestObject;

// Each test builds its objects through a fresh fake framework, sets them up with key lines or
// setters, and then checks the getters and what was reported or logged. GoogleTest makes a new
// fixture for each test, so ids, reports and settings are not passed on through these members.
class Item : public lwtest::LwTest {
 protected:
  // Runs one integer key line on the object.
  static bool Key(qRPGBaseObject* o, const char* key, std::vector<int> values) {
    // The count passed on is the length of the list, so a short list stands for a key line with
    // its last numbers left out, as with Size and {4} below.
    return o->ParseIntCommand(key, static_cast<int>(values.size()), values.data());
  }
  FakeFrameWork* fw = new FakeFrameWork();
  void TearDown() override {
    // The framework is ended through Destroy, not delete, and before the base class tears down.
    fw->Destroy();
    LwTest::TearDown();
  }
};

TEST_F(Item, IntegerAndGroundKeysFillTheirFields) {
  TestObject* o = fw->Make(TYPE_OBJECT);
  EXPECT_TRUE(Key(o, "Add_level", {3}));
  EXPECT_TRUE(Key(o, "Cost", {250}));
  EXPECT_TRUE(Key(o, "Size", {2, 3}));
  EXPECT_TRUE(Key(o, "MaxShop", {9}));
  EXPECT_TRUE(Key(o, "ShopNum", {4, 6}));
  EXPECT_TRUE(Key(o, "VidGRND", {120, 2}));
  EXPECT_TRUE(Key(o, "VidINVBig", {130, 5}));
  EXPECT_TRUE(Key(o, "VidMENU", {140}));
  EXPECT_FALSE(Key(o, "Cos", {1}));  // item keys are exact
  EXPECT_FALSE(Key(o, "Unknown", {1}));
  int w, h;
  o->GetSizeInCells(&w, &h);
  // Packing both values into one number checks them and their order together: width 2 and height 3
  // give 23, while swapped they would give 32.
  EXPECT_EQ(w * 10 + h, 23);
  EXPECT_EQ(o->GetLevel(), 3);
  EXPECT_EQ(o->GetCost(), 250);
  EXPECT_EQ(o->GetMaxShop(), 9);
  EXPECT_EQ(o->GetShopNum(false) * 10 + o->GetShopNum(true), 46);
  EXPECT_EQ(o->GetVid(GVT_GRND), 120);
  EXPECT_EQ(o->GetVidParam(GVT_GRND), 2);
  EXPECT_EQ(o->GetVid(GVT_INVBIG), 130);
  EXPECT_EQ(o->GetVidParam(GVT_INVBIG), 5);
  EXPECT_EQ(o->GetVid(GVT_MENU), 140);
  EXPECT_EQ(o->GetVidParam(GVT_MENU), 0);   // a number the line does not give stays
  EXPECT_EQ(o->GetVid(GVT_MENU2), 140);      // picture 2 reads picture 1
  // With one number given, only the width changes: 2 by 3 becomes 4 by 3, read as 43.
  Key(o, "Size", {4});
  o->GetSizeInCells(&w, &h);
  EXPECT_EQ(w * 10 + h, 43);
  // Unlike Size, a ShopNum line with one number does not keep the old second value: 4 and 6 become
  // 2 and 0, not 2 and 6.
  Key(o, "ShopNum", {2});
  EXPECT_EQ(o->GetShopNum(false) * 10 + o->GetShopNum(true), 20);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Item, ANewItemHasTheStartingValues) {
  TestObject* o = fw->Make(TYPE_OBJECT);
  EXPECT_EQ(o->GetItemKind(), ITEM_KIND_NONE);
  EXPECT_EQ(o->GetNumInCell(), 1);
  EXPECT_EQ(o->GetMaxInv(), 1);
  EXPECT_EQ(o->GetMaxBay(), 1);
  // Both shop numbers start at 3, hence 33.
  EXPECT_EQ(o->GetShopNum(false) * 10 + o->GetShopNum(true), 33);
  EXPECT_EQ(o->GetVidParam(GVT_GRND), -1);
  EXPECT_EQ(o->GetInventoryNum(), -1);
  EXPECT_EQ(o->GetItemTaker(), nullptr);
  EXPECT_TRUE(o->IsBaseObject());
  // An object without a base counts as its own base, so code that compares base ids needs no
  // special case for it.
  EXPECT_EQ(o->GetBaseId(), o->GetId());
}

// The stack price is cost times pieces divided by MaxBay: 100 * 7 / 10 = 70 and 30 * 20 / 3 = 200.
// Half of MaxBay is cut to a whole number, so 3 gives 1 and 1 gives 0. In the last two rows
// 2000000000 * 10 does not fit an int, so the result stops at the nearest limit.
TEST_F(Item, PricesAreForMaxBayPiecesAndStacksPriceTheirPieces) {
  struct Case {
    int cost, maxInv, maxBay, pieces, price, stackPrice, halfMaxBay;
  } cases[] = {
      {100, 10, 10, 7, 100, 70, 5},
      {30, 20, 3, 20, 30, 200, 1},
      {-50, 1, 1, 1, -50, -50, 0},
      // A stack worth more than the integer range is held at its ends
      // instead of wrapping into a price of the other sign.
      {2000000000, 100, 1, 10, 2000000000, 2147483647, 0},
      {-2000000000, 100, 1, 10, -2000000000, -2147483647 - 1, 0},
  };
  for (const Case& c : cases) {
    TestObject* o = fw->Make(TYPE_OBJECT);
    Key(o, "Cost", {c.cost});
    Key(o, "MaxInv", {c.maxInv});
    Key(o, "MaxBay", {c.maxBay});
    // The count is set after the keys because MaxBay changes the number of pieces as well; set
    // earlier, the row's value would be overwritten.
    o->SetNumInCell(c.pieces);
    EXPECT_EQ(o->GetPrice(), c.price);
    EXPECT_EQ(o->GetSellPrice(), c.price);
    EXPECT_EQ(o->GetStackPrice(), c.stackPrice);
    EXPECT_EQ(o->GetStackSellPrice(), c.stackPrice);
    EXPECT_EQ(o->GetHalfMaxBay(), c.halfMaxBay);
    EXPECT_EQ(o->GetPrice(), c.price);  // stack pricing is off again
  }
}

// MaxBay divides the stack price, so a value of 0 must never reach that division. With 1 in its
// place, one piece at cost 90 is priced 90 both ways.
TEST_F(Item, MaxBayOfZeroOrLessCountsAsOneAndIsReported) {
  for (int bad : {0, -4}) {
    TestObject* o = fw->Make(TYPE_OBJECT);
    Key(o, "Cost", {90});
    Key(o, "MaxBay", {bad});
    EXPECT_EQ(o->GetMaxBay(), 1);
    EXPECT_EQ(o->GetPrice(), 90);
    EXPECT_EQ(o->GetStackPrice(), 90);
  }
  // A count of one also shows that the getter and the two price calls on the same object do not
  // log the message again.
  EXPECT_EQ(CountLog("MaxBay=0 is not above 0, 1 is taken"), 1);
  EXPECT_EQ(CountLog("MaxBay=-4 is not above 0, 1 is taken"), 1);
}

TEST_F(Item, MaxBaySetsThePiecesLoweredToThePiecesPerCellKnownThen) {
  TestObject* a = fw->Make(TYPE_OBJECT);
  Key(a, "MaxInv", {5});
  // The pieces become the smaller of 20 and the 5 already set per cell.
  Key(a, "MaxBay", {20});
  EXPECT_EQ(a->GetNumInCell(), 5);
  TestObject* b = fw->Make(TYPE_OBJECT);
  // Here MaxInv still has its starting value of 1, so the pieces are held at 1. Raising MaxInv to
  // 5 afterwards does not raise them again, which makes the order of these two keys matter in item
  // data.
  Key(b, "MaxBay", {20});
  Key(b, "MaxInv", {5});
  EXPECT_EQ(b->GetNumInCell(), 1);
  // Changing them while the item lies in an inventory is reported, and done.
  FakeInventory inv;
  inv.Put(b);
  Key(b, "MaxInv", {8});
  EXPECT_EQ(b->GetMaxInv(), 8);
  EXPECT_EQ(CountReports("!m_pInventory"), 1);
}

TEST_F(Item, AddMoneyMakesAnInstantUseItemWithANegativePrice) {
  TestObject* o = fw->Make(TYPE_OBJECT);
  Key(o, "AddMoney", {50});
  EXPECT_EQ(o->GetAddMoney(), 50);
  // Only the sign is checked, so the test does not fix how the price follows from the 50.
  EXPECT_LT(o->GetPrice(), 0);
  EXPECT_TRUE(o->IsInstantUse());
  TestObject* equip = fw->Make(TYPE_EQUIP);
  EXPECT_FALSE(equip->IsInstantUse());
  equip->SetParam(6, 1);
  EXPECT_TRUE(equip->IsInstantUse());
  TestObject* ammo = fw->Make(TYPE_AMMO);
  // Ammo whose cost was never set counts as free; a cost of 1 is enough to end that.
  EXPECT_TRUE(ammo->IsFreeAmmo());
  Key(ammo, "Cost", {1});
  EXPECT_FALSE(ammo->IsFreeAmmo());
}

TEST_F(Item, GameObjNamesAKind) {
  TestObject* o = fw->Make(TYPE_OBJECT);
  const char* medkit[] = {"ITEM_MEDKIT"};
  EXPECT_TRUE(o->ParseStringCommand("GameObj", 1, medkit, fw));
  EXPECT_EQ(o->GetGameObj(), ITEM_MEDKIT);
  const char* bad[] = {"ITEM_SPOON"};
  // An unknown name still returns true, because the key itself was recognised. The kind falls back
  // to 0 instead of keeping the earlier ITEM_MEDKIT, and the failure shows up only as a report.
  EXPECT_TRUE(o->ParseStringCommand("GameObj", 1, bad, fw));
  EXPECT_EQ(o->GetGameObj(), 0);
  EXPECT_EQ(CountReports("0"), 1);
  const char* two[] = {"ITEM_FLASH", "ITEM_RADAR"};
  // A wrong number of values is refused with false, the same answer as for an unknown key.
  EXPECT_FALSE(o->ParseStringCommand("GameObj", 2, two, fw));
  EXPECT_FALSE(o->ParseStringCommand("Other", 1, medkit, fw));
}

TEST_F(Item, TheRandomLevelIsRolledOnceAndClonesShareIt) {
  SrandCrt(1);  // the first draw is 41: 41 % (7 - 3 + 1) = 1
  TestObject* base = fw->Make(TYPE_OBJECT);
  Key(base, "Add_level", {3});
  Key(base, "Add_level_rand", {7});
  // The roll adds 1 to the level of 3. It also sets the random level back to 0, which is why the
  // second call returns 4 again without another draw.
  EXPECT_EQ(base->GetLevel(), 4);
  EXPECT_EQ(base->GetLevel(), 4);
  EXPECT_EQ(base->GetAddLevelRand(), 0);
  // The clone is made after the roll, so it takes over the finished level and has nothing left to
  // draw.
  qInventoryItemIface* clone = base->CreateClone();
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetLevel(), 4);
  // A random level not above the level is never drawn.
  TestObject* flat = fw->Make(TYPE_OBJECT);
  Key(flat, "Add_level", {9});
  Key(flat, "Add_level_rand", {2});
  EXPECT_EQ(flat->GetLevel(), 9);
  // With seed 1 this generator gives 41 and then 18467, so a stray draw by the clone or by flat
  // would show here as a later number.
  EXPECT_EQ(RandCrt(), 18467);  // exactly one draw so far
}

// In the first row 5 + 8 = 13 exceeds 10, so 5 pieces move and 3 stay behind. Without partial
// merging the same stacks are left alone, and a full stack takes nothing. In an unlimited
// inventory the limit of 10 is ignored and all 13 end up in one stack.
TEST_F(Item, MergeStackMovesWholeOrPartialStacks) {
  struct Case {
    int have, add, max;
    bool partial, unlimited;
    int result, haveAfter, addAfter;
  } cases[] = {
      {5, 8, 10, true, false, ITEM_MERGED | ITEM_ADDEDPART, 10, 3},
      {5, 8, 10, false, false, 0, 5, 8},
      {5, 3, 10, false, false, ITEM_ADDEDFULL | ITEM_MERGED, 8, 0},
      {10, 3, 10, true, false, 0, 10, 3},
      {5, 8, 10, true, true, ITEM_ADDEDFULL | ITEM_MERGED, 13, 0},
  };
  for (const Case& c : cases) {
    TestObject* base = fw->Make(TYPE_OBJECT);
    Key(base, "MaxInv", {c.max});
    TestObject* a = static_cast<TestObject*>(ToRPGObject(base->CreateClone()));
    TestObject* b = static_cast<TestObject*>(ToRPGObject(base->CreateClone()));
    FakeInventory inv;
    inv.unlimited = c.unlimited;
    inv.Put(a);
    // Setting the count while a lies in the inventory must not itself raise inv.changed, or the
    // rows with result 0 would fail the check below.
    a->SetNumInCell(c.have);
    b->SetNumInCell(c.add);
    EXPECT_EQ(a->MergeStack(b, c.partial), c.result);
    EXPECT_EQ(a->GetNumInCell(), c.haveAfter);
    EXPECT_EQ(b->GetNumInCell(), c.addAfter);
    EXPECT_EQ(inv.changed > 0, c.result != 0);
    // The inventory ends with this pass of the loop while the item lives on, so the link is
    // cleared first.
    a->SetInventory(nullptr);
  }
  TestObject* x = fw->Make(TYPE_OBJECT);
  TestObject* y = fw->Make(TYPE_OBJECT);
  EXPECT_EQ(x->MergeStack(y, true), 0);  // different base ids
  EXPECT_EQ(x->MergeStack(x, true), 0);  // never into itself
}

TEST_F(Item, AddNumInCellReturnsTheExcessAndAnEmptyStackLeavesItsInventory) {
  TestObject* base = fw->Make(TYPE_AMMO);
  Key(base, "MaxInv", {10});
  TestObject* a = static_cast<TestObject*>(ToRPGObject(base->CreateClone()));
  FakeInventory inv;
  inv.Put(a);
  EXPECT_EQ(a->AddNumInCell(12), 3);  // 1 + 12 = 13 in a cell of 10
  EXPECT_EQ(a->GetNumInCell(), 10);
  EXPECT_EQ(inv.ammoChanged, 1);
  // Taking 14 from 10 stops at 0, and the 4 that could not be taken come back as -4. Reaching 0 is
  // also what makes the item leave its inventory.
  EXPECT_EQ(a->AddNumInCell(-14), -4);
  EXPECT_EQ(a->GetNumInCell(), 0);
  // This is an ASSERT because the next line reads the first element, which would be out of range
  // if nothing had been removed.
  ASSERT_EQ(inv.removed.size(), 1u);
  EXPECT_EQ(inv.removed[0], a);
  EXPECT_FALSE(a->IsInInventory());
  EXPECT_TRUE(Reports().empty());
  // A base item's count changes only while a stack is split.
  base->AddNumInCell(1);
  EXPECT_EQ(CountReports("!this->IsBaseObject() || ms_bAddNumToBase"), 1);
  base->SetNumInCell(-1);
  EXPECT_EQ(CountReports("_iNumInCell >= 0"), 1);
}

TEST_F(Item, AnItemIsNeverItsOwnBase) {
  // The second argument leaves the object unfinished, so it still counts as just created at the
  // end of this block.
  TestObject* o = fw->Make(TYPE_OBJECT, false);
  o->SetBaseItem(o);
  EXPECT_EQ(CountReports("_pBaseItem != this"), 1);
  EXPECT_TRUE(o->IsBaseObject());
  EXPECT_EQ(o->GetBaseId(), o->GetId());
  EXPECT_TRUE(o->IsJustCreated());
  // A finished base object that is made a clone is reported.
  TestObject* finished = fw->Make(TYPE_OBJECT);
  TestObject* other = fw->Make(TYPE_OBJECT);
  // The report does not stop the change: the base id checked below is already that of the other
  // object.
  finished->SetBaseItem(other);
  EXPECT_EQ(CountReports("m_bJustCreated || !IsBaseObject() || GetClone()&CT_CLONE"), 1);
  EXPECT_EQ(finished->GetBaseId(), other->GetId());
  o->SetBaseItem(other);
  EXPECT_EQ(o->GetBaseId(), other->GetId());
}

TEST_F(Item, ClonesCopyTheItemDataPicturesAndFirstGroundNumber) {
  TestObject* base = fw->Make(TYPE_OBJECT);
  Key(base, "Cost", {70});
  Key(base, "Size", {2, 2});
  Key(base, "MaxInv", {6});
  Key(base, "MaxShop", {4});
  Key(base, "ShopNum", {1, 2});
  Key(base, "VidGRND", {300, 9});
  Key(base, "VidMENU", {310, 1});
  base->SetGroundParam(11);
  base->SetGroundParam2(12);
  const char* radar[] = {"ITEM_RADAR"};
  base->ParseStringCommand("GameObj", 1, radar, fw);
  qInventoryItemIface* c = base->CreateClone();
  TestObject* first = static_cast<TestObject*>(ToRPGObject(c));
  // Cloning a clone must not build a chain of bases; merging compares base ids, so all copies of
  // one item need the same one.
  qInventoryItemIface* cc = first->CreateClone();
  EXPECT_EQ(cc->GetBaseId(), base->GetId());  // clones point at the root base
  EXPECT_EQ(first->GetCost(), 70);
  EXPECT_EQ(first->GetMaxInv(), 6);
  EXPECT_EQ(first->GetGameObj(), ITEM_RADAR);
  EXPECT_EQ(first->GetVid(GVT_GRND), 300);
  EXPECT_EQ(first->GetVidParam(GVT_GRND), 9);
  EXPECT_EQ(first->GetVid(GVT_MENU2), 310);
  EXPECT_EQ(first->GetGroundParam(), 11);
  EXPECT_EQ(first->GetGroundParam2(), 0);  // the second ground number is not copied
  EXPECT_EQ(first->GetMaxShop(), 0);       // nor are the shop settings
  // The clone has the starting value 3, not the 1 set on the base.
  EXPECT_EQ(first->GetShopNum(false), 3);
  EXPECT_FALSE(first->IsJustCreated());
}

TEST_F(Item, PictureTypesOutsideTheTableAreRefused) {
  TestObject* o = fw->Make(TYPE_OBJECT);
  o->SetVid(GVT_CNT, 5);
  o->SetVidParam(-1, 5);
  EXPECT_EQ(o->GetVid(GVT_CNT), 0);
  EXPECT_EQ(o->GetVidParam(-1), 0);
  // Two writes and two reads, each with a type just past the end or below 0, give four reports.
  // The refused reads return 0.
  EXPECT_EQ(CountReports("_iVidType >= 0 && _iVidType < GVT_CNT"), 4);
  o->SetVid(GVT_INVBIG, 5);
  EXPECT_EQ(o->GetVid(GVT_INVBIG), 5);
}

TEST_F(Item, SizeInAWholeSlotIsTheSlotsGrid) {
  TestObject* o = fw->Make(TYPE_OBJECT);
  Key(o, "Size", {1, 2});
  FakeInventory list, grid(true), slot(true);
  slot.wholeSlot = true;
  int w = 0, h = 0;
  o->GetSizeInCellsIn(&w, &h, &list);
  EXPECT_EQ(w * 10 + h, 12);
  o->GetSizeInCellsIn(&w, &h, &grid);
  EXPECT_EQ(w * 10 + h, 12);
  o->GetSizeInCellsIn(&w, &h, &slot);
  // The item is 1 by 2 but takes the slot's own size of 2 by 3. The plain grid above leaves its
  // size alone, so it is the whole slot flag that decides.
  EXPECT_EQ(w * 10 + h, 23);
  slot.Put(o);
  EXPECT_EQ(o->GetInventory2D(), static_cast<qInventory2DIface*>(&slot));
  EXPECT_EQ(o->GetInventoryNum(), 7);
  // A null inventory means the one the item lies in, here the slot.
  o->GetSizeInCellsIn(&w, &h, nullptr);
  EXPECT_EQ(w * 10 + h, 23);
  list.Put(o);
  EXPECT_EQ(o->GetInventory2D(), nullptr);
  EXPECT_TRUE(Reports().empty());  // a list inventory has no cell face, silently
}

TEST_F(Item, ShopCountLiesBetweenOneAndTheShopMaximum) {
  TestObject* o = fw->Make(TYPE_OBJECT);
  Key(o, "Add_level", {2});
  Key(o, "MaxShop", {5});
  struct Case {
    int shopLevel, count;
  } cases[] = {{10, 5}, {5, 3}, {2, 1}, {-100, 1}};
  for (const Case& c : cases) EXPECT_EQ(o->GetShopCount(c.shopLevel), c.count) << c.shopLevel;
}

// A taker whose answers the test sets directly: an item is usable exactly when its pointer is in
// the list. The other callbacks do nothing, and Destroy is empty because the test keeps the taker
// as a local variable.
class Taker : public qItemTaker {
 public:
  std::vector<qInventoryItemIface*> usable;
  void* CastTo(int) override { return nullptr; }
  void Destroy() override {}
  void OnItemRemoved(qInventoryItemIface*, qInventoryIface*, bool) override {}
  void OnItemPlaced(qInventoryItemIface*, qInventoryIface*) override {}
  bool MeetsRequirements(qInventoryItemIface* item) override { return CanUse(item); }
  bool CanUse(qInventoryItemIface* item) override {
    for (auto* u : usable)
      if (u == item) return true;
    return false;
  }
  int GetUnmetRequirements(qInventoryItemIface*, int*) override { return 0; }
  void OnItemDropped(qInventoryItemIface*) override {}
};

TEST_F(Item, OrderForTheTakerPrefersWhatItCanUseThenTheHigherBaseId) {
  TestObject* low = fw->Make(TYPE_WEAPON);
  TestObject* high = fw->Make(TYPE_WEAPON);
  // The checks rely on the framework giving the object made later the higher id.
  EXPECT_TRUE(high->SortsAfter(low));
  EXPECT_FALSE(low->SortsAfter(high));
  EXPECT_FALSE(low->SortsAfter(nullptr));
  EXPECT_EQ(CountReports("_pItem"), 1);
  EXPECT_FALSE(low->CompareForTaker(high, false));
  EXPECT_EQ(CountReports("hero"), 1);  // no taker anywhere
  Taker taker;
  FakeInventory inv;
  inv.taker = &taker;
  inv.Put(low);
  EXPECT_EQ(low->GetItemTaker(), &taker);
  EXPECT_EQ(high->GetItemTaker(), nullptr);
  struct Case {
    bool lowUsable, highUsable, useTaker;
    bool lowAfterHigh;
  } cases[] = {
      {false, false, false, false}, {true, false, true, true},  {false, true, true, false},
      {true, true, true, false},    {false, false, true, false},
  };
  // Only the second row returns true, because there low is usable and high is not. When both or
  // neither are usable, or the taker is left out, the base id decides and low loses.
  for (const Case& c : cases) {
    taker.usable.clear();
    if (c.lowUsable) taker.usable.push_back(low);
    if (c.highUsable) taker.usable.push_back(high);
    EXPECT_EQ(low->CompareForTaker(high, c.useTaker), c.lowAfterHigh);
  }
  EXPECT_TRUE(high->CompareForTaker(low, false));  // the other item's taker serves
  // The inventory and the taker are locals that end with this test, while low lasts until the
  // framework is destroyed.
  low->SetInventory(nullptr);
}

}  // namespace
