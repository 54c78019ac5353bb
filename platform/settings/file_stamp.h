// What tells whether a file was replaced or changed since it was read: its
// identity, size and modification time. Used by the settings stores to re-read
// a file only when another writer has touched it.
#pragma once

#include <sys/types.h>

#include <string>

namespace plat {

struct FileStamp {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  long long mtimeNs = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& hostPath);

// Creates the folder and the folders above it (mode 0700 for new ones).
bool MakeDirectories(const std::string& hostPath);

}  // namespace plat
