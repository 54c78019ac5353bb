// Module state: which module's instance and resource handles the window code
// uses while a call runs, and the window classes each module registered, so
// that a library can take its classes away before it is unloaded.
#pragma once

#include <string>
#include <vector>

#include "platform/win/winuser_defs.h"

namespace plat::mfc {

struct ModuleState {
  HINSTANCE instance = nullptr;   // the current instance handle
  HINSTANCE resources = nullptr;  // where resources are looked up
  std::vector<std::string> classes;  // window classes registered while it was current
};

// The program's own module state, current when no scope is active.
ModuleState& ProgramModuleState();
// The module state that is current now.
ModuleState& CurrentModuleState();

// Makes a module state current for its lifetime and restores the previous one
// when it ends (an exported function of a library opens one first).
class ModuleStateScope {
 public:
  explicit ModuleStateScope(ModuleState& state);
  ~ModuleStateScope();
  ModuleStateScope(const ModuleStateScope&) = delete;
  ModuleStateScope& operator=(const ModuleStateScope&) = delete;

 private:
  ModuleState* previous_;
};

// Registers (once) a window class with the layer's window procedure and the
// given class styles, cursor, background brush and icon, under the current
// module's instance, and returns its name, which is never empty on success;
// an empty name when registration failed. The same arguments give the same
// class.
std::string RegisterWindowClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                                HICON icon = nullptr);

// Unregisters the classes the module registered; a class that still has
// windows stays registered (and listed). Returns how many were unregistered.
int UnregisterModuleClasses(ModuleState& state);

}  // namespace plat::mfc
