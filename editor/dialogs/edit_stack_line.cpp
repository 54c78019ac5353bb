// "EDIT_STACK_LINE": one action line. The code comes from the list of the
// offered codes, with its help text beside it; the three values are typed,
// pasted from the clipboard (the editor's copy commands put positions there
// as "x,y,z"), taken from the pointer's position, or filled by a quest picked
// in the quest editor. The dialog edits the remembered line of the line
// editors; OK stores it, Cancel leaves it as it was.
#include <climits>
#include <cstdlib>

#include "editor/dialogs/act_names.h"
#include "editor/dialogs/dialog_table.h"
#include "editor/dialogs/line_editors.h"
#include "editor/map_edit.h"
#include "editor/quest_binding.h"
#include "engine/foundation/dlg_item.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/win/dialog.h"

namespace {

// Controls.
constexpr int kCode = 1057;
constexpr int kVar[3] = {1007, 1008, 1009};
constexpr ACT_LINE_CONTROLS kLine = {kCode, {kVar[0], kVar[1], kVar[2]}};
constexpr int kHelp = 1010;
constexpr int kPasteVar1 = 1103;
constexpr int kPasteVar2 = 1104;
constexpr int kMouseVar1 = 1105;
constexpr int kMouseVar2 = 1106;
constexpr int kSelQuest = 1113;
constexpr int kMapInfo = 1114;
constexpr int kDialogText = 1115;
constexpr int kZero = 1116;
constexpr int kCopyToBuildLines = 2001;

constexpr const char* kEditStackLineTemplate = "EDIT_STACK_LINE";
constexpr const char* kMapInfoTemplate = "MAP_INFO";
constexpr const char* kDialogTextTemplate = "DIALOG_TEXT";

// A pause line with var1 0 and var3 1 lasts until the unit's dialog ends:
// it is stored with this var1.
constexpr int32_t kPauseUntilDialogEnds = 999999;

// Each of the three fields: var1, var2, var3.
int Field(HWND dialog, int k) { return DLG_EDIT_INT(dialog, kVar[k]).GetValue(); }
void SetField(HWND dialog, int k, int value) { DLG_EDIT_INT(dialog, kVar[k]).SetValue(value); }

// The code's help text, and the "Dialog text" button for the dialog codes.
void ShowCodeHelp(HWND dialog, int code) {
  DLG_EDIT(dialog, kHelp).SetItemText(GetActHelp(code));
  const DLG_ITEM dialogText(dialog, kDialogText);
  if (code == ACT_SET_DIALOG || code == ACT_SET_FLAGMAN_DIALOG)
    dialogText.Show();
  else
    dialogText.Hide();
}

// The pointer's position, truncated, into the fields from `first` on.
void TakePointerPosition(HWND dialog, int first) {
  if (!MouseCursorSprite) return;
  const VECTOR3& at = MouseCursorSprite->GetCoor();
  const int values[3] = {TruncToInt(at.x), TruncToInt(at.y), TruncToInt(at.z)};
  for (int k = first; k < 3; ++k) SetField(dialog, k, values[k - first]);
}

HMODULE QuestLibrary() {
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  return edit ? edit->GetLorewrightModule() : nullptr;
}

// The quest editor's notification after "Sel quest": the picked quest's
// numbers into the line.
void TakeQuest(HWND dialog) {
  QUEST_LINE_PICK pick;
  if (!TakePickedQuest(QuestLibrary(), SelectedActCode(dialog, kCode), &pick)) return;
  SetField(dialog, 0, pick.var1);
  SetField(dialog, 1, pick.var2);
  SetField(dialog, 2, pick.var3);
  if (!pick.selectAction) return;
  DLG_COMBO(dialog, kCode).SelectString(pick.selectAction);
  ShowCodeHelp(dialog, SelectedActCode(dialog, kCode));
}

void FillControls(HWND dialog, const LINE_EDITOR_STATE& state) {
  DLG_CHECK(dialog, kCopyToBuildLines).SetCheck(false);
  ShowActLine(dialog, kLine, state.line);
  ShowCodeHelp(dialog, state.line.code);
}

void StoreLine(HWND dialog, LINE_EDITOR_STATE& state) {
  state.copyToBuildLines = DLG_CHECK(dialog, kCopyToBuildLines).IsChecked();
  ACT& line = state.line;
  ReadActLine(dialog, kLine, line);
  if (line.code == ACT_PAUSE && line.var1 == 0 && line.var3 == 1) line.var1 = kPauseUntilDialogEnds;
}

// A field whose text now holds a comma takes the clipboard's numbers.
bool TypedComma(HWND dialog, int id) { return DLG_EDIT(dialog, id).GetItemText().ContainsChar(','); }

// The clipboard's numbers into the fields from `first` on ("%i,%i,%i" from
// var1, "%i,%i" from var2).
void PasteFields(HWND dialog, int first) { PasteIntFields(dialog, kVar + first, 3 - first); }

}  // namespace

LINE_EDITOR_STATE& LineEditorState() {
  static LINE_EDITOR_STATE state;
  return state;
}

void ResetLineEditorState() { LineEditorState() = LINE_EDITOR_STATE(); }

ACT& MAP_EDIT::GetStackSearchLine() { return LineEditorState().line; }

int ScanIntFields(const char* text, int32_t* values, int count) {
  if (!text) return 0;
  const char* at = text;
  int read = 0;
  while (read < count) {
    // Each number after the first follows a comma at once.
    if (read > 0) {
      if (*at != ',') break;
      ++at;
    }
    char* end = nullptr;
    const long long value = std::strtoll(at, &end, 0);
    if (end == at) break;
    values[read++] = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
    at = end;
  }
  return read;
}

void PasteIntFields(HWND dialog, const int* ids, int count) {
  STRING text;
  if (text.FromClipboard(dialog) != 0) return;
  int32_t values[3] = {};
  const int read = ScanIntFields(text.c_str(), values, count < 3 ? count : 3);
  for (int k = 0; k < read; ++k) DLG_EDIT_INT(dialog, ids[k]).SetValue(values[k]);
}

int EditStackLine(HWND parent, ACT& line, bool* copyFlag) {
  LINE_EDITOR_STATE& state = LineEditorState();
  state.line = line;
  const INT_PTR result = ShowDialogOver(parent, kEditStackLineTemplate);
  line = state.line;
  if (result == IDOK && copyFlag) *copyFlag = state.copyToBuildLines;
  return int(result);
}

INT_PTR EditStackLineProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  LINE_EDITOR_STATE& state = LineEditorState();
  if (message == WM_INITDIALOG) {
    FillControls(dialog, state);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  if (IsQuestNotification(wParam)) {
    TakeQuest(dialog);
    return 1;
  }
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // The help text follows the list.
  if (id == kCode) {
    ShowCodeHelp(dialog, SelectedActCode(dialog, kCode));
    return 0;
  }
  if (code == EN_CHANGE) {
    if (id == kVar[0] && TypedComma(dialog, id)) PasteFields(dialog, 0);
    if (id == kVar[1] && TypedComma(dialog, id)) PasteFields(dialog, 1);
    return 0;
  }
  if (code != BN_CLICKED) return 0;
  switch (id) {
    case kPasteVar1:
    case kPasteVar2:
      PasteFields(dialog, id == kPasteVar1 ? 0 : 1);
      return 1;
    case kMouseVar1:
    case kMouseVar2:
      TakePointerPosition(dialog, id == kMouseVar1 ? 0 : 1);
      return 1;
    case kZero:
      for (int k = 0; k < 3; ++k) SetField(dialog, k, 0);
      return 1;
    case kMapInfo:
      ShowDialogOver(dialog, kMapInfoTemplate);
      return 1;
    case kDialogText:
      GetDialogTextPosition() = {Field(dialog, 0), Field(dialog, 1)};
      ShowDialogOver(dialog, kDialogTextTemplate);
      return 1;
    case kSelQuest:
      PickQuest(QuestLibrary(), dialog);
      return 1;
    case IDOK:
      StoreLine(dialog, state);
      plat::EndDialog(dialog, 1);
      return 1;
    case IDCANCEL:
      plat::EndDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}
