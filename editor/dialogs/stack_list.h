// The unit property dialog's view of one action stack: a list box that shows
// the stack last line first, one row per line with the line number as item
// data, and after the lines an empty row (data -1) that stands for the place
// before the first line. And the jump targets kept in step when lines are
// removed or inserted.
#pragma once

#include "engine/foundation/list.h"
#include "engine/foundation/text_string.h"
#include "engine/world/act.h"
#include "platform/win/winuser_defs.h"

// The shift that selects nothing again after a refill.
constexpr int kNoSelectionShift = -999;
// The item data of the empty row.
constexpr int kEmptyRowData = -1;

// A line's row: "%3i: %-18s %5i %5i %5i" with the line number, the code's
// name and the three values; an ACT_SET_BEHAVE line shows bit 0 and bit 1 of
// var1 and var3.
STRING StackRowText(int number, const ACT& line);

// Refills the list with the stack. Each row that was selected is selected
// again `shift` rows further down (none with kNoSelectionShift); the top row
// stays where it was, held to the rows of lines.
void FillStackList(HWND list, const LIST<ACT>& stack, int shift);

// Every ACT_GOTO_STACK line aiming beyond the line aims `by` lines further:
// -1 after the line is removed, the count of lines put in at the line after
// an insertion.
void ShiftGotos(LIST<ACT>& stack, int beyond, int by);
// Every ACT_GOTO_STACK line aiming at line `from` aims at line `to`.
void RetargetGotos(LIST<ACT>& stack, int from, int to);
