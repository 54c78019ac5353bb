#include "engine/world/sprite_list.h"

#include <utility>
#include <vector>

#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"

void SPRITE_LIST::Add(SPRITE* s) {
  if (!s) return;
  s->AddRef();
  LIST::Add(s);
}

void SPRITE_LIST::InsertBefore(int index, SPRITE* s) {
  s->AddRef();
  LIST::Insert(index, s);
}

void SPRITE_LIST::AddSortedByHeight(SPRITE* s) {
  if (s) InsertByHeight(s, s->coor.z);
}

void SPRITE_LIST::InsertByHeight(SPRITE* s, float height) {
  if (!s) return;
  int i = 0;
  while (i < count && items[i]->coor.z > height) ++i;
  InsertBefore(i, s);
}

int SPRITE_LIST::AddUnique(SPRITE* s) {
  if (!s || Find(s) >= 0) return 1;
  Add(s);
  return 0;
}

void SPRITE_LIST::AddFront(SPRITE* s) {
  if (s) InsertBefore(0, s);
}

void SPRITE_LIST::InsertAt(int index, SPRITE* s) {
  if (s) InsertBefore(index, s);
}

int SPRITE_LIST::Remove(SPRITE* s) {
  int i = s ? Find(s) : -1;
  if (i < 0) return 1;
  DeleteFast(i);
  s->Release();
  return 0;
}

bool SPRITE_LIST::HoldsAt(const SPRITE* s, Slot slot) const {
  const int32_t i = s->*slot;
  return i >= 0 && i < count && items[i] == s;
}

void SPRITE_LIST::Add(SPRITE* s, Slot slot) {
  if (!s) return;
  Add(s);
  s->*slot = count - 1;
}

int SPRITE_LIST::AddUnique(SPRITE* s, Slot slot) {
  if (!s || HoldsAt(s, slot)) return 1;
  Add(s, slot);
  return 0;
}

int SPRITE_LIST::Remove(SPRITE* s, Slot slot) {
  if (!s) return 1;
  const int i = HoldsAt(s, slot) ? s->*slot : Find(s);
  if (i < 0) return 1;
  DeleteFast(i);
  // The last entry took the freed place.
  if (i < count && items[i]) items[i]->*slot = i;
  s->*slot = -1;
  s->Release();
  return 0;
}

int SPRITE_LIST::RemoveKeepOrder(SPRITE* s) {
  int i = s ? Find(s) : -1;
  if (i < 0) return 1;
  // Taken out by hand: LIST::Delete would free the array of a list that
  // empties, and the spatial index inserts again right after.
  --count;
  for (int k = i; k < count; ++k) items[k] = items[k + 1];
  s->Release();
  return 0;
}

void SPRITE_LIST::Destroy(int index) {
  SPRITE* s = items[index];
  DeleteFast(index);
  // The release may already destroy a marker; anything still alive after it
  // is destroyed all the same.
  if (s->Release() > 0) s->Delete();
}

int SPRITE_LIST::DeleteAt(int index) {
  if (index < 0 || index >= count) return 1;
  if (items[index]) Destroy(index);
  return 0;
}

void SPRITE_LIST::DeleteSprites() {
  // 1. A sprite listed several times is destroyed once; its extra entries
  // only give their references back.
  for (int i = 0; i < count; ++i)
    for (int j = count - 1; j > i; --j)
      if (items[i] && items[j] == items[i]) {
        items[j]->Release();
        DeleteFast(j);
      }
  // 2. Destroying one sprite can destroy others of the list with it (the
  // members of a chain go with their head), so the ids are taken now and each
  // entry is destroyed only while its id still names it.
  std::vector<std::pair<SPRITE*, int32_t>> ids;
  ids.reserve(size_t(count));
  for (int i = 0; i < count; ++i) ids.emplace_back(items[i], items[i] ? items[i]->GetId() : 0);
  for (int n = count - 1; n >= 0; --n) {
    if (n >= count) continue;
    SPRITE* s = items[n];
    if (!s) continue;
    int32_t id = 0;
    for (const auto& [sprite, spriteId] : ids)
      if (sprite == s) id = spriteId;
    // A marker has no id; the entry's own reference keeps it alive.
    if (id != 0 && SpriteFromId(id) != s) {
      DeleteFast(n);  // already destroyed: nothing left to release
      continue;
    }
    Destroy(n);
  }
  // 3.
  LIST::Clear();
}

void SPRITE_LIST::Clear() {
  for (int n = count - 1; n >= 0; --n) {
    if (n >= count || !items[n]) continue;
    SPRITE* s = items[n];
    if (s->Release() > 0 && n < count && items[n] == s) DeleteFast(n);
  }
  LIST::Clear();
}

bool SPRITE_LIST::IsEqual(const SPRITE_LIST* other) const {
  if (!other || other->count != count) return false;
  for (int i = 0; i < count; ++i)
    if (other->Find(items[i]) < 0) return false;
  return true;
}

SPRITE* SPRITE_LIST::First(int* cursor) const {
  if (count == 0) return nullptr;
  *cursor = 0;
  return items[0];
}

SPRITE* SPRITE_LIST::Next(int* cursor) const {
  ++*cursor;
  return *cursor < count ? items[*cursor] : nullptr;
}
