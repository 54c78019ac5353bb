// Menus (menu bar and pop-ups, with check marks, greyed and disabled items)
// and accelerator tables. A greyed or disabled command's accelerator does
// nothing, as the user would expect from the menu.
#pragma once

#include <string>
#include <vector>

#include "platform/win/winuser_defs.h"

namespace plat {

HMENU CreateMenu();
HMENU CreatePopupMenu();
bool DestroyMenu(HMENU menu);
bool IsMenu(HMENU menu);
bool AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
bool InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
bool ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
bool DeleteMenu(HMENU menu, UINT position, UINT flags);
bool RemoveMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // -1 for a pop-up or a bad position
HMENU GetSubMenu(HMENU menu, int position);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);  // -1 when there is no such item
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);  // the previous check state, or -1
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);  // the previous state, or -1
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags);
bool GetMenuItemInfo(HMENU menu, UINT item, bool byPosition, MENUITEMINFOA* info);
bool SetMenuItemInfo(HMENU menu, UINT item, bool byPosition, const MENUITEMINFOA* info);
bool SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
bool DrawMenuBar(HWND hwnd);
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);

HACCEL LoadAccelerators(HINSTANCE instance, LPCSTR name);
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
bool DestroyAcceleratorTable(HACCEL table);
int CopyAcceleratorTable(HACCEL table, ACCEL* out, int count);
int TranslateAccelerator(HWND hwnd, HACCEL table, const MSG* msg);

// The user chose a menu command of a window's menu (backends and tests):
// WM_INITMENU and WM_INITMENUPOPUP first, then WM_COMMAND when the item is
// still enabled. False when there is no such item or it is greyed.
bool ChooseMenuCommand(HWND hwnd, UINT id);

// What a backend draws.
struct MenuItemView {
  UINT flags = 0;  // MF_ bits: MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED
  UINT id = 0;
  std::string text;  // code page 1251
  HMENU popup = nullptr;
};
std::vector<MenuItemView> GetMenuItems(HMENU menu);

}  // namespace plat
