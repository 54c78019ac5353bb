// Output that is safe inside a signal handler: text built in a buffer the
// caller owns (no allocation, no stdio) and writes straight to a descriptor.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// Appends to a fixed buffer, always zero-terminated; what does not fit is cut.
//   char buf[256];
//   SafeText t(buf, sizeof buf);
//   t.Add("error ").AddInt(3);
class SafeText {
 public:
  SafeText(char* buffer, size_t capacity);
  SafeText& Add(const char* text);
  SafeText& AddInt(long long value);
  SafeText& AddHex(unsigned long long value);  // "0x" and upper-case digits
  const char* c_str() const { return buffer_; }
  size_t size() const { return used_; }

 private:
  char* buffer_;
  size_t capacity_;
  size_t used_ = 0;
};

// Writes all bytes, retrying after interruptions and short writes. The bytes
// may be any memory of the process (a stack, say): the kernel reads them, so
// an unreadable range fails with EFAULT instead of faulting. False with errno
// set on failure.
bool WriteAll(int fd, const void* data, size_t size);
// The same at a file offset, leaving the file position alone.
bool WriteAllAt(int fd, const void* data, size_t size, uint64_t offset);

}  // namespace plat
