// The toolbar control and the registration of every control class.
#include "platform/win/toolbar.h"

#include <algorithm>

#include "platform/win/controls_impl.h"
#include "platform/win/dialog.h"
#include "platform/win/resources.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"

namespace plat::win {

// Finds a button by its command with a linear search, so the first match wins when two buttons
// share a command. Separators are passed over even if their command matches. The result is -1 when
// nothing matches, and callers must test for that before using it as an index.
int ToolbarData::IndexOf(int command) const {
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].command == command && !(buttons[i].style & TBSTYLE_SEP)) return static_cast<int>(i);
  return -1;
}

namespace {

// Creates the toolbar's data on first use, so messages can arrive in any order after the window
// exists. The cast is unconditional: a caller holding an arbitrary window must first check that it
// is a toolbar, as UserClickToolbarButton does.
ToolbarData* ToolbarState(Window* w) {
  if (!w->control) w->control = std::make_unique<ToolbarData>();
  return static_cast<ToolbarData*>(w->control.get());
}

ToolbarButton FromStruct(const TBBUTTON& b) {
  ToolbarButton t;
  t.bitmap = b.iBitmap;
  t.command = b.idCommand;
  t.state = b.fsState;
  t.style = b.fsStyle;
  t.data = b.dwData;
  // iString may hold a small number instead of a pointer. Such a value, 5 for example, passes
  // IS_INTRESOURCE and leaves the text empty, because reading it as a string would touch an
  // invalid address.
  if (b.iString && !IS_INTRESOURCE(reinterpret_cast<LPCSTR>(b.iString))) t.text = reinterpret_cast<LPCSTR>(b.iString);
  return t;
}

// Adds up the widths of the buttons from the left until it reaches the index. With buttonWidth 24
// and the row button, separator, button, index 2 starts at 24 + 8 = 32 and ends at 56. The index
// must be within the buttons, since r is filled only when the loop reaches it.
RECT ButtonRect(const ToolbarData* d, int index) {
  int x = 0;
  RECT r;
  for (int i = 0; i <= index; ++i) {
    const ToolbarButton& b = d->buttons[static_cast<size_t>(i)];
    // The hidden test comes first, so a hidden separator takes no room either and the buttons
    // after it move left.
    int width = (b.state & TBSTATE_HIDDEN) ? 0 : ((b.style & TBSTYLE_SEP) ? 8 : d->buttonWidth);
    if (i == index) SetRect(&r, x, 2, x + width, 2 + d->buttonHeight);
    x += width;
  }
  return r;
}

// Stretches the toolbar across its parent's client area. The height is the button height plus 6:
// buttons begin 2 pixels down, which leaves 4 below them. Nothing happens for a toolbar without a
// parent or with CCS_NORESIZE.
void AutoSize(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || !w->parent) return;
  if (w->style & CCS_NORESIZE) return;
  RECT pc;
  GetClientRect(w->parent, &pc);
  ToolbarData* d = ToolbarState(w);
  int height = d->buttonHeight + 6;
  // CCS_BOTTOM is both low bits together, so the two are compared as a value; testing for any set
  // bit would also match CCS_TOP. In a client area 400 high with buttons of 22, the height is 28
  // and a bottom toolbar starts at 372.
  int y = ((w->style & 3) == CCS_BOTTOM) ? pc.bottom - height : 0;
  SetWindowPos(hwnd, nullptr, 0, y, pc.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The buttons of a check group are adjacent group buttons: checking one
// takes the check from the others.
void UncheckGroupAround(ToolbarData* d, int i) {
  // The group is found by widening from i in both directions while the neighbour has both the
  // check and the group bit. In a row of two group buttons, a separator and another group button,
  // i = 1 gives the range 0 to 1, and the button past the separator keeps its check.
  int lo = i, hi = i;
  while (lo > 0 && (d->buttons[static_cast<size_t>(lo - 1)].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP) --lo;
  while (hi + 1 < static_cast<int>(d->buttons.size()) &&
         (d->buttons[static_cast<size_t>(hi + 1)].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP)
    ++hi;
  // Button i is in the range and loses its check as well, so a caller that wants it checked must
  // set the bit afterwards.
  for (int k = lo; k <= hi; ++k) d->buttons[static_cast<size_t>(k)].state &= static_cast<BYTE>(~TBSTATE_CHECKED);
}

// Has three answers: TRUE, FALSE, and -1 for a command that no button has. A caller that tests
// only for non-zero would take an unknown command for a set bit.
LRESULT StateOf(const ToolbarData* d, int command, BYTE bit) {
  int i = d->IndexOf(command);
  if (i < 0) return -1;
  return (d->buttons[static_cast<size_t>(i)].state & bit) ? TRUE : FALSE;
}

// Sets or clears one state bit and leaves the others alone. The result says whether the button
// exists, not whether anything changed.
LRESULT SetBit(HWND hwnd, ToolbarData* d, int command, BYTE bit, bool on) {
  int i = d->IndexOf(command);
  if (i < 0) return FALSE;
  BYTE& s = d->buttons[static_cast<size_t>(i)].state;
  BYTE before = s;
  if (on)
    s = static_cast<BYTE>(s | bit);
  else
    s = static_cast<BYTE>(s & ~bit);
  // Changed is called only when the byte really differs, so repeating the same request costs
  // nothing.
  if (s != before) Changed(hwnd);
  return TRUE;
}

}  // namespace

// Handles the toolbar's messages on the shared ToolbarData. wParam is decoded once into command,
// but its meaning depends on the message: the state messages and TB_GETRECT read it as a command,
// while TB_INSERTBUTTONA, TB_DELETEBUTTON, TB_GETBUTTON and TB_GETITEMRECT read it as a position
// in the row.
LRESULT ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  ToolbarData* d = ToolbarState(w);
  int command = static_cast<int>(static_cast<intptr_t>(wParam));
  // Only the low word carries the flag; whatever is in the high word is ignored.
  bool on = LOWORD(static_cast<uintptr_t>(lParam)) != 0;
  switch (msg) {
    case TB_ENABLEBUTTON: return SetBit(hwnd, d, command, TBSTATE_ENABLED, on);
    case TB_CHECKBUTTON: {
      const int i = d->IndexOf(command);
      // The group is cleared before SetBit because the clearing includes button i; in the other
      // order the new check would be lost. Taking a check away leaves the rest of the group as it
      // is.
      if (on && i >= 0 && (d->buttons[static_cast<size_t>(i)].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP)
        UncheckGroupAround(d, i);
      return SetBit(hwnd, d, command, TBSTATE_CHECKED, on);
    }
    case TB_PRESSBUTTON: return SetBit(hwnd, d, command, TBSTATE_PRESSED, on);
    case TB_HIDEBUTTON: return SetBit(hwnd, d, command, TBSTATE_HIDDEN, on);
    case TB_INDETERMINATE: return SetBit(hwnd, d, command, TBSTATE_INDETERMINATE, on);
    case TB_ISBUTTONENABLED: return StateOf(d, command, TBSTATE_ENABLED);
    case TB_ISBUTTONCHECKED: return StateOf(d, command, TBSTATE_CHECKED);
    case TB_ISBUTTONPRESSED: return StateOf(d, command, TBSTATE_PRESSED);
    case TB_ISBUTTONHIDDEN: return StateOf(d, command, TBSTATE_HIDDEN);
    case TB_SETSTATE: {
      int i = d->IndexOf(command);
      if (i < 0) return FALSE;
      // Replaces the whole state byte, unlike SetBit. A caller must pass every bit it wants to
      // keep, TBSTATE_ENABLED included, or the button stops accepting clicks.
      d->buttons[static_cast<size_t>(i)].state = static_cast<BYTE>(LOWORD(static_cast<uintptr_t>(lParam)));
      Changed(hwnd);
      return TRUE;
    }
    case TB_GETSTATE: {
      int i = d->IndexOf(command);
      return i < 0 ? -1 : d->buttons[static_cast<size_t>(i)].state;
    }
    case TB_ADDBUTTONSA:
    case TB_INSERTBUTTONA: {
      auto* b = reinterpret_cast<const TBBUTTON*>(lParam);
      if (!b) return FALSE;
      if (msg == TB_ADDBUTTONSA) {
        // Here wParam is a count and lParam points to that many structures, which are appended in
        // order.
        for (WPARAM i = 0; i < wParam; ++i) d->buttons.push_back(FromStruct(b[i]));
      } else {
        // The position is clamped to the row: with 3 buttons, -1 inserts at 0 and 10 appends at 3.
        size_t at = std::min<size_t>(static_cast<size_t>(std::max(0, command)), d->buttons.size());
        d->buttons.insert(d->buttons.begin() + static_cast<long>(at), FromStruct(*b));
      }
      Changed(hwnd);
      return TRUE;
    }
    case TB_DELETEBUTTON:
      if (command < 0 || command >= static_cast<int>(d->buttons.size())) return FALSE;
      // The buttons after this one move down by one position, so positions a caller has kept go
      // stale while commands still find their buttons.
      d->buttons.erase(d->buttons.begin() + command);
      Changed(hwnd);
      return TRUE;
    case TB_BUTTONCOUNT: return static_cast<LRESULT>(d->buttons.size());
    case TB_COMMANDTOINDEX: return d->IndexOf(command);
    case TB_GETBUTTON: {
      auto* b = reinterpret_cast<TBBUTTON*>(lParam);
      if (!b || command < 0 || command >= static_cast<int>(d->buttons.size())) return FALSE;
      const ToolbarButton& t = d->buttons[static_cast<size_t>(command)];
      b->iBitmap = t.bitmap;
      b->idCommand = t.command;
      b->fsState = t.state;
      b->fsStyle = t.style;
      b->dwData = t.data;
      // The text is not handed back through this structure; the field is zeroed so that the caller
      // does not read a leftover value as a pointer.
      b->iString = 0;
      return TRUE;
    }
    case TB_BUTTONSTRUCTSIZE: d->structSize = static_cast<int>(wParam); return 0;
    case TB_SETBUTTONSIZE:
      // The low word is the width and the high word the height. The floor of 1 keeps a zero from
      // giving shown buttons an empty rectangle that no click could hit.
      d->buttonWidth = std::max(1, static_cast<int>(LOWORD(static_cast<uintptr_t>(lParam))));
      d->buttonHeight = std::max(1, static_cast<int>(HIWORD(static_cast<uintptr_t>(lParam))));
      return TRUE;
    case TB_SETBITMAPSIZE:
      d->bitmapWidth = std::max(1, static_cast<int>(LOWORD(static_cast<uintptr_t>(lParam))));
      d->bitmapHeight = std::max(1, static_cast<int>(HIWORD(static_cast<uintptr_t>(lParam))));
      return TRUE;
    case TB_ADDBITMAP: return 0;
    case TB_AUTOSIZE: AutoSize(hwnd); return 0;
    case TB_GETITEMRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (!r || command < 0 || command >= static_cast<int>(d->buttons.size())) return FALSE;
      *r = ButtonRect(d, command);
      return TRUE;
    }
    // Differs from TB_GETITEMRECT in that wParam is a command, which has to be turned into a
    // position first.
    case TB_GETRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      int i = d->IndexOf(command);
      if (!r || i < 0) return FALSE;
      *r = ButtonRect(d, i);
      return TRUE;
    }
    case WM_LBUTTONUP: {
      // The signed macros keep a negative coordinate negative, so a release left of or above the
      // toolbar hits no button.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      for (int i = 0; i < static_cast<int>(d->buttons.size()); ++i) {
        RECT r = ButtonRect(d, i);
        // A hidden button has zero width, and PtInRect excludes the right edge, so it can't be
        // hit.
        if (PtInRect(&r, p)) {
          UserClickToolbarButton(hwnd, d->buttons[static_cast<size_t>(i)].command);
          // The loop must end here: the click sends WM_COMMAND to the parent, whose handler may
          // change the buttons or destroy the toolbar, so d is not touched again.
          break;
        }
      }
      return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Ties each control's class name to its procedure and its kind. It must run before a control is
// created by class name, CreateToolbarEx included, and the kind given here is what the User
// functions compare before they cast a window's data.
void RegisterControlClasses() {
  RegisterSystemClass(WC_BUTTONA, ButtonProc, CS_DBLCLKS, ControlKind::Button);
  RegisterSystemClass(WC_STATICA, StaticProc, CS_DBLCLKS, ControlKind::Static);
  RegisterSystemClass(WC_EDITA, EditProc, CS_DBLCLKS, ControlKind::Edit);
  RegisterSystemClass(WC_COMBOBOXA, ComboBoxProc, CS_DBLCLKS, ControlKind::ComboBox);
  RegisterSystemClass(WC_LISTBOXA, ListBoxProc, CS_DBLCLKS, ControlKind::ListBox);
  RegisterSystemClass(WC_SCROLLBARA, ScrollBarProc, CS_DBLCLKS, ControlKind::ScrollBar);
  RegisterSystemClass(WC_TABCONTROLA, TabControlProc, CS_DBLCLKS, ControlKind::Tab);
  RegisterSystemClass(WC_TREEVIEWA, TreeViewProc, CS_DBLCLKS, ControlKind::Tree);
  RegisterSystemClass(TRACKBAR_CLASSA, TrackbarProc, CS_DBLCLKS, ControlKind::Trackbar);
  RegisterSystemClass(UPDOWN_CLASSA, UpDownProc, CS_DBLCLKS, ControlKind::UpDown);
  RegisterSystemClass(TOOLBARCLASSNAMEA, ToolbarProc, CS_DBLCLKS, ControlKind::Toolbar);
}

}  // namespace plat::win

namespace plat {

using namespace win;

// Has nothing to do, because RegisterControlClasses registers the control classes.
void InitCommonControls() {}

HWND CreateToolbarEx(HWND parent, DWORD style, UINT id, int /*bitmapCount*/, HINSTANCE bitmapInstance,
                     UINT_PTR bitmapId, const TBBUTTON* buttons, int buttonCount, int buttonWidth, int buttonHeight,
                     int bitmapWidth, int bitmapHeight, UINT structSize) {
  // The position and the 100 by 30 size are provisional; the TB_AUTOSIZE at the end replaces them
  // unless the style has CCS_NORESIZE.
  HWND tb = CreateWindowEx(0, TOOLBARCLASSNAMEA, "", style | WS_CHILD, 0, 0, 100, 30, parent,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), bitmapInstance, nullptr);
  if (!tb) return nullptr;
  SendMessage(tb, TB_BUTTONSTRUCTSIZE, structSize, 0);
  // A size is sent only when both numbers are positive; otherwise the toolbar keeps the sizes it
  // already has.
  if (bitmapWidth > 0 && bitmapHeight > 0)
    SendMessage(tb, TB_SETBITMAPSIZE, 0,
                MAKELPARAM(static_cast<WORD>(bitmapWidth), static_cast<WORD>(bitmapHeight)));
  if (buttonWidth > 0 && buttonHeight > 0)
    SendMessage(tb, TB_SETBUTTONSIZE, 0,
                MAKELPARAM(static_cast<WORD>(buttonWidth), static_cast<WORD>(buttonHeight)));
  if (Window* w = Find(tb)) ToolbarState(w)->bitmap = LoadBitmap(bitmapInstance, MAKEINTRESOURCE(static_cast<int>(bitmapId)));
  if (buttons && buttonCount > 0)
    SendMessage(tb, TB_ADDBUTTONSA, static_cast<WPARAM>(buttonCount), reinterpret_cast<LPARAM>(buttons));
  // Comes last because the toolbar's height is worked out from the button height set above.
  SendMessage(tb, TB_AUTOSIZE, 0, 0);
  return tb;
}

// Performs a click as a user would: it applies the check rules, then tells the parent. False means
// that no click took place, because the window is not an enabled toolbar or the button is unknown,
// disabled or hidden.
bool UserClickToolbarButton(HWND toolbar, int command) {
  Window* w = Find(toolbar);
  if (!w || ClassOf(w).kind != ControlKind::Toolbar || !IsWindowEnabled(toolbar)) return false;
  ToolbarData* d = ToolbarState(w);
  int i = d->IndexOf(command);
  if (i < 0) return false;
  ToolbarButton& b = d->buttons[static_cast<size_t>(i)];
  if (!(b.state & TBSTATE_ENABLED) || (b.state & TBSTATE_HIDDEN)) return false;
  // A plain check button flips on each click. In a group, clicking an unchecked button moves the
  // check to it, while clicking the checked one matches neither branch, so the group keeps its
  // check. The parent gets WM_COMMAND in each of these cases.
  if (b.style & TBSTYLE_CHECK) {
    if ((b.style & TBSTYLE_GROUP) && !(b.state & TBSTATE_CHECKED)) {
      UncheckGroupAround(d, i);
      b.state |= TBSTATE_CHECKED;
    } else if (!(b.style & TBSTYLE_GROUP)) {
      b.state ^= TBSTATE_CHECKED;
    }
  }
  // The new state is in place before the parent hears of the click, so a handler that asks
  // TB_ISBUTTONCHECKED sees the result. After the message neither d nor b is used, since the
  // handler may have altered the toolbar.
  Changed(toolbar);
  HWND parent = GetParent(toolbar);
  if (parent)
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), BN_CLICKED),
                reinterpret_cast<LPARAM>(toolbar));
  return true;
}

// Asks the parent for the text with TTN_NEEDTEXTA, passing the command as the id. The parent can
// answer with a string resource, a pointer or the structure's own buffer, tried in that order.
// Without a window or a parent the result is empty.
std::string ToolbarTooltip(HWND toolbar, int command) {
  Window* w = Find(toolbar);
  if (!w || !w->parent) return std::string();
  NMTTDISPINFOA di;
  di.hdr.hwndFrom = toolbar;
  di.hdr.idFrom = static_cast<UINT_PTR>(command);
  di.hdr.code = TTN_NEEDTEXTA;
  SendMessage(w->parent, WM_NOTIFY, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&di));
  // The resource case must be tested before the pointer is read: a small value is a string id in
  // di.hinst, not an address.
  if (di.lpszText && IS_INTRESOURCE(di.lpszText)) {
    char buf[1024];
    int n = LoadString(di.hinst, static_cast<UINT>(reinterpret_cast<uintptr_t>(di.lpszText)), buf, sizeof(buf));
    // The length is held at 0 or above, so a failed load gives an empty string.
    return std::string(buf, static_cast<size_t>(std::max(0, n)));
  }
  if (di.lpszText) return di.lpszText;
  return di.szText;
}

}  // namespace plat
