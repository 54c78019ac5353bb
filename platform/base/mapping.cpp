/*
 * Maps data tree files read-only and remembers each view's length by its address, since UnmapView
 * gets the address alone but munmap needs both. A mutex guards that table.
 */
#include "platform/base/mapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/base/paths.h"

namespace plat {

namespace {
std::mutex g_lock;
std::map<const void*, size_t> g_views;
}  // namespace

MappedView MapFile(std::string_view name) {
  MappedView v;
  // A file of the data tree, through the gate: a regular file only, never one
  // a link leads outside to.
  unsigned long long size = 0;
  // Set beforehand, so that a refusal that leaves errno alone still reports a reason.
  errno = ENOENT;
  const int fd = OpenGatedDescriptor(name, FileReach::DataTree, &size);
  if (fd < 0) {
    v.failure = MapFailure::Open;
    v.error = errno ? errno : ENOENT;
    return v;
  }
  if (size == 0 || size > SIZE_MAX) {
    close(fd);
    v.failure = MapFailure::Mapping;
    v.error = EINVAL;
    return v;
  }
  void* p = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
  // Saved before close can change it; the mapping itself outlives the descriptor.
  int err = errno;
  close(fd);
  if (p == MAP_FAILED) {
    v.failure = MapFailure::View;
    v.error = err;
    return v;
  }
  v.data = p;
  v.size = static_cast<size_t>(size);
  std::lock_guard<std::mutex> g(g_lock);
  g_views[p] = v.size;
  return v;
}

void UnmapView(const void* data) {
  if (!data) return;
  size_t size = 0;
  {
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_views.find(data);
    // An address not in the table, such as one already released, is ignored.
    if (it == g_views.end()) return;
    size = it->second;
    // Removed before the unmapping: afterwards the system may give the same address to a new view,
    // whose entry would be lost.
    g_views.erase(it);
  }
  munmap(const_cast<void*>(data), size);
}

}  // namespace plat
