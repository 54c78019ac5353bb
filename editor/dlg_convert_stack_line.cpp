// "CONVERT_STACK_LINE" (command 41135): find and replace of action lines in
// the four stacks of every acting sprite. A find value of ACT_ANY (-999999)
// matches any value; a replace value of ACT_ANY keeps the line's own. Both
// lines are remembered for the run.
#include "editor/act_names.h"
#include "editor/editor_dialogs.h"
#include "editor/line_editors.h"
#include "engine/foundation/dlg_item.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/win/dialog.h"

namespace {

// A sprite's action stacks.
constexpr int kSpriteStacks = 4;

// The find line's controls, then the replace line's.
struct LINE_CONTROLS {
  int code;
  int vars[3];
  int zero;
};
constexpr LINE_CONTROLS kFind = {1057, {1007, 1008, 1009}, 1116};
constexpr LINE_CONTROLS kReplace = {1058, {1010, 1011, 1012}, 1117};

// The line's values into the fields; a behaviour line shows its two bits.
void ShowLine(HWND dialog, const LINE_CONTROLS& c, const ACT& line) {
  FillActCombo(dialog, c.code, line.code);
  int shown[3] = {line.var1, line.var2, line.var3};
  if (line.code == ACT_SET_BEHAVE) {
    const BEHAVE_FIELDS behave = BehaveFields(line.var1);
    shown[0] = behave.aggressive;
    shown[1] = behave.active;
  }
  for (int k = 0; k < 3; ++k) DLG_EDIT_INT(dialog, c.vars[k]).SetValue(shown[k]);
}

// The fields into the line; a behaviour line takes its two bits into var1
// and keeps its var2.
void StoreLine(HWND dialog, const LINE_CONTROLS& c, ACT& line) {
  int typed[3];
  for (int k = 0; k < 3; ++k) typed[k] = DLG_EDIT_INT(dialog, c.vars[k]).GetValue();
  line.code = SelectedActCode(dialog, c.code);
  if (line.code == ACT_SET_BEHAVE) {
    line.var1 = BehaveVar1(typed[0], typed[1]);
  } else {
    line.var1 = typed[0];
    line.var2 = typed[1];
  }
  line.var3 = typed[2];
}

// While the replace code is still ANI_STAND (code 0, as at the start), it
// follows the find code.
void FollowFindCode(HWND dialog) {
  if (SelectedActCode(dialog, kReplace.code) != ANI_STAND) return;
  const int find = SelectedActCode(dialog, kFind.code);
  if (find < 0) return;
  const DLG_COMBO replace(dialog, kReplace.code);
  replace.SetCurSel(replace.FindData(find));
}

// Every matching line of the acting sprites' stacks rewritten.
void ReplaceInActingSprites(const ACT& find, const ACT& replace) {
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  if (!index) return;
  int cursor = 0;
  for (SPRITE* s = index->FirstFlagged(&cursor); s; s = index->NextFlagged(&cursor))
    for (int i = 0; i < kSpriteStacks; ++i) s->ReplaceActs(i, find, replace);
}

}  // namespace

INT_PTR ConvertStackLineProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  LINE_EDITOR_STATE& state = LineEditorState();
  switch (message) {
    case WM_INITDIALOG:
      ShowLine(dialog, kFind, state.findLine);
      ShowLine(dialog, kReplace, state.replaceLine);
      return 1;
    case WM_COMMAND:
      break;
    default:
      return 0;
  }
  const int id = LOWORD(wParam);
  if (id == kFind.code) {
    FollowFindCode(dialog);
    return 0;
  }
  if (HIWORD(wParam) != BN_CLICKED) return 0;
  for (const LINE_CONTROLS* c : {&kFind, &kReplace}) {
    if (id != c->zero) continue;
    for (int field : c->vars) DLG_EDIT_INT(dialog, field).SetValue(0);
    return 1;
  }
  switch (id) {
    case IDOK:
      StoreLine(dialog, kFind, state.findLine);
      StoreLine(dialog, kReplace, state.replaceLine);
      ReplaceInActingSprites(state.findLine, state.replaceLine);
      plat::EndDialog(dialog, 1);
      return 1;
    case IDCANCEL:
      plat::EndDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}
