#include "engine/map/player.h"

#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"

SPRITE* PLAYER::GetUnit() const { return SpriteFromId(unit_); }

void PLAYER::SetUnit(SPRITE* unit) { unit_ = unit ? unit->GetId() : 0; }

int PLAYER::GetQuestState(int quest, int part) const {
  auto it = quests_.find({quest, part});
  return it == quests_.end() ? -1 : it->second;
}

bool PLAYER::SetQuestState(int quest, int part, int state) {
  auto it = quests_.find({quest, part});
  if (it == quests_.end()) return false;
  it->second = state;
  return true;
}
