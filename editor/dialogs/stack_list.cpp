/*
 * Shows an action stack in a list box in reverse and keeps jump targets in step with edits to the
 * stack. A refill saves the selection and scroll position, empties the box, adds the rows and
 * restores both. The goto helpers change the stack alone, so the box needs a refill afterwards to
 * show the new targets.
 */
#include "editor/dialogs/stack_list.h"

#include <algorithm>
#include <vector>

#include "editor/dialogs/act_names.h"
#include "platform/win/window.h"

STRING StackRowText(int number, const ACT& line) {
  int values[3] = {line.var1, line.var2, line.var3};
  if (line.code == ACT_SET_BEHAVE) {
    // Both switches live in var1.
    const BEHAVE_FIELDS behave = BehaveFields(line.var1);
    values[0] = behave.aggressive;
    values[1] = behave.active;
  }
  return Format("%3i: %-18s %5i %5i %5i", number, GetActName(line.code).c_str(), values[0], values[1], values[2]);
}

namespace stack_list {

LRESULT Send(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  return plat::SendMessage(list, message, wParam, lParam);
}

void AddRow(HWND list, const STRING& text, int data) {
  const LRESULT at = Send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // A failed insert returns a negative value, and there is then no row to tag.
  if (at >= 0) Send(list, LB_SETITEMDATA, WPARAM(at), LPARAM(data));
}

}  // namespace stack_list

void FillStackList(HWND list, const LIST<ACT>& stack, int shift) {
  // 1.
  const int oldRows = int(stack_list::Send(list, LB_GETCOUNT, 0, 0));
  const int oldTop = int(stack_list::Send(list, LB_GETTOPINDEX, 0, 0));
  std::vector<int> selected;
  for (int p = 0; p < oldRows; ++p)
    if (stack_list::Send(list, LB_GETSEL, WPARAM(p), 0) > 0) selected.push_back(p);
  stack_list::Send(list, LB_RESETCONTENT, 0, 0);
  // 2.
  const int count = stack.Count();
  for (int p = 0; p < count; ++p) {
    const int number = count - 1 - p;
    stack_list::AddRow(list, StackRowText(number, stack[number]), number);
  }
  stack_list::AddRow(list, "", kEmptyRowData);
  // 3.
  if (shift != kNoSelectionShift)
    for (int p : selected)
      if (p + shift >= 0 && p + shift <= count) stack_list::Send(list, LB_SETSEL, TRUE, LPARAM(p + shift));
  // 4.
  const int top = oldRows == 0 || oldTop < 0 ? 0 : oldTop < count ? oldTop : std::max(0, count - 1);
  // With 5 lines left, an old top row of 7 becomes row 4.
  stack_list::Send(list, LB_SETTOPINDEX, WPARAM(top), 0);
}

// The comparison is strict: a jump aiming at line `beyond` itself keeps its target.
void ShiftGotos(LIST<ACT>& stack, int beyond, int by) {
  for (int i = 0; i < stack.Count(); ++i)
    if (stack[i].code == ACT_GOTO_STACK && stack[i].var1 > beyond) stack[i].var1 += by;
}

void RetargetGotos(LIST<ACT>& stack, int from, int to) {
  for (int i = 0; i < stack.Count(); ++i)
    if (stack[i].code == ACT_GOTO_STACK && stack[i].var1 == from) stack[i].var1 = to;
}
