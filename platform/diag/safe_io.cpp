#include "platform/diag/safe_io.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

SafeText::SafeText(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {
  if (capacity_ > 0) buffer_[0] = 0;
}

SafeText& SafeText::Add(const char* text) {
  if (!text || capacity_ == 0) return *this;
  while (*text && used_ + 1 < capacity_) buffer_[used_++] = *text++;
  buffer_[used_] = 0;
  return *this;
}

SafeText& SafeText::AddInt(long long value) {
  char digits[24];
  int n = 0;
  // Negate in unsigned arithmetic so that the lowest value does not overflow.
  unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[n++] = '-';
  char text[24];
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  text[n] = 0;
  return Add(text);
}

SafeText& SafeText::AddHex(unsigned long long value) {
  static const char kDigits[] = "0123456789ABCDEF";
  char text[24] = "0x";
  char digits[17];
  int n = 0;
  do {
    digits[n++] = kDigits[value & 15];
    value >>= 4;
  } while (value != 0);
  for (int i = 0; i < n; ++i) text[2 + i] = digits[n - 1 - i];
  text[2 + n] = 0;
  return Add(text);
}

namespace {

// The system calls are made directly: a sanitizer's wrapper of write() would
// check the bytes first and report the red zones of the stack memory that a
// crash dump copies. A negative offset writes at the file position.
bool WriteLoop(int fd, const void* data, size_t size, long long offset) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    long n = offset < 0 ? syscall(SYS_write, fd, p, size) : syscall(SYS_pwrite64, fd, p, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
    if (offset >= 0) offset += n;
  }
  return true;
}

}  // namespace

bool WriteAll(int fd, const void* data, size_t size) { return WriteLoop(fd, data, size, -1); }

bool WriteAllAt(int fd, const void* data, size_t size, uint64_t offset) {
  if (offset > static_cast<uint64_t>(INT64_MAX)) {
    errno = EINVAL;
    return false;
  }
  return WriteLoop(fd, data, size, static_cast<long long>(offset));
}

}  // namespace plat
