// Sprite lists: one reference per entry, the orders they keep, and the two
// ways of destroying what they hold.
#include <gtest/gtest.h>

#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"
#include "engine/world/sprite_list.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/world/test_world.h"

namespace {

// Fills lists with sprites and reads back the entries, the reference counts and the log. An entry
// holds a reference, not the sprite itself, so a test clears its lists before it deletes the
// sprites it made: one deleted while still held is reported in the log. DeleteAt and DeleteSprites
// destroy the sprites themselves, and nothing is deleted by hand after them.
class SpriteListTest : public ::testing::Test {
 protected:
  SpriteListTest() { vid_ = world_.AddVid(1); }
  SPRITE* Make(float z = 0.0f) { return new SPRITE(vid_, VECTOR3(10.0f, 10.0f, z), 0, nullptr); }

  gwtest::TempDir dir_;
  gwtest::LogCapture log_{dir_};
  gwtest::TestWorld world_;
  VID* vid_ = nullptr;
};

TEST_F(SpriteListTest, EveryEntryHoldsOneReference) {
  SPRITE* a = Make();
  const int base = a->GetRefCount();  // the map's hold and the index's
  SPRITE_LIST list;
  list.Add(nullptr);
  EXPECT_EQ(list.Count(), 0);
  list.Add(a);
  list.AddFront(a);
  list.InsertAt(1, a);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(a->GetRefCount(), base + 3);
  // AddUnique answers 1 and takes no reference, both for a sprite already listed and for null.
  EXPECT_EQ(list.AddUnique(a), 1);
  EXPECT_EQ(a->GetRefCount(), base + 3);
  EXPECT_EQ(list.AddUnique(nullptr), 1);
  // Takes out one entry of the three, not all: 0 means removed, 1 not found.
  EXPECT_EQ(list.Remove(a), 0);
  EXPECT_EQ(a->GetRefCount(), base + 2);
  EXPECT_EQ(list.Remove(nullptr), 1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(a->GetRefCount(), base);
  EXPECT_EQ(list.Remove(a), 1);
  delete a;
}

TEST_F(SpriteListTest, RemoveMovesTheLastEntryAndRemoveKeepOrderDoesNot) {
  SPRITE* a = Make();
  SPRITE* b = Make();
  SPRITE* c = Make();
  SPRITE_LIST list;
  for (SPRITE* s : {a, b, c}) list.Add(s);
  // [a, b, c] becomes [c, b], the last entry filling the gap. With a added it is [c, b, a], and
  // RemoveKeepOrder(c) leaves [b, a] where Remove would leave [a, b].
  list.Remove(a);
  EXPECT_EQ(list[0], c);
  EXPECT_EQ(list[1], b);
  list.Add(a);
  list.RemoveKeepOrder(c);
  EXPECT_EQ(list[0], b);
  EXPECT_EQ(list[1], a);
  list.Clear();
  for (SPRITE* s : {a, b, c}) delete s;
}

TEST_F(SpriteListTest, HeightOrderIsDescendingWithNewcomersFirstAmongEquals) {
  SPRITE* low = Make(1.0f);
  SPRITE* high = Make(9.0f);
  SPRITE* mid1 = Make(5.0f);
  SPRITE* mid2 = Make(5.0f);
  SPRITE_LIST list;
  for (SPRITE* s : {low, high, mid1, mid2}) list.AddSortedByHeight(s);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[0], high);
  EXPECT_EQ(list[1], mid2);
  EXPECT_EQ(list[2], mid1);
  EXPECT_EQ(list[3], low);
  list.RemoveKeepOrder(low);
  // The argument decides: 7 falls between 9 and 5, so slot 1. By its own z of 1, low would land in
  // slot 3.
  list.InsertByHeight(low, 7.0f);  // before the sprite takes the new height
  EXPECT_EQ(list[1], low);
  list.Clear();
  for (SPRITE* s : {low, high, mid1, mid2}) delete s;
}

TEST_F(SpriteListTest, DeleteAtDestroysASpriteHeldElsewhere) {
  SPRITE* a = Make();
  int32_t id = a->GetId();
  SPRITE_LIST list, other;
  list.Add(a);
  other.Add(a);
  world_.held.Add(a);  // the map lets go when told
  EXPECT_EQ(list.DeleteAt(1), 1);
  EXPECT_EQ(list.DeleteAt(-1), 1);
  EXPECT_EQ(list.DeleteAt(0), 0);
  EXPECT_EQ(SpriteFromId(id), nullptr);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(log_.Contains("1 Reference count non zero after delete")) << log_.Text();
  // The base class Clear drops the entry without a Release, which would touch the deleted sprite.
  other.LIST<SPRITE*>::Clear();  // never told: its entry is stale
}

TEST_F(SpriteListTest, DeleteSpritesDestroysADoubleEntryOnce) {
  SPRITE* a = Make();
  SPRITE* b = Make();
  SPRITE_LIST list;
  list.Add(a);
  list.Add(b);
  list.Add(a);
  // [a, b, a] is walked from the end: a, then b, then the first a, which is already gone and must
  // be skipped.
  list.DeleteSprites();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.GetCapacity(), 0);
  EXPECT_EQ(vid_->GetSpriteCount(), 0);
  EXPECT_FALSE(log_.Contains("!!!ERROR")) << log_.Text();
}

// The head of a chain takes its members with it; a member listed after its
// head is found dead by its id and not destroyed again.
TEST_F(SpriteListTest, DeleteSpritesSkipsChainMembersAlreadyDestroyed) {
  for (int order = 0; order < 2; ++order) {
    SPRITE* head = Make();
    SPRITE* member = Make();
    head->AppendLink(member);
    SPRITE_LIST list;
    if (order == 0) {
      list.Add(member);
      list.Add(head);  // destroyed first: the walk runs from the end
    } else {
      list.Add(head);
      list.Add(member);
    }
    // Order 0 is [member, head]: head goes first and takes member along. Order 1 is [head,
    // member]: member goes first, then head alone.
    list.DeleteSprites();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(vid_->GetSpriteCount(), 0) << order;
  }
}

TEST_F(SpriteListTest, IsEqualIgnoresOrderAndMultiplicity) {
  SPRITE* a = Make();
  SPRITE* b = Make();
  SPRITE_LIST ab, ba, aa, abc;
  ab.Add(a);
  ab.Add(b);
  ba.Add(b);
  ba.Add(a);
  aa.Add(a);
  aa.Add(a);
  abc.Add(a);
  abc.Add(b);
  abc.Add(a);
  EXPECT_TRUE(ab.IsEqual(&ba));
  // The test runs one way: the counts match and each entry of aa is in ab. Swapped around, b has
  // no match.
  EXPECT_TRUE(aa.IsEqual(&ab));
  EXPECT_FALSE(ab.IsEqual(&aa));  // b is not in {a, a}
  EXPECT_FALSE(ab.IsEqual(&abc));
  EXPECT_FALSE(ab.IsEqual(nullptr));
  for (SPRITE_LIST* l : {&ab, &ba, &aa, &abc}) l->Clear();
  delete a;
  delete b;
}

TEST_F(SpriteListTest, ForwardWalk) {
  SPRITE_LIST list;
  int cursor = 42;
  EXPECT_EQ(list.First(&cursor), nullptr);
  EXPECT_EQ(cursor, 42);
  SPRITE* a = Make();
  SPRITE* b = Make();
  list.Add(a);
  list.Add(b);
  EXPECT_EQ(list.First(&cursor), a);
  EXPECT_EQ(list.Next(&cursor), b);
  EXPECT_EQ(list.Next(&cursor), nullptr);
  list.Clear();
  delete a;
  delete b;
}

TEST_F(SpriteListTest, ClearDestroysAMarkerWhoseLastReferenceGoes) {
  int markers = EmptyVid.GetSpriteCount();
  SPRITE_LIST list;
  list.Add(new SPRITE(VECTOR3(), 0));
  list.Add(new SPRITE(VECTOR3(), 0));
  EXPECT_EQ(EmptyVid.GetSpriteCount(), markers + 2);
  // A marker starts with no references, so the list's is its only one and Clear brings it to 0. A
  // sprite from Make survives this on its base references.
  list.Clear();
  EXPECT_EQ(EmptyVid.GetSpriteCount(), markers);
}

}  // namespace
