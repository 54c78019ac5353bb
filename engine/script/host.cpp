// What the engine calls on a loaded script: functions by index, event number
// or name, variables by name or Action number, and the notice that a sprite
// is gone.
#include "engine/foundation/edition.h"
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

STRING SCRIPT::GetVariableString(const STRING& full) {
  int index;
  const STRING name = SplitIndex(full, &index);
  const int i = names_.Find(name);
  if (i < 0 || names_[i].kind != SV_VARIABLE) {
    ScriptLog("!!!ERROR!!! SCRIPT Can't find variable '%s' in GetVariableString", static_cast<const char*>(full));
    return STRING();
  }
  const SCRIPTVAR& v = names_[i];
  if (index < 0 || index >= v.count || v.value + index >= stack_.Count()) {
    if (IsLaterEdition())
      ScriptLog("!!!ERROR!!! SCRIPT in variable '%s' in GetVariableStr array index invalidate",
                static_cast<const char*>(full));
    return STRING();
  }
  return stack_[v.value + index].GetString();
}

int32_t SCRIPT::GetVariableInt(const STRING& full, int* cachedIndex) {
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
  int index;
  const STRING name = SplitIndex(full, &index);
  const int i = names_.Find(name);
  if (i < 0 || names_[i].kind != SV_VARIABLE) {
    ScriptLog("!!!ERROR!!! SCRIPT Can't find variable '%s' in SetVariableInt", static_cast<const char*>(full));
    return;
  }
  const SCRIPTVAR& v = names_[i];
  if (index < 0 || index >= v.count || v.value + index >= stack_.Count()) {
    ScriptLog("!!!ERROR!!! SCRIPT in variable '%s' in SetVariableInt array index invalidate",
              static_cast<const char*>(full));
    return;
  }
  stack_[v.value + index].SetInt(value);
}

void SCRIPT::SetVariableStr(const STRING& full, const STRING& value) {
  int index;
  const STRING name = SplitIndex(full, &index);
  const int i = names_.Find(name);
  if (i < 0 || names_[i].kind != SV_VARIABLE) {
    ScriptLog("!!!ERROR!!! SCRIPT Can't find variable '%s' in SetVariableStr", static_cast<const char*>(full));
    return;
  }
  const SCRIPTVAR& v = names_[i];
  if (index < 0 || index >= v.count || v.value + index >= stack_.Count()) {
    ScriptLog("!!!ERROR!!! SCRIPT in variable '%s' in SetVariableStr array index invalidate",
              static_cast<const char*>(full));
    return;
  }
  stack_[v.value + index].SetString(value);
}

int32_t SCRIPT::GetVariableActionInt(int n) {
  if (abort_) return 0;
  if (n >= 0 && n < 256 && actionSlots_[n] >= 0 && actionSlots_[n] < stack_.Count())
    return stack_[actionSlots_[n]].GetInt();
  if (IsLaterEdition()) ScriptLog("!!!ERROR!!! SCRIPT Can't find variable 'Action%i' for GetVariableActionInt", n);
  else Error(SCRIPT_ERR_MISSING, Format("variable for Get Action%i", n), 0);
  return 0;
}

void SCRIPT::SetVariableActionInt(int n, int32_t value) {
  if (abort_) return;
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

int SCRIPT::ForgetSprite(SpriteHandle sprite) {
  int changed = 0;
  for (int i = 0; i < stack_.Count(); ++i) {
    SCRIPTSTACK& s = stack_[i];
    if ((s.kind & SK_SPRITE) && s.value == sprite) {
      s.kind &= static_cast<uint8_t>(~SK_SPRITE);
      s.value = 0;
      ++changed;
    }
  }
  return changed;
}
