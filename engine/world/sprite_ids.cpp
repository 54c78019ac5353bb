#include "engine/world/sprite_ids.h"

#include <cstdlib>

#include "engine/foundation/error_log.h"

namespace sprite_ids {

namespace {

// The table before the first id: two free slots, so that a lookup ends at
// once and the hash's shift stays below 32.
Slot noSlots[2] = {};

bool IsReserved(int32_t id) { return id == 0 || id == -1; }

// The slot of an id in the table, or of the free slot where its run ends.
uint32_t SlotOf(const Table& t, int32_t id) {
  uint32_t i = Home(id, t.shift);
  while (t.slots[i].id != 0 && t.slots[i].id != id) i = (i + 1) & t.mask;
  return i;
}

// The slots of the first table that holds ids.
constexpr int kFirstSlotBits = 8;

// Whether one more pair would fill the table beyond half.
bool IsFull(const Table& t) { return t.slots == noSlots || uint32_t(t.live + 1) * 2 > t.mask + 1; }

// Doubles the slots and enters every pair again. The old array is freed
// unless it is the empty table's. The table is never freed as a whole: sprites
// that statics own are deleted at exit, in no order with this file's statics.
void Grow(Table& t) {
  const int bits = t.slots == noSlots ? kFirstSlotBits : 32 - t.shift + 1;
  if (bits > 30) FatalStop("!!!ERROR!!! sprite ids: too many sprites %i", t.live);
  const uint32_t count = 1u << bits;
  auto* slots = static_cast<Slot*>(std::calloc(count, sizeof(Slot)));
  if (!slots) FatalStop("!!!ERROR!!! sprite ids: not enough memory for %u slots", count);
  Table grown{slots, count - 1, 32 - bits, t.live, t.next};
  for (uint32_t i = 0; i <= t.mask; ++i)
    if (t.slots[i].id != 0) grown.slots[SlotOf(grown, t.slots[i].id)] = t.slots[i];
  if (t.slots != noSlots) std::free(t.slots);
  t = grown;
}

}  // namespace

constinit Table ids{noSlots, 1, 31, 0, 1};

}  // namespace sprite_ids

int32_t RegisterSpriteId(SPRITE* sprite) {
  sprite_ids::Table& t = sprite_ids::ids;
  if (sprite_ids::IsFull(t)) sprite_ids::Grow(t);
  // Ids count up and wrap; after a wrap an id still in use is skipped, so two
  // live sprites never share one.
  int32_t id = t.next;
  uint32_t slot = 0;
  for (;; id = int32_t(uint32_t(id) + 1)) {
    if (sprite_ids::IsReserved(id)) continue;
    slot = sprite_ids::SlotOf(t, id);
    if (t.slots[slot].id == 0) break;
  }
  t.next = int32_t(uint32_t(id) + 1);
  t.slots[slot] = sprite_ids::Slot{id, sprite};
  ++t.live;
  return id;
}

void ReleaseSpriteId(int32_t id) {
  if (sprite_ids::IsReserved(id)) return;
  sprite_ids::Table& t = sprite_ids::ids;
  uint32_t hole = sprite_ids::SlotOf(t, id);
  if (t.slots[hole].id == 0) return;
  --t.live;
  // The pairs after the hole in its run move back into it, unless the slot an
  // id starts from lies after the hole (cyclically): a lookup of that id
  // would then never pass the hole.
  for (uint32_t j = (hole + 1) & t.mask; t.slots[j].id != 0; j = (j + 1) & t.mask) {
    const uint32_t home = sprite_ids::Home(t.slots[j].id, t.shift);
    const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
    if (stays) continue;
    t.slots[hole] = t.slots[j];
    hole = j;
  }
  t.slots[hole] = sprite_ids::Slot{0, nullptr};
}

int LiveSpriteIdCount() { return sprite_ids::ids.live; }
