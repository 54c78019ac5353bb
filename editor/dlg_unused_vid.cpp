// "UNUSED_VID" (later edition): the report of unused sprite types, built
// when the dialog opens and shown in its read-only edit.
#include "editor/editor_dialogs.h"
#include "editor/unused_vid.h"
#include "engine/foundation/dlg_item.h"
#include "engine/map/map.h"
#include "platform/win/dialog.h"

namespace {

constexpr int kReport = 1007;

}  // namespace

INT_PTR UnusedVidProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (!GlobalMap) {
        plat::EndDialog(dialog, 0);
        return 0;
      }
      DLG_EDIT(dialog, kReport).SetItemText(BuildUnusedVidReport(*GlobalMap));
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
