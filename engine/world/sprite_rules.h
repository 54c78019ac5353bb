// Small rules that the sprite's motion, collision and animation code share.
#pragma once

#include <cstdint>

#include "engine/data/weapon.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"

// A speed, acceleration, slow-down or turn rate without limit.
constexpr float kUnlimitedRate = 999999.0f;

// The type has frames for the animation.
inline bool HasAnimationFrames(const VID* v, int ani) { return ani >= 0 && ani < ANI_COUNT && v->NoFrame[ani] != 0; }

// The two boxes of a P_Noise shape: the centres lie this fraction of the
// length off the middle (the placed type of two P_Noise sprites uses the
// screen squash instead), each box this fraction of the size.
constexpr float kNoiseOffset = 0.27f;
constexpr float kNoiseOffsetPlaced = 0.7070602f;
constexpr float kNoiseHalfX = 0.6f;
constexpr float kNoiseHalfY = 0.3f;
inline VECTOR2 NoiseHalf(const VID* v) { return VECTOR2(kNoiseHalfX * v->LoadedSize.x, kNoiseHalfY * v->LoadedSize.y); }
inline VECTOR2 NoiseOffset(const VID* v, DIRECTION d, float fraction) {
  return d.RotateScreen(VECTOR2(0.0f, fraction * v->LoadedSize.y));
}

// The sprite's own type's weapon record has the flag (false for no sprite).
inline bool HasWeaponFlag(const SPRITE* s, uint32_t flag) {
  return s && s->vid->Weapon && (s->vid->Weapon->GetFlags() & flag);
}

// The log line of a quest that player 0 does not know: quest, part, the
// sprite's type number, x and y.
extern const char kInvalidQuestText[];
