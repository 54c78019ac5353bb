// "TEXT_PROPERTY": the selected text sprites. The dialog shows the first
// one: its text (or the key, file or variable the text comes from), where
// the text comes from, its alignment, and the common sprite values. OK
// writes what was changed to every selected sprite; the text itself goes to
// the first one only.
#include <cstdint>

#include "editor/dialogs/dialog_table.h"
#include "editor/dialogs/sprite_property.h"
#include "editor/map_edit.h"
#include "engine/foundation/dlg_item.h"
#include "engine/render/vid.h"
#include "engine/world/action_arg.h"
#include "engine/world/sprite.h"
#include "engine/world/stext.h"
#include "platform/win/dialog.h"

namespace text_property {

using namespace sprite_fields;

// Controls.
constexpr int kText = 1013;
constexpr int kHorizontal = 1057;
constexpr int kVertical = 1058;
constexpr int kFullString = 2001;
constexpr int kClearStack = 1098;
constexpr int kVidList = 1059;
constexpr int kName = 1109;
constexpr int kDirectionIndex = 1032;
constexpr int kDirectionIndexSpin = 1091;
constexpr int kDirectionValue = 1065;
constexpr int kSideTop = 3;

// The text sources, by their radio buttons (bits 0x70 of the word).
struct TEXT_SOURCE {
  int control;
  // Already in its place within the word: it is compared with the masked word and ORed in without
  // a shift.
  int kind;
};
constexpr TEXT_SOURCE kSources[] = {
    {1097, STEXT::KIND_SOURCE},      {1092, STEXT::KIND_MENU_TEXT},    {1093, STEXT::KIND_FILE},
    {1094, STEXT::KIND_SCRIPT},      {1095, STEXT::KIND_SCRIPT_FILE},  {1096, STEXT::KIND_SCRIPT_MENU},
    {1099, STEXT::KIND_SCRIPT_LIVE},
};

// The alignment lists' rows, and the bits of each.
constexpr const char* kHorizontalRows[] = {"Left", "Center", "Right"};
constexpr const char* kVerticalRows[] = {"Top", "Center", "Bottom"};
// Indexed by the list row. Left, and Top below, have no bit of their own; their 0 works because
// Apply clears kLayoutBits before ORing.
constexpr int kHorizontalBits[] = {0, STEXT::TEXT_CENTRE, STEXT::TEXT_RIGHT};
constexpr int kVerticalBits[] = {0, STEXT::TEXT_MIDDLE, STEXT::TEXT_BOTTOM};
constexpr int kFullStringBit = 0x200;
// What the lists and "Full string" decide of the word.
constexpr int kLayoutBits = STEXT::TEXT_CENTRE | STEXT::TEXT_RIGHT | STEXT::TEXT_BOTTOM | STEXT::TEXT_MIDDLE |
                            kFullStringBit;

// The working word and the clear-stacks flag, for the run.
struct TEXT_PROPERTY_STATE {
  // Taken from the first sprite on opening. A source radio changes it at once; the lists and "Full
  // string" enter it only on OK.
  int behave = 0;
  bool clearStacks = false;
};
// One instance serves every opening, so Open has to set both fields again before a control is
// used.
TEXT_PROPERTY_STATE& TextState() {
  static TEXT_PROPERTY_STATE state;
  return state;
}

// The text of a text sprite (the source its behaviour word names).
STRING SourceOf(SPRITE& sprite) {
  const STRING* text = ACTION_ARG::Text(sprite.Action(STEXT::ACT_GET_SOURCE, 0, 0, 0));
  return text ? *text : STRING();
}

// The centre bit wins when both bits are set: such a word shows row 1, and OK then writes the
// centre bit alone, which counts as a changed word.
int HorizontalRow(int word) { return word & STEXT::TEXT_CENTRE ? 1 : word & STEXT::TEXT_RIGHT ? 2 : 0; }
int VerticalRow(int word) { return word & STEXT::TEXT_MIDDLE ? 1 : word & STEXT::TEXT_BOTTOM ? 2 : 0; }

// The array reference admits exactly three rows, in step with the three-entry bit tables that
// Apply indexes by row.
void FillRows(HWND dialog, int id, const char* const (&rows)[3], int selected) {
  const DLG_COMBO list(dialog, id);
  list.Reset();
  for (const char* row : rows) list.AddString(row);
  list.SetCurSel(selected);
}

void Open(HWND dialog, SPRITE& first) {
  TEXT_PROPERTY_STATE& state = TextState();
  const int directions = first.GetVid()->DirectionCount();
  SetSpinRange(dialog, kDirectionIndexSpin, 0, directions - 1);
  // A request left by an earlier opening that was cancelled must not clear stacks now.
  state.clearStacks = false;
  DLG_EDIT(dialog, kText).SetItemText(SourceOf(first));
  DLG_EDIT(dialog, kName).SetItemText(first.GetName());
  state.behave = first.GetBehave();
  ShowCommonFields(dialog, first, kSideTop);
  DLG_EDIT_INT(dialog, kDirectionIndex).SetValue(first.GetDirectionIndex());
  DLG_EDIT(dialog, kDirectionValue).SetItemText(Format("Direction=%i", first.GetDirection().GetValue()));
  FillRows(dialog, kHorizontal, kHorizontalRows, HorizontalRow(state.behave));
  FillRows(dialog, kVertical, kVerticalRows, VerticalRow(state.behave));
  // A source beyond the last radio checks none.
  for (const TEXT_SOURCE& s : kSources)
    DLG_CHECK(dialog, s.control).SetCheck((state.behave & STEXT::TEXT_KIND_MASK) == s.kind);
  DLG_CHECK(dialog, kFullString).SetCheck((state.behave & kFullStringBit) != 0);
  FillClassVids(dialog, kVidList, first);
}

// Everything is read and compared with the first sprite before the loop writes, because that
// sprite is itself in the selection and its old values would be gone.
void Apply(HWND dialog, MAP_EDIT& edit, SPRITE& first) {
  TEXT_PROPERTY_STATE& state = TextState();
  // 1.
  const STRING name = DLG_EDIT(dialog, kName).GetItemText();
  const bool nameChanged = !(name == first.GetName());
  const COMMON_CHANGES c = ReadCommonChanges(dialog, first, kVidList);
  const int index = DLG_EDIT_INT(dialog, kDirectionIndex).GetValue();
  const bool turn = index != first.GetDirectionIndex();
  // 2.
  int word = state.behave & ~kLayoutBits;
  const int horizontal = DLG_COMBO(dialog, kHorizontal).GetCurSel();
  const int vertical = DLG_COMBO(dialog, kVertical).GetCurSel();
  // A list without a selection gives -1 and adds no bit, the same as row 0. Rows 1 and 2 of the
  // two lists give TEXT_CENTRE and TEXT_BOTTOM.
  if (horizontal >= 0 && horizontal < 3) word |= kHorizontalBits[horizontal];
  if (vertical >= 0 && vertical < 3) word |= kVerticalBits[vertical];
  if (DLG_CHECK(dialog, kFullString).IsChecked()) word |= kFullStringBit;
  state.behave = word;
  const bool newWord = word != first.GetBehave();
  STRING text = DLG_EDIT(dialog, kText).GetItemText();
  // A changed word counts as new text too: the same string has to be set again under the source
  // now chosen. SourceOf still reads by the old word here.
  const bool newText = !(text == SourceOf(first)) || newWord;
  // 3.
  for (SPRITE* s : SelectedLastToFirst(edit.GetSelection())) {
    if (nameChanged) s->SetName(name);
    // Handed the direction the sprite has now; a typed index follows further down, once the new
    // vid is in place.
    if (c.vid) s->Action(ACT_CHANGE_VID, c.newVid, 0, s->GetDirection().GetValue());
    if (state.clearStacks)
      for (int i = 0; i < kSpriteStackCount; ++i) s->ClearStack(i);
    if (turn) s->SetDirectionIndex(index);
    if (c.side) s->Action(ACT_SET_SIDE, c.newSide, 0, 0);
    // One offset for all, so the selected sprites keep their places relative to each other.
    if (c.move) s->SetCoor(s->GetCoor() + c.offset);
    // The whole word goes out, not just the changed bits, so the other sprites also receive the
    // first one's remaining bits.
    if (newWord) s->Action(ACT_SET_BEHAVE, word, 0, 0);
    if (c.scale) s->SetScale(c.newScale);
    if (c.gamma) s->SetGamma(c.newGamma);
  }
  // After the loop, when the first sprite has already been given the word that names the source.
  if (newText) {
    // Refers to the local string, so both must live until the action returns.
    const ACTION_ARG lent(&text);
    first.Action(STEXT::ACT_SET_SOURCE, lent.Handle(), 0, 0);
  }
}

INT_PTR OnMessage(MAP_EDIT& edit, HWND dialog, UINT message, WPARAM wParam) {
  SPRITE* first = FirstSelectedOrEnd(edit.GetSelection(), dialog, message);
  if (!first) return 0;
  if (message == WM_INITDIALOG) {
    Open(dialog, *first);
    return 1;
  }
  if (message != WM_COMMAND) return 0;
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) != BN_CLICKED) return 0;
  for (const TEXT_SOURCE& s : kSources)
    if (id == s.control) {
      // Only the kind bits are replaced in the working word; no sprite changes before OK, so
      // Cancel drops the choice.
      TextState().behave = (TextState().behave & ~STEXT::TEXT_KIND_MASK) | s.kind;
      return 1;
    }
  if (id == kClearStack) {
    TextState().clearStacks = true;
    return 1;
  }
  if (id != IDOK && id != IDCANCEL) return 0;
  // Must come before EndDialog, since Apply still reads the controls.
  if (id == IDOK) Apply(dialog, edit, *first);
  plat::EndDialog(dialog, id == IDOK ? 1 : 0);
  return 1;
}

}  // namespace text_property

// Back to a zero word and no pending stack clearing.
void ResetTextPropertyState() { text_property::TextState() = text_property::TEXT_PROPERTY_STATE(); }

INT_PTR TextPropertyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  MAP_EDIT* edit = EditorOfDialog(dialog, message);
  return edit ? edit->TextPropertyDlg(dialog, message, wParam, lParam) : 0;
}

// The last parameter stays unnamed because no message handled here needs it.
INT_PTR MAP_EDIT::TextPropertyDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  return text_property::OnMessage(*this, dialog, message, wParam);
}
