// FetchLines: asks the processor to bring every cache line of a block into
// the cache without waiting for it. A walk over objects scattered through a
// large map (the memory a cut of a few sprites reaches) issues it for what
// it will read a little later, so that the misses overlap instead of coming
// one after the other.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kCacheLine = 64;

// One line. On x86 the instruction is written out: the optimizer may drop
// a __builtin_prefetch whose function has no other effect, once it is
// inlined into a loop.
inline void FetchLine(uintptr_t at) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*reinterpret_cast<const char*>(at)));
#else
  __builtin_prefetch(reinterpret_cast<const void*>(at));
#endif
}

// Every line that bytes [p, p + bytes) touch; nothing for a null block.
inline void FetchLines(const void* p, size_t bytes) {
  if (p == nullptr) return;
  const uintptr_t first = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(kCacheLine - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(p) + bytes;
  for (uintptr_t at = first; at < end; at += kCacheLine) FetchLine(at);
}
