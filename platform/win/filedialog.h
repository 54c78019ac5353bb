// The open and save file dialogs. The SDL backend shows the layer's own
// dialog (a folder list, a name and a type filter); headless, a test answers
// them with scripted replies.
#pragma once

#include "platform/win/winuser_defs.h"

namespace plat {

bool GetOpenFileName(OPENFILENAMEA* ofn);
bool GetSaveFileName(OPENFILENAMEA* ofn);
DWORD CommDlgExtendedError();

}  // namespace plat
