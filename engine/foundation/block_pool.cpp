#include "engine/foundation/block_pool.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "engine/foundation/error_log.h"
#include "platform/base/memory.h"
#include "platform/base/sanitizer.h"

#if GW_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define GW_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define GW_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define GW_POISON(p, n) ((void)(p), (void)(n))
#define GW_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace block_pool {

namespace {

constexpr size_t kStep = 16;
constexpr size_t kSizes = kLargestPooled / kStep;
// The first slab of a size holds this many bytes at least, and a slab never
// more than kLargestSlab (beyond it, more slabs of that size). A slab of
// kLargestSlab bytes, head included, is a large block of the system, aligned
// to its large pages.
constexpr size_t kFirstSlab = 4096;
constexpr size_t kLargestSlab = size_t(2) << 20;
#if GW_ADDRESS_SANITIZER
constexpr bool kQuarantine = true;
// Freed blocks of a size wait until this many are free before one is reused.
constexpr size_t kQuarantineBlocks = 4096;
#else
constexpr bool kQuarantine = false;
constexpr size_t kQuarantineBlocks = 0;
#endif

// A free block holds the next free block of its size.
struct FreeBlock {
  FreeBlock* next;
};

// A slab begins with the slab made before it, so that every slab stays
// reachable, and the next slab of its size; its blocks follow on the next
// 16-byte boundary.
struct SlabHead {
  SlabHead* previous;
  SlabHead* nextOfSize;
  size_t bytes;
};
constexpr size_t kSlabHead = (sizeof(SlabHead) + kStep - 1) / kStep * kStep;

struct Pool {
  FreeBlock* head;  // handed out first
  FreeBlock* tail;  // a freed block joins here under the sanitizer, else at the head
  size_t free;
  char* carve;      // the next block of the slab being carved
  char* end;
  size_t made;      // blocks carved since the size last started over
  SlabHead* first;  // the size's slabs, in the order they were made
  SlabHead* current;
};

// Plain data, set up before any constructor runs and never torn down: sprites
// that statics own are freed at exit, in no order with this file's statics.
constinit Pool pools[kSizes] = {};
constinit SlabHead* lastSlab = nullptr;
constinit size_t live = 0;
constinit size_t slabs = 0;

size_t SizeClass(size_t size) { return size == 0 ? 0 : (size - 1) / kStep; }

void NewSlab(Pool& pool, size_t blockBytes) {
  size_t bytes = pool.made * blockBytes;
  if (bytes < kFirstSlab) bytes = kFirstSlab;
  if (bytes > kLargestSlab) bytes = kLargestSlab;
  const bool large = bytes == kLargestSlab;
  if (large) bytes = kLargestSlab - kSlabHead;
  bytes = bytes / blockBytes * blockBytes;
  if (bytes < blockBytes) bytes = blockBytes;
  auto* slab = static_cast<char*>(large ? plat::AllocateLargeBlock(kLargestSlab) : std::malloc(kSlabHead + bytes));
  if (!slab) FatalStop("!!!ERROR!!! block pool: not enough memory for %zu bytes", bytes);
  auto* head = reinterpret_cast<SlabHead*>(slab);
  head->previous = lastSlab;
  head->nextOfSize = nullptr;
  head->bytes = bytes;
  lastSlab = head;
  ++slabs;
  (pool.current ? pool.current->nextOfSize : pool.first) = head;
  pool.current = head;
  pool.carve = slab + kSlabHead;
  pool.end = pool.carve + bytes;
  GW_POISON(pool.carve, bytes);
}

// Carving goes on in the size's next slab made before, or in a new one.
void NextSlab(Pool& pool, size_t blockBytes) {
  SlabHead* next = pool.current ? pool.current->nextOfSize : pool.first;
  if (!next) return NewSlab(pool, blockBytes);
  pool.current = next;
  pool.carve = reinterpret_cast<char*>(next) + kSlabHead;
  pool.end = pool.carve + next->bytes;
}

// Every block of the size is free: the free list is let go and carving
// starts over at the front of the first slab.
void StartOver(Pool& pool) {
  pool.head = pool.tail = nullptr;
  pool.free = 0;
  pool.made = 0;
  pool.current = nullptr;
  pool.carve = pool.end = nullptr;
}

}  // namespace

void* Allocate(size_t size) {
  if (size > kLargestPooled) {
    void* p = ::operator new(size, std::nothrow);
    if (!p) FatalStop("!!!ERROR!!! block pool: not enough memory for %zu bytes", size);
    return p;
  }
  Pool& pool = pools[SizeClass(size)];
  const size_t blockBytes = (SizeClass(size) + 1) * kStep;
  ++live;
  if (pool.free > kQuarantineBlocks) {
    FreeBlock* block = pool.head;
    GW_UNPOISON(block, blockBytes);
    pool.head = block->next;
    if (!pool.head) pool.tail = nullptr;
    --pool.free;
    return block;
  }
  if (pool.carve == pool.end) NextSlab(pool, blockBytes);
  void* block = pool.carve;
  pool.carve += blockBytes;
  ++pool.made;
  GW_UNPOISON(block, blockBytes);
  return block;
}

void Free(void* block, size_t size) {
  if (!block) return;
  if (size > kLargestPooled) {
    ::operator delete(block);
    return;
  }
  Pool& pool = pools[SizeClass(size)];
  const size_t blockBytes = (SizeClass(size) + 1) * kStep;
  --live;
  auto* freed = static_cast<FreeBlock*>(block);
  if (kQuarantine) {
    // Last in line: the block waits behind every other free block.
    freed->next = nullptr;
    if (pool.tail) {
      GW_UNPOISON(pool.tail, sizeof(FreeBlock));
      pool.tail->next = freed;
      GW_POISON(pool.tail, sizeof(FreeBlock));
    } else {
      pool.head = freed;
    }
    pool.tail = freed;
  } else {
    // First in line: the block most recently used is the one in the cache.
    freed->next = pool.head;
    pool.head = freed;
  }
  ++pool.free;
  GW_POISON(block, blockBytes);
  // No block of the size is in use (a map gone whole): the next blocks are
  // carved front to back again, so that the objects of the next load lie
  // side by side in the order they are made, as those of the first load
  // did, not in the order the last ones were freed. Under the sanitizer
  // only once the blocks held back exceed what it holds back anyway.
  if (pool.free == pool.made && pool.free > kQuarantineBlocks) StartOver(pool);
}

size_t LiveBlocks() { return live; }

size_t SlabCount() { return slabs; }

}  // namespace block_pool
