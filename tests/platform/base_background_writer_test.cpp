#include "platform/base/background_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

// Pieces handed over in any order land at their places, whole, by Drain;
// the writer can be drained and used again; a writer handed nothing writes
// nothing.
TEST(BackgroundWriter, PiecesLandAtTheirPlacesByDrain) {
  gwtest::TempDir dir;
  const int fd = open("pieces.bin", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::string first(300000, 'a'), second(5, 'b'), third(70000, 'c');
  {
    plat::BackgroundWriter idle(fd);
    EXPECT_TRUE(idle.Drain());
  }
  plat::BackgroundWriter writer(fd);
  writer.Write(int64_t(first.size() + second.size()), third.data(), third.size());
  writer.Write(0, first.data(), first.size());
  writer.Write(0, first.data(), 0);
  EXPECT_TRUE(writer.Drain());
  writer.Write(int64_t(first.size()), second.data(), second.size());
  EXPECT_TRUE(writer.Drain());
  EXPECT_EQ(dir.Read("pieces.bin"), first + second + third);
  close(fd);
}

// A piece that cannot be written makes Drain false, and the pieces after it
// are still written.
TEST(BackgroundWriter, AFailedPieceIsToldByDrain) {
  gwtest::TempDir dir;
  {
    const int fd = open("read_only.bin", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  const int readOnly = open("read_only.bin", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(readOnly, 0);
  plat::BackgroundWriter refused(readOnly);
  refused.Write(0, "abc", 3);
  EXPECT_FALSE(refused.Drain());
  close(readOnly);

  const int fd = open("after.bin", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  plat::BackgroundWriter writer(fd);
  writer.Write(-1, "x", 1);  // no such place
  writer.Write(0, "kept", 4);
  EXPECT_FALSE(writer.Drain());
  EXPECT_EQ(dir.Read("after.bin"), "kept");
  close(fd);
}

}  // namespace
