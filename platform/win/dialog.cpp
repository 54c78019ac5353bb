/*
 * Builds dialogs from templates, runs modal ones and turns keys into dialog actions. Creation
 * makes the frame and its controls, sends WM_INITDIALOG and then settles the first focus; a modal
 * call goes on with its own message loop until EndDialog sets the ended flag. DefDlgProc offers
 * each message to the dialog procedure and falls back to the default handling when that returns 0.
 * IsDialogMessage moves the focus and presses buttons according to each control's WM_GETDLGCODE
 * answer. These paths share DialogData, which must be fetched again after any message that could
 * have destroyed the dialog.
 */
#include "platform/win/dialog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/base/codepage.h"
#include "platform/base/hooks.h"
#include "platform/win/backend.h"
#include "platform/win/controls_impl.h"
#include "platform/win/gdi.h"
#include "platform/win/resources.h"
#include "platform/win/window.h"

namespace plat::win {

namespace {

// Owned by the dialog's window and gone with it. DataOf creates it on first use.
struct DialogData : ControlData {
  INT_PTR result = 0;
  bool ended = false;
  bool modal = false;
  HWND savedFocus = nullptr;
  // The dialog manager chose the first focus (WM_INITDIALOG returned TRUE)
  // of a dialog that had no focus to take yet: it takes it when shown.
  bool initialFocusDue = false;
  // The control id of the default button; 0 means the dialog has none, and DefaultButtonId then
  // falls back to IDOK.
  int defId = 0;
  // Pixels for 4 horizontal and 8 vertical dialog units: at 6 by 13, a width of 50 units is 75
  // pixels.
  int baseX = 6;
  int baseY = 13;
  HFONT font = nullptr;
};

// The kind check comes before the cast because other window kinds keep other data types in the
// same control pointer. Null for a stale handle or a window that is no dialog.
DialogData* DataOf(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || ClassOf(w).kind != ControlKind::Dialog) return nullptr;
  if (!w->control) w->control = std::make_unique<DialogData>();
  return static_cast<DialogData*>(w->control.get());
}

// Whether a dialog code (WM_GETDLGCODE's answer) is a push button's in the
// dialog manager's sense: a default or a plain push button.
bool IsPushButtonCode(LRESULT code) { return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0; }
bool IsPushButton(HWND h) { return IsPushButtonCode(SendMessage(h, WM_GETDLGCODE, 0, 0)); }

// Gives the dialog's push buttons their styles: the push button with the
// focus is the default push button; with the focus on any other control,
// the button of the dialog's default id is. Every other push button is a
// plain one. A procedure that reads a button's style or dialog code sees
// the button Enter presses.
void StyleDefaultButton(HWND dlg, const DialogData* d) {
  Window* w = Find(dlg);
  if (!w || !d) return;
  HWND focus = GetFocus();
  HWND chosen = focus && GetParent(focus) == dlg && IsPushButton(focus) ? focus : nullptr;
  if (!chosen && d->defId) {
    HWND def = GetDlgItem(dlg, d->defId);
    if (def && IsPushButton(def)) chosen = def;
  }
  // Copied because the messages sent in the loop run control procedures that may change the list
  // of children.
  const std::vector<HWND> kids = w->children;
  for (HWND k : kids) {
    if (!IsWindow(k)) continue;
    const LRESULT code = SendMessage(k, WM_GETDLGCODE, 0, 0);
    if (!IsPushButtonCode(code)) continue;
    const bool isDefault = (code & DLGC_DEFPUSHBUTTON) != 0;
    // Buttons that already have the right style get no message, which spares them a needless
    // redraw.
    if (isDefault == (k == chosen)) continue;
    // Keeps the button's other low-word styles and replaces only its type bits.
    const DWORD style = static_cast<DWORD>(GetWindowLongPtr(k, GWL_STYLE)) & 0xFFFFu & ~BS_TYPEMASK;
    SendMessage(k, BM_SETSTYLE, style | (k == chosen ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), TRUE);
  }
}

// A control's own style decides, so that a dialog not yet shown has tab stops.
bool IsTabStop(HWND h) {
  return (GetWindowLongPtr(h, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED | WS_TABSTOP)) == (WS_VISIBLE | WS_TABSTOP);
}

HWND FirstTabStop(HWND dlg) {
  Window* w = Find(dlg);
  if (!w) return nullptr;
  for (HWND k : w->children)
    if (IsTabStop(k)) return k;
  return nullptr;
}

// Where the dialog's focus goes back to: the control it last had, while that
// control is still a visible, enabled child; else the first tab stop.
HWND FocusTarget(HWND dlg, const DialogData* d) {
  HWND saved = d->savedFocus;
  if (saved && IsChild(dlg, saved) && IsWindowVisible(saved) && IsWindowEnabled(saved)) return saved;
  return FirstTabStop(dlg);
}

void FocusControl(HWND dlg, HWND control) {
  if (!control) return;
  SetFocus(control);
  // Moving into an edit by the keyboard selects its text.
  if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, -1);
  if (DialogData* d = DataOf(dlg)) d->savedFocus = control;
}

// The control that had the keyboard focus is the one activation gives it back to.
void SaveFocus(HWND dlg) {
  DialogData* d = DataOf(dlg);
  HWND f = GetFocus();
  // A focus outside the dialog leaves the remembered control as it was.
  if (d && f && IsChild(dlg, f)) d->savedFocus = f;
}

// A control's mnemonic: labels, group boxes and buttons have one; the text
// of an edit, a list or a combo box is what it holds.
unsigned char MnemonicOf(HWND h, LRESULT code) {
  // 0 can never match, because PressMnemonic only looks for letters above a space.
  if (!(code & (DLGC_STATIC | DLGC_BUTTON))) return 0;
  Window* w = Find(h);
  if (!w || ((code & DLGC_STATIC) && KindOf(h) == ControlKind::Static && (w->style & SS_NOPREFIX))) return 0;
  return MnemonicLetter(w->text);
}

// The user typed a control's mnemonic: the first visible, enabled control
// after the focused one (round to the first) whose "&" letter it is. A
// label's (or a group box's) gives the focus to the next control in tab
// order; a push button's presses it; a check box's or a radio button's
// moves the focus there and clicks it. False when no control has it.
bool PressMnemonic(HWND dialog, unsigned char ch) {
  // Raised to a capital with the same code page function as MnemonicLetter, so that Cyrillic
  // letters match in either case too.
  const unsigned char letter = Cp1251ToUpper(ch);
  Window* w = Find(dialog);
  if (!w || letter <= ' ') return false;
  const std::vector<HWND> kids = w->children;
  const auto focused = std::find(kids.begin(), kids.end(), GetFocus());
  // With no child focused the search starts at the last one, so that its first step lands on index
  // 0. With child 2 of 5 focused the order is 3, 4, 0, 1, 2, the focused one last.
  const size_t start = focused == kids.end() ? kids.size() - 1 : static_cast<size_t>(focused - kids.begin());
  for (size_t k = 1; k <= kids.size(); ++k) {
    HWND c = kids[(start + k) % kids.size()];
    if (!IsWindow(c) || !IsWindowVisible(c) || !IsWindowEnabled(c)) continue;
    const LRESULT code = SendMessage(c, WM_GETDLGCODE, 0, 0);
    if (MnemonicOf(c, code) != letter) continue;
    if (code & DLGC_STATIC) {
      HWND next = GetNextDlgTabItem(dialog, c, false);
      // A label with no tab stop to lead to does not use up the letter; the search goes on to
      // another control with the same one.
      if (!next || next == c) continue;
      FocusControl(dialog, next);
    } else if (IsPushButtonCode(code)) {
      SendMessage(c, BM_CLICK, 0, 0);
    } else {
      FocusControl(dialog, c);
      SendMessage(c, BM_CLICK, 0, 0);
    }
    return true;
  }
  return false;
}

// For these messages the dialog procedure's own return value is the answer. For others a nonzero
// return only means "handled", and the answer is in DWLP_MSGRESULT.
bool PassesThrough(UINT msg) {
  switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_INITDIALOG: return true;
    default: return false;
  }
}

LRESULT DefaultDialogHandling(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  DialogData* d = DataOf(hwnd);
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_CLOSE: {
      // Closing acts as the Cancel button: a disabled one blocks it, and without such a button the
      // command is still posted, with a null handle. The dialog itself is not destroyed here.
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) return 0;
      PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_ACTIVATE:
      if (!d) return 0;
      if (LOWORD(wParam) == WA_INACTIVE) {
        SaveFocus(hwnd);
      } else {
        HWND target = FocusTarget(hwnd, d);
        if (target)
          SetFocus(target);
        else
          SetFocus(hwnd);
      }
      return 0;
    case WM_SETFOCUS: {
      if (!d) return 0;
      if (HWND target = FocusTarget(hwnd, d)) SetFocus(target);
      return 0;
    }
    case WM_NEXTDLGCTL: {
      HWND target;
      // A nonzero lParam makes wParam the control to focus; otherwise a nonzero wParam asks for
      // the previous tab stop and 0 for the next.
      if (lParam)
        target = reinterpret_cast<HWND>(wParam);
      else
        target = GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
      FocusControl(hwnd, target);
      return 0;
    }
    case DM_GETDEFID:
      // DC_HASDEFID in the high word tells a real id from the plain 0 that means "none".
      if (d && d->defId) return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(d->defId), DC_HASDEFID));
      return 0;
    case DM_SETDEFID:
      if (d) {
        d->defId = static_cast<int>(wParam);
        // The new id may change which button counts as the default, so the styles are brought into
        // line at once.
        StyleDefaultButton(hwnd, d);
      }
      return TRUE;
    case WM_VKEYTOITEM:
    // -1 tells the list box that the key was not handled and that it should do its usual action.
    case WM_CHARTOITEM: return -1;
    case WM_COMMAND:
    case WM_NOTIFY: return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

HWND CreateDialogImpl(HINSTANCE instance, const DialogTemplate* tmpl, HWND parent, DLGPROC proc, LPARAM param) {
  if (!tmpl) return nullptr;
  int baseX = 6, baseY = 13;
  if (EqualsNoCase(tmpl->fontFace, "Fixedsys")) {
    baseX = 8;
    baseY = 15;
  } else if (tmpl->fontSize > 0) {
    // Scales the 6 by 13 units of an 8-point font to the template's size, rounded: 10 points give
    // 8 by 16. The lower bounds keep tiny fonts from collapsing the layout.
    baseX = std::max(4, (6 * tmpl->fontSize + 4) / 8);
    baseY = std::max(8, (13 * tmpl->fontSize + 4) / 8);
  }
  // Created hidden whatever the template says, so that it is shown only with its controls in place
  // and WM_INITDIALOG done.
  DWORD style = tmpl->style & ~WS_VISIBLE;
  DWORD exStyle = tmpl->exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  bool child = (style & WS_CHILD) && !(style & WS_POPUP);
  RECT r;
  SetRect(&r, 0, 0, MulDiv(tmpl->cx, baseX, 4), MulDiv(tmpl->cy, baseY, 8));
  AdjustWindowRectEx(&r, style, false, exStyle);
  int width = r.right - r.left;
  int height = r.bottom - r.top;
  POINT pos{MulDiv(tmpl->x, baseX, 4), MulDiv(tmpl->y, baseY, 8)};
  // A popup's position is relative to its owner's client area, unless DS_ABSALIGN makes it a
  // screen position. A child's is already relative to its parent.
  if (!child && parent && !(style & DS_ABSALIGN)) ClientToScreen(parent, &pos);
  HWND dlg = CreateWindowEx(exStyle, WC_DIALOG, tmpl->caption.c_str(), style, pos.x, pos.y, width, height, parent,
                            nullptr, instance, nullptr);
  if (!dlg) return nullptr;
  if (style & DS_CENTER) CenterWindow(dlg, child ? nullptr : parent);
  // Set only after the window exists, so the dialog procedure does not see the messages of its
  // creation.
  SetWindowLongPtr(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  DialogData* d = DataOf(dlg);
  d->baseX = baseX;
  d->baseY = baseY;
  LOGFONTA lf;
  // Points to pixels at 96 per inch, negative to ask for character height: 8 points give -11.
  lf.lfHeight = -MulDiv(tmpl->fontSize > 0 ? tmpl->fontSize : 8, 96, 72);
  lf.lfWeight = FW_NORMAL;
  std::snprintf(lf.lfFaceName, sizeof(lf.lfFaceName), "%s", tmpl->fontFace.c_str());
  d->font = CreateFontIndirect(&lf);
  SendMessage(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(d->font), FALSE);
  for (const DialogItemTemplate& it : tmpl->items) {
    HWND c = CreateWindowEx(it.exStyle, it.className.c_str(), it.text.c_str(), it.style | WS_CHILD,
                            MulDiv(it.x, baseX, 4), MulDiv(it.y, baseY, 8), MulDiv(it.cx, baseX, 4),
                            MulDiv(it.cy, baseY, 8), dlg, reinterpret_cast<HMENU>(static_cast<intptr_t>(it.id)),
                            instance, nullptr);
    if (!c) {
      Log("dialog '%s': control %d of class '%s' could not be created", tmpl->name.c_str(), it.id,
          it.className.c_str());
      // One control that cannot be made fails the whole dialog, unless DS_NOFAILCREATE asks to go
      // on without it.
      if (!(style & DS_NOFAILCREATE)) {
        DestroyWindow(dlg);
        return nullptr;
      }
      continue;
    }
    if (DialogData* dd = DataOf(dlg)) {
      SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(dd->font), FALSE);
      // The first default push button of the template gives the dialog its default id; later ones
      // do not replace it.
      if (!dd->defId && KindOf(c) == ControlKind::Button && (it.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        dd->defId = it.id;
    }
  }
  HWND first = FirstTabStop(dlg);
  LRESULT focus = SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  // The dialog procedure may have destroyed the dialog while handling WM_INITDIALOG.
  if (!IsWindow(dlg)) return nullptr;
  // A dialog of its own shows its "&" letters at once when the keys opened
  // it, else once Alt is pressed in it.
  if (!child) SendMessage(dlg, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEACCEL), 0);
  if (!IsWindow(dlg)) return nullptr;
  d = DataOf(dlg);
  // TRUE asks for the first tab stop (the procedure may have changed them),
  // whatever it did with the focus meanwhile.
  first = FirstTabStop(dlg);
  if (focus && first && !d->ended) {
    d->savedFocus = first;
    HWND now = GetFocus();
    // The focus is moved now only if the dialog is about to be shown or already holds it.
    // Otherwise a hidden dialog would take it from the window in use, so the move is left for when
    // it is shown.
    if ((tmpl->style & WS_VISIBLE) || now == dlg || (now && IsChild(dlg, now)))
      FocusControl(dlg, first);
    else
      d->initialFocusDue = true;
  } else if (!focus) {
    // FALSE: the procedure chose the focus itself; showing the dialog keeps it there.
    HWND now = GetFocus();
    if (now && IsChild(dlg, now)) d->savedFocus = now;
  }
  // A dialog ended during WM_INITDIALOG is never shown.
  if ((tmpl->style & WS_VISIBLE) && !d->ended) ShowWindow(dlg, SW_SHOW);
  return dlg;
}

}  // namespace

// Steps over each "&&" pair: "Save && E&xit" gives X. A lone "&" at the very end marks nothing, as
// no character follows it.
unsigned char MnemonicLetter(std::string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] != '&') return Cp1251ToUpper(static_cast<unsigned char>(text[i + 1]));
    ++i;
  }
  return 0;
}

void DialogFocusMoved(HWND control) {
  HWND dlg = control ? GetParent(control) : nullptr;
  if (dlg && KindOf(dlg) == ControlKind::Dialog) StyleDefaultButton(dlg, DataOf(dlg));
}

int DefaultButtonId(HWND dialog) {
  HWND focus = GetFocus();
  if (focus && IsChild(dialog, focus) && KindOf(focus) == ControlKind::Button &&
      (ButtonType(focus) == BS_PUSHBUTTON || ButtonType(focus) == BS_DEFPUSHBUTTON))
    return GetDlgCtrlID(focus);
  // Asked by message rather than read from the data, so a dialog procedure can give its own
  // answer.
  LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
  if (HIWORD(static_cast<uintptr_t>(def)) == DC_HASDEFID) return LOWORD(static_cast<uintptr_t>(def));
  return IDOK;
}

void PressDefaultButton(HWND dialog) {
  int id = DefaultButtonId(dialog);
  HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) return;
  // Sent even when no control has the id, with a null handle: Enter in a dialog without a default
  // button still reports IDOK.
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void RegisterDialogClass() {
  RegisterSystemClass(WC_DIALOG, DefDlgProc, CS_DBLCLKS | CS_SAVEBITS, ControlKind::Dialog, 30);
}

}  // namespace plat::win

namespace plat {

using namespace win;

LRESULT DefDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(hwnd, DWLP_DLGPROC));
  // Cleared before each call, so a procedure that returns nonzero without setting a result answers
  // 0, not what an earlier message left.
  SetWindowLongPtr(hwnd, DWLP_MSGRESULT, 0);
  INT_PTR r = proc ? proc(hwnd, msg, wParam, lParam) : 0;
  // The procedure may have destroyed the window, which leaves no result to read and nothing to
  // handle by default.
  if (!IsWindow(hwnd)) return r;
  if (r) {
    if (PassesThrough(msg)) return r;
    return GetWindowLongPtr(hwnd, DWLP_MSGRESULT);
  }
  return DefaultDialogHandling(hwnd, msg, wParam, lParam);
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* tmpl, HWND parent, DLGPROC proc,
                               LPARAM param) {
  return CreateDialogImpl(instance, tmpl, parent, proc, param);
}

HWND CreateDialogParam(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM param) {
  const DialogTemplate* t = FindDialogTemplate(instance, templateName);
  if (!t) {
    Log("CreateDialogParam: no dialog template '%s'", ResourceKey(templateName).c_str());
    return nullptr;
  }
  return CreateDialogImpl(instance, t, parent, proc, param);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* tmpl, HWND owner, DLGPROC proc,
                               LPARAM param) {
  // A child given as owner stands for its top-level window, since that is the one to disable while
  // the dialog runs.
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  if (owner && !IsWindow(owner)) owner = nullptr;
  HWND dlg = CreateDialogImpl(instance, tmpl, owner, proc, param);
  if (!dlg) return -1;
  DialogData* d = DataOf(dlg);
  // Set after creation, so an EndDialog called from WM_INITDIALOG leaves the owner alone, which
  // has not been disabled yet. The ended flag then skips the whole loop.
  d->modal = true;
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (!d->ended) {
    if (owner) {
      // Disabling the owner takes its focus: an owning dialog keeps it to give back.
      SaveFocus(owner);
      EnableWindow(owner, false);
    }
    ShowWindow(dlg, SW_SHOW);
    // The first focus selects an edit's text, as moving to it by Tab does.
    if ((d = DataOf(dlg)) && d->savedFocus && IsWindow(d->savedFocus) &&
        (GetFocus() != d->savedFocus || d->initialFocusDue))
      FocusControl(dlg, d->savedFocus);
    if ((d = DataOf(dlg))) d->initialFocusDue = false;
    ModalStack().push_back(dlg);
    const UserWait wait;
    while (IsWindow(dlg) && !DataOf(dlg)->ended) {
      MSG m;
      if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        // The queue is empty: the backend gets its idle turn, which may end the dialog or bring
        // new messages. Both are checked before the owner gets WM_ENTERIDLE and the loop blocks in
        // WaitMessage.
        if (Backend* b = CurrentBackend()) b->ModalIdle(dlg);
        if (!IsWindow(dlg) || DataOf(dlg)->ended) break;
        if (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) continue;
        if (owner) SendMessage(owner, WM_ENTERIDLE, 0, reinterpret_cast<LPARAM>(dlg));
        WaitMessage();
        continue;
      }
      if (m.message == WM_QUIT) {
        // Posted again so that the loop outside this one sees the quit as well; taking it out here
        // would lose it.
        PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      if (!IsDialogMessage(dlg, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
    }
    auto& stack = ModalStack();
    stack.erase(std::remove(stack.begin(), stack.end(), dlg), stack.end());
  }
  d = DataOf(dlg);
  // Read before DestroyWindow frees the data. A dialog destroyed without EndDialog returns 0.
  INT_PTR result = d ? d->result : 0;
  // The owner is enabled before the dialog is destroyed; a disabled window could not take the
  // activation, which would go elsewhere.
  if (owner && ownerWasEnabled && IsWindow(owner)) EnableWindow(owner, true);
  if (IsWindow(dlg)) {
    if (owner && IsWindow(owner) && GetActiveWindow() == dlg) SetActiveWindow(owner);
    DestroyWindow(dlg);
  }
  if (owner && IsWindow(owner) && IsWindowVisible(owner) && !GetActiveWindow()) SetActiveWindow(owner);
  return result;
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  const DialogTemplate* t = FindDialogTemplate(instance, templateName);
  if (!t) {
    Log("DialogBoxParam: no dialog template '%s'", ResourceKey(templateName).c_str());
    return -1;
  }
  return DialogBoxIndirectParam(instance, t, owner, proc, param);
}

// Only records the result, marks the dialog as ended and hides it. A modal dialog is destroyed by
// its loop in DialogBoxIndirectParam, so its procedure may go on using it after this call; a
// modeless one stays until someone destroys it.
bool EndDialog(HWND dialog, INT_PTR result) {
  DialogData* d = DataOf(dialog);
  if (!d) return false;
  d->result = result;
  d->ended = true;
  HWND owner = GetWindow(dialog, GW_OWNER);
  if (owner && d->modal) EnableWindow(owner, true);
  if (GetActiveWindow() == dialog && owner) SetActiveWindow(owner);
  if (IsWindow(dialog))
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  return true;
}

bool IsModalDialogRunning(HWND dialog) {
  auto& stack = ModalStack();
  return std::find(stack.begin(), stack.end(), dialog) != stack.end() && DataOf(dialog) && !DataOf(dialog)->ended;
}

// True means the message has been dealt with, dispatched here if need be, so the caller must not
// dispatch it again. False means it belongs to no window of this dialog.
bool IsDialogMessage(HWND dialog, MSG* msg) {
  if (!msg || !dialog || !IsWindow(dialog)) return false;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return false;
  UINT m = msg->message;
  // A character typed with Alt held (and not Ctrl) is a mnemonic, never
  // text, whether it comes as WM_SYSCHAR or as a character the backend
  // delivers while Alt is down.
  const bool altChar = m == WM_SYSCHAR || (m == WM_CHAR && (GetKeyState(VK_MENU) & 0x8000) &&
                                           !(GetKeyState(VK_CONTROL) & 0x8000));
  if (altChar) {
    // An unmatched WM_SYSCHAR still goes to its window, while an unmatched Alt character that came
    // as WM_CHAR is dropped, so that it is not typed as text.
    if (!PressMnemonic(dialog, static_cast<unsigned char>(msg->wParam)) && m == WM_SYSCHAR) {
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
    return true;
  }
  if (m == WM_KEYDOWN || m == WM_CHAR) {
    // The control sees the actual key message and can claim it. DLGC_WANTMESSAGE skips all the
    // handling below and goes straight to the dispatch.
    LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    if (!(code & DLGC_WANTMESSAGE)) {
      int vk = static_cast<int>(msg->wParam);
      if (m == WM_KEYDOWN) {
        switch (vk) {
          case VK_TAB:
            // Leaves the switch only, so the key is then dispatched to the control that wants it.
            if (code & DLGC_WANTTAB) break;
            FocusControl(dialog, GetNextDlgTabItem(dialog, GetFocus(), (GetKeyState(VK_SHIFT) & 0x8000) != 0));
            return true;
          case VK_LEFT:
          case VK_UP:
          case VK_RIGHT:
          case VK_DOWN: {
            if (code & DLGC_WANTARROWS) break;
            // The next control of the group that can take the focus: a label
            // or a group box cannot.
            HWND from = GetFocus();
            HWND next = from;
            // The child count bounds the loop, so a group that holds nothing but labels cannot
            // keep it going round.
            for (size_t left = Find(dialog)->children.size(); next && left > 0; --left) {
              next = GetNextDlgGroupItem(dialog, next, vk == VK_LEFT || vk == VK_UP);
              if (next == from || !(SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) break;
            }
            if (next && next != from && !(SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) {
              FocusControl(dialog, next);
              // A radio button the arrows reach is clicked: an automatic one
              // checks itself, a plain one tells its owner, which moves the
              // check.
              if (SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessage(next, BM_CLICK, 0, 0);
            }
            return true;
          }
          case VK_RETURN: PressDefaultButton(dialog); return true;
          case VK_ESCAPE: {
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            // With Cancel disabled Escape is swallowed: neither the dialog nor the control hears
            // of it.
            if (cancel && !IsWindowEnabled(cancel)) return true;
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
            return true;
          }
          default: break;
        }
      } else if ((vk == '\r' || vk == 27 || vk == '\t') && !(code & DLGC_WANTALLKEYS)) {
        // The key-down of Enter, Escape or Tab has already done its work, so the character that
        // follows it is dropped unless the control wants all keys.
        return true;
      } else if (!(code & DLGC_WANTCHARS) && PressMnemonic(dialog, static_cast<unsigned char>(vk))) {
        // A control that takes no characters (a button, a check box) lets
        // a letter be a mnemonic without Alt.
        return true;
      }
    }
  }
  TranslateMessage(msg);
  DispatchMessage(msg);
  return true;
}

// Looks at direct children only; of several with the same id the first in child order is found.
HWND GetDlgItem(HWND dialog, int id) {
  Window* w = Get(dialog);
  if (!w) return nullptr;
  for (HWND k : w->children)
    if (Find(k) && Find(k)->id == id) return k;
  return nullptr;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessage(item, msg, wParam, lParam) : 0;
}

bool SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item && SetWindowText(item, text);
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    // A missing control leaves an empty string, so the caller does not read old buffer contents.
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowText(item, buffer, size));
}

bool SetDlgItemInt(HWND dialog, int id, UINT value, bool isSigned) {
  char buf[24];
  if (isSigned)
    std::snprintf(buf, sizeof(buf), "%d", static_cast<int>(value));
  else
    std::snprintf(buf, sizeof(buf), "%u", value);
  return SetDlgItemText(dialog, id, buf);
}

// Accepts digits with spaces around them and, when signed, a leading minus; anything else returns
// 0. Since 0 is also a valid number, only translated tells the two apart, and it stays FALSE until
// the whole text has passed.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, bool isSigned) {
  if (translated) *translated = FALSE;
  HWND item = GetDlgItem(dialog, id);
  if (!item) return 0;
  std::string t = GetWindowTextString(item);
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  bool negative = false;
  if (i < t.size() && t[i] == '-') {
    if (!isSigned) return 0;
    negative = true;
    ++i;
  }
  size_t digits = i;
  uint64_t v = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
    v = v * 10 + static_cast<uint64_t>(t[i] - '0');
    // Checked after every digit, so v stays below 2^32 before the next multiplication and the
    // 64-bit sum cannot overflow.
    if (v > 0xFFFFFFFFull) return 0;
    ++i;
  }
  if (i == digits) return 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i != t.size()) return 0;
  if (isSigned) {
    // The negative range reaches one further: -2147483648 passes, 2147483648 does not.
    if ((!negative && v > static_cast<uint64_t>(INT_MAX)) || (negative && v > static_cast<uint64_t>(INT_MAX) + 1))
      return 0;
    int64_t s = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    if (translated) *translated = TRUE;
    // A negative number travels in the unsigned result as its two's complement: -5 comes back as
    // 4294967291, and the caller casts it to int.
    return static_cast<UINT>(static_cast<int32_t>(s));
  }
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

bool CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return false;
  SendMessage(item, BM_SETCHECK, check, 0);
  return true;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

bool CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  Window* w = Get(dialog);
  if (!w) return false;
  std::vector<HWND> kids = w->children;
  for (HWND k : kids) {
    int id = GetDlgCtrlID(k);
    // Goes by the id range alone, not by the group: every child in the range is unchecked except
    // checkId.
    if (id >= firstId && id <= lastId) SendMessage(k, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return true;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, bool previous) {
  Window* w = Get(dialog);
  if (!w) return nullptr;
  std::vector<HWND> stops;
  // The control itself is kept even if it is no tab stop, such as a label, so that the search
  // knows where to start.
  for (HWND k : w->children)
    if (IsTabStop(k) || k == control) stops.push_back(k);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  size_t n = stops.size();
  // An unknown control starts the search so that its first step reaches the first stop, or going
  // back the last: with 4 stops, (0 + 4 - 1) % 4 = 3.
  size_t start = it == stops.end() ? (previous ? 0 : n - 1) : static_cast<size_t>(it - stops.begin());
  for (size_t k = 1; k <= n; ++k) {
    size_t i = previous ? (start + n - k) % n : (start + k) % n;
    if (IsTabStop(stops[i])) return stops[i];
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, bool previous) {
  Window* w = Get(dialog);
  if (!w || !control) return nullptr;
  const auto& kids = w->children;
  auto it = std::find(kids.begin(), kids.end(), control);
  if (it == kids.end()) return nullptr;
  size_t i = static_cast<size_t>(it - kids.begin());
  // A group runs from the nearest WS_GROUP control at or before this one up to the next WS_GROUP
  // control. With the style on children 2 and 5, child 4 is in the group 2 to 4: its next is 2 +
  // (2 + 1) % 3 = 2, its previous 2 + (2 + 3 - 1) % 3 = 3.
  size_t first = i;
  while (first > 0 && !(GetWindowLongPtr(kids[first], GWL_STYLE) & WS_GROUP)) --first;
  size_t last = i + 1;
  while (last < kids.size() && !(GetWindowLongPtr(kids[last], GWL_STYLE) & WS_GROUP)) ++last;
  size_t n = last - first;
  for (size_t k = 1; k <= n; ++k) {
    size_t j = first + (previous ? (i - first + n - k) % n : (i - first + k) % n);
    if (IsWindowVisible(kids[j]) && IsWindowEnabled(kids[j])) return kids[j];
  }
  return control;
}

// Converts in place with the same factors that laid out the controls, so the result fits them: at
// 6 by 13, right 50 becomes 75 and bottom 14 becomes 23.
bool MapDialogRect(HWND dialog, RECT* rect) {
  DialogData* d = DataOf(dialog);
  if (!d || !rect) return false;
  rect->left = MulDiv(rect->left, d->baseX, 4);
  rect->right = MulDiv(rect->right, d->baseX, 4);
  rect->top = MulDiv(rect->top, d->baseY, 8);
  rect->bottom = MulDiv(rect->bottom, d->baseY, 8);
  return true;
}

// A fixed 8 by 16, not any dialog's own units; MapDialogRect is the one that follows a dialog's
// font.
LONG GetDialogBaseUnits() { return static_cast<LONG>(MAKELONG(8, 16)); }

}  // namespace plat
