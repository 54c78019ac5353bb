// Compiled images: the byte layout, the round trip, telling images from
// source by content, and damaged images that fail with a report.
#include <gtest/gtest.h>

#include "engine/script/code_image.h"
#include "tests/script/script_test_support.h"

using scripttest::Code;
using scripttest::Hex;

namespace {

class CodeImageTest : public ::testing::Test, public scripttest::ScriptFixture {
 protected:
  // Reads back a file that SaveCompiled wrote, turned into unsigned bytes to compare with the
  // hand-built ones.
  std::vector<uint8_t> ImageOf(const std::string& name) {
    const std::string bytes = dir.Read(name);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  static void Put32(std::vector<uint8_t>& b, int32_t v) {
    // Low byte first, whatever the machine's own order. The shift is done on an unsigned value, so
    // negative numbers give their two's complement bytes.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  static void PutText(std::vector<uint8_t>& b, const std::string& t) {
    b.insert(b.end(), t.begin(), t.end());
    b.push_back(0);
  }
};

// Builds the image by hand in file order: slot count and slots, entry count and entries, one text
// per entry, then the code size and the code. A change to this order or to a field's width breaks
// images that are already saved.
TEST_F(CodeImageTest, ImageLayoutByteForByte) {
  ASSERT_EQ(Compile("int n = 0x01020304; string e = \"\"; string t = \"Az\";\nmain() { return n; }"), 0) << log.Text();
  ASSERT_EQ(script.SaveCompiled(), 0);
  std::vector<uint8_t> expected;
  Put32(expected, 3);  // slots
  expected.insert(expected.end(), {SK_INT | SK_STORED, 4, 3, 2, 1});
  expected.insert(expected.end(), {SK_STRING | SK_STORED, 0});  // an empty constant: kind byte and zero
  // Each character is XORed with the key, but the closing zero is written plain, since it marks
  // where the text ends.
  expected.insert(expected.end(), {SK_STRING | SK_STORED, 'A' ^ kScriptScrambleKey, 'z' ^ kScriptScrambleKey, 0});
  Put32(expected, 4);  // entries
  struct Entry {
    const char* name;
    uint8_t kind, flags;
    int32_t value, first, count;
  };
  // For a variable, value is its slot. For a function, value is its offset in the code and first
  // is the slot where its parameters begin: 3 for main, just after the three globals, with a count
  // of 0.
  const Entry entries[] = {{"n", SV_VARIABLE, 0, 0, 0, 1},
                           {"e", SV_VARIABLE, 0, 1, 0, 1},
                           {"t", SV_VARIABLE, 0, 2, 0, 1},
                           {"main", SV_FUNCTION, SV_HAS_RETURN, 0, 3, 0}};
  for (const Entry& e : entries) {
    PutText(expected, e.name);
    // The kind and flags bytes are followed by six zero bytes, so the three numbers begin 8 bytes
    // after the name's zero.
    expected.insert(expected.end(), {e.kind, e.flags, 0, 0, 0, 0, 0, 0});
    Put32(expected, e.value);
    Put32(expected, e.first);
    Put32(expected, e.count);
  }
  // The texts are all empty here, so each is only its closing zero.
  for (int i = 0; i < 4; ++i) expected.push_back(0);  // entry texts
  const Code code = Code().Op(36, 0).Op(31).Op(25, 2).Op(31);
  Put32(expected, static_cast<int32_t>(code.bytes.size()));
  expected.insert(expected.end(), code.bytes.begin(), code.bytes.end());
  EXPECT_EQ(Hex(ImageOf("t.lgd")), Hex(expected));
}

TEST_F(CodeImageTest, RoundTripKeepsKindsConstantsNamesAndCode) {
  ASSERT_EQ(Compile("int a = -7, b[3] = {1, 2}; string s = \"line\\nfeed\\r\\377\", z;\n"
                    "extern f(int p, string q = \"d\") 100;\n"
                    "g(int x, int y = 4) { static string st = \"st\"; return x + y; }\n"
                    "main() { f(1); return g(2); }",
                    "r.lgc"),
            0)
      << log.Text();
  ASSERT_EQ(script.SaveCompiled(), 0);
  // Kept now, because saving the loaded script below writes to the same file.
  const std::vector<uint8_t> first = ImageOf("r.lgd");

  SCRIPT loaded;
  ASSERT_EQ(loaded.Load("r.lgd"), 0) << log.Text();
  ASSERT_EQ(loaded.StackCount(), script.StackCount());
  for (int i = 0; i < script.StackCount(); ++i) {
    const SCRIPTSTACK& a = script.StackSlot(i);
    const SCRIPTSTACK& b = loaded.StackSlot(i);
    // SK_DECLARED is masked out of both sides, so the two scripts may differ in that bit.
    EXPECT_EQ(a.kind & ~SK_DECLARED, b.kind & ~SK_DECLARED) << i;
    // Value and text are compared only for stored slots. The others have just their kind checked.
    if (a.kind & SK_STORED) {
      EXPECT_EQ(a.value, b.value) << i;
      EXPECT_STREQ(a.text, b.text) << i;
    }
  }
  ASSERT_EQ(loaded.NameCount(), script.NameCount());
  for (int i = 0; i < script.NameCount(); ++i) {
    EXPECT_STREQ(loaded.GetName(i), script.GetName(i));
    const SCRIPTVAR& a = script.NameData(i);
    const SCRIPTVAR& b = loaded.NameData(i);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.firstParam, b.firstParam);
    EXPECT_EQ(a.count, b.count);
  }
  EXPECT_EQ(Hex(scripttest::CodeOf(loaded)), Hex(scripttest::CodeOf(script)));
  EXPECT_EQ(loaded.MainIndex(), loaded.FindName("main"));
  // Slot 0 is a and slots 1 to 3 are the array b, so s is slot 4. The array size checked below
  // sits on b's first slot.
  EXPECT_STREQ(loaded.StackSlot(4).text, "line\nfeed\r\xff");  // a line feed no longer cuts the text
  // Images bind no Action or ScriptEvent slots; array sizes come back from the
  // name table.
  EXPECT_EQ(loaded.StackSlot(1).arraySize, 3);

  // Writing the loaded image again gives the same bytes.
  ASSERT_EQ(loaded.SaveCompiled(), 0);
  EXPECT_EQ(Hex(ImageOf("r.lgd")), Hex(first));
}

// The extension must not decide: source text loads from a .lgd file, and an image loads from a
// .lgc file.
TEST_F(CodeImageTest, SourceAndImageAreToldApartByContent) {
  dir.Write("source.lgd", "int x = 3;\nmain() { return x; }");
  ASSERT_EQ(script.Load("source.lgd"), 0) << log.Text();
  EXPECT_GT(script.CodeSize(), 0);
  EXPECT_NE(script.FindName("x"), -1);
  ASSERT_EQ(script.SaveCompiled(), 0);  // writes source.lgd, the image
  dir.Write("image.lgc", dir.Read("source.lgd"));
  SCRIPT other;
  ASSERT_EQ(other.Load("image.lgc"), 0) << log.Text();
  EXPECT_EQ(Hex(scripttest::CodeOf(other)), Hex(scripttest::CodeOf(script)));
  // The code already matches at this point. This also rules out that the image was first run
  // through the compiler.
  EXPECT_FALSE(log.Contains("LoadScript::ByteCode=11 varNo=2")) << "the image was compiled as source";
  // A tiny file is source text.
  dir.Write("tiny.lgc", "x");
  EXPECT_EQ(other.Load("tiny.lgc"), 1);
  EXPECT_EQ(other.Load("missing.lgd"), 1);
  EXPECT_TRUE(log.Contains("SCRIPT 'missing.lgd' line"));
  EXPECT_TRUE(log.Contains("Couldn't open ''"));
}

// A character equal to the key becomes zero under XOR, and a reader would take that zero for the
// end of the text. The save is therefore refused, and the file already on disk must keep its old
// content.
TEST_F(CodeImageTest, ATextHoldingTheScrambleByteIsNotWritten) {
  ASSERT_EQ(Compile("string s = \"a\\177b\";\nmain() { }"), 0) << log.Text();
  dir.Write("t.lgd", "old");
  EXPECT_EQ(script.SaveCompiled(), 1);
  EXPECT_TRUE(log.Contains("cannot be stored"));
  EXPECT_TRUE(log.Contains("Couldn't create the file (.lgd)"));
  EXPECT_EQ(dir.Read("t.lgd"), "old");
}

TEST_F(CodeImageTest, EveryCutOfAnImageFailsWithAReport) {
  ASSERT_EQ(Compile("int a[2] = {1, 2}; string s = \"xy\";\nextern f(int p) 100;\nmain() { f(a[1]); return s; }"), 0);
  ASSERT_EQ(script.SaveCompiled(), 0);
  const std::string image = dir.Read("t.lgd");
  // A one-byte file counts as source in the test above, so the cuts start at 4, where the slot
  // count is whole. Each shorter image must fail, up to the one lacking only its last byte.
  for (size_t cut = 4; cut < image.size(); ++cut) {
    // Cleared each time, so that the report of an earlier cut can't satisfy the check.
    log.Clear();
    dir.Write("cut.lgd", image.substr(0, cut));
    SCRIPT s;
    EXPECT_EQ(s.Load("cut.lgd"), 1) << cut;
    EXPECT_TRUE(log.Contains("Load script image (damaged or cut short)")) << cut;
    // A failed load leaves the script empty and keeps none of the slots or names read before the
    // cut.
    EXPECT_EQ(s.CodeSize(), 0);
    EXPECT_EQ(s.NameCount(), 0);
    EXPECT_EQ(s.StackCount(), 0);
  }
}

TEST_F(CodeImageTest, DamagedCountsKindsAndAddressesFailTheLoad) {
  // Joins the parts in order, so a case reads like the file layout.
  auto image = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> b;
    for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
    return std::string(b.begin(), b.end());
  };
  auto i32 = [](int32_t v) {
    std::vector<uint8_t> b;
    Put32(b, v);
    return b;
  };
  auto entry = [&](const char* name, uint8_t kind, int32_t value, int32_t first, int32_t count) {
    std::vector<uint8_t> b;
    PutText(b, name);
    // The kind, then seven zeros: the flags byte and the six filler bytes.
    b.insert(b.end(), {kind, 0, 0, 0, 0, 0, 0, 0});
    Put32(b, value);
    Put32(b, first);
    Put32(b, count);
    return b;
  };
  const std::vector<uint8_t> code = Code().Op(31).bytes;
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each case damages one thing, so that one check alone has to catch it. Examples: a variable at
  // slot 1 when only slot 0 exists, two parameters from slot 0 with no slots at all, a function at
  // offset 5 in one byte of code, and a code size of 100 with one byte following.
  const Case cases[] = {
      {"slot count beyond the file", image({i32(0xFFFFFF), {SK_INT}})},
      {"slot kind of neither type", image({i32(1), {0x40}, i32(0), i32(0)})},
      {"sprite kind on a string", image({i32(1), {SK_STRING | SK_SPRITE}, i32(0), i32(0)})},
      {"string constant without zero", image({i32(1), {SK_STRING | SK_STORED, 'a'}})},
      {"entry count beyond the file", image({i32(0), i32(1000), i32(0)})},
      {"unknown entry kind", image({i32(0), i32(1), entry("x", 6, 0, 0, 0), {0}, i32(1), code})},
      {"variable outside the slots", image({i32(1), {SK_INT}, i32(1), entry("x", SV_VARIABLE, 1, 0, 1), {0}, i32(1), code})},
      {"parameters outside the slots",
       image({i32(0), i32(1), entry("f", SV_FUNCTION, 0, 0, 2), {0}, i32(1), code})},
      {"function beyond the code", image({i32(0), i32(1), entry("f", SV_FUNCTION, 5, 0, 0), {0}, i32(1), code})},
      {"code size beyond the file", image({i32(0), i32(0), i32(100), code})},
      {"negative code size", image({i32(0), i32(0), i32(-4), code})},
  };
  for (const Case& c : cases) {
    log.Clear();
    dir.Write("bad.lgd", c.bytes);
    SCRIPT s;
    EXPECT_EQ(s.Load("bad.lgd"), 1) << c.what;
    EXPECT_TRUE(log.Contains("damaged or cut short")) << c.what;
    EXPECT_EQ(s.StackCount(), 0) << c.what;
  }
  // The same shapes with sound values load.
  dir.Write("good.lgd", image({i32(1), {SK_INT}, i32(1), entry("main", SV_FUNCTION, 0, 0, 1), {0}, i32(1), code}));
  // The counterpart to the cases above: main starts at offset 0 and has one parameter in the only
  // slot, so every index is in range. Without it, a loader that refused everything would pass.
  SCRIPT s;
  EXPECT_EQ(s.Load("good.lgd"), 0) << log.Text();
  EXPECT_EQ(s.MainIndex(), 0);
}

}  // namespace
