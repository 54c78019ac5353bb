// The combo box: a drop-down list with or without an edit field, sorted or
// not, with item data per item.
#include <algorithm>

#include "platform/base/codepage.h"
#include "platform/win/controls_impl.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"

namespace plat::win {

int FindListString(const std::vector<ListItem>& items, int start, const std::string& text, bool exact) {
  int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  if (start < -1 || start >= n) start = -1;
  std::string low = LowerCp1251(text);
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    std::string item = LowerCp1251(items[static_cast<size_t>(i)].text);
    bool hit = exact ? item == low : item.compare(0, low.size(), low) == 0;
    if (hit) return i;
  }
  return -1;
}

int SortedInsertIndex(const std::vector<ListItem>& items, const std::string& text) {
  int i = 0;
  while (i < static_cast<int>(items.size()) && CompareNoCase(items[static_cast<size_t>(i)].text, text) <= 0) ++i;
  return i;
}

int ItemInsertIndex(const std::vector<ListItem>& items, bool add, bool sorted, int index, const std::string& text) {
  const int n = static_cast<int>(items.size());
  if (add) return sorted ? SortedInsertIndex(items, text) : n;
  if (index > n) return -1;
  return index < 0 ? n : index;
}

LRESULT GetItemText(const std::vector<ListItem>& items, int index, LPARAM buffer) {
  if (index < 0 || index >= static_cast<int>(items.size())) return -1;
  const std::string& text = items[static_cast<size_t>(index)].text;
  if (buffer) {
    std::copy(text.begin(), text.end(), reinterpret_cast<char*>(buffer));
    reinterpret_cast<char*>(buffer)[text.size()] = '\0';
  }
  return static_cast<LRESULT>(text.size());
}

LRESULT GetItemTextLength(const std::vector<ListItem>& items, int index) {
  if (index < 0 || index >= static_cast<int>(items.size())) return -1;
  return static_cast<LRESULT>(items[static_cast<size_t>(index)].text.size());
}

LRESULT GetItemData(const std::vector<ListItem>& items, int index) {
  if (index < 0 || index >= static_cast<int>(items.size())) return -1;
  return items[static_cast<size_t>(index)].data;
}

LRESULT FindListItem(const std::vector<ListItem>& items, int start, LPARAM text, bool exact) {
  int i = FindListString(items, start, ParamText(text), exact);
  return i < 0 ? -1 : i;
}

namespace {

ComboData* ComboState(Window* w) {
  if (!w->control) w->control = std::make_unique<ComboData>();
  return static_cast<ComboData*>(w->control.get());
}

bool IsDropList(const Window* w) { return (w->style & 3) == CBS_DROPDOWNLIST; }

// The edit field follows the selection, with its whole text selected.
void SyncEdit(Window* w, ComboData* d) {
  std::string t = d->cur >= 0 ? d->items[static_cast<size_t>(d->cur)].text : std::string();
  if (!IsDropList(w) && d->cur < 0) return;
  if (w->text != t) {
    w->text = t;
    ++w->textVersion;
  }
  d->editSelStart = 0;
  d->editSelEnd = static_cast<int>(t.size());
}

LRESULT SetCurSel(HWND hwnd, Window* w, ComboData* d, int index) {
  if (index < 0 || index >= static_cast<int>(d->items.size())) {
    d->cur = -1;
    if (IsDropList(w)) SyncEdit(w, d);
    Changed(hwnd);
    return CB_ERR;
  }
  d->cur = index;
  SyncEdit(w, d);
  Changed(hwnd);
  return index;
}

// A choice by the user's mouse or keys. The parent hears of it while an edit
// field still holds the old text; the field takes the item's text after the
// notifications (a drop-down list shows its selection at once).
void SelectByUser(HWND hwnd, int index, bool endOk) {
  Window* w = Find(hwnd);
  if (!w) return;
  ComboData* d = ComboState(w);
  if (index < 0 || index >= static_cast<int>(d->items.size())) return;
  d->cur = index;
  if (IsDropList(w)) SyncEdit(w, d);
  Changed(hwnd);
  NotifyParentCommand(hwnd, CBN_SELCHANGE);
  if (endOk) NotifyParentCommand(hwnd, CBN_SELENDOK);
  if ((w = Find(hwnd)) == nullptr) return;
  SyncEdit(w, ComboState(w));
  Changed(hwnd);
}

// The list drops down: the parent hears of it first (it may fill the list).
void OpenList(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || ComboState(w)->dropped) return;
  NotifyParentCommand(hwnd, CBN_DROPDOWN);
  if ((w = Find(hwnd)) == nullptr) return;
  ComboState(w)->dropped = true;
  Changed(hwnd);
}

// The dropped list closes: with the choice made (CBN_SELENDOK: Enter, F4,
// Alt+Up, a click on the combo box) or cancelled (CBN_SELENDCANCEL: Escape,
// the focus or a click elsewhere), then CBN_CLOSEUP.
void CloseList(HWND hwnd, bool chosen) {
  Window* w = Find(hwnd);
  if (!w || !ComboState(w)->dropped) return;
  NotifyParentCommand(hwnd, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if ((w = Find(hwnd)) == nullptr) return;
  ComboState(w)->dropped = false;
  Changed(hwnd);
  NotifyParentCommand(hwnd, CBN_CLOSEUP);
}

void ToggleList(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  if (ComboState(w)->dropped)
    CloseList(hwnd, true);
  else
    OpenList(hwnd);
}

// Replaces the edit field's selection with text, as typing does.
void ReplaceEditSelection(HWND hwnd, Window* w, ComboData* d, std::string insert) {
  int n = static_cast<int>(w->text.size());
  int a = std::clamp(std::min(d->editSelStart, d->editSelEnd), 0, n);
  int b = std::clamp(std::max(d->editSelStart, d->editSelEnd), 0, n);
  std::string t = w->text;
  ReplaceTextRange(t, a, b, std::move(insert), d->limit > 0 ? d->limit : -1);
  int caret = static_cast<int>(t.size()) - (n - b);
  if (a == b && caret == a) return;  // nothing removed and nothing room for
  w->text = std::move(t);
  ++w->textVersion;
  d->editSelStart = d->editSelEnd = caret;
  Changed(hwnd);
  NotifyParentCommand(hwnd, CBN_EDITUPDATE);
  NotifyParentCommand(hwnd, CBN_EDITCHANGE);
}

void SetEditSel(Window* w, ComboData* d, int a, int b) {
  int n = static_cast<int>(w->text.size());
  d->editSelStart = a < 0 ? n : std::min(a, n);
  d->editSelEnd = b < 0 ? n : std::min(b, n);
}

// ---- The messages, one handler each ----

using ComboMessage = ItemsMessage<ComboData>;

// CB_ADDSTRING (sorted or at the end) and CB_INSERTSTRING (at an index).
LRESULT OnAddString(const ComboMessage& m) {
  const int at = InsertListItem(m, m.msg == CB_ADDSTRING, (m.w->style & CBS_SORT) != 0);
  if (at < 0) return CB_ERR;
  Changed(m.hwnd);
  return at;
}

LRESULT OnDeleteString(const ComboMessage& m) {
  ComboData* d = m.d;
  if (!m.Valid(m.index)) return CB_ERR;
  EraseListItem(d, m.index);
  Changed(m.hwnd);
  return static_cast<LRESULT>(d->items.size());
}

LRESULT OnResetContent(const ComboMessage& m) {
  m.d->items.clear();
  m.d->cur = -1;
  m.w->text.clear();
  ++m.w->textVersion;
  Changed(m.hwnd);
  return CB_OKAY;
}

LRESULT OnSetItemData(const ComboMessage& m) {
  if (!m.Valid(m.index)) return CB_ERR;
  m.d->items[static_cast<size_t>(m.index)].data = m.lParam;
  return CB_OKAY;
}

LRESULT OnSelectString(const ComboMessage& m) {
  int i = FindListString(m.d->items, m.index, ParamText(m.lParam), false);
  if (i < 0) return CB_ERR;
  return SetCurSel(m.hwnd, m.w, m.d, i);
}

// The list dropped down or closed by the program: the parent hears of it
// as of the user's.
LRESULT OnShowDropDown(const ComboMessage& m) {
  HWND hwnd = m.hwnd;
  if (m.wParam && !m.d->dropped) {
    NotifyParentCommand(hwnd, CBN_DROPDOWN);
    if (Window* w = Find(hwnd)) ComboState(w)->dropped = true;
    Changed(hwnd);
  } else if (!m.wParam && m.d->dropped) {
    m.d->dropped = false;
    Changed(hwnd);
    NotifyParentCommand(hwnd, CBN_CLOSEUP);
  }
  return TRUE;
}

// CB_GETDROPPEDWIDTH and CB_SETDROPPEDWIDTH: 0 and -1 only ask; a width
// below the combo's own gives the combo's.
LRESULT OnDroppedWidth(const ComboMessage& m) {
  if (m.msg == CB_SETDROPPEDWIDTH && m.index != 0 && m.index != -1) m.d->droppedWidth = m.index;
  RECT r;
  GetWindowRect(m.hwnd, &r);
  return std::max<LRESULT>(m.d->droppedWidth, r.right - r.left);
}

LRESULT OnGetDroppedControlRect(const ComboMessage& m) {
  RECT* r = reinterpret_cast<RECT*>(m.lParam);
  if (r) GetWindowRect(m.hwnd, r);
  return TRUE;
}

LRESULT OnLimitText(const ComboMessage& m) {
  m.d->limit = static_cast<int>(m.wParam);
  return TRUE;
}

LRESULT OnGetEditSel(const ComboMessage& m) {
  const ComboData* d = m.d;
  if (m.wParam) *reinterpret_cast<DWORD*>(m.wParam) = static_cast<DWORD>(d->editSelStart);
  if (m.lParam) *reinterpret_cast<DWORD*>(m.lParam) = static_cast<DWORD>(d->editSelEnd);
  return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(d->editSelStart), static_cast<WORD>(d->editSelEnd)));
}

LRESULT OnSetEditSel(const ComboMessage& m) {
  if (IsDropList(m.w)) return CB_ERR;
  SetEditSel(m.w, m.d, static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(m.lParam))),
             static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(m.lParam))));
  Changed(m.hwnd);
  return TRUE;
}

// The dialog manager selects the text of the control it moves to; here that
// is the edit field.
LRESULT OnEditSetSel(const ComboMessage& m) {
  if (IsDropList(m.w)) return 0;
  if (m.index == -1) {
    m.d->editSelStart = m.d->editSelEnd;
    return 0;
  }
  SetEditSel(m.w, m.d, m.index, static_cast<int>(m.lParam));
  return 0;
}

// A drop-down list takes only the text of one of its items.
LRESULT OnSetText(const ComboMessage& m) {
  std::string t = ParamText(m.lParam);
  if (IsDropList(m.w)) {
    int i = FindListString(m.d->items, -1, t, true);
    if (i < 0) return CB_ERR;
    SetCurSel(m.hwnd, m.w, m.d, i);
    return TRUE;
  }
  m.w->text = t;
  ++m.w->textVersion;
  m.d->editSelStart = m.d->editSelEnd = 0;
  Changed(m.hwnd);
  return TRUE;
}

// A drop-down list selects the next item starting with the character typed.
// Typing replaces the edit field's selection; Backspace without one takes the
// character before the caret.
LRESULT OnChar(const ComboMessage& m) {
  ComboData* d = m.d;
  int c = static_cast<int>(m.wParam & 0xFF);
  if (IsDropList(m.w)) {
    if (c < 32) return 0;
    int i = FindListString(d->items, d->cur, std::string(1, static_cast<char>(c)), false);
    if (i >= 0 && i != d->cur) SelectByUser(m.hwnd, i, !d->dropped);
    return 0;
  }
  if (c == 1) {  // Control-A
    SetEditSel(m.w, d, 0, -1);
    Changed(m.hwnd);
  } else if (c == 8) {
    if (d->editSelStart == d->editSelEnd && d->editSelStart > 0) --d->editSelStart;
    ReplaceEditSelection(m.hwnd, m.w, d, std::string());
  } else if (c >= 32) {
    ReplaceEditSelection(m.hwnd, m.w, d, std::string(1, static_cast<char>(c)));
  }
  return 0;
}

// An edit field's keys: Left, Right, Home and End move its caret (Shift
// extends the selection), Delete takes the selection or the character after
// the caret. True when the key was one of them.
bool EditFieldKey(const ComboMessage& m, int vk) {
  ComboData* d = m.d;
  if (vk == VK_DELETE) {
    if (d->editSelStart == d->editSelEnd && d->editSelEnd < static_cast<int>(m.w->text.size())) ++d->editSelEnd;
    ReplaceEditSelection(m.hwnd, m.w, d, std::string());
    return true;
  }
  if (vk != VK_LEFT && vk != VK_RIGHT && vk != VK_HOME && vk != VK_END) return false;
  const int caret = CaretAfterKey(m.w->text, d->editSelEnd, vk, (GetKeyState(VK_CONTROL) & 0x8000) != 0, false);
  d->editSelEnd = caret;
  if (!(GetKeyState(VK_SHIFT) & 0x8000)) d->editSelStart = caret;
  Changed(m.hwnd);
  return true;
}

// The arrows, Home and End move the selection (in a combo box with an edit
// field, Up and Down only: the others are the field's); in a dropped list
// the parent hears only of the change (CBN_SELCHANGE), the choice is made
// when the list closes. F4, Alt+Down or Alt+Up drops the list down or closes
// it with the choice made; Enter closes a dropped list with the choice made,
// Escape cancels it.
LRESULT OnKeyDown(const ComboMessage& m) {
  ComboData* d = m.d;
  int vk = static_cast<int>(m.wParam);
  if (!IsDropList(m.w) && EditFieldKey(m, vk)) return 0;
  const bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
  if (vk == VK_F4 || (alt && (vk == VK_DOWN || vk == VK_UP))) {
    ToggleList(m.hwnd);
    return 0;
  }
  if ((vk == VK_RETURN || vk == VK_ESCAPE) && d->dropped) {
    CloseList(m.hwnd, vk == VK_RETURN);
    return 0;
  }
  int next = d->cur;
  if (vk == VK_DOWN)
    next = std::min(m.n - 1, d->cur + 1);
  else if (vk == VK_UP)
    next = std::max(0, d->cur - 1);
  else if (vk == VK_HOME)
    next = 0;
  else if (vk == VK_END)
    next = m.n - 1;
  else
    return 0;
  if (next >= 0 && next != d->cur) SelectByUser(m.hwnd, next, !d->dropped);
  return 0;
}

LRESULT OnLButtonDown(const ComboMessage& m) {
  UserClickCombo(m.hwnd);
  return 0;
}

// The keyboard focus selects the whole edit field, so typing replaces it.
LRESULT OnSetFocus(const ComboMessage& m) {
  if (!IsDropList(m.w)) SetEditSel(m.w, m.d, 0, -1);
  NotifyParentCommand(m.hwnd, CBN_SETFOCUS);
  return 0;
}

// The focus going elsewhere cancels a dropped list.
LRESULT OnKillFocus(const ComboMessage& m) {
  if (m.d->dropped) CloseList(m.hwnd, false);
  NotifyParentCommand(m.hwnd, CBN_KILLFOCUS);
  return 0;
}

LRESULT OnGetDlgCode(const ComboMessage& m) {
  LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
  if (m.d->dropped) code |= DLGC_WANTALLKEYS;
  if (!IsDropList(m.w)) code |= DLGC_HASSETSEL;
  return code;
}

}  // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  ComboData* d = ComboState(w);
  const ComboMessage m = MakeItemsMessage(hwnd, w, d, msg, wParam, lParam);
  switch (msg) {
    // A combo box starts with an empty edit field: its creation text is not
    // shown.
    case WM_NCCREATE: return TRUE;
    // The items.
    case CB_ADDSTRING:
    case CB_INSERTSTRING: return OnAddString(m);
    case CB_DELETESTRING: return OnDeleteString(m);
    case CB_RESETCONTENT: return OnResetContent(m);
    case CB_GETCOUNT: return m.n;
    case CB_GETLBTEXT: return GetItemText(d->items, m.index, lParam);
    case CB_GETLBTEXTLEN: return GetItemTextLength(d->items, m.index);
    case CB_GETITEMDATA: return GetItemData(d->items, m.index);
    case CB_SETITEMDATA: return OnSetItemData(m);
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: return FindListItem(d->items, m.index, lParam, msg == CB_FINDSTRINGEXACT);
    // The selection.
    case CB_GETCURSEL: return d->cur;
    case CB_SETCURSEL: return SetCurSel(hwnd, w, d, m.index);
    case CB_SELECTSTRING: return OnSelectString(m);
    // The drop-down list.
    case CB_SHOWDROPDOWN: return OnShowDropDown(m);
    case CB_GETDROPPEDSTATE: return d->dropped ? TRUE : FALSE;
    case CB_GETITEMHEIGHT: return 16;
    case CB_SETITEMHEIGHT: return 0;
    case CB_GETDROPPEDWIDTH:
    case CB_SETDROPPEDWIDTH: return OnDroppedWidth(m);
    case CB_GETTOPINDEX: return 0;
    case CB_SETTOPINDEX: return m.Valid(m.index) ? 0 : CB_ERR;
    case CB_SETEXTENDEDUI:
    case CB_GETEXTENDEDUI: return 0;
    case CB_GETDROPPEDCONTROLRECT: return OnGetDroppedControlRect(m);
    // The edit field.
    case CB_LIMITTEXT: return OnLimitText(m);
    case CB_GETEDITSEL: return OnGetEditSel(m);
    case CB_SETEDITSEL: return OnSetEditSel(m);
    case EM_SETSEL: return OnEditSetSel(m);
    case WM_SETTEXT: return OnSetText(m);
    // The keyboard, the mouse and the focus.
    case WM_CHAR: return OnChar(m);
    case WM_KEYDOWN: return OnKeyDown(m);
    // Alt+Down or Alt+Up drops the list down or closes it.
    case WM_SYSKEYDOWN:
      if (wParam != static_cast<WPARAM>(VK_DOWN) && wParam != static_cast<WPARAM>(VK_UP))
        return DefWindowProc(hwnd, msg, wParam, lParam);
      ToggleList(hwnd);
      return 0;
    case WM_LBUTTONDOWN: return OnLButtonDown(m);
    case WM_SETFOCUS: return OnSetFocus(m);
    case WM_KILLFOCUS: return OnKillFocus(m);
    case WM_GETDLGCODE: return OnGetDlgCode(m);
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::win

namespace plat {

using namespace win;

bool UserSelectComboItem(HWND combo, int index) {
  Window* w = Find(combo);
  if (!w || ClassOf(w).kind != ControlKind::ComboBox || !IsWindowEnabled(combo)) return false;
  ComboData* d = ComboState(w);
  if (index < 0 || index >= static_cast<int>(d->items.size())) return false;
  bool wasDropped = d->dropped;
  if (!wasDropped) {
    NotifyParentCommand(combo, CBN_DROPDOWN);
    if (!(w = Find(combo))) return false;
    ComboState(w)->dropped = true;
  }
  SelectByUser(combo, index, true);
  if ((w = Find(combo)) != nullptr) {
    ComboState(w)->dropped = false;
    Changed(combo);
    NotifyParentCommand(combo, CBN_CLOSEUP);
  }
  return true;
}

bool win::TypeComboText(HWND combo, std::string_view text) {
  Window* w = Find(combo);
  if (!w || IsDropList(w)) return false;
  ComboData* d = ComboState(w);
  SetEditSel(w, d, 0, -1);
  ReplaceEditSelection(combo, w, d, std::string(text));
  return true;
}

bool UserDropDownCombo(HWND combo, bool open) {
  Window* w = Find(combo);
  if (!w || ClassOf(w).kind != ControlKind::ComboBox || !IsWindowEnabled(combo)) return false;
  if (open) {
    if (GetFocus() != combo) SetFocus(combo);
    OpenList(combo);
  } else {
    CloseList(combo, false);
  }
  return true;
}

bool UserClickCombo(HWND combo) {
  Window* w = Find(combo);
  if (!w || ClassOf(w).kind != ControlKind::ComboBox || !IsWindowEnabled(combo)) return false;
  if (GetFocus() != combo) SetFocus(combo);
  ToggleList(combo);
  return true;
}

}  // namespace plat
