#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <vector>

#include "platform/base/find.h"
#include "platform/base/mapping.h"
#include "platform/base/paths.h"
#include "platform/win/winlog.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(ResolvePath, MatchesEachComponentWithoutRegardToCase) {
  gwtest::TempDir dir;
  dir.Write("weapon.cfg", "w");
  dir.Write("Text/mission.txt", "m");
  EXPECT_EQ(plat::ResolvePath("Weapon.cfg"), "weapon.cfg");
  EXPECT_EQ(plat::ResolvePath("text\\mission.txt"), "Text/mission.txt");
  EXPECT_EQ(plat::ResolvePath("TEXT\\MISSION.TXT"), "Text/mission.txt");
  FILE* f = plat::OpenFile("WEAPON.CFG", "rt");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 'w');
  std::fclose(f);
}

TEST(ResolvePath, NewNamesKeepTheirSpellingUnderAnExistingFolder) {
  gwtest::TempDir dir;
  dir.Write("Maps/old.map", "");
  EXPECT_EQ(plat::ResolvePath("maps\\New.map"), "Maps/New.map");
  EXPECT_EQ(plat::ResolvePath("missing\\Sub\\x.txt"), "missing/Sub/x.txt");
}

TEST(ResolvePath, ExactMatchWinsOverACaseInsensitiveOne) {
  gwtest::TempDir dir;
  dir.Write("a.txt", "lower");
  dir.Write("A.txt", "upper");
  EXPECT_EQ(plat::ResolvePath("A.txt"), "A.txt");
  EXPECT_EQ(plat::ResolvePath("a.txt"), "a.txt");
}

TEST(IsContainedPath, RefusesAbsolutePathsAndParentSteps) {
  struct Case {
    const char* path;
    bool contained;
  } cases[] = {
      {"maps\\a.map", true}, {"a/b/c", true},         {"..\\x", false},   {"a\\..\\..\\x", false},
      {"/etc/passwd", false}, {"\\windows", false},   {"c:\\x", false},   {"a..b", true},
      {"", true},            {"x/..", false},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::IsContainedPath(c.path), c.contained) << c.path;
}

TEST(OpenFile, EmptyNameAndFoldersAreNotOpened) {
  gwtest::TempDir dir;
  dir.Write("sub/x", "");
  EXPECT_EQ(plat::OpenFile("", "rb"), nullptr);
  EXPECT_EQ(plat::OpenFile("sub", "rb"), nullptr);
  EXPECT_FALSE(plat::FileExists("sub"));
  EXPECT_TRUE(plat::FileExists("SUB\\X"));
}

// Only regular files are read whole: a link to a device or a FIFO is refused
// with a logged line instead of reading without end or waiting for a writer.
TEST(ReadWholeFile, ReadsRegularFilesAndRefusesDevicesAndFifos) {
  gwtest::TempDir dir;
  dir.Write("Data/a.txt", std::string("ab\0cd", 5));
  const bool device = gwtest::MakeDevice("zero.txt", gwtest::Device::Zero);
  ASSERT_EQ(mkfifo("pipe.txt", 0600), 0);
  std::vector<std::string> lines;
  plat::WinLogSink old = plat::SetWinLogSink([&](std::string_view line) { lines.emplace_back(line); });
  std::string bytes = "old";
  EXPECT_TRUE(plat::ReadWholeFile("data\\A.TXT", bytes));
  EXPECT_EQ(bytes, std::string("ab\0cd", 5));
  EXPECT_FALSE(plat::ReadWholeFile("zero.txt", bytes));
  EXPECT_FALSE(plat::ReadWholeFile("pipe.txt", bytes));
  EXPECT_FALSE(plat::ReadWholeFile("data", bytes));
  EXPECT_FALSE(plat::ReadWholeFile("missing.txt", bytes));
  plat::SetWinLogSink(old);
  ASSERT_EQ(lines.size(), device ? 2u : 1u);
  if (device) {
    EXPECT_NE(lines[0].find("zero.txt: not a regular file"), std::string::npos) << lines[0];
  }
  EXPECT_NE(lines.back().find("pipe.txt: not a regular file"), std::string::npos) << lines.back();
}

// A data-tree file is read only when what is opened, after every link, lies
// inside the working folder: links to a file or a folder outside are refused.
TEST(ReadDataFile, RefusesLinksThatLeadOutsideTheTree) {
  gwtest::TempDir outside;
  outside.Write("secret.txt", "outside");
  const std::string out = outside.path();
  gwtest::TempDir dir;
  dir.Write("maps/a.txt", "inside");
  ASSERT_EQ(symlink((out + "/secret.txt").c_str(), "file_link.txt"), 0);
  ASSERT_EQ(symlink(out.c_str(), "folder_link"), 0);
  ASSERT_EQ(symlink("maps/a.txt", "inner_link.txt"), 0);
  std::vector<std::string> lines;
  plat::WinLogSink old = plat::SetWinLogSink([&](std::string_view line) { lines.emplace_back(line); });
  std::string bytes;
  EXPECT_TRUE(plat::ReadDataFile("MAPS\\a.txt", bytes));
  EXPECT_EQ(bytes, "inside");
  EXPECT_TRUE(plat::ReadDataFile("inner_link.txt", bytes));
  EXPECT_EQ(bytes, "inside");
  EXPECT_FALSE(plat::ReadDataFile("file_link.txt", bytes));
  EXPECT_FALSE(plat::ReadDataFile("folder_link\\secret.txt", bytes));
  EXPECT_TRUE(plat::ReadWholeFile("folder_link/secret.txt", bytes));  // no tree to stay in
  plat::SetWinLogSink(old);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("file_link.txt: leads outside the data folder"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("secret.txt: leads outside the data folder"), std::string::npos) << lines[1];
}

// A file a script writes is created or emptied only inside the tree: links
// at the name or on the way that lead outside, and devices or FIFOs, are
// refused before anything is created or emptied; links inside are followed.
TEST(CreateDataFile, WritesOnlyRegularFilesInsideTheTree) {
  gwtest::TempDir outside;
  outside.Write("secret.txt", "outside");
  const std::string out = outside.path();
  gwtest::TempDir dir;
  dir.Write("Saves/old.txt", "old text");
  ASSERT_EQ(symlink((out + "/secret.txt").c_str(), "file_link.txt"), 0);
  ASSERT_EQ(symlink((out + "/new.txt").c_str(), "dangling_link.txt"), 0);
  ASSERT_EQ(symlink(out.c_str(), "folder_link"), 0);
  ASSERT_EQ(symlink("Saves/old.txt", "inner_link.txt"), 0);
  ASSERT_EQ(mkfifo("pipe.txt", 0600), 0);
  std::vector<std::string> lines;
  plat::WinLogSink old = plat::SetWinLogSink([&](std::string_view line) { lines.emplace_back(line); });
  struct Case {
    const char* name;
    const char* logged;  // null: written
  } cases[] = {
      {"SAVES\\old.txt", nullptr},
      {"saves\\new.txt", nullptr},
      {"inner_link.txt", nullptr},
      {"file_link.txt", "file_link.txt: leads outside the data folder"},
      {"dangling_link.txt", "dangling_link.txt: a link that leads nowhere"},
      {"folder_link\\secret.txt", "secret.txt: leads outside the data folder"},
      {"folder_link\\new.txt", "new.txt: its folder lies outside the data folder"},
      {"pipe.txt", "pipe.txt: not a regular file"},
      {"missing\\new.txt", nullptr},
  };
  for (const Case& c : cases) {
    lines.clear();
    FILE* f = plat::CreateDataFile(c.name);
    if (c.logged) {
      EXPECT_EQ(f, nullptr) << c.name;
      ASSERT_EQ(lines.size(), 1u) << c.name;
      EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
    } else if (std::string(c.name).rfind("missing", 0) == 0) {
      EXPECT_EQ(f, nullptr) << c.name;  // no folder is made for it
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_NE(f, nullptr) << c.name;
      EXPECT_TRUE(lines.empty()) << c.name;
      // Emptied, and open for reading back what was written.
      ASSERT_GE(std::fputs("x\r\n", f), 0);
      std::rewind(f);
      char buf[8] = {};
      EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 3u) << c.name;
      std::fclose(f);
    }
  }
  plat::SetWinLogSink(old);
  EXPECT_EQ(outside.Read("secret.txt"), "outside");
  EXPECT_FALSE(outside.Exists("new.txt"));
  EXPECT_EQ(dir.Read("Saves/old.txt"), "x\r\n");  // through the link inside, too
  EXPECT_EQ(dir.Read("Saves/new.txt"), "x\r\n");
}

std::vector<std::string> SaveTemps() {
  std::vector<std::string> names;
  DIR* d = opendir(".");
  while (dirent* e = readdir(d))
    if (std::string(e->d_name).find(".gwsave-") != std::string::npos) names.push_back(e->d_name);
  closedir(d);
  return names;
}

// Gives a file the time of an hour ago, before this process started.
bool MadeBeforeThisProcess(const std::string& name) {
  timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  return utimensat(AT_FDCWD, name.c_str(), old, 0) == 0;
}

// A save killed in the middle leaves the old file whole; its temporary file,
// once older than the process, goes when the folder is next saved into, and a
// recent one (perhaps another program's save in progress) stays.
TEST(AtomicFileWriter, SaveKilledMidwayLeavesTheOldFileAndItsTempGoesAtTheNextSave) {
  gwtest::TempDir dir;
  dir.Write("a.txt", "old contents");
  pid_t pid = fork();
  if (pid == 0) {
    plat::AtomicFileWriter w("a.txt");
    std::string half(100000, 'n');
    std::fwrite(half.data(), 1, half.size(), w.file());
    std::fflush(w.file());
    raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(dir.Read("a.txt"), "old contents");
  std::vector<std::string> left = SaveTemps();
  ASSERT_EQ(left.size(), 1u);
  ASSERT_TRUE(MadeBeforeThisProcess(left[0]));
  dir.Write(".b.txt.gwsave-ABCDEF", "recent");
  std::vector<std::string> lines;
  plat::WinLogSink sink = plat::SetWinLogSink([&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_TRUE(plat::WriteFileAtomic("c.txt", "new"));
  plat::SetWinLogSink(sink);
  EXPECT_EQ(SaveTemps(), std::vector<std::string>{".b.txt.gwsave-ABCDEF"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("removed the temporary file of an unfinished save"), std::string::npos) << lines[0];
  EXPECT_EQ(dir.Read("a.txt"), "old contents");
}

// A temporary file older than this process is not stale while a save still
// holds it open (a long save of a program that started earlier): a save of
// another file into the folder keeps it, and the first save still lands.
TEST(AtomicFileWriter, TempOfASaveStillWritingSurvivesASaveBesideIt) {
  gwtest::TempDir dir;
  dir.Write("a.txt", "old contents");
  plat::AtomicFileWriter slow("a.txt");
  ASSERT_TRUE(slow.ok());
  std::fputs("new contents", slow.file());
  std::vector<std::string> temps = SaveTemps();
  ASSERT_EQ(temps.size(), 1u);
  ASSERT_TRUE(MadeBeforeThisProcess(temps[0]));
  EXPECT_TRUE(plat::WriteFileAtomic("b.txt", "beside"));
  EXPECT_EQ(SaveTemps(), temps);
  EXPECT_TRUE(slow.Commit());
  EXPECT_EQ(dir.Read("a.txt"), "new contents");
  EXPECT_TRUE(SaveTemps().empty());
}

TEST(AtomicFileWriter, ReplacesTheTargetOnlyOnCommit) {
  gwtest::TempDir dir;
  dir.Write("a.map", "old");
  {
    plat::AtomicFileWriter w("A.MAP");
    ASSERT_TRUE(w.ok());
    std::fputs("new", w.file());
    // abandoned: no commit
  }
  EXPECT_EQ(dir.Read("a.map"), "old");
  ASSERT_TRUE(plat::WriteFileAtomic("A.MAP", "new"));
  EXPECT_EQ(dir.Read("a.map"), "new");
  // Nothing but the target is left in the folder.
  plat::FileSearch s("*");
  plat::FindEntry e;
  int files = 0;
  while (s.Next(e))
    if (!e.isDirectory) ++files;
  EXPECT_EQ(files, 1);
}

TEST(AtomicFileWriter, SavesFilesWhoseNamesAreAsLongAsAFolderAllows) {
  gwtest::TempDir dir;
  for (size_t length : {size_t(200), size_t(250), size_t(255)}) {
    std::string name(length - 4, 'n');
    name += ".txt";
    ASSERT_TRUE(plat::WriteFileAtomic(name, "saved")) << length;
    EXPECT_EQ(dir.Read(name), "saved");
  }
}

TEST(AtomicFileWriter, KeepsTheTargetsPermissionsAndLinks) {
  gwtest::TempDir dir;
  dir.Write("data/a.ini", "old");
  const std::string real = dir.path() + "/data/a.ini";
  chmod(real.c_str(), 0640);
  ASSERT_EQ(symlink("data/a.ini", (dir.path() + "/link.ini").c_str()), 0);
  ASSERT_TRUE(plat::WriteFileAtomic("link.ini", "new"));
  struct stat st;
  ASSERT_EQ(lstat((dir.path() + "/link.ini").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(dir.Read("data/a.ini"), "new");
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(AtomicFileWriter, FailsInAReadOnlyFolderAndKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  gwtest::TempDir dir;
  dir.Write("ro/a.txt", "old");
  chmod((dir.path() + "/ro").c_str(), 0555);
  EXPECT_FALSE(plat::WriteFileAtomic("ro/a.txt", "new"));
  EXPECT_EQ(dir.Read("ro/a.txt"), "old");
}

// A save of a name that data or a script gives stays in the data tree: a link
// at the name or a folder link on the way that leads outside is refused, and
// so is a name that stands for a FIFO or a folder; the outside file keeps its
// bytes and nothing is created outside. A file the user named by path is
// saved wherever it lies.
TEST(AtomicFileWriter, WritesThroughNoLinkOutOfTheTree) {
  gwtest::TempDir outside;
  outside.Write("secret.txt", "outside");
  const std::string out = outside.path();
  gwtest::TempDir dir;
  ASSERT_EQ(symlink((out + "/secret.txt").c_str(), "file_link.cfg"), 0);
  ASSERT_EQ(symlink(out.c_str(), "folder_link"), 0);
  ASSERT_EQ(symlink((out + "/new.cfg").c_str(), "dangling.cfg"), 0);
  ASSERT_EQ(mkfifo("pipe.cfg", 0600), 0);
  std::vector<std::string> lines;
  plat::WinLogSink old = plat::SetWinLogSink([&](std::string_view line) { lines.emplace_back(line); });
  struct Case {
    const char* name;
    const char* logged;
  } cases[] = {
      {"file_link.cfg", "file_link.cfg: leads outside the data folder"},
      {"folder_link\\secret.txt", "secret.txt: leads outside the data folder"},
      {"folder_link\\new.cfg", "new.cfg: its folder lies outside the data folder"},
      {"dangling.cfg", "dangling.cfg: a link that leads nowhere"},
      {"pipe.cfg", "pipe.cfg: not a regular file"},
  };
  for (const Case& c : cases) {
    lines.clear();
    EXPECT_FALSE(plat::WriteFileAtomic(c.name, "hostile")) << c.name;
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
  }
  plat::SetWinLogSink(old);
  EXPECT_EQ(outside.Read("secret.txt"), "outside");
  EXPECT_FALSE(outside.Exists("new.cfg"));
  EXPECT_TRUE(SaveTemps().empty());
  struct stat st;
  ASSERT_EQ(lstat("pipe.cfg", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(plat::WriteFileAtomic(out + "/secret.txt", "chosen", plat::FileReach::Anywhere));
  EXPECT_EQ(outside.Read("secret.txt"), "chosen");
}

// The temporary file is written through the descriptor it was made with: a
// name swapped for a link to another file in the meantime (as another user
// could in a shared folder) neither receives the bytes, nor has its mode
// changed, nor ends up in the target's place; the save fails and the old
// file stays.
TEST(AtomicFileWriter, TemporaryFileSwappedForALinkIsNotFollowed) {
  gwtest::TempDir dir;
  dir.Write("victim.txt", "victim");
  dir.Write("a.txt", "old");
  chmod("victim.txt", 0600);
  plat::WinLogSink old = plat::SetWinLogSink([](std::string_view) {});
  plat::AtomicFileWriter w("a.txt");
  ASSERT_TRUE(w.ok());
  const std::vector<std::string> temps = SaveTemps();
  ASSERT_EQ(temps.size(), 1u);
  ASSERT_EQ(unlink(temps[0].c_str()), 0);
  ASSERT_EQ(symlink("victim.txt", temps[0].c_str()), 0);
  std::fputs("saved", w.file());
  EXPECT_FALSE(w.Commit());
  plat::SetWinLogSink(old);
  struct stat st;
  ASSERT_EQ(lstat("victim.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(dir.Read("victim.txt"), "victim");
  ASSERT_EQ(lstat("a.txt", &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the target became a link";
  EXPECT_EQ(dir.Read("a.txt"), "old");
}

// A file's size comes from the open file and is checked against what its
// reader takes before anything is allocated: an 8 GB sparse file is refused
// at once with a logged line (once, however often it is asked for), a file
// within the limit is read.
TEST(ReadWholeFile, RefusesAFileLargerThanItsReaderTakes) {
  gwtest::TempDir dir;
  const int fd = open("huge.lgc", O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 8ll << 30), 0);
  close(fd);
  dir.Write("small.txt", "0123456789");
  std::vector<std::string> lines;
  plat::WinLogSink old = plat::SetWinLogSink([&](std::string_view line) { lines.emplace_back(line); });
  std::string bytes;
  EXPECT_FALSE(plat::ReadDataFile("huge.lgc", bytes));
  EXPECT_FALSE(plat::ReadWholeFile("huge.lgc", bytes));
  EXPECT_FALSE(plat::ReadDataFile("small.txt", bytes, 9));
  EXPECT_TRUE(plat::ReadDataFile("small.txt", bytes, 10));
  EXPECT_EQ(bytes, "0123456789");
  plat::SetWinLogSink(old);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("huge.lgc: 8589934592 bytes, more than the"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("small.txt: 10 bytes, more than the 9 its reader takes"), std::string::npos) << lines[1];
}

// Every fopen mode goes through the gate: what is opened is a regular file of
// the tree, reached without waiting (a FIFO does not block even a write), and
// an existing file is emptied only after it was checked.
TEST(OpenFile, EveryModeOpensOnlyRegularFilesOfTheTree) {
  gwtest::TempDir outside;
  outside.Write("secret.txt", "outside");
  gwtest::TempDir dir;
  dir.Write("a.txt", "abc");
  ASSERT_EQ(symlink((outside.path() + "/secret.txt").c_str(), "link.txt"), 0);
  ASSERT_EQ(mkfifo("pipe.txt", 0600), 0);
  plat::WinLogSink old = plat::SetWinLogSink([](std::string_view) {});
  struct Case {
    const char* name;
    const char* mode;
    bool opens;
  } cases[] = {
      {"a.txt", "rb", true},       {"a.txt", "r+b", true},     {"a.txt", "ab", true},
      {"new.txt", "r+b", false},   {"new.txt", "at", true},    {"pipe.txt", "rb", false},
      {"pipe.txt", "wb", false},   {"pipe.txt", "ab", false},  {"link.txt", "rb", false},
      {"link.txt", "wb", false},   {"link.txt", "r+b", false}, {"link.txt", "ab", false},
  };
  for (const Case& c : cases) {
    FILE* f = plat::OpenFile(c.name, c.mode);
    EXPECT_EQ(f != nullptr, c.opens) << c.name << " " << c.mode;
    if (f) std::fclose(f);
  }
  plat::SetWinLogSink(old);
  EXPECT_EQ(dir.Read("a.txt"), "abc");
  EXPECT_EQ(outside.Read("secret.txt"), "outside");
}

TEST(RenameReplace, ReplacesAnExistingFileAndFailsForAMissingOne) {
  gwtest::TempDir dir;
  dir.Write("a", "A");
  dir.Write("b", "B");
  EXPECT_TRUE(plat::RenameReplace("a", "b"));
  EXPECT_EQ(dir.Read("b"), "A");
  EXPECT_FALSE(dir.Exists("a"));
  EXPECT_FALSE(plat::RenameReplace("a", "c"));
}

TEST(CreateTempFile, CreatesDistinctNewFiles) {
  gwtest::TempDir dir;
  std::string a = plat::CreateTempFile(dir.path(), "gw");
  std::string b = plat::CreateTempFile(dir.path(), "gw");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  EXPECT_TRUE(plat::FileExists(a));
  EXPECT_EQ(plat::FileSize(a), 0);
}

// The gate names a refused file and the reason once in a run of the program,
// however often the file is asked for (a script in a loop, a map loaded
// again); another reason for the same file is a line of its own. A name with
// control characters (a script's) cannot start a line of its own.
TEST(FileGate, ARefusalIsLoggedOncePerFileAndReasonAsOneLine) {
  gwtest::TempDir dir;
  const std::string name = "fifo\n!!!ERROR forged\x1b.txt";
  ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
  std::vector<std::string> lines;
  plat::WinLogSink old = plat::SetWinLogSink([&](std::string_view line) { lines.emplace_back(line); });
  std::string bytes;
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(plat::ReadDataFile(name, bytes));
  EXPECT_EQ(plat::OpenDataFile(name), nullptr);
  EXPECT_EQ(plat::CreateDataFile(name), nullptr);
  EXPECT_EQ(plat::CreateDataFile(name), nullptr);
  plat::SetWinLogSink(old);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "WIN: fifo\\n!!!ERROR forged\\x1B.txt: not a regular file; it is not read");
  EXPECT_EQ(lines[1], "WIN: fifo\\n!!!ERROR forged\\x1B.txt: not a regular file; it is not written");
}

TEST(MapFile, MapsAWholeFileAndReportsTheFailedStep) {
  gwtest::TempDir dir;
  dir.Write("data.bin", "abc");
  dir.Write("empty.bin", "");
  plat::MappedView v = plat::MapFile("DATA.BIN");
  ASSERT_NE(v.data, nullptr);
  EXPECT_EQ(v.size, 3u);
  EXPECT_EQ(std::string(static_cast<const char*>(v.data), 3), "abc");
  plat::UnmapView(v.data);
  EXPECT_EQ(plat::MapFile("missing.bin").failure, plat::MapFailure::Open);
  EXPECT_EQ(plat::MapFile("empty.bin").failure, plat::MapFailure::Mapping);
}

}  // namespace
