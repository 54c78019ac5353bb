// The cell inventories: usable cells, point-to-cell conversion, placement with
// swaps and merges, automatic placement with its undo, re-packing after the
// grid shrinks, whole slots, screen positions and scrolling.
#include <map>
#include <string>
#include <vector>

#include "lorewright/inventory/inventory_3d.h"
#include "lorewright/rpg/rpg_types.h"
#include "tests/lorewright/support/fake_framework.h"
#include "tests/lorewright/support/lw_test.h"
#include "tests/lorewright/support/recording_taker.h"

namespace {

using namespace lw;
using lwtest::FakeFrameWork;
using lwtest::RecordingTaker;
using lwtest::TestObject;
using Items = std::vector<qInventoryItemIface*>;

constexpr int kPix = 37;

// The pixel in the middle of cell c (a row or a column).
constexpr int Mid(int c) { return c * kPix + kPix / 2; }

class Grid : public lwtest::LwTest {
 protected:
  FakeFrameWork* fw = new FakeFrameWork();
  qInventory3D* grid = new qInventory3D(0);
  RecordingTaker taker;
  std::map<const qInventoryItemIface*, char> names;

  void SetUp() override {
    LwTest::SetUp();
    grid->SetItemTaker(&taker);
    Resize(8, 4);
  }
  void TearDown() override {
    grid->Destroy();
    fw->Destroy();
    LwTest::TearDown();
  }
  void Resize(int w, int h, int share = 100) {
    grid->SetSizeInCells(w, h);
    grid->SetCellPixelSize(kPix, kPix);
    grid->SetActiveCellsCnt(share);
  }

  // A base object of w by h cells.
  TestObject* Base(int w, int h, int maxInv = 1, int type = TYPE_OBJECT) {
    TestObject* b = fw->Make(type);
    b->SetSizeInCells(w, h);
    b->SetMaxInv(maxInv);
    return b;
  }
  // A clone of the base, shown in pictures as `name`.
  qInventoryItem* Item(char name, TestObject* base, int pieces = 1) {
    qInventoryItem* c = cast_to<qInventoryItem>(base->CreateClone());
    c->SetNumInCell(pieces);
    names[c] = name;
    return c;
  }
  qInventoryItem* Item(char name, int w, int h) { return Item(name, Base(w, h)); }

  // The grid as rows of item names ('.' for an empty cell), read through the
  // screen at each cell's centre (the grid sits at 0, 0 unscrolled).
  std::string Picture() {
    int w = 0, h = 0;
    grid->GetSizeInCells(&w, &h);
    std::string s;
    for (int y = 0; y < h; ++y) {
      if (y) s += '|';
      for (int x = 0; x < w; ++x) {
        qInventoryItem* p = grid->GetItemAtPoint(x * kPix + kPix / 2.0f, y * kPix + kPix / 2.0f);
        auto it = names.find(p);
        s += !p ? '.' : it == names.end() ? '?' : it->second;
      }
    }
    return s;
  }
  // Screen point of the centre of a w by h rectangle at cell (x, y).
  static float CentreX(int x, int w) { return kPix * (2 * x + w) / 2.0f; }
  static float CentreY(int y, int h) { return kPix * (2 * y + h) / 2.0f; }
};

TEST_F(Grid, UsableCellsGrowWithTheShare) {
  struct Case {
    int share;
    const char* cells;  // rows of the 8 by 4 backpack, '#' usable
  } cases[] = {
      {0, "##......|##......|##......|........"},
      {4, "###.....|##......|##......|........"},    // n = 7
      {8, "###.....|###.....|##......|........"},    // n = 8
      {12, "###.....|###.....|###.....|........"},   // n = 9
      {16, "###.....|###.....|###.....|#......."},   // n = 10
      {20, "###.....|###.....|###.....|##......"},   // n = 11
      {24, "###.....|###.....|###.....|###....."},   // n = 12: column by column
      {25, "###.....|###.....|###.....|###....."},   // 6 + 26 * 25 / 100 = 12
      {50, "#####...|#####...|#####...|####...."},   // n = 19
      {100, "########|########|########|########"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(grid->SetActiveCellsCnt(c.share));
    std::string got;
    for (int y = 0; y < 4; ++y) {
      if (y) got += '|';
      for (int x = 0; x < 8; ++x) got += grid->IsCellActive(x, y) ? '#' : '.';
    }
    EXPECT_EQ(got, c.cells) << "share " << c.share;
  }
  EXPECT_TRUE(Reports().empty());
  grid->SetActiveCellsCnt(150);
  EXPECT_EQ(CountReports("_iActiveCellsCnt >= 0 && _iActiveCellsCnt <= 100"), 1);
  // Unlimited mode makes every cell usable.
  grid->SetUnlimited(true);
  grid->SetActiveCellsCnt(0);
  EXPECT_EQ(grid->GetActiveCellsCnt(), 100);
}

TEST_F(Grid, ItemsOnlyGoOnUsableCells) {
  grid->SetActiveCellsCnt(0);
  TestObject* base = Base(1, 1);
  for (char c : std::string("abcdef")) EXPECT_EQ(grid->AddItemDefault(Item(c, base), nullptr), ITEM_ADDEDFULL);
  EXPECT_EQ(Picture(), "ab......|cd......|ef......|........");
  // A seventh finds no place and the stacks cannot take it.
  EXPECT_EQ(grid->CanAdd(Item('g', base), true), ITEM_ADDEDNOT);
  EXPECT_EQ(grid->CanAdd(Item('g', base), false), ITEM_ADDEDFULL);
  EXPECT_EQ(grid->AddItemDefault(Item('g', base), nullptr), ITEM_ADDEDNOT);
  EXPECT_FALSE(grid->CanPlaceRect(1, 1, 2, 0));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Grid, PointToCellClampsMovesAndLooksAroundBlockedCells) {
  // Blockers: a 2 by 1 item at (3, 1) and (4, 1), a 1 by 1 at (2, 2).
  grid->AddItemAt(Item('A', 2, 1), 3, 1);
  grid->AddItemAt(Item('B', 1, 1), 2, 2);
  ASSERT_EQ(Picture(), "........|...AA...|..B.....|........");
  struct Case {
    const char* name;
    bool clamp;
    int x, y, w, h;
    bool ok;
    int cellX, cellY;
    bool adjusted;
  } cases[] = {
      {"bare point", false, 40, 80, 0, 0, true, 1, 2, false},
      {"bare point left of the grid", false, -1, 10, 0, 0, false, 0, 0, false},
      {"bare point right of the grid", false, 296, 10, 0, 0, false, 0, 0, false},
      {"item just right, clamped", true, 296, 10, 1, 1, true, 7, 0, true},
      {"item just right, moved back a cell", false, 296, 10, 1, 1, true, 7, 0, false},
      {"item far right, clamped", true, 400, 10, 1, 1, false, 0, 0, true},
      {"item just below, clamped", true, 10, 148, 1, 1, true, 0, 3, true},
      {"2 by 1 centred on a cell border", false, 74, 10, 2, 1, true, 1, 0, false},
      {"2 by 1 at the right edge", false, 290, 10, 2, 1, true, 6, 0, false},
      {"blocked cell: left neighbour", false, Mid(3), Mid(1), 1, 1, true, 2, 1, true},
      {"left blocked too: upper neighbour", false, Mid(4), Mid(1), 1, 1, true, 4, 0, true},
      {"1 by 1 over a 1 by 1: a swap in place", false, Mid(2), Mid(2), 1, 1, true, 2, 2, false},
      {"2 by 1 over the 2 by 1: a swap in place", false, Mid(4) - 18, Mid(1), 2, 1, true, 3, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(grid->PointToCell(c.clamp, c.x, c.y, c.w, c.h), c.ok);
    int x = -1, y = -1;
    grid->GetLastCell(&x, &y);
    EXPECT_EQ(x, c.cellX);
    EXPECT_EQ(y, c.cellY);
    EXPECT_EQ(grid->IsAdjusted(), c.adjusted);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Grid, ABlockedCellTriesLeftThenUpThenRightThenDown) {
  // Around the 1 by 1 target at (3, 1), with a 2 by 1 blocker on it: block
  // neighbours one by one and see which is taken.
  grid->SetAllowSwap(false);
  grid->AddItemAt(Item('X', 1, 1), 3, 1);
  struct Case {
    std::vector<std::pair<int, int>> blocked;
    int cellX, cellY;
    bool adjusted;
  } cases[] = {
      {{}, 2, 1, true},
      {{{2, 1}}, 3, 0, true},
      {{{2, 1}, {3, 0}}, 4, 1, true},
      {{{2, 1}, {3, 0}, {4, 1}}, 3, 2, true},
      {{{2, 1}, {3, 0}, {4, 1}, {3, 2}}, 3, 1, false},  // none free: the cell stays
  };
  for (const Case& c : cases) {
    std::vector<qInventoryItem*> blockers;
    for (auto [bx, by] : c.blocked) {
      blockers.push_back(Item('#', 1, 1));
      ASSERT_EQ(grid->AddItemAt(blockers.back(), bx, by), ITEM_ADDEDFULL);
    }
    EXPECT_TRUE(grid->PointToCell(false, 3 * kPix + 18, kPix + 18, 1, 1));
    int x = -1, y = -1;
    grid->GetLastCell(&x, &y);
    EXPECT_EQ(x * 10 + y, c.cellX * 10 + c.cellY) << c.blocked.size() << " blocked";
    EXPECT_EQ(grid->IsAdjusted(), c.adjusted);
    for (qInventoryItem* b : blockers) grid->RemoveItem(b);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Grid, TheVisibleWindowBoundsThePoint) {
  // The shop: 7 by 13 cells, 262 pixels high on screen.
  Resize(7, 13);
  grid->SetView(0, 0, 0, 262);
  EXPECT_TRUE(grid->PointToCell(false, 10, 261, 0, 0));
  EXPECT_FALSE(grid->PointToCell(false, 10, 262, 0, 0));
  EXPECT_TRUE(grid->PointToCell(true, 10, 262, 1, 1));  // pulled in by half a cell
  int x, y;
  grid->GetLastCell(&x, &y);
  EXPECT_EQ(y, 6);
  EXPECT_TRUE(grid->IsAdjusted());
  // The lower bound is measured from the top as cut to whole pixels: with the
  // window at 10.5 and 36.75 high it ends at 46, not at 47.
  grid->SetView(0, 10.5f, 0, 36.75f);
  EXPECT_TRUE(grid->PointToCell(false, 10, 45, 0, 0));
  EXPECT_FALSE(grid->PointToCell(false, 10, 46, 0, 0));
  EXPECT_FALSE(grid->PointToCell(false, 10, 9, 0, 0));
  // A cell without a size holds no point.
  grid->SetCellPixelSize(0, 0);
  EXPECT_FALSE(grid->PointToCell(true, 10, 20, 1, 1));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Grid, ASwapNeedsAnExactFit) {
  qInventoryItem* a = Item('A', 2, 1);
  grid->AddItemAt(a, 2, 1);
  struct Case {
    int w, h, x, y;
    bool ok;
    bool underA;
  } cases[] = {
      {2, 1, 2, 1, true, true},    // exactly over A
      {2, 1, 1, 1, false, true},   // one cell left: A is not at the top left
      {2, 1, 3, 1, false, true},   // one cell right: an empty cell after A
      {1, 1, 2, 1, false, true},   // smaller than A
      {2, 2, 2, 1, false, true},   // larger than A
      {2, 2, 2, 0, false, true},   // larger, from above
      {1, 1, 0, 0, true, false},   // empty
      {3, 1, 6, 0, false, false},  // past the right edge
      {1, 1, 8, 0, false, false},  // outside the grid
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid->CanPlaceRect(c.w, c.h, c.x, c.y), c.ok) << c.w << "x" << c.h << " at " << c.x << "," << c.y;
    EXPECT_EQ(grid->GetItemUnder() == a, c.underA) << c.w << "x" << c.h << " at " << c.x << "," << c.y;
  }
  grid->SetAllowSwap(false);
  EXPECT_FALSE(grid->CanPlaceRect(2, 1, 2, 1));

  // Dropping a 2 by 1 item exactly over A replaces it.
  grid->SetAllowSwap(true);
  taker.calls.clear();
  qInventoryItem* b = Item('B', 2, 1);
  EXPECT_EQ(grid->DropAt(b, CentreX(2, 2), CentreY(1, 1)), ITEM_ADDEDFULL);
  EXPECT_EQ(Picture(), "........|..BB....|........|........");
  EXPECT_EQ(grid->GetItemUnder(), a);
  EXPECT_FALSE(a->IsInInventory());
  EXPECT_EQ(grid->GetItemNum(a), -1);
  EXPECT_EQ(taker.Items("removed"), Items{a});
  EXPECT_EQ(taker.Items("placed"), Items{b});
  EXPECT_FALSE(grid->IsAdjusted());
  // A 1 by 1 item cannot replace B at B's cell, and nothing is free around
  // it in a full row.
  Resize(2, 1);
  ASSERT_EQ(Picture(), "BB");
  qInventoryItem* c = Item('C', 1, 1);
  EXPECT_FALSE(grid->CanDropAt(c, CentreX(0, 1), CentreY(0, 1)));
  EXPECT_EQ(grid->DropAt(c, CentreX(0, 1), CentreY(0, 1)), ITEM_ADDEDNOT);
  EXPECT_FALSE(c->IsInInventory());
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Grid, DroppingOntoTheSameIdMergesAndPlacesNothing) {
  TestObject* base = Base(1, 1, 10, TYPE_AMMO);
  qInventoryItem* stack = Item('S', base, 5);
  grid->AddItemAt(stack, 0, 0);
  qInventoryItem* more = Item('M', base, 3);
  EXPECT_EQ(grid->DropAt(more, CentreX(0, 1), CentreY(0, 1)), ITEM_ADDEDFULL | ITEM_MERGED);
  EXPECT_EQ(stack->GetNumInCell(), 8);
  EXPECT_EQ(more->GetNumInCell(), 0);
  EXPECT_EQ(grid->GetItemUnder(), stack);
  EXPECT_EQ(grid->GetItemsCnt(), 1);
  EXPECT_FALSE(more->IsInInventory());
  // Only part fits: the rest stays with the dropped item.
  qInventoryItem* lots = Item('L', base, 6);
  EXPECT_EQ(grid->DropAt(lots, CentreX(0, 1), CentreY(0, 1)), ITEM_MERGED | ITEM_ADDEDPART);
  EXPECT_EQ(stack->GetNumInCell(), 10);
  EXPECT_EQ(lots->GetNumInCell(), 4);
  EXPECT_EQ(Picture(), "S.......|........|........|........");
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Grid, AWholeSlotTakesAnyItemAtItsFirstCell) {
  Resize(2, 1);
  grid->SetWholeSlot(true);
  qInventoryItem* a = Item('A', 1, 1);
  EXPECT_EQ(grid->DropAt(a, CentreX(1, 1), CentreY(0, 1)), ITEM_ADDEDFULL);
  EXPECT_EQ(Picture(), "AA");
  int w = 0, h = 0;
  a->GetSizeInCellsIn(&w, &h, nullptr);
  EXPECT_EQ(w * 10 + h, 21);
  int x = -1, y = -1;
  EXPECT_TRUE(grid->FindItemCell(a, &x, &y));
  EXPECT_EQ(x * 10 + y, 0);
  // A second item swaps with the first wherever it is dropped.
  qInventoryItem* b = Item('B', 3, 3);
  EXPECT_EQ(grid->DropAt(b, CentreX(1, 1) + 5, CentreY(0, 1)), ITEM_ADDEDFULL);
  EXPECT_EQ(Picture(), "BB");
  EXPECT_EQ(grid->GetItemUnder(), a);
  EXPECT_FALSE(a->IsInInventory());
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Grid, PlacingPastTheFarEdgeIsRefusedWithoutTouchingTheGrid) {
  // A whole slot accepts any cell, but the item covers the whole grid from
  // its first cell: asked for the second cell, it would reach past the edge.
  Resize(2, 1);
  grid->SetWholeSlot(true);
  qInventoryItem* a = Item('A', 1, 1);
  EXPECT_TRUE(grid->CanPlaceItemAt(a, 1, 0));
  EXPECT_EQ(grid->AddItemAt(a, 1, 0), ITEM_ADDEDNOT);
  EXPECT_EQ(CountReports("last_i <= this->GetWidthInCells()"), 1);
  EXPECT_EQ(Picture(), "..");
  EXPECT_EQ(grid->GetItemsCnt(), 0);
  EXPECT_FALSE(a->IsInInventory());
  // An item already there stays where it is.
  ClearReports();
  qInventoryItem* b = Item('B', 1, 1);
  ASSERT_EQ(grid->AddItemAt(b, 0, 0), ITEM_ADDEDFULL);
  EXPECT_EQ(grid->PlaceItem(a, 1, 0), ITEM_ADDEDNOT);
  EXPECT_EQ(CountReports("last_i <= this->GetWidthInCells()"), 1);
  EXPECT_EQ(Picture(), "BB");
  EXPECT_EQ(grid->GetItemNum(b), 0);
}

TEST_F(Grid, FindFreeSpotFillsTheTopRowFirst) {
  TestObject* small = Base(1, 1);
  for (int i = 0; i < 9; ++i) grid->AddItemDefault(Item(static_cast<char>('a' + i), small), nullptr);
  EXPECT_EQ(Picture(), "abcdefgh|i.......|........|........");
  // A 2 by 2 item goes to the first cell where it fits.
  grid->AddItemDefault(Item('Q', 2, 2), nullptr);
  EXPECT_EQ(Picture(), "abcdefgh|iQQ.....|.QQ.....|........");
  int x = -1, y = -1;
  EXPECT_TRUE(grid->FindFreeSpot(Item('z', 3, 1), &x, &y));
  EXPECT_EQ(x * 10 + y, 31);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Grid, AddingMergesIntoStacksBeforeTakingCells) {
  TestObject* base = Base(1, 1, 10, TYPE_AMMO);
  qInventoryItem* first = Item('S', base, 8);
  grid->AddItemDefault(first, nullptr);
  qInventoryItem* more = Item('T', base, 6);
  EXPECT_EQ(grid->AddItemDefault(more, nullptr), ITEM_ADDEDFULL | ITEM_MERGED | ITEM_ADDEDPART);
  EXPECT_EQ(Picture(), "ST......|........|........|........");
  EXPECT_EQ(more->GetNumInCell(), 4);
  // A base object is placed as a clone, handed out through the last argument.
  grid->SetCanPutBaseDebug(true);
  grid->SetMergeOnAdd(false);
  base->SetNumInCell(3);
  qInventoryItem* made = nullptr;
  EXPECT_EQ(grid->AddItemDefault(base, &made), ITEM_ADDEDFULL);
  ASSERT_NE(made, nullptr);
  names[made] = 'C';
  EXPECT_EQ(Picture(), "STC.....|........|........|........");
  EXPECT_EQ(made->GetNumInCell(), 3);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Grid, AFailedAutomaticPlacementRestoresTheGrid) {
  Resize(3, 1);
  TestObject* base = Base(1, 1, 10);
  qInventoryItem* o = Item('o', 1, 1);
  qInventoryItem* s = Item('s', base, 5);
  qInventoryItem* q = Item('q', 1, 1);
  grid->AddItemAt(o, 2, 0);
  grid->AddItemAt(s, 0, 0);
  grid->AddItemAt(q, 1, 0);
  ASSERT_EQ(Picture(), "sqo");
  // Without merging on add, the stack's room lets the item in, but no cell
  // takes it, even after re-packing: it leaves again and the grid is as it
  // was (re-packing in list order would have given "osq").
  grid->SetMergeOnAdd(false);
  qInventoryItem* n = Item('n', base, 3);
  EXPECT_EQ(grid->CanAdd(n, true), ITEM_ADDEDFULL | ITEM_MERGED);
  grid->TakeChanged();
  taker.calls.clear();
  EXPECT_EQ(grid->AddItemPlaced(n, nullptr), ITEM_ADDEDNOT);
  EXPECT_EQ(Picture(), "sqo");
  EXPECT_EQ(grid->GetItemsCnt(), 3);
  EXPECT_FALSE(n->IsInInventory());
  EXPECT_EQ(taker.Items("placed"), Items{n});
  EXPECT_EQ(taker.Items("removed"), Items{n});
  EXPECT_FALSE(grid->IsChanged());
  EXPECT_TRUE(Reports().empty());

  // In unlimited mode the item stays in the list without a cell.
  grid->SetUnlimited(true);
  EXPECT_EQ(grid->AddItemPlaced(n, nullptr), ITEM_ADDEDFULL);
  EXPECT_EQ(Picture(), "sqo");
  EXPECT_EQ(grid->GetItemNum(n), 3);
  int x, y;
  EXPECT_FALSE(grid->FindItemCell(n, &x, &y));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Grid, ARefusedAddKeepsAChangeStillToBeTaken) {
  grid->SetFilter(TYPE_WEAPON, INV_ANY_KIND, false);
  grid->SetChanged();
  EXPECT_EQ(grid->AddItemPlaced(Item('a', 1, 1), nullptr), ITEM_ADDEDNOT);
  EXPECT_TRUE(grid->IsChanged());
  grid->TakeChanged();
  EXPECT_EQ(grid->AddItemPlaced(Item('a', 1, 1), nullptr), ITEM_ADDEDNOT);
  EXPECT_FALSE(grid->IsChanged());
}

TEST_F(Grid, ShrinkingDropsTheMisfitsInListOrder) {
  Resize(4, 1);
  qInventoryItem* a = Item('a', 2, 1);
  qInventoryItem* b = Item('b', 2, 1);
  qInventoryItem* c = Item('c', 1, 1);
  grid->AddItemAt(c, 3, 0);
  grid->AddItemAt(a, 0, 0);
  grid->AddItemAt(b, 1, 0);  // refused: a is there
  grid->AddItemAt(b, 2, 0);  // refused: c is in the way
  ASSERT_EQ(Picture(), "aa.c");
  grid->RemoveItem(c);
  grid->AddItemAt(b, 2, 0);
  grid->AddItemAt(c, 0, 0);  // refused
  ASSERT_EQ(Picture(), "aabb");
  // Make room for c again by growing, then shrink back below what all need.
  Resize(5, 1);
  grid->AddItemDefault(c, nullptr);
  ASSERT_EQ(Picture(), "aabbc");
  taker.calls.clear();
  EXPECT_TRUE(grid->SetSizeInCells(3, 1));
  // a is placed first, b finds no room and is dropped, c takes the last cell.
  EXPECT_EQ(Picture(), "aac");
  EXPECT_EQ(taker.Items("dropped"), Items{b});
  EXPECT_EQ(taker.Items("removed"), Items{b});
  EXPECT_FALSE(b->IsInInventory());
  EXPECT_FALSE(grid->SetSizeInCells(3, 1));  // unchanged
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Grid, LoweringTheShareDropsWhatNoLongerFits) {
  TestObject* base = Base(1, 1);
  std::vector<qInventoryItem*> row;
  for (int i = 0; i < 8; ++i) {
    row.push_back(Item(static_cast<char>('a' + i), base));
    grid->AddItemDefault(row.back(), nullptr);
  }
  ASSERT_EQ(Picture(), "abcdefgh|........|........|........");
  EXPECT_FALSE(grid->SetActiveCellsCnt(0));
  EXPECT_EQ(Picture(), "ab......|cd......|ef......|........");
  EXPECT_EQ(taker.Items("dropped"), (Items{row[6], row[7]}));
  // Raising it again moves nothing.
  EXPECT_TRUE(grid->SetActiveCellsCnt(100));
  EXPECT_EQ(Picture(), "ab......|cd......|ef......|........");
}

TEST_F(Grid, UnlimitedModeIsLoggedAndItsEndRepacks) {
  Resize(2, 1);
  grid->SetUnlimited(true);
  // An unlimited stack takes any number of pieces: these are of three ids.
  std::vector<qInventoryItem*> items;
  for (char c : std::string("abc")) {
    items.push_back(Item(c, 1, 1));
    EXPECT_EQ(grid->AddItemDefault(items.back(), nullptr), ITEM_ADDEDFULL);
  }
  EXPECT_EQ(grid->GetItemsCnt(), 3);
  EXPECT_EQ(Picture(), "ab");
  taker.calls.clear();
  grid->SetUnlimited(false);
  EXPECT_EQ(taker.Items("dropped"), Items{items[2]});
  grid->SetUnlimited(false);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"qInventory2D::SetUnlimited 1", "qInventory2D::SetUnlimited 0",
                                                  "qInventory2D::SetUnlimited 0"}));
  EXPECT_TRUE(Reports().empty());
}

TEST_F(Grid, ValidateRepairsTheGridAgainstTheList) {
  qInventoryItem* loose = Item('l', 1, 1);
  qInventoryItem* unplaced = Item('u', 1, 1);
  qInventoryItem* fine = Item('f', 1, 1);
  grid->AddItemAt(fine, 4, 0);
  EXPECT_EQ(grid->PlaceItem(loose, 0, 0), ITEM_ADDEDFULL);  // on the grid, not in the list
  grid->AddItem(unplaced, false, false, nullptr);            // in the list, on no cell
  taker.calls.clear();
  grid->Validate();
  EXPECT_EQ(Picture(), "....f...|........|........|........");
  EXPECT_EQ(grid->GetItemsCnt(), 1);
  EXPECT_EQ(taker.Items("removed"), Items{unplaced});
  EXPECT_EQ(CountReports("0"), 2);
  EXPECT_EQ(CountReports("IsUnlimited() || HaveNeededItem_for_debug"), 1);
}

TEST_F(Grid, ExtractionFreesTheCellsAndABadIndexTouchesNothing) {
  qInventoryItem* a = Item('a', 2, 2);
  grid->AddItemAt(a, 1, 1);
  ASSERT_EQ(Picture(), "........|.aa.....|.aa.....|........");
  EXPECT_EQ(grid->ExtractItem(1), nullptr);
  EXPECT_EQ(grid->ExtractItem(-1), nullptr);
  EXPECT_EQ(CountReports("_iItemNum >= 0 && _iItemNum < m_apItems.size()"), 2);
  EXPECT_EQ(Picture(), "........|.aa.....|.aa.....|........");
  EXPECT_EQ(grid->ExtractItem(0), a);
  EXPECT_EQ(Picture(), "........|........|........|........");
  EXPECT_FALSE(grid->IsCellFree(8, 0));
  EXPECT_EQ(CountReports("_iCellX >=0 && _iCellX < width && _iCellY >= 0 && _iCellY < height"), 1);
  EXPECT_TRUE(grid->IsCellFree(1, 1));

  grid->AddItemDefault(a, nullptr);
  grid->AddItemDefault(Item('b', 1, 1), nullptr);
  taker.calls.clear();
  grid->RemoveAll();
  EXPECT_EQ(taker.Items("removed quietly").size(), 2u);
  EXPECT_EQ(Picture(), "........|........|........|........");
}

TEST_F(Grid, ScreenPositionsFollowThePositionAndTheScroll) {
  grid->SetPos(100, 50);
  qInventoryItem* a = Item('a', 2, 1);
  grid->AddItemAt(a, 3, 1);
  float x = 0, y = 0;
  EXPECT_TRUE(grid->GetItemScreenPos(a, &x, &y, true));
  EXPECT_FLOAT_EQ(x, 100 + 37 * 8 / 2.0f);
  EXPECT_FLOAT_EQ(y, 50 + 37 * 3 / 2.0f);
  EXPECT_TRUE(grid->GetItemScreenPos(a, &x, &y, false));
  EXPECT_FLOAT_EQ(x, 100 + 111);
  EXPECT_FLOAT_EQ(y, 50 + 37);
  EXPECT_EQ(grid->GetItemAtPoint(100 + 111 + 40, 50 + 40), a);
  EXPECT_EQ(grid->GetItemAtPoint(100 + 111 - 1, 50 + 40), nullptr);
  EXPECT_EQ(grid->GetItemAtPoint(99, 60), nullptr);
  EXPECT_TRUE(grid->HitTest(false, 100, 50));
  EXPECT_FALSE(grid->HitTest(false, 99, 50));
  EXPECT_TRUE(grid->HitTest(true, 99, 50));
  EXPECT_EQ(grid->LocalX(150.9f), 50);
  EXPECT_EQ(grid->LocalY(1e30f), 2147483647);  // never past the int range

  // Drops work in screen coordinates too.
  qInventoryItem* b = Item('b', 1, 1);
  EXPECT_EQ(grid->DropAt(b, 100 + 18, 50 + 18), ITEM_ADDEDFULL);
  int cx = -1, cy = -1;
  EXPECT_TRUE(grid->FindItemCell(b, &cx, &cy));
  EXPECT_EQ(cx * 10 + cy, 0);
  qInventoryItem* stray = Item('s', 1, 1);
  EXPECT_FALSE(grid->GetItemScreenPos(stray, &x, &y, true));
  EXPECT_EQ(CountReports("IsUnlimited() || HaveNeededItem_for_debug"), 1);
}

TEST_F(Grid, TheViewScrollsWithinTheGrid) {
  Resize(7, 13);  // 481 pixels high
  grid->SetPos(10, 20);
  grid->SetView(0, 0, 0, 262);
  grid->SetScrollY(1000);
  float vx, vy, vw, vh;
  grid->GetView(&vx, &vy, &vw, &vh);
  EXPECT_FLOAT_EQ(vy, 219);
  EXPECT_FLOAT_EQ(vh, 262);
  float ox, oy;
  grid->GetOrigin(&ox, &oy);
  EXPECT_FLOAT_EQ(ox, 10);
  EXPECT_FLOAT_EQ(oy, 20 - 219);
  grid->SetScrollY(500);
  grid->GetView(&vx, &vy, &vw, &vh);
  EXPECT_FLOAT_EQ(vy, 109.5f);
  grid->Scroll(30, 1000);  // no window across: the offset stays 0
  grid->GetView(&vx, &vy, &vw, &vh);
  EXPECT_FLOAT_EQ(vx, 0);
  EXPECT_FLOAT_EQ(vy, 219);
  grid->Scroll(0, -1000);
  grid->GetView(&vx, &vy, &vw, &vh);
  EXPECT_FLOAT_EQ(vy, 0);
  // Scrolled down, the first visible row is row 6 (219 / 37).
  grid->SetScrollY(1000);
  qInventoryItem* a = Item('a', 1, 1);
  grid->AddItemAt(a, 0, 6);
  EXPECT_EQ(grid->GetItemAtPoint(10 + 5, 20 + (6 * 37 - 219) + 5), a);
  EXPECT_TRUE(grid->TakeChanged());
}

TEST_F(Grid, ANewGridAndItsSizes) {
  qInventory3D* g = new qInventory3D(3);
  int w = -1, h = -1;
  g->GetSizeInCells(&w, &h);
  EXPECT_EQ(w * 10 + h, 0);
  EXPECT_EQ(g->GetCellPixW(), 0);
  EXPECT_TRUE(g->GetAllowSwap());
  EXPECT_TRUE(g->IsPickable());
  EXPECT_FALSE(g->IsWholeSlot());
  EXPECT_EQ(g->GetActiveCellsCnt(), 0);
  // Without storage nothing is placed and nothing is read.
  qInventoryItem* a = Item('a', 1, 1);
  EXPECT_EQ(g->AddItemDefault(a, nullptr), ITEM_ADDEDNOT);
  EXPECT_EQ(g->GetItemAtPoint(1, 1), nullptr);
  EXPECT_FALSE(g->SetSizeInCells(-1, 2));
  EXPECT_EQ(CountReports("_iW >= 0 && _iH >= 0"), 1);
  EXPECT_TRUE(g->SetSizeInCells(2, 2));
  g->SetCellPixelSize(27, 27);
  EXPECT_EQ(g->GetCellPixW() * 100 + g->GetCellPixH(), 2727);
  g->SetPickable(false);
  EXPECT_FALSE(g->IsPickable());
  g->Destroy();
}

TEST_F(Grid, DestroyThroughAnyFaceEndsTheWholeGrid) {
  // Run under AddressSanitizer and LeakSanitizer: a face deleted on its own
  // stops the test.
  qInventory3D* a = new qInventory3D(1);
  cast_to<qInventory2DIface>(static_cast<qInventoryIface*>(a))->Destroy();
  qInventory3D* b = new qInventory3D(2);
  b->SetSizeInCells(3, 3);
  cast_to<qInventory3DIface>(static_cast<qInventoryIface*>(b))->Destroy();
  qInventory3D* c = new qInventory3D(3);
  static_cast<qInventoryIface*>(c)->Destroy();
  // An item keeps the cell face, not the grid itself.
  qInventoryItem* item = Item('i', 1, 1);
  grid->AddItemDefault(item, nullptr);
  EXPECT_EQ(item->GetInventory2D(), static_cast<qInventory2DIface*>(grid));
  EXPECT_EQ(item->GetInventory(), static_cast<qInventoryIface*>(grid));
  EXPECT_EQ(item->GetInventoryNum(), 0);
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
