// The program's resources (dialog templates, menus, accelerator tables, string
// tables, bitmaps) read from a resource script, a small text format of our own
// kept with the program's data and read at start-up:
//
//   # a comment
//   dialog START_DIALOG 0 0 220 140
//     caption "Start"
//     style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME
//     font 8 "MS Sans Serif"
//     control defbutton 1 "OK" 160 8 50 14
//     control combobox 1057 "" 8 8 140 100 -WS_TABSTOP
//     control autocheckbox 2001 "Full-Screen" 8 30 100 10
//   end
//   menu APPMENU
//     popup "&File"
//       item 40001 "&Open\tF3"
//       separator
//     end
//     item 40083 "Unit Name" grayed
//   end
//   accelerators APPACCEL
//     "+" 40062            # a character
//     VK_F3 40001          # a virtual key
//     A 41117 ctrl         # a letter's virtual key with Control
//   end
//   strings
//     40001 "'F3' - Load"
//   end
//   bitmap 115 "toolbar.bmp"
//
// Texts are UTF-8 in the script and held as code page 1251 bytes. A control's
// kind is one of the names in the reader (button, defbutton, checkbox,
// autocheckbox, radio, autoradio, groupbox, static, edit, combobox, listbox,
// treeview, tabcontrol, trackbar, scrollbar, updown) or a quoted class name;
// the flags after the rectangle are style names, "-NAME" removes a default.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/dialog.h"
#include "platform/win/winuser_defs.h"

namespace plat {

struct MenuTemplateItem {
  UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED
  UINT id = 0;
  std::string text;
  std::vector<MenuTemplateItem> popup;
};

struct ResourceSet {
  std::map<std::string, DialogTemplate> dialogs;  // by resource key (see ResourceKey)
  std::map<std::string, std::vector<MenuTemplateItem>> menus;
  std::map<std::string, std::vector<ACCEL>> accelerators;
  std::map<UINT, std::string> strings;
  std::map<std::string, std::string> bitmaps;  // file path, relative to the script's folder
  std::string folder;                          // the script's folder
};

// The key a resource is filed under: "#115" for a number, the upper-cased name otherwise.
std::string ResourceKey(LPCSTR name);

// Parses a script; on failure returns false and names the line and the fault.
bool ParseResourceScript(std::string_view text, std::string_view sourceName, ResourceSet* out, std::string* error);
// Reads a script file as the resources of a module (null: the program).
// Logs and returns false when it is missing or malformed; the module keeps
// what it had.
bool LoadResourceScript(HINSTANCE module, std::string_view path);
void SetResources(HINSTANCE module, ResourceSet set);
const ResourceSet* GetResources(HINSTANCE module);

const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCSTR name);
int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int size);  // 0 when there is no such string
HBITMAP LoadBitmap(HINSTANCE module, LPCSTR name);

}  // namespace plat
