// Sprite records: the writer's 48-byte layout and the readers of every
// format version, field by field.
#include <cstring>

#include "engine/world/sprite_ids.h"
#include "tests/motion/motion_fixture.h"
#include "tests/support/record_bytes.h"

namespace gwtest {
namespace {

using Bytes = gwtest::RecordBytes;

// Checks sprite records in both directions. The save test compares the writer's output byte for
// byte with a buffer put together by hand, the reader tests feed hand-built buffers of four
// layouts to the loaders and compare the resulting sprites, and a round trip joins the two. The
// tests share vid 7, registered in the constructor with a weapon of side 5, so a 7 in a buffer
// resolves to a type and a side missing from a record shows up as 5.
class RecordTest : public MotionTest {
 protected:
  RecordTest() {
    int w = world_.AddWeapon(5, 0);  // sprites made without a creator take side 5
    type_ = world_.AddVid(7, [w](VID& v) { v.NWeapon = w; });
  }
  VID* type_;
};

TEST_F(RecordTest, SaveWritesTheFortyEightByteLayout) {
  SPRITE* s = Make(type_, VECTOR3(1.5f, -2.25f, 3.0f), 64);
  s->SetSide(3);
  GAMMA g(10, -20, 30);
  s->SetGamma(g);
  s->SetScale(VECTOR3(2.0f, 3.0f, 4.0f));
  ByteStream out;
  s->Save(out);
  ByteStream gammaBytes;
  g.Write(gammaBytes);
  Bytes want;
  // Seven four-byte fields make 28 bytes; 8 of gamma and 12 of scale bring the record to 48.
  want.I32(s->GetId()).I32(7).F(1.5f).F(-2.25f).F(3.0f).I32(64).I32(3);
  // The gamma bytes come from GAMMA::Write itself, so the test fixes their place in the record but
  // not their encoding.
  want.b.insert(want.b.end(), gammaBytes.bytes.begin(), gammaBytes.bytes.end());
  want.F(2.0f).F(3.0f).F(4.0f);
  ASSERT_EQ(out.bytes.size(), size_t(kSpriteRecordSize));
  EXPECT_EQ(out.bytes, want.b);

  // Without extra data: a zero shift and scale 1, 1, 1.
  SPRITE* plain = Make(type_, VECTOR3(0.0f, 0.0f, 0.0f));
  ByteStream second;
  plain->Save(second);
  ASSERT_EQ(second.bytes.size(), size_t(kSpriteRecordSize));
  Bytes tail;
  tail.I32(0).I32(0).F(1.0f).F(1.0f).F(1.0f);
  // Offset 28 is where the gamma starts; the 20 bytes from there run to the end of the record.
  EXPECT_TRUE(std::equal(tail.b.begin(), tail.b.end(), second.bytes.begin() + 28));

  s->flags |= SF_HIDDEN;
  ByteStream hidden;
  s->Save(hidden);
  EXPECT_TRUE(hidden.bytes.empty());
}

struct RecordCase {
  const char* name;
  int version;  // -1: the oldest record
  std::vector<uint8_t> bytes;
  VECTOR3 at;
  int dir;
  int side;
  VECTOR3 scale;
  bool gamma;
};

TEST_F(RecordTest, ReadersOfEveryVersion) {
  ByteStream gammaBytes;
  GAMMA(1, 2, 3).Write(gammaBytes);
  Bytes v19;
  v19.I32(901).I32(7).F(10.5f).F(20.25f).F(-3.0f).I32(128).I32(2);
  v19.b.insert(v19.b.end(), gammaBytes.bytes.begin(), gammaBytes.bytes.end());
  v19.F(0.5f).F(2.0f).F(1.5f);
  Bytes v15;
  v15.I32(902).I32(7).F(11.0f).F(12.0f).F(13.0f).I32(32).I32(6);
  Bytes v9;
  // Coordinates are integers here, so -40 must load as -40.0. The size equals that of version 15,
  // so only the version number tells the two apart.
  v9.I32(903).I32(7).I32(-40).I32(50).I32(60).I32(192).I32(1);
  Bytes old;
  // 4 + 4 x 2 + 2 x 1 = 14 bytes. There is no side field, hence the expected 5. The last byte,
  // 0xEE, matches no expected value but must still be consumed.
  old.I32(904).I16(7).I16(-300).I16(400).I16(5).U8(96).U8(0xEE);
  const RecordCase cases[] = {
      {"v19", 19, v19.b, {10.5f, 20.25f, -3.0f}, 128, 2, {0.5f, 2.0f, 1.5f}, true},
      {"v15", 15, v15.b, {11.0f, 12.0f, 13.0f}, 32, 6, {1.0f, 1.0f, 1.0f}, false},
      {"v9", 9, v9.b, {-40.0f, 50.0f, 60.0f}, 192, 1, {1.0f, 1.0f, 1.0f}, false},
      {"oldest", -1, old.b, {-300.0f, 400.0f, 5.0f}, 96, 5, {1.0f, 1.0f, 1.0f}, false},
  };
  // Same order as the cases; a new case needs its size at the same place.
  const size_t sizes[] = {48, 28, 28, 14};
  int i = 0;
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.bytes.size(), sizes[i++]);
    ByteStream in(c.bytes);
    // Starts true, so the check below proves that the loader clears it.
    bool end = true;
    SPRITE* s = c.version < 0 ? world_.LoadSpriteOld(in, &end) : world_.LoadSprite(in, c.version, &end);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(end);
    EXPECT_EQ(in.position, c.bytes.size());
    EXPECT_EQ(s->GetCoor(), c.at);
    EXPECT_EQ(s->GetDirection().GetValue(), c.dir);
    EXPECT_EQ(s->GetSide(), c.side);
    EXPECT_EQ(s->GetScale(), c.scale);
    EXPECT_EQ(s->GetExGamma() == GAMMA(1, 2, 3), c.gamma);
    EXPECT_EQ(s->GetExGamma().IsZero(), !c.gamma);
    // Rebuilds the id from its two low bytes: 901 is stored as 0x85, 0x03. An id above 65535 would
    // not fit this.
    EXPECT_EQ(world_.GetSpriteById(int32_t(c.bytes[0] | c.bytes[1] << 8)), s);
    EXPECT_EQ(SpriteCreateParams, nullptr);
  }
}

TEST_F(RecordTest, WrittenRecordReadsBackAndTheListEndsAtMinusOne) {
  SPRITE* s = Make(type_, VECTOR3(7.0f, 8.0f, 9.0f), 200);
  s->SetSide(4);
  s->SetScale(VECTOR3(1.0f, 2.0f, 3.0f));
  ByteStream io;
  s->Save(io);
  io.WriteInt32(-1);
  bool end = true;
  SPRITE* copy = world_.LoadSprite(io, 19, &end);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, s);
  EXPECT_EQ(copy->GetCoor(), s->GetCoor());
  EXPECT_EQ(copy->GetDirection(), s->GetDirection());
  EXPECT_EQ(copy->GetSide(), 4);
  EXPECT_EQ(copy->GetScale(), VECTOR3(1.0f, 2.0f, 3.0f));
  // Both sprites were given this id; the lookup must now find the loaded one.
  EXPECT_EQ(world_.GetSpriteById(s->GetId()), copy);
  EXPECT_EQ(world_.LoadSprite(io, 19, &end), nullptr);
  EXPECT_TRUE(end);
}

TEST_F(RecordTest, UnknownTypesAndShortRecords) {
  Bytes unknown;
  unknown.I32(77).I32(55).F(1.0f).F(2.0f).F(3.0f).I32(0).I32(0);
  unknown.I32(78).I32(7).F(1.0f).F(2.0f).F(3.0f).I32(0).I32(0);
  ByteStream in(unknown.b);
  bool end = true;
  EXPECT_EQ(world_.LoadSprite(in, 15, &end), nullptr);
  // Null with end false means one record was refused, not that the list is over.
  EXPECT_FALSE(end);
  EXPECT_TRUE(Reported("can't load sprite, this vid not exist"));
  EXPECT_EQ(in.position, 28u);  // skipped whole: the next record reads in step
  EXPECT_NE(world_.LoadSprite(in, 15, &end), nullptr);

  Bytes oldUnknown;
  oldUnknown.I32(5).I16(55).I16(0).I16(0).I16(0).U8(0).U8(0);
  ByteStream old(oldUnknown.b);
  EXPECT_EQ(world_.LoadSpriteOld(old, &end), nullptr);
  EXPECT_TRUE(Reported("sprite, this vid not exist"));

  Bytes cut;
  // 12 bytes where version 19 needs 48. The failed load must not leave an id in use.
  cut.I32(9).I32(7).F(1.0f);
  ByteStream shortIn(cut.b);
  int before = LiveSpriteIdCount();
  EXPECT_EQ(world_.LoadSprite(shortIn, 19, &end), nullptr);
  EXPECT_TRUE(end);
  EXPECT_EQ(LiveSpriteIdCount(), before);
  EXPECT_EQ(SpriteCreateParams, nullptr);
}

}  // namespace
}  // namespace gwtest
