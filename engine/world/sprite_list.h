// SPRITE_LIST: a list of sprite pointers that holds one reference on its
// sprite per entry (AddRef when the entry is made, Release when it is taken
// out). A sprite may stand in a list more than once; only AddUnique refuses
// doubles. Destroying a list releases nothing: an owner that holds references
// calls Clear (or DeleteSprites) first. Int results are 0 for success and 1
// for a refused argument.
#pragma once

#include <cstdint>

#include "engine/foundation/list.h"

class SPRITE;

class SPRITE_LIST : public LIST<SPRITE*> {
 public:
  SPRITE_LIST() = default;
  ~SPRITE_LIST() override = default;

  void Add(SPRITE* s);
  // Keeps the list in descending z: the newcomer goes before the first entry
  // whose z is not above its own.
  void AddSortedByHeight(SPRITE* s);
  // The same for a height the sprite is about to take.
  void InsertByHeight(SPRITE* s, float height);
  int AddUnique(SPRITE* s);
  void AddFront(SPRITE* s);
  void InsertAt(int index, SPRITE* s);
  // Removes the last entry of the sprite by moving the last entry into its
  // place.
  int Remove(SPRITE* s);
  int RemoveKeepOrder(SPRITE* s);
  // Takes the entry out and destroys its sprite even when others hold it.
  int DeleteAt(int index);
  // Destroys every sprite of the list once, then empties the list.
  void DeleteSprites();
  // Releases every entry, from the last to the first, then empties the list.
  void Clear();
  // Same count, and every entry of this list is somewhere in the other.
  bool IsEqual(const SPRITE_LIST* other) const;
  SPRITE* First(int* cursor) const;
  SPRITE* Next(int* cursor) const;

  // Add, AddUnique and Remove for the lists of the spatial index, where one
  // spot may hold any number of sprites: a field of the sprite (`slot`)
  // keeps the index of its entry, so that none of them searches the list.
  // The field is a hint: Remove searches when it no longer names the
  // sprite's entry (after a sort of the list); AddUnique trusts that a
  // sprite whose field names no entry of it is not in the list, which holds
  // while the list is changed through these three only. The order of the
  // entries is what Add, AddUnique and Remove give.
  using Slot = int32_t SPRITE::*;
  void Add(SPRITE* s, Slot slot);
  int AddUnique(SPRITE* s, Slot slot);
  int Remove(SPRITE* s, Slot slot);
  // Whether the sprite's field names its entry in this list.
  bool HoldsAt(const SPRITE* s, Slot slot) const;

 private:
  void InsertBefore(int index, SPRITE* s);
  void Destroy(int index);
};
