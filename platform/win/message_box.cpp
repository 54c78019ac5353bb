// A message box built as a dialog of the layer, so that a backend that draws
// dialogs shows it like any other: the text, and the buttons of the box's type.
#include <algorithm>
#include <string>

#include "platform/base/hooks.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/window.h"
#include "platform/win/window_impl.h"

namespace plat::win {

namespace {

// The box's lParam is the id of the button its type names as the default:
// that button has the focus, so Enter presses it.
INT_PTR BoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    HWND def = GetDlgItem(dlg, static_cast<int>(lParam));
    if (!def) return TRUE;
    SetFocus(def);
    return FALSE;
  }
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    int id = LOWORD(wParam);
    // Escape and the close box answer Cancel only where the box has it.
    if (id == IDCANCEL && !GetDlgItem(dlg, IDCANCEL)) {
      if (GetDlgItem(dlg, IDNO) || GetDlgItem(dlg, IDABORT)) return TRUE;
      id = IDOK;
    }
    EndDialog(dlg, id);
    return TRUE;
  }
  return FALSE;
}

// A box is at most this many characters wide: longer lines are broken at
// their last blank before it (a word longer than that is broken inside), as
// the system's boxes wrap their text to the box's width.
constexpr size_t kLineChars = 72;

std::string Wrapped(std::string_view text) {
  std::string out;
  size_t lineStart = 0;
  for (char c : text) {
    out += c;
    if (c == '\n') {
      lineStart = out.size();
      continue;
    }
    if (out.size() - lineStart <= kLineChars) continue;
    const size_t blank = out.find_last_of(' ', out.size() - 1);
    const size_t at = blank != std::string::npos && blank > lineStart ? blank : out.size() - 1;
    if (out[at] == ' ')
      out[at] = '\n';
    else
      out.insert(at, 1, '\n');
    lineStart = at + 1;
  }
  return out;
}

const char* ButtonLabel(int id) {
  switch (id) {
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return "OK";
  }
}

}  // namespace

int RunMessageBoxDialog(HWND owner, std::string_view unwrapped, std::string_view caption, UINT type) {
  const std::string text = Wrapped(unwrapped);
  struct Button {
    int id;
    const char* label;
  };
  std::vector<Button> buttons;
  for (int id : MessageBoxButtons(type)) buttons.push_back(Button{id, ButtonLabel(id)});
  const size_t defIndex = MessageBoxDefaultIndex(type);
  int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  size_t longest = 0, run = 0;
  for (char c : text) {
    run = c == '\n' ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  DialogTemplate t;
  t.name = "#MESSAGEBOX";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
  t.caption = std::string(caption);
  int buttonsWidth = static_cast<int>(buttons.size()) * 56;
  // About five dialog units a character of the interface's face.
  t.cx = std::clamp(static_cast<int>(longest) * 5 + 20, std::max(120, buttonsWidth + 20), 400);
  int textHeight = std::min(lines, 30) * 9;
  t.cy = textHeight + 40;
  DialogItemTemplate label;
  label.className = WC_STATICA;
  label.id = -1;
  label.text = std::string(text);
  label.style = WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
  label.x = 10;
  label.y = 8;
  label.cx = t.cx - 20;
  label.cy = textHeight;
  t.items.push_back(label);
  int x = (t.cx - buttonsWidth) / 2 + 3;
  for (size_t i = 0; i < buttons.size(); ++i) {
    DialogItemTemplate b;
    b.className = WC_BUTTONA;
    b.id = buttons[i].id;
    b.text = buttons[i].label;
    b.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    b.x = x + static_cast<int>(i) * 56;
    b.y = textHeight + 18;
    b.cx = 50;
    b.cy = 14;
    t.items.push_back(b);
  }
  INT_PTR r = DialogBoxIndirectParam(nullptr, &t, owner, BoxProc, buttons[defIndex].id);
  return r <= 0 ? DefaultMessageBoxAnswer(type) : static_cast<int>(r);
}

}  // namespace plat::win
