// --help and --version (and -h and -v) of both programs: the text on the
// standard output and exit code 0, before any start-up (no window layer, no
// map, no log).
#include <gtest/gtest.h>

#include <string>

#include "editor/win_main.h"
#include "engine/foundation/error_log.h"
#include "engine/map/map.h"
#include "platform/win/window.h"

namespace {

TEST(InfoOptionsTest, HelpAndVersionEndBeforeStartUp) {
  const struct {
    Edition edition;
    const char* option;
    const char* expected;  // a text the output holds
  } cases[] = {
      {Edition::First, "--version", "gridwright 1.0\n"},
      {Edition::Later, "--version", "gridwright-later 1.0\n"},
      {Edition::First, "--help", "usage: gridwright [NAME] [createfastload] [cr_crc]"},
      {Edition::Later, "--help", "cr_crc           log the checksums of maps\\check_list.lst"},
      {Edition::First, "-v", "gridwright 1.0\n"},
      {Edition::Later, "-h", "usage: gridwright-later [NAME] [createfastload] [cr_crc]"},
  };
  for (const auto& c : cases) {
    char program[] = "gridwright";
    char other[] = "maps\\some.map";
    std::string option = c.option;
    char* argv[] = {program, other, option.data(), nullptr};
    testing::internal::CaptureStdout();
    const int code = ProgramMain(3, argv, c.edition);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0) << c.option;
    EXPECT_NE(out.find(c.expected), std::string::npos) << out;
    EXPECT_TRUE(plat::WindowBackendName().empty()) << "no window layer was started";
    EXPECT_EQ(GlobalMap, nullptr);
    EXPECT_EQ(ErrorLog, nullptr);
  }
  char program[] = "gridwright";
  char map[] = "maps\\some.map";
  char* plain[] = {program, map, nullptr};
  EXPECT_FALSE(HandleInfoOption(2, plain, Edition::First));
}

}  // namespace
