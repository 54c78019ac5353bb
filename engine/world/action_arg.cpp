#include "engine/world/action_arg.h"

#include <cstddef>
#include <vector>

namespace {

enum class Kind : uint8_t { None, Stream, Text };

struct Slot {
  void* object = nullptr;
  Kind kind = Kind::None;
  uint16_t generation = 0;
};

// Handle 0 is never given: it stands for "none", as a null pointer did, and
// slot 0 is made with the first entry. An empty vector is made before any
// code runs, so a look-up needs no check that it was made.
std::vector<Slot> slots;

int32_t Enter(void* object, Kind kind) {
  if (slots.empty()) slots.emplace_back();
  size_t i = 1;
  while (i < slots.size() && slots[i].kind != Kind::None) ++i;
  // The handle keeps 16 bits for the slot: past that nothing more is lent.
  if (i > 0xFFFF) return 0;
  if (i == slots.size()) slots.emplace_back();
  Slot& s = slots[i];
  s.object = object;
  s.kind = kind;
  s.generation = uint16_t(s.generation + 1);
  return int32_t(uint32_t(s.generation) << 16 | uint32_t(i));
}

void* Resolve(int32_t handle, Kind kind) {
  const uint32_t index = uint32_t(handle) & 0xFFFF, generation = uint32_t(handle) >> 16;
  if (index == 0 || index >= slots.size()) return nullptr;
  const Slot& s = slots[index];
  return s.kind == kind && s.generation == generation ? s.object : nullptr;
}

}  // namespace

ACTION_ARG::ACTION_ARG(STREAM* stream) : handle_(stream ? Enter(stream, Kind::Stream) : 0) {}
ACTION_ARG::ACTION_ARG(STRING* text) : handle_(text ? Enter(text, Kind::Text) : 0) {}

ACTION_ARG::~ACTION_ARG() {
  if (handle_ == 0) return;
  Slot& s = slots[uint32_t(handle_) & 0xFFFF];
  s.object = nullptr;
  s.kind = Kind::None;
}

STREAM* ACTION_ARG::Stream(int32_t handle) { return static_cast<STREAM*>(Resolve(handle, Kind::Stream)); }
STRING* ACTION_ARG::Text(int32_t handle) { return static_cast<STRING*>(Resolve(handle, Kind::Text)); }
