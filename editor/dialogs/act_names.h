// What the editor shows of the action codes: their names (one table with the
// engine's, see GetActName in engine/world/act.h), a help text for each, the
// codes its line editors offer and in which order, and how a behaviour line
// (ACT_SET_BEHAVE) is shown as two fields.
#pragma once

#include <cstdint>
#include <span>

#include "engine/foundation/text_string.h"
#include "engine/world/act.h"

// The help text of a code, in code page 1251: Russian for most codes, a short
// English one for a few; "неизвестное действие" for a code without a name.
// An animation state's text ends with what a var1 other than 0 does there
// (see kAnimationHelpEnding).
STRING GetActHelp(int code);

// The common end of every animation state's help text (code page 1251).
extern const char kAnimationHelpEnding[];

// The codes the line editors' lists offer, in their order: 33 actions, then
// the animation states 0 to 16. ACT_MOVE_TO, ACT_PATROL and ACT_SET_LINK are
// not offered.
std::span<const int> OfferedActCodes();

// Fills a combo box of a dialog with the offered codes, each shown by its
// name with the code as item data, and selects the row of the code (no row
// when it is not offered). The row's index, -1 for none.
int FillActCombo(HWND dialog, int id, int code);
// The code of the selected row; -1 when no row is selected.
int SelectedActCode(HWND dialog, int id);

// A behaviour line keeps both switches in var1: bit 0 aggressive, bit 1
// active. The line editors show them as the var1 and var2 fields (0 or 1)...
struct BEHAVE_FIELDS {
  int aggressive;
  int active;
};
constexpr BEHAVE_FIELDS BehaveFields(int32_t var1) { return {var1 & 1, (var1 >> 1) & 1}; }
// ...and store them back as var1 = 1 for a var1 field not 0, plus 2 for a
// var2 field not 0 (the line's var2 keeps its value).
constexpr int32_t BehaveVar1(int var1Field, int var2Field) { return (var1Field ? 1 : 0) + (var2Field ? 2 : 0); }

// A line editor's controls: the code's combo box and the three value fields.
struct ACT_LINE_CONTROLS {
  int code;
  int vars[3];
};
// The line into the controls: the combo filled (FillActCombo) and the values
// into the fields, a behaviour line's two switches as var1 and var2.
void ShowActLine(HWND dialog, const ACT_LINE_CONTROLS& controls, const ACT& line);
// The controls into the line: the selected code and the fields' values; a
// behaviour line takes both switches into var1 and keeps its var2.
void ReadActLine(HWND dialog, const ACT_LINE_CONTROLS& controls, ACT& line);
