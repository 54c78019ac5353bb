// The editors of action lines and numbers, shown over another dialog or by
// the editor's commands:
//   "EDIT_STACK_LINE"    one action line (code and three values), with the
//                        code's help text, clipboard paste, the pointer's
//                        position, a quest picked in the quest editor, and
//                        the map info and dialog-text editors at hand;
//   "EDIT_NUMBER_LINE"   one number of a sprite's number list;
//   "CONVERT_STACK_LINE" every line matching a find line, in the four stacks
//                        of every acting sprite, rewritten by a replace line
//                        (command 41135).
// Each works on what it remembers for the run (LINE_EDITOR_STATE): a caller
// puts its line or number there, opens the dialog and reads the result back;
// EditStackLine and EditNumberLine do exactly that.
#pragma once

#include <cstdint>

#include "engine/world/act.h"
#include "platform/win/winuser_defs.h"

// What the line editors remember from one opening to the next.
struct LINE_EDITOR_STATE {
  // The line "EDIT_STACK_LINE" shows and, on OK, stores. It is also the
  // search line of the editor's find-at-stack command (MAP_EDIT::
  // GetStackSearchLine), where ACT_ANY in a value matches any value.
  ACT line;
  // "Copy var2,var3 to all ACT_BUILD_UNIT" as it was at the last OK: the
  // unit property dialog then gives every build line of the stack the
  // edited line's var2 and var3.
  bool copyToBuildLines = false;
  // The number "EDIT_NUMBER_LINE" shows and, on OK, stores.
  int number = 0;
  // The two lines of "CONVERT_STACK_LINE". A find value of ACT_ANY matches
  // any value; a replace value of ACT_ANY keeps the line's value.
  ACT findLine{0, ACT_ANY, ACT_ANY, ACT_ANY};
  ACT replaceLine{0, ACT_ANY, ACT_ANY, ACT_ANY};
};
LINE_EDITOR_STATE& LineEditorState();
// Back to the values of the program's start.
void ResetLineEditorState();

// The dialogs' procedures (registered in the editor's dialog table).
INT_PTR EditStackLineProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR EditNumberLineProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR ConvertStackLineProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// "EDIT_STACK_LINE" over the parent (a dialog, or the editor's window), with
// the renderer left as it is: the dialog starts from `line`; afterwards
// `line` holds the remembered line (the stored one after OK, the same line
// after Cancel), and after OK *copyFlag (when given) the copy check box.
// The dialog's result: 1 for OK, 0 for Cancel, -1 when it has no procedure
// or template.
int EditStackLine(HWND parent, ACT& line, bool* copyFlag);
// "EDIT_NUMBER_LINE" the same way for one number.
int EditNumberLine(HWND parent, int& number);

// Reads up to `count` comma-separated numbers ("%i,%i,%i" for three: decimal,
// or hexadecimal after 0x, or octal after 0, each after optional white space
// and a sign) from the start of the text. values[k] is written for the k read
// only; the others keep their values. The count read. A number beyond the
// 32-bit range is held to it.
int ScanIntFields(const char* text, int32_t* values, int count);

// The clipboard's text read so into the integer fields ids[0..count) of a
// dialog (three at most). Only the fields that a number was read for change:
// a shorter text leaves the others as they are.
void PasteIntFields(HWND dialog, const int* ids, int count);
