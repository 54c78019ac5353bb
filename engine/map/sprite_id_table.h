// SPRITE_ID_TABLE: while a map file, a menu screen or the clipboard is read,
// the ids saved with its sprites are matched to the sprites made from them.
// Two parallel lists, the saved ids and the sprites' own ids; entries are only
// appended and a later entry for the same saved id wins. The table keeps the
// sprites' ids, not their addresses, so a sprite deleted since it was read
// resolves to null. A map of saved id to its last pair makes each lookup
// constant-time: maps hold a hundred thousand sprites and more.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/foundation/list.h"

class SPRITE;

class SPRITE_ID_TABLE {
 public:
  // Appends the pair; a saved id of 0 is ignored. The sprite may be null.
  void Add(int32_t savedId, SPRITE* sprite);
  // The sprite of the last pair with this saved id, or null.
  SPRITE* Find(int32_t savedId) const;
  void Clear();
  int Count() const { return saved_.Count(); }

 private:
  LIST<int32_t> saved_;
  LIST<int32_t> sprites_;
  std::unordered_map<int32_t, int> last_;  // saved id -> index of its last pair
};
