// Read-only mapping of a whole file into memory.
#pragma once

#include <cstddef>
#include <string_view>

namespace plat {

enum class MapFailure { None, Open, Mapping, View };

struct MappedView {
  const void* data = nullptr;
  size_t size = 0;
  MapFailure failure = MapFailure::None;
  int error = 0;  // errno of the failed step
};

// Maps the whole file; an empty file cannot be mapped (the mapping step fails),
// as on Windows. Release with UnmapView.
MappedView MapFile(std::string_view name);
void UnmapView(const void* data);

}  // namespace plat
