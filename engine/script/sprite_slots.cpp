#include "engine/script/sprite_slots.h"

#include <algorithm>

#include "engine/foundation/script_budget.h"
#include "engine/script/script_stack.h"

void ScriptSpriteSlots::Take(SpriteHandle sprite, std::vector<int32_t>* slots) {
  slots->clear();
  const auto it = lists_.find(sprite);
  if (it == lists_.end()) return;
  slots->swap(it->second);
  entries_ -= slots->size();
  if (lastList_ == &it->second) lastList_ = nullptr;
  lists_.erase(it);
}

void ScriptSpriteSlots::Clear() {
  lists_.clear();
  entries_ = 0;
  dropAt_ = kFewEntries;
  lastSprite_ = 0;
  lastList_ = nullptr;
}

void ScriptSpriteSlots::DropStale(const ScriptValues& values) {
  ScriptBudget::Steps(static_cast<int64_t>(entries_));
  entries_ = 0;
  for (auto it = lists_.begin(); it != lists_.end();) {
    std::vector<int32_t>& list = it->second;
    const SpriteHandle sprite = it->first;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](int32_t slot) {
                                if (slot < 0 || slot >= values.Count()) return true;
                                const SCRIPTSTACK& v = values[slot];
                                return !(v.kind & SK_SPRITE) || v.value != sprite;
                              }),
               list.end());
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    if (list.empty()) {
      it = lists_.erase(it);
    } else {
      list.shrink_to_fit();
      entries_ += list.size();
      ++it;
    }
  }
  lastSprite_ = 0;
  lastList_ = nullptr;
  dropAt_ = 2 * entries_ + kFewEntries;
}
