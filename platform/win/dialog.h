// The dialog manager: dialogs built from templates (read from the program's
// resource script, or built in code), modal (a nested loop that returns the
// end code) and modeless, with the keyboard conventions of dialogs (Enter is
// the default button, Escape is Cancel, Tab moves between controls).
#pragma once

#include <string>
#include <vector>

#include "platform/win/winuser_defs.h"

namespace plat {

// Positions and sizes are dialog units, as in a resource script.
struct DialogItemTemplate {
  std::string className;
  std::string text;  // code page 1251
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
};

struct DialogTemplate {
  std::string name;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
  std::string caption;  // code page 1251
  std::string fontFace = "MS Sans Serif";
  int fontSize = 8;
  std::vector<DialogItemTemplate> items;
};

HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param);
HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* tmpl, HWND parent, DLGPROC proc,
                               LPARAM param);
// -1 when the template is missing or the dialog cannot be created.
INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc,
                               LPARAM param);
bool EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool IsDialogMessage(HWND dialog, MSG* msg);

HWND GetDlgItem(HWND dialog, int id);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
bool SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);
bool SetDlgItemInt(HWND dialog, int id, UINT value, bool isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, bool isSigned);
bool CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
bool CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
HWND GetNextDlgTabItem(HWND dialog, HWND control, bool previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, bool previous);
bool MapDialogRect(HWND dialog, RECT* rect);
LONG GetDialogBaseUnits();

// Whether a window is a dialog box whose modal loop runs, and the end code
// its EndDialog gave (tests).
bool IsModalDialogRunning(HWND dialog);

}  // namespace plat
