// Sprite ids: every sprite with a real sprite type gets a 32-bit id at
// construction, never 0 or -1, and loses it at destruction. Action lines,
// script values and saved records carry ids instead of addresses; an id
// resolves to its sprite while that sprite lives and to null afterwards, so a
// stale or forged id is harmless.
#pragma once

#include <cstdint>

class SPRITE;

// A new id for a sprite that is being constructed.
int32_t RegisterSpriteId(SPRITE* sprite);
// Forgets the id of a sprite that is being destroyed.
void ReleaseSpriteId(int32_t id);
// The live sprite of an id, or null (0, -1, unknown or dead ids).
SPRITE* SpriteFromId(int32_t id);
// The number of ids in use.
int LiveSpriteIdCount();
