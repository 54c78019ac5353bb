// "APPABOUT": the about box. Only OK (or Enter) closes it: Escape is not
// answered.
#include "editor/dialogs/dialog_table.h"
#include "platform/win/dialog.h"

INT_PTR AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDOK) return 0;
      plat::EndDialog(dialog, 1);
      return 1;
    default:
      return 0;
  }
}
