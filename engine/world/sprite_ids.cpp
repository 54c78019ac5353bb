#include "engine/world/sprite_ids.h"

#include <cstdlib>

#include "engine/foundation/error_log.h"

namespace sprite_ids {

namespace {

// The table before the first id: two free slots, so that a lookup finds no
// id without a test for an empty table.
Slot noSlots[2] = {};

bool IsReserved(int32_t id) { return id == 0 || id == -1; }

uint32_t SlotOf(const Table& t, int32_t id) { return static_cast<uint32_t>(id) & t.mask; }

// The slots of the first table that holds ids.
constexpr uint32_t kFirstSlots = 256;
// The largest table: 2^30 slots.
constexpr uint32_t kMostSlots = 1u << 30;

// Whether one more id would fill the table beyond half.
bool IsFull(const Table& t) { return t.slots == noSlots || uint32_t(t.live + 1) * 2 > t.mask + 1; }

// Moves every id to its slot in a table of `count` slots (a larger power of
// two). The old array is freed unless it is the empty table's. The table is
// never freed as a whole: sprites that statics own are deleted at exit, in no
// order with this file's statics.
void GrowTo(Table& t, uint32_t count) {
  auto* slots = static_cast<Slot*>(std::calloc(count, sizeof(Slot)));
  if (!slots) FatalStop("!!!ERROR!!! sprite ids: not enough memory for %u slots", count);
  Table grown{slots, count - 1, t.live, t.next};
  for (uint32_t i = 0; i <= t.mask; ++i)
    if (t.slots[i].id != 0) grown.slots[SlotOf(grown, t.slots[i].id)] = t.slots[i];
  if (t.slots != noSlots) std::free(t.slots);
  t = grown;
}

// Doubles the slots.
void Grow(Table& t) {
  const uint32_t count = t.slots == noSlots ? kFirstSlots : (t.mask + 1) * 2;
  if (count > kMostSlots) FatalStop("!!!ERROR!!! sprite ids: too many sprites %i", t.live);
  GrowTo(t, count);
}

}  // namespace

constinit Table ids{noSlots, 1, 0, 1};

}  // namespace sprite_ids

int32_t RegisterSpriteId(SPRITE* sprite) {
  sprite_ids::Table& t = sprite_ids::ids;
  if (sprite_ids::IsFull(t)) sprite_ids::Grow(t);
  // Ids count up and wrap; an id whose slot another live id holds is skipped,
  // which also skips every id still in use. At most half the slots are
  // taken, so a free one comes soon.
  int32_t id = t.next;
  while (sprite_ids::IsReserved(id) || t.slots[sprite_ids::SlotOf(t, id)].id != 0) id = int32_t(uint32_t(id) + 1);
  t.next = int32_t(uint32_t(id) + 1);
  t.slots[sprite_ids::SlotOf(t, id)] = sprite_ids::Slot{id, sprite};
  ++t.live;
  return id;
}

void ReserveSpriteIds(int count) {
  sprite_ids::Table& t = sprite_ids::ids;
  if (count <= 0) return;
  const uint64_t ids = uint64_t(t.live) + uint64_t(count);
  uint64_t slots = t.slots == sprite_ids::noSlots ? sprite_ids::kFirstSlots : uint64_t(t.mask) + 1;
  while (ids * 2 > slots) slots *= 2;
  // A count beyond the largest table is left to the growth one id at a
  // time, which stops the program where the ids really run out.
  if (slots > sprite_ids::kMostSlots) return;
  if (t.slots == sprite_ids::noSlots || slots > uint64_t(t.mask) + 1) sprite_ids::GrowTo(t, uint32_t(slots));
}

void ReleaseSpriteId(int32_t id) {
  if (sprite_ids::IsReserved(id)) return;
  sprite_ids::Table& t = sprite_ids::ids;
  sprite_ids::Slot& slot = t.slots[sprite_ids::SlotOf(t, id)];
  if (slot.id != id) return;
  slot = sprite_ids::Slot{0, nullptr};
  --t.live;
}

int LiveSpriteIdCount() { return sprite_ids::ids.live; }
