// "MAP_INFO": the map info report, read-only. The report is built when the
// dialog opens and stays as it was while the dialog is up.
#include "editor/dialogs/dialog_table.h"
#include "editor/dialogs/map_info_report.h"

INT_PTR MapInfoProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return ReportDialogProc(dialog, message, wParam, MapInfoReport);
}
