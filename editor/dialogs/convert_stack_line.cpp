// "CONVERT_STACK_LINE" (command 41135): find and replace of action lines in
// the four stacks of every acting sprite. A find value of ACT_ANY (-999999)
// matches any value; a replace value of ACT_ANY keeps the line's own. Both
// lines are remembered for the run.
#include "editor/dialogs/act_names.h"
#include "editor/dialogs/dialog_table.h"
#include "editor/dialogs/line_editors.h"
#include "engine/foundation/dlg_item.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/win/dialog.h"

namespace {


// The find line's controls, then the replace line's, each with its "zero"
// button.
struct LINE_CONTROLS {
  ACT_LINE_CONTROLS line;
  int zero;
};
constexpr LINE_CONTROLS kFind = {{1057, {1007, 1008, 1009}}, 1116};
constexpr LINE_CONTROLS kReplace = {{1058, {1010, 1011, 1012}}, 1117};

// While the replace code is still ANI_STAND (code 0, as at the start), it
// follows the find code.
void FollowFindCode(HWND dialog) {
  if (SelectedActCode(dialog, kReplace.line.code) != ANI_STAND) return;
  const int find = SelectedActCode(dialog, kFind.line.code);
  if (find < 0) return;
  const DLG_COMBO replace(dialog, kReplace.line.code);
  replace.SetCurSel(replace.FindData(find));
}

// Every matching line of the acting sprites' stacks rewritten.
void ReplaceInActingSprites(const ACT& find, const ACT& replace) {
  SPRITE_COLLECTOR* index = GlobalSpriteCollector;
  if (!index) return;
  int cursor = 0;
  for (SPRITE* s = index->FirstFlagged(&cursor); s; s = index->NextFlagged(&cursor))
    for (int i = 0; i < kSpriteStackCount; ++i) s->ReplaceActs(i, find, replace);
}

}  // namespace

INT_PTR ConvertStackLineProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  LINE_EDITOR_STATE& state = LineEditorState();
  switch (message) {
    case WM_INITDIALOG:
      ShowActLine(dialog, kFind.line, state.findLine);
      ShowActLine(dialog, kReplace.line, state.replaceLine);
      return 1;
    case WM_COMMAND:
      break;
    default:
      return 0;
  }
  const int id = LOWORD(wParam);
  if (id == kFind.line.code) {
    FollowFindCode(dialog);
    return 0;
  }
  if (HIWORD(wParam) != BN_CLICKED) return 0;
  for (const LINE_CONTROLS* c : {&kFind, &kReplace}) {
    if (id != c->zero) continue;
    for (int field : c->line.vars) DLG_EDIT_INT(dialog, field).SetValue(0);
    return 1;
  }
  switch (id) {
    case IDOK:
      ReadActLine(dialog, kFind.line, state.findLine);
      ReadActLine(dialog, kReplace.line, state.replaceLine);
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
