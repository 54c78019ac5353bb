/*
 * Checks the time and file-search helpers against known values and against real files in a
 * temporary folder. The clock tests replace the time that the platform calls report, by hand-made
 * steps or a fixed date. The file tests write files first and then reach them by names in another
 * case or with backslashes, as Windows code would.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/find.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(Clock, ManualClockStepsAndSleepAdvancesIt) {
  gwtest::ManualClock clock(500);
  EXPECT_EQ(plat::TimeGetTime(), 500u);
  clock.Advance(71);
  EXPECT_EQ(plat::GetTickCount(), 571u);
  plat::SleepMs(29);
  EXPECT_EQ(plat::TimeGetTime(), 600u);
}

TEST(Clock, FixedLocalTime) {
  plat::LocalDateTime t;
  t.year = 2007;
  t.month = 3;
  t.day = 5;
  t.hour = 9;
  t.minute = 7;
  t.second = 2;
  plat::SetFixedLocalTime(&t);
  plat::LocalDateTime now = plat::GetLocalDateTime();
  // Withdrawn before the checks, since the setting is global and would otherwise reach later
  // tests.
  plat::SetFixedLocalTime(nullptr);
  EXPECT_EQ(now.year, 2007);
  EXPECT_EQ(now.minute, 7);
}

TEST(FileTime, RoundTripsThroughUnixTime) {
  FILETIME ft = plat::UnixNsToFileTime(0);
  // A FILETIME is a 64-bit count of 100 ns steps since 1601, split into two halves; Unix time 0
  // lies 116444736000000000 steps in.
  uint64_t v = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  EXPECT_EQ(v, 116444736000000000ull);
  // The value ends in 00 because a FILETIME cannot hold anything finer than 100 ns.
  EXPECT_EQ(plat::FileTimeToUnixNs(plat::UnixNsToFileTime(1234567890123456700LL)), 1234567890123456700LL);
  // Times outside what nanoseconds since 1970 can hold (before 1678, after 2261) stop at the ends.
  FILETIME zero{0, 0}, last{0xFFFFFFFFu, 0xFFFFFFFFu};
  EXPECT_EQ(plat::FileTimeToUnixNs(zero), INT64_MIN);
  EXPECT_EQ(plat::FileTimeToUnixNs(last), INT64_MAX);
  EXPECT_EQ(plat::FileTimeToLocal(zero).year, 1677);
}

TEST(WildcardMatch, WindowsPatterns) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.map", "a.MAP", true}, {"*.map", "a.map.bak", false}, {"*.*", "noext", true},
      {"*.*", "a.b", true},     {"a?c", "ABC", true},          {"a?c", "ac", false},
      {"*", ".", true},         {"tex_*.png", "tex_001.png", true},
  };
  // Case is ignored, "*.*" also takes a name without a dot, and "?" needs exactly one character,
  // so "a?c" does not match "ac".
  for (const auto& c : cases) EXPECT_EQ(plat::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FileSearch, ListsMatchesWithTimesInAFolderResolvedWithoutCase) {
  gwtest::TempDir dir;
  dir.Write("Maps/b.map", "12");
  dir.Write("Maps/A.MAP", "1");
  dir.Write("Maps/c.txt", "");
  plat::FileSearch s("maps\\*.map");
  std::vector<std::string> names;
  plat::FindEntry e;
  while (s.Next(e)) {
    names.push_back(e.name);
    EXPECT_NE(e.lastWrite.dwHighDateTime, 0u);
  }
  // b.map was written first, yet A.MAP must come first: the order is by name.
  EXPECT_EQ(names, (std::vector<std::string>{"A.MAP", "b.map"}));
  plat::FileSearch all("maps\\*");
  int dots = 0;
  while (all.Next(e))
    if (e.name == "." || e.name == "..") ++dots;
  // As on Windows, "*" also lists the folder itself and its parent.
  EXPECT_EQ(dots, 2);
}

TEST(FileTimes, SetThenGetLastWrite) {
  gwtest::TempDir dir;
  dir.Write("f", "x");
  FILETIME when = plat::UnixNsToFileTime(1000000000LL * 1600000000);
  // Set as "F" and read back as "f": both calls must find the same file.
  ASSERT_TRUE(plat::SetFileTimes("F", nullptr, &when, &when));
  FILETIME c, a, w;
  ASSERT_TRUE(plat::GetFileTimes("f", &c, &a, &w));
  EXPECT_EQ(w.dwLowDateTime, when.dwLowDateTime);
  EXPECT_EQ(w.dwHighDateTime, when.dwHighDateTime);
  EXPECT_FALSE(plat::GetFileTimes("missing", &c, &a, &w));
}

}  // namespace
