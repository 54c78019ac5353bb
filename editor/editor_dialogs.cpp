/*
 * Keeps one table for the whole program from template name to dialog procedure, filled by
 * registration and read by lookup.
 */
#include "editor/editor_dialogs.h"

#include <map>
#include <string>

namespace {

// Built on the first call, so a registration made during static initialisation finds it ready.
std::map<std::string, DLGPROC>& Dialogs() {
  static std::map<std::string, DLGPROC> table;
  return table;
}

}  // namespace

void RegisterEditorDialog(const char* templateName, DLGPROC proc) {
  if (!templateName) return;
  if (proc)
    Dialogs()[templateName] = proc;
  else
    Dialogs().erase(templateName);
}

DLGPROC FindEditorDialog(const char* templateName) {
  if (!templateName) return nullptr;
  auto it = Dialogs().find(templateName);
  return it == Dialogs().end() ? nullptr : it->second;
}
