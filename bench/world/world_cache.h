// The world benchmarks build one world per sprite count, once, and make its
// map and index the global ones whenever a benchmark takes it.
#pragma once

#include <map>
#include <memory>

template <class WORLD>
WORLD& CachedWorld(int count) {
  static std::map<int, std::unique_ptr<WORLD>> worlds;
  auto& w = worlds[count];
  if (!w) w = std::make_unique<WORLD>(count);
  w->Use();
  return *w;
}
