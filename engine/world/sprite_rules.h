// Small rules that the sprite's motion, collision and animation code share.
#pragma once

#include <cstdint>

#include "engine/map/weapon.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"

// A speed, acceleration, slow-down or turn rate without limit.
constexpr float kUnlimitedRate = 999999.0f;

// The type has frames for the animation.
inline bool HasAnimationFrames(const VID* v, int ani) { return ani >= 0 && ani < ANI_COUNT && v->NoFrame[ani] != 0; }

// The sprite's own type's weapon record has the flag (false for no sprite).
inline bool HasWeaponFlag(const SPRITE* s, uint32_t flag) {
  return s && s->vid->Weapon && (s->vid->Weapon->GetFlags() & flag);
}

// The log line of a quest that player 0 does not know: quest, part, the
// sprite's type number, x and y.
extern const char kInvalidQuestText[];
