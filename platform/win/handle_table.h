// Handles of the window layer's objects (menus, accelerator tables, cursors,
// GDI objects and device contexts): a slot index plus a generation, packed in
// 32 bits, so that a handle that outlives its object resolves to nothing
// instead of to whatever took its slot. T needs the fields generation and used.
#pragma once

#include <cstdint>
#include <vector>

namespace plat::win {

template <typename T>
class HandleTable {
 public:
  // A fresh slot (value-initialised) and its handle value; 0 when full.
  uintptr_t Add() {
    size_t i = 0;
    while (i < slots_.size() && slots_[i].used) ++i;
    if (i == slots_.size()) {
      if (i >= 0xFFFF) return 0;
      slots_.emplace_back();
    }
    uint16_t gen = static_cast<uint16_t>(slots_[i].generation + 1);
    if (gen == 0) gen = 1;
    slots_[i] = T();
    slots_[i].generation = gen;
    slots_[i].used = true;
    return (static_cast<uintptr_t>(gen) << 16) | (i + 1);
  }
  // The object behind a handle value; null when stale or forged.
  T* Get(uintptr_t h) {
    if (h == 0 || h > 0xFFFFFFFFu) return nullptr;
    size_t i = h & 0xFFFF;
    if (i == 0 || i > slots_.size()) return nullptr;
    T& t = slots_[i - 1];
    if (!t.used || t.generation != static_cast<uint16_t>(h >> 16)) return nullptr;
    return &t;
  }
  void Free(uintptr_t h) {
    T* t = Get(h);
    if (!t) return;
    uint16_t gen = t->generation;
    *t = T();
    t->generation = gen;
  }
  // The handle value of a live slot.
  uintptr_t HandleOf(const T* t) const {
    size_t i = static_cast<size_t>(t - slots_.data());
    return (static_cast<uintptr_t>(t->generation) << 16) | (i + 1);
  }
  std::vector<T>& Slots() { return slots_; }

 private:
  std::vector<T> slots_;
};

}  // namespace plat::win
