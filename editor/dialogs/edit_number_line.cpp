// "EDIT_NUMBER_LINE": one signed number, the remembered number of the line
// editors; OK stores what was typed.
#include "editor/dialogs/dialog_table.h"
#include "editor/dialogs/line_editors.h"
#include "engine/foundation/dlg_item.h"
#include "platform/win/dialog.h"

namespace {

constexpr int kNumber = 1007;
constexpr const char* kEditNumberLineTemplate = "EDIT_NUMBER_LINE";

}  // namespace

// The number must be in the shared state before the dialog opens, because WM_INITDIALOG reads it
// from there. Copying it back needs no check of the result: with 7 passed in and 12 typed, OK
// gives 12 and returns 1, while Cancel leaves 7 and returns 0.
int EditNumberLine(HWND parent, int& number) {
  LINE_EDITOR_STATE& state = LineEditorState();
  state.number = number;
  const INT_PTR result = ShowDialogOver(parent, kEditNumberLineTemplate);
  number = state.number;
  return int(result);
}

INT_PTR EditNumberLineProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  LINE_EDITOR_STATE& state = LineEditorState();
  switch (message) {
    case WM_INITDIALOG:
      DLG_EDIT_INT(dialog, kNumber).SetValue(state.number);
      return 1;
    case WM_COMMAND:
      break;
    default:
      return 0;
  }
  switch (LOWORD(wParam)) {
    case IDOK:
      // Read while the dialog's controls still exist, before EndDialog.
      state.number = DLG_EDIT_INT(dialog, kNumber).GetValue();
      plat::EndDialog(dialog, 1);
      return 1;
    case IDCANCEL:
      plat::EndDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}
