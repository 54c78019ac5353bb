// "FIND_SPRITE": asks for the name the find-by-name command searches for.
// The name is the editor's own (it lives for the run), so the next opening
// shows it again.
#include "editor/dialogs/dialog_table.h"
#include "editor/map_edit.h"
#include "engine/foundation/dlg_item.h"
#include "platform/win/dialog.h"

namespace {

constexpr int kName = 1011;

}  // namespace

INT_PTR FindSpriteProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  MAP_EDIT* edit = EditorOfDialog(dialog, message);
  return edit ? edit->FindSpriteDlg(dialog, message, wParam, lParam) : 0;
}

INT_PTR MAP_EDIT::FindSpriteDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  const DLG_EDIT name(dialog, kName);
  switch (message) {
    case WM_INITDIALOG:
      name.SetItemText(GetFindSpriteText());
      return 1;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        GetFindSpriteText() = name.GetItemText();
        plat::EndDialog(dialog, 1);
        return 1;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        plat::EndDialog(dialog, 0);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}
