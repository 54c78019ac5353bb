// Push buttons, check boxes, radio buttons and group boxes.
#include <algorithm>

#include "platform/win/controls_impl.h"
#include "platform/win/resources.h"
#include "platform/win/gdi.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"

namespace plat::win {

// The type is read afresh from the style at each call, so a BM_SETSTYLE takes effect from the next
// message or click.
DWORD ButtonType(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

// The kind is tested first because the low style bits mean something else in other controls, such
// as a static's SS_ type.
bool IsButtonKind(HWND hwnd, DWORD type) { return KindOf(hwnd) == ControlKind::Button && ButtonType(hwnd) == type; }

namespace {

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheck(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

// The other auto radio buttons of the group: siblings from the previous
// WS_GROUP control up to the next one.
void UncheckGroupSiblings(HWND button) {
  HWND parent = GetParent(button);
  Window* p = Find(parent);
  if (!p) return;
  const auto& kids = p->children;
  auto it = std::find(kids.begin(), kids.end(), button);
  if (it == kids.end()) return;
  size_t i = static_cast<size_t>(it - kids.begin());
  // The walk back stops at the button itself if it has WS_GROUP; the walk forward starts one past
  // it, so its own WS_GROUP does not end the group. With children 0 (WS_GROUP), 1, 2 and 3
  // (WS_GROUP) and button 2 clicked, first is 0 and last is 3, so 0 and 1 are unchecked.
  size_t first = i;
  while (first > 0 && !(Find(kids[first])->style & WS_GROUP)) --first;
  size_t last = i + 1;
  while (last < kids.size() && !(Find(kids[last])->style & WS_GROUP)) ++last;
  for (size_t k = first; k < last; ++k) {
    HWND h = kids[k];
    // Sent as a message rather than written to the sibling's data, so that the sibling also
    // redraws and loses its tab stop.
    if (h != button && IsButtonKind(h, BS_AUTORADIOBUTTON)) SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// The check changes before the parent hears BN_CLICKED, so its handler reads the new state with
// BM_GETCHECK. Types without AUTO keep their check here; changing it is up to the parent.
void Click(HWND hwnd) {
  DWORD type = ButtonType(hwnd);
  if (type == BS_AUTOCHECKBOX) {
    WPARAM c = static_cast<WPARAM>(SendMessage(hwnd, BM_GETCHECK, 0, 0));
    SendMessage(hwnd, BM_SETCHECK, c == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (type == BS_AUTO3STATE) {
    WPARAM c = static_cast<WPARAM>(SendMessage(hwnd, BM_GETCHECK, 0, 0));
    // Cycles unchecked (0), checked (1), indeterminate (2) and back to 0.
    SendMessage(hwnd, BM_SETCHECK, (c + 1) % 3, 0);
  } else if (type == BS_AUTORADIOBUTTON) {
    SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
    UncheckGroupSiblings(hwnd);
  }
  NotifyParentCommand(hwnd, BN_CLICKED);
}

}  // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  // The data is made by whichever message comes first. The cast below holds only while nothing
  // else puts another type in w->control.
  if (!w->control) w->control = std::make_unique<ButtonData>();
  auto* d = static_cast<ButtonData*>(w->control.get());
  DWORD type = w->style & BS_TYPEMASK;
  switch (msg) {
    case BM_GETCHECK: return (IsCheck(type) || IsRadio(type)) ? static_cast<LRESULT>(d->check) : 0;
    case BM_SETCHECK:
      if (IsCheck(type) || IsRadio(type)) {
        WPARAM v = wParam;
        // Only the three-state types can hold the indeterminate state; for the others it counts as
        // checked.
        if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) v = BST_CHECKED;
        if (d->check != v) {
          d->check = v;
          InvalidateRect(hwnd, nullptr, false);
        }
        // Outside the comparison above, so the tab stop is set right even when the check stays the
        // same.
        if (IsRadio(type)) {
          // A checked radio button becomes a tab stop, an unchecked one not.
          if (v == BST_CHECKED)
            w->style |= WS_TABSTOP;
          else
            w->style &= ~WS_TABSTOP;
        }
      }
      return 0;
    case BM_GETSTATE:
      // The check takes the low two bits and the flags lie above them: checked with the focus is 1
      // | 8 = 9.
      return static_cast<LRESULT>(d->check | (d->pushed ? BST_PUSHED : 0) | (d->focused ? BST_FOCUS : 0));
    case BM_SETSTATE:
      d->pushed = wParam != 0;
      InvalidateRect(hwnd, nullptr, false);
      return 0;
    case BM_SETSTYLE:
      // Only the low 16 bits, the button's own styles, are replaced; the WS_ bits above them stay.
      w->style = (w->style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFFu);
      if (lParam) InvalidateRect(hwnd, nullptr, true);
      return 0;
    case BM_CLICK:
      if (!IsWindowEnabled(hwnd) || !IsWindowVisible(hwnd)) return 0;
      SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDBLCLK:
      // Returning without setting pushed means the release that follows sends no second
      // BN_CLICKED. Other types take the double click as another press.
      if (type == BS_RADIOBUTTON || type == BS_USERBUTTON || type == BS_OWNERDRAW || (w->style & BS_NOTIFY)) {
        NotifyParentCommand(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      d->pushed = true;
      SetCapture(hwnd);
      SetFocus(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      // The pushed state is taken and cleared first, because Click runs the parent's handler,
      // which may destroy the button; d is not touched after it.
      bool wasPushed = d->pushed;
      d->pushed = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      if (wasPushed) Click(hwnd);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == static_cast<WPARAM>(VK_SPACE)) d->pushed = true;
      return 0;
    case WM_KEYUP:
      // A space pressed while another window had the focus left pushed unset, so its release here
      // does not click.
      if (wParam == static_cast<WPARAM>(VK_SPACE) && d->pushed) {
        d->pushed = false;
        Click(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
      d->focused = true;
      if (w->style & BS_NOTIFY) NotifyParentCommand(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      d->focused = false;
      // Losing the focus cancels a press in progress: the later release finds pushed false.
      d->pushed = false;
      if (w->style & BS_NOTIFY) NotifyParentCommand(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE:
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return DLGC_BUTTON;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  if (!w->control) w->control = std::make_unique<StaticData>();
  auto* d = static_cast<StaticData*>(w->control.get());
  switch (msg) {
    case WM_CREATE: {
      // A picture static of a template names its picture: the bitmap
      // resource of that name, of the creating module or the program.
      const DWORD type = w->style & SS_TYPEMASK;
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      if ((type == SS_BITMAP || type == SS_ICON) && !w->text.empty() && cs)
        d->image = d->loaded = LoadBitmap(cs->hInstance, w->text.c_str());
      return 0;
    }
    case WM_DESTROY:
      // Only the bitmap loaded at WM_CREATE is deleted, even if STM_SETIMAGE has since replaced
      // it; an image set by that message remains the caller's.
      if (d->loaded) DeleteObject(d->loaded);
      d->loaded = nullptr;
      return 0;
    // Without SS_NOTIFY the static is transparent to the mouse, so clicks go to the window beneath
    // it.
    case WM_NCHITTEST: return (w->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      if (w->style & SS_NOTIFY) NotifyParentCommand(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (w->style & SS_NOTIFY) NotifyParentCommand(hwnd, STN_DBLCLK);
      return 0;
    case STM_SETIMAGE: {
      HANDLE old = d->image;
      d->image = reinterpret_cast<HANDLE>(lParam);
      InvalidateRect(hwnd, nullptr, true);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(d->image);
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::win

namespace plat {

using namespace win;

// True means that the press and release were sent, not that a click came of it: a group box
// ignores them. Unlike BM_CLICK, a hidden button is not refused.
bool UserClickButton(HWND button) {
  if (KindOf(button) != ControlKind::Button || !IsWindowEnabled(button)) return false;
  SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessage(button, WM_LBUTTONUP, 0, 0);
  return true;
}

// An auto check box without BS_NOTIFY toggles twice and ends as it began, with two BN_CLICKED;
// with BS_NOTIFY it toggles once and then sends BN_DOUBLECLICKED.
bool UserDoubleClickButton(HWND button) {
  if (KindOf(button) != ControlKind::Button || !IsWindowEnabled(button)) return false;
  SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  SendMessage(button, WM_LBUTTONUP, 0, 0);
  SendMessage(button, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
  SendMessage(button, WM_LBUTTONUP, 0, 0);
  return true;
}

}  // namespace plat
