// Signal-safe text and writes, and the system error codes of errno values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/diag/safe_io.h"
#include "platform/diag/system_error.h"

namespace {

// Checks text built in a caller's buffer, writes to a file descriptor, and the mapping from errno
// values to system error codes. SafeText is compared as a C string, so its buffer has to stay
// terminated even when the text is cut. The write test patches a file in the middle and reads it
// back.
TEST(DiagSafeText, NumbersAndCutting) {
  struct Case {
    long long value;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {-42, "-42"}, {LLONG_MAX, "9223372036854775807"},
               {LLONG_MIN, "-9223372036854775808"}};
  for (const Case& c : cases) {
    char buf[64];
    plat::SafeText t(buf, sizeof buf);
    t.AddInt(c.value);
    EXPECT_STREQ(t.c_str(), c.text);
  }
  char buf[64];
  plat::SafeText hex(buf, sizeof buf);
  hex.AddHex(0).Add(" ").AddHex(0xC0000005u).Add(" ").AddHex(ULLONG_MAX);
  EXPECT_STREQ(hex.c_str(), "0x0 0xC0000005 0xFFFFFFFFFFFFFFFF");
  char small[8];
  // Eight bytes hold seven characters and the terminator, so "Saved dump" ends at "Saved d" and
  // the number added after it leaves no trace.
  plat::SafeText cut(small, sizeof small);
  cut.Add("Saved dump").AddInt(12345);
  EXPECT_STREQ(cut.c_str(), "Saved d");
  EXPECT_EQ(cut.size(), 7u);
}

TEST(DiagSafeIo, WritesWholeAndAtAnOffset) {
  char name[] = "/tmp/gwdiag-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  std::string big(200000, 'x');
  EXPECT_TRUE(plat::WriteAll(fd, big.data(), big.size()));
  EXPECT_TRUE(plat::WriteAllAt(fd, "AB", 2, 10));
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 200000);  // the position stays after the patch
  char back[4] = {};
  // Reading three bytes from offset 9 takes one untouched x and the patch at 10 and 11; the zeroed
  // fourth byte ends the string.
  EXPECT_EQ(pread(fd, back, 3, 9), 3);
  EXPECT_STREQ(back, "xAB");
  close(fd);
  unlink(name);
  errno = 0;
  EXPECT_FALSE(plat::WriteAll(-1, "a", 1));
  EXPECT_EQ(errno, EBADF);
}

TEST(DiagSystemError, ErrnoValuesGiveSystemErrorCodes) {
  struct Case {
    int error;
    LONG code;
  } cases[] = {
      {0, 0},       {ENOENT, 3},   {ENOTDIR, 3},  {EACCES, 5},        {EPERM, 5},   {EISDIR, 5},
      {EMFILE, 4},  {EBADF, 6},    {ENOMEM, 8},   {EROFS, 19},        {EEXIST, 80}, {ENOSPC, 112},
      {EINVAL, 87}, {EIO, 29},     {ENAMETOOLONG, 206}, {ELOOP, 31},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::SystemErrorFromErrno(c.error), c.code) << c.error;
}

}  // namespace
