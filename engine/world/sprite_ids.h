// Sprite ids: every sprite with a real sprite type gets a 32-bit id at
// construction, never 0 or -1, and loses it at destruction. Action lines,
// script values and saved records carry ids instead of addresses; an id
// resolves to its sprite while that sprite lives and to null afterwards, so a
// stale or forged id is harmless.
#pragma once

#include <cstdint>

#include "engine/foundation/fetch_lines.h"

class SPRITE;

// A new id for a sprite that is being constructed.
int32_t RegisterSpriteId(SPRITE* sprite);
// Makes room in one step for this many more ids (a map's sprites that are
// about to be made), instead of doubling the table again and again as they come.
void ReserveSpriteIds(int count);
// Forgets the id of a sprite that is being destroyed.
void ReleaseSpriteId(int32_t id);
// The live sprite of an id, or null (0, -1, unknown or dead ids).
inline SPRITE* SpriteFromId(int32_t id);
// The number of ids in use.
int LiveSpriteIdCount();
// Asks for the table's line of an id to be brought into the cache, without
// waiting for it.
inline void FetchSpriteId(int32_t id);

// ---- The table behind the ids ----
// Scripts and action lines resolve ids all the time, so the lookup is inline
// and never searches: an id lives in the one slot its low bits name (id &
// mask), and a lookup compares that slot's id with it. An id is given out
// only when its slot is free, so two live ids never share a slot, and a
// forged or long-dead id finds either a free slot or another id: nothing.
// Ids are given out in order, so the sprites of a map that is being loaded
// fill the table front to back, one cache line after the other. The table is
// at most half full; doubling it keeps every id in a slot of its own, since
// ids that differ in their low bits still differ in more of them. Id 0 marks
// a free slot (0 is never given out).
namespace sprite_ids {

struct Slot {
  int32_t id;
  SPRITE* sprite;
};

struct Table {
  Slot* slots;
  uint32_t mask;   // slot count - 1; the count is a power of two
  int live;        // ids in the table
  int32_t next;    // the next id to try
};

extern Table ids;

}  // namespace sprite_ids

inline SPRITE* SpriteFromId(int32_t id) {
  const sprite_ids::Table& t = sprite_ids::ids;
  const sprite_ids::Slot& s = t.slots[static_cast<uint32_t>(id) & t.mask];
  // The reserved ids never match: no slot holds -1, and 0 marks a free one.
  return s.id == id && id != 0 ? s.sprite : nullptr;
}

inline void FetchSpriteId(int32_t id) {
  const sprite_ids::Table& t = sprite_ids::ids;
  FetchLines(&t.slots[static_cast<uint32_t>(id) & t.mask], sizeof(sprite_ids::Slot));
}
