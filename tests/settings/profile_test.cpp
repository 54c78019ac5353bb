/*
 * Checks the profile functions of plat, which read and write INI files, against exact strings,
 * return counts and file bytes. The Profile fixture writes the same sample Game.ini into a fresh
 * temporary folder before each test, and the tests look up values, lists and whole sections in it
 * or change it and compare the text on disk. The functions share a cache of parsed files, so
 * several tests rewrite a file between calls to show that the change is noticed. The ProfileRules
 * tests run tables of small files with odd line ends and NUL bytes through the same calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/settings/profile.h"
#include "tests/support/ini_rule_files.h"
#include "tests/support/temp_dir.h"

namespace {

// Nearly every line here stands for one parsing rule, and the two line ends are mixed on purpose.
// Later tests depend on the exact section names, the order of the lines and the blank line before
// [game], so an added line or section changes their expected lists and byte counts.
const char kIni[] =
    "; leading comment\r\n"
    "Stray=before any section\r\n"
    "[Game]\r\n"
    "  Name  =  Big Map  \r\n"
    "Quoted = \"  spaced  \"\n"
    "Single='x'\n"
    "Half=\"abc\n"
    "Number = 12abc\n"
    "Neg=-7\n"
    "Hex=0x1F\n"
    "Plus=+3\n"
    "Padded=\" 42\"\n"
    "Empty=\n"
    "NoEquals\n"
    "  ; Commented=1\n"
    "Dup=first\n"
    "dup=second\n"
    "Text=a=b\n"
    "\xC8\xEC\xFF=\xE8\xEC\xFF\n"  // a Cyrillic key in code page 1251
    "\n"
    "[game]\n"
    "Late=only in the duplicate section\n"
    "[ Spaced Section ] trailing words\n"
    "x=1\n"
    "[Empty]\n";

// SetUp writes the sample anew for each test, so a test may change or delete parts of it freely.
// The name in file_ differs in case from the file on disk, which makes every lookup through it
// also a test of the file name match.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override { dir_.Write("Game.ini", kIni); }

  // The buffer starts out full of 0x7F, so the zero found at buf[n] must have been written by the
  // call. The result is cut by the returned count and not at the first zero, so a wrong count
  // shows up as a wrong string.
  std::string Get(const char* section, const char* key, const char* def, DWORD size = 256) {
    std::string buf(size, '\x7F');
    DWORD n = plat::GetPrivateProfileString(section, key, def, buf.data(), size, file_);
    EXPECT_EQ(buf[n], '\0');
    return buf.substr(0, n);
  }

  gwtest::TempDir dir_;
  std::string file_ = "game.INI";  // found without regard to case
};

// Blanks around the name and the value go first and one pair of quotes after that, which is why
// the blanks inside "  spaced  " survive. A section name is trimmed inside its brackets and
// whatever follows the bracket is ignored. The default is used when the key is not found, not when
// its value is empty, and a null default counts as an empty string.
TEST_F(Profile, StringsFollowTheSystemRules) {
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
  } cases[] = {
      {"Game", "Name", "d", "Big Map"},                 // trimmed at both ends
      {"GAME", "name", "d", "Big Map"},                 // names without regard to case
      {"Game", "Quoted", "d", "  spaced  "},            // one pair of quotes removed
      {"Game", "Single", "d", "x"},
      {"Game", "Half", "d", "\"abc"},                   // an unmatched quote stays
      {"Game", "Number", "d", "12abc"},
      {"Game", "Empty", "d", ""},                       // present, though empty
      {"Game", "NoEquals", "d", "d"},                   // a line without "=" is no key
      {"Game", "; Commented", "d", "d"},
      {"Game", "Dup", "d", "first"},                    // the first key wins
      {"Game", "Text", "d", "a=b"},
      {"Game", "\xE8\xCC\xDF", "d", "\xE8\xEC\xFF"},    // code page 1251 letters
      {"Game", "Late", "d", "d"},                       // a duplicate section is not looked at
      {"Game", "Stray", "d", "d"},                      // lines before the first section
      {"Spaced Section", "x", "d", "1"},
      {"Empty", "x", "def  \t", "def"},                 // the default loses its trailing blanks
      {"Missing", "x", nullptr, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
}

// The default of 99 tells the cases apart. A missing key or an empty value gives 99, while a value
// that is present but has no leading number, such as "Big Map", gives 0. The quotes around " 42"
// are removed and the blank before the number is skipped.
TEST_F(Profile, IntegersAreTheLeadingNumberOfTheValue) {
  struct Case {
    const char* key;
    int expected;
  } cases[] = {
      {"Number", 12}, {"Neg", -7},    {"Hex", 31},       {"Plus", 3},     {"Padded", 42},
      {"Empty", 99},  {"Name", 0},    {"NoEquals", 99},  {"Missing", 99},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::GetPrivateProfileInt("game", c.key, 99, file_), c.expected) << c.key;
  // A file that does not exist behaves like a missing key.
  EXPECT_EQ(plat::GetPrivateProfileInt("Game", "Name", 99, "missing.ini"), 99);
}

TEST_F(Profile, ResultsAreCutToTheBuffer) {
  // The size includes the terminating zero: four bytes hold "Big" and the zero, one byte holds
  // just the zero. A default is cut in the same way, so "default" in three bytes becomes "de".
  EXPECT_EQ(Get("Game", "Name", "", 4), "Big");
  EXPECT_EQ(Get("Game", "Name", "", 1), "");
  EXPECT_EQ(Get("Missing", "Name", "default", 3), "de");
  char one = 'x';
  // With a size of 0 there is no room even for the zero, so the buffer must stay as it was.
  EXPECT_EQ(plat::GetPrivateProfileString("Game", "Name", "", &one, 0, file_), 0u);
  EXPECT_EQ(one, 'x');
}

TEST_F(Profile, KeyAndSectionListsEndInADoubleZero) {
  char buf[64];
  // A null section asks for the section names, a null key for the keys of one section. The count
  // leaves out the final zero, hence n + 1 below: 5 + 5 + 15 + 6 = 31 bytes of names with their
  // zeros, and one more to end the list. The duplicate [game] is listed although lookups pass over
  // it.
  DWORD n = plat::GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, file_);
  EXPECT_EQ(std::string(buf, n + 1), std::string("Game\0game\0Spaced Section\0Empty\0", 32));
  n = plat::GetPrivateProfileString("Spaced section", nullptr, "", buf, sizeof buf, file_);
  EXPECT_EQ(std::string(buf, n + 1), std::string("x\0", 3));
  // Eight bytes take "Game", its zero and the "g" of the next name; the last two are kept for the
  // double zero, so the count is 6.
  n = plat::GetPrivateProfileString(nullptr, nullptr, "", buf, 8, file_);
  EXPECT_EQ(n, 6u) << "a list that does not fit gives size - 2";
  EXPECT_EQ(std::string(buf, 8), std::string("Game\0g\0\0", 8));
  // A first name that fills the buffer up to its last byte: the next one gets no room at all.
  std::fill(std::begin(buf), std::end(buf), '\x7F');
  n = plat::GetPrivateProfileString(nullptr, nullptr, "", buf, 6, file_);
  EXPECT_EQ(n, 4u);
  // One byte more than the size is compared: the 0x7F after it shows that the call stays inside
  // its buffer.
  EXPECT_EQ(std::string(buf, 7), std::string("Game\0\0\x7F", 7));
}

TEST_F(Profile, AListThatFillsTheBufferExactlyCountsAsCutShort) {
  // "x=1", its zero and the list's zero: five bytes.
  struct Case {
    DWORD size;
    DWORD result;
    std::string bytes;
  } cases[] = {
      {6, 4, std::string("x=1\0\0\x7F", 6)},  // one byte spare: the whole list
      {5, 3, std::string("x=1\0\0", 5)},       // exactly full: all there, but size - 2
      {4, 2, std::string("x=\0\0", 4)},        // too small: cut
  };
  // The same list is read with one byte to spare, with an exact fit and with one byte too few. A
  // result of size - 2 therefore does not prove that something is missing, but a caller has to
  // treat it as if it did.
  for (const auto& c : cases) {
    char buf[8];
    std::fill(std::begin(buf), std::end(buf), '\x7F');
    EXPECT_EQ(plat::GetPrivateProfileSection("Spaced Section", buf, c.size, file_), c.result) << c.size;
    // For size 6 the compared bytes include the spare one, which must still hold its 0x7F.
    EXPECT_EQ(std::string(buf, c.bytes.size()), c.bytes) << c.size;
  }
  // The section names: 31 bytes of names and zeros, and the list's zero.
  const std::string names("Game\0game\0Spaced Section\0Empty\0\0", 32);
  char buf[40];
  EXPECT_EQ(plat::GetPrivateProfileString(nullptr, nullptr, "", buf, 33, file_), 31u);
  EXPECT_EQ(std::string(buf, 32), names);
  // The 32 bytes come out the same as with 33; the count alone drops from 31 to 30.
  EXPECT_EQ(plat::GetPrivateProfileString(nullptr, nullptr, "", buf, 32, file_), 30u);
  EXPECT_EQ(std::string(buf, 32), names);
}

TEST_F(Profile, SectionsAreListedLineByLine) {
  char buf[512];
  DWORD n = plat::GetPrivateProfileSection("spaced section", buf, sizeof buf, file_);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(buf, n + 1), std::string("x=1\0", 5));
  n = plat::GetPrivateProfileSection("Game", buf, sizeof buf, file_);
  // Lines come back tidied, not raw: blanks around the name and "=" are gone, so "Number = 12abc"
  // becomes "Number=12abc". Quotes stay, unlike in a single lookup. Comments and blank lines are
  // left out, while lines without "=" and repeated keys are listed.
  const char* expected[] = {"Name=Big Map", "Quoted=\"  spaced  \"", "Single='x'", "Half=\"abc", "Number=12abc",
                            "Neg=-7", "Hex=0x1F", "Plus=+3", "Padded=\" 42\"", "Empty=", "NoEquals", "Dup=first",
                            "dup=second", "Text=a=b", "\xC8\xEC\xFF=\xE8\xEC\xFF"};
  std::string joined;
  for (const char* line : expected) joined += std::string(line) + '\0';
  EXPECT_EQ(n, joined.size());
  std::string lines(buf, n + 1);
  // Each line ends in its own zero, and one more zero, outside the count, ends the list.
  EXPECT_EQ(lines, joined + '\0');
  EXPECT_EQ(lines.find("Commented"), std::string::npos);
  EXPECT_EQ(plat::GetPrivateProfileSection("Empty", buf, sizeof buf, file_), 0u);
  EXPECT_EQ(plat::GetPrivateProfileSection("Missing", buf, sizeof buf, file_), 0u);
  // Ten bytes leave eight for text, so the first line is cut to "Name=Big" and followed by two
  // zeros.
  EXPECT_EQ(plat::GetPrivateProfileSection("Game", buf, 10, file_), 8u);
  EXPECT_EQ(std::string(buf, 10), std::string("Name=Big\0\0", 10));
}

TEST_F(Profile, WritingChangesOnlyWhatItMust) {
  // A value written as its line stands leaves the file alone (not replaced:
  // the same inode).
  struct stat before {}, after {};
  // stat needs the exact spelling of the name, so file_ with its different case cannot be used
  // here.
  ASSERT_EQ(stat((dir_.path() + "/Game.ini").c_str(), &before), 0);
  ASSERT_TRUE(plat::WritePrivateProfileString("Game", "Neg", "-7", file_));
  ASSERT_EQ(stat((dir_.path() + "/Game.ini").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(dir_.Read("Game.ini"), kIni);

  // These changes build on each other, and the text is checked after the last one. A replaced line
  // takes the caller's spelling of the key but keeps its own line end: "Neg=-7\n" becomes
  // "neg=5\n". New lines end in \r\n.
  ASSERT_TRUE(plat::WritePrivateProfileString("GAME", "neg", "5", file_));
  ASSERT_TRUE(plat::WritePrivateProfileString("Game", "New", "added", file_));
  ASSERT_TRUE(plat::WritePrivateProfileString("Fresh", "k", "v", file_));
  // A null value removes the key. Removing a key that is not there, as in the next call, succeeds
  // as well.
  ASSERT_TRUE(plat::WritePrivateProfileString("Game", "Hex", nullptr, file_));
  ASSERT_TRUE(plat::WritePrivateProfileString("game", "Nothing", nullptr, file_));
  EXPECT_EQ(plat::GetPrivateProfileInt("Game", "Neg", 0, file_), 5) << "the cache sees the new file";
  std::string text = dir_.Read("Game.ini");
  EXPECT_EQ(text.find("neg=5\nHex"), std::string::npos);
  EXPECT_NE(text.find("Plus=+3\n"), std::string::npos);
  EXPECT_NE(text.find("Number = 12abc\nneg=5\nPlus"), std::string::npos) << "the key's line replaced, Hex removed";
  // The new key goes before the blank line that separates the sections, not after it.
  EXPECT_NE(text.find("\xC8\xEC\xFF=\xE8\xEC\xFF\nNew=added\r\n\n[game]"), std::string::npos)
      << "a new key follows the section's last line";
  EXPECT_NE(text.find("  ; Commented=1\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("[Empty]\n[Fresh]\r\nk=v\r\n"));

  // A null key removes the whole section with its comments and blank lines. Names match without
  // regard to case, so "game" hits [Game], which comes first, and the later [game] stays.
  ASSERT_TRUE(plat::WritePrivateProfileString("game", nullptr, nullptr, file_));
  text = dir_.Read("Game.ini");
  EXPECT_EQ(text.find("[Game]"), std::string::npos);
  EXPECT_NE(text.find("Stray=before any section\r\n[game]\nLate"), std::string::npos)
      << "only the first section of the name goes";
}

TEST_F(Profile, WritingCreatesTheFileAndEndsAnUnfinishedLastLine) {
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "k", "v", "new.ini"));
  EXPECT_EQ(dir_.Read("new.ini"), "[S]\r\nk=v\r\n");
  // The last line has no line end, so one must be added before the new key; otherwise the file
  // would read "k=vk2=w".
  dir_.Write("open.ini", "[S]\nk=v");
  ASSERT_TRUE(plat::WritePrivateProfileString("S", "k2", "w", "open.ini"));
  ASSERT_TRUE(plat::WritePrivateProfileString("T", "a", "b", "open.ini"));
  EXPECT_EQ(dir_.Read("open.ini"), "[S]\nk=v\r\nk2=w\r\n[T]\r\na=b\r\n");
  // A null section is refused for a write, although a read takes it as a request for the section
  // names.
  EXPECT_FALSE(plat::WritePrivateProfileString(nullptr, "k", "v", "new.ini"));
  EXPECT_FALSE(plat::WritePrivateProfileString("S", "k", "v", "no\\such\\folder.ini"));
}

TEST_F(Profile, AFileChangedOnDiskIsReadAgain) {
  // This first lookup loads the old text, so the second one would still give "Big Map" if the
  // loaded copy were used without a check of the file.
  EXPECT_EQ(Get("Game", "Name", ""), "Big Map");
  dir_.Write("Game.ini", "[Game]\nName=Small map, longer file\n");
  EXPECT_EQ(Get("Game", "Name", ""), "Small map, longer file");
}

// A file is read and parsed once and looked up by its names after: read
// again only when it changed; among many sections and keys the first of a
// name still wins, without regard to case.
TEST_F(Profile, AFileIsReadOnceUntilItChangesAndLookedUpByName) {
  std::string many = "[A]\r\n";
  for (int i = 0; i < 20000; ++i) many += "key" + std::to_string(i) + "=v" + std::to_string(i) + "\r\n";
  // KEY7 repeats key7 from far above, and [B] repeats [b]. The values differ, so the checks below
  // can tell which of the two was found.
  many += "KEY7=later\r\n[b]\r\nx=first b\r\n[B]\r\nx=second b\r\ny=only in the second\r\n";
  dir_.Write("many.ini", many);
  char buf[64];
  // The counter runs for the whole process, so the test compares differences and not totals.
  const uint64_t before = plat::ProfileBytesRead();
  EXPECT_EQ(plat::GetPrivateProfileString("a", "Key19999", "", buf, sizeof buf, "many.ini"), 6u);
  EXPECT_STREQ(buf, "v19999");
  // The first lookup costs exactly one read of the whole file, although the key it wants is near
  // the end.
  EXPECT_EQ(plat::ProfileBytesRead() - before, many.size());
  // Lookups that find nothing must not lead to another read either.
  for (int i = 0; i < 100; ++i) plat::GetPrivateProfileString("A", "missing", "d", buf, sizeof buf, "many.ini");
  EXPECT_STREQ(buf, "d");
  EXPECT_EQ(plat::GetPrivateProfileString("A", "key7", "", buf, sizeof buf, "many.ini"), 2u);
  EXPECT_STREQ(buf, "v7");
  EXPECT_EQ(plat::GetPrivateProfileString("B", "X", "", buf, sizeof buf, "many.ini"), 7u);
  EXPECT_STREQ(buf, "first b");
  // The key y exists in the second [B] alone, so the default "-" with its length of 1 comes back.
  EXPECT_EQ(plat::GetPrivateProfileString("B", "y", "-", buf, sizeof buf, "many.ini"), 1u);
  EXPECT_EQ(plat::ProfileBytesRead() - before, many.size()) << "read once";
  const std::string changed = "[A]\nkey7=changed\n";
  dir_.Write("many.ini", changed);
  EXPECT_EQ(plat::GetPrivateProfileString("A", "key7", "", buf, sizeof buf, "many.ini"), 7u);
  // The counter grows by the size of the new, short text: one further read of the file and no
  // more.
  EXPECT_EQ(plat::ProfileBytesRead() - before, many.size() + changed.size()) << "read again once changed";
}

// Profile files are the data tree's: a link out of it, a device and a FIFO
// read as missing files, and no write copies the outside file's lines into
// the tree. A file the user names is read wherever it lies.
TEST_F(Profile, FilesThatLeadOutsideTheDataTreeAreNotRead) {
  // The function tries each way of reading and returns true if one of them finds something. The
  // defaults are empty or 0 while the sample holds a name and -7, so a result other than 0 means
  // that the file was read.
  gwtest::ExpectRefusesFilesOutsideTheTree(".ini", kIni, [](const std::string& name) {
    char buf[256];
    return plat::GetPrivateProfileString("Game", "Name", "", buf, sizeof buf, name) != 0 ||
           plat::GetPrivateProfileString("Game", nullptr, "", buf, sizeof buf, name) != 0 ||
           plat::GetPrivateProfileSection("Game", buf, sizeof buf, name) != 0 ||
           plat::GetPrivateProfileInt("Game", "Neg", 0, name) != 0;
  });
  gwtest::OutsideLink named("named.ini", kIni);
  EXPECT_FALSE(plat::WritePrivateProfileString("New", "k", "v", "named.ini"));
  EXPECT_EQ(plat::GetPrivateProfileInt("Game", "Neg", 0, "named.ini", plat::ProfileFile::User), -7);
  // The call before this one has read the same file as a user file. The stricter default must
  // still refuse it, so a file loaded in one mode must not answer for the other.
  EXPECT_EQ(plat::GetPrivateProfileInt("Game", "Neg", 0, "named.ini"), 0);
}

TEST(ProfileRules, LineEndsNulBytesAndLinesWithoutEquals) {
  gwtest::TempDir dir;
  // Each entry overwrites the same rules.ini, so these checks also need the cache to notice every
  // new text.
  for (const auto& f : gwtest::IniRuleFiles()) {
    SCOPED_TRACE(f.what);
    dir.Write("rules.ini", f.bytes);
    char buf[256];
    DWORD n = plat::GetPrivateProfileString(f.section, f.key, "-", buf, sizeof buf, "rules.ini");
    // The expected strings are compared by count because the lists further down contain zeros.
    EXPECT_EQ(std::string(buf, n), f.value);
    // "-" is the default passed above, so here it marks a key that must not be found. The integer
    // lookup has to agree and return its own default.
    if (std::string(f.value) == "-") {
      EXPECT_EQ(plat::GetPrivateProfileInt(f.section, f.key, -5, "rules.ini"), -5);
    }
    n = plat::GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, "rules.ini");
    EXPECT_EQ(std::string(buf, n), f.sectionNames);
    n = plat::GetPrivateProfileString(f.section, nullptr, "", buf, sizeof buf, "rules.ini");
    EXPECT_EQ(std::string(buf, n), f.keys);
    n = plat::GetPrivateProfileSection(f.section, buf, sizeof buf, "rules.ini");
    EXPECT_EQ(std::string(buf, n), f.lines);
  }
}

TEST(ProfileRules, WritesKeepTheFilesLineEndsAndNulBytesLast) {
  // Lengths are given explicitly wherever a text contains a NUL, since a plain literal would end
  // there; a changed text needs its length counted again. A NUL stays behind the inserted lines:
  // in "[S]\r\nk=v\0" the line k=v first gets its \r\n, then n=1 follows, and the NUL comes last,
  // 16 bytes in all. In files of CRs a replaced line keeps its CR, but an added one ends in \r\n.
  struct Case {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  } cases[] = {
      {"a key before a NUL after the last line", std::string("[S]\r\nk=v\r\n\0", 11), "S", "n", "1",
       std::string("[S]\r\nk=v\r\nn=1\r\n\0", 16)},
      {"a key before a NUL ending the last line", std::string("[S]\r\nk=v\0", 9), "S", "n", "1",
       std::string("[S]\r\nk=v\r\nn=1\r\n\0", 16)},
      {"a key before a NUL ending a line inside", std::string("[S]\r\nk=v\0\r\n[T]\r\n", 16), "S", "n", "1",
       std::string("[S]\r\nk=v\r\nn=1\r\n\0\r\n[T]\r\n", 23)},
      {"a section before the NULs ending the file", std::string("[S]\r\nk=v\r\n\0\0", 12), "T", "a", "b",
       std::string("[S]\r\nk=v\r\n[T]\r\na=b\r\n\0\0", 22)},
      {"a key into an empty section ending in a NUL", std::string("[S]\0", 4), "S", "k", "v",
       std::string("[S]\r\nk=v\r\n\0", 11)},
      {"the last section removed, the NUL kept", std::string("[R]\r\nq=1\r\n[S]\r\nk=v\r\n\0", 21), "S",
       nullptr, nullptr, std::string("[R]\r\nq=1\r\n\0", 11)},
      {"a key replaced in a file of CRs", "[S]\rk=v\rj=w\r", "S", "k", "2", "[S]\rk=2\rj=w\r"},
      {"a key added to a file of CRs", "[S]\rk=v\r[T]\r", "S", "n", "1", "[S]\rk=v\rn=1\r\n[T]\r"},
      {"a key removed from a file of CRs", "[S]\rk=v\rj=w\r", "S", "k", nullptr, "[S]\rj=w\r"},
      {"a line without = is not replaced", "[S]\nplain\n", "S", "plain", "1", "[S]\nplain\nplain=1\r\n"},
      {"a line without = is not removed", "[S]\nplain\n", "S", "plain", nullptr, "[S]\nplain\n"},
  };
  gwtest::TempDir dir;
  for (const auto& c : cases) {
    dir.Write("w.ini", c.before);
    ASSERT_TRUE(plat::WritePrivateProfileString(c.section, c.key, c.value, "w.ini")) << c.what;
    EXPECT_EQ(dir.Read("w.ini"), c.after) << c.what;
  }
}

}  // namespace
