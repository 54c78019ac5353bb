#include "engine/map/sprite_id_table.h"

#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"

void SPRITE_ID_TABLE::Add(int32_t savedId, SPRITE* sprite) {
  if (savedId == 0) return;
  last_[savedId] = saved_.Count();
  saved_.Add(savedId);
  sprites_.Add(sprite ? sprite->GetId() : 0);
}

SPRITE* SPRITE_ID_TABLE::Find(int32_t savedId) const {
  if (savedId == 0) return nullptr;
  auto it = last_.find(savedId);
  return it == last_.end() ? nullptr : SpriteFromId(sprites_[it->second]);
}

void SPRITE_ID_TABLE::Clear() {
  saved_.Clear();
  sprites_.Clear();
  last_.clear();
}
