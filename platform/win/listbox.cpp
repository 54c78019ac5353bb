// The list box: single, multiple and extended selection, sorted or not, item
// data per item, keyboard notifications to the parent on request.
#include <algorithm>
#include <string>

#include "platform/win/controls_impl.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"

namespace plat::win {

namespace {

ListData* ListState(Window* w) {
  if (!w->control) w->control = std::make_unique<ListData>();
  return static_cast<ListData*>(w->control.get());
}

bool IsMulti(const Window* w) { return (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

int VisibleRows(HWND hwnd, const ListData* d) {
  RECT r;
  GetClientRect(hwnd, &r);
  return std::max(1, static_cast<int>(r.bottom) / std::max(1, d->itemHeight));
}

void ScrollIntoView(HWND hwnd, ListData* d, int index) {
  int rows = VisibleRows(hwnd, d);
  if (index < d->top) d->top = index;
  if (index >= d->top + rows) d->top = index - rows + 1;
  d->top = std::max(0, d->top);
}

void NotifySelChange(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w && (w->style & LBS_NOTIFY)) NotifyParentCommand(hwnd, LBN_SELCHANGE);
}

// The selection a click (or the space bar) makes on an item. The parent
// hears of a single-selection change at once; a multiple-selection list
// reports when the button comes up.
void SelectAsClick(HWND hwnd, Window* w, ListData* d, int index, bool ctrl, bool shift, bool notify) {
  int n = static_cast<int>(d->items.size());
  if (index < 0 || index >= n) return;
  bool changed = false;
  if (!IsMulti(w)) {
    changed = d->cur != index;
    d->cur = index;
    d->anchor = index;
  } else if (w->style & LBS_EXTENDEDSEL) {
    if (shift) {
      if (d->anchor < 0) d->anchor = index;
      if (!ctrl)
        for (auto& it : d->items) it.selected = false;
      int a = std::min(d->anchor, index);
      int b = std::max(d->anchor, index);
      for (int i = std::max(0, a); i <= std::min(n - 1, b); ++i) d->items[static_cast<size_t>(i)].selected = true;
    } else if (ctrl) {
      d->items[static_cast<size_t>(index)].selected = !d->items[static_cast<size_t>(index)].selected;
      d->anchor = index;
    } else {
      for (auto& it : d->items) it.selected = false;
      d->items[static_cast<size_t>(index)].selected = true;
      d->anchor = index;
    }
  } else {
    d->items[static_cast<size_t>(index)].selected = !d->items[static_cast<size_t>(index)].selected;
    d->anchor = index;
  }
  d->caret = index;
  ScrollIntoView(hwnd, d, index);
  Changed(hwnd);
  if (notify && changed) NotifySelChange(hwnd);
}

int ItemAt(const ListData* d, LPARAM lParam) { return d->top + GET_Y_LPARAM(lParam) / std::max(1, d->itemHeight); }

// A button going down on an item: the list takes the focus and the mouse.
void ButtonDown(HWND hwnd, int index, bool ctrl, bool shift) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  Window* w = Find(hwnd);
  if (!w) return;
  ListData* d = ListState(w);
  if (index < 0 || index >= static_cast<int>(d->items.size())) return;
  d->captured = true;
  SetCapture(hwnd);
  if ((w = Find(hwnd)) != nullptr) SelectAsClick(hwnd, w, ListState(w), index, ctrl, shift, true);
}

// The button coming up ends the click: the list lets the mouse go and tells
// its parent of the selection, changed or not.
void ButtonUp(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  ListData* d = ListState(w);
  if (!d->captured) return;
  d->captured = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  if ((w = Find(hwnd)) != nullptr && !ListState(w)->items.empty()) NotifySelChange(hwnd);
}

// A key moved the caret to an item: a single-selection or extended list
// selects it (Shift extends from the anchor) and tells its parent; a
// multiple-selection list, or an extended one with Ctrl, moves only the
// caret.
void MoveToItem(HWND hwnd, Window* w, ListData* d, int to, bool shift, bool ctrl) {
  if ((w->style & LBS_MULTIPLESEL) || ((w->style & LBS_EXTENDEDSEL) && ctrl && !shift)) {
    d->caret = to;
    ScrollIntoView(hwnd, d, to);
    Changed(hwnd);
    return;
  }
  SelectAsClick(hwnd, w, d, to, false, shift, false);
  NotifySelChange(hwnd);
}

void KeyDefault(HWND hwnd, int vk) {
  Window* w = Find(hwnd);
  if (!w) return;
  ListData* d = ListState(w);
  int n = static_cast<int>(d->items.size());
  if (n == 0) return;
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  int from = IsMulti(w) ? d->caret : std::max(0, d->cur);
  int rows = VisibleRows(hwnd, d);
  int to;
  switch (vk) {
    case VK_UP: to = from - 1; break;
    case VK_DOWN: to = from + 1; break;
    case VK_PRIOR: to = from - rows; break;
    case VK_NEXT: to = from + rows; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_SPACE:
      if (IsMulti(w)) {
        SelectAsClick(hwnd, w, d, d->caret, (w->style & LBS_MULTIPLESEL) ? false : ctrl, shift, false);
        NotifySelChange(hwnd);
      }
      return;
    default: return;
  }
  MoveToItem(hwnd, w, d, std::clamp(to, 0, n - 1), shift, ctrl);
}

// A character typed: the next item after the caret (round the list) whose
// text starts with it, in either case, is reached as an arrow reaches one,
// so the same letter again goes on to the next item of that letter. A list
// that wants the keyboard asks its parent first (WM_CHARTOITEM): -2 means
// the parent handled the character, an index is the item to go to.
void CharDefault(HWND hwnd, unsigned char ch) {
  Window* w = Find(hwnd);
  if (!w) return;
  ListData* d = ListState(w);
  int to = -1;
  if (w->style & LBS_WANTKEYBOARDINPUT) {
    const LRESULT r = SendMessage(GetParent(hwnd), WM_CHARTOITEM, MAKEWPARAM(ch, static_cast<WORD>(d->caret)),
                                  reinterpret_cast<LPARAM>(hwnd));
    if (r == -2 || (w = Find(hwnd)) == nullptr) return;
    d = ListState(w);
    if (r >= 0 && r < static_cast<LRESULT>(d->items.size())) to = static_cast<int>(r);
  }
  if (to < 0) to = FindListString(d->items, IsMulti(w) ? d->caret : d->cur, std::string(1, static_cast<char>(ch)), false);
  if (to >= 0) MoveToItem(hwnd, w, d, to, false, false);
}

// ---- The messages, one handler each ----

using ListMessage = ItemsMessage<ListData>;

// LB_ADDSTRING (sorted or at the end) and LB_INSERTSTRING (at an index).
LRESULT OnAddString(const ListMessage& m) {
  const int at = InsertListItem(m, m.msg == LB_ADDSTRING, (m.w->style & LBS_SORT) != 0);
  if (at < 0) return LB_ERR;
  if (m.d->caret >= at && m.n > 0) ++m.d->caret;
  Changed(m.hwnd);
  return at;
}

LRESULT OnDeleteString(const ListMessage& m) {
  ListData* d = m.d;
  if (!m.Valid(m.index)) return LB_ERR;
  EraseListItem(d, m.index);
  if (d->caret > m.index) --d->caret;
  d->caret = std::clamp(d->caret, 0, std::max(0, m.n - 2));
  d->top = std::clamp(d->top, 0, std::max(0, m.n - 2));
  Changed(m.hwnd);
  return static_cast<LRESULT>(d->items.size());
}

LRESULT OnResetContent(const ListMessage& m) {
  ListData* d = m.d;
  d->items.clear();
  d->cur = -1;
  d->caret = d->top = 0;
  d->anchor = -1;
  Changed(m.hwnd);
  return 0;
}

LRESULT OnSetCurSel(const ListMessage& m) {
  ListData* d = m.d;
  if (IsMulti(m.w)) return LB_ERR;
  if (m.index == -1) {
    d->cur = -1;
    Changed(m.hwnd);
    return LB_ERR;
  }
  if (!m.Valid(m.index)) return LB_ERR;
  d->cur = d->caret = m.index;
  ScrollIntoView(m.hwnd, d, m.index);
  Changed(m.hwnd);
  return m.index;
}

LRESULT OnGetCurSel(const ListMessage& m) {
  if (IsMulti(m.w)) return m.n > 0 ? m.d->caret : LB_ERR;
  return m.d->cur;
}

LRESULT OnSetSel(const ListMessage& m) {
  ListData* d = m.d;
  if (!IsMulti(m.w)) return LB_ERR;
  int i = static_cast<int>(m.lParam);
  if (i == -1) {
    for (auto& it : d->items) it.selected = m.wParam != 0;
  } else {
    if (!m.Valid(i)) return LB_ERR;
    d->items[static_cast<size_t>(i)].selected = m.wParam != 0;
    // Selecting an item puts the anchor and the caret on it.
    if (m.wParam) {
      d->anchor = d->caret = i;
      ScrollIntoView(m.hwnd, d, i);
    }
  }
  Changed(m.hwnd);
  return 0;
}

LRESULT OnGetSel(const ListMessage& m) {
  if (!m.Valid(m.index)) return LB_ERR;
  if (!IsMulti(m.w)) return m.d->cur == m.index ? 1 : 0;
  return m.d->items[static_cast<size_t>(m.index)].selected ? 1 : 0;
}

LRESULT OnGetSelCount(const ListMessage& m) {
  if (!IsMulti(m.w)) return LB_ERR;
  return static_cast<LRESULT>(
      std::count_if(m.d->items.begin(), m.d->items.end(), [](const ListItem& i) { return i.selected; }));
}

LRESULT OnGetSelItems(const ListMessage& m) {
  if (!IsMulti(m.w)) return LB_ERR;
  int* out = reinterpret_cast<int*>(m.lParam);
  int count = 0;
  for (int i = 0; i < m.n && count < m.index; ++i)
    if (m.d->items[static_cast<size_t>(i)].selected) {
      if (out) out[count] = i;
      ++count;
    }
  return count;
}

// LB_SELITEMRANGE (select or not, the range in lParam's words) and
// LB_SELITEMRANGEEX (from wParam to lParam; backwards deselects).
LRESULT OnSelItemRange(const ListMessage& m) {
  if (!IsMulti(m.w)) return LB_ERR;
  int a, b;
  bool select = true;
  if (m.msg == LB_SELITEMRANGE) {
    select = m.wParam != 0;
    a = LOWORD(static_cast<uintptr_t>(m.lParam));
    b = HIWORD(static_cast<uintptr_t>(m.lParam));
  } else {
    a = m.index;
    b = static_cast<int>(m.lParam);
    if (a > b) {
      std::swap(a, b);
      select = false;
    }
  }
  for (int i = std::max(0, std::min(a, b)); i <= std::min(m.n - 1, std::max(a, b)); ++i)
    m.d->items[static_cast<size_t>(i)].selected = select;
  Changed(m.hwnd);
  return 0;
}

LRESULT OnSetCaretIndex(const ListMessage& m) {
  if (!m.Valid(m.index)) return LB_ERR;
  m.d->caret = m.index;
  ScrollIntoView(m.hwnd, m.d, m.index);
  Changed(m.hwnd);
  return 0;
}

LRESULT OnGetCaretIndex(const ListMessage& m) { return m.n > 0 ? m.d->caret : (IsMulti(m.w) ? 0 : LB_ERR); }

LRESULT OnSetAnchorIndex(const ListMessage& m) {
  if (!m.Valid(m.index)) return LB_ERR;
  m.d->anchor = m.index;
  return 0;
}

LRESULT OnSetTopIndex(const ListMessage& m) {
  if (!m.Valid(m.index)) return LB_ERR;
  m.d->top = m.index;
  Changed(m.hwnd);
  return 0;
}

// Index -1 gives every item the data.
LRESULT OnSetItemData(const ListMessage& m) {
  if (m.index == -1) {
    for (auto& it : m.d->items) it.data = m.lParam;
    return TRUE;
  }
  if (!m.Valid(m.index)) return LB_ERR;
  m.d->items[static_cast<size_t>(m.index)].data = m.lParam;
  return TRUE;
}

LRESULT OnSelectString(const ListMessage& m) {
  ListData* d = m.d;
  int i = FindListString(d->items, m.index, ParamText(m.lParam), false);
  if (i < 0) return LB_ERR;
  if (!IsMulti(m.w)) {
    d->cur = d->caret = i;
    ScrollIntoView(m.hwnd, d, i);
    Changed(m.hwnd);
  }
  return i;
}

LRESULT OnSetColumnWidth(const ListMessage& m) {
  m.d->columnWidth = m.index;
  Changed(m.hwnd);
  return 0;
}

LRESULT OnSetItemHeight(const ListMessage& m) {
  int height = LOWORD(static_cast<uintptr_t>(m.lParam));
  if (height <= 0 || height > 255) return LB_ERR;
  m.d->itemHeight = height;
  Changed(m.hwnd);
  return 0;
}

LRESULT OnGetItemRect(const ListMessage& m) {
  if (!m.Valid(m.index)) return LB_ERR;
  RECT* r = reinterpret_cast<RECT*>(m.lParam);
  if (r) {
    RECT c;
    GetClientRect(m.hwnd, &c);
    SetRect(r, 0, (m.index - m.d->top) * m.d->itemHeight, c.right, (m.index - m.d->top + 1) * m.d->itemHeight);
  }
  return 0;
}

LRESULT OnItemFromPoint(const ListMessage& m) {
  int y = GET_Y_LPARAM(m.lParam);
  int i = m.d->top + y / std::max(1, m.d->itemHeight);
  bool outside = i < 0 || i >= m.n;
  i = std::clamp(i, 0, std::max(0, m.n - 1));
  return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(i), outside ? 1 : 0));
}

LRESULT OnSetHorizontalExtent(const ListMessage& m) {
  m.d->horizontalExtent = static_cast<int>(static_cast<intptr_t>(m.wParam));
  Changed(m.hwnd);
  return 0;
}

LRESULT OnLButtonDown(const ListMessage& m) {
  if (m.w->style & LBS_NOSEL) {
    SetFocus(m.hwnd);
    return 0;
  }
  ButtonDown(m.hwnd, ItemAt(m.d, m.lParam), (m.wParam & MK_CONTROL) != 0, (m.wParam & MK_SHIFT) != 0);
  return 0;
}

// A held button drags the selection of a single-selection list along.
LRESULT OnMouseMove(const ListMessage& m) {
  ListData* d = m.d;
  int i = ItemAt(d, m.lParam);
  if (d->captured && !IsMulti(m.w) && m.Valid(i) && i != d->cur) {
    d->cur = d->caret = i;
    ScrollIntoView(m.hwnd, d, i);
    Changed(m.hwnd);
  }
  return 0;
}

// The mouse taken away while the button is held ends the click.
LRESULT OnCaptureChanged(const ListMessage& m) {
  if (m.d->captured) {
    m.d->captured = false;
    if (!m.d->items.empty()) NotifySelChange(m.hwnd);
  }
  return 0;
}

LRESULT OnLButtonDblClk(const ListMessage& m) {
  if (m.w->style & LBS_NOTIFY) NotifyParentCommand(m.hwnd, LBN_DBLCLK);
  return 0;
}

// A list that wants keyboard input asks its parent first (WM_VKEYTOITEM):
// -2 means the parent handled the key, an index moves the caret there.
LRESULT OnKeyDown(const ListMessage& m) {
  HWND hwnd = m.hwnd;
  int vk = static_cast<int>(m.wParam);
  if (m.w->style & LBS_WANTKEYBOARDINPUT) {
    HWND parent = GetParent(hwnd);
    LRESULT r = SendMessage(parent, WM_VKEYTOITEM, MAKEWPARAM(static_cast<WORD>(vk), static_cast<WORD>(m.d->caret)),
                            reinterpret_cast<LPARAM>(hwnd));
    if (r == -2) return 0;
    Window* w = Find(hwnd);
    if (!w) return 0;
    ListData* d = ListState(w);
    if (r >= 0 && r < static_cast<LRESULT>(d->items.size())) d->caret = static_cast<int>(r);
  }
  KeyDefault(hwnd, vk);
  return 0;
}

LRESULT OnSetFocus(const ListMessage& m) {
  if (m.w->style & LBS_NOTIFY) NotifyParentCommand(m.hwnd, LBN_SETFOCUS);
  return 0;
}

// Losing the focus while the button is held ends the click: the list lets
// the mouse go and reports its selection.
LRESULT OnKillFocus(const ListMessage& m) {
  ButtonUp(m.hwnd);
  if (Find(m.hwnd) && (m.w->style & LBS_NOTIFY)) NotifyParentCommand(m.hwnd, LBN_KILLFOCUS);
  return 0;
}

}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  ListData* d = ListState(w);
  const ListMessage m = MakeItemsMessage(hwnd, w, d, msg, wParam, lParam);
  switch (msg) {
    // The items.
    case LB_ADDSTRING:
    case LB_INSERTSTRING: return OnAddString(m);
    case LB_DELETESTRING: return OnDeleteString(m);
    case LB_RESETCONTENT: return OnResetContent(m);
    case LB_GETCOUNT: return m.n;
    case LB_GETTEXT: return GetItemText(d->items, m.index, lParam);
    case LB_GETTEXTLEN: return GetItemTextLength(d->items, m.index);
    case LB_GETITEMDATA: return GetItemData(d->items, m.index);
    case LB_SETITEMDATA: return OnSetItemData(m);
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: return FindListItem(d->items, m.index, lParam, msg == LB_FINDSTRINGEXACT);
    // The selection, the caret and the anchor.
    case LB_SETCURSEL: return OnSetCurSel(m);
    case LB_GETCURSEL: return OnGetCurSel(m);
    case LB_SELECTSTRING: return OnSelectString(m);
    case LB_SETSEL: return OnSetSel(m);
    case LB_GETSEL: return OnGetSel(m);
    case LB_GETSELCOUNT: return OnGetSelCount(m);
    case LB_GETSELITEMS: return OnGetSelItems(m);
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: return OnSelItemRange(m);
    case LB_SETCARETINDEX: return OnSetCaretIndex(m);
    case LB_GETCARETINDEX: return OnGetCaretIndex(m);
    case LB_SETANCHORINDEX: return OnSetAnchorIndex(m);
    case LB_GETANCHORINDEX: return d->anchor;
    // The layout.
    case LB_GETTOPINDEX: return d->top;
    case LB_SETTOPINDEX: return OnSetTopIndex(m);
    case LB_SETCOLUMNWIDTH: return OnSetColumnWidth(m);
    case LB_SETITEMHEIGHT: return OnSetItemHeight(m);
    case LB_GETITEMHEIGHT: return d->itemHeight;
    case LB_GETITEMRECT: return OnGetItemRect(m);
    case LB_ITEMFROMPOINT: return OnItemFromPoint(m);
    case LB_SETTABSTOPS: return TRUE;
    case LB_SETHORIZONTALEXTENT: return OnSetHorizontalExtent(m);
    case LB_GETHORIZONTALEXTENT: return d->horizontalExtent;
    case WM_SIZE: d->visibleRows = VisibleRows(hwnd, d); return 0;
    // The mouse.
    case WM_LBUTTONDOWN: return OnLButtonDown(m);
    case WM_MOUSEMOVE: return OnMouseMove(m);
    case WM_LBUTTONUP: ButtonUp(hwnd); return 0;
    case WM_CAPTURECHANGED: return OnCaptureChanged(m);
    case WM_LBUTTONDBLCLK: return OnLButtonDblClk(m);
    // The keyboard and the focus.
    case WM_KEYDOWN: return OnKeyDown(m);
    case WM_CHAR: CharDefault(hwnd, static_cast<unsigned char>(wParam & 0xFF)); return 0;
    case WM_SETFOCUS: return OnSetFocus(m);
    case WM_KILLFOCUS: return OnKillFocus(m);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::win

namespace plat {

using namespace win;

bool UserClickListItem(HWND list, int index, bool ctrl, bool shift) {
  Window* w = Find(list);
  if (!w || ClassOf(w).kind != ControlKind::ListBox || !IsWindowEnabled(list)) return false;
  ListData* d = ListState(w);
  if (index < 0 || index >= static_cast<int>(d->items.size()) || (w->style & LBS_NOSEL)) return false;
  ButtonDown(list, index, ctrl, shift);
  ButtonUp(list);
  return true;
}

bool UserDoubleClickListItem(HWND list, int index) {
  if (!UserClickListItem(list, index, false, false)) return false;
  Window* w = Find(list);
  if (w && (w->style & LBS_NOTIFY)) NotifyParentCommand(list, LBN_DBLCLK);
  return true;
}

}  // namespace plat
