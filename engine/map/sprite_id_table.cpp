#include "engine/map/sprite_id_table.h"

#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"

namespace {

constexpr size_t kFirstSlots = 64;

// Saved ids are mostly runs of consecutive numbers: they keep their order in
// the index. The high bits are folded in, so that ids a multiple of the
// index's size apart do not all crowd one slot.
uint32_t Mix(int32_t id) { return uint32_t(id) ^ (uint32_t(id) >> 15); }

}  // namespace

void SPRITE_ID_TABLE::Reserve(int count) {
  if (count > 0) entries_.reserve(entries_.size() + size_t(count));
}

void SPRITE_ID_TABLE::Add(int32_t savedId, SPRITE* sprite) {
  if (savedId == 0) return;
  entries_.push_back(ENTRY{savedId, sprite ? sprite->GetId() : 0});
}

// The slot holding the saved id, else the free slot where it would go.
size_t SPRITE_ID_TABLE::SlotOf(int32_t savedId) const {
  const size_t mask = index_.size() - 1;
  size_t i = Mix(savedId) & mask;
  while (index_[i].savedId != 0 && index_[i].savedId != savedId) i = (i + 1) & mask;
  return i;
}

void SPRITE_ID_TABLE::UpdateIndex() const {
  if (indexed_ == entries_.size()) return;
  size_t size = index_.empty() ? kFirstSlots : index_.size();
  while (size < entries_.size() * 2) size *= 2;
  if (size != index_.size()) {
    // Sized for every entry at once, then filled from the start.
    index_.assign(size, SLOT());
    indexed_ = 0;
  }
  for (; indexed_ < entries_.size(); ++indexed_) {
    ENTRY& e = entries_[indexed_];
    if (e.savedId == 0) continue;  // replaced when the index was built before
    SLOT& slot = index_[SlotOf(e.savedId)];
    // A later entry of the same saved id replaces the earlier one, which the
    // lookup's guess then never takes.
    if (slot.savedId == e.savedId) entries_[slot.entry].savedId = 0;
    slot = SLOT{e.savedId, uint32_t(indexed_)};
  }
}

SPRITE* SPRITE_ID_TABLE::Find(int32_t savedId) const {
  if (savedId == 0 || entries_.empty()) return nullptr;
  UpdateIndex();
  size_t at = next_;
  if (at >= entries_.size() || entries_[at].savedId != savedId) {
    const SLOT& slot = index_[SlotOf(savedId)];
    if (slot.savedId == 0) return nullptr;
    at = slot.entry;
  }
  next_ = at + 1;
  return SpriteFromId(entries_[at].spriteId);
}

void SPRITE_ID_TABLE::Clear() {
  std::vector<ENTRY>().swap(entries_);
  std::vector<SLOT>().swap(index_);
  indexed_ = 0;
  next_ = 0;
}
