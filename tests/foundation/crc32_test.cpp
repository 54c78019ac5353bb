/*
 * Checks a checksum that starts at zero, first over raw bytes and then over list files. A list
 * names data files line by line and closes with the expected number. CheckList returns false when
 * the running value equals that number, and true when it differs or cannot be judged. The fixture
 * puts small files in a temporary folder and opens a log, because missing and refused names are
 * reported there.
 */
#include "engine/foundation/crc32.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/error_log.h"
#include "tests/support/temp_dir.h"

namespace {

uint32_t Crc(const std::string& bytes) { return CRC32(bytes.data(), static_cast<int>(bytes.size())).GetValue(); }

TEST(Crc32, WorkedExamplesWithoutInversion) {
  EXPECT_EQ(Crc("abc"), 0xCA6598D0u);
  EXPECT_EQ(Crc("123456789"), 0x2DFD2D88u);
  EXPECT_EQ(Crc(""), 0u);
  EXPECT_EQ(Crc32Table[1], 0x77073096u);
  EXPECT_EQ(Crc32Table[255], 0x2D02EF8Du);
  CRC32 running;
  running.Update("a", 1);
  EXPECT_EQ(running.Update("bc", 2), 0xCA6598D0u);
  // A null pointer leaves the value alone, even with a length of 5.
  EXPECT_EQ(running.Update(nullptr, 5), 0xCA6598D0u);
}

class CheckList : public ::testing::Test {
 protected:
  void SetUp() override {
    log = new MYERROR(1);
    ErrorLog = log;
    dir.Write("a.txt", "abc");
    dir.Write("Maps/b.map", "123456789");
    dir.Write("Maps/s.lgc", "script");
  }
  void TearDown() override {
    // The global is cleared before the delete so that it never points at a dead log.
    ErrorLog = nullptr;
    delete log;
  }
  // The order counts: a.txt ("abc") comes before b.map, as in the lists below.
  uint32_t Expected() {
    CRC32 c;
    c.Update("abc", 3);
    c.Update("123456789", 9);
    return c.GetValue();
  }
  gwtest::TempDir dir;
  MYERROR* log = nullptr;
};

TEST_F(CheckList, AddsTheNamedFilesAndComparesWithTheNumber) {
  // Trailing blanks and CR LF are dropped, and the bare name b.map is found in Maps.
  dir.Write("Maps/check_list.lst", "a.txt\r\nb.map  \r\n" + std::to_string(Expected()) + "\r\n");
  CRC32 c;
  EXPECT_FALSE(c.CheckList("maps\\check_list.lst"));
  EXPECT_EQ(c.GetValue(), Expected());

  dir.Write("wrong.lst", "a.txt\nb.map\n12345\n");
  CRC32 d;
  EXPECT_TRUE(d.CheckList("wrong.lst"));
}

TEST_F(CheckList, NumbersInHexOrAboveTheSignedRange) {
  dir.Write("hex.lst", "a.txt\n0xCA6598D0\n");
  // 3395655888 is 0xCA6598D0, above the signed limit of 2147483647.
  dir.Write("dec.lst", "a.txt\n3395655888\n");
  CRC32 h, d;
  EXPECT_FALSE(h.CheckList("hex.lst"));
  EXPECT_FALSE(d.CheckList("dec.lst"));
}

TEST_F(CheckList, WhatCannotBeJudgedDiffers) {
  CRC32 c;
  EXPECT_TRUE(c.CheckList("missing.lst"));
  dir.Write("names.lst", "a.txt\nb.map\n");
  EXPECT_TRUE(c.CheckList("names.lst"));
  EXPECT_EQ(c.GetValue(), Expected());  // the files were still added
}

TEST_F(CheckList, TheNumberLineEndsTheList) {
  // The b.map after the number is not added, so the value stays that of "abc".
  dir.Write("early.lst", "a.txt\n3395655888\nb.map\n");
  CRC32 c;
  EXPECT_FALSE(c.CheckList("early.lst"));
  EXPECT_EQ(c.GetValue(), 0xCA6598D0u);
}

TEST_F(CheckList, ContinuesTheRunningValue) {
  // The number covers both files; the "abc" added beforehand stands for the first.
  dir.Write("b.lst", "b.map\n" + std::to_string(Expected()) + "\n");
  CRC32 c;
  c.Update("abc", 3);
  EXPECT_FALSE(c.CheckList("b.lst"));
}

TEST_F(CheckList, OtherLinesAndMissingFilesAddNothing) {
  // The lone "-" must not pass for a number, which would end the list early.
  dir.Write("odd.lst", "\nwords\nnothing.txt\na.txt\n-\n3395655888\n");
  CRC32 c;
  EXPECT_FALSE(c.CheckList("odd.lst"));
  std::string text = dir.Read(LogFileName.c_str());
  EXPECT_NE(text.find("FFileMapping(nothing.txt):Can't CreateFile"), std::string::npos);
}

TEST_F(CheckList, NamesOutsideTheDataTreeAreRefused) {
  // Nothing is added, so the value stays 0 and matches the closing 0.
  dir.Write("out.lst", "../outside.txt\n/etc/hostname.txt\n0\n");
  CRC32 c;
  EXPECT_FALSE(c.CheckList("out.lst"));
  EXPECT_EQ(c.GetValue(), 0u);
  std::string text = dir.Read(LogFileName.c_str());
  EXPECT_NE(text.find("!!!CRC32 'out.lst': 0x0 Invalid ../outside.txt"), std::string::npos) << text;
  EXPECT_NE(text.find("Invalid /etc/hostname.txt"), std::string::npos);
}

TEST_F(CheckList, LinksThatLeadOutsideTheTreeAreNotRead) {
  gwtest::OutsideLink link("Maps/secret.map", "outside");
  dir.Write("links.lst", "secret.map\na.txt\n0\n");
  CRC32 c;
  EXPECT_TRUE(c.CheckList("links.lst"));
  EXPECT_EQ(c.GetValue(), 0xCA6598D0u);  // a.txt only
  EXPECT_TRUE(link.Refused());
  EXPECT_NE(dir.Read(LogFileName.c_str()).find("FFileMapping(maps\\secret.map):Can't CreateFile"), std::string::npos);
}

// The list itself is a file of the data tree: one that a link takes outside,
// a device or a FIFO counts as no list at all.
TEST_F(CheckList, TheListIsReadOnlyFromARegularFileOfTheTree) {
  // The callback returns true if the list had any effect; an unread list gives true from CheckList
  // and a value of 0.
  gwtest::ExpectRefusesFilesOutsideTheTree(".lst", "a.txt\n1\n", [](const std::string& name) {
    CRC32 c;
    return !c.CheckList(name.c_str()) || c.GetValue() != 0;
  });
}

TEST_F(CheckList, AddFileMapsTheWholeFile) {
  CRC32 c;
  // The file was written as a.txt, so the name is matched without regard to case.
  c.AddFile("A.TXT");
  EXPECT_EQ(c.GetValue(), 0xCA6598D0u);
  c.AddFile("missing.bin");
  EXPECT_EQ(c.GetValue(), 0xCA6598D0u);
  c.AddFile("maps\\s.lgc");
  EXPECT_EQ(c.GetValue(), [] {
    CRC32 r;
    r.Update("abc", 3);
    return r.Update("script", 6);
  }());
}

}  // namespace
