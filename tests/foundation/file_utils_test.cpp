/*
 * Checks the file helpers against real files in a temporary directory, which is also the current
 * directory, so relative names reach it. The fixture tests write files under one spelling and
 * mostly ask for them in another letter case or with backslashes. Failure shows in the return
 * value, which is null, 0, 1 or -1 depending on the helper. The mapping and progress tests also
 * change global pointers and reset them before they end.
 */
#include "engine/foundation/file_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/foundation/error_log.h"
#include "platform/base/clock.h"
#include "tests/support/temp_dir.h"

namespace {

class FileUtils : public ::testing::Test {
 protected:
  gwtest::TempDir dir;
};

TEST_F(FileUtils, OpenAndExistWithoutRegardToCase) {
  dir.Write("weapon.cfg", "w");
  dir.Write("Text/mission.txt", "m");
  EXPECT_EQ(FOpen(STRING(""), "rb"), nullptr);
  EXPECT_FALSE(FileExists(STRING("")));
  FILE* f = FOpen("Weapon.cfg", "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  f = FOpen("text\\mission.txt", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'm');
  std::fclose(f);
  EXPECT_TRUE(FileExists("TEXT\\MISSION.TXT"));
  EXPECT_FALSE(FileExists("text"));  // a folder is not a file
  EXPECT_FALSE(FileExists("nothing.txt"));
  EXPECT_EQ(FileLength("text\\mission.txt"), 1);
  // A missing file gives 0, the length an empty file has, so this result alone cannot prove that a
  // file exists.
  EXPECT_EQ(FileLength("nothing.txt"), 0);
}

// FileExists answers for the data file a read would open: a FIFO neither
// blocks it nor counts, nor do a device and a link out of the data tree.
TEST_F(FileUtils, FilesThatCannotBeReadFromTheDataTreeDoNotExist) {
  gwtest::ExpectRefusesFilesOutsideTheTree(".cfg", "w", [](const std::string& name) {
    return FileExists(name.c_str());
  });
}

TEST_F(FileUtils, RenameReplacesAndRemoveReports) {
  dir.Write("a.txt", "new");
  dir.Write("b.txt", "old");
  EXPECT_EQ(RenameFile("a.txt", "b.txt"), 0);
  EXPECT_EQ(dir.Read("b.txt"), "new");
  EXPECT_FALSE(dir.Exists("a.txt"));
  // The first rename used up a.txt, so this one has no source. Failure is 1 here but -1 from
  // RemoveFile.
  EXPECT_EQ(RenameFile("a.txt", "c.txt"), 1);
  EXPECT_EQ(RemoveFile("B.TXT"), 0);
  EXPECT_EQ(RemoveFile("b.txt"), -1);
  EXPECT_EQ(GetCurrentDir(), dir.path().c_str());
}

TEST_F(FileUtils, SearchYieldsEveryNameThenCloses) {
  dir.Write("maps/One.map", "1");
  dir.Write("maps/two.MAP", "2");
  dir.Write("maps/three.txt", "3");
  FindHandle h;
  FILETIME t;
  std::set<std::string> names;
  for (STRING n = FindFirstName(h, "MAPS\\*.map", &t); !n.IsEmpty(); n = FindNextName(h, &t)) {
    names.insert(n.c_str());
    // The high half counts steps of 2^32 * 100 ns, about 429 seconds, from 1601, so a present-day
    // time cannot leave it at zero.
    EXPECT_NE(t.dwHighDateTime, 0u);
  }
  EXPECT_EQ(names, (std::set<std::string>{"One.map", "two.MAP"}));
  EXPECT_FALSE(h.IsValid());
  EXPECT_TRUE(FindNextName(h, nullptr).IsEmpty());

  names.clear();
  for (STRING n = FindFirstName(h, "maps\\*.*", nullptr); !n.IsEmpty(); n = FindNextName(h, nullptr))
    names.insert(n.c_str());
  // Three files plus the two dot entries.
  EXPECT_EQ(names.size(), 5u);
  EXPECT_TRUE(names.count(".") && names.count(".."));

  EXPECT_TRUE(FindFirstName(h, "maps\\*.xyz", nullptr).IsEmpty());
  EXPECT_FALSE(h.IsValid());

  // A search abandoned early releases what it holds with its handle.
  FindHandle early;
  EXPECT_FALSE(FindFirstName(early, "maps\\*", nullptr).IsEmpty());
  EXPECT_TRUE(early.IsValid());
  FindHandle moved(std::move(early));
  EXPECT_TRUE(moved.IsValid());
}

TEST_F(FileUtils, FileTimes) {
  dir.Write("f.txt", "x");
  // Widened to 64 bits before the multiplication, since the product, about 1.17e18, would overflow
  // a 32-bit int.
  FILETIME when = plat::UnixNsToFileTime(int64_t{1173107045} * 1000000000);
  EXPECT_EQ(SetFileTimes("F.TXT", nullptr, &when, &when), 0);
  FILETIME c, a, w;
  EXPECT_EQ(GetFileTimes("f.txt", &c, &a, &w), 0);
  EXPECT_EQ(w.dwLowDateTime, when.dwLowDateTime);
  EXPECT_EQ(w.dwHighDateTime, when.dwHighDateTime);
  // The low half, a span of about 429 seconds, is left unchecked for the access time.
  EXPECT_EQ(a.dwHighDateTime, when.dwHighDateTime);
  EXPECT_EQ(GetFileTimes("missing.txt", &c, &a, &w), 1);
  EXPECT_EQ(SetFileTimes("missing.txt", nullptr, &when, &when), 1);
}

TEST_F(FileUtils, MappingAndItsLoggedFailures) {
  MYERROR log(1);
  ErrorLog = &log;
  dir.Write("Data.bin", "mapped bytes");
  dir.Write("empty.bin", "");
  const void* view = FFileMapping("data.bin");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::memcmp(view, "mapped bytes", 12), 0);
  EXPECT_EQ(FileLength("data.bin"), 12);
  UnmapFile(view);
  EXPECT_EQ(FFileMapping("missing.bin"), nullptr);
  EXPECT_EQ(FFileMapping("empty.bin"), nullptr);
  // Cleared while log is still alive, as the global would otherwise point at a destroyed local.
  ErrorLog = nullptr;
  EXPECT_EQ(FFileMapping("missing.bin"), nullptr);  // nothing to log to
  std::string text = dir.Read(LogFileName.c_str());
  EXPECT_NE(text.find("!!!ERROR!!! FFileMapping(missing.bin):Can't CreateFile 2\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("!!!ERROR!!! FFileMapping(empty.bin):Can't CreateFileMapping "), std::string::npos) << text;
}

// RecordProgress has no object to write to, so it adds into a global. Of the three calls only the
// second counts: the first reaches NoLoadProgress and the last adds 0.
int g_progress = 0;
void RecordProgress(int v) { g_progress += v; }

TEST(LoadProgress, StartsAsDoingNothingAndCanBePointedElsewhere) {
  EXPECT_EQ(LoadProgressHook, &NoLoadProgress);
  LoadProgressHook(10);
  LoadProgressHook = RecordProgress;
  LoadProgressHook(10);
  LoadProgressHook(0);
  // The hook is global, and the first check above relies on finding the default in it.
  LoadProgressHook = NoLoadProgress;
  EXPECT_EQ(g_progress, 10);
}

}  // namespace
