// DefWindowProc: what a window does with the messages its own procedure
// leaves to the system.
#include "platform/win/window.h"

#include <algorithm>
#include <vector>

#include "platform/win/cursor.h"
#include "platform/win/gdi.h"
#include "platform/win/window_impl.h"
#include "platform/win/window_state.h"

namespace plat {

using namespace win;

// Handlers reached through SendMessage may destroy the window, so w must not be used after such a
// call without a new Find.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = ParamText(lParam);
      ++w->textVersion;
      Notify(hwnd);
      return TRUE;
    case WM_GETTEXT: {
      // wParam counts the nul as well, so 0 has to leave before wParam - 1 would wrap. A
      // 10-character text read with wParam 5 answers 4.
      if (wParam == 0) return 0;
      CopyOut(w->text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
      return static_cast<LRESULT>(std::min(w->text.size(), static_cast<size_t>(wParam - 1)));
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn, but the BeginPaint and EndPaint pair is what marks the window as painted
      // in Win32; without it the paint request would stay pending.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH b = ClassOf(w).background;
      if (!b) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, b);
      return 1;
    }
    case WM_NCHITTEST: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT wr;
      GetWindowRect(hwnd, &wr);
      if (!PtInRect(&wr, p)) return HTNOWHERE;
      ScreenToClient(hwnd, &p);
      RECT c = ClientRectOf(w);
      if (PtInRect(&c, p)) return HTCLIENT;
      RECT in = InsetsOf(w);
      if (p.y < 0 && p.y >= -static_cast<int>(in.top) + (w->menu && !w->parent ? 0 : 0)) {
        // p is in client coordinates by now, so the menu bar takes the kMenuHeight rows just above
        // y 0, and the rest of the top inset is caption.
        if (w->menu && !w->parent && p.y >= -kMenuHeight) return HTMENU;
        return HTCAPTION;
      }
      return HTBORDER;
    }
    case WM_SETCURSOR: {
      // The parent is asked first, and through its own default handling its parent in turn. A TRUE
      // from above means the cursor is already set, and this window's class cursor is left out.
      if (w->parent && SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if (LOWORD(static_cast<uintptr_t>(lParam)) == HTCLIENT) {
        HCURSOR c = ClassOf(Find(hwnd)).cursor;
        if (c) {
          SetCursor(c);
          return TRUE;
        }
        return FALSE;
      }
      SetCursor(LoadCursor(nullptr, IDC_ARROW));
      return TRUE;
    }
    case WM_MOUSEWHEEL:
      // The wheel climbs from parent to parent until a procedure handles it or the top is reached.
      if (w->parent) return SendMessage(w->parent, msg, wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == static_cast<WPARAM>(VK_F4)) {
        // Alt+F4 in a child closes its top-level window: SC_CLOSE becomes WM_CLOSE there, which a
        // procedure can still refuse.
        HWND root = GetAncestor(hwnd, GA_ROOT);
        SendMessage(root, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if (wParam == static_cast<WPARAM>(VK_MENU)) {
        // Alt shows the window's keyboard cues: its "&" letters and the focus.
        SendMessage(hwnd, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL | UISF_HIDEFOCUS), 0);
      }
      return 0;
    // The keyboard cues: a change goes up to the top-level window, which
    // sends its new state down to every window under it. UIS_INITIALIZE
    // shows the cues when the user's last input was a key, else hides them.
    case WM_CHANGEUISTATE: {
      WORD action = LOWORD(static_cast<uintptr_t>(wParam));
      const WORD flags = HIWORD(static_cast<uintptr_t>(wParam));
      if (action < UIS_SET || action > UIS_INITIALIZE || (flags & ~(UISF_HIDEFOCUS | UISF_HIDEACCEL | UISF_ACTIVE)))
        return 0;
      if (w->parent) return SendMessage(w->parent, msg, wParam, lParam);
      // Resolved to set or clear here, because WM_UPDATEUISTATE acts on those two only.
      if (action == UIS_INITIALIZE) action = LastInputWasKeyboard() ? UIS_CLEAR : UIS_SET;
      const WORD next = action == UIS_SET ? static_cast<WORD>(w->uiState | flags) : static_cast<WORD>(w->uiState & ~flags);
      // No change at the top means no broadcast to the windows below.
      if (next == w->uiState) return 0;
      return SendMessage(hwnd, WM_UPDATEUISTATE, MAKEWPARAM(action, flags), 0);
    }
    case WM_UPDATEUISTATE: {
      const WORD action = LOWORD(static_cast<uintptr_t>(wParam));
      const WORD flags = HIWORD(static_cast<uintptr_t>(wParam));
      if (action == UIS_SET)
        w->uiState = static_cast<WORD>(w->uiState | flags);
      else if (action == UIS_CLEAR)
        w->uiState = static_cast<WORD>(w->uiState & ~flags);
      else
        return 0;
      Notify(hwnd);
      // A copy, since a child's procedure may create or destroy siblings during the loop; IsWindow
      // then skips those that are gone.
      const std::vector<HWND> children = w->children;
      for (HWND c : children)
        if (IsWindow(c)) SendMessage(c, WM_UPDATEUISTATE, wParam, lParam);
      return 0;
    }
    case WM_QUERYUISTATE: return w->uiState;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are used by the system itself, so they are masked
      // off before comparing.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    // WM_SIZE and WM_MOVE are sent from here, so a procedure that handles this message without
    // passing it on gets neither from it.
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (wp && !(wp->flags & SWP_NOSIZE)) {
        RECT c = ClientRectOf(w);
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
      }
      // The WM_SIZE handler may have destroyed the window.
      w = Find(hwnd);
      if (w && wp && !(wp->flags & SWP_NOMOVE)) {
        RECT in = InsetsOf(w);
        // WM_MOVE reports the client area's corner, hence the insets added to the window's own
        // corner.
        SendMessage(hwnd, WM_MOVE, 0,
                    MAKELPARAM(static_cast<WORD>(w->rect.left + in.left), static_cast<WORD>(w->rect.top + in.top)));
      }
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        HWND f = GetFocus();
        // A child that already has the focus keeps it when its window is activated.
        if (!f || !IsChild(hwnd, f)) SetFocus(hwnd);
      }
      return 0;
    case WM_SETFONT:
      // The window only remembers the font and does not take ownership; WM_GETFONT hands the same
      // handle back.
      w->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, true);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_SETREDRAW: w->redraw = wParam != 0; return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(GetSysColorBrush(msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX
                                                             ? COLOR_WINDOW
                                                             : COLOR_BTNFACE));
    case WM_NCACTIVATE: return TRUE;
    case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
    default: return 0;
  }
}

}  // namespace plat

namespace plat::win {

bool ShowsMnemonics(HWND hwnd) {
  const Window* w = Find(hwnd);
  return w && !(w->uiState & UISF_HIDEACCEL);
}

}  // namespace plat::win
