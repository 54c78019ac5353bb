#include "platform/base/positioned_write.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Runs that lie apart in memory land one after the other at their place:
// more runs than the system takes in one call, empty runs among them, and a
// large run last.
TEST(PositionedWrite, RunsLandOneAfterTheOtherAtTheirPlace) {
  gwtest::TempDir dir;
  const int fd = open("runs.bin", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  std::vector<std::string> pieces;
  for (int i = 0; i < 3000; ++i) pieces.push_back(std::string(size_t(i % 7), char('a' + i % 26)));
  pieces.push_back(std::string(300000, 'z'));
  std::vector<iovec> runs;
  std::string expected = "head";
  // Backwards in memory: each run is a piece of its own.
  for (size_t i = pieces.size(); i-- > 0;) {
    runs.push_back(iovec{pieces[i].data(), pieces[i].size()});
    expected += pieces[i];
  }
  ASSERT_TRUE(plat::WriteAt(fd, 0, "head", 4));
  ASSERT_TRUE(plat::WriteGatheredAt(fd, 4, runs.data(), runs.size()));
  ASSERT_TRUE(plat::WriteGatheredAt(fd, int64_t(expected.size()), runs.data(), 0));
  close(fd);
  EXPECT_EQ(dir.Read("runs.bin"), expected);
}

TEST(PositionedWrite, AWriteTheFileRefusesIsTold) {
  gwtest::TempDir dir;
  dir.Write("read_only.bin", "");
  const int readOnly = open("read_only.bin", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  EXPECT_FALSE(plat::WriteAt(readOnly, 0, "abc", 3));
  close(readOnly);
  const int fd = open("place.bin", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(plat::WriteAt(fd, -1, "x", 1)) << "no such place";
  close(fd);
}

}  // namespace
