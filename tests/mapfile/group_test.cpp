// The ring of sprite groups: centres, the ring walk and its moves, the
// deletion of members, the nearest group and the "GROU" record.
#include <string>
#include <vector>

#include "tests/mapfile/mapfile_fixture.h"

namespace maptest {
namespace {

class GroupTest : public MapTest {
 protected:
  GROUP& Head() { return world_.GetGroups(); }
  // The groups in ring order, each named by its first member's x.
  std::vector<int> Order() {
    std::vector<int> xs;
    for (GROUP* g = Head().First(); g; g = Head().Next(g)) xs.push_back(g->Count() ? int(g->GetCentre().x) : -1);
    return xs;
  }
  // Three groups made behind the head, so that A (x 100) is first.
  void MakeAbc() {
    VID* v = Plain(5);
    for (float x : {300.0f, 200.0f, 100.0f}) GROUP::Create(&Head(), Make(v, VECTOR3(x, 10.0f, 0.0f)));
  }
};

TEST_F(GroupTest, CentreMovesHalfWayToEachNewMember) {
  VID* v = Plain(5);
  GROUP* g = GROUP::Create(&Head(), nullptr);
  EXPECT_EQ(g->Count(), 0);
  std::vector<float> centres;
  const int base = Make(v)->GetRefCount();
  for (float x : {0.0f, 100.0f, 200.0f}) {
    g->AddSprite(Make(v, VECTOR3(x, 40.0f, 0.0f)));
    centres.push_back(g->GetCentre().x);
  }
  EXPECT_EQ(centres, (std::vector<float>{0.0f, 50.0f, 125.0f}));
  EXPECT_EQ(g->GetCentre().y, 40.0f);
  g->AddSprite(nullptr);
  EXPECT_EQ(g->Count(), 3);
  // Members hold a reference each.
  EXPECT_EQ((*g)[0]->GetRefCount(), base + 1);
}

TEST_F(GroupTest, RingWalkMovesAndEnds) {
  EXPECT_EQ(Head().First(), nullptr);
  EXPECT_EQ(Head().Next(nullptr), nullptr);
  MakeAbc();
  EXPECT_EQ(Order(), (std::vector<int>{100, 200, 300}));
  Head().First()->MoveUp();  // the first becomes the last
  EXPECT_EQ(Order(), (std::vector<int>{200, 300, 100}));
  Head().Next(Head().First())->MoveUp();
  EXPECT_EQ(Order(), (std::vector<int>{300, 200, 100}));
  GROUP* last = Head().Next(Head().Next(Head().First()));
  last->MoveDown();  // the last becomes the first
  EXPECT_EQ(Order(), (std::vector<int>{100, 300, 200}));
  Head().First()->MoveDown();
  EXPECT_EQ(Order(), (std::vector<int>{300, 100, 200}));
  Head().DeleteRing();
  EXPECT_EQ(Head().First(), nullptr);
  // One group alone does not move.
  GROUP* only = GROUP::Create(&Head(), nullptr);
  only->MoveUp();
  only->MoveDown();
  EXPECT_EQ(Head().First(), only);
  EXPECT_EQ(Head().Next(only), nullptr);
}

TEST_F(GroupTest, DeletedLastMemberTakesItsGroupAlong) {
  VID* v = Plain(5);
  SPRITE* a = Make(v, VECTOR3(10.0f, 10.0f, 0.0f));
  SPRITE* b = Make(v, VECTOR3(20.0f, 10.0f, 0.0f));
  GROUP* empty = GROUP::Create(&Head(), nullptr);
  GROUP* two = GROUP::Create(&Head(), a);
  two->AddSprite(b);
  GROUP* one = GROUP::Create(&Head(), b);
  b->Delete();  // tells the map, which tells the ring
  EXPECT_EQ(two->Count(), 1);
  EXPECT_EQ(Head().CountGroups(), 2);
  EXPECT_EQ(Head().First(), two);
  EXPECT_EQ(Head().Next(two), empty);
  (void)one;
  a->Delete();
  // The group that was empty before stays.
  EXPECT_EQ(Head().First(), empty);
  EXPECT_EQ(Head().CountGroups(), 1);
}

// A group record naming one sprite twice holds it once, so that the
// sprite's deletion leaves nothing of it in the ring.
TEST_F(GroupTest, ASpriteNamedTwiceIsOneMember) {
  VID* v = Plain(5);
  SPRITE* a = Make(v, VECTOR3(10.0f, 10.0f, 0.0f));
  SPRITE* b = Make(v, VECTOR3(30.0f, 10.0f, 0.0f));
  world_.GetSpriteIdTable().Add(a->GetId(), a);
  world_.GetSpriteIdTable().Add(b->GetId(), b);
  std::vector<uint8_t> bytes;
  for (int32_t w : {a->GetId(), b->GetId(), a->GetId(), -1, -1})
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(w) >> (8 * i)));
  gwtest::ByteStream in(bytes);
  ASSERT_TRUE(Head().LoadAll(in));
  GROUP* g = Head().First();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Count(), 2);
  EXPECT_EQ(g->GetCentre().x, 20.0f) << "the second naming moves the centre no more";
  a->Delete();
  b->Delete();
  EXPECT_EQ(Head().First(), nullptr);
}

TEST_F(GroupTest, AddToNearestJoinsWithin300OrStartsAGroup) {
  VID* v = Plain(5);
  GROUP* far = GROUP::Create(&Head(), Make(v, VECTOR3(1000.0f, 0.0f, 0.0f)));
  GROUP* near = GROUP::Create(&Head(), Make(v, VECTOR3(0.0f, 0.0f, 0.0f)));
  Head().AddToNearest(Make(v, VECTOR3(300.0f, 0.0f, 0.0f)));  // exactly 300 from near
  EXPECT_EQ(near->Count(), 2);
  // Two groups as near: the earlier in the ring wins.
  GROUP* twin = GROUP::Create(&Head(), Make(v, VECTOR3(150.0f, 100.0f, 0.0f)));
  Head().AddToNearest(Make(v, VECTOR3(150.0f, 50.0f, 0.0f)));
  EXPECT_EQ(twin->Count(), 2);
  EXPECT_EQ(near->Count(), 2);
  Head().AddToNearest(Make(v, VECTOR3(3000.0f, 3000.0f, 0.0f)));
  EXPECT_EQ(Head().CountGroups(), 4);
  EXPECT_EQ(Head().First()->GetCentre().x, 3000.0f);
  EXPECT_EQ(far->Count(), 1);
}

TEST_F(GroupTest, RecordComesBackInReverseOrder) {
  MakeAbc();
  GROUP::Create(&Head(), nullptr);  // not written
  gwtest::ByteStream out;
  ASSERT_TRUE(Head().SaveAll(out));
  std::vector<int32_t> ids;
  for (GROUP* g = Head().First(); g; g = Head().Next(g))
    if (g->Count()) ids.push_back((*g)[0]->GetId());
  ASSERT_EQ(out.bytes.size(), size_t(4 * (3 * 2 + 1)));
  // The saved ids resolve through the id table, as a map load fills it.
  std::vector<SPRITE*> members;
  for (GROUP* g = Head().First(); g; g = Head().Next(g))
    if (g->Count()) members.push_back((*g)[0]);
  Head().DeleteRing();
  for (SPRITE* s : members) world_.GetSpriteIdTable().Add(s->GetId(), s);
  gwtest::ByteStream in(out.bytes);
  ASSERT_TRUE(Head().LoadAll(in));
  EXPECT_EQ(Order(), (std::vector<int>{300, 200, 100}));
  EXPECT_EQ(in.position, in.bytes.size());
}

TEST_F(GroupTest, UnresolvedMembersLeaveAnEmptyGroupAndCutRecordsFail) {
  auto words = [](std::vector<int32_t> w) {
    std::vector<uint8_t> b;
    for (int32_t v : w)
      for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return b;
  };
  gwtest::ByteStream in(words({77, 78, -1, -1}));
  ASSERT_TRUE(Head().LoadAll(in));
  ASSERT_EQ(Head().CountGroups(), 1);
  EXPECT_EQ(Head().First()->Count(), 0);
  Head().DeleteRing();
  for (auto cut : {std::vector<int32_t>{77}, std::vector<int32_t>{77, -1}, std::vector<int32_t>{}}) {
    gwtest::ByteStream shortIn(words(cut));
    EXPECT_FALSE(Head().LoadAll(shortIn));
  }
  EXPECT_TRUE(log_.Contains("groups end before their last -1"));
}

}  // namespace
}  // namespace maptest
