#include "platform/base/positioned_write.h"

#include <unistd.h>

#include <cerrno>

namespace plat {

namespace {

// Runs per call to the system (its own limit is 1,024).
constexpr size_t kBatchRuns = 1024;

}  // namespace

bool WriteAt(int fd, int64_t at, const void* bytes, size_t length) {
  const iovec run{const_cast<void*>(bytes), length};
  return WriteGatheredAt(fd, at, &run, 1);
}

bool WriteGatheredAt(int fd, int64_t at, const iovec* runs, size_t count) {
  // A run written in part goes on from where the call stopped.
  size_t next = 0, doneInRun = 0;
  for (;;) {
    while (next < count && runs[next].iov_len == doneInRun) {
      ++next;
      doneInRun = 0;
    }
    if (next == count) return true;
    iovec batch[kBatchRuns];
    size_t n = 0;
    for (size_t i = next; i < count && n < kBatchRuns; ++i, ++n) {
      const size_t skip = i == next ? doneInRun : 0;
      batch[n] = iovec{static_cast<unsigned char*>(runs[i].iov_base) + skip, runs[i].iov_len - skip};
    }
    const ssize_t written = pwritev(fd, batch, int(n), off_t(at));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += written;
    size_t left = size_t(written);
    while (left > 0 && left >= runs[next].iov_len - doneInRun) {
      left -= runs[next].iov_len - doneInRun;
      doneInRun = 0;
      ++next;
    }
    doneInRun += left;
  }
}

}  // namespace plat
