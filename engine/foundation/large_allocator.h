// An allocator for arrays that are filled soon after they are made (a save's
// lists of a whole map's sprites, a compiler's buffers): an array of
// kLargeArray bytes or more is a large block of the system
// (platform/base/memory.h), which costs a page fault per large page instead
// of one per small page; a smaller one comes from operator new.
//   std::vector<SPRITE*, LARGE_ALLOCATOR<SPRITE*>> sprites;
#pragma once

#include <cstddef>
#include <new>

#include "engine/foundation/error_log.h"
#include "platform/base/memory.h"

template <typename T, size_t kLargeArrayBytes = size_t(1) << 20>
class LARGE_ALLOCATOR {
 public:
  using value_type = T;
  static constexpr size_t kLargeArray = kLargeArrayBytes;
  template <typename U>
  struct rebind {
    using other = LARGE_ALLOCATOR<U, kLargeArrayBytes>;
  };

  LARGE_ALLOCATOR() = default;
  template <typename U>
  LARGE_ALLOCATOR(const LARGE_ALLOCATOR<U, kLargeArrayBytes>&) {}

  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kLargeArray) return static_cast<T*>(::operator new(bytes));
    void* block = plat::AllocateLargeBlock(bytes);
    if (!block) FatalStop("!!!ERROR!!! not enough memory for %zu bytes", bytes);
    return static_cast<T*>(block);
  }
  void deallocate(T* p, size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kLargeArray) {
      ::operator delete(p);
    } else {
      plat::FreeLargeBlock(p, bytes);
    }
  }

  template <typename U>
  bool operator==(const LARGE_ALLOCATOR<U, kLargeArrayBytes>&) const {
    return true;
  }
};
