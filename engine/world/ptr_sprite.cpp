/*
 * Stores only an id and looks the sprite up at each use.
 */
#include "engine/world/ptr_sprite.h"

#include "engine/foundation/error_log.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"

PTR_SPRITE::~PTR_SPRITE() {
  if (SPRITE* s = Get()) s->Error(ERR_GENERAL, "PTR_SPRITE with this sprite not clear", 0);
}

void PTR_SPRITE::Set(SPRITE* sprite) {
  SPRITE* old = Get();
  // Comes before the old reference's release, so setting the same sprite again never frees it.
  if (sprite) sprite->AddRef();
  id_ = sprite ? sprite->GetId() : 0;
  if (old) old->Release();
}

SPRITE* PTR_SPRITE::Get() const { return id_ ? SpriteFromId(id_) : nullptr; }
