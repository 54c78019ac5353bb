// "REGION_PROPERTY": the held region's own dialog. The editor ends it at
// once without a held region, draws the map again behind it when it moves,
// and hands every other message to the region.
#include "editor/dialogs/dialog_table.h"
#include "editor/map_edit.h"
#include "engine/units/region.h"
#include "platform/win/dialog.h"

INT_PTR RegionPropertyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  MAP_EDIT* edit = EditorOfDialog(dialog, message);
  return edit ? edit->RegionPropertyDlg(dialog, message, wParam, lParam) : 0;
}

INT_PTR MAP_EDIT::RegionPropertyDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!heldRegion_) {
    plat::EndDialog(dialog, 0);
    return 0;
  }
  const INT_PTR result = heldRegion_->PropertyDlg(dialog, message, wParam, lParam);
  // A switch clicked shows on the map at once.
  const bool switched = message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) != IDOK &&
                        LOWORD(wParam) != IDCANCEL;
  if (message == WM_MOVE || switched) RedrawMapBehind(dialog);
  return result;
}
