// The machine's memory status, in the shape of GlobalMemoryStatus.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

struct MemoryStatus {
  uint32_t memoryLoad = 0;  // percent in use
  uint64_t totalPhys = 0;
  uint64_t availPhys = 0;
  uint64_t totalPageFile = 0;
  uint64_t availPageFile = 0;
  uint64_t totalVirtual = 0;
  uint64_t availVirtual = 0;
};

MemoryStatus GetMemoryStatus();

// Pages of zeroes straight from the system, page-aligned: nothing is written
// to make them, and a page is only touched (and takes memory) once it is
// written. Null for 0 bytes or when the system has no memory left. Release
// with the same size.
void* AllocateZeroedPages(size_t bytes);
void FreeZeroedPages(void* pages, size_t bytes);

// A large block (the buffers of a save, the largest slabs of the block
// pools): pages of the system backed by large pages where the system has
// them, so that filling it costs a page fault per 2 MiB rather than one per
// 4 KiB page (on a virtual machine each fault is dear) and reading it an
// address translation per 2 MiB; given back to the system when freed. At least
// `bytes` bytes, 64-byte aligned; LargeBlockRoom tells the bytes it holds.
// Null for 0 bytes or when the system has no memory left. Release with the
// size asked for (or any size of the same room).
void* AllocateLargeBlock(size_t bytes);
void FreeLargeBlock(void* block, size_t bytes);
size_t LargeBlockRoom(size_t bytes);

}  // namespace plat
