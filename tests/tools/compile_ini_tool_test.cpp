/*
 * Runs the compile-ini command inside the test process and checks its exit codes, its printed text
 * and the resource files it leaves behind. Each test writes small text sources into a fresh
 * working folder, calls the tool through the fixture with relative names, and reopens the output
 * to count its elements. The later tests start from an output that already exists and check when
 * it is replaced, extended or left as it was.
 */
#include "tools/compile_ini/compile_ini_tool.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/resource.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

namespace {

class CompileIniTool : public ::testing::Test {
 protected:
  int Run(std::vector<const char*> args) { return gwtest::RunTool(RunCompileIni, "compile-ini", args, out_, err_); }
  // Gives -1 when the file does not open as the given file type, so a missing or wrongly typed
  // output cannot pass for one with no elements. Both types are four-character codes, which is why
  // "MAP " carries a trailing blank.
  int Count(const char* file, const char* fileType, const char* type) {
    RESOURCE res;
    if (res.OpenRead(file, FourCC(fileType)) != 0) return -1;
    return res.CountElements(FourCC(type));
  }

  gwtest::TempDir dir_;
  std::string out_, err_;
};

TEST_F(CompileIniTool, HelpAndBadArgumentsExplainThemselves) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.find("usage: compile-ini"), std::string::npos);
  EXPECT_EQ(Run({}), 1);
  EXPECT_NE(err_.find("a source and an output file are needed"), std::string::npos);
  EXPECT_EQ(Run({"--bogus", "a", "b"}), 1);
  EXPECT_NE(err_.find("unknown option '--bogus'"), std::string::npos);
  EXPECT_EQ(Run({"-t", "DAT", "a", "b"}), 1);
  EXPECT_NE(err_.find("four characters"), std::string::npos);
  EXPECT_EQ(Run({"missing.ini", "out.res"}), 1);
  EXPECT_NE(err_.find("cannot open the source 'missing.ini'"), std::string::npos);
  EXPECT_FALSE(dir_.Exists("out.res"));
}

TEST_F(CompileIniTool, CompilesAndReplacesTheOutput) {
  // The header gives the section's name and, after the equals sign, the type that Count looks up.
  // The DWORD line declares the field, and each Id line after it makes one element, so this source
  // yields two.
  dir_.Write("objects.ini", "[Weapons=WEAP]\nDWORD Id\nId = 1\nId = 2\n");
  dir_.Write("objects.res", "old contents");
  ASSERT_EQ(Run({"objects.ini", "objects.res"}), 0) << err_;
  EXPECT_EQ(Count("objects.res", "DATA", "WEAP"), 2);
  dir_.Write("more.ini", "[Weapons=WEAP]\nDWORD Id\nId = 3\n");
  // The two elements already there plus one from more.ini make three; a run that replaced the file
  // would leave one.
  ASSERT_EQ(Run({"--append", "more.ini", "objects.res"}), 0) << err_;
  EXPECT_EQ(Count("objects.res", "DATA", "WEAP"), 3);
  ASSERT_EQ(Run({"-t", "MAP ", "more.ini", "new.map"}), 0) << err_;
  EXPECT_EQ(Count("new.map", "MAP ", "WEAP"), 1);
  // new.map was written as "MAP ", while this run names no type and so asks for the default
  // "DATA". The append must fail without touching the one element inside.
  EXPECT_EQ(Run({"-a", "more.ini", "new.map"}), 1) << "an existing file of another type";
  EXPECT_EQ(Count("new.map", "MAP ", "WEAP"), 1);
}

TEST_F(CompileIniTool, TheReplacedOutputKeepsItsPermissions) {
  dir_.Write("a.ini", "[Weapons=WEAP]\nDWORD Id\nId = 1\n");
  dir_.Write("kept.res", "old contents");
  const std::string kept = dir_.path() + "/kept.res";
  ::chmod(kept.c_str(), 0644);
  ASSERT_EQ(Run({"a.ini", "kept.res"}), 0) << err_;
  struct stat st;
  ASSERT_EQ(::stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // A new output gets the usual rights, not the temporary file's owner-only ones.
  const mode_t mask = ::umask(022);
  // Under a mask of 022 a file created with 0666 ends up as 0644, so the expected rights do not
  // depend on the mask the test was started with.
  ASSERT_EQ(Run({"a.ini", "new.res"}), 0) << err_;
  ::umask(mask);
  ASSERT_EQ(::stat((dir_.path() + "/new.res").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(CompileIniTool, ProblemsAreReportedAndFailTheStrictRun) {
  dir_.Write("bad.ini", "[S=TEST]\nDWORD Id\nId = 1 + NOPE\n");
  // Without --strict an unknown constant is only reported: the exit code stays 0 and the element
  // is still written. With --strict the same source gives 1 and the output keeps its old bytes.
  ASSERT_EQ(Run({"bad.ini", "out.res"}), 0);
  EXPECT_EQ(err_, "bad.ini: Undefine constant 'NOPE'\n");
  EXPECT_EQ(Count("out.res", "DATA", "TEST"), 1);
  dir_.Write("out.res", "kept");
  EXPECT_EQ(Run({"--strict", "bad.ini", "out.res"}), 1);
  EXPECT_NE(err_.find("1 problem(s) in 'bad.ini', 'out.res' not written"), std::string::npos);
  EXPECT_EQ(dir_.Read("out.res"), "kept");
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().filename().string().find(".gwsave-"), std::string::npos) << "no temporary file is left";
}

TEST_F(CompileIniTool, AnOutputThatCannotBeWrittenWholeIsNotInstalled) {
  std::string ini = "[Weapons=WEAP]\nDWORD Id\n";
  for (int i = 0; i < 4000; ++i) ini += "Id = " + std::to_string(i) + "\n";
  dir_.Write("big.ini", ini);
  dir_.Write("objects.res", "kept");
  // Files may grow to 2 KB only, as on a disk that fills up while the output is written.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without special rights.
  struct rlimit small = old;
  small.rlim_cur = 2048;
  // Growing a file past the limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored the write fails with an error instead, which the tool can report.
  void (*oldSignal)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int result = Run({"big.ini", "objects.res"});
  // The limit holds for the whole process, so it is lifted before any check runs; the result is
  // kept in a variable for that reason.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(result, 1);
  EXPECT_NE(err_.find("cannot write 'objects.res'"), std::string::npos) << err_;
  EXPECT_TRUE(dir_.Read("objects.res") == "kept") << "the old output stays";
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().filename().string().find(".gwsave-"), std::string::npos) << "no temporary file is left";
  // With room, the same run succeeds.
  ASSERT_EQ(Run({"big.ini", "objects.res"}), 0) << err_;
  EXPECT_EQ(Count("objects.res", "DATA", "WEAP"), 4000);
}

}  // namespace
