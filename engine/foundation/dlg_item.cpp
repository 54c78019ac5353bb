/*
 * Turns typed calls on the controls of a dialog into window messages and dialog calls. A control
 * is addressed by its dialog's handle and its id, and the methods here keep no copy of its
 * contents, so each getter asks the control afresh. Most calls go through DLG_ITEM::Send; edits
 * and radio buttons use the platform's dialog functions. Entries of combos, lists, tabs and trees
 * can carry a caller's LPARAM, by which they are read back. The methods that take a message are
 * meant for the dialog procedure, which passes on its own arguments.
 */
#include "engine/foundation/dlg_item.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/dialog.h"
#include "platform/win/window.h"

namespace {

// The pointer is good only while the STRING lives, which is enough for a message that is handled
// before Send returns.
LPARAM Text(const STRING& s) { return reinterpret_cast<LPARAM>(s.c_str()); }

// WM_COMMAND carries the notification code in the high word of wParam and the control's id in the
// low word. The group must have consecutive ids: with 100 to 103, id 102 gives 2. Any other
// message gives -1.
int ClickedIndex(UINT message, WPARAM wParam, int first, int last, int code) {
  if (message != WM_COMMAND || HIWORD(wParam) != code) return -1;
  int id = LOWORD(wParam);
  return (id >= first && id <= last) ? id - first : -1;
}

bool IsNotify(UINT message, LPARAM lParam, UINT code) {
  // lParam points to an NMHDR only for WM_NOTIFY, so the message is tested before the cast. The
  // sending control is not compared, just the code.
  if (message != WM_NOTIFY || !lParam) return false;
  return reinterpret_cast<const NMHDR*>(lParam)->code == code;
}

}  // namespace

// ---- DLG_ITEM ----

void DLG_ITEM::Enable(bool enable) const { plat::EnableWindow(plat::GetDlgItem(dialog, id), enable); }
void DLG_ITEM::Show() const { plat::ShowWindow(plat::GetDlgItem(dialog, id), SW_SHOW); }
void DLG_ITEM::Hide() const { plat::ShowWindow(plat::GetDlgItem(dialog, id), SW_HIDE); }

LRESULT DLG_ITEM::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
  return plat::SendDlgItemMessage(dialog, id, message, wParam, lParam);
}

bool DLG_ITEM::IsCommand(UINT message, WPARAM wParam, int code) const {
  return message == WM_COMMAND && LOWORD(wParam) == id && HIWORD(wParam) == code;
}

// ---- DLG_COMBO ----

void DLG_COMBO::Reset() const { Send(CB_RESETCONTENT, 0, 0); }
int DLG_COMBO::GetCount() const { return static_cast<int>(Send(CB_GETCOUNT, 0, 0)); }
int DLG_COMBO::AddString(const STRING& text) const { return static_cast<int>(Send(CB_ADDSTRING, 0, Text(text))); }

int DLG_COMBO::AddItem(const STRING& text, LPARAM data) const {
  int index = AddString(text);
  // The data goes to the index the control returned, since a sorted combo may put the text
  // anywhere. The error codes are no index; they are passed on to the caller.
  if (index != CB_ERR && index != CB_ERRSPACE) Send(CB_SETITEMDATA, static_cast<WPARAM>(index), data);
  return index;
}

void DLG_COMBO::SetCurSel(int index) const { Send(CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
int DLG_COMBO::GetCurSel() const { return static_cast<int>(Send(CB_GETCURSEL, 0, 0)); }
LPARAM DLG_COMBO::GetItemData(int index) const { return Send(CB_GETITEMDATA, static_cast<WPARAM>(index), 0); }
// With nothing selected the control answers CB_ERR, which is -1 and looks like data of -1.
// GetCurDataOr tests the selection first and keeps the two apart.
LPARAM DLG_COMBO::GetCurData() const { return GetItemData(GetCurSel()); }
LPARAM DLG_COMBO::GetCurDataOr(LPARAM fallback) const {
  const int index = GetCurSel();
  return index >= 0 ? GetItemData(index) : fallback;
}
// Matches the beginning of an item without regard to case, so "Tree" can select "Tree2". The
// search starts after item 0 and comes to that item last.
int DLG_COMBO::SelectString(const STRING& text) const { return static_cast<int>(Send(CB_SELECTSTRING, 0, Text(text))); }

STRING DLG_COMBO::GetCurText() const {
  int index = GetCurSel();
  if (index < 0) return STRING();
  // Sized by the item's length, so that no text overruns the buffer.
  int length = static_cast<int>(Send(CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
  if (length < 0) return STRING();
  // One byte more than the length, for the terminating zero that the control writes.
  std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
  int got = static_cast<int>(Send(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data())));
  if (got < 0) return STRING();
  // The shorter of the two lengths is used, as the one announced may exceed what was copied.
  return STRING(buffer.data(), got < length ? got : length);
}

int DLG_COMBO::FindData(LPARAM data) const {
  // Runs from the end, so of several items with equal data the one with the highest index is
  // found.
  for (int i = GetCount() - 1; i >= 0; --i)
    if (GetItemData(i) == data) return i;
  return -1;
}

// ---- DLG_CHECK ----

bool DLG_CHECK::IsChecked() const { return Send(BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED); }
void DLG_CHECK::SetCheck(bool checked) const { Send(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0); }

// ---- DLG_LIST ----

void DLG_LIST::Reset() const { Send(LB_RESETCONTENT, 0, 0); }
int DLG_LIST::GetCount() const { return static_cast<int>(Send(LB_GETCOUNT, 0, 0)); }
int DLG_LIST::AddString(const STRING& text) const { return static_cast<int>(Send(LB_ADDSTRING, 0, Text(text))); }

int DLG_LIST::AddItem(const STRING& text, LPARAM data) const {
  int index = AddString(text);
  if (index != LB_ERR && index != LB_ERRSPACE) SetItemData(index, data);
  return index;
}

int DLG_LIST::InsertItem(int index, const STRING& text, LPARAM data) const {
  // Unlike AddString this does not sort, even in a sorted list; an index of -1 appends.
  int at = static_cast<int>(Send(LB_INSERTSTRING, static_cast<WPARAM>(index), Text(text)));
  if (at != LB_ERR && at != LB_ERRSPACE) SetItemData(at, data);
  return at;
}

void DLG_LIST::DeleteString(int index) const { Send(LB_DELETESTRING, static_cast<WPARAM>(index), 0); }
void DLG_LIST::SetItemData(int index, LPARAM data) const { Send(LB_SETITEMDATA, static_cast<WPARAM>(index), data); }
LPARAM DLG_LIST::GetItemData(int index) const { return Send(LB_GETITEMDATA, static_cast<WPARAM>(index), 0); }
void DLG_LIST::SetCurSel(int index) const { Send(LB_SETCURSEL, static_cast<WPARAM>(index), 0); }
int DLG_LIST::GetCurSel() const { return static_cast<int>(Send(LB_GETCURSEL, 0, 0)); }
LPARAM DLG_LIST::GetCurData() const { return GetItemData(GetCurSel()); }
// This message takes the index in lParam, unlike its neighbours, and works on lists with multiple
// selection. An index of -1 means all items.
void DLG_LIST::Select(int index) const { Send(LB_SETSEL, TRUE, index); }
void DLG_LIST::Deselect(int index) const { Send(LB_SETSEL, FALSE, index); }
// An invalid index gives LB_ERR, which is negative and must not pass as selected.
bool DLG_LIST::IsSelected(int index) const { return Send(LB_GETSEL, static_cast<WPARAM>(index), 0) > 0; }
int DLG_LIST::GetSelCount() const { return static_cast<int>(Send(LB_GETSELCOUNT, 0, 0)); }
// FALSE makes the list scroll until the whole item is visible.
void DLG_LIST::SetCaret(int index) const { Send(LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE); }
// Compares the whole text, ignoring case. Item 0 is looked at last, so a duplicate further down is
// found before it.
int DLG_LIST::FindExact(const STRING& text) const { return static_cast<int>(Send(LB_FINDSTRINGEXACT, 0, Text(text))); }
void DLG_LIST::SetColumnWidth(int pixels) const { Send(LB_SETCOLUMNWIDTH, static_cast<WPARAM>(pixels), 0); }

// ---- DLG_TAB ----

int DLG_TAB::GetCount() const { return static_cast<int>(Send(TCM_GETITEMCOUNT, 0, 0)); }

int DLG_TAB::InsertItem(const STRING& text, LPARAM data) const {
  TCITEMA item;
  item.mask = TCIF_TEXT | TCIF_PARAM;
  // The structure wants a non-const pointer, but an insertion only reads the text.
  item.pszText = const_cast<char*>(text.c_str());
  item.iImage = -1;
  item.lParam = data;
  // The current count as index puts the tab behind the others.
  return static_cast<int>(Send(TCM_INSERTITEMA, static_cast<WPARAM>(GetCount()), reinterpret_cast<LPARAM>(&item)));
}

// Returns the tab selected before. The control sends no TCN_SELCHANGE for this, so the caller has
// to switch the page itself.
int DLG_TAB::SetCurSel(int index) const { return static_cast<int>(Send(TCM_SETCURSEL, static_cast<WPARAM>(index), 0)); }
int DLG_TAB::GetCurSel() const { return static_cast<int>(Send(TCM_GETCURSEL, 0, 0)); }

LPARAM DLG_TAB::GetItemData(int index) const {
  TCITEMA item;
  item.mask = TCIF_PARAM;
  // An index without a tab gives 0, the same as a tab whose data is 0.
  if (!Send(TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item))) return 0;
  return item.lParam;
}

LPARAM DLG_TAB::GetCurData() const { return GetItemData(GetCurSel()); }

int DLG_TAB::SelectByData(LPARAM data) const {
  // On a match the result is that of SetCurSel, the tab selected before and not the one found. So
  // -1 can mean no match or no earlier selection.
  for (int i = GetCount() - 1; i >= 0; --i)
    if (GetItemData(i) == data) return SetCurSel(i);
  return -1;
}

void DLG_TAB::SetMinWidth(int pixels) const { Send(TCM_SETMINTABWIDTH, 0, pixels); }

bool DLG_TAB::IsSelChange(UINT message, WPARAM, LPARAM lParam) const { return IsNotify(message, lParam, TCN_SELCHANGE); }

// ---- DLG_TREE ----

void DLG_TREE::DeleteAll() const { Send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)); }

HTREEITEM DLG_TREE::InsertItem(const STRING& text, HTREEITEM parent, LPARAM data) const {
  TVINSERTSTRUCTA ins;
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  // TVIF_CHILDREN with a count of 0 shows the item without an expand button.
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  ins.item.pszText = const_cast<char*>(text.c_str());
  ins.item.lParam = data;
  ins.item.cChildren = 0;
  return reinterpret_cast<HTREEITEM>(Send(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
}

HTREEITEM DLG_TREE::InsertFolder(const STRING& text, HTREEITEM parent) const {
  TVINSERTSTRUCTA ins;
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  // A folder gets its expand button before it has any child. TVIF_PARAM is left out, so the unset
  // lParam is not read.
  ins.item.mask = TVIF_TEXT | TVIF_CHILDREN;
  ins.item.pszText = const_cast<char*>(text.c_str());
  ins.item.cChildren = 1;
  return reinterpret_cast<HTREEITEM>(Send(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
}

HTREEITEM DLG_TREE::FindChild(const STRING& text, HTREEITEM parent) const {
  // Walks the direct children of parent from sibling to sibling and does not descend into them.
  HTREEITEM item = reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
  while (item) {
    char buffer[256] = {};
    TVITEMA it;
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buffer;
    // At most 255 characters come back, so a longer text finds no match.
    it.cchTextMax = sizeof(buffer);
    if (Send(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)) && text == buffer) return item;
    item = reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  }
  return nullptr;
}

// Unlike the tab, the tree reports this selection to the dialog as it would a user's, so
// IsSelChanged sees it.
void DLG_TREE::SelectItem(HTREEITEM item) const { Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); }

HTREEITEM DLG_TREE::GetSelection() const {
  return reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, TVGN_CARET, 0));
}

LPARAM DLG_TREE::GetItemData(HTREEITEM item) const {
  TVITEMA it;
  it.mask = TVIF_PARAM;
  it.hItem = item;
  if (!Send(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it))) return 0;
  return it.lParam;
}

LPARAM DLG_TREE::GetCurData() const { return GetItemData(GetSelection()); }

bool DLG_TREE::IsLeafSelected() const {
  // Asks for a real child, not for the mark set at insertion: a folder still empty counts as a
  // leaf.
  return Send(TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(GetSelection())) == 0;
}

bool DLG_TREE::IsSelChanged(UINT message, WPARAM, LPARAM lParam) const {
  return IsNotify(message, lParam, TVN_SELCHANGEDA);
}

// ---- DLG_EDIT and the number edits ----

bool DLG_EDIT::SetItemText(const STRING& text) const { return plat::SetDlgItemText(dialog, id, text.c_str()); }

STRING DLG_EDIT::SetText(const STRING& text) const {
  SetItemText(text);
  return text;
}

STRING DLG_EDIT::GetItemText() const {
  // Room for 31999 characters and the terminating zero; longer text is cut.
  std::vector<char> buffer(32000, '\0');
  UINT n = plat::GetDlgItemText(dialog, id, buffer.data(), static_cast<int>(buffer.size()));
  return STRING(buffer.data(), static_cast<int>(n));
}

void DLG_EDIT_UINT::SetValue(unsigned value) const { plat::SetDlgItemInt(dialog, id, value, false); }
unsigned DLG_EDIT_UINT::Set(unsigned value) const {
  SetValue(value);
  return value;
}
// No success flag is requested, so an empty or unreadable field gives 0, just like a typed 0.
unsigned DLG_EDIT_UINT::GetValue() const { return plat::GetDlgItemInt(dialog, id, nullptr, false); }

// The cast keeps the bits and the last argument has them read as signed, so -5 is shown as "-5".
void DLG_EDIT_INT::SetValue(int value) const { plat::SetDlgItemInt(dialog, id, static_cast<UINT>(value), true); }
int DLG_EDIT_INT::Set(int value) const {
  SetValue(value);
  return value;
}
int DLG_EDIT_INT::GetValue() const { return static_cast<int>(plat::GetDlgItemInt(dialog, id, nullptr, true)); }

void DLG_EDIT_FLOAT::SetValue(float value) const {
  char buffer[64];
  // Whole values without decimals, the others with six.
  if (std::ceil(value) == value)
    std::snprintf(buffer, sizeof(buffer), "%.f", static_cast<double>(value));
  else
    std::snprintf(buffer, sizeof(buffer), "%f", static_cast<double>(value));
  // 3 is shown as "3" and 0.5 as "0.500000". The longest float has 39 digits before the point,
  // which fits the buffer.
  SetItemText(buffer);
}

// Returns the exact value, while GetValue reads the rounded text: 0.12345678 comes back as
// 0.123457.
float DLG_EDIT_FLOAT::Set(float value) const {
  SetValue(value);
  return value;
}

float DLG_EDIT_FLOAT::GetValue() const { return GetItemText().ToFloat(); }

// ---- DLG_SLIDER ----

void DLG_SLIDER::SetRange(int min, int max) const {
  // Both limits travel as 16-bit halves of one LPARAM, min in the low one. They must fit 16 bits:
  // 70000 would arrive as 4464.
  Send(TBM_SETRANGE, TRUE, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(min), static_cast<WORD>(max))));
}

// Returns the position asked for. The control limits it to its range, and GetPos gives the result.
int DLG_SLIDER::SetPos(int position) const {
  Send(TBM_SETPOS, TRUE, position);
  return position;
}

int DLG_SLIDER::GetPos() const { return static_cast<int>(Send(TBM_GETPOS, 0, 0)); }

// ---- DLG_RADIO ----

void DLG_RADIO::Check(int index) const { plat::CheckRadioButton(dialog, id, last, id + index); }
// Index 0 is the button with id itself, and the others follow by consecutive ids up to last.
void DLG_RADIO::SetItemText(int index, const STRING& text) const {
  plat::SetDlgItemText(dialog, id + index, text.c_str());
}
// The index returned is the one Check and SetItemText take; -1 means the message is no click on
// this group.
int DLG_RADIO::GetClicked(UINT message, WPARAM wParam) const {
  return ClickedIndex(message, wParam, id, last, BN_CLICKED);
}
int DLG_RADIO::GetDoubleClicked(UINT message, WPARAM wParam) const {
  return ClickedIndex(message, wParam, id, last, BN_DOUBLECLICKED);
}
