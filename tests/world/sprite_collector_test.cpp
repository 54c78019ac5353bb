// The spatial index: grid geometry, the lists a sprite stands in as it is
// inserted, moved, changes side and leaves, the walks, emptying the map and
// sorting the layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "engine/world/sprite_ids.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/world/test_world.h"

namespace {

// Puts sprites into a small world and checks which lists of the index they stand in, in what order
// the walks give them, and what is left once they go. The fixture makes five types that differ in
// layer and properties, so their sprites enter different mixes of layer, home cell, side, active
// and wind lists. Tests then move, remove, rename or delete sprites and look at list positions, or
// gather a walk into a vector and compare it with an expected order. Those orders depend on the
// order of making, so reordering the Make calls changes the results. The geometry tests need only
// a bare index.
struct Geometry {
  float w, h;
  int columns, rows, shift;
};

TEST(SpriteCollectorGeometry, ColumnsArePowersOfTwoAndRowsHaveTwoSpare) {
  // Cells are 256 units wide. Rows are the height divided by 256, rounded up, plus two: 257 gives
  // 2 + 2 = 4. Columns are the smallest power of two above the whole cells in the width: 1024
  // holds 4 cells, so it gets 8 columns and shift 3.
  const Geometry table[] = {
      {1.0f, 1.0f, 1, 3, 0},      {256.0f, 256.0f, 2, 3, 1},     {257.0f, 257.0f, 2, 4, 1},
      {1024.0f, 768.0f, 8, 5, 3}, {4096.0f, 4096.0f, 32, 18, 5}, {4097.0f, 100.0f, 32, 3, 5},
  };
  for (const Geometry& g : table) {
    SPRITE_COLLECTOR index(VECTOR2(g.w, g.h));
    EXPECT_EQ(index.GetColumns(), g.columns) << g.w;
    EXPECT_EQ(index.GetRows(), g.rows) << g.h;
    EXPECT_EQ(index.GetColumnShift(), g.shift) << g.w;
  }
  SPRITE_COLLECTOR index(VECTOR2(4096.0f, 4096.0f));
  EXPECT_EQ(index.GetCell(3, 2).centre, VECTOR2(3 * 256 + 128, 2 * 256 + 128));
  // The shift takes the place of a multiplication by the 32 columns, so column 3 of row 2 is cell
  // 3 + 64 = 67.
  EXPECT_EQ(index.CellIndex(3, 2), 3 + (2 << 5));
}

// The limits are those of the grid, not of the map: 5000 lies beyond a 4096 map but still has
// column 19 of 32, while its row 19 is cut to 17, the last of 18. Negative values and a value that
// is not a number give cell 0, so a bad coordinate cannot index outside the grid.
TEST(SpriteCollectorGeometry, CoordinatesOutsideTheMapFallIntoTheBorderCells) {
  SPRITE_COLLECTOR index(VECTOR2(4096.0f, 4096.0f));
  const struct {
    float v;
    int x, y;
  } table[] = {{-10.0f, 0, 0},     {-1e30f, 0, 0},     {0.0f, 0, 0},       {255.9f, 0, 0},
               {256.0f, 1, 1},     {4095.0f, 15, 15},  {5000.0f, 19, 17},  {1e30f, 31, 17},
               {__builtin_nanf(""), 0, 0}};
  for (const auto& c : table) {
    EXPECT_EQ(index.CellX(c.v), c.x) << c.v;
    EXPECT_EQ(index.CellY(c.v), c.y) << c.v;
  }
}

// The types stand in layers of their own, so a sprite found in a layer list tells its type. Only
// hashed_ carries P_Hash, only unit_ is active and of the unit kind, and only wind_ is also
// expected in the wind list.
class SpriteCollectorTest : public ::testing::Test {
 protected:
  SpriteCollectorTest() {
    plain_ = world_.AddVid(1, [](VID& t) { t.Layer = 3; });
    hashed_ = world_.AddVid(2, [](VID& t) {
      t.Layer = 4;
      t.Property = P_Hash;
    });
    unit_ = world_.AddVid(3, [](VID& t) {
      t.Layer = 5;
      t.SpriteType = U_UNIT;
      t.Flags = optActive;
    });
    top_ = world_.AddVid(4, [](VID& t) { t.Layer = kSortedLayer; });
    wind_ = world_.AddVid(5, [](VID& t) {
      t.Layer = 2;
      t.Property = P_Wind;
      t.Format = 0x41;  // a surface type
    });
  }
  SPRITE* Make(VID* v, VECTOR3 at) { return new SPRITE(v, at, 0, nullptr); }
  SPRITE_COLLECTOR& Index() { return world_.Index(); }
  // Finds the cell afresh from the sprite's present coordinates, so after a move it names the new
  // list, not the one the sprite was put in.
  SPRITE_LIST& Layer(const SPRITE* s) { return Index().GetCell(Index().DrawCellOf(s)).layers[s->vid->Layer]; }
  SPRITE_LIST& Home(const SPRITE* s) { return Index().GetCell(Index().HomeCellOf(s)).sprites; }
  // Move runs while the sprite still has its old coordinates and is given the new ones; they are
  // stored only afterwards. Storing them first would hide from the index where the sprite stood.
  void MoveTo(SPRITE* s, VECTOR3 to) {
    Index().Move(s, to);
    s->coor = to;
  }

  // Members are built in this order and destroyed in reverse: the log needs the folder, and the
  // world goes first, while its messages can still be captured.
  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  gwtest::TestWorld world_;
  VID* plain_ = nullptr;
  VID* hashed_ = nullptr;
  VID* unit_ = nullptr;
  VID* top_ = nullptr;
  VID* wind_ = nullptr;
};

// With y 600 and z 100 the sprite is drawn at 500, in row 1, while its home is row 2 by y alone. A
// search by place and a walk for drawing therefore look for it in different cells.
TEST_F(SpriteCollectorTest, ARaisedSpriteIsDrawnInTheCellOfYMinusZ) {
  SPRITE* s = Make(hashed_, VECTOR3(300.0f, 600.0f, 100.0f));
  EXPECT_EQ(Index().DrawCellOf(s), Index().CellIndex(1, 1));
  EXPECT_EQ(Index().HomeCellOf(s), Index().CellIndex(1, 2));
  EXPECT_EQ(Index().GetCell(1, 1).layers[4].Find(s), 0);
  EXPECT_EQ(Index().GetCell(1, 2).sprites.Find(s), 0);
  EXPECT_EQ(Index().GetCell(1, 2).layers[4].Count(), 0);
  EXPECT_EQ(s->GetRefCount(), 3);  // the map, the layer, the home cell
  delete s;
}

TEST_F(SpriteCollectorTest, ListsFollowInsertMoveSideChangeAndRemove) {
  SPRITE* u = Make(unit_, VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* h = Make(hashed_, VECTOR3(100.0f, 100.0f, 0.0f));
  SPRITE* w = Make(wind_, VECTOR3(100.0f, 100.0f, 0.0f));
  EXPECT_EQ(Index().GetSideList(0).Find(u), 0);
  EXPECT_EQ(Index().GetActiveList().Find(u), 0);
  EXPECT_EQ(u->GetRefCount(), 3);  // the map, the layer, the side: the active list holds none
  EXPECT_EQ(Index().GetCell(0, 0).layers[kWindList].Find(w), 0);

  // From (100, 100) to (700, 900) the cell changes from (0, 0) to column 2, row 3, so the old
  // lists must be empty and the new ones filled.
  for (SPRITE* s : {u, h, w}) MoveTo(s, VECTOR3(700.0f, 900.0f, 0.0f));
  EXPECT_EQ(Index().GetCell(0, 0).layers[5].Count(), 0);
  EXPECT_EQ(Layer(u).Find(u), 0);
  EXPECT_EQ(Home(h).Find(h), 0);
  EXPECT_EQ(Index().GetCell(0, 0).sprites.Count(), 0);
  EXPECT_EQ(Index().GetCell(2, 3).layers[kWindList].Find(w), 0);
  EXPECT_EQ(Index().GetCell(0, 0).layers[kWindList].Count(), 0);

  // As with a move, the index is told of the new side while the sprite still carries the old one;
  // the sprite's own bits follow.
  Index().ChangeSide(u, 4);
  u->SetSideBits(4);
  EXPECT_EQ(Index().GetSideList(0).Count(), 0);
  EXPECT_EQ(Index().GetSideList(4).Find(u), 0);

  // Removal succeeds with 0 but leaves a null entry in the active list, so its count stays 1 and
  // code that indexes the list directly must expect null.
  EXPECT_EQ(Index().Remove(u), 0);
  EXPECT_EQ(Index().GetActiveList().Count(), 1);
  EXPECT_EQ(Index().GetActiveList()[0], nullptr);
  // A second removal finds the unit nowhere and returns one bit for each kind of failure; 2 + 4 +
  // 8 is the 14 that opens the logged message.
  EXPECT_EQ(Index().Remove(u), 0x2 | 0x4 | 0x8);
  EXPECT_TRUE(log_.Contains("14 hash can't delete")) << log_.Text();
  Index().Insert(u);
  // Putting the unit back does not by itself close the hole; compacting leaves the single live
  // entry at index 0.
  Index().CompactFlag80List();
  EXPECT_EQ(Index().GetActiveList().Count(), 1);
  EXPECT_EQ(Index().GetActiveList()[0], u);
  for (SPRITE* s : {u, h, w}) delete s;
  EXPECT_EQ(Index().GetActiveList()[0], nullptr);
}

// The home cell and side lists refuse a second entry and log it, but the layer lists take it, so a
// double insert is only partly undone by the index.
TEST_F(SpriteCollectorTest, HashedAndUnitDoubleInsertsAreReportedAndKeptSingle) {
  SPRITE* h = Make(hashed_, VECTOR3(10.0f, 10.0f, 0.0f));
  SPRITE* u = Make(unit_, VECTOR3(10.0f, 10.0f, 0.0f));
  Index().Insert(h);
  Index().Insert(u);
  EXPECT_TRUE(log_.Contains("SPRITE [2](10,10,0): 0 hash second insert")) << log_.Text();
  EXPECT_TRUE(log_.Contains("SPRITE [3](10,10,0): 0 hash second unit insert")) << log_.Text();
  EXPECT_EQ(Home(h).Count(), 1);
  EXPECT_EQ(Index().GetSideList(0).Count(), 1);
  // The second insert did put them in their layers again.
  Layer(h).Remove(h);
  Layer(u).Remove(u);
  // The active list holds no reference of its own, so an extra entry left here could outlive the
  // unit it points to.
  Index().GetActiveList().RemoveFast(u);
  delete h;
  delete u;
}

// Layer 9 is one list for the whole map, highest first, whatever the order of making: heights 1,
// 50 and 20 come as 50, 20, 1. A move that keeps the height keeps the position, even across the
// map, while raising low to 60 brings it to the front.
TEST_F(SpriteCollectorTest, LayerNineKeepsHeightOrderAndIgnoresSidewaysMoves) {
  SPRITE* low = Make(top_, VECTOR3(0.0f, 0.0f, 1.0f));
  SPRITE* high = Make(top_, VECTOR3(0.0f, 0.0f, 50.0f));
  SPRITE* mid = Make(top_, VECTOR3(0.0f, 0.0f, 20.0f));
  SPRITE_LIST& nine = Index().GetLayer9List();
  ASSERT_EQ(nine.Count(), 3);
  EXPECT_EQ(nine[0], high);
  EXPECT_EQ(nine[1], mid);
  EXPECT_EQ(nine[2], low);
  MoveTo(mid, VECTOR3(3000.0f, 3000.0f, 20.0f));
  EXPECT_EQ(nine[1], mid);
  MoveTo(low, VECTOR3(0.0f, 0.0f, 60.0f));
  EXPECT_EQ(nine[0], low);
  // Layer 9 comes after every other layer in both global walks and in its own.
  SPRITE* ground = Make(plain_, VECTOR3(0.0f, 0.0f, 0.0f));
  // The two global walks read layer 9 from opposite ends: the first from its last entry, so the
  // lowest sprite comes first, the second from its first entry, so the highest does. The walk of a
  // single layer goes the way of the first.
  std::vector<SPRITE*> order;
  for (SPRITE* s = Index().FirstSprite(); s; s = Index().NextSprite()) order.push_back(s);
  EXPECT_EQ(order, (std::vector<SPRITE*>{ground, mid, high, low}));
  order.clear();
  for (SPRITE* s = Index().FirstSprite2(); s; s = Index().NextSprite2()) order.push_back(s);
  EXPECT_EQ(order, (std::vector<SPRITE*>{ground, low, high, mid}));
  int cursor = 0;
  EXPECT_EQ(Index().FirstInLayer(&cursor, kSortedLayer), mid);
  EXPECT_EQ(Index().NextInLayer(&cursor, kSortedLayer), high);
  for (SPRITE* s : {low, high, mid, ground}) delete s;
  EXPECT_EQ(nine.Count(), 0);
}

// The whole map gathered at once comes in the order of the second global
// walk: layer by layer, each from the last cell to the first, layer 9 last,
// appended after what the vector held.
TEST_F(SpriteCollectorTest, AllSpritesGatheredAtOnceComeInTheSecondWalksOrder) {
  const struct {
    VID* type;
    VECTOR3 at;
  } placed[] = {
      {plain_, {10, 10, 0}},    {hashed_, {3000, 3000, 0}}, {plain_, {3000, 10, 0}}, {top_, {500, 500, 5}},
      {wind_, {700, 40, 0}},    {plain_, {12, 14, 0}},      {hashed_, {10, 10, 0}},  {top_, {20, 20, 40}},
      {unit_, {1500, 900, 0}},  {plain_, {3000, 3000, 0}},  {wind_, {10, 3000, 0}},  {unit_, {10, 10, 0}},
  };
  std::vector<SPRITE*> made;
  for (const auto& p : placed) made.push_back(Make(p.type, p.at));
  std::vector<SPRITE*> walked;
  for (SPRITE* s = Index().FirstSprite2(); s; s = Index().NextSprite2()) walked.push_back(s);
  // The walk serves as the measure below, so it is first shown to reach all the sprites made.
  ASSERT_EQ(std::set<SPRITE*>(walked.begin(), walked.end()), std::set<SPRITE*>(made.begin(), made.end()));
  // What the vector held before goes, whether it was longer or shorter.
  std::vector<SPRITE*> gathered(20, nullptr);
  // The vector is replaced, not extended: 20 entries shrink to the 12 sprites here, and 3 grow to
  // 12 below.
  Index().AllSprites2(gathered);
  EXPECT_EQ(gathered, walked);
  gathered.resize(3);
  Index().AllSprites2(gathered);
  EXPECT_EQ(gathered, walked);
  for (SPRITE* s : made) delete s;
  Index().AllSprites2(gathered);
  EXPECT_TRUE(gathered.empty());
}

TEST_F(SpriteCollectorTest, BoxWalkVisitsCellsRowByRowAndSurvivesARemoval) {
  SPRITE* a = Make(hashed_, VECTOR3(10.0f, 10.0f, 0.0f));
  SPRITE* b = Make(hashed_, VECTOR3(20.0f, 10.0f, 0.0f));
  SPRITE* c = Make(hashed_, VECTOR3(30.0f, 10.0f, 0.0f));
  SPRITE* right = Make(hashed_, VECTOR3(300.0f, 10.0f, 0.0f));
  SPRITE* below = Make(hashed_, VECTOR3(10.0f, 300.0f, 0.0f));
  SPRITE* far = Make(hashed_, VECTOR3(3000.0f, 3000.0f, 0.0f));
  std::vector<SPRITE*> seen;
  // The walk gives whole neighbouring cells, not just what lies in the box: right at x 300 and
  // below at y 300 are outside it and are still met, while far is not. A caller that needs exact
  // bounds must test them itself.
  for (SPRITE* s = Index().FirstInBox(0.0f, 0.0f, 10.0f, 10.0f); s; s = Index().NextInBox()) seen.push_back(s);
  EXPECT_EQ(seen, (std::vector<SPRITE*>{a, b, c, right, below}));

  // Removing the sprite just given: c moves into its place and is still met.
  seen.clear();
  SPRITE* s = Index().FirstInBox(0.0f, 0.0f, 10.0f, 10.0f);
  ASSERT_EQ(s, a);
  delete a;
  for (s = Index().NextInBox(); s; s = Index().NextInBox()) seen.push_back(s);
  EXPECT_EQ(seen, (std::vector<SPRITE*>{c, b, right, below}));
  for (SPRITE* t : {b, c, right, below, far}) delete t;
}

// Sides are walked upwards and each side from its last entry. With sides 2, 0, 2, 7 in order of
// making, the walk gives units 1, 2, 0, 3.
TEST_F(SpriteCollectorTest, UnitWalksGoThroughEachSideFromItsLastEntry) {
  SPRITE_CREATE_PARAMS& record = SpriteCreateRecord();
  std::vector<SPRITE*> units;
  for (int side : {2, 0, 2, 7}) {
    record.side = side;
    SpriteCreateParams = &record;
    units.push_back(Make(unit_, VECTOR3(50.0f, 50.0f, 0.0f)));
  }
  // The record is shared, so side 7 of the last unit would stay in it for whoever uses it next.
  record = SPRITE_CREATE_PARAMS();
  std::vector<SPRITE*> seen;
  int state = 0;
  for (SPRITE* s = Index().FirstUnit(&state, -1); s; s = Index().NextUnit(&state)) seen.push_back(s);
  EXPECT_EQ(seen, (std::vector<SPRITE*>{units[1], units[2], units[0], units[3]}));
  seen.clear();
  // One state serves walk after walk, because FirstUnit starts it anew.
  for (SPRITE* s = Index().FirstUnit(&state, 2); s; s = Index().NextUnit(&state)) seen.push_back(s);
  EXPECT_EQ(seen, (std::vector<SPRITE*>{units[2], units[0]}));
  EXPECT_EQ(Index().NextUnit(&state), nullptr);  // stays at its end
  EXPECT_EQ(Index().FirstUnit(&state, 5), nullptr);
  seen.clear();
  for (SPRITE* s = Index().FirstUnitAll(); s; s = Index().NextUnitAll()) seen.push_back(s);
  EXPECT_EQ(seen.size(), 4u);
  // The active walk skips the holes that removals leave.
  Index().Remove(units[2]);
  seen.clear();
  int cursor = 0;
  for (SPRITE* s = Index().FirstFlagged(&cursor); s; s = Index().NextFlagged(&cursor)) seen.push_back(s);
  EXPECT_EQ(seen, (std::vector<SPRITE*>{units[3], units[1], units[0]}));
  // The unit goes back into the index so that its deletion finds it in the lists.
  Index().Insert(units[2]);
  for (SPRITE* s : units) delete s;
}

// The x values 3000 and 3010 both fall in column 11, so b and c share a cell. That cell comes
// before cell 0 and its later entry c before b.
TEST_F(SpriteCollectorTest, LayerWalkGoesDownTheCells) {
  SPRITE* a = Make(plain_, VECTOR3(10.0f, 10.0f, 0.0f));
  SPRITE* b = Make(plain_, VECTOR3(3000.0f, 10.0f, 0.0f));
  SPRITE* c = Make(plain_, VECTOR3(3010.0f, 10.0f, 0.0f));
  std::vector<SPRITE*> seen;
  int cursor = 0;
  for (SPRITE* s = Index().FirstInLayer(&cursor, 3); s; s = Index().NextInLayer(&cursor, 3)) seen.push_back(s);
  EXPECT_EQ(seen, (std::vector<SPRITE*>{c, b, a}));
  EXPECT_EQ(Index().FirstInLayer(&cursor, 6), nullptr);
  for (SPRITE* s : {a, b, c}) delete s;
}

TEST_F(SpriteCollectorTest, NamedSpritesAreListed) {
  SPRITE* s = Make(plain_, VECTOR3(10.0f, 10.0f, 0.0f));
  s->SetName("gate");
  EXPECT_EQ(Index().GetNamedList().Count(), 1);
  EXPECT_EQ(Index().FindNamed("gate"), s);
  EXPECT_EQ(Index().FindNamed("wall"), nullptr);
  s->SetName("");
  EXPECT_EQ(Index().GetNamedList().Count(), 0);
  s->SetName("wall");
  delete s;
  EXPECT_EQ(Index().GetNamedList().Count(), 0);
}

// The named list loses an entry by moving its last entry into the freed
// slot, whichever way the name goes (unnamed, deleted) and in any order.
TEST_F(SpriteCollectorTest, NamedListKeepsItsOrderThroughRemovals) {
  struct Step {
    int sprite;
    bool deleteIt;  // else the name is taken away
  };
  // The third row traces as 0 1 2 3 4, then 0 4 2 3 once 1 loses its name, 0 3 2 without 4, 2 3
  // without 0, then 2, then nothing. In the fourth row the second step on sprite 2 is skipped, as
  // it is already deleted, and sprite 3 keeps its name to the end.
  const std::vector<std::vector<Step>> table = {
      {{0, true}, {1, true}, {2, true}, {3, true}, {4, true}},
      {{4, true}, {3, true}, {2, true}, {1, true}, {0, true}},
      {{1, false}, {4, true}, {0, true}, {3, false}, {2, true}},
      {{2, true}, {2, false}, {0, false}, {4, false}, {1, true}},
  };
  for (size_t t = 0; t < table.size(); ++t) {
    std::vector<SPRITE*> sprites, expected;
    for (int i = 0; i < 5; ++i) {
      SPRITE* s = Make(plain_, VECTOR3(10.0f + float(i) * 300.0f, 10.0f, 0.0f));
      s->SetName(i % 2 ? "guard" : "gate");
      sprites.push_back(s);
      expected.push_back(s);
    }
    for (const Step& step : table[t]) {
      // A reference into the vector, so that clearing it below marks the sprite as gone for later
      // steps and for the final loop.
      SPRITE*& s = sprites[size_t(step.sprite)];
      if (!s) continue;
      auto at = std::find(expected.begin(), expected.end(), s);
      if (at != expected.end()) {
        *at = expected.back();
        expected.pop_back();
      }
      if (step.deleteIt) {
        delete s;
        s = nullptr;
      } else {
        s->SetName("");
      }
      const LIST<SPRITE*>& named = Index().GetNamedList();
      ASSERT_EQ(named.Count(), int(expected.size())) << t;
      for (int i = 0; i < named.Count(); ++i) EXPECT_EQ(named[i], expected[size_t(i)]) << t << " " << i;
      // Lookup gives the first match in the list's present order, not the oldest sprite: once 0 is
      // deleted in the first row the list is 4 1 2 3, so "gate" finds 4 rather than 2.
      SPRITE* firstGate = nullptr;
      for (SPRITE* e : expected)
        if (!firstGate && e->GetName() == "gate") firstGate = e;
      EXPECT_EQ(Index().FindNamed("gate"), firstGate) << t;
    }
    // Sprites that only lost their name are still alive here; deleting the null entries does
    // nothing.
    for (SPRITE* s : sprites) delete s;
  }
}

TEST_F(SpriteCollectorTest, SortLayersPutsTheLargestDrawOrderFirst) {
  std::vector<SPRITE*> sprites;
  for (float y : {10.0f, 200.0f, 50.0f, 120.0f, 0.5f})
    sprites.push_back(Make(plain_, VECTOR3(10.0f, y, 0.0f)));
  sprites.push_back(Make(plain_, VECTOR3(10.0f, 100.0f, 80.0f)));  // drawn at 20
  // Written straight into the sprite without Move, so it stays in the list of cell (0, 0) where it
  // was inserted.
  sprites.back()->coor.z = __builtin_nanf("");                    // never breaks the order
  Index().SortLayers();
  SPRITE_LIST& list = Index().GetCell(0, 0).layers[3];
  ASSERT_EQ(list.Count(), 6);
  // The bound leaves out the pair with the last entry, whose draw order is not a number and would
  // fail any comparison. Of six entries the pairs 0-1 to 3-4 are compared.
  for (int i = 0; i + 2 < list.Count(); ++i) EXPECT_GE(list[i]->GetDrawOrder(), list[i + 1]->GetDrawOrder());
  EXPECT_EQ(list[5], sprites.back());
  sprites.back()->coor.z = 80.0f;
  for (SPRITE* s : sprites) delete s;
}

TEST_F(SpriteCollectorTest, DeleteAllDestroysEverySpriteAndReportsUnfinishedCommands) {
  VID* reporting = world_.AddVid(6, [](VID& t) {
    t.Layer = 1;
    t.SpriteType = 0x1;
  });
  SPRITE* quest = Make(reporting, VECTOR3(10.0f, 10.0f, 0.0f));
  quest->CreateExData()->stacks[0].Add(ACT_BUILD_UNIT, 0, 0, 0);
  quest->exData->stacks[0].Add(ACT_WHILE_NOT_QUEST, 0, 0, 0);
  SPRITE* build = Make(reporting, VECTOR3(10.0f, 10.0f, 0.0f));
  build->CreateExData()->stacks[0].Add(ACT_BUILD_UNIT, 0, 0, 0);
  SPRITE* head = Make(plain_, VECTOR3(3000.0f, 3000.0f, 0.0f));
  // The member stands in another cell than its head, so emptying the map has to cope with sprites
  // of one cell going together with those of another.
  head->AppendLink(Make(plain_, VECTOR3(10.0f, 10.0f, 0.0f)));  // a chain across cells
  SPRITE* menuFrame = Make(top_, VECTOR3(10.0f, 10.0f, 0.0f));
  // The id is read now because the pointer must not be used after DeleteAll; the id can still be
  // asked for.
  int32_t frameId = menuFrame->GetId();
  Make(hashed_, VECTOR3(500.0f, 500.0f, 0.0f));
  Make(unit_, VECTOR3(500.0f, 500.0f, 0.0f));
  EXPECT_EQ(Index().IsDeleting(), 0);
  Index().DeleteAll();
  EXPECT_EQ(LiveSpriteIdCount(), 0);
  EXPECT_EQ(SpriteFromId(frameId), nullptr);  // layer 9 goes with the map
  for (VID* v : {plain_, hashed_, unit_, top_, reporting}) EXPECT_EQ(v->GetSpriteCount(), 0);
  const std::string text = log_.Text();
  // One line per sprite: quest holds both commands and is reported for ACT_WHILE_NOT_QUEST alone,
  // so the single ACT_BUILD_UNIT line comes from build.
  EXPECT_EQ(log_.Count("ACT_WHILE_NOT_QUEST"), 1) << text;
  EXPECT_EQ(log_.Count("ACT_BUILD_UNIT"), 1) << text;
  EXPECT_NE(text.find("\xC2 \xF1\xF2\xE5\xEA\xE5"), std::string::npos);  // code page 1251 bytes
  EXPECT_EQ(log_.Count("Sprite exist after delete"), 0) << text;
  EXPECT_EQ(log_.Count("hash can't delete"), 0) << text;
}

}  // namespace
