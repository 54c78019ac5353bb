// The list inventory: filters, the ammunition cap, stack merging, the result
// bits, extraction and removal with their listener calls, the find walks and
// the change flags.
#include <string>
#include <vector>

#include "lorewright/inventory/inventory.h"
#include "lorewright/rpg/rpg_types.h"
#include "tests/lorewright/support/fake_framework.h"
#include "tests/lorewright/support/lw_test.h"
#include "tests/lorewright/support/recording_taker.h"

namespace {

using namespace lw;
using lwtest::FakeFrameWork;
using lwtest::RecordingTaker;
using lwtest::TestObject;

// Each test starts with a fresh inventory numbered 5, a fake framework that makes base objects,
// and a recording taker set as the listener. The tests build stacks with Base and Clone and hand
// them to the inventory. They then compare the returned bits, the stack sizes, the listener calls
// and the collected reports. Adding items leaves listener calls and change flags behind, so a test
// that measures a later step first empties taker.calls and takes the flags.
class ListInventory : public lwtest::LwTest {
 protected:
  FakeFrameWork* fw = new FakeFrameWork();
  qInventory* inv = new qInventory(5);
  RecordingTaker taker;

  // The listener is set before the first add, so the "placed" calls of the setup adds are recorded
  // too.
  void SetUp() override {
    LwTest::SetUp();
    inv->SetItemTaker(&taker);
  }
  // The inventory goes first, while the framework that made the base objects of its items still
  // exists.
  void TearDown() override {
    inv->Destroy();
    fw->Destroy();
    LwTest::TearDown();
  }

  // A base object with a stack maximum and a carry limit (parameter 4).
  TestObject* Base(int type, int maxInv, int carryLimit = 0) {
    // Each call makes a separate base object, so stacks cloned from two calls do not merge even
    // when type and maximum are equal.
    TestObject* b = fw->Make(type);
    b->SetMaxInv(maxInv);
    // The default of 0 means no cap, as the "cap 0 is no cap" row shows.
    b->SetParam(4, carryLimit);
    return b;
  }
  // The clone keeps the id of its base, which is what FindById and CountById match. The piece
  // count is set here, so a test does not rely on what the base held.
  qInventoryItem* Clone(TestObject* base, int pieces) {
    qInventoryItem* c = cast_to<qInventoryItem>(base->CreateClone());
    c->SetNumInCell(pieces);
    return c;
  }
  // The pieces of each entry, in list order.
  std::vector<int> Stacks() const {
    std::vector<int> v;
    for (int i = 0; i < inv->GetItemsCnt(); ++i) v.push_back(inv->GetItem(i)->GetNumInCell());
    return v;
  }
};

// Every row runs on the same inventory, emptied in between. For the partial merge, 6 pieces are
// held with a maximum of 10 and 10 are added: 4 fill the first stack and the remaining 6 are
// appended, giving {10, 6} and all three bits. For the ammunition cut, 20 are held under a cap of
// 25, so 10 shrink to 5. The result is still ITEM_ADDEDFULL, so that bit does not say that every
// offered piece was kept.
TEST_F(ListInventory, AddingGivesTheResultBitsOfEachScenario) {
  struct Case {
    const char* name;
    // The cap goes into parameter 4 of the base object, and it counts only when limitAmmo is set
    // and the type is TYPE_AMMO.
    int type, maxInv, cap;
    bool limitAmmo;
    // The stacks in the list before the add under test; after holds the expected stacks in list
    // order.
    std::vector<int> held;
    int add;
    // Hands in the base object itself instead of a clone. The cut to the cap then hits the stored
    // clone (5 pieces) while the base keeps its 10.
    bool addBase;
    int result;
    std::vector<int> after;
    int addedLeft;  // pieces left in the item handed in
  } cases[] = {
      {"new entry", TYPE_OBJECT, 10, 0, false, {}, 4, false, ITEM_ADDEDFULL, {4}, 4},
      {"merged whole", TYPE_OBJECT, 10, 0, false, {5}, 3, false, ITEM_ADDEDFULL | ITEM_MERGED, {8}, 0},
      {"partial merge, rest appended", TYPE_OBJECT, 10, 0, false, {6}, 10, false,
       ITEM_ADDEDFULL | ITEM_MERGED | ITEM_ADDEDPART, {10, 6}, 6},
      {"merged over two stacks", TYPE_OBJECT, 10, 0, false, {8, 9}, 3, false, ITEM_ADDEDFULL | ITEM_MERGED,
       {10, 10}, 0},
      {"ammunition cut at its cap", TYPE_AMMO, 20, 25, true, {20}, 10, false, ITEM_ADDEDFULL, {20, 5}, 5},
      {"ammunition cut and merged", TYPE_AMMO, 100, 25, true, {20}, 10, false, ITEM_ADDEDFULL | ITEM_MERGED, {25},
       0},
      {"base ammunition keeps its pieces", TYPE_AMMO, 20, 25, true, {20}, 10, true, ITEM_ADDEDFULL, {20, 5}, 10},
      {"cap 0 is no cap", TYPE_AMMO, 20, 0, true, {20}, 10, false, ITEM_ADDEDFULL, {20, 10}, 10},
      {"cap reached", TYPE_AMMO, 20, 25, true, {20, 5}, 10, false, ITEM_ADDEDNOT, {20, 5}, 10},
      {"cap without the ammunition flag", TYPE_AMMO, 20, 25, false, {20, 5}, 10, false, ITEM_ADDEDFULL | ITEM_MERGED,
       {20, 15}, 0},
      {"cap applies to ammunition only", TYPE_OBJECT, 20, 25, true, {20, 5}, 10, false, ITEM_ADDEDFULL | ITEM_MERGED,
       {20, 15}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one inventory, listener and report list, so whatever the row before left has
    // to go first.
    inv->RemoveAll();
    taker.calls.clear();
    ClearReports();
    inv->SetFilter(INV_ANY_TYPE, INV_ANY_KIND, c.limitAmmo);
    // Without this permission the row that adds a base object would raise a report and fail the
    // last check of the loop.
    inv->SetCanPutBaseDebug(c.addBase);
    TestObject* base = Base(c.type, c.maxInv, c.cap);
    // Both flags are false so that the held stacks stay apart; merging would turn {8, 9} into {10,
    // 7}. They go in under the row's own cap, and 20 + 5 just fits 25, so each add still succeeds
    // whole.
    for (int n : c.held) ASSERT_EQ(inv->AddItem(Clone(base, n), false, false, nullptr), ITEM_ADDEDFULL);
    // The setup adds have made "placed" calls and set the change flag. Both are dropped so that
    // the checks below see the one add under test.
    taker.calls.clear();
    inv->TakeChanged();

    qInventoryItem* item = nullptr;
    if (c.addBase) {
      base->SetNumInCell(c.add);
      item = base;
    } else {
      item = Clone(base, c.add);
    }
    qInventoryItem* made = nullptr;
    EXPECT_EQ(inv->AddItem(item, true, true, &made), c.result);
    EXPECT_EQ(Stacks(), c.after);
    EXPECT_EQ(item->GetNumInCell(), c.addedLeft);
    // A pure merge counts as a change too; only a refused add leaves the flag down.
    EXPECT_EQ(inv->IsChanged(), c.result != ITEM_ADDEDNOT);
    // A longer list means a new entry: {6} to {10, 6} appends, {5} to {8} only merges. The
    // listener hears "placed" for a new entry and nothing for a merge.
    const bool appended = c.after.size() > c.held.size();
    EXPECT_EQ(taker.Items("placed").size(), appended ? 1u : 0u);
    if (c.addBase) {
      // The list holds a clone, handed out through the last argument.
      ASSERT_NE(made, nullptr);
      EXPECT_FALSE(made->IsBaseObject());
      EXPECT_EQ(inv->GetItem(inv->GetItemsCnt() - 1), made);
      EXPECT_EQ(made->GetInventory(), inv);
      EXPECT_FALSE(base->IsInInventory());
    } else {
      // The last argument is filled only when the list had to make a clone. For an ordinary item
      // it stays null, because the item itself becomes the entry.
      EXPECT_EQ(made, nullptr);
      if (appended) {
        EXPECT_EQ(inv->GetItem(inv->GetItemsCnt() - 1), item);
      }
    }
    // Reaching the cap is a normal refusal and raises no report.
    EXPECT_TRUE(Reports().empty());
  }
}

// Type and kind must both pass, and each is compared exactly: a TYPE_WEAPON filter turns away
// TYPE_EQUIP even when the kind matches. Kind filter 0 is a real filter and not "any", so it
// refuses ITEM_KIND_NONE.
TEST_F(ListInventory, CanAddAppliesTheTypeAndKindFiltersAndTheCap) {
  struct Case {
    int typeFilter, kindFilter, type, kind, result;
  } cases[] = {
      {INV_ANY_TYPE, INV_ANY_KIND, TYPE_WEAPON, 3, ITEM_ADDEDFULL},
      {TYPE_WEAPON, INV_ANY_KIND, TYPE_WEAPON, 3, ITEM_ADDEDFULL},
      {TYPE_WEAPON, INV_ANY_KIND, TYPE_ARMOR, 3, ITEM_ADDEDNOT},
      {TYPE_WEAPON, 3, TYPE_WEAPON, 3, ITEM_ADDEDFULL},
      {TYPE_WEAPON, 3, TYPE_WEAPON, 2, ITEM_ADDEDNOT},
      {TYPE_WEAPON, 3, TYPE_EQUIP, 3, ITEM_ADDEDNOT},
      {INV_ANY_TYPE, 0, TYPE_WEAPON, 0, ITEM_ADDEDFULL},
      {INV_ANY_TYPE, 0, TYPE_WEAPON, ITEM_KIND_NONE, ITEM_ADDEDNOT},
  };
  for (const Case& c : cases) {
    inv->SetFilter(c.typeFilter, c.kindFilter, false);
    TestObject* o = fw->Make(c.type);
    o->SetItemKind(c.kind);
    EXPECT_EQ(inv->CanAdd(o, true), c.result) << c.typeFilter << "/" << c.kindFilter << " " << c.type << "/" << c.kind;
  }
  // The filter of the last row is still in force after the loop.
  EXPECT_EQ(inv->GetTypeFilter(), INV_ANY_TYPE);
  EXPECT_EQ(inv->GetKindFilter(), 0);

  // With 20 of a cap of 25 held, 10 more are taken only in part.
  inv->SetFilter(INV_ANY_TYPE, INV_ANY_KIND, true);
  // The stack maximum of 100 is far above the cap, so the cap alone decides the results below.
  TestObject* ammo = Base(TYPE_AMMO, 100, 25);
  inv->AddItem(Clone(ammo, 20), false, false, nullptr);
  EXPECT_EQ(inv->CanAdd(Clone(ammo, 10), false), ITEM_ADDEDPART);
  // 20 + 5 meets the cap exactly and still counts as full. The queries change nothing, so the add
  // below still starts from 20.
  EXPECT_EQ(inv->CanAdd(Clone(ammo, 5), false), ITEM_ADDEDFULL);
  // The 7 pieces are cut to 5 and merged, which brings the stack to 25. The next single piece is
  // therefore refused.
  EXPECT_EQ(inv->AddItemDefault(Clone(ammo, 7), nullptr), ITEM_ADDEDFULL | ITEM_MERGED);
  EXPECT_EQ(inv->CanAdd(Clone(ammo, 1), false), ITEM_ADDEDNOT);
  EXPECT_TRUE(Reports().empty());
}

// Merging is on in a new inventory, so 2 + 2 becomes one stack of 4. Once it is off, the next 2
// get their own entry although the first stack has room for 6.
TEST_F(ListInventory, MergeOnAddDecidesWhetherTheDefaultAddMerges) {
  TestObject* base = Base(TYPE_OBJECT, 10);
  inv->AddItemDefault(Clone(base, 2), nullptr);
  EXPECT_EQ(inv->AddItemDefault(Clone(base, 2), nullptr), ITEM_ADDEDFULL | ITEM_MERGED);
  inv->SetMergeOnAdd(false);
  EXPECT_EQ(inv->AddItemDefault(Clone(base, 2), nullptr), ITEM_ADDEDFULL);
  EXPECT_EQ(Stacks(), (std::vector<int>{4, 2}));
}

TEST_F(ListInventory, TheSameItemAddedTwiceIsReportedAndListedTwice) {
  qInventoryItem* item = Clone(Base(TYPE_OBJECT, 10), 3);
  EXPECT_EQ(inv->AddItem(item, true, true, nullptr), ITEM_ADDEDFULL);
  EXPECT_EQ(inv->AddItem(item, true, true, nullptr), ITEM_ADDEDFULL);
  // The report does not stop the add: the same pointer then stands at index 0 and at index 1.
  EXPECT_EQ(CountReports("ItemWasAlreadyHere = ( GetItemNum( _pItem ) == -1 )"), 1);
  EXPECT_EQ(inv->GetItemsCnt(), 2);
  EXPECT_EQ(inv->GetItem(1), item);
  EXPECT_EQ(item->GetNumInCell(), 3);  // never merged into itself
}

TEST_F(ListInventory, ABaseObjectIsStoredAsACloneEvenWithoutPermission) {
  TestObject* base = Base(TYPE_OBJECT, 10);
  base->SetNumInCell(4);
  EXPECT_EQ(inv->AddItem(base, false, false, nullptr), ITEM_ADDEDFULL);
  // SetCanPutBaseDebug was not called here, which gives this report. The next one comes from the
  // null last argument, which leaves no way to hand the new clone back. Neither stops the add.
  EXPECT_EQ(CountReports("!bPutBase || m_bCanPutBaseDebug"), 1);
  EXPECT_EQ(CountReports("_pNewItm"), 1);
  ASSERT_EQ(inv->GetItemsCnt(), 1);
  EXPECT_NE(inv->GetItem(0), base);
  EXPECT_EQ(inv->GetItem(0)->GetBaseId(), base->GetId());
  EXPECT_EQ(inv->GetItem(0)->GetNumInCell(), 4);
  EXPECT_EQ(base->GetNumInCell(), 4);
}

TEST_F(ListInventory, AnEmptyOrMissingItemIsReported) {
  // One condition covers a null item and an item without pieces; this call passes null.
  EXPECT_EQ(inv->AddItem(nullptr, true, true, nullptr), ITEM_ADDEDNOT);
  EXPECT_EQ(CountReports("_pItem && _pItem->GetNumInCell() > 0"), 1);
  EXPECT_EQ(inv->GetItemsCnt(), 0);
  EXPECT_EQ(inv->RemoveItem(nullptr), nullptr);
  // The earlier report also begins with _pItem, yet the count is 1, so CountReports has to compare
  // the whole condition text.
  EXPECT_EQ(CountReports("_pItem"), 1);
}

TEST_F(ListInventory, ABadIndexIsReportedAndRemovesNothing) {
  TestObject* base = Base(TYPE_OBJECT, 10);
  qInventoryItem* a = Clone(base, 1);
  qInventoryItem* b = Clone(base, 2);
  inv->AddItem(a, false, false, nullptr);
  inv->AddItem(b, false, false, nullptr);
  taker.calls.clear();
  inv->TakeChanged();
  // Reading outside the list is no fault.
  EXPECT_EQ(inv->GetItem(-1), nullptr);
  EXPECT_EQ(inv->GetItem(2), nullptr);
  EXPECT_TRUE(Reports().empty());
  // One before the start, one past the end of the two entries, and one far outside.
  for (int bad : {-1, 2, 1000}) {
    EXPECT_EQ(inv->ExtractItem(bad), nullptr);
    EXPECT_EQ(inv->RemoveAt(bad), nullptr);
  }
  // Three bad indexes, each given to two methods, make 6 reports.
  EXPECT_EQ(CountReports("_iItemNum >= 0 && _iItemNum < m_apItems.size()"), 6);
  EXPECT_EQ(inv->GetItemsCnt(), 2);
  EXPECT_EQ(a->GetInventory(), inv);
  EXPECT_EQ(b->GetInventory(), inv);
  EXPECT_TRUE(taker.calls.empty());
  EXPECT_FALSE(inv->IsChanged());
}

TEST_F(ListInventory, RemovalTellsTheListenerAndNeverDeletes) {
  TestObject* base = Base(TYPE_OBJECT, 10);
  qInventoryItem* a = Clone(base, 1);
  qInventoryItem* b = Clone(base, 2);
  qInventoryItem* c = Clone(base, 3);
  for (qInventoryItem* p : {a, b, c}) inv->AddItem(p, false, false, nullptr);
  EXPECT_EQ(taker.Items("placed"), (std::vector<qInventoryItemIface*>{a, b, c}));
  taker.calls.clear();

  EXPECT_EQ(inv->RemoveItem(b), b);
  EXPECT_EQ(inv->RemoveItem(b), nullptr);  // no longer there
  EXPECT_FALSE(b->IsInInventory());
  EXPECT_EQ(inv->ExtractItem(0), a);  // extraction alone is not heard
  EXPECT_EQ(inv->GetItem(0), c);
  // Only the first RemoveItem(b) is heard; the failed second removal and the extraction of a add
  // no call.
  ASSERT_EQ(taker.calls.size(), 1u);
  EXPECT_EQ(taker.calls[0].what, "removed");
  EXPECT_EQ(taker.calls[0].item, b);
  EXPECT_EQ(taker.calls[0].inv, inv);

  // The add puts a behind c, so the list is {c, a}, and emptying it from the back reports a before
  // c.
  inv->AddItem(a, false, false, nullptr);
  taker.calls.clear();
  inv->RemoveAll();  // from the back, quietly
  EXPECT_EQ(taker.Items("removed quietly"), (std::vector<qInventoryItemIface*>{a, c}));
  EXPECT_EQ(inv->GetItemsCnt(), 0);
  // On an empty list this reports the missing item, not the index as ExtractItem and RemoveAt do.
  EXPECT_EQ(inv->RemoveItemAt(0), nullptr);
  EXPECT_EQ(CountReports("_pItem"), 1);
  // The items live on.
  EXPECT_EQ(a->GetNumInCell() + b->GetNumInCell() + c->GetNumInCell(), 6);
}

TEST_F(ListInventory, AStackThatRunsOutLeavesTheList) {
  TestObject* base = Base(TYPE_AMMO, 10);
  qInventoryItem* a = Clone(base, 4);
  inv->AddItem(a, false, false, nullptr);
  // A new inventory starts with both flags set, so they are taken first to let the checks below
  // see only the piece changes.
  inv->TakeChanged();
  inv->TakeAmmoChanged();
  // 4 - 1 leaves 3 pieces: the ammunition flag goes up while the list flag stays down, since the
  // entries are the same.
  a->AddNumInCell(-1);
  EXPECT_TRUE(inv->TakeAmmoChanged());
  EXPECT_FALSE(inv->IsChanged());
  // 3 - 3 leaves none, and the item then drops out of its inventory by itself, with an ordinary
  // "removed" call to the listener.
  a->AddNumInCell(-3);
  EXPECT_EQ(inv->GetItemsCnt(), 0);
  EXPECT_EQ(taker.Items("removed"), (std::vector<qInventoryItemIface*>{a}));
  // Taking a flag reads and clears it, so the second call gives false.
  EXPECT_TRUE(inv->TakeChanged());
  EXPECT_FALSE(inv->TakeChanged());
}

TEST_F(ListInventory, FindWalksFilterByTypeAndKind) {
  TestObject* w1 = fw->Make(TYPE_WEAPON);
  w1->SetItemKind(2);
  TestObject* w2 = fw->Make(TYPE_WEAPON);
  w2->SetItemKind(3);
  TestObject* armor = fw->Make(TYPE_ARMOR);
  TestObject* w3 = fw->Make(TYPE_WEAPON);
  w3->SetItemKind(2);
  std::vector<qInventoryItem*> items;
  for (TestObject* b : {w1, w2, armor, w3}) {
    items.push_back(Clone(b, 1));
    // The kind is set on the clone directly, so the walk does not depend on CreateClone carrying
    // it over.
    items.back()->SetItemKind(b->GetItemKind());
    inv->AddItem(items.back(), false, false, nullptr);
  }
  auto walk = [&](int type, int kind) {
    std::vector<qInventoryItem*> found;
    // FindNext takes no arguments and goes on with the filter and position of the last FindFirst,
    // so walks cannot be nested.
    for (qInventoryItem* p = inv->FindFirst(type, kind); p; p = inv->FindNext()) found.push_back(p);
    return found;
  };
  using V = std::vector<qInventoryItem*>;
  EXPECT_EQ(walk(TYPE_WEAPON, INV_ANY_KIND), (V{items[0], items[1], items[3]}));
  EXPECT_EQ(walk(TYPE_WEAPON, 2), (V{items[0], items[3]}));
  EXPECT_EQ(walk(INV_ANY_TYPE, INV_ANY_KIND), items);
  EXPECT_EQ(walk(TYPE_EQUIP, INV_ANY_KIND), V{});
  EXPECT_EQ(inv->FindNext(), nullptr);  // a finished walk stays finished
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ListInventory, FindByIdTakesTheFirstOrTheSmallestStack) {
  TestObject* base = Base(TYPE_AMMO, 10);
  TestObject* other = Base(TYPE_AMMO, 10);
  // Indexes 0 to 3 hold 5, 2, 7 and 2 pieces of base. Index 4 then gets a single piece of other,
  // which is smaller than them all and must still not be chosen for base.
  for (int n : {5, 2, 7, 2}) inv->AddItem(Clone(base, n), false, false, nullptr);
  inv->AddItem(Clone(other, 1), false, false, nullptr);

  // The position goes both ways: the search starts behind it, and on success it receives the index
  // found. So -1 starts at the front, and passing the same variable again walks on.
  int pos = -1;
  EXPECT_EQ(inv->FindById(base->GetId(), &pos, true), inv->GetItem(1));
  EXPECT_EQ(pos, 1);  // the earlier of the two 2-piece stacks
  pos = -1;
  EXPECT_EQ(inv->FindById(base->GetId(), &pos, false), inv->GetItem(0));
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(inv->FindById(base->GetId(), &pos, false), inv->GetItem(1));
  EXPECT_EQ(pos, 1);
  pos = 1;
  EXPECT_EQ(inv->FindById(base->GetId(), &pos, true), inv->GetItem(3));  // after index 1
  // No stack of base lies behind index 3. A failed search returns null and leaves the position as
  // it was.
  pos = 3;
  EXPECT_EQ(inv->FindById(base->GetId(), &pos, false), nullptr);
  EXPECT_EQ(pos, 3);
  pos = -7;  // a position before the start walks from the start
  EXPECT_EQ(inv->FindById(other->GetId(), &pos, false), inv->GetItem(4));
  EXPECT_EQ(inv->FindById(base->GetId(), nullptr, false), inv->GetItem(0));

  // 5 + 2 + 7 + 2 pieces; the sum is over pieces and not over entries.
  EXPECT_EQ(inv->CountById(base->GetId()), 16);
  EXPECT_EQ(inv->CountById(other->GetId()), 1);
  EXPECT_EQ(inv->CountById(12345), 0);
}

TEST_F(ListInventory, CanMergeWholeCountsTheRoomOfEqualStacks) {
  TestObject* base = Base(TYPE_OBJECT, 10);
  TestObject* other = Base(TYPE_OBJECT, 10);
  inv->AddItem(Clone(base, 7), false, false, nullptr);
  inv->AddItem(Clone(other, 1), false, false, nullptr);
  // Added without merging, or 7 + 9 would be stored as 10 + 6.
  inv->AddItem(Clone(base, 9), false, false, nullptr);
  EXPECT_EQ(inv->CanMergeWhole(Clone(base, 4)), ITEM_ADDEDFULL | ITEM_MERGED);  // 3 + 1
  // 5 is one more than the room of 4 in the two stacks of base. The 9 free places in the stack of
  // other do not count, and there is no partial answer.
  EXPECT_EQ(inv->CanMergeWhole(Clone(base, 5)), ITEM_ADDEDNOT);
  EXPECT_EQ(inv->CanMergeWhole(Clone(Base(TYPE_OBJECT, 10), 1)), ITEM_ADDEDNOT);
}

TEST_F(ListInventory, ANewInventoryHasItsStartingValues) {
  EXPECT_EQ(inv->GetInvNum(), 5);
  EXPECT_EQ(inv->GetSlotNum(), 0xffff);
  EXPECT_FALSE(inv->IsEquipment());
  EXPECT_EQ(inv->GetTypeFilter(), 14);
  EXPECT_EQ(inv->GetKindFilter(), 16);
  EXPECT_FALSE(inv->IsLimitAmmo());
  EXPECT_TRUE(inv->GetMergeOnAdd());
  EXPECT_FALSE(inv->IsUnlimited());
  EXPECT_FALSE(inv->GetCanPutBaseDebug());
  EXPECT_STREQ(inv->GetName(), "");
  // Both flags read as changed once.
  EXPECT_TRUE(inv->TakeChanged());
  EXPECT_FALSE(inv->TakeChanged());
  // IsAmmoChanged only looks, so the flag is still there for TakeAmmoChanged to clear.
  EXPECT_TRUE(inv->IsAmmoChanged());
  EXPECT_TRUE(inv->TakeAmmoChanged());
  EXPECT_FALSE(inv->IsAmmoChanged());
  inv->SetName("INV_MAIN");
  inv->SetSlotNum(9);
  inv->SetEquipment(true);
  inv->SetUnlimited(true);
  EXPECT_STREQ(inv->GetName(), "INV_MAIN");
  EXPECT_EQ(inv->GetSlotNum(), 9);
  EXPECT_TRUE(inv->IsEquipment());
  EXPECT_TRUE(inv->IsUnlimited());
  EXPECT_EQ(inv->GetItemTaker(), &taker);
}

TEST_F(ListInventory, AskTakerForwardsToTheListener) {
  TestObject* a = fw->Make(TYPE_WEAPON);
  TestObject* b = fw->Make(TYPE_WEAPON);
  taker.unusable.push_back(b);
  EXPECT_TRUE(inv->AskTaker(a));
  EXPECT_FALSE(inv->AskTaker(b));
  // Without a listener the answer is no, even for an item the listener accepted a moment ago.
  inv->SetItemTaker(nullptr);
  EXPECT_FALSE(inv->AskTaker(a));
}

TEST_F(ListInventory, ItemsSeeTheirInventory) {
  TestObject* base = Base(TYPE_OBJECT, 10);
  qInventoryItem* a = Clone(base, 1);
  inv->AddItem(a, false, false, nullptr);
  EXPECT_EQ(a->GetInventoryNum(), 5);
  EXPECT_EQ(a->GetItemTaker(), &taker);
  EXPECT_EQ(a->GetInventory2D(), nullptr);  // a list has no cell face
  int w = 0, h = 0;
  a->GetSizeInCellsIn(&w, &h, inv);
  // Checks both sizes in one number: width 1 and height 1 give 1 * 10 + 1 = 11.
  EXPECT_EQ(w * 10 + h, 11);
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
