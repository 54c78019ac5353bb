// The list box: single, multiple and extended selection, sorted or not, item
// data per item, keyboard notifications to the parent on request.
#include <algorithm>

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
  to = std::clamp(to, 0, n - 1);
  if ((w->style & LBS_MULTIPLESEL) || ((w->style & LBS_EXTENDEDSEL) && ctrl && !shift)) {
    d->caret = to;
    ScrollIntoView(hwnd, d, to);
    Changed(hwnd);
    return;
  }
  SelectAsClick(hwnd, w, d, to, false, shift, false);
  NotifySelChange(hwnd);
}

}  // namespace

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  ListData* d = ListState(w);
  int n = static_cast<int>(d->items.size());
  int index = static_cast<int>(static_cast<intptr_t>(wParam));
  auto valid = [&](int i) { return i >= 0 && i < n; };
  switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      ListItem item;
      item.text = ParamText(lParam);
      int at;
      if (msg == LB_ADDSTRING)
        at = (w->style & LBS_SORT) ? SortedInsertIndex(d->items, item.text) : n;
      else {
        if (index > n) return LB_ERR;
        at = index < 0 ? n : index;
      }
      d->items.insert(d->items.begin() + at, std::move(item));
      if (d->cur >= at) ++d->cur;
      if (d->caret >= at && n > 0) ++d->caret;
      Changed(hwnd);
      return at;
    }
    case LB_DELETESTRING:
      if (!valid(index)) return LB_ERR;
      d->items.erase(d->items.begin() + index);
      if (d->cur == index)
        d->cur = -1;
      else if (d->cur > index)
        --d->cur;
      if (d->caret > index) --d->caret;
      d->caret = std::clamp(d->caret, 0, std::max(0, n - 2));
      d->top = std::clamp(d->top, 0, std::max(0, n - 2));
      Changed(hwnd);
      return static_cast<LRESULT>(d->items.size());
    case LB_RESETCONTENT:
      d->items.clear();
      d->cur = -1;
      d->caret = d->top = 0;
      d->anchor = -1;
      Changed(hwnd);
      return 0;
    case LB_GETCOUNT: return n;
    case LB_SETCURSEL:
      if (IsMulti(w)) return LB_ERR;
      if (index == -1) {
        d->cur = -1;
        Changed(hwnd);
        return LB_ERR;
      }
      if (!valid(index)) return LB_ERR;
      d->cur = d->caret = index;
      ScrollIntoView(hwnd, d, index);
      Changed(hwnd);
      return index;
    case LB_GETCURSEL:
      if (IsMulti(w)) return n > 0 ? d->caret : LB_ERR;
      return d->cur;
    case LB_SETSEL: {
      if (!IsMulti(w)) return LB_ERR;
      int i = static_cast<int>(lParam);
      if (i == -1) {
        for (auto& it : d->items) it.selected = wParam != 0;
      } else {
        if (!valid(i)) return LB_ERR;
        d->items[static_cast<size_t>(i)].selected = wParam != 0;
        // Selecting an item puts the anchor and the caret on it.
        if (wParam) {
          d->anchor = d->caret = i;
          ScrollIntoView(hwnd, d, i);
        }
      }
      Changed(hwnd);
      return 0;
    }
    case LB_GETSEL:
      if (!valid(index)) return LB_ERR;
      if (!IsMulti(w)) return d->cur == index ? 1 : 0;
      return d->items[static_cast<size_t>(index)].selected ? 1 : 0;
    case LB_GETSELCOUNT:
      if (!IsMulti(w)) return LB_ERR;
      return static_cast<LRESULT>(std::count_if(d->items.begin(), d->items.end(), [](const ListItem& i) { return i.selected; }));
    case LB_GETSELITEMS: {
      if (!IsMulti(w)) return LB_ERR;
      int* out = reinterpret_cast<int*>(lParam);
      int count = 0;
      for (int i = 0; i < n && count < index; ++i)
        if (d->items[static_cast<size_t>(i)].selected) {
          if (out) out[count] = i;
          ++count;
        }
      return count;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!IsMulti(w)) return LB_ERR;
      int a, b;
      bool select = true;
      if (msg == LB_SELITEMRANGE) {
        select = wParam != 0;
        a = LOWORD(static_cast<uintptr_t>(lParam));
        b = HIWORD(static_cast<uintptr_t>(lParam));
      } else {
        a = index;
        b = static_cast<int>(lParam);
        if (a > b) {
          std::swap(a, b);
          select = false;
        }
      }
      for (int i = std::max(0, std::min(a, b)); i <= std::min(n - 1, std::max(a, b)); ++i)
        d->items[static_cast<size_t>(i)].selected = select;
      Changed(hwnd);
      return 0;
    }
    case LB_SETCARETINDEX:
      if (!valid(index)) return LB_ERR;
      d->caret = index;
      ScrollIntoView(hwnd, d, index);
      Changed(hwnd);
      return 0;
    case LB_GETCARETINDEX: return n > 0 ? d->caret : (IsMulti(w) ? 0 : LB_ERR);
    case LB_SETANCHORINDEX:
      if (!valid(index)) return LB_ERR;
      d->anchor = index;
      return 0;
    case LB_GETANCHORINDEX: return d->anchor;
    case LB_GETTOPINDEX: return d->top;
    case LB_SETTOPINDEX:
      if (!valid(index)) return LB_ERR;
      d->top = index;
      Changed(hwnd);
      return 0;
    case LB_GETTEXT:
      if (!valid(index)) return LB_ERR;
      if (lParam) {
        const std::string& t = d->items[static_cast<size_t>(index)].text;
        std::copy(t.begin(), t.end(), reinterpret_cast<char*>(lParam));
        reinterpret_cast<char*>(lParam)[t.size()] = '\0';
      }
      return static_cast<LRESULT>(d->items[static_cast<size_t>(index)].text.size());
    case LB_GETTEXTLEN:
      if (!valid(index)) return LB_ERR;
      return static_cast<LRESULT>(d->items[static_cast<size_t>(index)].text.size());
    case LB_GETITEMDATA:
      if (!valid(index)) return LB_ERR;
      return d->items[static_cast<size_t>(index)].data;
    case LB_SETITEMDATA:
      if (index == -1) {
        for (auto& it : d->items) it.data = lParam;
        return TRUE;
      }
      if (!valid(index)) return LB_ERR;
      d->items[static_cast<size_t>(index)].data = lParam;
      return TRUE;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
      int i = FindListString(d->items, index, ParamText(lParam), msg == LB_FINDSTRINGEXACT);
      return i < 0 ? LB_ERR : i;
    }
    case LB_SELECTSTRING: {
      int i = FindListString(d->items, index, ParamText(lParam), false);
      if (i < 0) return LB_ERR;
      if (!IsMulti(w)) {
        d->cur = d->caret = i;
        ScrollIntoView(hwnd, d, i);
        Changed(hwnd);
      }
      return i;
    }
    case LB_SETCOLUMNWIDTH: d->columnWidth = index; Changed(hwnd); return 0;
    case LB_SETITEMHEIGHT: {
      int height = LOWORD(static_cast<uintptr_t>(lParam));
      if (height <= 0 || height > 255) return LB_ERR;
      d->itemHeight = height;
      Changed(hwnd);
      return 0;
    }
    case LB_GETITEMHEIGHT: return d->itemHeight;
    case LB_GETITEMRECT: {
      if (!valid(index)) return LB_ERR;
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (r) {
        RECT c;
        GetClientRect(hwnd, &c);
        SetRect(r, 0, (index - d->top) * d->itemHeight, c.right, (index - d->top + 1) * d->itemHeight);
      }
      return 0;
    }
    case LB_ITEMFROMPOINT: {
      int y = GET_Y_LPARAM(lParam);
      int i = d->top + y / std::max(1, d->itemHeight);
      bool outside = i < 0 || i >= n;
      i = std::clamp(i, 0, std::max(0, n - 1));
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(i), outside ? 1 : 0));
    }
    case LB_SETTABSTOPS: return TRUE;
    case LB_SETHORIZONTALEXTENT:
      d->horizontalExtent = static_cast<int>(static_cast<intptr_t>(wParam));
      Changed(hwnd);
      return 0;
    case LB_GETHORIZONTALEXTENT: return d->horizontalExtent;
    case WM_LBUTTONDOWN:
      if (w->style & LBS_NOSEL) {
        SetFocus(hwnd);
        return 0;
      }
      ButtonDown(hwnd, ItemAt(d, lParam), (wParam & MK_CONTROL) != 0, (wParam & MK_SHIFT) != 0);
      return 0;
    case WM_MOUSEMOVE: {
      // A held button drags the selection of a single-selection list along.
      int i = ItemAt(d, lParam);
      if (d->captured && !IsMulti(w) && valid(i) && i != d->cur) {
        d->cur = d->caret = i;
        ScrollIntoView(hwnd, d, i);
        Changed(hwnd);
      }
      return 0;
    }
    case WM_LBUTTONUP: ButtonUp(hwnd); return 0;
    case WM_CAPTURECHANGED:
      // The mouse taken away while the button is held ends the click.
      if (d->captured) {
        d->captured = false;
        if (!d->items.empty()) NotifySelChange(hwnd);
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      if (w->style & LBS_NOTIFY) NotifyParentCommand(hwnd, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN: {
      int vk = static_cast<int>(wParam);
      if (w->style & LBS_WANTKEYBOARDINPUT) {
        HWND parent = GetParent(hwnd);
        LRESULT r = SendMessage(parent, WM_VKEYTOITEM, MAKEWPARAM(static_cast<WORD>(vk), static_cast<WORD>(d->caret)),
                                reinterpret_cast<LPARAM>(hwnd));
        if (r == -2) return 0;
        w = Find(hwnd);
        if (!w) return 0;
        d = ListState(w);
        if (r >= 0 && r < static_cast<LRESULT>(d->items.size())) d->caret = static_cast<int>(r);
      }
      KeyDefault(hwnd, vk);
      return 0;
    }
    case WM_SETFOCUS:
      if (w->style & LBS_NOTIFY) NotifyParentCommand(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Losing the focus while the button is held ends the click: the list
      // lets the mouse go and reports its selection.
      ButtonUp(hwnd);
      if (Find(hwnd) && (w->style & LBS_NOTIFY)) NotifyParentCommand(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_SIZE: d->visibleRows = VisibleRows(hwnd, d); return 0;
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
