#include "engine/world/sprite_ids.h"

#include <unordered_map>

namespace {

struct Registry {
  std::unordered_map<int32_t, SPRITE*> sprites;
  int32_t next = 1;
};

Registry& Ids() {
  static Registry registry;
  return registry;
}

bool IsReserved(int32_t id) { return id == 0 || id == -1; }

}  // namespace

int32_t RegisterSpriteId(SPRITE* sprite) {
  Registry& r = Ids();
  // Ids count up and wrap; after a wrap an id still in use is skipped, so two
  // live sprites never share one.
  int32_t id = r.next;
  while (IsReserved(id) || r.sprites.count(id)) id = int32_t(uint32_t(id) + 1);
  r.next = int32_t(uint32_t(id) + 1);
  r.sprites[id] = sprite;
  return id;
}

void ReleaseSpriteId(int32_t id) {
  if (!IsReserved(id)) Ids().sprites.erase(id);
}

SPRITE* SpriteFromId(int32_t id) {
  if (IsReserved(id)) return nullptr;
  const Registry& r = Ids();
  auto it = r.sprites.find(id);
  return it == r.sprites.end() ? nullptr : it->second;
}

int LiveSpriteIdCount() { return int(Ids().sprites.size()); }
