#include "engine/map/player.h"

#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"

SPRITE* PLAYER::GetUnit() const { return SpriteFromId(unit_); }

void PLAYER::SetUnit(SPRITE* unit) { unit_ = unit ? unit->GetId() : 0; }
