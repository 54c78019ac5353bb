// Sprite ids: every sprite with a real sprite type gets a 32-bit id at
// construction, never 0 or -1, and loses it at destruction. Action lines,
// script values and saved records carry ids instead of addresses; an id
// resolves to its sprite while that sprite lives and to null afterwards, so a
// stale or forged id is harmless.
#pragma once

#include <cstdint>

class SPRITE;

// A new id for a sprite that is being constructed.
int32_t RegisterSpriteId(SPRITE* sprite);
// Forgets the id of a sprite that is being destroyed.
void ReleaseSpriteId(int32_t id);
// The live sprite of an id, or null (0, -1, unknown or dead ids).
inline SPRITE* SpriteFromId(int32_t id);
// The number of ids in use.
int LiveSpriteIdCount();

// ---- The table behind the ids ----
// Scripts and action lines resolve ids all the time, so the lookup is inline:
// an open-addressing table of (id, sprite) pairs with linear probing, at most
// half full. The slot an id starts from is a multiplicative hash of it, so
// that ids given out in a row spread over the table and a forged or long-dead
// id meets no long run of taken slots. Id 0 marks a free slot (0 is never
// given out). Removal moves the later pairs of the run back, so lookups need
// no markers of removed pairs.
namespace sprite_ids {

struct Slot {
  int32_t id;
  SPRITE* sprite;
};

struct Table {
  Slot* slots;
  uint32_t mask;   // slot count - 1; the count is a power of two
  int shift;       // 32 - log2 of the slot count
  int live;        // pairs in the table
  int32_t next;    // the next id to try
};

extern Table ids;

inline uint32_t Home(int32_t id, int shift) { return (static_cast<uint32_t>(id) * 0x9E3779B9u) >> shift; }

}  // namespace sprite_ids

inline SPRITE* SpriteFromId(int32_t id) {
  if (id == 0 || id == -1) return nullptr;
  const sprite_ids::Table& t = sprite_ids::ids;
  for (uint32_t i = sprite_ids::Home(id, t.shift);; i = (i + 1) & t.mask) {
    const sprite_ids::Slot& s = t.slots[i];
    if (s.id == id) return s.sprite;
    if (s.id == 0) return nullptr;
  }
}
