// Who names a sprite. For every sprite id the record keeps the ids of the
// sprites that have named that sprite where a deletion notice
// (SPRITE::OnSpriteDelete) looks: as their goal, in a goal-carrying line of
// their action stacks, as the goal a saved command holds, or in a field of a
// unit kind (a creature's region, a civil robot's target, a train car's
// attack leader). When the sprite is deleted, the index tells only these
// (SPRITE_COLLECTOR::TellReferrers), so that a deletion costs in proportion
// to the references to the sprite, not to the sprites of the map.
//
// The record errs on the side of more: a sprite that has let go since stays
// listed until the named sprite goes (telling it then changes nothing), and
// one that is gone by then is skipped. Only live sprites are recorded, and
// only live sprites name: an id that names no sprite yet (a forged one) is
// not kept.
#pragma once

#include <cstdint>
#include <vector>

class SPRITE;

// Notes that the referrer names the sprite of the id.
void NoteReferrer(int32_t named, const SPRITE* referrer);
// The ids of the sprites that have named the sprite of the id (with doubles),
// the record kept.
std::vector<int32_t> PeekReferrers(int32_t named);
// The ids of the sprites that have named the sprite of the id, and the record
// of them forgotten.
std::vector<int32_t> TakeReferrers(int32_t named);
