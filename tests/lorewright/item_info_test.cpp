// Sections of text lines and the table that saves them by name hash.
#include <string>

#include "lorewright/iniparser/item_info.h"
#include "lorewright/utils/hash.h"
#include "tests/lorewright/support/lw_test.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace lw;

// These tests cover the list of lines in one section and the table that keeps such sections by
// name. Add makes a section and makes it the current one, and AddLine writes to the current
// section, so Add has to come first. The table orders its sections by name hash, which decides
// both the lookup and the order in which Save writes them. Misuse shows up as reports, which the
// tests count.
class ItemInfo : public lwtest::LwTest {};

TEST_F(ItemInfo, LinesAreCopiedAndCloseWithANullEntry) {
  qItemInfo info;
  EXPECT_EQ(info.GetData(), nullptr);
  std::string line = "line";
  // Each string passed is a temporary that is gone after its statement, so the reads below work
  // only because the text is copied.
  for (int i = 0; i < 9; ++i) info.AddString((line + std::to_string(i)).c_str());
  // The null is not counted as a line: GetCount stays 9 and data[9] is the closing null.
  info.AddString(nullptr);
  line = "changed";
  const char* const* data = info.GetData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(info.GetCount(), 9);
  EXPECT_STREQ(data[0], "line0");
  EXPECT_STREQ(data[8], "line8");
  EXPECT_EQ(data[9], nullptr);
  info.Clear();
  EXPECT_EQ(info.GetCount(), 0);
  EXPECT_EQ(info.GetData(), nullptr);
}

TEST_F(ItemInfo, TableKeepsSectionsInHashOrderAndFindsThemByName) {
  qItemInfoTable t;
  // Added in an order that is neither the hash order nor the alphabetical one.
  const char* names[] = {"2_1_0", "Pistol", "a", "Medkit"};
  for (const char* n : names) {
    t.Add(n);
    // The line must reach the section just added, even when hash order places that section before
    // others.
    t.AddLine((std::string("text of ") + n).c_str());
  }
  ASSERT_EQ(t.GetCount(), 4);
  for (int i = 1; i < t.GetCount(); ++i)
    EXPECT_LT(HashString(t.GetAt(i - 1)->GetName()), HashString(t.GetAt(i)->GetName()));
  EXPECT_STREQ(t.GetFirstLine("Pistol"), "text of Pistol");
  EXPECT_EQ(t.GetLineCount("Medkit"), 1);
  EXPECT_EQ(t.GetLineCount("none"), 0);
  EXPECT_EQ(t.GetLines("none"), nullptr);
  // Removing an unknown name changes nothing and raises no report.
  t.Remove("none");
  EXPECT_EQ(t.GetCount(), 4);
  t.Remove("a");
  EXPECT_EQ(t.GetCount(), 3);
  EXPECT_EQ(t.GetLines("a"), nullptr);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ItemInfo, FirstLineSkipsAMarkupLine) {
  qItemInfoTable t;
  t.Add("x");
  t.AddLine("<Font=07/>");
  t.AddLine("Title");
  t.Add("empty");
  EXPECT_STREQ(t.GetFirstLine("x"), "Title");
  // An empty section and a missing one both give null, so a caller cannot tell them apart by this.
  EXPECT_EQ(t.GetFirstLine("empty"), nullptr);
  EXPECT_EQ(t.GetFirstLine("missing"), nullptr);
}

TEST_F(ItemInfo, SameHashNamesAreBothKeptAndReported) {
  qItemInfoTable t;
  t.Add("ab");
  t.AddLine("first");
  // The codes agree with a step of 16 per letter: 97 * 16 + 98 and 98 * 16 + 82 are both 1650.
  t.Add("bR");  // the same hash, 1650
  t.AddLine("second");
  EXPECT_EQ(t.GetCount(), 2);
  // The clash is reported but the section is still added, so a lookup has to compare names as well
  // as hashes.
  EXPECT_EQ(CountReports("this->FindItemBinarySearch( id, false ) == -1"), 1);
  EXPECT_EQ(t.GetLineCount("ab"), 1);
  // Each name finds its own section, and taking one out keeps the other.
  EXPECT_STREQ(t.GetFirstLine("ab"), "first");
  EXPECT_STREQ(t.GetFirstLine("bR"), "second");
  t.Remove("bR");
  EXPECT_EQ(t.GetCount(), 1);
  EXPECT_STREQ(t.GetFirstLine("ab"), "first");
  EXPECT_EQ(t.GetLines("bR"), nullptr);
  // The new section starts empty: its first line is "again", not the "second" of the removed one.
  t.Add("bR");
  t.AddLine("again");
  t.Remove("ab");
  EXPECT_STREQ(t.GetFirstLine("bR"), "again");
  EXPECT_EQ(t.GetLines("ab"), nullptr);
}

TEST_F(ItemInfo, AddLineWithoutACurrentSectionIsReportedAndIgnored) {
  qItemInfoTable t;
  t.AddLine("lost");
  EXPECT_EQ(CountReports("m_iCurInfoPos >= 0"), 1);
  t.Add("a");
  t.Remove("a");
  t.AddLine("lost too");  // the current position no longer names a section
  EXPECT_EQ(CountReports("m_iCurInfoPos >= 0"), 2);
  t.RemoveAt(0);
  EXPECT_EQ(CountReports("_iPos >= 0 && _iPos < m_ItemsNum"), 1);
}

TEST_F(ItemInfo, SaveWritesSectionsInHashOrderWithCrLfAndKeepsTheOldFileAsBak) {
  gwtest::TempDir dir;
  dir.Write("mission.txt", "old text\r\n");
  qItemInfoTable t;
  t.Add("Pistol");
  t.AddLine("A pistol.");
  t.AddLine("Second line");
  t.Add("a");
  t.AddLine("Letter a");
  t.Add("empty");
  // The name is relative and dir finds the result, so the temporary folder has to be the working
  // folder.
  ASSERT_TRUE(t.Save("mission.txt"));
  // "a" (97) sorts before "Pistol" (91269980); the empty section is left out.
  EXPECT_EQ(dir.Read("mission.txt"), "<a>\r\nLetter a\r\n<Pistol>\r\nA pistol.\r\nSecond line\r\n");
  EXPECT_EQ(dir.Read("mission.txt.bak"), "old text\r\n");
  EXPECT_FALSE(t.Save(nullptr));
  EXPECT_EQ(CountReports("_sFileName"), 1);
}

TEST_F(ItemInfo, ATableWithOnlyEmptySectionsWritesAnEmptyFile) {
  gwtest::TempDir dir;
  dir.Write("t.txt", "previous");
  qItemInfoTable t;
  t.Add("nothing");
  // Having nothing to write still counts as success, and the old content moves to the .bak file.
  ASSERT_TRUE(t.Save("t.txt"));
  EXPECT_EQ(dir.Read("t.txt"), "");
  EXPECT_EQ(dir.Read("t.txt.bak"), "previous");
}

TEST_F(ItemInfo, AFailedSaveLeavesTheOldFileAndSaysSo) {
  gwtest::TempDir dir;
  qItemInfoTable t;
  t.Add("a");
  t.AddLine("x");
  // Missing folders are not created; the false result is what tells the caller.
  EXPECT_FALSE(t.Save("no/such/folder/mission.txt"));
  EXPECT_FALSE(dir.Exists("no"));
}

}  // namespace
