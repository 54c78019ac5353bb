#include "platform/base/memory.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/sanitizer.h"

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

namespace {

// The size of a large page, to which large blocks are rounded and aligned.
constexpr size_t kLargePage = size_t(2) << 20;

}  // namespace

size_t LargeBlockRoom(size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

#if GW_ADDRESS_SANITIZER
// Under the address sanitizer the allocator's own blocks, which it watches.
void* AllocateLargeBlock(size_t bytes) { return bytes ? std::aligned_alloc(64, LargeBlockRoom(bytes)) : nullptr; }
void FreeLargeBlock(void* block, size_t) { std::free(block); }
#else
void* AllocateLargeBlock(size_t bytes) {
  if (bytes == 0) return nullptr;
  // Mapped a large page longer than needed, so that an aligned run of the
  // size lies in it; the rest is given back at once.
  const size_t room = LargeBlockRoom(bytes);
  const size_t mapped = room + kLargePage;
  void* pages = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(pages);
  const uintptr_t aligned = (start + kLargePage - 1) & ~uintptr_t(kLargePage - 1);
  if (aligned > start) munmap(pages, aligned - start);
  if (start + mapped > aligned + room) munmap(reinterpret_cast<void*>(aligned + room), start + mapped - aligned - room);
  auto* block = reinterpret_cast<void*>(aligned);
  // Only a hint: without large pages the block is made of small ones.
  madvise(block, room, MADV_HUGEPAGE);
  return block;
}

void FreeLargeBlock(void* block, size_t bytes) {
  if (block) munmap(block, LargeBlockRoom(bytes));
}
#endif

}  // namespace plat
