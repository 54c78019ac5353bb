#include "engine/script/text_constants.h"

#include "engine/foundation/script_budget.h"

const STRING& ScriptTextConstants::At(int32_t at, const char* text) {
  const auto known = at_.find(at);
  if (known != at_.end()) return *known->second;
  const ScriptBudget::Uncharged uncharged;
  auto [it, made] = texts_.try_emplace(text);
  if (made) {
    it->second = STRING(text);
    // The memory budget refused the text (the run stops): nothing is kept,
    // so that a later run makes it again.
    const ScriptBudget::Run* run = ScriptBudget::Current();
    if (run && run->refused && it->second.IsEmpty() && *text) {
      texts_.erase(it);
      static const STRING kNone;
      return kNone;
    }
  }
  at_.emplace(at, &it->second);
  return it->second;
}

void ScriptTextConstants::Clear() {
  at_.clear();
  texts_.clear();
}
