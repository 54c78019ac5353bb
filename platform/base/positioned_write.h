// Writes at a place of a file through its descriptor, whole: a call of the
// system that writes in part is followed by one for the rest. Runs of bytes
// that lie apart in memory and follow one another in the file go with as few
// calls as the system allows (it takes up to 1,024 runs a call).
//   plat::WriteAt(fd, at, bytes, length);
//   iovec runs[] = {{a, n}, {b, m}};
//   plat::WriteGatheredAt(fd, at, runs, 2);   // a's n bytes, then b's m
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

namespace plat {

// True when every byte reached the file.
bool WriteAt(int fd, int64_t at, const void* bytes, size_t length);
bool WriteGatheredAt(int fd, int64_t at, const iovec* runs, size_t count);

}  // namespace plat
