// "OPTIONS": the editor's working settings. The air brush, the big height
// step, the autosave period, the grid lines, the name display and the
// shifting of stack coordinates take effect on OK, with the five drawing
// overrides (the editor applies those again once the dialog has closed).
// Hiding and showing sprite types acts at once: a hide box click, a move of
// the dialog and OK hand the list's selection to the types, and Cancel keeps
// what was hidden or shown meanwhile.
#include <cstdint>

#include "editor/dialogs/dialog_table.h"
#include "editor/map_edit.h"
#include "engine/foundation/dlg_item.h"
#include "engine/foundation/registry.h"
#include "engine/world/vid.h"
#include "platform/win/dialog.h"

namespace {

constexpr int kRadius = 1007;
constexpr int kDensity = 1008;
constexpr int kBigStepZ = 1009;
constexpr int kAutoSavePeriod = 1010;
constexpr int kGridStepX = 1023;
constexpr int kGridStepY = 1026;
constexpr int kSortByName = 2001;
constexpr int kDrawName = 2002;
constexpr int kShiftStacks = 2003;
// The types that can be hidden; a selected row is a hidden type.
constexpr int kHideList = 1013;
// Every kind but Menu.
constexpr uint32_t kHideListKinds = 223;
// The autosave period is shown in seconds and kept in milliseconds.
constexpr int kMsPerSecond = 1000;

// The buttons that put a radius and a density into their edits.
struct AIR_BRUSH_PRESET {
  int id;
  int radius;
  int density;
};
constexpr AIR_BRUSH_PRESET kPresets[] = {{1073, 5, 20}, {1074, 10, 20}, {1075, 50, 5}};

// The hide boxes: a click selects (checked) or deselects (unchecked) every
// row whose type's mask shares a bit with the box's kind.
struct HIDE_BOX {
  int id;
  uint32_t kinds;
};
constexpr HIDE_BOX kHideBoxes[] = {{1022, 223}, {1068, 1}, {1066, 2}, {1067, 4}, {1024, 8}, {1025, 16}};

// The drawing overrides' edits: the type number and the file, per slot.
struct OVERRIDE_EDITS {
  int number;
  int file;
};
constexpr OVERRIDE_EDITS kOverrideEdits[kDrawingOverrides] = {
    {1011, 1012}, {1014, 1015}, {1016, 1017}, {1018, 1019}, {1020, 1021}};

// What the dialog keeps for the run: its own "Sort Vid by Name".
struct OPTIONS_STATE {
  bool sortByName = false;
};
OPTIONS_STATE& State() {
  static OPTIONS_STATE state;
  return state;
}

// The type of a row; null when the number names no loaded type.
VID* RowVid(const MAP_EDIT& edit, const DLG_LIST& list, int row) {
  const int number = int(list.GetItemData(row));
  return edit.FindLoadedVid(number);
}

// Every type that can be hidden, the hidden ones selected.
void FillHideList(MAP_EDIT& edit, HWND dialog) {
  const DLG_LIST list(dialog, kHideList);
  edit.FillVidList(plat::GetDlgItem(dialog, kHideList), kHideListKinds, -1, State().sortByName);
  for (int row = 0; row < list.GetCount(); ++row)
    if (VID* vid = RowVid(edit, list, row); vid && vid->IsHidden()) list.Select(row);
}

// Each row's type hidden when the row is selected, shown when not. From the
// last row: a type that is another's link type is decided by its own row
// when that comes later.
void ApplyHideList(const MAP_EDIT& edit, HWND dialog) {
  const DLG_LIST list(dialog, kHideList);
  for (int row = list.GetCount() - 1; row >= 0; --row)
    if (VID* vid = RowVid(edit, list, row)) vid->SetHide(list.IsSelected(row) ? 1 : 0);
}

void SelectKinds(const MAP_EDIT& edit, HWND dialog, uint32_t kinds, bool select) {
  const DLG_LIST list(dialog, kHideList);
  for (int row = 0; row < list.GetCount(); ++row) {
    VID* vid = RowVid(edit, list, row);
    if (!vid || !vid->TestSpriteType(kinds)) continue;
    if (select)
      list.Select(row);
    else
      list.Deselect(row);
  }
}

// A hide box shows whether every type of its kinds is selected in the list
// (hidden), so that a box reopened over hidden types reads checked and one
// click shows them. A kind without types in the list has nothing to show:
// its box keeps the state its clicks give it (unchecked when the dialog
// opens).
void ShowHideBoxes(const MAP_EDIT& edit, HWND dialog) {
  const DLG_LIST list(dialog, kHideList);
  for (const HIDE_BOX& box : kHideBoxes) {
    int rows = 0, selected = 0;
    for (int row = 0; row < list.GetCount(); ++row) {
      VID* vid = RowVid(edit, list, row);
      if (!vid || !vid->TestSpriteType(box.kinds)) continue;
      ++rows;
      selected += list.IsSelected(row) ? 1 : 0;
    }
    if (rows > 0) DLG_CHECK(dialog, box.id).SetCheck(selected == rows);
  }
}

void ShowValues(const MAP_EDIT& edit, HWND dialog) {
  DLG_EDIT_INT(dialog, kRadius).SetValue(edit.GetAirBrushRadius());
  DLG_EDIT_INT(dialog, kDensity).SetValue(edit.GetAirBrushRate());
  DLG_EDIT_INT(dialog, kAutoSavePeriod).SetValue(edit.GetAutoSavePeriod() / kMsPerSecond);
  DLG_EDIT_INT(dialog, kBigStepZ).SetValue(edit.GetBigStepZ());
  DLG_EDIT_INT(dialog, kGridStepX).SetValue(edit.GetGridStepX());
  DLG_EDIT_INT(dialog, kGridStepY).SetValue(edit.GetGridStepY());
  DLG_CHECK(dialog, kShiftStacks).SetCheck(edit.TestEditFlag(EDIT_SHIFT_STACKS));
  DLG_CHECK(dialog, kSortByName).SetCheck(State().sortByName);
  DLG_CHECK(dialog, kDrawName).SetCheck(edit.TestEditFlag(EDIT_DRAW_NAMES));
  for (int slot = 0; slot < kDrawingOverrides; ++slot) {
    DLG_EDIT_INT(dialog, kOverrideEdits[slot].number).SetValue(edit.GetOverrideVid(slot));
    DLG_EDIT(dialog, kOverrideEdits[slot].file).SetItemText(edit.GetOverrideFile(slot));
  }
}

// The period as typed, in milliseconds; a number too large for the 32-bit
// value wraps as the stored value always has.
int PeriodMs(int seconds) { return int(int32_t(uint32_t(seconds) * uint32_t(kMsPerSecond))); }

}  // namespace

void ResetOptionsState() { State() = OPTIONS_STATE(); }

INT_PTR OptionsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  MAP_EDIT* edit = EditorOfDialog(dialog, message);
  return edit ? edit->OptionsDlg(dialog, message, wParam, lParam) : 0;
}

INT_PTR MAP_EDIT::OptionsDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      ShowValues(*this, dialog);
      FillHideList(*this, dialog);
      ShowHideBoxes(*this, dialog);
      return 1;
    case WM_MOVE:
      ApplyHideList(*this, dialog);
      RedrawMapBehind(dialog);
      return 0;
    case WM_COMMAND:
      break;
    default:
      return 0;
  }
  for (const AIR_BRUSH_PRESET& p : kPresets) {
    if (!DLG_ITEM(dialog, p.id).IsCommand(message, wParam, BN_CLICKED)) continue;
    DLG_EDIT_INT(dialog, kRadius).SetValue(p.radius);
    DLG_EDIT_INT(dialog, kDensity).SetValue(p.density);
    return 1;
  }
  for (const HIDE_BOX& box : kHideBoxes) {
    const DLG_CHECK check(dialog, box.id);
    if (!check.IsClicked(message, wParam)) continue;
    SelectKinds(*this, dialog, box.kinds, check.IsChecked());
    ShowHideBoxes(*this, dialog);
    ApplyHideList(*this, dialog);
    RedrawMapBehind(dialog);
    return 1;
  }
  if (DLG_CHECK(dialog, kSortByName).IsClicked(message, wParam)) {
    State().sortByName = !State().sortByName;
    FillHideList(*this, dialog);
    return 1;
  }
  switch (LOWORD(wParam)) {
    case IDOK: {
      airBrushRadius_ = DLG_EDIT_INT(dialog, kRadius).GetValue();
      airBrushRate_ = DLG_EDIT_INT(dialog, kDensity).GetValue();
      bigStepZ_ = DLG_EDIT_INT(dialog, kBigStepZ).GetValue();
      gridStepX_ = DLG_EDIT_INT(dialog, kGridStepX).GetValue();
      gridStepY_ = DLG_EDIT_INT(dialog, kGridStepY).GetValue();
      autoSavePeriod_ = PeriodMs(DLG_EDIT_INT(dialog, kAutoSavePeriod).GetValue());
      SetEditFlag(EDIT_DRAW_NAMES, DLG_CHECK(dialog, kDrawName).IsChecked());
      SetEditFlag(EDIT_SHIFT_STACKS, DLG_CHECK(dialog, kShiftStacks).IsChecked());
      if (SettingsRegistry) SettingsRegistry->SetInt("BigStepZ", bigStepZ_);
      ApplyHideList(*this, dialog);
      for (int slot = 0; slot < kDrawingOverrides; ++slot)
        SetOverride(slot, DLG_EDIT_INT(dialog, kOverrideEdits[slot].number).GetValue(),
                    DLG_EDIT(dialog, kOverrideEdits[slot].file).GetItemText());
      plat::EndDialog(dialog, 1);
      return 1;
    }
    case IDCANCEL:
      plat::EndDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}
