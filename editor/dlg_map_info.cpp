// "MAP_INFO": the map info report, read-only. The report is built when the
// dialog opens and stays as it was while the dialog is up.
#include "editor/editor_dialogs.h"
#include "editor/map_info.h"
#include "engine/foundation/dlg_item.h"
#include "platform/win/dialog.h"

namespace {

constexpr int kReport = 1007;

}  // namespace

INT_PTR MapInfoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      DLG_EDIT(dialog, kReport).SetItemText(MapInfoReport());
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        plat::EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}
