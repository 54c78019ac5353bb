#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return ~0u;
  return st.st_mode & 07777;
}

// Removing a test's folder touches nothing its links lead to: the rights of a
// file or folder outside stay as they were and the folder keeps its files,
// while the test's own folders, even one it locked, are removed whole.
TEST(TempDir, RemovingItLeavesWhatItsLinksLeadToAsTheyWere) {
  gwtest::TempDir outside;
  outside.Write("secret.txt", "kept");
  outside.Write("folder/inner.txt", "kept too");
  outside.Write("folder/sub/deep.txt", "kept as well");
  const std::string file = outside.path() + "/secret.txt";
  const std::string folder = outside.path() + "/folder";
  ASSERT_TRUE(gwtest::SetOwnMode(file, 0600));
  ASSERT_TRUE(gwtest::SetOwnMode(folder + "/sub", 0500));
  ASSERT_TRUE(gwtest::SetOwnMode(folder, 0500));
  std::string inside;
  {
    gwtest::TempDir dir;
    inside = dir.path();
    ASSERT_EQ(symlink(file.c_str(), "file_link"), 0);
    ASSERT_EQ(symlink(folder.c_str(), "folder_link"), 0);
    // Setting a mode through a link is refused, not done to what it leads to.
    EXPECT_FALSE(gwtest::SetOwnMode("file_link", 0777));
    EXPECT_FALSE(gwtest::SetOwnMode("folder_link", 0777));
    dir.Write("locked/own.txt", "mine");
    ASSERT_EQ(symlink(file.c_str(), "locked/deep_link"), 0);
    ASSERT_TRUE(gwtest::SetOwnMode("locked", 0));
    gwtest::MakeDevice("device", gwtest::Device::Zero);
    // A tree named by a link is the link alone.
    ASSERT_EQ(symlink(folder.c_str(), "top_link"), 0);
    gwtest::RemoveTree(dir.path() + "/top_link");
    EXPECT_FALSE(fs::exists(fs::symlink_status("top_link")));
    // A tree named through a link is left alone: its rights and files stay.
    gwtest::RemoveTree(dir.path() + "/folder_link/sub");
    gwtest::RemoveTree("folder_link/sub/");
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(inside)));
  EXPECT_EQ(ModeOf(file), 0600u);
  EXPECT_EQ(ModeOf(folder), 0500u);
  EXPECT_EQ(outside.Read("secret.txt"), "kept");
  EXPECT_EQ(outside.Read("folder/inner.txt"), "kept too");
  EXPECT_EQ(ModeOf(folder + "/sub"), 0500u);
  EXPECT_EQ(outside.Read("folder/sub/deep.txt"), "kept as well");
  ASSERT_TRUE(gwtest::SetOwnMode(folder, 0700));
}

// A device a test makes is its own node: changing its rights changes no
// system file.
TEST(TempDir, MadeDevicesAreTheTestsOwnNodes) {
  gwtest::TempDir dir;
  if (!gwtest::MakeDevice("zero", gwtest::Device::Zero)) GTEST_SKIP() << "only root makes device nodes";
  struct stat own {}, system {};
  ASSERT_EQ(lstat("zero", &own), 0);
  ASSERT_EQ(stat("/dev/zero", &system), 0);
  EXPECT_TRUE(S_ISCHR(own.st_mode));
  EXPECT_EQ(own.st_rdev, system.st_rdev);
  EXPECT_NE(own.st_ino, system.st_ino);
  const unsigned before = ModeOf("/dev/zero");
  ASSERT_TRUE(gwtest::SetOwnMode("zero", 0));
  EXPECT_EQ(ModeOf("/dev/zero"), before);
}

}  // namespace
