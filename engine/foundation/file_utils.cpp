/*
 * Puts the engine's STRING names in front of the platform layer's file calls and turns their
 * answers into small status integers, empty strings or null. A search keeps its state in the
 * caller's FindHandle: FindFirstName starts it, and FindNextName continues it until an empty
 * string marks the end. Loading progress runs through one shared hook, which EndLoadingScreen
 * keeps calling while it waits.
 */
#include "engine/foundation/file_utils.h"

#include <cerrno>
#include <climits>

#include "engine/foundation/error_log.h"
#include "engine/foundation/stream.h"
#include "platform/base/clock.h"
#include "platform/base/find.h"
#include "platform/base/mapping.h"
#include "platform/base/paths.h"

FILE* FOpen(const STRING& name, const char* mode) {
  if (name.IsEmpty()) return nullptr;
  return plat::OpenFile(name.c_str(), mode);
}

bool FileExists(const STRING& name) {
  // Opened as the data file it names is read: a FIFO does not block and, like
  // a device or a link out of the data tree, does not count as there.
  FILE* f = name.IsEmpty() ? nullptr : plat::OpenDataFile(name.c_str());
  if (!f) return false;
  std::fclose(f);
  return true;
}

int FileLength(const STRING& name) {
  FSTREAM file(name, "rb");
  return file.IsOpen() ? file.Length() : 0;
}

int RenameFile(const STRING& oldName, const STRING& newName) {
  return plat::RenameReplace(oldName.c_str(), newName.c_str()) ? 0 : 1;
}

int RemoveFile(const STRING& name) { return plat::RemoveFile(name.c_str()) ? 0 : -1; }

STRING GetCurrentDir() { return STRING(plat::CurrentDir().c_str()); }

// Defaulted here and not in the header, where plat::FileSearch is only declared: unique_ptr needs
// the complete type to delete it.
FindHandle::FindHandle() = default;
FindHandle::~FindHandle() = default;
FindHandle::FindHandle(FindHandle&& other) noexcept = default;
FindHandle& FindHandle::operator=(FindHandle&& other) noexcept = default;

void FindHandle::Close() { search_.reset(); }

namespace {

STRING TakeEntry(const plat::FindEntry& entry, FILETIME* lastWrite) {
  if (lastWrite) *lastWrite = entry.lastWrite;
  return STRING(entry.name.c_str());
}

}  // namespace

STRING FindFirstName(FindHandle& handle, const STRING& pattern, FILETIME* lastWrite) {
  // Closing first means that an empty pattern or a failed search leaves the handle invalid, not
  // still on its former search.
  handle.Close();
  if (pattern.IsEmpty()) return STRING();
  auto search = std::make_unique<plat::FileSearch>(pattern.c_str());
  plat::FindEntry entry;
  if (!search->Next(entry)) return STRING();
  // The handle takes the search only once a first entry exists; until then the local pointer frees
  // it on return.
  handle.search_ = std::move(search);
  return TakeEntry(entry, lastWrite);
}

STRING FindNextName(FindHandle& handle, FILETIME* lastWrite) {
  if (!handle.search_) return STRING();
  plat::FindEntry entry;
  if (!handle.search_->Next(entry)) {
    handle.Close();
    return STRING();
  }
  return TakeEntry(entry, lastWrite);
}

int GetFileTimes(const STRING& name, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  if (!FileExists(name)) return 1;
  // Read into locals first, so the caller's values stay untouched on failure and each output
  // pointer may be null.
  FILETIME c, a, w;
  if (!plat::GetFileTimes(name.c_str(), &c, &a, &w)) return 1;
  if (creation) *creation = c;
  if (lastAccess) *lastAccess = a;
  if (lastWrite) *lastWrite = w;
  return 0;
}

int SetFileTimes(const STRING& name, const FILETIME* creation, const FILETIME* lastAccess,
                 const FILETIME* lastWrite) {
  // Mode "r+b" needs an existing, writable file and neither creates nor truncates it.
  FILE* f = FOpen(name, "r+b");
  if (!f) return 1;
  std::fclose(f);
  return plat::SetFileTimes(name.c_str(), creation, lastAccess, lastWrite) ? 0 : 1;
}

const void* FFileMapping(const STRING& name, size_t* size) {
  plat::MappedView view = plat::MapFile(name.c_str());
  if (size) *size = view.size;
  if (view.data) return view.data;
  if (ErrorLog) {
    unsigned code = static_cast<unsigned>(view.error);
    switch (view.failure) {
      case plat::MapFailure::Open:
        ErrorLog->Log("!!!ERROR!!! FFileMapping(%s):Can't CreateFile %u", name.c_str(), code);
        break;
      case plat::MapFailure::Mapping:
        ErrorLog->Log("!!!ERROR!!! FFileMapping(%s):Can't CreateFileMapping %u", name.c_str(), code);
        break;
      // A null view without a named failure shares this message, so it is logged too.
      case plat::MapFailure::View:
      case plat::MapFailure::None:
        ErrorLog->Log("!!!ERROR!!! FFileMapping(%s):Can't MapViewOfFile %u", name.c_str(), code);
        break;
    }
  }
  return nullptr;
}

void UnmapFile(const void* view) { plat::UnmapView(view); }

void NoLoadProgress(int) {}

LoadProgressFunction LoadProgressHook = NoLoadProgress;

void EndLoadingScreen(uint32_t holdMs) {
  LoadProgress(kLoadProgressEnd);
  const uint32_t shown = plat::TimeGetTime();
  // Unsigned subtraction survives a wrap of the timer: from 4294967290 to 4 gives 10 ms. The hook
  // is tested again on each pass because a step may change it.
  while (LoadProgressHook && LoadProgressHook != NoLoadProgress && plat::TimeGetTime() - shown < holdMs) {
    LoadProgress(kLoadProgressStep);
    plat::SleepMs(10);
  }
}
