#include "engine/world/sprite_referrers.h"

#include <algorithm>
#include <unordered_map>

#include "engine/world/sprite.h"
#include "engine/world/sprite_ids.h"

namespace {

// The referrers of one sprite. A sprite that names the same one again and
// again (a goal set each frame) is listed once after the list's next
// clean-up, which runs whenever the list has doubled since the last one:
// doubles and the ids of sprites that are gone leave.
struct Referrers {
  std::vector<int32_t> ids;
  size_t cleanAt = 8;
};

std::unordered_map<int32_t, Referrers>& Record() {
  // Never destroyed: sprites that statics own are deleted at exit, in no
  // order with this file's statics.
  static auto* record = new std::unordered_map<int32_t, Referrers>();
  return *record;
}

void CleanUp(Referrers& r) {
  std::sort(r.ids.begin(), r.ids.end());
  r.ids.erase(std::unique(r.ids.begin(), r.ids.end()), r.ids.end());
  r.ids.erase(std::remove_if(r.ids.begin(), r.ids.end(), [](int32_t id) { return !SpriteFromId(id); }), r.ids.end());
  r.cleanAt = std::max<size_t>(8, 2 * r.ids.size());
}

}  // namespace

void NoteReferrer(int32_t named, const SPRITE* referrer) {
  if (!referrer || !referrer->GetId() || !SpriteFromId(named)) return;
  const int32_t id = referrer->GetId();
  Referrers& r = Record()[named];
  if (!r.ids.empty() && r.ids.back() == id) return;
  r.ids.push_back(id);
  if (r.ids.size() >= r.cleanAt) CleanUp(r);
}

std::vector<int32_t> PeekReferrers(int32_t named) {
  auto it = Record().find(named);
  return it == Record().end() ? std::vector<int32_t>() : it->second.ids;
}

std::vector<int32_t> TakeReferrers(int32_t named) {
  auto& record = Record();
  auto it = record.find(named);
  if (it == record.end()) return {};
  std::vector<int32_t> ids = std::move(it->second.ids);
  record.erase(it);
  return ids;
}
