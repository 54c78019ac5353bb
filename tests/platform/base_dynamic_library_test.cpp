// Libraries loaded at run time: two small libraries built beside this program
// (libgwtest_counter.so, libgwtest_name.so) are loaded from the program's
// folder, their symbols looked up and called, and the failures give null with
// the loader's reason.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/dynamic_library.h"
#include "platform/base/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using CountFn = int (*)();
using NameFn = const char* (*)();

constexpr const char* kCounter = "libgwtest_counter.so";
constexpr const char* kName = "libgwtest_name.so";

TEST(DynamicLibrary, ASymbolIsFoundAndCalledAndEachLibraryKeepsItsOwn) {
  HMODULE counter = plat::LoadLibrary(kCounter);
  ASSERT_TRUE(counter) << plat::GetLibraryError();
  EXPECT_TRUE(plat::GetLibraryError().empty());
  HMODULE name = plat::LoadLibrary(kName);
  ASSERT_TRUE(name) << plat::GetLibraryError();
  EXPECT_NE(counter, name);
  auto count = reinterpret_cast<CountFn>(plat::GetProcAddress(counter, "gwtest_count_up"));
  ASSERT_TRUE(count) << plat::GetLibraryError();
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(count(), 2);
  auto title = reinterpret_cast<NameFn>(plat::GetProcAddress(name, "gwtest_library_name"));
  ASSERT_TRUE(title);
  EXPECT_STREQ(title(), "name library");
  // A library's symbols are its own: neither is found through the other, nor
  // anything of this program through either.
  EXPECT_FALSE(plat::GetProcAddress(name, "gwtest_count_up"));
  EXPECT_FALSE(plat::GetProcAddress(counter, "gwtest_library_name"));
  EXPECT_FALSE(plat::GetProcAddress(counter, "main"));
  EXPECT_TRUE(plat::FreeLibrary(name));
  EXPECT_TRUE(plat::FreeLibrary(counter));
}

TEST(DynamicLibrary, LoadFreeAndLoadAgainStartsTheLibraryAfresh) {
  HMODULE first = plat::LoadLibrary(kCounter);
  ASSERT_TRUE(first);
  auto count = reinterpret_cast<CountFn>(plat::GetProcAddress(first, "gwtest_count_up"));
  ASSERT_TRUE(count);
  count();
  count();
  // A second load of a loaded library counts one more load of the same one.
  HMODULE again = plat::LoadLibrary(kCounter);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(plat::FreeLibrary(again));
  EXPECT_EQ(count(), 3) << "still loaded once";
  EXPECT_TRUE(plat::FreeLibrary(first));
  // Unloaded: the next load starts from the library's first state.
  HMODULE second = plat::LoadLibrary(kCounter);
  ASSERT_TRUE(second) << plat::GetLibraryError();
  count = reinterpret_cast<CountFn>(plat::GetProcAddress(second, "gwtest_count_up"));
  ASSERT_TRUE(count);
  EXPECT_EQ(count(), 1);
  EXPECT_TRUE(plat::FreeLibrary(second));
}

TEST(DynamicLibrary, FailuresGiveNullAndKeepTheReason) {
  HMODULE lib = plat::LoadLibrary(kName);
  ASSERT_TRUE(lib);
  EXPECT_FALSE(plat::GetProcAddress(lib, "gwtest_no_such_symbol"));
  EXPECT_NE(plat::GetLibraryError().find("gwtest_no_such_symbol"), std::string::npos) << plat::GetLibraryError();
  // A success clears the reason.
  EXPECT_TRUE(plat::GetProcAddress(lib, "gwtest_library_name"));
  EXPECT_TRUE(plat::GetLibraryError().empty());
  EXPECT_TRUE(plat::FreeLibrary(lib));

  EXPECT_FALSE(plat::LoadLibrary("libgwtest_missing.so"));
  EXPECT_NE(plat::GetLibraryError().find("libgwtest_missing.so"), std::string::npos) << plat::GetLibraryError();
  EXPECT_NE(plat::GetLibraryError().find(plat::ModuleDir()), std::string::npos)
      << "the full path was tried: " << plat::GetLibraryError();

  // Names that are not a file of the program's folder are never tried.
  struct Case {
    const char* name;
  } cases[] = {{""}, {"."}, {".."}, {"../bin/libgwtest_name.so"}, {"sub/libgwtest_name.so"},
               {"sub\\libgwtest_name.so"}};
  for (const Case& c : cases) {
    EXPECT_FALSE(plat::LoadLibrary(c.name)) << c.name;
    EXPECT_FALSE(plat::GetLibraryError().empty()) << c.name;
  }
  const std::string absolute = plat::ModuleDir() + "/" + kName;
  EXPECT_FALSE(plat::LoadLibrary(absolute.c_str())) << "a full path is no file name";
  EXPECT_FALSE(plat::LoadLibrary(nullptr));

  EXPECT_FALSE(plat::GetProcAddress(nullptr, "gwtest_library_name"));
  EXPECT_FALSE(plat::GetLibraryError().empty());
  EXPECT_FALSE(plat::FreeLibrary(nullptr));
  EXPECT_FALSE(plat::GetLibraryError().empty());
}

TEST(DynamicLibrary, ALibraryInTheWorkingFolderIsNotLoadedByItsName) {
  gwtest::TempDir dir;
  fs::copy_file(plat::ModuleDir() + "/" + kCounter, dir.path() + "/libgwtest_elsewhere.so");
  gwtest::WorkingFolder cwd(dir.path());
  EXPECT_FALSE(plat::LoadLibrary("libgwtest_elsewhere.so"));
  EXPECT_NE(plat::GetLibraryError().find(plat::ModuleDir() + "/libgwtest_elsewhere.so"), std::string::npos)
      << plat::GetLibraryError();
}

TEST(DynamicLibrary, TheModuleHandleAndTheCommandLine) {
  EXPECT_TRUE(plat::GetModuleHandle(nullptr));
  EXPECT_EQ(plat::GetModuleHandle(nullptr), plat::GetModuleHandle(nullptr));
  EXPECT_FALSE(plat::GetModuleHandle("other"));
  const std::string line = plat::GetCommandLine();
  // The program as it was started, then its arguments.
  const std::string program = ::testing::internal::GetArgvs()[0];
  EXPECT_EQ(line.rfind(program, 0), 0u) << line;
  for (const std::string& arg : ::testing::internal::GetArgvs()) {
    if (arg.find_first_of(" \t\"") == std::string::npos && !arg.empty()) {
      EXPECT_NE(line.find(arg), std::string::npos) << arg;
    }
  }
  EXPECT_EQ(plat::GetCommandLine(), plat::GetCommandLine()) << "read once and kept";
}

// Run by the case below in a child: writes its command line to the file the
// environment names.
TEST(DynamicLibrary, WritesItsCommandLineWhenAsked) {
  const char* out = std::getenv("GWTEST_COMMAND_LINE_OUT");
  if (!out) GTEST_SKIP() << "run by CommandLineArgumentsWithBlanksOrQuotesAreQuoted";
  ASSERT_TRUE(plat::WriteFileAtomic(out, plat::GetCommandLine()));
}

TEST(DynamicLibrary, CommandLineArgumentsWithBlanksOrQuotesAreQuoted) {
  gwtest::TempDir dir;
  const std::string out = dir.path() + "/line.txt";
  const std::string program = plat::ModulePath();
  gwtest::ChildResult r = gwtest::RunChild(
      program, {"--gtest_filter=DynamicLibrary.WritesItsCommandLineWhenAsked", "two words", "", "say \"hi\"", "plain"},
      {"GWTEST_COMMAND_LINE_OUT=" + out});
  ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
  EXPECT_EQ(dir.Read("line.txt"), program +
                                      " --gtest_filter=DynamicLibrary.WritesItsCommandLineWhenAsked \"two words\" \"\" "
                                      "\"say \\\"hi\\\"\" plain");
}

}  // namespace
