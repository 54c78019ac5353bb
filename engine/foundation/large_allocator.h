// An allocator for the arrays a whole map's worth of sprites fills for a
// short while (a save's lists): an array of LARGE_ALLOCATOR::kLargeArray
// bytes or more is a large block of the system (platform/base/memory.h),
// which costs a page fault per large page instead of one per small page; a
// smaller one comes from operator new.
//   std::vector<SPRITE*, LARGE_ALLOCATOR<SPRITE*>> sprites;
#pragma once

#include <cstddef>
#include <new>

#include "engine/foundation/error_log.h"
#include "platform/base/memory.h"

template <typename T>
class LARGE_ALLOCATOR {
 public:
  using value_type = T;
  static constexpr size_t kLargeArray = size_t(1) << 20;

  LARGE_ALLOCATOR() = default;
  template <typename U>
  LARGE_ALLOCATOR(const LARGE_ALLOCATOR<U>&) {}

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
  bool operator==(const LARGE_ALLOCATOR<U>&) const {
    return true;
  }
};
