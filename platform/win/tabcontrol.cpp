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

}  // namespace

LRESULT TabControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  TabData* d = TabState(w);
  int n = static_cast<int>(d->items.size());
  int index = static_cast<int>(static_cast<intptr_t>(wParam));
  auto valid = [&](int i) { return i >= 0 && i < n; };
  switch (msg) {
    case TCM_GETITEMCOUNT: return n;
    case TCM_INSERTITEMA: {
      auto* it = reinterpret_cast<const TCITEMA*>(lParam);
      if (!it || index < 0) return -1;
      int at = std::min(index, n);
      TabItem t;
      if ((it->mask & TCIF_TEXT) && it->pszText) t.text = it->pszText;
      if (it->mask & TCIF_PARAM) t.data = it->lParam;
      if (it->mask & TCIF_IMAGE) t.image = it->iImage;
      d->items.insert(d->items.begin() + at, std::move(t));
      if (n == 0) {
        d->cur = 0;
        d->focus = 0;
      } else {
        if (d->cur >= at) ++d->cur;
        if (d->focus >= at) ++d->focus;
      }
      Changed(hwnd);
      return at;
    }
    case TCM_SETITEMA: {
      auto* it = reinterpret_cast<const TCITEMA*>(lParam);
      if (!it || !valid(index)) return FALSE;
      TabItem& t = d->items[static_cast<size_t>(index)];
      if ((it->mask & TCIF_TEXT) && it->pszText) t.text = it->pszText;
      if (it->mask & TCIF_PARAM) t.data = it->lParam;
      if (it->mask & TCIF_IMAGE) t.image = it->iImage;
      Changed(hwnd);
      return TRUE;
    }
    case TCM_GETITEMA: {
      auto* it = reinterpret_cast<TCITEMA*>(lParam);
      if (!it || !valid(index)) return FALSE;
      const TabItem& t = d->items[static_cast<size_t>(index)];
      if ((it->mask & TCIF_TEXT) && it->pszText) CopyOut(t.text, it->pszText, it->cchTextMax);
      if (it->mask & TCIF_PARAM) it->lParam = t.data;
      if (it->mask & TCIF_IMAGE) it->iImage = t.image;
      if (it->mask & TCIF_STATE) it->dwState = 0;
      return TRUE;
    }
    case TCM_DELETEITEM:
      if (!valid(index)) return FALSE;
      d->items.erase(d->items.begin() + index);
      if (d->cur == index)
        d->cur = -1;
      else if (d->cur > index)
        --d->cur;
      if (d->focus >= static_cast<int>(d->items.size())) d->focus = static_cast<int>(d->items.size()) - 1;
      Changed(hwnd);
      return TRUE;
    case TCM_DELETEALLITEMS:
      d->items.clear();
      d->cur = d->focus = -1;
      Changed(hwnd);
      return TRUE;
    case TCM_GETCURSEL: return d->cur;
    case TCM_SETCURSEL: {
      if (!valid(index)) return -1;
      int old = d->cur;
      d->cur = d->focus = index;
      Changed(hwnd);
      return old;
    }
    case TCM_GETCURFOCUS: return d->focus;
    case TCM_SETCURFOCUS:
      if (valid(index)) d->focus = index;
      return 0;
    case TCM_SETMINTABWIDTH: {
      int old = d->minWidth;
      d->minWidth = static_cast<int>(lParam);
      Changed(hwnd);
      return old;
    }
    case TCM_SETITEMSIZE: {
      LRESULT old = static_cast<LRESULT>(MAKELONG(static_cast<WORD>(d->itemWidth), static_cast<WORD>(d->itemHeight)));
      d->itemWidth = LOWORD(static_cast<uintptr_t>(lParam));
      d->itemHeight = HIWORD(static_cast<uintptr_t>(lParam));
      Changed(hwnd);
      return old;
    }
    case TCM_GETITEMRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (!r || !valid(index)) return FALSE;
      *r = TabRect(w, d, index);
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      int strip = TabData::kStripHeight;
      int sign = wParam ? -1 : 1;
      if (Vertical(w))
        r->left += sign * strip;
      else
        r->top += sign * strip;
      r->left += sign * 2;
      r->right -= sign * 2;
      r->bottom -= sign * 2;
      if (!Vertical(w)) r->top += sign * 2;
      return 0;
    }
    case TCM_GETROWCOUNT: return 1;
    case TCM_DESELECTALL: return 0;
    case TCM_SETIMAGELIST:
    case TCM_GETIMAGELIST: return 0;
    case TCM_HITTEST: return -1;
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      for (int i = 0; i < n; ++i) {
        RECT r = TabRect(w, d, i);
        if (PtInRect(&r, p)) {
          SetFocus(hwnd);
          UserSelectTab(hwnd, i);
          break;
        }
      }
      return 0;
    }
    case WM_KEYDOWN: {
      int vk = static_cast<int>(wParam);
      int next = d->cur;
      if (vk == VK_LEFT || vk == VK_UP) next = d->cur - 1;
      if (vk == VK_RIGHT || vk == VK_DOWN) next = d->cur + 1;
      if (next != d->cur && valid(next)) UserSelectTab(hwnd, next);
      return 0;
    }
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
