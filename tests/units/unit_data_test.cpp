// A unit's own data in map files: the behave word and integer list of older
// formats (code 81) and the bytes past an old sprite record (code 200), for
// terrain and units; and the host listener of terrain sprites.
#include <vector>

#include "engine/units/host_listener.h"
#include "engine/units/terrain.h"
#include "engine/world/action_arg.h"
#include "tests/support/record_bytes.h"
#include "tests/units/units_fixture.h"

namespace gwtest {
namespace {

using Bytes = gwtest::RecordBytes;

// Feeds hand-built bytes to the load actions of units and terrain, then checks the values taken
// and how many bytes stay unread. Load fills a stream owned by the caller, so the test can still
// ask for the remainder after the action returns. The table tests make a new sprite for each case
// and delete it, so no value carries over to the next. The last test loads nothing and instead
// records what the global listener is told.
class UnitDataTest : public UnitTest {
 protected:
  UnitDataTest() {
    AddUnitType(kTankType, kGun);
    terrain_ = world_.AddVid(30, [](VID& v) { v.SpriteClass = B_TERRAIN; });
  }
  int Load(SPRITE* s, int code, int version, const std::vector<uint8_t>& bytes, ByteStream& stream) {
    // ACTION_ARG points at the caller's stream, and its handle travels as the action's first
    // integer argument, with the format version as the second.
    stream = ByteStream(bytes);
    ACTION_ARG arg(&stream);
    return s->Action(code, arg.Handle(), version, 0);
  }
  static std::vector<int> Ints(const SPRITE* s) {
    std::vector<int> out;
    for (int i = 0; i < s->GetIntCount(); ++i) out.push_back(s->GetIntAt(i));
    return out;
  }
  VID* terrain_ = nullptr;
};

// Here behave and ints are the expected results; the test of bad counts checks neither field.
struct DataCase {
  int version;
  std::vector<uint8_t> bytes;
  int behave;
  std::vector<int> ints;
};

// In versions 10 and 11 the behave word follows the stack, then a 32-bit count, then the entries.
// Version 10 holds entries in 16 bits with their sign, so -2 stays -2; version 11 uses 32 bits, so
// 70000 fits.
TEST_F(UnitDataTest, IntegerListByFormatVersion) {
  // The sprite part of versions 10 to 12: one empty action stack; version 12
  // keeps its integer list there (given empty here).
  const DataCase cases[] = {
      {10, Bytes().I32(0).I32(0x21).I32(3).I16(7).I16(-2).I16(300).b, 0x21, {7, -2, 300}},
      {11, Bytes().I32(0).I32(0x3).I32(2).I32(70000).I32(-5).b, 0x3, {70000, -5}},
      {12, Bytes().I32(0).I32(0).I32(0x1).I32(2).I32(9).b, 0x1, {}},
  };
  for (const DataCase& c : cases) {
    UNIT* u = MakeUnit(kTankType, VECTOR3(100.0f, 100.0f, 0.0f));
    ByteStream stream;
    EXPECT_EQ(Load(u, TERRAIN::ACT_LOAD_DATA, c.version, c.bytes, stream), 0) << c.version;
    EXPECT_EQ(u->GetBehave(), c.behave) << c.version;
    EXPECT_EQ(Ints(u), c.ints) << c.version;
    // Version 12's two trailing values are not a list of the unit's.
    EXPECT_EQ(stream.Remaining(), c.version == 12 ? 8 : 0) << c.version;
    u->Delete();
  }
}

// A count is refused when it is negative or asks for more than the stream holds: 1000 entries need
// 4000 bytes where 4 are left. 0x7FFFFFFF entries of two bytes come to 0xFFFFFFFE bytes, more than
// a signed 32-bit size can hold.
TEST_F(UnitDataTest, ListCountBeyondTheDataFailsTheLoad) {
  const DataCase cases[] = {
      {11, Bytes().I32(0).I32(0).I32(1000).I32(1).b, 0, {}},
      {11, Bytes().I32(0).I32(0).I32(-1).b, 0, {}},
      {10, Bytes().I32(0).I32(0).I32(0x7FFFFFFF).I16(1).b, 0, {}},
      {10, Bytes().I32(0).I32(0).I16(1).b, 0, {}},  // the count itself cut short
  };
  for (const DataCase& c : cases) {
    UNIT* u = MakeUnit(kTankType, VECTOR3(100.0f, 100.0f, 0.0f));
    ByteStream stream;
    EXPECT_NE(Load(u, TERRAIN::ACT_LOAD_DATA, c.version, c.bytes, stream), 0);
    // Nothing is kept in part: the first case does carry one entry, yet the list stays empty.
    EXPECT_EQ(u->GetIntCount(), 0);
    u->Delete();
  }
  // Three cases have a readable but wrong count; the fourth has two bytes where four are needed
  // and gets its own message.
  EXPECT_EQ(log_.Count("wrong integer-list count"), 3) << log_.Text();
  EXPECT_TRUE(log_.Contains("unit data ends before its integer list")) << log_.Text();
}

TEST_F(UnitDataTest, WrittenDataReadsBack) {
  UNIT* u = MakeUnit(kTankType, VECTOR3(100.0f, 100.0f, 0.0f));
  u->SetBehave(0x23);
  u->AppendInt(5);
  u->PushAct(0, ACT_MOVE, 1, 2, 3);
  ByteStream stream;
  ACTION_ARG out(&stream);
  EXPECT_EQ(u->Action(TERRAIN::ACT_SAVE_DATA, out.Handle(), 0, 0), 0);
  // A second unit is the reader, so the values checked can only come from the stream.
  UNIT* copy = MakeUnit(kTankType, VECTOR3(200.0f, 100.0f, 0.0f));
  ACTION_ARG in(&stream);
  EXPECT_EQ(copy->Action(TERRAIN::ACT_LOAD_DATA, in.Handle(), 19, 0), 0);
  EXPECT_EQ(copy->GetBehave(), 0x23);
  EXPECT_EQ(Ints(copy), std::vector<int>{5});
  EXPECT_EQ(copy->GetStack(0).Count(), 1);
}

// All cases but the cut-short one carry one byte more than the load should take, so reading too
// far shows as 0 left instead of 1.
struct OldRecordCase {
  int version;
  bool unit;
  std::vector<uint8_t> bytes;
  int side;
  int behave;
  int64_t left;
};

TEST_F(UnitDataTest, OldRecordTail) {
  const OldRecordCase cases[] = {
      {7, false, {0xAA, 0xBB}, 0, 0, 1},            // terrain: one spare byte before 8
      {8, false, {0xAA, 0xBB, 0xCC}, 0, 0, 1},      // two from 8
      {6, true, {0xAA, 0x03, 0x21, 0xCC}, 3, 0x121, 1},  // side byte before 7
      {7, true, {0xAA, 0x21, 0xCC}, 0, 0x121, 1},
      {8, true, {0xAA, 0xBB, 0x02, 0xCC}, 0, 0x102, 1},
      {8, true, {0xAA}, 0, 0x100, 0},               // cut short: nothing more is taken
  };
  for (const OldRecordCase& c : cases) {
    SPRITE* s = c.unit ? static_cast<SPRITE*>(MakeUnit(kTankType, VECTOR3(100.0f, 100.0f, 0.0f)))
                       : world_.CreateSprite(terrain_, VECTOR3(100.0f, 100.0f, 0.0f), 0, nullptr);
    ASSERT_NE(s, nullptr);
    // A bit above the low byte is set first to show that the load keeps it: 0x100 with the byte
    // 0x21 gives 0x121.
    s->SetBehave(0x100);
    ByteStream stream;
    // Unlike a bad integer list, a record that ends early still counts as loaded; the unit keeps
    // its side and behave word.
    EXPECT_EQ(Load(s, TERRAIN::ACT_LOAD_OLD_RECORD, c.version, c.bytes, stream), 0);
    EXPECT_EQ(s->GetSide(), c.side) << c.version;
    if (c.unit) {
      EXPECT_EQ(s->GetBehave(), c.behave) << c.version;
    }
    EXPECT_EQ(stream.Remaining(), c.left) << c.version << " " << c.unit;
    s->Delete();
  }
}

// Keeps the pointers in order of arrival; they are only compared, never followed, as a removed
// sprite may be gone.
class RecordingListener : public HOST_LISTENER {
 public:
  void OnSpriteAdded(SPRITE* s) override { added.push_back(s); }
  void OnSpriteRemoved(SPRITE* s) override { removed.push_back(s); }
  void OnRadio(int dialog, int phrase) override { radio.push_back({dialog, phrase}); }
  std::vector<SPRITE*> added;
  std::vector<SPRITE*> removed;
  std::vector<std::pair<int, int>> radio;
};

TEST_F(UnitDataTest, ListenerHearsOfTerrainExceptWhenTheMapGoesAtOnce) {
  RecordingListener listener;
  HostListener = &listener;
  SPRITE* rock = world_.CreateSprite(terrain_, VECTOR3(100.0f, 100.0f, 0.0f), 0, nullptr);
  UNIT* tank = MakeUnit(kTankType, VECTOR3(200.0f, 100.0f, 0.0f));
  // A shell is neither terrain nor a unit, so its creation must not appear in the list below.
  SPRITE* plain = world_.CreateSprite(shell_, VECTOR3(300.0f, 100.0f, 0.0f), 0, nullptr);
  EXPECT_EQ(listener.added, (std::vector<SPRITE*>{rock, tank}));
  EXPECT_NE(plain, nullptr);
  rock->Delete();
  EXPECT_EQ(listener.removed, std::vector<SPRITE*>{rock});
  world_.Index().DeleteAll();
  // The tank was still on the map when DeleteAll ran, so the count stays at the one removal of the
  // rock.
  EXPECT_EQ(listener.removed.size(), 1u);
  // The listener is a local object, so the global pointer must be cleared before it goes out of
  // scope.
  HostListener = nullptr;
}

}  // namespace
}  // namespace gwtest
