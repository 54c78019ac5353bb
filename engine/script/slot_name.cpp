#include "engine/script/slot_name.h"

#include <cstdlib>

#include "engine/foundation/script_budget.h"
#include "platform/base/hooks.h"

// Names are the script's memory, counted against its budget; a name refused
// in a run is no name (the run stops).
SlotName::Rep* SlotName::Make(std::string_view text, bool immortal) {
  const size_t bytes = sizeof(Rep) + text.size();
  if (!immortal && !ScriptBudget::Take(bytes)) return nullptr;
  void* memory = std::malloc(bytes);
  if (!memory) {
    if (!immortal) ScriptBudget::Give(bytes);
    if (!immortal && ScriptBudget::RefuseRun()) return nullptr;
    plat::FatalExit(1);  // out of memory is fatal, as everywhere in the engine
  }
  Rep* rep = static_cast<Rep*>(memory);
  rep->refs = immortal ? -1 : 1;
  std::memcpy(rep->text, text.data(), text.size());
  rep->text[text.size()] = 0;
  return rep;
}

SlotName::SlotName(std::string_view text) {
  if (!text.empty()) rep_ = Make(text, false);
}

void SlotName::Release(Rep* rep) {
  if (rep && rep->refs >= 0 && --rep->refs == 0) {
    ScriptBudget::Give(sizeof(Rep) + std::strlen(rep->text));
    std::free(rep);
  }
}

const SlotName& SlotName::IntConst() {
  static const SlotName name = [] {
    SlotName n;
    n.rep_ = Make("int const", true);
    return n;
  }();
  return name;
}

const SlotName& SlotName::StrConst() {
  static const SlotName name = [] {
    SlotName n;
    n.rep_ = Make("str const", true);
    return n;
  }();
  return name;
}
