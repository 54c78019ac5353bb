// File search with wildcards and file times, with the Windows semantics the
// engine relies on: names match without regard to case, "*" and "?" as
// wildcards ("*.*" matches every name), and a search of a folder's contents
// also yields "." and "..".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/paths.h"
#include "platform/base/wintypes.h"

namespace plat {

struct FindEntry {
  std::string name;  // without the folder
  bool isDirectory = false;
  uint64_t size = 0;
  FILETIME lastWrite;
};

// Whether a name matches a wildcard pattern, without regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// A search over the entries of one folder that match the last component of the
// pattern ("maps\*.map"). Entries come in name order. The folder is opened
// through the file gate: a pattern that data or a script gives searches only
// a folder whose real path lies in the data tree (a folder link leading out
// of it gives nothing, with a logged line).
class FileSearch {
 public:
  explicit FileSearch(std::string_view pattern, FileReach reach = FileReach::DataTree);
  bool Next(FindEntry& entry);  // false at the end
  bool Empty() const { return entries_.empty(); }

 private:
  std::vector<FindEntry> entries_;
  size_t next_ = 0;
};

// File times; the creation time is the birth time where the file system keeps
// one, else the last change. Setting cannot change the creation time here.
bool GetFileTimes(std::string_view name, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
bool SetFileTimes(std::string_view name, const FILETIME* creation, const FILETIME* lastAccess,
                  const FILETIME* lastWrite);

}  // namespace plat
