#include "engine/script/sprite_slots.h"

#include <algorithm>

#include "engine/foundation/script_budget.h"
#include "engine/script/script_stack.h"

void ScriptSpriteSlots::Take(SpriteHandle sprite, std::vector<int32_t>* slots) {
  slots->clear();
  if (sprite == 0 || buckets_.empty()) return;
  const size_t i = Find(sprite);
  if (buckets_[i].sprite == 0) return;
  // The sprite's entries are given back.
  for (int32_t e = buckets_[i].first; e != kNone;) {
    Entry& entry = entries_[static_cast<size_t>(e)];
    slots->push_back(entry.slot);
    const int32_t next = entry.next;
    entry.next = free_;
    free_ = e;
    e = next;
  }
  listed_ -= slots->size();
  Remove(i);
}

void ScriptSpriteSlots::Clear() {
  std::vector<Entry>().swap(entries_);
  std::vector<Bucket>().swap(buckets_);
  mask_ = 0;
  shift_ = 31;
  free_ = kNone;
  listed_ = 0;
  sprites_ = 0;
  dropAt_ = kFewEntries;
  for (Recent& recent : recent_) recent = Recent{kNone, 0, kNone};
}

void ScriptSpriteSlots::ResetTable(size_t size) {
  if (buckets_.size() == size) {
    std::fill(buckets_.begin(), buckets_.end(), Bucket{0, kNone});
  } else {
    std::vector<Bucket>(size, Bucket{0, kNone}).swap(buckets_);
  }
  mask_ = size - 1;
  int bits = 0;
  while ((size_t{1} << bits) < size) ++bits;
  shift_ = 32 - std::min(bits, 31);
  sprites_ = 0;
}

void ScriptSpriteSlots::Rehash(size_t size) {
  std::vector<Bucket> old;
  old.swap(buckets_);
  ResetTable(size);
  for (const Bucket& b : old) {
    if (b.sprite == 0) continue;
    buckets_[Find(b.sprite)] = b;
    ++sprites_;
  }
}

void ScriptSpriteSlots::DropStale(const ScriptValues& values) {
  ScriptBudget::Steps(static_cast<int64_t>(listed_));
  // A variable holds one value, so the slots that still hold their sprite,
  // each once, say the lists anew.
  std::vector<int32_t> held;
  for (const Bucket& b : buckets_) {
    if (b.sprite == 0) continue;
    for (int32_t e = b.first; e != kNone; e = entries_[static_cast<size_t>(e)].next) {
      const int32_t slot = entries_[static_cast<size_t>(e)].slot;
      if (slot < 0 || slot >= values.Count()) continue;
      const SCRIPTSTACK& v = values[slot];
      if ((v.kind & SK_SPRITE) && v.value == b.sprite) held.push_back(slot);
    }
  }
  std::sort(held.begin(), held.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());
  dropAt_ = 2 * held.size() + kFewEntries;
  // The memory of what was listed before goes where it is more than the
  // lists can take before the next drop.
  entries_.clear();
  if (entries_.capacity() > 2 * dropAt_) std::vector<Entry>().swap(entries_);
  free_ = kNone;
  listed_ = 0;
  // The table keeps its size (as many new sprites may come again before
  // the next drop) unless it is far larger than what is held now and what
  // can come before the next drop.
  ResetTable(std::max(buckets_.size(), kLeastPlaces));
  for (const int32_t slot : held) List(slot, values[slot].value);
  size_t fits = kLeastPlaces;
  while (fits < 2 * (sprites_ + kFewEntries)) fits *= 2;
  if (buckets_.size() > 4 * fits) Rehash(fits);
}
