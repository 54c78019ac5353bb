#include "platform/base/memory.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace plat {

MemoryStatus GetMemoryStatus() {
  MemoryStatus m;
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (f) {
    char key[64];
    unsigned long long kb;
    char unit[16];
    uint64_t swapTotal = 0, swapFree = 0;
    while (std::fscanf(f, "%63s %llu %15s", key, &kb, unit) >= 2) {
      uint64_t bytes = kb * 1024ull;
      if (!std::strcmp(key, "MemTotal:")) m.totalPhys = bytes;
      else if (!std::strcmp(key, "MemAvailable:")) m.availPhys = bytes;
      else if (!std::strcmp(key, "SwapTotal:")) swapTotal = bytes;
      else if (!std::strcmp(key, "SwapFree:")) swapFree = bytes;
    }
    std::fclose(f);
    m.totalPageFile = m.totalPhys + swapTotal;
    m.availPageFile = m.availPhys + swapFree;
  }
  if (m.totalPhys) m.memoryLoad = static_cast<uint32_t>(100 - (m.availPhys * 100) / m.totalPhys);
  struct rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    m.totalVirtual = rl.rlim_cur;
  } else {
    m.totalVirtual = 1ull << 47;
  }
  m.availVirtual = m.totalVirtual;
  return m;
}

void* AllocateZeroedPages(size_t bytes) {
  if (bytes == 0) return nullptr;
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

void FreeZeroedPages(void* pages, size_t bytes) {
  if (pages) munmap(pages, bytes);
}

}  // namespace plat
