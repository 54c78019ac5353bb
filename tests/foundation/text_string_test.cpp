/*
 * Checks the engine's string type and the free functions around it. A string holds a pointer to a
 * buffer that copies share; a change first takes a buffer of its own if another string holds the
 * same one, and otherwise works in place while the new length stays in the buffer's size class.
 * The sharing tests therefore compare buffer addresses as well as texts. The later tests cover
 * searching, editing, conversion, streams, files and the clipboard, where most of the worth lies
 * in the edge cases: empty texts, separators that do not occur, and inputs that do not fit.
 */
#include "engine/foundation/text_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/foundation/stream.h"
#include "platform/base/clock.h"
#include "platform/base/find.h"
#include "platform/base/hooks.h"
#include "tests/support/temp_dir.h"

namespace {

// Gives the buffer's address. EXPECT_EQ on two such pointers compares where the texts lie and not
// what they say, which is how these tests tell a shared or kept buffer from a new one.
const char* Buffer(const STRING& s) { return s.c_str(); }

TEST(StringBuffer, EmptyStringsShareTheStaticBuffer) {
  STRING a, b(""), c(static_cast<const char*>(nullptr)), d("abc", 0);
  STRING e("abcdef");
  // The second argument of Mid is the last place and not a count, so a last place before the first
  // gives an empty text.
  STRING f = e.Mid(2, 1);
  for (const STRING* s : {&a, &b, &c, &d, &f}) EXPECT_EQ(Buffer(*s), EmptyStringBuffer);
  e = "";
  EXPECT_EQ(Buffer(e), EmptyStringBuffer);
}

TEST(StringBuffer, AssignmentKeepsTheBufferWithinItsSizeClass) {
  // The class covers the text and its closing zero: 17 + 1 = 18 and 20 + 1 = 21 both need 32
  // bytes, while 12 + 1 = 13 fits in 16.
  STRING s("12345678901234567");  // 17 characters: the 32-byte class
  const char* before = Buffer(s);
  s = "abcdefghijklmnopqrst";  // 20: same class
  EXPECT_EQ(Buffer(s), before);
  EXPECT_EQ(s, "abcdefghijklmnopqrst");
  s = "abcdefghijkl";  // 12: the 16-byte class
  EXPECT_NE(Buffer(s), before);
  EXPECT_EQ(s, "abcdefghijkl");
  s = "";
  EXPECT_EQ(Buffer(s), EmptyStringBuffer);
}

// With the closing zero, 15 characters fill a 16-byte buffer exactly. One more makes 17 bytes and
// needs the next class, while 14 characters still have room for one.
TEST(StringBuffer, AppendReallocatesOnlyWhenTheClassChanges) {
  STRING fifteen("123456789012345");
  const char* p15 = Buffer(fifteen);
  fifteen += "x";
  EXPECT_NE(Buffer(fifteen), p15);
  EXPECT_EQ(fifteen, "123456789012345x");

  STRING fourteen("12345678901234");
  const char* p14 = Buffer(fourteen);
  fourteen += "x";
  EXPECT_EQ(Buffer(fourteen), p14);
  EXPECT_EQ(fourteen, "12345678901234x");
}

// The sum of two empty strings is empty but does not point to the shared static buffer. Code that
// asks whether a string is empty must look at the text and not at the address.
TEST(StringBuffer, ConcatenationOfEmptyStringsOwnsABuffer) {
  STRING a, b;
  STRING c = a + b;
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_NE(Buffer(c), EmptyStringBuffer);
}

// Assigning or appending a text taken from the string's own buffer must work
// whether or not the buffer is replaced.
TEST(StringBuffer, AssignAndAppendFromOwnBuffer) {
  STRING s("0123456789abcdefghij");  // 20 characters
  s = s.c_str() + 10;                // 10: a new, smaller buffer
  EXPECT_EQ(s, "abcdefghij");
  s = s.c_str() + 2;  // 8: same class, moved in place
  EXPECT_EQ(s, "cdefghij");

  STRING t("abcdefghij");  // 10 + 10 = 20: the buffer changes
  t += t.c_str();
  EXPECT_EQ(t, "abcdefghijabcdefghij");
  STRING u("abcd");  // 4 + 2: the buffer stays; the source overlaps the end
  u += u.c_str() + 2;
  EXPECT_EQ(u, "abcdcd");
  u += u;
  EXPECT_EQ(u, "abcdcdabcdcd");

  STRING r("xaby");
  // Both arguments point into the buffer being changed. The pattern is found at place 1, so the
  // result is the "x" before it followed by "xaby"; both texts must be used before the buffer is
  // overwritten or given up.
  EXPECT_TRUE(r.Replace(r.c_str() + 1, r.c_str()));  // "aby" by "xaby"
  EXPECT_EQ(r, "xxaby");
  STRING self("same");
  const STRING& same = self;
  self = same;
  self.Copy(same);
  EXPECT_EQ(self, "same");
}

// A copy shares the buffer; a string that changes while another shares its
// buffer takes one of its own first, so the other string, and a pointer read
// from it earlier, keep the old text.
TEST(StringSharing, ChangingACopyLeavesTheOriginal) {
  // Each case changes a copy of the same 14-character text and names what the copy must then hold.
  // One character more stays in the 16-byte class and ten more leave it, so both ways of appending
  // are tried on a shared buffer.
  struct Case {
    const char* what;
    void (*change)(STRING& s);
    const char* result;
  } cases[] = {
      {"SetAt", [](STRING& s) { s.SetAt(2, 'X'); }, "  Xlpha beta  "},
      {"SetAt zero", [](STRING& s) { s.SetAt(7, 0); }, "  alpha"},
      {"append in the class", [](STRING& s) { s += "!"; }, "  alpha beta  !"},
      {"append past the class", [](STRING& s) { s += "0123456789"; }, "  alpha beta  0123456789"},
      {"append itself", [](STRING& s) { s += s; }, "  alpha beta    alpha beta  "},
      {"TrimRight", [](STRING& s) { s.TrimRight(" "); }, "  alpha beta"},
      {"TrimLeft", [](STRING& s) { s.TrimLeft(" "); }, "alpha beta  "},
      {"Replace shorter", [](STRING& s) { s.Replace("alpha", "a"); }, "  a beta  "},
      {"Replace longer", [](STRING& s) { s.Replace("beta", "gamma delta"); }, "  alpha gamma delta  "},
      {"assign a text of the class", [](STRING& s) { s = "different one"; }, "different one"},
      {"assign its own tail", [](STRING& s) { s = s.c_str() + 2; }, "alpha beta  "},
      {"Fill", [](STRING& s) { s.Fill('-', 3); }, "---"},
      {"Copy", [](STRING& s) { s.Copy(STRING("other")); }, "other"},
  };
  for (const Case& c : cases) {
    STRING original("  alpha beta  ");
    STRING copy(original);
    EXPECT_EQ(Buffer(copy), Buffer(original)) << c.what;
    // The conversion to a plain pointer copies nothing: this is the original's own buffer, and
    // reading through it later shows whether a change to the copy wrote there.
    const char* before = original;
    c.change(copy);
    EXPECT_EQ(copy, c.result) << c.what;
    // The length is stored apart from the bytes, so each kind of change has to keep the two in
    // step.
    EXPECT_EQ(copy.Length(), static_cast<int>(std::strlen(c.result))) << c.what;
    EXPECT_EQ(original, "  alpha beta  ") << c.what;
    EXPECT_EQ(Buffer(original), before) << c.what;
    EXPECT_STREQ(before, "  alpha beta  ") << c.what;
  }
}

TEST(StringSharing, AStringAloneChangesItsBufferInPlace) {
  STRING s("alpha");
  STRING t(s);
  // Giving t another text ends its share, and the changes to s below no longer need a new buffer.
  // The text grows to 6 characters, which stays in its class.
  t = STRING("other");  // s owns its buffer alone again
  const char* p = s;
  s.SetAt(0, 'A');
  s += "!";
  EXPECT_EQ(Buffer(s), p);
  EXPECT_EQ(s, "Alpha!");
}

// Assigning a string to itself must not release the buffer before it is taken again. The text also
// has to survive being moved out and back while another string shares it.
TEST(StringSharing, SelfAssignmentKeepsTheText) {
  STRING s("kept text");
  STRING shared(s);
  const STRING& same = s;
  s = same;
  s.Copy(same);
  STRING moved(std::move(s));
  s = std::move(moved);
  EXPECT_EQ(s, "kept text");
  EXPECT_EQ(shared, "kept text");
  s = shared;  // already the same buffer
  EXPECT_EQ(Buffer(s), Buffer(shared));
  STRING empty;
  const STRING& alias = empty;
  empty = alias;
  EXPECT_EQ(Buffer(empty), EmptyStringBuffer);
}

// A pointer read from a string stays valid while a string that shares the
// buffer lives, whatever happens to the one it was read from.
TEST(StringSharing, PointerLivesWithTheBuffer) {
  auto keeper = std::make_unique<STRING>("first text");
  const char* p;
  {
    // Both assignments to this copy leave the first buffer to the keeper, so the pointer taken in
    // between outlives the copy it was read from.
    STRING a(*keeper);
    p = a;
    a = "second";
    a += " changed";
  }
  keeper->SetAt(0, 'F');  // alone now: in place
  EXPECT_EQ(Buffer(*keeper), p);
  EXPECT_STREQ(p, "First text");
  STRING last(*keeper);
  // With the keeper gone, the share held by the last copy is what keeps the pointer valid.
  keeper.reset();
  EXPECT_STREQ(p, "First text");  // `last` holds the buffer
  EXPECT_EQ(Buffer(last), p);
}

// The stored length is the text's up to its first zero, however the text was
// made or changed.
TEST(StringSharing, LengthIsTheTextsUpToTheFirstZero) {
  struct Case {
    const char* what;
    STRING text;
    int length;
  } cases[] = {
      {"bytes with a zero", STRING("ab\0cd", 5), 2},
      {"bytes without one", STRING("abcdef", 4), 4},
      {"a zero set", [] {
         // The zero cuts the text to 3 characters, and a character set behind it must not bring
         // the length back up.
         STRING s("abcdef");
         s.SetAt(3, 0);
         s.SetAt(4, 'x');
         return s;
       }(), 3},
      {"a place past the end", [] {
         // Place 3 is that of the closing zero. A character written there would leave the text
         // without an end, so places outside the text, negative ones too, have no effect.
         STRING s("abc");
         s.SetAt(3, 'x');
         s.SetAt(-1, 'x');
         return s;
       }(), 3},
      {"Fill with zeros", [] {
         STRING s;
         s.Fill(0, 5);
         return s;
       }(), 0},
      {"trimmed to nothing", [] {
         STRING s("   ");
         s.TrimRight(" ");
         return s;
       }(), 0},
      {"appended after a trim", [] {
         // The trim leaves 3 characters, and the append must start at that new end: 3 + 2 = 5.
         STRING s("abc   ");
         s.TrimRight(" ");
         s += "de";
         return s;
       }(), 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text.Length(), c.length) << c.what;
    EXPECT_EQ(static_cast<int>(std::strlen(c.text)), c.length) << c.what;
  }
  STRING_STREAM stream;
  // The literal is in two parts because a hex escape runs on over every hex digit that follows,
  // and "b" is one. The count of 4 takes in the literal's closing zero.
  stream.Write("a\x15" "b", 4);  // unscrambled, 0x15 becomes a zero
  stream.Rewind();
  STRING loaded;
  loaded.LoadScrambled(stream);
  EXPECT_EQ(loaded.Length(), 1);
  EXPECT_EQ(loaded, "t");  // 'a' ^ 0x15
}

// The pairs differ in the middle, in length, and in the last byte at equal length, so neither a
// comparison of lengths nor one of the shorter text's bytes is enough.
TEST(StringSharing, ComparisonByLengthAndBytes) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  } cases[] = {{"apple", "apple", true},   {"apple", "apricot", false}, {"apple", "apples", false},
               {"apple", "appla", false},  {"", "", true},              {"", "a", false}};
  for (const Case& c : cases) {
    STRING a(c.a), b(c.b);
    EXPECT_EQ(a == b, c.equal) << c.a << " " << c.b;
    EXPECT_EQ(a != b, !c.equal) << c.a << " " << c.b;
    EXPECT_TRUE(a == STRING(a));
  }
  // Two empty texts in different buffers are equal, so differing addresses do not settle the
  // comparison.
  STRING owned = STRING() + STRING();  // an empty text in a buffer of its own
  EXPECT_TRUE(owned == STRING());
}

TEST(StringCompare, AccessAndTests) {
  STRING s("a/b/c");
  EXPECT_EQ(s.Length(), 5);
  EXPECT_EQ(s.FirstChar(), 'a');
  EXPECT_EQ(s.LastChar(), 'c');
  EXPECT_EQ(STRING().LastChar(), 0);
  EXPECT_EQ(s.CountChar('/'), 2);
  EXPECT_TRUE(s.Contains("b/c"));
  // The empty text is found in any text, and the zero character counts as contained because the
  // closing zero is searched too.
  EXPECT_TRUE(s.Contains(""));
  EXPECT_FALSE(s.Contains("c/"));
  EXPECT_TRUE(STRING("Hello World").ContainsNoCase(STRING("wORLD")));
  EXPECT_TRUE(s.ContainsChar(0));
  EXPECT_FALSE(s.ContainsChar('x'));
  EXPECT_TRUE(s.StartsWith("a/"));
  EXPECT_TRUE(s.StartsWith(""));
  EXPECT_FALSE(s.StartsWith("a/b/c/"));
  EXPECT_TRUE(s == "a/b/c");
  EXPECT_TRUE(s != "A/b/c");
  EXPECT_TRUE("a/b/c" == s);
  EXPECT_TRUE(s == STRING("a/b/c"));
  // A null pointer compares as an empty text: unequal to this string, equal to an empty one.
  EXPECT_FALSE(s == nullptr);
  EXPECT_TRUE(STRING() == nullptr);
}

// An optional minus with a digit right behind it is enough. What follows the first digit is not
// looked at, so "7x" passes, while "- 5" fails on the blank.
TEST(StringCompare, IsNumber) {
  struct Case {
    const char* text;
    bool number;
  } cases[] = {{"-5", true}, {"7x", true}, {"-", false}, {"x7", false}, {"", false}, {"- 5", false}};
  for (const Case& c : cases) EXPECT_EQ(STRING(c.text).IsNumber(), c.number) << c.text;
}

// The plain forms split at the first separator and the Last forms at the last one. Where it does
// not occur, the left part is the whole text and the right part is empty, in both directions.
TEST(StringParts, SeparatorsFirstAndLast) {
  struct Case {
    const char* text;
    const char* sep;
    const char* left;
    const char* right;
    const char* leftLast;
    const char* rightLast;
  } cases[] = {
      {"a/b/c", "/", "a", "b/c", "a/b", "c"},
      {"abc", "/", "abc", "", "abc", ""},
      {"aaa", "aa", "", "a", "a", ""},  // overlapping: the last "aa" starts at 1
      {"key = value = x", " = ", "key", "value = x", "key = value", "x"},
  };
  for (const Case& c : cases) {
    STRING s(c.text);
    EXPECT_EQ(s.Left(c.sep), c.left) << c.text;
    EXPECT_EQ(s.Right(c.sep), c.right) << c.text;
    EXPECT_EQ(s.LeftLast(c.sep), c.leftLast) << c.text;
    EXPECT_EQ(s.RightLast(c.sep), c.rightLast) << c.text;
    EXPECT_EQ(s.LeftOf(STRING(c.sep)), c.left);
    EXPECT_EQ(s.LeftLastOf(STRING(c.sep)), c.leftLast);
    EXPECT_EQ(s.Right(STRING(c.sep)), c.right);
  }
  // An empty separator is taken to lie at the end when searching for the last one, so the left
  // part is everything.
  EXPECT_EQ(STRING("abc").LeftLast(""), "abc");
  EXPECT_EQ(STRING("abc").RightLast(""), "");
}

// Both ends of Mid are counted from 0 and included: 1 to 3 of "abcdef" is "bcd". SpanExcluding
// stops at the first character that is in the given set, here "d", whatever the order of the set.
TEST(StringParts, MidSpanAndCase) {
  STRING s("abcdef");
  EXPECT_EQ(s.Mid(1, 3), "bcd");
  EXPECT_EQ(s.Mid(2, 1), "");
  EXPECT_EQ(s.Mid(0, 5), "abcdef");
  EXPECT_EQ(s.SpanExcluding("dx"), "abc");
  EXPECT_EQ(s.SpanExcluding("xyz"), "abcdef");
  EXPECT_EQ(STRING("AbC-1").Lower(), "abc-1");
  EXPECT_EQ(STRING("AbC-1").Upper(), "ABC-1");
  // Code page 1251: 0xC0 is the Cyrillic capital A, 0xE0 its small letter.
  EXPECT_EQ(STRING("\xC0\xE0").Lower(), "\xE0\xE0");
  EXPECT_EQ(STRING("\xC0\xE0").Upper(), "\xC0\xC0");
}

// The number keeps its count of digits. A minus before it is its sign, so "-05" plus 1 is "-04";
// 999 plus 1 is 1000, cut to its first three digits, "100". A text without a digit gives an empty
// one, so the caller can't take the result for a name unasked.
TEST(StringParts, IncrementNumber) {
  struct Case {
    const char* text;
    int n;
    const char* result;
  } cases[] = {
      {"tex_001.png", 1, "tex_002.png"}, {"a-05.png", 1, "a-04.png"},  {"x_999.png", 1, "x_100.png"},
      {"tex_009.png", 1, "tex_010.png"}, {"tex_010.png", -1, "tex_009.png"}, {"tex_001.png", 0, "tex_001.png"},
      {"", 1, ""},                       {"abc.png", 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(STRING(c.text).IncrementNumber(c.n), c.result) << c.text;
}

// The run has 301 digits, far more than an integer holds, and must come back at the same length
// with its last digit raised from 7 to 8.
TEST(StringParts, IncrementNumberOfAVeryLongRunStaysInItsBuffer) {
  std::string name = "f" + std::string(300, '0') + "7.png";
  STRING r = STRING(name.c_str()).IncrementNumber(1);
  ASSERT_EQ(r.Length(), static_cast<int>(name.size()));
  EXPECT_TRUE(r.StartsWith("f0"));
  // Takes the digits between "f" and the dot. 300 of them are zeros, and the 8 makes 301.
  EXPECT_EQ(r.Right("f").Left(".").CountChar('0') + 1, 301);  // the last digit became 8
  EXPECT_EQ(r.RightLast("0"), "8.png");
}

TEST(StringEdit, ReplaceTrimsAndSetAt) {
  STRING s("1ab2ab");
  // One call replaces the first occurrence and leaves the second "ab" as it is. The result tells
  // whether the pattern was found.
  EXPECT_TRUE(s.Replace("ab", "xyz"));
  EXPECT_EQ(s, "1xyz2ab");
  EXPECT_TRUE(s.Replace("xyz", "-"));
  EXPECT_EQ(s, "1-2ab");
  STRING t("abc");
  EXPECT_FALSE(t.Replace("q", ""));
  EXPECT_EQ(t, "abc");
  EXPECT_TRUE(t.ReplaceString(STRING(""), STRING(">")));  // an empty pattern occurs at the start
  EXPECT_EQ(t, ">abc");
  STRING e;
  // The empty pattern is found even in an empty string, yet the string goes on using the shared
  // static buffer.
  EXPECT_TRUE(e.Replace("", ""));
  EXPECT_EQ(Buffer(e), EmptyStringBuffer);

  STRING w(" \t word \r\n");
  // The argument is a set of characters and not a word to match: the line feed, the CR and the
  // blank go in whatever order they stand. The tab at the front is left for TrimLeft.
  w.TrimRight(" \r\n");
  EXPECT_EQ(w, " \t word");
  w.TrimLeft(" \t");
  EXPECT_EQ(w, "word");
  w.SetAt(0, 'c');
  EXPECT_EQ(w, "cord");
  STRING empty;
  empty.TrimLeft(" ");
  empty.TrimRight(" ");
  EXPECT_TRUE(empty.IsEmpty());

  STRING f("x");
  // A count of zero leaves the text as it was and does not empty it.
  f.Fill('-', 0);
  EXPECT_EQ(f, "x");
  f.Fill('-', 20);
  EXPECT_EQ(f, "--------------------");
}

// Leading blanks are skipped, a 0x prefix means hexadecimal, and reading stops at the first
// character that does not belong. Values above the signed range keep their 32 bits: 4294967295
// becomes -1, and 3395655888 is the same number as 0xCA6598D0. A text without a number gives 0.
TEST(StringConvert, ToIntAndToFloat) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"0x1F", 31},          {" -12abc", -12}, {"abc", 0}, {"4294967295", -1}, {"0xCA6598D0", static_cast<int>(0xCA6598D0u)},
      {"3395655888", static_cast<int>(3395655888u)}, {"+7", 7}, {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(STRING(c.text).ToInt(), c.value) << c.text;
  EXPECT_FLOAT_EQ(STRING("2.5").ToFloat(), 2.5f);
  EXPECT_FLOAT_EQ(STRING(" -0.25x").ToFloat(), -0.25f);
  EXPECT_EQ(STRING("abc").ToFloat(), 0.0f);
}

TEST(StringConvert, ToWideCopyToAndNumbers) {
  char16_t wide[8];
  // The count includes the closing zero: two characters and the zero are 3. The byte 0xC0 is read
  // in code page 1251 and becomes U+0410.
  EXPECT_EQ(STRING("A\xC0").ToWide(wide, 8), 3);
  EXPECT_EQ(wide[0], u'A');
  EXPECT_EQ(wide[1], u'\u0410');
  EXPECT_EQ(wide[2], 0);
  EXPECT_EQ(STRING("abc").ToWide(wide, 3), 0);  // no room for the terminator

  char buf[8];
  // CopyTo is given no size, so the caller's buffer must hold the length plus one; here that is 4
  // bytes, the number returned.
  EXPECT_EQ(STRING("hey").CopyTo(buf), 4);
  EXPECT_STREQ(buf, "hey");
  EXPECT_EQ(IntToString(-12), "-12");
  EXPECT_EQ(IntToString(0), "0");
}

// The shift is added to each byte before encoding. Modulo 256, 257 is the same as 1, INT_MAX the
// same as -1 and INT_MIN the same as 0, which gives the expected texts: "abc" shifted by 1 is
// encoded as "bcd".
TEST(StringConvert, Base64) {
  struct Case {
    const char* text;
    int shift;
    const char* base64;
  } cases[] = {
      {"abc", 0, "YWJj"}, {"ab", 0, "YWI="}, {"abcd", 0, "YWJjZA=="}, {"", 0, ""}, {"abc", 1, "YmNk"},
      // A shift (a script's number) turns each byte round modulo 256, whatever its size.
      {"abc", -1, "YGFi"}, {"abc", 257, "YmNk"}, {"abc", INT_MAX, "YGFi"}, {"abc", INT_MIN, "YWJj"},
      // Longer than one 57-byte chunk: the chunks join without a break.
      {" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~xyz", 0,
       "ICEiIyQlJicoKSorLC0uLzAxMjM0NTY3ODk6Ozw9Pj9AQUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVpbXF1eX2BhYmNkZWZnaGlqa2xtbm9w"
       "cXJzdHV2d3h5ent8fX54eXo="},
  };
  for (const Case& c : cases) EXPECT_EQ(STRING(c.text).ToBase64(c.shift), c.base64) << c.text;
}

TEST(StringFormat, FormatIsBoundedAndCut) {
  EXPECT_EQ(Format("%s=%d", "x", 5), "x=5");
  std::string big(5000, 'q');
  STRING s = Format("%s", big.c_str());
  // The longest text is 4095 characters, which with the closing zero makes 4096 bytes; the rest is
  // cut without an error.
  EXPECT_EQ(s.Length(), 4095);
}

TEST(StringFormat, DateAndTimeStrings) {
  plat::LocalDateTime t{2007, 3, 5, 9, 7, 2};
  plat::SetFixedLocalTime(&t);
  EXPECT_EQ(GetDateString(), "2007-03-05");
  EXPECT_EQ(GetTimeString(), "09:07:02");
  // The fixed time holds for the whole process, so it is lifted again for the tests that run after
  // this one.
  plat::SetFixedLocalTime(nullptr);
}

// Three texts are written but four lines come back, because the line end inside the third one
// can't be told from the end of a text. An empty line and the end of the stream both read as an
// empty text.
TEST(StringStreams, WriteAndReadLineThroughAStream) {
  STRING_STREAM s;
  STRING("first").Write(s);
  STRING("").Write(s);
  STRING("x\r\ny").Write(s);
  s.Rewind();
  STRING r;
  r.ReadLine(s);
  EXPECT_EQ(r, "first");
  r.ReadLine(s);
  EXPECT_EQ(r, "");
  r.ReadLine(s);  // the line feed ends the text early, the CR is dropped
  EXPECT_EQ(r, "x");
  r.ReadLine(s);
  EXPECT_EQ(r, "y");
  r.ReadLine(s);  // nothing left
  EXPECT_EQ(r, "");
}

TEST(StringStreams, ScrambledRoundTrip) {
  STRING_STREAM s;
  STRING text("Name with\nline feed,\rCR, tab\t and \xE0\xFF");
  text.SaveScrambled(s);
  // The stored form has the text's bytes and one closing byte, each shown as three characters of
  // hex.
  EXPECT_EQ(s.GetText().Length(), (text.Length() + 1) * 3);
  // A line feed, 0x0A, XORed with 0x15 is 0x1F, so the scrambled text has no line end of its own
  // in it.
  EXPECT_FALSE(s.GetText().Contains("0A "));  // no stored line feed
  s.Rewind();
  STRING back("old");
  back.LoadScrambled(s);
  EXPECT_EQ(back, text);
}

// Gives each test its own directory. Files written through it are then opened by their bare names,
// so it also has to be the working directory while the test runs.
class StringFiles : public ::testing::Test {
 protected:
  gwtest::TempDir dir;
};

TEST_F(StringFiles, ReadLineFromAFile) {
  dir.Write("t.txt", std::string("ab\r\ncd\n") + std::string(300, 'z') + "\nlast");
  // Opened in binary, so that the CR reaches ReadLine and is dropped there and not by the library.
  FILE* f = std::fopen("t.txt", "rb");
  ASSERT_TRUE(f);
  STRING s;
  s.ReadLine(f);
  EXPECT_EQ(s, "ab");
  s.ReadLine(f);
  EXPECT_EQ(s, "cd");
  // The member function reads a line of any length tried here whole, unlike the free function
  // tested below, and the last line needs no line end.
  s.ReadLine(f);
  EXPECT_EQ(s.Length(), 300);
  s.ReadLine(f);
  EXPECT_EQ(s, "last");
  s.ReadLine(f);
  EXPECT_EQ(s, "");
  EXPECT_TRUE(std::feof(f));
  std::fclose(f);
}

// The free function drops the CR but keeps the line feed, so a blank line can be told from the end
// of the file, which gives an empty text. A line is handed out in pieces of at most 1023
// characters: 1100 come as 1023 and then 77.
TEST_F(StringFiles, FreeReadLineKeepsTheLineEnd) {
  dir.Write("t.txt", std::string("ab\r\ncd\n") + std::string(1100, 'z'));
  FILE* f = std::fopen("t.txt", "rb");
  ASSERT_TRUE(f);
  EXPECT_EQ(ReadLine(f), "ab\n");
  EXPECT_EQ(ReadLine(f), "cd\n");
  EXPECT_EQ(ReadLine(f).Length(), 1023);
  EXPECT_EQ(ReadLine(f).Length(), 1100 - 1023);
  EXPECT_EQ(ReadLine(f), "");
  std::fclose(f);
}

// A text file is one of the data tree: a link leading outside it, a link to
// a device and a FIFO give an empty text, without waiting.
TEST_F(StringFiles, LoadFileReadsOnlyRegularFilesOfTheTree) {
  // Answers whether anything was loaded. The string starts with a text so that a refusal has to
  // empty it as well as return 0.
  gwtest::ExpectRefusesFilesOutsideTheTree(".txt", "outside", [](const std::string& name) {
    STRING s("old");
    const int length = s.LoadFile(name.c_str());
    return length != 0 || !s.IsEmpty();
  });
}

TEST_F(StringFiles, LoadFileAndSaveFile) {
  dir.Write("Data.bin", std::string("abc\0def", 7));
  STRING s("old");
  // The result is the file's size, 7 bytes, though the text ends after 3. Callers must not take it
  // for the length of the string.
  EXPECT_EQ(s.LoadFile("data.BIN"), 7);  // found without regard to case
  EXPECT_EQ(s, "abc");                   // ends at the first zero
  EXPECT_EQ(s.LoadFile("missing.bin"), 0);
  EXPECT_TRUE(s.IsEmpty());

  STRING out("saved text");
  // Returns the bytes written, without a closing zero; a file that can't be made gives 0.
  EXPECT_EQ(out.SaveFile("out.txt"), 10);
  EXPECT_EQ(dir.Read("out.txt"), "saved text");
  EXPECT_EQ(out.SaveFile("no_such_dir\\out.txt"), 0);
  // The shorter text replaces the whole file, with nothing of the older one left behind it.
  EXPECT_EQ(STRING("new").SaveFile("out.txt"), 3);
  EXPECT_EQ(dir.Read("out.txt"), "new");
}

// The call makes the file as well as the name, which is why a second call with the same prefix
// gets another name and why opening the first for reading succeeds. A directory that does not
// exist gives an empty name.
TEST_F(StringFiles, TempFileNamesAreFreshFiles) {
  STRING a = TempFileName(STRING(dir.path().c_str()), "tmp");
  STRING b = TempFileName(STRING(dir.path().c_str()), "tmp");
  ASSERT_FALSE(a.IsEmpty());
  ASSERT_FALSE(b.IsEmpty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.Contains("/tmp"));
  FILE* f = std::fopen(a, "rb");
  EXPECT_TRUE(f);
  if (f) std::fclose(f);
  EXPECT_TRUE(TempFileName(STRING("no_such_dir"), "x").IsEmpty());
}

TEST_F(StringFiles, FileTimesText) {
  EXPECT_TRUE(GetFileTimesText("missing.txt").IsEmpty());
  dir.Write("f.txt", "x");
  // 2007-03-05 15:04:05 UTC, read in UTC: a 12-hour clock without a marker.
  const char* oldTz = std::getenv("TZ");
  // Copied at once, because the pointer from getenv need not stay valid after setenv changes the
  // variable.
  std::string saved = oldTz ? oldTz : "";
  setenv("TZ", "UTC", 1);
  tzset();
  FILETIME ft = plat::UnixNsToFileTime(int64_t{1173107045} * 1000000000);
  ASSERT_TRUE(plat::SetFileTimes("f.txt", nullptr, &ft, &ft));
  STRING text = GetFileTimesText("f.txt");
  if (oldTz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  // The C library takes up the restored zone with this call; it comes before the checks, which
  // need only the text.
  tzset();
  EXPECT_TRUE(text.StartsWith("Cr-")) << text.c_str();
  EXPECT_TRUE(text.Contains(" La-2007-03-05 03:04:05 Lw-2007-03-05 03:04:05")) << text.c_str();
  // Three times of 19 characters behind "Cr-", " La-" and " Lw-" make 68. The creation time was
  // not set, so its digits are not compared.
  EXPECT_EQ(text.Length(), 3 + 19 + 4 + 19 + 4 + 19);
}

// Here 0 means success. An empty string empties the clipboard, and reading from it then returns 1
// and leaves the string's text as it was.
TEST(StringClipboard, RoundTripThroughTheClipboard) {
  STRING s("copied \xE0");
  EXPECT_EQ(s.ToClipboard(nullptr), 0);
  STRING t;
  EXPECT_EQ(t.FromClipboard(nullptr), 0);
  EXPECT_EQ(t, s);
  EXPECT_EQ(STRING().ToClipboard(nullptr), 0);  // empties the clipboard
  STRING u("kept");
  EXPECT_EQ(u.FromClipboard(nullptr), 1);
  EXPECT_EQ(u, "kept");
}

}  // namespace
