/*
 * Checks conversion between UTF-8 and code page 1251, and comparison of names without regard to
 * case. Text that the code page cannot hold, or that is not valid UTF-8, must come out as question
 * marks.
 */
#include <gtest/gtest.h>

#include "platform/base/codepage.h"

namespace {

TEST(CodePage1251, ConvertsToAndFromUtf8) {
  // "Привет" in code page 1251
  const std::string cp = "\xCF\xF0\xE8\xE2\xE5\xF2";
  EXPECT_EQ(plat::Cp1251ToUtf8(cp), "Привет");
  EXPECT_EQ(plat::Utf8ToCp1251("Привет"), cp);
  EXPECT_EQ(plat::Cp1251ToUtf8("\xA8\xB8\xB9"), "Ёё№");
  // The literal is split because "\x88b" would be read as one longer hex escape.
  EXPECT_EQ(plat::Utf8ToCp1251("a€b"), "a\x88" "b");
  EXPECT_EQ(plat::Utf8ToCp1251("日"), "?");
  EXPECT_EQ(plat::Utf8ToCp1251("\xC3"), "?");
  // Over-long forms of '/', '.' and the zero byte are not those characters.
  EXPECT_EQ(plat::Utf8ToCp1251("a\xC0\xAF" "b\xE0\x80\xAE" "c\xC0\x80" "d\xF0\x80\x80\xAF"), "a?b?c?d?");
}

TEST(CodePage1251, EveryByteRoundTripsExceptTheUnassignedOne) {
  for (int c = 1; c < 256; ++c) {
    // 0x98 has no character in the code page, so it has nothing to come back from.
    if (c == 0x98) continue;
    std::string s(1, static_cast<char>(c));
    EXPECT_EQ(plat::Utf8ToCp1251(plat::Cp1251ToUtf8(s)), s) << c;
  }
}

TEST(CodePage1251, CaseMappingCoversCyrillic) {
  EXPECT_EQ(plat::LowerCp1251("ABC\xC0\xDF\xA8"), "abc\xE0\xFF\xB8");
  EXPECT_TRUE(plat::EqualsNoCase("Weapon.CFG", "weapon.cfg"));
  EXPECT_TRUE(plat::EqualsNoCase("\xCF\xF0\xE8", "\xEF\xF0\xE8"));
  EXPECT_FALSE(plat::EqualsNoCase("a", "ab"));
  EXPECT_LT(plat::CompareNoCase("abc", "ABD"), 0);
  EXPECT_EQ(plat::Cp1251ToUpper(0xB8), 0xA8);
}

}  // namespace
