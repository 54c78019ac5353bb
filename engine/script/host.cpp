// What the engine calls on a loaded script: functions by index, event number
// or name, variables by name or Action number, and the notice that a sprite
// is gone.
#include <algorithm>
#include <cstring>

#include "engine/foundation/edition.h"
#include "engine/foundation/script_budget.h"
#include "engine/script/script.h"
#include "engine/script/script_log.h"

namespace {

// "name[3]": the text before the first '[' names the variable, the text after
// it is the element index (a missing index is 0).
STRING SplitIndex(const STRING& full, int* index) {
  const char* text = full;
  const char* bracket = std::strchr(text, '[');
  if (!bracket) {
    *index = 0;
    return full;
  }
  *index = STRING(bracket + 1).ToInt();
  return STRING(text, static_cast<int>(bracket - text));
}

}  // namespace

bool SCRIPT::VariableExists(const STRING& full) {
  int index;
  const int i = names_.Find(SplitIndex(full, &index));
  return i >= 0 && names_[i].kind == SV_VARIABLE;
}

// The element that a name with an optional index names; -1 when the name is
// no variable (reported) or the index lies outside its elements (reported
// when asked to).
int SCRIPT::VariableElement(const STRING& full, const char* operation, bool reportIndex) {
  MakeSlots();
  int index;
  const STRING name = SplitIndex(full, &index);
  const int i = names_.Find(name);
  if (i < 0 || names_[i].kind != SV_VARIABLE) {
    ScriptLog("!!!ERROR!!! SCRIPT Can't find variable '%s' in %s", static_cast<const char*>(full), operation);
    return -1;
  }
  const SCRIPTVAR& v = names_[i];
  if (index < 0 || index >= v.count || v.value + index >= stack_.Count()) {
    if (reportIndex)
      ScriptLog("!!!ERROR!!! SCRIPT in variable '%s' in %s array index invalidate", static_cast<const char*>(full),
                operation);
    return -1;
  }
  return v.value + index;
}

STRING SCRIPT::GetVariableString(const STRING& full) {
  const int i = VariableElement(full, "GetVariableString", false);
  if (i >= 0) return stack_[i].GetString();
  // The later edition reports an index outside the variable too.
  if (IsLaterEdition() && VariableExists(full))
    ScriptLog("!!!ERROR!!! SCRIPT in variable '%s' in GetVariableStr array index invalidate",
              static_cast<const char*>(full));
  return STRING();
}

int32_t SCRIPT::GetVariableInt(const STRING& full, int* cachedIndex) {
  MakeSlots();
  int index;
  const STRING name = SplitIndex(full, &index);
  int i;
  if (cachedIndex && *cachedIndex >= 0 && *cachedIndex < names_.Count() && names_.GetName(*cachedIndex) == name) {
    i = *cachedIndex;
  } else {
    i = names_.Find(name);
    if (cachedIndex) *cachedIndex = i;
  }
  if (i < 0 || names_[i].kind != SV_VARIABLE) {
    ScriptLog("!!!ERROR!!! SCRIPT Can't find variable '%s' in GetVariableInt", static_cast<const char*>(full));
    return 0;
  }
  const SCRIPTVAR& v = names_[i];
  if (index < 0 || index >= v.count || v.value + index >= stack_.Count()) return 0;
  return stack_[v.value + index].GetInt();
}

// The setters check the element index too: an index outside the variable
// would write another variable's slot.
void SCRIPT::SetVariableInt(const STRING& full, int32_t value) {
  const int i = VariableElement(full, "SetVariableInt", true);
  if (i >= 0) stack_[i].SetInt(value);
}

void SCRIPT::SetVariableStr(const STRING& full, const STRING& value) {
  const int i = VariableElement(full, "SetVariableStr", true);
  if (i < 0) return;
  SlotNameAt(i);  // a text shows its name
  stack_[i].SetString(value);
}

int32_t SCRIPT::GetVariableActionInt(int n) {
  if (abort_) return 0;
  MakeSlots();
  if (n >= 0 && n < 256 && actionSlots_[n] >= 0 && actionSlots_[n] < stack_.Count())
    return stack_[actionSlots_[n]].GetInt();
  if (IsLaterEdition()) ScriptLog("!!!ERROR!!! SCRIPT Can't find variable 'Action%i' for GetVariableActionInt", n);
  else Error(SCRIPT_ERR_MISSING, Format("variable for Get Action%i", n), 0);
  return 0;
}

void SCRIPT::SetVariableActionInt(int n, int32_t value) {
  if (abort_) return;
  MakeSlots();
  if (n >= 0 && n < 256 && actionSlots_[n] >= 0 && actionSlots_[n] < stack_.Count()) {
    stack_[actionSlots_[n]].SetInt(value);
    return;
  }
  if (IsLaterEdition()) ScriptLog("!!!ERROR!!! SCRIPT Can't find variable 'Action%i' for SetVariableActionInt", n);
  else Error(SCRIPT_ERR_MISSING, Format("variable for Set Action%i", n), 0);
}

int SCRIPT::GetNFunc(const STRING& name) {
  if (abort_) return -1;
  const int i = names_.Find(name);
  if (i >= 0 && names_[i].kind == SV_FUNCTION) return i;
  ScriptLog("!!!ERROR!!! SCRIPT Can't find function '%s' in GetNFunc", static_cast<const char*>(name));
  return -1;
}

int SCRIPT::CallScriptEventFunction(int n, const char* pattern, int32_t a, int32_t b, int32_t c) {
  if (abort_) return 0;
  if (n < 0 || n > 255) {
    ScriptLog("!!!ERROR!!! SCRIPT invalidate n_event = %i in CallScriptEventFunction", n);
    return 0;
  }
  const int i = eventSlots_[n];
  if (i >= 0 && i < names_.Count() && names_[i].kind == SV_FUNCTION) return Run(i, pattern, a, b, c);
  ScriptLog("!!!ERROR!!! SCRIPT Can't find function ScriptEvent%i in CallScriptEventFunction", n);
  return 0;
}

int SCRIPT::CallFunction(const STRING& name, const char* pattern, int32_t a, int32_t b, int32_t c) {
  if (abort_) return 0;
  const int i = names_.Find(name);
  if (i >= 0 && names_[i].kind == SV_FUNCTION) return Run(i, pattern, a, b, c);
  ScriptLog("!!!ERROR!!! SCRIPT Can't find function '%s' in CallFunction", static_cast<const char*>(name));
  return 0;
}

namespace {

// A value that held a sprite becomes the integer 0.
void Forget(SCRIPTSTACK& s) {
  s.kind &= static_cast<uint8_t>(~SK_SPRITE);
  s.value = 0;
}

}  // namespace

// Variables not made yet hold nothing: they are not made for this.
int SCRIPT::ForgetSprite(SpriteHandle sprite) {
  if (sprite == 0) return 0;
  int changed = 0;
  spriteSlots_.Take(sprite, &forgottenSlots_);
  ScriptBudget::Steps(static_cast<int64_t>(forgottenSlots_.size()));
  for (const int32_t slot : forgottenSlots_) {
    if (slot >= stack_.Count()) continue;
    SCRIPTSTACK& s = stack_[slot];
    if ((s.kind & SK_SPRITE) && s.value == sprite) {
      Forget(s);
      ++changed;
    }
  }
  // The values under computation: outside runs there are none to speak of,
  // and they are looked at now.
  const int from = std::min(slotCount_, runFloor_);
  if (stack_.Count() > from) {
    forgottenSprites_.push_back(sprite);
    if (runFloor_ == INT32_MAX) ForgetInValues();
  }
  return changed;
}

void SCRIPT::ForgetInValues() {
  std::vector<SpriteHandle>& gone = forgottenSprites_;
  std::sort(gone.begin(), gone.end());
  gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
  const int from = std::min(slotCount_, runFloor_);
  ScriptBudget::Steps(std::max(stack_.Count() - from, 0));
  for (int i = std::max(from, 0); i < stack_.Count(); ++i) {
    SCRIPTSTACK& s = stack_[i];
    if ((s.kind & SK_SPRITE) && std::binary_search(gone.begin(), gone.end(), s.value)) Forget(s);
  }
  gone.clear();
}

void SCRIPT::HoldSpritesOfVariables() {
  for (int i = 0; i < slotCount_ && i < stack_.Count(); ++i)
    if (stack_[i].kind & SK_SPRITE) HoldSprite(i, stack_[i].value);
}
