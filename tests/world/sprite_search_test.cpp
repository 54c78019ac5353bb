// The searches: decoding the search word, which list each search walks, and
// which sprite wins.
#include <gtest/gtest.h>

#include "engine/foundation/polygon.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/world/test_world.h"

namespace {

// Places sprites of known size on a test map and checks which of them each search returns. A
// search word carries a type number or class in its low bits, sides in bits 12 to 19 and type
// masks and flags from bit 20 up; DecodeSearchWord unpacks it, and the result decides which list
// is walked. Passing a found sprite back as the last argument asks for the next one. The tests own
// their sprites and delete them at the end, after emptying the lists that hold them.
constexpr int32_t kObjects = 0x00400000;  // type mask U_OBJECT
constexpr int32_t kUnits = 0x00800000;    // type mask U_UNIT
constexpr int32_t kMenus = 0x02000000;    // type mask U_MENU
// Bit 31 lets through only sprites without a command. It is the sign bit, hence the cast from an
// unsigned literal.
constexpr int32_t kIdleOnly = int32_t(0x80000000u);
constexpr int32_t kHashed = 0x10000000;
// With this bit the low bits hold a sprite class instead of a type number.
constexpr int32_t kClass = 0x20000000;

class SpriteSearchTest : public ::testing::Test {
 protected:
  SpriteSearchTest() {
    small_ = Type(1, 20.0f, U_OBJECT);
    big_ = Type(2, 100.0f, U_OBJECT);
    hashed_ = Type(3, 20.0f, U_OBJECT, [](VID& t) { t.Property = P_Hash; });
    unit_ = Type(4, 20.0f, U_UNIT);
  }
  // The callback runs last, so a test can override any default set here, such as the layer.
  VID* Type(int number, float size, uint32_t mask, const std::function<void(VID&)>& more = {}) {
    return world_.AddVid(number, [&](VID& t) {
      t.SpriteType = mask;
      t.SizeXYZ = VECTOR3(size, size, 10.0f);
      t.HalfSize = VECTOR2(size / 2, size / 2);
      t.Layer = 3;
      if (more) more(t);
    });
  }
  // The constructor has no side parameter, so the side travels through the global creation record.
  // The record is reset afterwards, or the next sprite to use it would inherit this side.
  SPRITE* Make(VID* v, float x, float y, int side = 0) {
    SPRITE_CREATE_PARAMS& record = SpriteCreateRecord();
    record.side = side;
    SpriteCreateParams = &record;
    SPRITE* s = new SPRITE(v, VECTOR3(x, y, 0.0f), 0, nullptr);
    record = SPRITE_CREATE_PARAMS();
    return s;
  }
  SPRITE_COLLECTOR& Index() { return world_.Index(); }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  gwtest::TestWorld world_;
  VID* small_ = nullptr;
  VID* big_ = nullptr;
  VID* hashed_ = nullptr;
  VID* unit_ = nullptr;
};

TEST_F(SpriteSearchTest, SearchWordDecoding) {
  SEARCH_WORD zero = SPRITE_COLLECTOR::DecodeSearchWord(0);
  EXPECT_TRUE(zero.none);

  SEARCH_WORD idle = SPRITE_COLLECTOR::DecodeSearchWord(kIdleOnly);
  EXPECT_FALSE(idle.none);
  // The mask is the word shifted down by 20 bits. With no type bits given it becomes all of 0x7FF
  // except 0x100, the place of bit 28, which chooses a walk and names no type.
  EXPECT_EQ(idle.typeMask, 0x6FFu);
  EXPECT_EQ(idle.sideMask, 0xFF000u);
  EXPECT_EQ(idle.vid, nullptr);

  SEARCH_WORD named = SPRITE_COLLECTOR::DecodeSearchWord(3 | 0x4000);
  EXPECT_EQ(named.vid, hashed_);
  // Type 3 is hashed, so the decoder adds bit 28 by itself. The type mask comes from the type, and
  // 0x4000 is 0x1000 << 2, side 2.
  EXPECT_EQ(named.word, 3 | 0x4000 | kHashed);
  EXPECT_EQ(named.typeMask, uint32_t(U_OBJECT));
  EXPECT_EQ(named.sideMask, 0x4000u);

  SEARCH_WORD cls = SPRITE_COLLECTOR::DecodeSearchWord(kClass | B_REGION);
  EXPECT_EQ(cls.vid, nullptr);
  EXPECT_EQ(cls.typeMask, 0x200u);  // bit 29 stands in the mask as U_CANNON

  SEARCH_WORD masks = SPRITE_COLLECTOR::DecodeSearchWord(kUnits | 0x40000000 | 0x3000);
  EXPECT_EQ(masks.typeMask, uint32_t(U_UNIT | U_SPRITE));
  EXPECT_EQ(masks.sideMask, 0x3000u);
}

TEST_F(SpriteSearchTest, MatchSearchFlagsTable) {
  SPRITE* s = Make(small_, 100.0f, 100.0f);
  EXPECT_TRUE(MatchSearchFlags(s, kObjects));
  EXPECT_TRUE(MatchSearchFlags(s, 1));
  EXPECT_FALSE(MatchSearchFlags(s, 2));
  EXPECT_TRUE(MatchSearchFlags(s, kClass | B_SPRITE));
  EXPECT_FALSE(MatchSearchFlags(s, kClass | B_UNIT));
  EXPECT_TRUE(MatchSearchFlags(s, kIdleOnly));
  s->SetCommandBits(CMD_GOTO);
  EXPECT_FALSE(MatchSearchFlags(s, kIdleOnly));
  s->SetCommandBits(CMD_NONE);
  s->flags |= SF_HIDDEN;
  EXPECT_FALSE(MatchSearchFlags(s, kObjects));
  s->flags &= ~SF_HIDDEN;
  delete s;
}

TEST_F(SpriteSearchTest, FindGivesTheSmallestSpriteUnderThePointAndTheFirstMetAmongEquals) {
  SPRITE* big = Make(big_, 500.0f, 500.0f);
  SPRITE* small = Make(small_, 500.0f, 500.0f);
  SPRITE* bigLater = Make(big_, 500.0f, 500.0f);
  // All three cover the point and the smallest wins. Once small is the reference, the two big ones
  // tie on size.
  EXPECT_EQ(Index().Find(kObjects, VECTOR2(500.0f, 500.0f), nullptr), small);
  EXPECT_EQ(Index().Find(kObjects, VECTOR2(500.0f, 500.0f), small), bigLater);  // the last entry is met first
  // 45 from the centre: outside the half size 10 of small, within the 50 of the big ones.
  EXPECT_EQ(Index().Find(kObjects, VECTOR2(545.0f, 500.0f), nullptr), bigLater);
  EXPECT_EQ(Index().Find(kObjects, VECTOR2(600.0f, 500.0f), nullptr), nullptr);
  EXPECT_EQ(Index().Find(0, VECTOR2(500.0f, 500.0f), nullptr), nullptr);
  for (SPRITE* s : {big, small, bigLater}) delete s;
}

TEST_F(SpriteSearchTest, FindOfATypeWithoutLiveSpritesGivesNone) {
  SPRITE* s = Make(small_, 500.0f, 500.0f);
  EXPECT_EQ(Index().Find(1, VECTOR2(500.0f, 500.0f), nullptr), s);
  EXPECT_EQ(Index().Find(2, VECTOR2(500.0f, 500.0f), nullptr), nullptr);
  VID* missing = world_.AddVid(9, [](VID& t) { t.SpriteType = U_OBJECT; });
  EXPECT_EQ(missing->GetSpriteCount(), 0);
  EXPECT_EQ(Index().Find(9, VECTOR2(500.0f, 500.0f), nullptr), nullptr);
  delete s;
}

// Bit 31 alone: all sides and the mask 0x6FF, which holds U_REGION, so the
// whole map's layers 0 to 13 are walked.
TEST_F(SpriteSearchTest, IdleOnlyWordWalksLayersZeroToThirteen) {
  VID* top = Type(5, 20.0f, U_OBJECT, [](VID& t) { t.Layer = 14; });
  SPRITE* far = Make(small_, 3900.0f, 3900.0f);
  SPRITE* busy = Make(small_, 100.0f, 100.0f);
  busy->SetCommandBits(CMD_ATTACK);
  SPRITE* high = Make(top, 100.0f, 100.0f);
  EXPECT_EQ(Index().Find(kIdleOnly, VECTOR2(3900.0f, 3900.0f), nullptr), far);
  // Nothing qualifies here: busy has a command and high stands on layer 14, one past the last
  // layer walked.
  EXPECT_EQ(Index().Find(kIdleOnly, VECTOR2(100.0f, 100.0f), nullptr), nullptr);
  busy->SetCommandBits(CMD_NONE);
  EXPECT_EQ(Index().Find(kIdleOnly, VECTOR2(100.0f, 100.0f), nullptr), busy);
  for (SPRITE* s : {far, busy, high}) delete s;
}

TEST_F(SpriteSearchTest, WalksFollowTheWord) {
  SPRITE* hashed = Make(hashed_, 1000.0f, 1000.0f);
  SPRITE* plain = Make(small_, 1000.0f, 1000.0f);
  SPRITE* unit = Make(unit_, 1000.0f, 1000.0f, 3);
  // Bit 28 walks the home cells, which only hashed sprites stand in.
  EXPECT_EQ(Index().Find(kObjects | kHashed, VECTOR2(1000.0f, 1000.0f), nullptr), hashed);
  // The sprite plain covers the point too, but it has no home cell, so this walk cannot meet it.
  EXPECT_EQ(Index().Find(kObjects | kHashed, VECTOR2(1000.0f, 1000.0f), hashed), nullptr);
  EXPECT_EQ(Index().Find(3, VECTOR2(1000.0f, 1000.0f), nullptr), hashed);  // a hashed type adds bit 28
  // Units by side.
  EXPECT_EQ(Index().Find(kUnits, VECTOR2(1000.0f, 1000.0f), nullptr), unit);
  // Sides are one bit each from 0x1000 up: shifted by 3 it names the unit's side, by 2 another
  // one.
  EXPECT_EQ(Index().Find(kUnits | (0x1000 << 3), VECTOR2(1000.0f, 1000.0f), nullptr), unit);
  EXPECT_EQ(Index().Find(kUnits | (0x1000 << 2), VECTOR2(1000.0f, 1000.0f), nullptr), nullptr);
  EXPECT_EQ(Index().FindInRadius(kUnits | (0x1000 << 2), VECTOR2(1000.0f, 1000.0f), 50.0f, nullptr), nullptr);
  // A linked sprite is passed over.
  SPRITE* rider = Make(small_, 1000.0f, 1000.0f);
  plain->AppendLink(rider);
  EXPECT_EQ(Index().Find(1, VECTOR2(1000.0f, 1000.0f), plain), nullptr);
  // The rider is missing from this list because deleting plain, the head of its chain, deletes it
  // too.
  for (SPRITE* s : {hashed, plain, unit}) delete s;
}

TEST_F(SpriteSearchTest, MenuAndActiveListWalks) {
  VID* item = Type(6, 20.0f, U_MENU, [](VID& t) { t.Layer = kSortedLayer; });
  VID* active = Type(7, 20.0f, U_OBJECT, [](VID& t) { t.Flags = optActive; });
  SPRITE* first = Make(item, 50.0f, 50.0f);
  SPRITE* second = Make(item, 50.0f, 50.0f);
  EXPECT_EQ(Index().Find(kMenus, VECTOR2(50.0f, 50.0f), nullptr), nullptr);  // not in the menu
  world_.menu.Add(first);
  world_.menu.Add(second);
  EXPECT_EQ(Index().Find(kMenus, VECTOR2(50.0f, 50.0f), nullptr), second);
  // Both items lie at distance 0; the one added last is met first and wins the tie.
  EXPECT_EQ(Index().FindInRadius(kMenus, VECTOR2(50.0f, 50.0f), 10.0f, nullptr), second);
  SPRITE* a = Make(active, 700.0f, 700.0f);
  EXPECT_EQ(Index().Find(7, VECTOR2(700.0f, 700.0f), nullptr), a);
  Index().RemoveFlagged(a);  // the active walk is the only one a named active type takes
  EXPECT_EQ(Index().Find(7, VECTOR2(700.0f, 700.0f), nullptr), nullptr);
  Index().CompactFlag80List();
  Index().GetActiveList().Add(a);
  a->Release();
  world_.menu.Clear();
  for (SPRITE* s : {first, second, a}) delete s;
}

TEST_F(SpriteSearchTest, RegionsAreFoundByTheirFootprint) {
  VID* region = Type(8, 20.0f, U_REGION, [](VID& t) {
    t.SpriteClass = B_REGION;
    t.Layer = 1;
  });
  // The footprint comes from this hook, not from the type's size of 20: 200 to each side and 100
  // up and down. The hook is global and is set back to null below.
  RegionSizeOf = [](const SPRITE&) { return VECTOR2(400.0f, 200.0f); };
  SPRITE* r = Make(region, 1000.0f, 1000.0f);
  EXPECT_EQ(Index().Find(0x08000000, VECTOR2(1190.0f, 1090.0f), nullptr), r);
  EXPECT_EQ(Index().Find(0x08000000, VECTOR2(1210.0f, 1000.0f), nullptr), nullptr);
  // The type's height of 10 extends the footprint upward: 100 + 10 = 110 is still inside, 111 is
  // not.
  EXPECT_EQ(Index().Find(0x08000000, VECTOR2(1000.0f, 1000.0f - 100.0f - 10.0f), nullptr), r);
  EXPECT_EQ(Index().Find(0x08000000, VECTOR2(1000.0f, 1000.0f - 111.0f), nullptr), nullptr);
  RegionSizeOf = nullptr;
  delete r;
}

TEST_F(SpriteSearchTest, FindInRadiusStepsOutwardFromTheReference) {
  SPRITE* d10 = Make(small_, 1010.0f, 1000.0f);
  SPRITE* d20 = Make(small_, 1000.0f, 1020.0f);
  SPRITE* d20b = Make(small_, 980.0f, 1000.0f);
  SPRITE* d30 = Make(small_, 1030.0f, 1000.0f);
  SPRITE* d90 = Make(small_, 1090.0f, 1000.0f);
  VECTOR2 p(1000.0f, 1000.0f);
  SPRITE* first = Index().FindInRadius(kObjects, p, 50.0f, nullptr);
  EXPECT_EQ(first, d10);
  SPRITE* second = Index().FindInRadius(kObjects, p, 50.0f, first);
  EXPECT_TRUE(second == d20 || second == d20b);
  // The next result must be strictly farther than the reference, so of several sprites at one
  // distance a stepping caller sees just one.
  EXPECT_EQ(Index().FindInRadius(kObjects, p, 50.0f, second), d30);  // the other at 20 is skipped
  // The only sprite left is 90 away, outside the radius of 50.
  EXPECT_EQ(Index().FindInRadius(kObjects, p, 50.0f, d30), nullptr);
  EXPECT_EQ(Index().FindInRadius(kObjects, p, 10.0f, nullptr), nullptr);  // the bound is excluded
  EXPECT_EQ(Index().FindInRadius(kObjects | kHashed, p, 50.0f, nullptr), nullptr);
  for (SPRITE* s : {d10, d20, d20b, d30, d90}) delete s;
}

TEST_F(SpriteSearchTest, FindNearestSpriteNeedsTheNearestToCoverThePoint) {
  VID* tiny = Type(10, 2.0f, U_OBJECT);
  SPRITE* near = Make(tiny, 1012.0f, 1000.0f);   // half size 1: does not cover
  SPRITE* wide = Make(big_, 1040.0f, 1000.0f);   // half size 50: covers
  // The nearest sprite is picked first and tested afterwards: near is 12 away with a half size of
  // 1, so the answer is null even though wide covers the point.
  EXPECT_EQ(Index().FindNearestSprite(kObjects, 1000.0f, 1000.0f, nullptr), nullptr);
  // With near as the reference, wide is the nearest left: 40 away, within its half size of 50.
  EXPECT_EQ(Index().FindNearestSprite(kObjects, 1000.0f, 1000.0f, near), wide);
  EXPECT_EQ(Index().FindNearestSprite(0, 1040.0f, 1000.0f, nullptr), nullptr);
  EXPECT_EQ(Index().FindNearestSprite(kObjects, 1011.0f, 1000.0f, nullptr), near);  // bound included
  delete near;
  delete wide;
}

TEST_F(SpriteSearchTest, FindAllAppendsUniqueSpritesInsideThePolygon) {
  SPRITE* in1 = Make(small_, 100.0f, 100.0f);
  SPRITE* in2 = Make(hashed_, 150.0f, 150.0f);
  SPRITE* out = Make(small_, 900.0f, 900.0f);
  // At y 350 with z 0 it lies below the area, which ends at 300.
  SPRITE* raised = Make(small_, 100.0f, 350.0f);
  raised->coor.z = 0.0f;
  POLYGON area;
  area.SetRect(VECTOR2(0.0f, 0.0f), VECTOR2(300.0f, 300.0f));
  SPRITE_LIST result;
  result.Add(out);
  Index().FindAll(kObjects, &area, &result);
  // The entry already there stays: out, in1 and in2 make 3. Repeating the search adds nothing,
  // since sprites already listed are skipped.
  EXPECT_EQ(result.Count(), 3);
  EXPECT_GE(result.Find(in1), 0);
  EXPECT_GE(result.Find(in2), 0);
  Index().FindAll(kObjects, &area, &result);
  EXPECT_EQ(result.Count(), 3);
  Index().FindAll(kObjects | kHashed, &area, &result);
  EXPECT_EQ(result.Count(), 3);
  result.Clear();
  Index().FindAll(3, &area, &result);  // a named type: its hashed home cells
  ASSERT_EQ(result.Count(), 1);
  EXPECT_EQ(result[0], in2);
  result.Clear();
  for (SPRITE* s : {in1, in2, out, raised}) delete s;
}

TEST_F(SpriteSearchTest, CollectInBoxAndInCircle) {
  SPRITE* a = Make(hashed_, 10.0f, 10.0f);
  SPRITE* b = Make(hashed_, 20.0f, 10.0f);
  SPRITE* c = Make(hashed_, 300.0f, 10.0f);
  SPRITE* far = Make(hashed_, 3000.0f, 3000.0f);
  LIST<SPRITE*> found;
  found.Add(far);
  // Unlike FindAll, this empties the list first, so far disappears. The box is taken in whole
  // cells: c at x 300 is collected although the box ends at 10, and b is left out because a comes
  // first in their shared cell.
  Index().CollectInBox(found, 0.0f, 0.0f, 10.0f, 10.0f);
  ASSERT_EQ(found.Count(), 2);  // the first sprite of each non-empty cell
  EXPECT_EQ(found[0], a);
  EXPECT_EQ(found[1], c);
  found.Clear();
  // Both a and b are 5 from the centre (15, 10), so this flag alone keeps b out.
  b->flags |= SF_INVISIBLE;
  Index().CollectInCircle(3, VECTOR2(15.0f, 10.0f), found);
  ASSERT_EQ(found.Count(), 1);
  EXPECT_EQ(found[0], a);
  EXPECT_EQ(a->GetRefCount(), 3);  // plain lists take no references
  for (SPRITE* s : {a, b, c, far}) delete s;
}

TEST_F(SpriteSearchTest, PointTests) {
  SPRITE* s = Make(small_, 100.0f, 100.0f);  // half 10, height 10
  s->coor.z = 0.0f;
  // Across, 100 - 10 to 100 + 10 with both ends inside. Down, the height is added at the top: 100
  // - 10 - 10 = 80 to 110 with both ends outside.
  const struct {
    float x, y;
    bool inside;
  } table[] = {{90.0f, 100.0f, true},  {110.0f, 100.0f, true}, {110.1f, 100.0f, false},
               {100.0f, 109.9f, true}, {100.0f, 110.0f, false}, {100.0f, 80.1f, true},
               {100.0f, 80.0f, false}};
  for (const auto& c : table) EXPECT_EQ(s->IsPointInside(VECTOR2(c.x, c.y)), c.inside) << c.x << "," << c.y;
  EXPECT_TRUE(IsWithin(5.0f, 3.0f, 2.0f));
  EXPECT_FALSE(IsWithin(5.1f, 3.0f, 2.0f));
  // The third argument is a half size, and a corner counts as inside on both axes.
  EXPECT_TRUE(IsPointInBox(VECTOR2(1.0f, -1.0f), VECTOR2(), VECTOR2(1.0f, 1.0f)));
  delete s;
}

}  // namespace
