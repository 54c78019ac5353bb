// The toolbar control: a row of buttons along the top of a window's client
// area, with images from a bitmap strip, check buttons, enabled states and
// tool-tips asked of the parent (TTN_NEEDTEXTA).
#pragma once

#include "platform/win/commctrl_defs.h"

namespace plat {

HWND CreateToolbarEx(HWND parent, DWORD style, UINT id, int bitmapCount, HINSTANCE bitmapInstance,
                     UINT_PTR bitmapId, const TBBUTTON* buttons, int buttonCount, int buttonWidth,
                     int buttonHeight, int bitmapWidth, int bitmapHeight, UINT structSize);
void InitCommonControls();

}  // namespace plat
