/*
 * Holds one process-wide pointer to the current module state; a scope swaps it, and a null pointer
 * means the program's own state. Registration takes the instance handle from the current state and
 * lists new class names there. Unregistration works through that list for the state it is given.
 */
#include "platform/mfc/module_state.h"

#include <algorithm>
#include <cstdio>

#include "platform/mfc/window.h"
#include "platform/win/window.h"

namespace plat::mfc {

namespace {

ModuleState*& Current() {
  static ModuleState* current = nullptr;
  return current;
}

}  // namespace

ModuleState& ProgramModuleState() {
  static ModuleState program;
  return program;
}

ModuleState& CurrentModuleState() {
  ModuleState* s = Current();
  return s ? *s : ProgramModuleState();
}

// The initialiser saves the old pointer, possibly null, before the body overwrites it, so nested
// scopes must end in reverse order.
ModuleStateScope::ModuleStateScope(ModuleState& state) : previous_(Current()) { Current() = &state; }

ModuleStateScope::~ModuleStateScope() { Current() = previous_; }

std::string RegisterWindowClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  ModuleState& module = CurrentModuleState();
  // The name spells out everything the class is made of, so that a second
  // request for the same class finds it registered.
  char name[128];
  std::snprintf(name, sizeof name, "GwWnd:%p:%x:%p:%p:%p", static_cast<void*>(module.instance), classStyle,
                static_cast<void*>(cursor), static_cast<void*>(background), static_cast<void*>(icon));
  WNDCLASSA existing;
  // A class found here returns early and is not listed again.
  if (GetClassInfo(module.instance, name, &existing)) return name;
  WNDCLASSA wc;
  wc.style = classStyle;
  wc.lpfnWndProc = WindowProcedure;
  wc.hInstance = module.instance;
  wc.hIcon = icon;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  if (!RegisterClass(wc)) return std::string();
  if (std::find(module.classes.begin(), module.classes.end(), name) == module.classes.end())
    module.classes.push_back(name);
  return name;
}

int UnregisterModuleClasses(ModuleState& state) {
  int count = 0;
  auto& cs = state.classes;
  cs.erase(std::remove_if(cs.begin(), cs.end(),
                          [&](const std::string& name) {
                            // Returning false keeps the name listed, so a later call can try again
                            // once its windows are gone.
                            if (!UnregisterClass(name.c_str(), state.instance)) return false;
                            ++count;
                            return true;
                          }),
           cs.end());
  return count;
}

}  // namespace plat::mfc
