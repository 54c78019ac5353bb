#include "engine/map/sprite_id_table.h"

#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"

namespace {

constexpr size_t kFirstSlots = 64;

// Saved ids are mostly runs of consecutive numbers, read in the order they
// were given: they keep their order in the array, so that a load walks it
// from front to back instead of jumping through memory. The high bits are
// folded in, so that ids a multiple of the array's size apart do not all
// crowd one slot.
uint32_t Mix(int32_t id) { return uint32_t(id) ^ (uint32_t(id) >> 15); }

}  // namespace

// The slot holding the saved id, else the free slot where it would go.
size_t SPRITE_ID_TABLE::SlotOf(int32_t savedId) const {
  const size_t mask = slots_.size() - 1;
  size_t i = Mix(savedId) & mask;
  while (slots_[i].savedId != 0 && slots_[i].savedId != savedId) i = (i + 1) & mask;
  return i;
}

void SPRITE_ID_TABLE::Grow() {
  std::vector<SLOT> old;
  old.swap(slots_);
  slots_.resize(old.empty() ? kFirstSlots : old.size() * 2);
  for (const SLOT& s : old)
    if (s.savedId != 0) slots_[SlotOf(s.savedId)] = s;
}

void SPRITE_ID_TABLE::Add(int32_t savedId, SPRITE* sprite) {
  if (savedId == 0) return;
  if (size_t(used_ + 1) * 2 > slots_.size()) Grow();
  SLOT& slot = slots_[SlotOf(savedId)];
  if (slot.savedId == 0) ++used_;
  slot = {savedId, sprite ? sprite->GetId() : 0};
  ++added_;
}

SPRITE* SPRITE_ID_TABLE::Find(int32_t savedId) const {
  if (savedId == 0 || slots_.empty()) return nullptr;
  const SLOT& slot = slots_[SlotOf(savedId)];
  return slot.savedId == 0 ? nullptr : SpriteFromId(slot.spriteId);
}

void SPRITE_ID_TABLE::Clear() {
  std::vector<SLOT>().swap(slots_);
  used_ = 0;
  added_ = 0;
}
