// The machine's memory status, in the shape of GlobalMemoryStatus.
#pragma once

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

}  // namespace plat
