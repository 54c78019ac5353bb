#include "engine/map/sprite_id_table.h"

#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"

void SPRITE_ID_TABLE::Add(int32_t savedId, SPRITE* sprite) {
  if (savedId == 0) return;
  saved_.Add(savedId);
  sprites_.Add(sprite ? sprite->GetId() : 0);
}

SPRITE* SPRITE_ID_TABLE::Find(int32_t savedId) const {
  if (savedId == 0) return nullptr;
  int i = saved_.Find(savedId);
  return i < 0 ? nullptr : SpriteFromId(sprites_[i]);
}

void SPRITE_ID_TABLE::Clear() {
  saved_.Clear();
  sprites_.Clear();
}
