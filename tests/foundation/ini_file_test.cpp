#include "engine/foundation/ini_file.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/file_utils.h"
#include "tests/support/ini_rule_files.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(IniFile, ReadsValuesAndSectionsByFullPath) {
  gwtest::TempDir dir;
  dir.Write("vid/12345.fx",
            "[strings]\r\n"
            "Loading = \"LOADING...\"\r\n"
            "Count=12 units\r\n"
            "[menu]\r\n"
            "a=1\r\n"
            "b = 2\r\n"
            "[empty]\r\n");
  // As the start-up builds it: the working directory and a Windows-style tail.
  INI_FILE ini(GetCurrentDir() + "\\VID\\12345.fx");
  EXPECT_EQ(ini.GetFileName(), GetCurrentDir() + "\\VID\\12345.fx");
  EXPECT_EQ(ini.IniGetString("Strings", "loading", "x"), "LOADING...");
  EXPECT_EQ(ini.IniGetString("strings", "Missing", "LOADING..."), "LOADING...");
  EXPECT_EQ(ini.IniGetInt("strings", "Count", 0), 12);
  EXPECT_EQ(ini.IniGetInt("strings", "Missing", 5), 5);
  EXPECT_EQ(ini.IniGetSection("menu", "none"), "a=1\nb=2");
  EXPECT_EQ(ini.IniGetSection("empty", "none"), "none");
  EXPECT_EQ(ini.IniGetSection("missing", "none"), "none");
  INI_FILE absent("nothing.ini");
  EXPECT_EQ(absent.IniGetString("a", "b", "c"), "c");
}

// An ini file named by data is read from the data tree only: a link out of
// it, a device and a FIFO read as a missing file. One the user named by path
// is read wherever it lies.
TEST(IniFile, DataFilesThatLeadOutsideTheTreeReadAsMissing) {
  gwtest::TempDir dir;
  const std::string text = "[graph]\nScreenX=800\nFont=Courier\n";
  gwtest::ExpectRefusesFilesOutsideTheTree(".ini", text, [](const std::string& name) {
    INI_FILE ini(GetCurrentDir() + "\\" + name.c_str());
    return ini.IniGetInt("graph", "ScreenX", 0) != 0 || ini.IniGetString("graph", "Font", "") != "" ||
           ini.IniGetSection("graph", "") != "";
  });
  gwtest::OutsideLink named("named.ini", text);
  INI_FILE data("named.ini");
  EXPECT_EQ(data.IniGetInt("graph", "ScreenX", 0), 0);
  INI_FILE user("named.ini", plat::ProfileFile::User);
  EXPECT_EQ(user.IniGetInt("graph", "ScreenX", 0), 800);
  EXPECT_EQ(user.IniGetString("graph", "Font", ""), "Courier");
  // The user's reading leaves the data-tree reading of the same file refused.
  EXPECT_EQ(data.IniGetString("graph", "Font", "none"), "none");
}

TEST(IniFile, LongValuesAreCutTo32766Characters) {
  gwtest::TempDir dir;
  dir.Write("long.ini", "[s]\nk=" + std::string(40000, 'v') + "\n");
  INI_FILE ini("long.ini");
  EXPECT_EQ(ini.IniGetString("s", "k", "").Length(), 32766);
  EXPECT_EQ(ini.IniGetSection("s", "").Length(), 32765);
}

TEST(IniFile, FollowsTheProfileLineAndByteRules) {
  gwtest::TempDir dir;
  INI_FILE ini(GetCurrentDir() + "\\rules.ini");
  for (const auto& f : gwtest::IniRuleFiles()) {
    SCOPED_TRACE(f.what);
    dir.Write("rules.ini", f.bytes);
    EXPECT_EQ(ini.IniGetString(f.section, f.key, "-"), f.value);
    // The section's lines joined by line feeds, the last without one.
    std::string lines = f.lines;
    for (char& c : lines)
      if (c == '\0') c = '\n';
    if (!lines.empty()) lines.pop_back();
    EXPECT_EQ(ini.IniGetSection(f.section, "none"), lines.empty() ? "none" : lines.c_str());
  }
}

}  // namespace
