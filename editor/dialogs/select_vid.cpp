// "SELECT_VID": the sprite-type chooser. A tab per kind, the loaded types of
// the chosen tab's kind in a list; a double click or OK makes the row's type
// current, a tab makes its kind current at once, and "Sort" switches the
// editor's sort-by-name bit.
#include "editor/dialogs/dialog_table.h"
#include "editor/map_edit.h"
#include "engine/foundation/dlg_item.h"
#include "engine/foundation/edition.h"
#include "engine/render/vid.h"
#include "platform/win/dialog.h"

namespace {

constexpr int kTabs = 1101;
constexpr int kTypeList = 1013;
constexpr int kSort = 2003;
constexpr int kTabMinWidth = 50;
constexpr int kListColumnWidth = 210;

int PointerVidNumber(const MAP_EDIT& edit) {
  const VID* vid = edit.GetPointerVid();
  return vid ? vid->Number : -1;
}

// The list shows the types of the selected tab's kind: a kind without types
// shows an empty list although the current kind stays as it was.
void FillTypes(MAP_EDIT& edit, HWND dialog) {
  const int kind = int(DLG_TAB(dialog, kTabs).GetCurData());
  edit.FillVidList(plat::GetDlgItem(dialog, kTypeList), uint32_t(kind), PointerVidNumber(edit),
                   edit.TestEditFlag(EDIT_SORT_BY_NAME));
}

}  // namespace

INT_PTR SelectVidProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  MAP_EDIT* edit = EditorOfDialog(dialog, message);
  return edit ? edit->SelectVidDlg(dialog, message, wParam, lParam) : 0;
}

INT_PTR MAP_EDIT::SelectVidDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const DLG_TAB tabs(dialog, kTabs);
  const DLG_LIST list(dialog, kTypeList);
  const DLG_CHECK sort(dialog, kSort);
  switch (message) {
    case WM_INITDIALOG:
      for (const KIND_TAB& tab : kKindTabs) tabs.InsertItem(tab.text, tab.kind);
      if (IsLaterEdition()) tabs.InsertItem(kOtherKindTab.text, kOtherKindTab.kind);
      tabs.SetMinWidth(kTabMinWidth);
      tabs.SelectByData(kind_);
      sort.SetCheck(TestEditFlag(EDIT_SORT_BY_NAME));
      list.SetColumnWidth(kListColumnWidth);
      FillTypes(*this, dialog);
      return 1;
    case WM_NOTIFY:
      if (!tabs.IsSelChange(message, wParam, lParam)) return 0;
      SetCurrentVid(GetPointerVid(), int(tabs.GetCurData()));
      FillTypes(*this, dialog);
      return 0;
    case WM_COMMAND: {
      const bool chosen = LOWORD(wParam) == IDOK || list.IsDoubleClicked(message, wParam);
      if (chosen) {
        // Without a row (an empty list) the current type stays.
        if (list.GetCurSel() >= 0) SetCurrentVid(GetVid(int(list.GetCurData())), kind_);
        plat::EndDialog(dialog, 1);
        return 1;
      }
      if (sort.IsClicked(message, wParam)) {
        editFlags_ ^= EDIT_SORT_BY_NAME;
        sort.SetCheck(TestEditFlag(EDIT_SORT_BY_NAME));
        FillTypes(*this, dialog);
        return 1;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        plat::EndDialog(dialog, 0);
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}
