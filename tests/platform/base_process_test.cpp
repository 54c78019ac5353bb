// Starting a program: the program file runs directly with each argument as
// one argument (no shell reads them), in the working folder asked for, and
// leaves no child behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/base/process.h"
#include "tests/support/temp_dir.h"

namespace {

// A program that writes its argument count, its arguments and its folder
// to "out.txt" in its folder (whole, through a rename).
constexpr const char* kRecorder =
    "#!/bin/sh\n"
    "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; pwd; } > out.tmp && mv out.tmp out.txt\n";

void WriteProgram(const gwtest::TempDir& dir, const std::string& name, const char* text, mode_t mode) {
  dir.Write(name, text);
  ASSERT_EQ(chmod((dir.path() + "/" + name).c_str(), mode), 0);
}

// What the started program wrote, once it has: it runs on its own, so the
// test waits for its file (a bounded wait on another process's work).
std::string WaitForOutput(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    if (access(path.c_str(), F_OK) == 0) {
      FILE* f = std::fopen(path.c_str(), "rb");
      std::string text;
      char buf[256];
      size_t n;
      while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
      if (f) std::fclose(f);
      return text;
    }
    usleep(10000);
  }
  return "(no output)";
}

TEST(StartProgram, PassesEachArgumentWholeWithoutAShell) {
  gwtest::TempDir dir;
  WriteProgram(dir, "tools/record.sh", kRecorder, 0755);
  dir.Write("work/keep.txt", "");
  const std::string dangerous = "two words; touch pwned $(touch pwned2) `touch pwned3` > redirected";
  // A path with backslashes and another letter case, as the data write it.
  ASSERT_TRUE(plat::StartProgram("Tools\\Record.sh", {dangerous}, "WORK"));
  const std::string text = WaitForOutput(dir.path() + "/work/out.txt");
  EXPECT_EQ(text, "1\n" + dangerous + "\n" + dir.path() + "/work\n");
  for (const char* name : {"pwned", "pwned2", "pwned3", "redirected", "work/pwned", "work/redirected"})
    EXPECT_FALSE(dir.Exists(name)) << name;
}

TEST(StartProgram, RunsWithoutArgumentsInTheCurrentFolder) {
  gwtest::TempDir dir;
  WriteProgram(dir, "record.sh", kRecorder, 0755);
  ASSERT_TRUE(plat::StartProgram("./record.sh", {}, ""));
  EXPECT_EQ(WaitForOutput(dir.path() + "/out.txt"), "0\n" + dir.path() + "\n");
}

// Nothing is left to collect: the program is not this process's child.
TEST(StartProgram, LeavesNoChildProcessBehind) {
  gwtest::TempDir dir;
  WriteProgram(dir, "record.sh", kRecorder, 0755);
  ASSERT_TRUE(plat::StartProgram("./record.sh", {"x"}, ""));
  WaitForOutput(dir.path() + "/out.txt");
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(StartProgram, FailsForProgramsThatCannotRun) {
  gwtest::TempDir dir;
  WriteProgram(dir, "plain.txt", "not a program\n", 0644);
  WriteProgram(dir, "record.sh", kRecorder, 0755);
  dir.Write("folder/keep.txt", "");
  struct Case {
    const char* program;
    const char* workingDir;
  } cases[] = {
      {"", ""},
      {"./missing-program", ""},
      {"no-such-program-of-ours-anywhere", ""},
      {"./plain.txt", ""},
      {"./folder", ""},
      {"./record.sh", "missing-folder"},
  };
  for (const Case& c : cases) EXPECT_FALSE(plat::StartProgram(c.program, {}, c.workingDir)) << c.program;
  EXPECT_FALSE(dir.Exists("out.txt"));
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

// A bare name is found in PATH's folders.
TEST(StartProgram, FindsABareNameOnThePath) {
  gwtest::TempDir dir;
  WriteProgram(dir, "bin/gw-record-test", kRecorder, 0755);
  const char* oldPath = std::getenv("PATH");
  const std::string saved = oldPath ? oldPath : "";
  setenv("PATH", (dir.path() + "/bin:" + saved).c_str(), 1);
  const bool started = plat::StartProgram("gw-record-test", {"a"}, "");
  setenv("PATH", saved.c_str(), 1);
  ASSERT_TRUE(started);
  EXPECT_EQ(WaitForOutput(dir.path() + "/out.txt"), "1\na\n" + dir.path() + "\n");
}

}  // namespace
