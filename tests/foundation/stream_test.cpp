/*
 * Checks the streams that carry saved data: a memory stream that keeps its bytes as hex text, the
 * fixed-width fields written over it, a growing field buffer and a file stream. Raw reads and
 * writes return how many bytes were not moved, so 0 is success; the typed reads return a bool
 * instead. The memory stream takes writes at its end and reads from a position of its own, which a
 * rewind sets back to the front.
 */
#include "engine/foundation/stream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

// Each byte takes three characters, two capital hex digits and a space, so the four bytes written
// here make a text of 12. A write of no bytes succeeds and leaves the text alone.
TEST(StringStream, BytesAreHeldAsHexText) {
  STRING_STREAM s;
  const unsigned char bytes[] = {0x00, 0xFF};
  EXPECT_EQ(s.Write(bytes, 2), 0);
  EXPECT_EQ(s.GetText(), "00 FF ");
  const unsigned char more[] = {0x01, 0xAB};
  s.Write(more, 2);
  EXPECT_EQ(s.GetText(), "00 FF 01 AB ");
  EXPECT_EQ(s.Write(bytes, 0), 0);
  EXPECT_EQ(s.GetText().Length(), 12);
}

TEST(StringStream, ReadsFromTheFrontAndRewinds) {
  STRING_STREAM s;
  const unsigned char bytes[] = {0x12, 0xFE};
  s.Write(bytes, 2);
  EXPECT_EQ(s.Remaining(), 2);
  unsigned char out[4] = {};
  EXPECT_EQ(s.Read(out, 4), 2);  // two delivered, two still wanted
  EXPECT_EQ(out[0], 0x12);
  EXPECT_EQ(out[1], 0xFE);
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_EQ(s.Read(out, 1), 1);

  s.Rewind();  // the same copy reads back again
  unsigned char b = 0;
  EXPECT_EQ(s.Read(&b, 1), 0);
  EXPECT_EQ(b, 0x12);
  EXPECT_EQ(s.Read(&b, 1), 0);
  EXPECT_EQ(b, 0xFE);

  // Clearing drops the text as well as what was left to read, so all 3 bytes asked for are
  // reported as not delivered.
  s.Clear();
  EXPECT_EQ(s.Read(out, 3), 3);
  EXPECT_TRUE(s.GetText().IsEmpty());
}

TEST(StringStream, WritingDoesNotMoveTheReadPosition) {
  STRING_STREAM s;
  s.WriteUInt8(1);
  uint8_t v = 0;
  ASSERT_TRUE(s.ReadUInt8(v));
  s.WriteUInt8(2);
  ASSERT_TRUE(s.ReadUInt8(v));
  EXPECT_EQ(v, 2);
}

TEST(Stream, FixedWidthFieldsAreLittleEndian) {
  STRING_STREAM s;
  s.WriteInt32(-2);
  s.WriteUInt16(0x1234);
  s.WriteFloat(1.0f);
  s.WriteInt8(-1);
  // The lowest byte comes first: 0x1234 is stored as 34 12, and 1.0f, whose bits are 0x3F800000,
  // as 00 00 80 3F.
  EXPECT_EQ(s.GetText(), "FE FF FF FF 34 12 00 00 80 3F FF ");
  s.Rewind();
  int32_t i;
  uint16_t u;
  float f;
  int8_t c;
  ASSERT_TRUE(s.ReadInt32(i) && s.ReadUInt16(u) && s.ReadFloat(f) && s.ReadInt8(c));
  EXPECT_EQ(i, -2);
  EXPECT_EQ(u, 0x1234);
  EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(c, -1);
  int16_t missing;
  EXPECT_FALSE(s.ReadInt16(missing));
}

TEST(FieldBuffer, TheHookRunsBeforeTheBytesMoveAndOnlyThen) {
  // The hook sees the bytes still where they were handed out, whole; room
  // already made (the inline bytes, a reserve) calls no hook.
  struct Seen {
    FIELD_BUFFER* buffer;
    const unsigned char* handed;
    std::string bytes;
    int calls = 0;
  };
  FIELD_BUFFER fields;
  Seen seen{&fields, nullptr, {}};
  fields.SetBeforeMove(
      [](void* context) {
        auto* s = static_cast<Seen*>(context);
        ++s->calls;
        EXPECT_EQ(s->buffer->Data(), s->handed);
        s->bytes.assign(reinterpret_cast<const char*>(s->handed), size_t(s->buffer->Size()));
      },
      &seen);
  const std::string text(FIELD_BUFFER::kInline, 'x');
  fields.Write(text.data(), int(text.size()));
  EXPECT_EQ(seen.calls, 0);
  // The hook compares the buffer's address with this one, so it has to be read again after each
  // move.
  seen.handed = fields.Data();
  fields.Put32(7);  // past the inline room
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.bytes, text);
  seen.handed = fields.Data();
  fields.Reserve(4096);
  EXPECT_EQ(seen.calls, 2);
  seen.handed = fields.Data();
  // These are 3600 bytes more, which still fit in the 4096 reserved.
  for (int i = 0; i < 900; ++i) fields.Put32(uint32_t(i));
  EXPECT_EQ(seen.calls, 2);
  fields.SetBeforeMove(nullptr, nullptr);
  fields.Reserve(1 << 20);
  EXPECT_EQ(seen.calls, 2);
}

TEST(FileStream, ReadsWritesAndReportsItsEnd) {
  gwtest::TempDir dir;
  {
    FSTREAM out("Out.bin", "wb");
    ASSERT_TRUE(out.IsOpen());
    EXPECT_EQ(out.Write("abcdef", 6), 0);
    EXPECT_EQ(out.Write("x", 0), 0);
    EXPECT_EQ(out.Tell(), 6);
  }
  FSTREAM in(STRING("out.BIN"), "rb");  // found without regard to case
  ASSERT_TRUE(in.IsOpen());
  EXPECT_EQ(in.Length(), 6);
  char buf[8] = {};
  EXPECT_EQ(in.Read(buf, 4), 0);
  EXPECT_EQ(in.Tell(), 4);
  EXPECT_EQ(in.Remaining(), 2);
  EXPECT_FALSE(in.Eof());
  // Two of the four bytes wanted are left, so two are delivered and two reported missing.
  EXPECT_EQ(in.Read(buf, 4), 2);
  EXPECT_EQ(in.Read(buf, 3), 3);  // at the end: nothing read
  EXPECT_TRUE(in.Eof());

  FSTREAM missing("missing.bin", "rb");
  EXPECT_FALSE(missing.IsOpen());
  // A stream that did not open delivers nothing and reports the whole count as missing.
  EXPECT_EQ(missing.Read(buf, 2), 2);
  FSTREAM empty(STRING(""), STRING("rb"));
  EXPECT_FALSE(empty.IsOpen());
}

}  // namespace
