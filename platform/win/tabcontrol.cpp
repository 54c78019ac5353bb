// The tab control: tabs with text and item data, one selected; a change by
// the user is reported to the parent (TCN_SELCHANGING, TCN_SELCHANGE), a
// change by the program is not.
#include <algorithm>

#include "platform/win/controls_impl.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"

namespace plat::win {

namespace {

TabData* TabState(Window* w) {
  if (!w->control) w->control = std::make_unique<TabData>();
  return static_cast<TabData*>(w->control.get());
}

bool Vertical(const Window* w) { return (w->style & TCS_VERTICAL) != 0; }

// Tab rectangles: a row along the top, or a column down the left side.
RECT TabRect(const Window* w, const TabData* d, int index) {
  RECT r;
  if (Vertical(w)) {
    int width = d->itemWidth > 0 ? d->itemWidth : TabData::kStripHeight;
    int height = std::max(d->minWidth > 0 ? d->minWidth : 0, d->itemHeight > 0 ? d->itemHeight : 40);
    SetRect(&r, 0, index * height, width, (index + 1) * height);
    return r;
  }
  int x = 0;
  for (int i = 0; i <= index; ++i) {
    const TabItem& t = d->items[static_cast<size_t>(i)];
    int width = d->itemWidth > 0 ? d->itemWidth : static_cast<int>(t.text.size()) * 7 + 12;
    if (d->minWidth > 0) width = std::max(width, d->minWidth);
    if (i == index) SetRect(&r, x, 0, x + width, TabData::kStripHeight);
    x += width;
  }
  return r;
}


// ---- The messages, one handler each ----

using TabMessage = ItemsMessage<TabData>;

// At the index or the end; the first tab becomes the selection and the
// focus, later ones keep them on their tabs.
LRESULT OnInsertItem(const TabMessage& m) {
  TabData* d = m.d;
  auto* it = reinterpret_cast<const TCITEMA*>(m.lParam);
  if (!it || m.index < 0) return -1;
  int at = std::min(m.index, m.n);
  TabItem t;
  if ((it->mask & TCIF_TEXT) && it->pszText) t.text = it->pszText;
  if (it->mask & TCIF_PARAM) t.data = it->lParam;
  if (it->mask & TCIF_IMAGE) t.image = it->iImage;
  d->items.insert(d->items.begin() + at, std::move(t));
  if (m.n == 0) {
    d->cur = 0;
    d->focus = 0;
  } else {
    if (d->cur >= at) ++d->cur;
    if (d->focus >= at) ++d->focus;
  }
  Changed(m.hwnd);
  return at;
}

LRESULT OnSetItem(const TabMessage& m) {
  auto* it = reinterpret_cast<const TCITEMA*>(m.lParam);
  if (!it || !m.Valid(m.index)) return FALSE;
  TabItem& t = m.d->items[static_cast<size_t>(m.index)];
  if ((it->mask & TCIF_TEXT) && it->pszText) t.text = it->pszText;
  if (it->mask & TCIF_PARAM) t.data = it->lParam;
  if (it->mask & TCIF_IMAGE) t.image = it->iImage;
  Changed(m.hwnd);
  return TRUE;
}

LRESULT OnGetItem(const TabMessage& m) {
  auto* it = reinterpret_cast<TCITEMA*>(m.lParam);
  if (!it || !m.Valid(m.index)) return FALSE;
  const TabItem& t = m.d->items[static_cast<size_t>(m.index)];
  if ((it->mask & TCIF_TEXT) && it->pszText) CopyOut(t.text, it->pszText, it->cchTextMax);
  if (it->mask & TCIF_PARAM) it->lParam = t.data;
  if (it->mask & TCIF_IMAGE) it->iImage = t.image;
  if (it->mask & TCIF_STATE) it->dwState = 0;
  return TRUE;
}

// The selection stays on its tab (none when that one goes); the focus moves
// onto the last tab when its own went past the end.
LRESULT OnDeleteItem(const TabMessage& m) {
  TabData* d = m.d;
  if (!m.Valid(m.index)) return FALSE;
  d->items.erase(d->items.begin() + m.index);
  if (d->cur == m.index)
    d->cur = -1;
  else if (d->cur > m.index)
    --d->cur;
  if (d->focus >= static_cast<int>(d->items.size())) d->focus = static_cast<int>(d->items.size()) - 1;
  Changed(m.hwnd);
  return TRUE;
}

LRESULT OnDeleteAllItems(const TabMessage& m) {
  m.d->items.clear();
  m.d->cur = m.d->focus = -1;
  Changed(m.hwnd);
  return TRUE;
}

// The tab selected before, or -1 for no such tab.
LRESULT OnSetCurSel(const TabMessage& m) {
  if (!m.Valid(m.index)) return -1;
  int old = m.d->cur;
  m.d->cur = m.d->focus = m.index;
  Changed(m.hwnd);
  return old;
}

LRESULT OnSetCurFocus(const TabMessage& m) {
  if (m.Valid(m.index)) m.d->focus = m.index;
  return 0;
}

// The width before.
LRESULT OnSetMinTabWidth(const TabMessage& m) {
  int old = m.d->minWidth;
  m.d->minWidth = static_cast<int>(m.lParam);
  Changed(m.hwnd);
  return old;
}

// The size before, width and height in the result's words.
LRESULT OnSetItemSize(const TabMessage& m) {
  TabData* d = m.d;
  LRESULT old = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(d->itemWidth), static_cast<WORD>(d->itemHeight)));
  d->itemWidth = LOWORD(static_cast<uintptr_t>(m.lParam));
  d->itemHeight = HIWORD(static_cast<uintptr_t>(m.lParam));
  Changed(m.hwnd);
  return old;
}

LRESULT OnGetItemRect(const TabMessage& m) {
  RECT* r = reinterpret_cast<RECT*>(m.lParam);
  if (!r || !m.Valid(m.index)) return FALSE;
  *r = TabRect(m.w, m.d, m.index);
  return TRUE;
}

// wParam 0: the window's rectangle becomes the page's (the strip and a
// border taken off); otherwise the page's becomes the window's.
LRESULT OnAdjustRect(const TabMessage& m) {
  RECT* r = reinterpret_cast<RECT*>(m.lParam);
  if (!r) return 0;
  int strip = TabData::kStripHeight;
  int sign = m.wParam ? -1 : 1;
  if (Vertical(m.w))
    r->left += sign * strip;
  else
    r->top += sign * strip;
  r->left += sign * 2;
  r->right -= sign * 2;
  r->bottom -= sign * 2;
  if (!Vertical(m.w)) r->top += sign * 2;
  return 0;
}

// A click on a tab selects it as the user does.
LRESULT OnLButtonDown(const TabMessage& m) {
  POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  for (int i = 0; i < m.n; ++i) {
    RECT r = TabRect(m.w, m.d, i);
    if (PtInRect(&r, p)) {
      SetFocus(m.hwnd);
      UserSelectTab(m.hwnd, i);
      break;
    }
  }
  return 0;
}

// The arrows select the tab before or after.
LRESULT OnKeyDown(const TabMessage& m) {
  int vk = static_cast<int>(m.wParam);
  int next = m.d->cur;
  if (vk == VK_LEFT || vk == VK_UP) next = m.d->cur - 1;
  if (vk == VK_RIGHT || vk == VK_DOWN) next = m.d->cur + 1;
  if (next != m.d->cur && m.Valid(next)) UserSelectTab(m.hwnd, next);
  return 0;
}

}  // namespace

LRESULT TabControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  TabData* d = TabState(w);
  const TabMessage m = MakeItemsMessage(hwnd, w, d, msg, wParam, lParam);
  switch (msg) {
    // The tabs.
    case TCM_GETITEMCOUNT: return m.n;
    case TCM_INSERTITEMA: return OnInsertItem(m);
    case TCM_SETITEMA: return OnSetItem(m);
    case TCM_GETITEMA: return OnGetItem(m);
    case TCM_DELETEITEM: return OnDeleteItem(m);
    case TCM_DELETEALLITEMS: return OnDeleteAllItems(m);
    // The selection and the focus.
    case TCM_GETCURSEL: return d->cur;
    case TCM_SETCURSEL: return OnSetCurSel(m);
    case TCM_GETCURFOCUS: return d->focus;
    case TCM_SETCURFOCUS: return OnSetCurFocus(m);
    case TCM_DESELECTALL: return 0;
    // The layout.
    case TCM_SETMINTABWIDTH: return OnSetMinTabWidth(m);
    case TCM_SETITEMSIZE: return OnSetItemSize(m);
    case TCM_GETITEMRECT: return OnGetItemRect(m);
    case TCM_ADJUSTRECT: return OnAdjustRect(m);
    case TCM_GETROWCOUNT: return 1;
    case TCM_SETIMAGELIST:
    case TCM_GETIMAGELIST: return 0;
    case TCM_HITTEST: return -1;
    // The mouse and the keyboard.
    case WM_LBUTTONDOWN: return OnLButtonDown(m);
    case WM_KEYDOWN: return OnKeyDown(m);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::win

namespace plat {

using namespace win;

bool UserSelectTab(HWND tab, int index) {
  Window* w = Find(tab);
  if (!w || ClassOf(w).kind != ControlKind::Tab || !IsWindowEnabled(tab)) return false;
  TabData* d = TabState(w);
  if (index < 0 || index >= static_cast<int>(d->items.size())) return false;
  if (index == d->cur) return true;
  if (NotifyParent(tab, TCN_SELCHANGING, nullptr)) return false;
  if (!(w = Find(tab))) return false;
  d = TabState(w);
  if (index >= static_cast<int>(d->items.size())) return false;
  d->cur = d->focus = index;
  Changed(tab);
  NotifyParent(tab, TCN_SELCHANGE, nullptr);
  return true;
}

}  // namespace plat
