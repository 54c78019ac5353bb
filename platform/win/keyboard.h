// Keyboard layouts: the installed layouts (US English and Russian), the
// active one, switching between them, and turning virtual keys into the
// characters of the active layout (code page 1251).
#pragma once

#include "platform/win/winuser_defs.h"

namespace plat {

HKL GetKeyboardLayout(DWORD threadId);
// Writes the active layout's name ("00000409") into a buffer of KL_NAMELENGTH.
bool GetKeyboardLayoutName(LPSTR buffer);
// HKL_NEXT, HKL_PREV or a layout handle; returns the previously active layout.
HKL ActivateKeyboardLayout(HKL layout, UINT flags);
HKL LoadKeyboardLayout(LPCSTR name, UINT flags);
int GetKeyboardLayoutList(int count, HKL* list);

// The character a key gives in the active layout, 0 when none.
int VirtualKeyToChar(int vk, bool shift, bool ctrl, bool capsLock);
// The virtual key and shift state that type a code page 1251 character in the
// active layout; false when it cannot be typed.
bool CharToVirtualKey(unsigned char ch, int* vk, bool* shift);

}  // namespace plat
