// File functions on names as the engine writes them (backslashes, any case):
// open, existence, length, rename, remove, the working directory, the file
// search, file times, the read-only mapping of a whole file, and the
// load-progress hook that loaders call as they go.
#pragma once

#include <cstdio>
#include <memory>

#include "engine/foundation/text_string.h"
#include "platform/base/wintypes.h"

namespace plat {
class FileSearch;
}

// Null for an empty name, without touching the file system.
FILE* FOpen(const STRING& name, const char* mode);
// A regular file of the data tree that can be opened for reading (never a
// FIFO, a device or a file that a link leads to outside the tree).
bool FileExists(const STRING& name);
int FileLength(const STRING& name);  // 0 when the file cannot be opened
// Replaces an existing file of the new name; the move is on disk when the
// call returns. 0 on success, 1 on failure.
int RenameFile(const STRING& oldName, const STRING& newName);
int RemoveFile(const STRING& name);  // 0 on success, -1 on failure
STRING GetCurrentDir();              // empty on failure

// A running file search. It owns what the search holds and releases it when
// the search ends, when a new search starts on it, or when it goes out of
// scope, so a search abandoned early leaks nothing.
class FindHandle {
 public:
  FindHandle();
  ~FindHandle();
  FindHandle(FindHandle&& other) noexcept;
  FindHandle& operator=(FindHandle&& other) noexcept;
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;

  bool IsValid() const { return search_ != nullptr; }
  void Close();

 private:
  friend STRING FindFirstName(FindHandle& handle, const STRING& pattern, FILETIME* lastWrite);
  friend STRING FindNextName(FindHandle& handle, FILETIME* lastWrite);
  std::unique_ptr<plat::FileSearch> search_;
};

// The first name (without its folder) that matches the pattern, or empty
// with an invalid handle when nothing does. Names of a folder's contents
// include "." and "..".
STRING FindFirstName(FindHandle& handle, const STRING& pattern, FILETIME* lastWrite);
// The next name; at the end the search is closed and the result is empty.
STRING FindNextName(FindHandle& handle, FILETIME* lastWrite);

// 1 when the file cannot be opened, else 0. The creation time cannot be set
// on this system; SetFileTimes sets the other two.
int GetFileTimes(const STRING& name, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
int SetFileTimes(const STRING& name, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite);

// A read-only view of the whole file, or null (the failed step is logged).
// An empty file cannot be mapped. The view's size is stored when asked for
// (else take it from FileLength).
const void* FFileMapping(const STRING& name, size_t* size = nullptr);
void UnmapFile(const void* view);

// Called by loaders with 10 or 0 as they go; the map's start-up points it at
// its loading screen. Until then it does nothing.
using LoadProgressFunction = void (*)(int);
void NoLoadProgress(int);
extern LoadProgressFunction LoadProgressHook;
// The values the loaders pass: the loading screen begins, shows one more
// step, ends.
constexpr int kLoadProgressBegin = 10;
constexpr int kLoadProgressStep = 0;
constexpr int kLoadProgressEnd = 9;
// Calls the hook when one is set.
inline void LoadProgress(int value) {
  if (LoadProgressHook) LoadProgressHook(value);
}
// Ends the loading screen: the end value, then steps for holdMs of the
// multimedia timer so that the screen stays up that long; the steps only
// while someone shows the screen.
void EndLoadingScreen(uint32_t holdMs);
