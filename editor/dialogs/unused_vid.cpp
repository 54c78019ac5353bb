// "UNUSED_VID" (later edition): the report of unused sprite types, built
// when the dialog opens and shown in its read-only edit.
#include "editor/dialogs/dialog_table.h"
#include "editor/dialogs/unused_vid_report.h"
#include "engine/map/map.h"
#include "platform/win/dialog.h"

INT_PTR UnusedVidProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  // Without a map there is nothing to report on.
  if (message == WM_INITDIALOG && !GlobalMap) {
    plat::EndDialog(dialog, 0);
    return 0;
  }
  return ReportDialogProc(dialog, message, wParam, [] { return BuildUnusedVidReport(*GlobalMap); });
}
