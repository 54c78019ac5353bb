// "UNIT_PROPERTY": the selected sprites of tactic mode that are neither text
// sprites nor regions. The dialog shows the first one: its four action
// stacks (edited on working copies), type, side, direction, position,
// behaviour switches, colour shift, scale, name with carried items and its
// number list. OK writes each value the designer changed to every selected
// sprite, last to first; the rest keep their own.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "editor/dialogs/dialog_table.h"
#include "editor/dialogs/line_editors.h"
#include "editor/dialogs/sprite_property.h"
#include "editor/dialogs/stack_list.h"
#include "editor/map_edit.h"
#include "engine/foundation/dlg_item.h"
#include "engine/foundation/registry.h"
#include "engine/render/vid.h"
#include "engine/world/sprite.h"
#include "engine/world/sprite_collector.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"

namespace unit_property {

using namespace sprite_fields;

// Controls.
constexpr int kTabs = 1101;
constexpr int kStackList = 1014;
constexpr int kCut = 1083;
constexpr int kCopy = 1084;
constexpr int kPaste = 1085;
constexpr int kDel = 1086;
constexpr int kIns = 1087;
constexpr int kDown = 1088;
constexpr int kUp = 1089;
constexpr int kCopyAll = 1092;
constexpr int kVidList = 1057;
constexpr int kDirection = 1032;
constexpr int kDirectionIndex = 1110;
constexpr int kDirectionIndexSpin = 1091;
constexpr int kCopyPosition = 1104;
constexpr int kPastePosition = 1103;
constexpr int kLastMouse = 1105;
constexpr int kTypeList = 1013;
constexpr int kNumberList = 1015;
constexpr int kName = 1058;
constexpr int kSideTop = 7;

constexpr int kDirections = 256;

// "Type List": what list 1013 shows, or the raw number list.
constexpr int kNumbersKind = 0xFFFF;
struct LIST_KIND {
  int control;
  int kind;
};
constexpr LIST_KIND kListKinds[] = {
    {1022, KIND_OBJECT | KIND_UNIT | KIND_AVIA}, {1023, KIND_OBJECT}, {1024, KIND_UNIT},
    {1025, KIND_AVIA},                           {1026, kNumbersKind},
};
constexpr const char* kEnterNewNumber = "Enter new number";

// "Behave": the switches of the behaviour word.
struct BEHAVE_SWITCH {
  int control;
  int bit;
};
constexpr BEHAVE_SWITCH kBehaveSwitches[] = {{1052, 0x1}, {1053, 0x2}, {1054, 0x4}, {1055, 0x10000}};
constexpr int kBehaveMask = 0x1 | 0x2 | 0x4 | 0x10000;

// The item-name filters: check box, text, and their registry values.
struct NAME_FILTER {
  int check;
  int text;
  const char* checkValue;
  const char* textValue;
};
constexpr NAME_FILTER kFilters[] = {
    {2001, 1071, "FilterBut1", "FilterName1"},
    {2002, 1072, "FilterBut2", "FilterName2"},
    {2003, 1073, "FilterBut3", "FilterName3"},
};

// What the dialog keeps for the run: the working copies of the stacks, the
// stack shown, the line clipboard (kept from one opening to the next, so
// that lines go from one unit to another), the name with its appended item,
// the list kind and the two direction fields.
struct UNIT_PROPERTY_STATE {
  LIST<ACT> stacks[kSpriteStackCount];
  int shown = 0;
  LIST<ACT> clipboard;
  STRING name;
  bool nameEdited = false;
  int listKind = 0;
  int direction = 0;
  int directionIndex = 0;
  // The dialog itself writes a direction field: its notice is no change by
  // the designer.
  bool writingDirection = false;
  // The stack buttons are being enabled: the messages that causes are not
  // looked at again.
  bool updatingButtons = false;
};
UNIT_PROPERTY_STATE& UnitState() {
  static UNIT_PROPERTY_STATE state;
  return state;
}

LIST<ACT>& ShownStack() { return UnitState().stacks[UnitState().shown]; }

HWND StackList(HWND dialog) { return plat::GetDlgItem(dialog, kStackList); }

// ---- The stack list ----

void Refill(HWND dialog, int shift) { FillStackList(StackList(dialog), ShownStack(), shift); }

int RowCount(HWND dialog) { return int(DLG_LIST(dialog, kStackList).GetCount()); }

int CaretRow(HWND dialog) { return int(DLG_LIST(dialog, kStackList).Send(LB_GETCARETINDEX, 0, 0)); }

// The line of the caret row: -1 for the empty row (or no row).
int CaretLine(HWND dialog) {
  const int caret = CaretRow(dialog);
  if (caret < 0 || caret >= RowCount(dialog)) return kEmptyRowData;
  return int(DLG_LIST(dialog, kStackList).GetItemData(caret));
}

// The caret line held to -1 ... count - 1: the line after which a paste or
// an insertion goes.
int InsertAfter(HWND dialog) { return std::clamp(CaretLine(dialog), -1, ShownStack().Count() - 1); }

bool IsRowSelected(HWND dialog, int position) { return DLG_LIST(dialog, kStackList).IsSelected(position); }

// The selected rows that hold lines, from the bottom row upwards: their
// lines in ascending order, and their positions.
struct SELECTED_LINES {
  std::vector<int> lines;
  std::vector<int> positions;
};
SELECTED_LINES SelectedLines(HWND dialog) {
  SELECTED_LINES s;
  const DLG_LIST list(dialog, kStackList);
  for (int p = RowCount(dialog) - 1; p >= 0; --p) {
    const int line = int(list.GetItemData(p));
    if (list.IsSelected(p) && line >= 0 && line < ShownStack().Count()) {
      s.lines.push_back(line);
      s.positions.push_back(p);
    }
  }
  return s;
}

void CopyLines(HWND dialog) {
  LIST<ACT>& clipboard = UnitState().clipboard;
  clipboard.Clear();
  for (int line : SelectedLines(dialog).lines) clipboard.Add(ShownStack()[line]);
}

void CopyAllLines() { UnitState().clipboard = ShownStack(); }

// Removes the selected lines (the gotos beyond each aimed lower), then
// selects the row where the topmost one was.
void DeleteLines(HWND dialog) {
  const SELECTED_LINES selected = SelectedLines(dialog);
  if (selected.lines.empty()) return;
  LIST<ACT>& stack = ShownStack();
  // From the highest line down, so that each number still names its line.
  for (auto it = selected.lines.rbegin(); it != selected.lines.rend(); ++it) {
    ShiftGotos(stack, *it, -1);
    stack.Delete(*it);
  }
  const int topmost = *std::min_element(selected.positions.begin(), selected.positions.end());
  Refill(dialog, kNoSelectionShift);
  const int row = std::min(topmost, RowCount(dialog) - 1);
  DLG_LIST(dialog, kStackList).Select(row);
}

void PasteLines(HWND dialog) {
  const LIST<ACT>& clipboard = UnitState().clipboard;
  if (clipboard.Count() == 0) return;
  LIST<ACT>& stack = ShownStack();
  const int after = InsertAfter(dialog);
  ShiftGotos(stack, after + 1, clipboard.Count());
  for (int k = 0; k < clipboard.Count(); ++k) stack.Insert(after + 1 + k, clipboard[k]);
  Refill(dialog, kNoSelectionShift);
  const int count = stack.Count();
  const DLG_LIST list(dialog, kStackList);
  for (int k = 0; k < clipboard.Count(); ++k) list.Select(count - 1 - (after + 1 + k));
  list.Send(LB_SETCARETINDEX, WPARAM(count - 1 - after), 0);
}

// "EDIT_STACK_LINE" on a line to insert after the caret line.
void InsertLine(HWND dialog) {
  LIST<ACT>& stack = ShownStack();
  const int after = InsertAfter(dialog);
  // Before the first line the editor starts from the line it remembers.
  ACT line = after >= 0 ? stack[after] : LineEditorState().line;
  if (EditStackLine(dialog, line, nullptr) != IDOK) return;
  ShiftGotos(stack, after + 1, 1);
  stack.Insert(after + 1, line);
  Refill(dialog, 0);
}

// "EDIT_STACK_LINE" on the caret line; false when the caret is on no line.
bool EditCaretLine(HWND dialog) {
  LIST<ACT>& stack = ShownStack();
  const int number = CaretLine(dialog);
  if (number < 0 || number >= stack.Count()) return false;
  ACT line = stack[number];
  bool copyToBuildLines = false;
  if (EditStackLine(dialog, line, &copyToBuildLines) != IDOK) return true;
  stack[number] = line;
  if (copyToBuildLines && line.code == ACT_BUILD_UNIT)
    for (int i = 0; i < stack.Count(); ++i)
      if (stack[i].code == ACT_BUILD_UNIT) {
        stack[i].var2 = line.var2;
        stack[i].var3 = line.var3;
      }
  Refill(dialog, 0);
  return true;
}

// The selected lines one row down the list (one line number lower).
void MoveLinesDown(HWND dialog) {
  const int count = ShownStack().Count();
  if (count == 0 || IsRowSelected(dialog, count - 1)) return;
  LIST<ACT>& stack = ShownStack();
  for (int l : SelectedLines(dialog).lines) {
    if (l < 1) continue;
    RetargetGotos(stack, l - 1, l);
    std::swap(stack[l], stack[l - 1]);
  }
  Refill(dialog, 1);
}

// The selected lines one row up the list (one line number higher).
void MoveLinesUp(HWND dialog) {
  if (IsRowSelected(dialog, 0)) return;
  LIST<ACT>& stack = ShownStack();
  const std::vector<int> lines = SelectedLines(dialog).lines;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const int l = *it;
    if (l + 1 >= stack.Count()) continue;
    RetargetGotos(stack, l + 1, l);
    std::swap(stack[l], stack[l + 1]);
  }
  Refill(dialog, -1);
}

// Ctrl+A: every row selected; a second time (all rows, or all but one,
// selected) every row deselected.
void ToggleSelectAll(HWND dialog) {
  const DLG_LIST list(dialog, kStackList);
  const int rows = RowCount(dialog);
  const int selected = list.GetSelCount();
  list.Send(LB_SETSEL, selected >= rows - 1 ? FALSE : TRUE, -1);
}

bool KeyHeld(int vk) { return (plat::GetKeyState(vk) & 0x8000) != 0; }

// A key in the stack list: -2 when the dialog handled it, -1 for the list's
// own handling, or the row the list is to act on.
LRESULT StackListKey(HWND dialog, int vk) {
  const bool shift = KeyHeld(VK_SHIFT), ctrl = KeyHeld(VK_CONTROL);
  switch (vk) {
    case VK_INSERT:
      if (ctrl)
        CopyLines(dialog);
      else if (shift)
        PasteLines(dialog);
      else
        InsertLine(dialog);
      return -2;
    case VK_DELETE:
      if (shift) CopyLines(dialog);
      DeleteLines(dialog);
      return -2;
    case 'C':
    case 'X':
    case 'V':
    case 'A':
      if (!ctrl) return -1;
      if (vk == 'C' || vk == 'X') CopyLines(dialog);
      if (vk == 'X') DeleteLines(dialog);
      if (vk == 'V') PasteLines(dialog);
      if (vk == 'A') ToggleSelectAll(dialog);
      return -2;
    case VK_SPACE: {
      const int caret = CaretRow(dialog);
      EditCaretLine(dialog);
      return caret;
    }
    case VK_DOWN:
    case VK_UP:
      if (!shift) return -1;
      if (vk == VK_DOWN)
        MoveLinesDown(dialog);
      else
        MoveLinesUp(dialog);
      return -2;
    default:
      return -1;
  }
}

// The stack buttons as the shown stack, the selection, the caret and the
// line clipboard allow.
void EnableStackButtons(HWND dialog) {
  UNIT_PROPERTY_STATE& state = UnitState();
  if (state.updatingButtons) return;
  state.updatingButtons = true;
  const DLG_LIST list(dialog, kStackList);
  const int count = ShownStack().Count();
  const bool anySelected = list.GetSelCount() > 0;
  DLG_ITEM(dialog, kCut).Enable(anySelected && count > 0);
  DLG_ITEM(dialog, kCopy).Enable(anySelected && count > 0);
  DLG_ITEM(dialog, kPaste).Enable(state.clipboard.Count() > 0);
  if (count > 0) {
    const int caret = CaretLine(dialog);
    DLG_ITEM(dialog, kIns).Enable(caret >= -1 && caret < count);
    DLG_ITEM(dialog, kDel).Enable(caret >= 0 && caret < count);
    DLG_ITEM(dialog, kDown).Enable(anySelected && !list.IsSelected(count - 1));
    DLG_ITEM(dialog, kUp).Enable(anySelected && !list.IsSelected(0));
  } else {
    DLG_ITEM(dialog, kIns).Enable(true);
  }
  state.updatingButtons = false;
}

// ---- The number list and the type list ----

bool IsEnterNewNumberRow(const DLG_LIST& list, int row) {
  const LRESULT length = list.Send(LB_GETTEXTLEN, WPARAM(row), 0);
  if (length != LRESULT(std::char_traits<char>::length(kEnterNewNumber))) return false;
  std::vector<char> text(size_t(length) + 1, '\0');
  list.Send(LB_GETTEXT, WPARAM(row), reinterpret_cast<LPARAM>(text.data()));
  return STRING(text.data()) == kEnterNewNumber;
}

void RemoveEnterNewNumber(HWND dialog) {
  const DLG_LIST list(dialog, kNumberList);
  for (int row = list.GetCount() - 1; row >= 0; --row)
    if (IsEnterNewNumberRow(list, row)) list.DeleteString(row);
}

void ShowNumbers(HWND dialog, const SPRITE& first) {
  DLG_ITEM(dialog, kTypeList).Hide();
  DLG_ITEM(dialog, kNumberList).Show();
  UnitState().listKind = kNumbersKind;
  const DLG_LIST list(dialog, kNumberList);
  list.Reset();
  for (int i = 0; i < first.GetIntCount(); ++i) list.AddItem(Format("%i", first.GetIntAt(i)), first.GetIntAt(i));
  if (first.GetIntCount() == 0) list.AddItem(kEnterNewNumber, kEmptyRowData);
}

void ShowTypes(HWND dialog, SPRITE& first, int kind) {
  DLG_ITEM(dialog, kNumberList).Hide();
  DLG_ITEM(dialog, kTypeList).Show();
  UnitState().listKind = kind;
  if (GlobalMap) GlobalMap->FillVidList(plat::GetDlgItem(dialog, kTypeList), uint32_t(kind), -1, false);
  const DLG_LIST list(dialog, kTypeList);
  for (int row = 0; row < list.GetCount(); ++row)
    if (first.Action(ACT_HAS_INT, int(list.GetItemData(row)), 0, 0) != 0) list.Select(row);
}

// A new number after the rows, or the selected row's number edited in place.
// The row "Enter new number" holds no number: chosen, it asks for a new one.
void EditNumberRow(HWND dialog, bool selectedRow) {
  const DLG_LIST list(dialog, kNumberList);
  int row = selectedRow ? list.GetCurSel() : -1;
  if (row >= 0 && IsEnterNewNumberRow(list, row)) row = -1;
  int number = row >= 0 ? int(list.GetItemData(row)) : 0;
  if (EditNumberLine(dialog, number) != IDOK) return;
  if (row >= 0) {
    list.DeleteString(row);
    list.InsertItem(row, Format("%i", number), number);
  } else {
    list.AddItem(Format("%i", number), number);
  }
  RemoveEnterNewNumber(dialog);
}

LRESULT NumberListKey(HWND dialog, int vk) {
  const DLG_LIST list(dialog, kNumberList);
  switch (vk) {
    case VK_INSERT:
      EditNumberRow(dialog, false);
      return -2;
    case VK_SPACE:
      EditNumberRow(dialog, list.GetCurSel() >= 0);
      return -2;
    case VK_DELETE:
      if (list.GetCurSel() >= 0) list.DeleteString(list.GetCurSel());
      return -2;
    default:
      return -1;
  }
}

// The numbers of the number list's rows, "Enter new number" left out.
std::vector<int> NumberRows(HWND dialog) {
  RemoveEnterNewNumber(dialog);
  const DLG_LIST list(dialog, kNumberList);
  std::vector<int> numbers;
  for (int row = 0; row < list.GetCount(); ++row) numbers.push_back(int(list.GetItemData(row)));
  return numbers;
}

// The types the type list shows, each with whether its row is selected.
struct SHOWN_TYPE {
  int number;
  bool selected;
};
std::vector<SHOWN_TYPE> ShownTypes(HWND dialog) {
  const DLG_LIST list(dialog, kTypeList);
  std::vector<SHOWN_TYPE> types;
  for (int row = 0; row < list.GetCount(); ++row) types.push_back({int(list.GetItemData(row)), list.IsSelected(row)});
  return types;
}

// A sprite's numbers after the type list: the shown types left unselected
// go, the selected ones it lacks are appended, every other number stays in
// its place.
std::vector<int> MergedNumbers(const SPRITE& sprite, const std::vector<SHOWN_TYPE>& types) {
  std::vector<int> numbers;
  for (int i = 0; i < sprite.GetIntCount(); ++i) {
    const int n = sprite.GetIntAt(i);
    const bool dropped =
        std::any_of(types.begin(), types.end(), [n](const SHOWN_TYPE& t) { return t.number == n && !t.selected; });
    if (!dropped) numbers.push_back(n);
  }
  for (const SHOWN_TYPE& t : types)
    if (t.selected && std::find(numbers.begin(), numbers.end(), t.number) == numbers.end())
      numbers.push_back(t.number);
  return numbers;
}

void SetNumbers(SPRITE& sprite, const std::vector<int>& numbers) {
  sprite.Action(ACT_CLEAR_INTS, 0, 0, 0);
  for (int n : numbers) sprite.AppendInt(n);
}

// ---- The name and its items ----

void FillItemNames(HWND dialog, const MAP_EDIT& edit) {
  bool anyFilter = false;
  STRING texts[3];
  bool on[3];
  for (int i = 0; i < 3; ++i) {
    on[i] = DLG_CHECK(dialog, kFilters[i].check).IsChecked();
    texts[i] = DLG_EDIT(dialog, kFilters[i].text).GetItemText();
    anyFilter = anyFilter || on[i];
  }
  const DLG_COMBO names(dialog, kName);
  names.Reset();
  const LIST<STRING>& items = edit.GetItemNames();
  for (int k = 0; k < items.Count(); ++k) {
    bool offered = !anyFilter;
    for (int i = 0; i < 3 && !offered; ++i) offered = on[i] && items[k].ContainsNoCase(texts[i]);
    if (offered) names.AddString(items[k]);
  }
}

void SetNameText(HWND dialog, const STRING& text) { DLG_EDIT(dialog, kName).SetItemText(text); }

// ---- The direction fields ----

void ShowDirection(HWND dialog, int id, int value) {
  UNIT_PROPERTY_STATE& state = UnitState();
  state.writingDirection = true;
  DLG_EDIT_INT(dialog, id).SetValue(value);
  state.writingDirection = false;
}

// A typed direction value shows its index; a typed index its value. Both
// are remembered, so that each field follows the other once.
void OnDirectionChange(HWND dialog, const SPRITE& first, int id) {
  UNIT_PROPERTY_STATE& state = UnitState();
  if (state.writingDirection) return;
  if (id == kDirection) {
    const int value = DLG_EDIT_INT(dialog, kDirection).GetValue();
    if (value == state.direction) return;
    state.direction = value;
    state.directionIndex = first.GetVid()->GetDirectionIndex(DIRECTION(value & (kDirections - 1)));
    ShowDirection(dialog, kDirectionIndex, state.directionIndex);
  } else {
    const int index = DLG_EDIT_INT(dialog, kDirectionIndex).GetValue();
    if (index == state.directionIndex) return;
    state.directionIndex = index;
    state.direction = index * kDirections / first.GetVid()->DirectionCount();
    ShowDirection(dialog, kDirection, state.direction);
  }
}

// ---- Opening and OK ----

void OpenDialog(HWND dialog, MAP_EDIT& edit, SPRITE& first) {
  UNIT_PROPERTY_STATE& state = UnitState();
  // 2.
  state.nameEdited = false;
  state.listKind = 0;
  plat::SetWindowText(dialog, (STRING("Unit Property for '") + first.GetVid()->Name + "'").c_str());
  // 3.
  const DLG_TAB tabs(dialog, kTabs);
  for (int i = 0; i < kSpriteStackCount; ++i) {
    const bool empty = first.IsStackEmpty(i);
    state.stacks[i] = empty ? LIST<ACT>() : first.GetStack(i);
    tabs.InsertItem(empty ? STRING("   ") : Format("(%i)", i), LPARAM(i));
  }
  state.shown = 0;
  tabs.SetCurSel(0);
  Refill(dialog, 0);
  // 4.
  if (REGISTRY* settings = SettingsRegistry)
    for (const NAME_FILTER& f : kFilters) {
      DLG_CHECK(dialog, f.check).SetCheck(settings->GetInt(f.checkValue, 0) != 0);
      DLG_EDIT(dialog, f.text).SetItemText(settings->GetString(f.textValue, ""));
    }
  ShowCommonFields(dialog, first, kSideTop);
  SetSpinRange(dialog, kDirectionIndexSpin, 0, first.GetVid()->DirectionCount() - 1);
  state.directionIndex = first.GetDirectionIndex();
  state.direction = first.GetDirection().GetValue();
  ShowDirection(dialog, kDirectionIndex, state.directionIndex);
  ShowDirection(dialog, kDirection, state.direction);
  for (const BEHAVE_SWITCH& b : kBehaveSwitches)
    DLG_CHECK(dialog, b.control).SetCheck((first.GetBehave() & b.bit) != 0);
  // 5.
  FillClassVids(dialog, kVidList, first);
  ShowTypes(dialog, first, kListKinds[0].kind);
  state.listKind = 0;
  DLG_CHECK(dialog, kListKinds[0].control).SetCheck(true);
  // 6.
  FillItemNames(dialog, edit);
  state.name = first.GetName();
  SetNameText(dialog, state.name);
}

bool StacksDiffer(const SPRITE& first) {
  for (int i = 0; i < kSpriteStackCount; ++i) {
    const LIST<ACT>& own = first.GetStack(i);
    const LIST<ACT>& edited = UnitState().stacks[i];
    if (own.Count() != edited.Count()) return true;
    for (int j = 0; j < own.Count(); ++j)
      if (!(own[j] == edited[j])) return true;
  }
  return false;
}

void Apply(HWND dialog, MAP_EDIT& edit, SPRITE& first) {
  UNIT_PROPERTY_STATE& state = UnitState();
  // 1.
  if (REGISTRY* settings = SettingsRegistry)
    for (const NAME_FILTER& f : kFilters) {
      settings->SetInt(f.checkValue, DLG_CHECK(dialog, f.check).IsChecked() ? 1 : 0);
      settings->SetString(f.textValue, DLG_EDIT(dialog, f.text).GetItemText());
    }
  // 2.
  const COMMON_CHANGES c = ReadCommonChanges(dialog, first, kVidList);
  const STRING name = DLG_EDIT(dialog, kName).GetItemText();
  const bool nameChanged = !(name == first.GetName());
  const bool stacksChanged = StacksDiffer(first);
  int behave = 0;
  for (const BEHAVE_SWITCH& b : kBehaveSwitches)
    if (DLG_CHECK(dialog, b.control).IsChecked()) behave |= b.bit;
  const bool behaveChanged = behave != (first.GetBehave() & kBehaveMask);
  const bool turn = state.direction != first.GetDirection().GetValue();
  const bool numberList = state.listKind == kNumbersKind;
  std::vector<int> numbers;
  std::vector<SHOWN_TYPE> types;
  bool numbersChanged = false;
  if (numberList) {
    numbers = NumberRows(dialog);
    numbersChanged = int(numbers.size()) != first.GetIntCount();
    for (int i = 0; i < int(numbers.size()) && !numbersChanged; ++i)
      numbersChanged = numbers[size_t(i)] != first.GetIntAt(i);
  } else {
    types = ShownTypes(dialog);
    for (const SHOWN_TYPE& t : types) numbersChanged = numbersChanged || t.selected != first.HasInt(t.number);
  }
  const bool shiftStacks = edit.TestEditFlag(EDIT_SHIFT_STACKS);
  // 3.
  for (SPRITE* s : SelectedLastToFirst(edit.GetSelection())) {
    if (behaveChanged) s->SetBehave((s->GetBehave() & ~kBehaveMask) | behave);
    if (nameChanged) s->SetName(name);
    if (c.scale) s->SetScale(c.newScale);
    if (c.gamma) s->SetGamma(c.newGamma);
    if (c.vid) s->Action(ACT_CHANGE_VID, c.newVid, 0, s->GetDirection().GetValue());
    if (stacksChanged)
      for (int i = 0; i < kSpriteStackCount; ++i) s->SetStack(i, state.stacks[i]);
    if (turn) s->SetDirection(DIRECTION(state.direction & (kDirections - 1)));
    if (c.side) s->Action(ACT_SET_SIDE, c.newSide, 0, 0);
    if (numbersChanged) SetNumbers(*s, numberList ? numbers : MergedNumbers(*s, types));
    if (c.move) {
      if (shiftStacks) edit.ShiftStackCoordinates(s, c.offset);
      s->SetCoor(s->GetCoor() + c.offset);
    }
  }
}

// ---- Messages ----

// A command of the dialog's controls; true when it was one of them.
bool OnCommand(HWND dialog, MAP_EDIT& edit, SPRITE& first, int id, int code) {
  UNIT_PROPERTY_STATE& state = UnitState();
  switch (id) {
    case kCut:
    case kCopy:
      CopyLines(dialog);
      if (id == kCut) DeleteLines(dialog);
      return true;
    case kCopyAll:
      CopyAllLines();
      return true;
    case kPaste:
      PasteLines(dialog);
      return true;
    case kDel:
      DeleteLines(dialog);
      return true;
    case kIns:
      InsertLine(dialog);
      return true;
    case kDown:
      MoveLinesDown(dialog);
      return true;
    case kUp:
      MoveLinesUp(dialog);
      return true;
    case kStackList:
      if (code == LBN_DBLCLK) EditCaretLine(dialog);
      return true;
    case kNumberList:
      if (code == LBN_DBLCLK) EditNumberRow(dialog, DLG_LIST(dialog, kNumberList).GetCurSel() >= 0);
      return true;
    case kDirection:
    case kDirectionIndex:
      if (code == EN_CHANGE) OnDirectionChange(dialog, first, id);
      return true;
    case kX:
      if (code == EN_CHANGE && DLG_EDIT(dialog, kX).GetItemText().ContainsChar(',')) PastePositionFields(dialog);
      return true;
    case kCopyPosition:
      CopyPositionFields(dialog);
      return true;
    case kPastePosition:
      PastePositionFields(dialog);
      return true;
    case kLastMouse:
      if (SPRITE* pointer = MouseCursorSprite) {
        DLG_EDIT_INT(dialog, kX).SetValue(TruncToInt(pointer->GetCoor().x));
        DLG_EDIT_INT(dialog, kY).SetValue(TruncToInt(pointer->GetCoor().y));
      }
      return true;
    case kName:
      if (code == CBN_DROPDOWN) {
        // What was typed stays: the refill empties the edit.
        state.name = DLG_EDIT(dialog, kName).GetItemText();
        FillItemNames(dialog, edit);
        SetNameText(dialog, state.name);
      } else if (code == CBN_SELCHANGE) {
        const STRING item = DLG_COMBO(dialog, kName).GetCurText();
        state.name = DLG_EDIT(dialog, kName).GetItemText() + " " + item;
        SetNameText(dialog, state.name);
        state.nameEdited = true;
      }
      return true;
    default:
      break;
  }
  for (const LIST_KIND& k : kListKinds)
    if (id == k.control && code == BN_CLICKED) {
      if (k.kind == kNumbersKind)
        ShowNumbers(dialog, first);
      else
        ShowTypes(dialog, first, k.kind);
      return true;
    }
  return false;
}

// ---- The dialog's messages ----

INT_PTR OnMessage(MAP_EDIT& edit, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  SPRITE* first = FirstSelectedOrEnd(edit.GetSelection(), dialog, message);
  if (!first) return 0;
  UNIT_PROPERTY_STATE& state = UnitState();
  if (state.updatingButtons) return 0;
  // The combo box has put the chosen item alone into the name: the name
  // with the item appended comes back.
  if (state.nameEdited && message != WM_INITDIALOG && !(DLG_EDIT(dialog, kName).GetItemText() == state.name)) {
    SetNameText(dialog, state.name);
    state.nameEdited = false;
  }
  INT_PTR result = 0;
  switch (message) {
    case WM_INITDIALOG:
      OpenDialog(dialog, edit, *first);
      result = 1;
      break;
    case WM_NOTIFY:
      if (DLG_TAB(dialog, kTabs).IsSelChange(message, wParam, lParam)) {
        const LPARAM shown = DLG_TAB(dialog, kTabs).GetCurData();
        state.shown = shown >= 0 && shown < kSpriteStackCount ? int(shown) : 0;
        Refill(dialog, 0);
      }
      break;
    case WM_VKEYTOITEM: {
      const HWND list = reinterpret_cast<HWND>(lParam);
      if (list == StackList(dialog))
        result = StackListKey(dialog, LOWORD(wParam));
      else if (list == plat::GetDlgItem(dialog, kNumberList))
        result = NumberListKey(dialog, LOWORD(wParam));
      else
        result = -1;
      break;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK || id == IDCANCEL) {
        if (id == IDOK) Apply(dialog, edit, *first);
        // An item chosen just before leaves nothing to put back.
        state.nameEdited = false;
        plat::EndDialog(dialog, id == IDOK ? 1 : 0);
        return 1;
      }
      result = OnCommand(dialog, edit, *first, id, HIWORD(wParam)) ? 1 : 0;
      break;
    }
    default:
      break;
  }
  EnableStackButtons(dialog);
  return result;
}

}  // namespace unit_property

void ResetUnitPropertyState() { unit_property::UnitState() = unit_property::UNIT_PROPERTY_STATE(); }

INT_PTR UnitPropertyProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  MAP_EDIT* edit = EditorOfDialog(dialog, message);
  return edit ? edit->UnitPropertyDlg(dialog, message, wParam, lParam) : 0;
}

INT_PTR MAP_EDIT::UnitPropertyDlg(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return unit_property::OnMessage(*this, dialog, message, wParam, lParam);
}
