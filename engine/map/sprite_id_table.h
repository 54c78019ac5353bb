// SPRITE_ID_TABLE: while a map file, a menu screen or the clipboard is read,
// the ids saved with its sprites are matched to the sprites made from them.
// Entries are only added and a later entry for the same saved id wins. The
// table keeps the sprites' ids, not their addresses, so a sprite deleted since
// it was read resolves to null.
//
// Maps hold a hundred thousand sprites and more, and a file names its sprites'
// data in the order of its records: the entries are kept in the order they
// were added, and a lookup first tries the entry after the one it found last,
// which spares the jump through memory that a hash lookup costs. The hash
// index behind it (saved id to entry, open addressing) is brought up to date
// at the first lookup after entries were added, in one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class SPRITE;

class SPRITE_ID_TABLE {
 public:
  // Makes room for this many entries (a file's record count).
  void Reserve(int count);
  // Adds the pair; a saved id of 0 is ignored. The sprite may be null.
  void Add(int32_t savedId, SPRITE* sprite);
  // The sprite of the last pair with this saved id, or null.
  SPRITE* Find(int32_t savedId) const;
  void Clear();
  // The pairs added since the last Clear (a saved id given twice counts twice).
  int Count() const { return int(entries_.size()); }

 private:
  struct ENTRY {
    int32_t savedId;  // 0 once a later entry of the same saved id replaced it
    int32_t spriteId;
  };
  // A slot of the index: a saved id and its entry's number; saved id 0 is free.
  struct SLOT {
    int32_t savedId = 0;
    uint32_t entry = 0;
  };
  size_t SlotOf(int32_t savedId) const;
  void UpdateIndex() const;

  // Entries replaced later are marked by the index, which lookups build.
  mutable std::vector<ENTRY> entries_;
  mutable std::vector<SLOT> index_;  // a power of two in size, at most half used
  mutable size_t indexed_ = 0;       // entries entered into the index so far
  mutable size_t next_ = 0;          // the entry after the one found last
};
