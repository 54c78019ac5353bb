// SPRITE_ID_TABLE: while a map file, a menu screen or the clipboard is read,
// the ids saved with its sprites are matched to the sprites made from them.
// Entries are only added and a later entry for the same saved id wins. The
// table keeps the sprites' ids, not their addresses, so a sprite deleted since
// it was read resolves to null. Maps hold a hundred thousand sprites and
// more: the table is one open-addressed array of (saved id, sprite id) pairs,
// so that each lookup is constant-time and adding and clearing allocate
// nothing per entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SPRITE;

class SPRITE_ID_TABLE {
 public:
  // Adds the pair; a saved id of 0 is ignored. The sprite may be null.
  void Add(int32_t savedId, SPRITE* sprite);
  // The sprite of the last pair with this saved id, or null.
  SPRITE* Find(int32_t savedId) const;
  void Clear();
  // The pairs added since the last Clear (a saved id given twice counts twice).
  int Count() const { return added_; }

 private:
  // A slot of saved id 0 is free.
  struct SLOT {
    int32_t savedId = 0;
    int32_t spriteId = 0;
  };
  size_t SlotOf(int32_t savedId) const;
  void Grow();

  std::vector<SLOT> slots_;  // a power of two in size, at most half used
  int used_ = 0;
  int added_ = 0;
};
