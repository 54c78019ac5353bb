// The editor's dialog table: the procedure of each dialog template. The
// dialogs register their procedures here (one line each, beside the
// dialog's own code); a command that opens a template without a procedure
// logs the missing entry and does nothing.
#pragma once

#include "platform/win/winuser_defs.h"

// Registers (or replaces, or with null removes) the procedure of a template.
void RegisterEditorDialog(const char* templateName, DLGPROC proc);
// The procedure of a template; null when none is registered.
DLGPROC FindEditorDialog(const char* templateName);
