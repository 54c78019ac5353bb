// The crash handler as the program entry uses it: a small program crashes in
// a child process in a temporary folder, and its dump and log are read back.
#include "engine/foundation/crash_handler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "platform/base/sanitizer.h"
#include "platform/diag/crash_dump_reader.h"
#include "platform/diag/symbols.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class CrashHandler : public ::testing::Test {
 protected:
  gwtest::ChildResult Crash(const char* crash, const char* stage) {
    return gwtest::RunChild(GW_CRASH_CHILD, {crash, stage}, gwtest::NoSanitizerSignalHandling());
  }
  plat::CrashDump ReadDump(const std::string& name) {
    plat::CrashDump dump;
    std::string error;
    EXPECT_TRUE(plat::ReadCrashDump(dir.Read(name), dump, error)) << name << ": " << error;
    return dump;
  }
  // The one file in logs/ whose name ends with the suffix ("" when none).
  std::string InLogs(const std::string& suffix) {
    std::string found;
    for (const auto& e : fs::directory_iterator(dir.path() + "/logs")) {
      std::string name = e.path().filename().string();
      if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        EXPECT_TRUE(found.empty()) << "two files end with " << suffix;
        found = "logs/" + name;
      }
    }
    return found;
  }
  void CrashAndFindTheDumpBesideTheLog(const char* stage);
  size_t DumpsInTree() {
    size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      if (e.path().extension() == ".dmp") ++n;
    return n;
  }

  gwtest::TempDir dir;
};

TEST(CrashDumpName, TheDumpLiesBesideTheLog) {
  EXPECT_EQ(CrashDumpNameForLog("logs\\error2007-03-05 09h07m02.log"), "logs\\error2007-03-05 09h07m02_dump.dmp");
  EXPECT_EQ(CrashDumpNameForLog("error.log"), "error_dump.dmp");
  EXPECT_EQ(CrashDumpNameForLog("run"), "run_dump.dmp");
  EXPECT_STREQ(kStartupDumpName, "_TH2.dmp");
}

TEST_F(CrashHandler, EachCrashLeavesADumpThatNamesItsSignalThreadAndFunction) {
  struct Case {
    const char* crash;
    int signal;
    uint32_t exception;
    const char* function;
  } cases[] = {
      {"null-write", SIGSEGV, EXCEPTION_ACCESS_VIOLATION, "CrashNullWrite"},
      {"unmapped-read", SIGSEGV, EXCEPTION_ACCESS_VIOLATION, "CrashUnmappedRead"},
      {"divide", SIGFPE, EXCEPTION_INT_DIVIDE_BY_ZERO, "CrashDivide"},
      {"illegal", SIGILL, EXCEPTION_ILLEGAL_INSTRUCTION, "CrashIllegal"},
      {"abort", SIGABRT, 0, "CrashAbort"},
      {"recursion", SIGSEGV, EXCEPTION_ACCESS_VIOLATION, "CrashRecurse"},
      // The C library's allocator finds its heap broken and aborts inside
      // free(), with the heap's lock held: the handler writes its dump
      // without the allocator.
      {"heap", SIGABRT, 0, "CrashHeap"},
  };
  std::string program = fs::canonical(GW_CRASH_CHILD).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crash);
    // Under the address sanitizer its own allocator stands in for the C
    // library's, which never sees the broken block.
    if (GW_ADDRESS_SANITIZER && std::string(c.crash) == "heap") continue;
    fs::remove("_TH2.dmp");
    gwtest::ChildResult r = Crash(c.crash, "startup");
    // The dump was written: the process ended at once.
    ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
    EXPECT_EQ(WEXITSTATUS(r.status), 128 + c.signal);
    ASSERT_TRUE(dir.Exists("_TH2.dmp"));
    plat::CrashDump d = ReadDump("_TH2.dmp");
    EXPECT_EQ(d.signal, c.signal);
    EXPECT_EQ(d.exceptionCode, c.exception);
    EXPECT_EQ(d.processId, static_cast<uint32_t>(r.pid));
    EXPECT_EQ(d.threadId, static_cast<uint32_t>(r.pid));  // the main thread
    EXPECT_EQ(d.program, program);
    if (std::string(c.crash) == "null-write") {
      EXPECT_EQ(d.signalCode, SEGV_MAPERR);
      EXPECT_EQ(d.numberParameters, 2u);
      EXPECT_EQ(d.exceptionInformation[0], 1u);  // a write
      EXPECT_EQ(d.exceptionInformation[1], 0u);  // to address 0
    }
    if (std::string(c.crash) == "unmapped-read") {
      EXPECT_EQ(d.exceptionInformation[0], 0u);
      EXPECT_EQ(d.exceptionInformation[1], std::stoull(dir.Read("target.txt"), nullptr, 16));
    }
    if (std::string(c.crash) == "divide") {
      EXPECT_EQ(d.signalCode, FPE_INTDIV);
    }
    EXPECT_FALSE(d.stack.empty());
    // The program and the platform library, each with its build id.
    const plat::CrashDumpModule* self = nullptr;
    const plat::CrashDumpModule* platform = nullptr;
    for (const plat::CrashDumpModule& m : d.modules) {
      if (m.path == program) self = &m;
      if (fs::path(m.path).filename() == "libgwplatform.so") platform = &m;
    }
    ASSERT_NE(self, nullptr);
    ASSERT_NE(platform, nullptr);
    EXPECT_FALSE(self->buildId.empty());
    EXPECT_FALSE(platform->buildId.empty());
    // The frames resolve, with the files on disk, to the function that crashed.
    std::unique_ptr<plat::Symbolizer> symbols = plat::Symbolizer::ForModules(d.modules);
    ASSERT_TRUE(symbols);
    ASSERT_FALSE(d.frames.empty());
    bool named = false;
    for (size_t i = 0; i < d.frames.size() && !named; ++i) {
      plat::SymbolInfo info = i == 0 ? symbols->Lookup(d.frames[i]) : symbols->LookupReturnAddress(d.frames[i]);
      if (info.function.find(c.function) == std::string::npos) continue;
      named = true;
      EXPECT_EQ(info.state, plat::ModuleState::Loaded);
      EXPECT_EQ(info.module, program);
      EXPECT_NE(info.file.find("crash_child.cpp"), std::string::npos) << info.file;
    }
    EXPECT_TRUE(named);
  }
}

TEST_F(CrashHandler, OnceTheLogIsOpenTheDumpLiesBesideIt) {
  // A status line the log ended with is replaced whole by the crash's line.
  for (const char* stage : {"logged", "logged-status"}) {
    SCOPED_TRACE(stage);
    fs::remove_all("logs");
    fs::create_directory("logs");
    CrashAndFindTheDumpBesideTheLog(stage);
  }
}

void CrashHandler::CrashAndFindTheDumpBesideTheLog(const char* stage) {
  gwtest::ChildResult r = Crash("null-write", stage);
  ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
  EXPECT_EQ(WEXITSTATUS(r.status), 128 + SIGSEGV);
  EXPECT_FALSE(dir.Exists("_TH2.dmp"));
  std::string dump = InLogs("_dump.dmp");
  std::string log = InLogs(".log");
  ASSERT_FALSE(dump.empty());
  ASSERT_FALSE(log.empty());
  // The log names the dump as the program gave it, with its backslash.
  EXPECT_EQ(dump.substr(0, dump.size() - 9) + ".log", log);
  std::string given = "logs\\" + dump.substr(5);
  std::string text = dir.Read(log);
  std::string last = "Saved dump file to '" + given + "'\r\n";
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
  EXPECT_EQ(text.find("~"), std::string::npos) << text;
  EXPECT_EQ(ReadDump(dump).signal, SIGSEGV);
}

TEST_F(CrashHandler, AFolderThatDoesNotExistIsLoggedAndTheSignalKillsTheProcess) {
  fs::create_directory("logs");
  gwtest::ChildResult r = Crash("null-write", "missing-folder");
  ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status;
  EXPECT_EQ(WTERMSIG(r.status), SIGSEGV);
  EXPECT_EQ(DumpsInTree(), 0u);
  std::string text = dir.Read(InLogs(".log"));
  std::string last = "Can't create dump file 'no such folder\\crash.dmp' (error 3)\r\n";
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
}

TEST_F(CrashHandler, AFailedWriteIsLoggedAndTheSignalKillsTheProcess) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  fs::create_directory("logs");
  gwtest::ChildResult r = Crash("divide", "full-disk");
  ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status;
  EXPECT_EQ(WTERMSIG(r.status), SIGFPE);
  std::string text = dir.Read(InLogs(".log"));
  std::string last = "Failed to save dump file to '/dev/full' (error 112)\r\n";
  ASSERT_GE(text.size(), last.size());
  EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
}

}  // namespace
