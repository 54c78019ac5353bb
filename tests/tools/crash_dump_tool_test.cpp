// The crash-dump printer on the dump of a real crash, on a dump whose program
// on disk is another build, and on bad input.
#include "tools/crash_dump/crash_dump_tool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

// Makes a real dump in the temporary folder and runs the printer on it. out_ and err_ hold the
// text of the latest run only, since each Run replaces both.
class CrashDumpTool : public ::testing::Test {
 protected:
  int Run(std::vector<const char*> args) { return gwtest::RunTool(RunCrashDumpTool, "crash-dump", args, out_, err_); }
  // Crashes a copy of the crash-test program in the temporary folder.
  void CrashCopy(const char* crash) {
    // A copy is crashed, so that a test can later overwrite or delete the program the dump refers
    // to without harming the built one.
    fs::copy_file(GW_CRASH_CHILD, "crash_child", fs::copy_options::overwrite_existing);
    gwtest::ChildResult r =
        gwtest::RunChild(dir_.path() + "/crash_child", {crash, "startup"}, gwtest::NoSanitizerSignalHandling());
    // WIFEXITED holds only for a child that ended by exiting, not for one killed by a signal, so
    // the child must have handled its own crash.
    ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
    ASSERT_TRUE(dir_.Exists("_TH2.dmp"));
  }
  bool Has(const std::string& text) const { return out_.find(text) != std::string::npos; }

  gwtest::TempDir dir_;
  std::string out_, err_;
};

TEST_F(CrashDumpTool, HelpAndBadInputExplainThemselves) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.find("usage: crash-dump"), std::string::npos);
  EXPECT_EQ(Run({}), 1);
  EXPECT_NE(err_.find("usage: crash-dump"), std::string::npos);
  EXPECT_EQ(Run({"--bogus"}), 1);
  EXPECT_NE(err_.find("unknown option '--bogus'"), std::string::npos);
  EXPECT_EQ(Run({"missing.dmp"}), 1);
  EXPECT_NE(err_.find("cannot read 'missing.dmp'"), std::string::npos);
  // The length is given because the text holds zero bytes; without it the string would end after
  // the fifth byte. Four letters and a four-byte 1 come first, so the 0xff starts at byte 8 and
  // reads as a section count of 255.
  dir_.Write("bad.dmp", std::string("GWCD\x01\0\0\0\xff\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(Run({"bad.dmp"}), 1);
  EXPECT_NE(err_.find("'bad.dmp' at byte 8: section count 255"), std::string::npos) << err_;
}

TEST_F(CrashDumpTool, PrintsACrashWithItsFramesResolved) {
  CrashCopy("null-write");
  ASSERT_EQ(Run({"_TH2.dmp"}), 0) << err_;
  std::string program = fs::canonical("crash_child").string();
  EXPECT_TRUE(Has("Crash dump '_TH2.dmp', format version 1\n")) << out_;
  EXPECT_TRUE(Has("Program:    " + program + "\n")) << out_;
  EXPECT_TRUE(Has("Signal:     11 (SIGSEGV), code 1\n")) << out_;
  EXPECT_TRUE(Has("Exception:  0xC0000005, flags 0x0, at 0x")) << out_;
  // The leading 2 is the number of parameters; 0x1 marks a write and 0x0 is the address written
  // to, as the words in brackets spell out.
  EXPECT_TRUE(Has("Parameters: 2 0x1 0x0 (write to 0x0)\n")) << out_;
  EXPECT_TRUE(Has("  rip     0x")) << out_;
  EXPECT_TRUE(Has("Stack:      ")) << out_;
  // The faulting frame: module+offset, then the function and its line.
  EXPECT_TRUE(Has("#0   0x")) << out_;
  // Cuts from the first module+offset to the end of its line, so the function and source file must
  // stand on the faulting frame's own line and not just somewhere in the output.
  size_t at = out_.find("crash_child+0x");
  ASSERT_NE(at, std::string::npos) << out_;
  std::string line = out_.substr(at, out_.find('\n', at) - at);
  EXPECT_NE(line.find("CrashNullWrite() at "), std::string::npos) << line;
  EXPECT_NE(line.find("crash_child.cpp:"), std::string::npos) << line;
  EXPECT_TRUE(Has("main at ")) << out_;
  EXPECT_TRUE(Has("libgwplatform.so\n")) << out_;
  // The program's build id must have been recorded; without one a changed file on disk could not
  // be told from the crashed one.
  EXPECT_FALSE(Has("build id (none)  " + program)) << out_;
}

TEST_F(CrashDumpTool, SaysWhenTheModuleOnDiskIsAnotherBuild) {
  CrashCopy("divide");
  // Another program where the crashed one was: its build id differs.
  fs::copy_file("/proc/self/exe", "crash_child", fs::copy_options::overwrite_existing);
  ASSERT_EQ(Run({"_TH2.dmp"}), 0) << err_;
  EXPECT_TRUE(Has("Signal:     8 (SIGFPE), code 1\n")) << out_;
  EXPECT_TRUE(Has("crash_child+0x")) << out_;
  EXPECT_TRUE(Has("(the file on disk is another build: no symbols)")) << out_;
  // The offset would fall on some unrelated function in the other program, so the frame keeps its
  // module and offset but gets no name.
  EXPECT_FALSE(Has("CrashDivide")) << out_;
  // The same dump is printed once more with the program gone, which must be told apart from a
  // program that differs.
  fs::remove("crash_child");
  ASSERT_EQ(Run({"_TH2.dmp"}), 0) << err_;
  EXPECT_TRUE(Has("(module file not found)")) << out_;
}

}  // namespace
