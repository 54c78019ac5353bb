// A benchmark's run folder goes when the benchmark ends, also when it gives
// up with std::exit before the folder's owner goes; a child it forks that
// exits leaves the folder to its parent.
#include "bench/support/run_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The run folders made in `dir`.
int RunFoldersIn(const std::string& dir) {
  int n = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    n += e.path().filename().string().rfind("gw-run-", 0) == 0;
  return n;
}

TEST(RunFolder, GoesWhenTheProgramExitsBeforeItsOwner) {
  gwtest::TempDir dir;
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TMPDIR", dir.path().c_str(), 1);
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    // Never destroyed: the program ends by std::exit while it stands.
    static benchsupport::RunFolder* folder = new benchsupport::RunFolder("gw-run", 1, argv);
    std::ofstream("left.txt") << "what the run wrote";
    // A child of the run that exits takes nothing of its parent's.
    const pid_t child = fork();
    if (child == 0) std::exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    if (!fs::exists(folder->path() + "/left.txt")) _exit(10);
    std::exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "the folder went when the run's child exited";
  EXPECT_EQ(RunFoldersIn(dir.path()), 0);
}

TEST(RunFolder, GoesWithItsOwner) {
  gwtest::TempDir dir;
  const std::string oldTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", dir.path().c_str(), 1);
  char name[] = "bench";
  char* argv[] = {name, nullptr};
  {
    benchsupport::RunFolder folder("gw-run", 1, argv);
    std::ofstream("left.txt") << "what the run wrote";
    EXPECT_EQ(RunFoldersIn(dir.path()), 1);
  }
  EXPECT_EQ(RunFoldersIn(dir.path()), 0);
  EXPECT_EQ(fs::current_path(), fs::path(dir.path()));
  if (oldTmp.empty()) unsetenv("TMPDIR");
  else setenv("TMPDIR", oldTmp.c_str(), 1);
}

}  // namespace
