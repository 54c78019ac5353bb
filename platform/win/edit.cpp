// The edit control: single-line, multi-line, read-only and number-only.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/base/hooks.h"
#include "platform/win/controls_impl.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"

namespace plat::win {

namespace {

// The most a user may type: 30,000 characters in any edit at first, and
// the largest limit there is when a program sets 0.
constexpr int64_t kDefaultLimit = 30000;
constexpr int64_t kSingleLineMaxLimit = 0x7FFFFFFE;
constexpr int64_t kMultiLineMaxLimit = 0xFFFFFFFF;

EditData* EditState(Window* w) {
  if (!w->control) {
    auto d = std::make_unique<EditData>();
    d->limit = kDefaultLimit;
    w->control = std::move(d);
  }
  return static_cast<EditData*>(w->control.get());
}

int Length(const Window* w) { return static_cast<int>(w->text.size()); }

void ClampSel(Window* w, EditData* d) {
  int n = Length(w);
  d->selStart = std::clamp(d->selStart, 0, n);
  d->selEnd = std::clamp(d->selEnd, 0, n);
}

// Line starts of a multi-line text; lines end with "\r\n" or "\n".
std::vector<int> LineStarts(const std::string& t) {
  std::vector<int> starts{0};
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == '\n') starts.push_back(static_cast<int>(i + 1));
  return starts;
}

int LineOf(const std::vector<int>& starts, int index) {
  auto it = std::upper_bound(starts.begin(), starts.end(), index);
  return static_cast<int>(it - starts.begin()) - 1;
}

int LineLength(const std::string& t, const std::vector<int>& starts, int line) {
  int start = starts[static_cast<size_t>(line)];
  int end = line + 1 < static_cast<int>(starts.size()) ? starts[static_cast<size_t>(line) + 1] - 1
                                                       : static_cast<int>(t.size());
  if (end > start && t[static_cast<size_t>(end) - 1] == '\r') --end;
  return std::max(0, end - start);
}

void SetTextNotify(HWND hwnd, Window* w, std::string text, bool notify) {
  w->text = std::move(text);
  ++w->textVersion;
  InvalidateRect(hwnd, nullptr, true);
  if (CurrentBackend()) CurrentBackend()->WindowChanged(hwnd);
  if (notify) {
    NotifyParentCommand(hwnd, EN_UPDATE);
    NotifyParentCommand(hwnd, EN_CHANGE);
  }
}

// Replaces the selection with text, as typing, pasting and EM_REPLACESEL do:
// what goes beyond the limit is cut, and the parent hears EN_MAXTEXT.
bool ReplaceSelection(HWND hwnd, std::string insert, bool byUser) {
  Window* w = Find(hwnd);
  if (!w) return false;
  EditData* d = EditState(w);
  if (byUser && (w->style & ES_READONLY)) return false;
  if (w->style & ES_UPPERCASE)
    for (char& c : insert) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (w->style & ES_LOWERCASE)
    for (char& c : insert) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ClampSel(w, d);
  int a = std::min(d->selStart, d->selEnd);
  int b = std::max(d->selStart, d->selEnd);
  std::string t = w->text;
  if (!ReplaceTextRange(t, a, b, std::move(insert), d->limit)) {
    NotifyParentCommand(hwnd, EN_MAXTEXT);
    w = Find(hwnd);
    if (!w) return false;
    d = EditState(w);
  }
  int caret = static_cast<int>(t.size()) - (Length(w) - b);
  if (a == b && caret == a) return true;  // nothing removed and nothing room for
  d->undo = w->text;
  d->selStart = d->selEnd = caret;
  d->modified = true;
  SetTextNotify(hwnd, w, std::move(t), true);
  return true;
}

void Copy(Window* w, EditData* d) {
  if (w->style & ES_PASSWORD) return;
  int a = std::min(d->selStart, d->selEnd);
  int b = std::max(d->selStart, d->selEnd);
  if (b > a) ClipboardSetText(std::string_view(w->text).substr(static_cast<size_t>(a), static_cast<size_t>(b - a)));
}

bool AllDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int CaretAfterKey(const std::string& text, int caret, int vk, bool ctrl, bool multi) {
  const int n = static_cast<int>(text.size());
  caret = std::clamp(caret, 0, n);
  auto at = [&](int i) { return text[static_cast<size_t>(i)]; };
  const std::vector<int> starts = multi ? LineStarts(text) : std::vector<int>{0};
  const int line = LineOf(starts, caret);
  const int lineStart = starts[static_cast<size_t>(line)];
  const int lineEnd = lineStart + (multi ? LineLength(text, starts, line) : n);
  switch (vk) {
    case VK_LEFT:
      if (!ctrl) {
        // A line break of two characters is stepped over as one.
        if (multi && caret == lineStart && caret >= 2 && at(caret - 2) == '\r') return caret - 2;
        return std::max(0, caret - 1);
      }
      // To the start of the word before.
      while (caret > 0 && IsBlank(at(caret - 1))) --caret;
      while (caret > 0 && !IsBlank(at(caret - 1))) --caret;
      return caret;
    case VK_RIGHT:
      if (!ctrl) {
        if (multi && caret == lineEnd && caret < n && at(caret) == '\r') return std::min(n, caret + 2);
        return std::min(n, caret + 1);
      }
      // To the start of the next word.
      while (caret < n && !IsBlank(at(caret))) ++caret;
      while (caret < n && IsBlank(at(caret))) ++caret;
      return caret;
    case VK_HOME: return ctrl ? 0 : lineStart;
    case VK_END: return ctrl ? n : lineEnd;
    case VK_UP:
    case VK_DOWN: {
      if (!multi) return -1;
      const int to = line + (vk == VK_UP ? -1 : 1);
      if (to < 0) return 0;
      if (to >= static_cast<int>(starts.size())) return n;
      return starts[static_cast<size_t>(to)] + std::min(caret - lineStart, LineLength(text, starts, to));
    }
    default: return -1;
  }
}

bool ReplaceTextRange(std::string& text, int a, int b, std::string insert, int64_t limit) {
  int64_t room = limit < 0 ? INT64_MAX : limit - (static_cast<int64_t>(text.size()) - (b - a));
  bool whole = room >= static_cast<int64_t>(insert.size());
  if (!whole) insert.resize(static_cast<size_t>(std::max<int64_t>(0, room)));
  text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), insert);
  return whole;
}

namespace {

// ---- The messages, one handler each ----

// What a handler of an edit control's message works on.
struct EditMessage {
  HWND hwnd;
  Window* w;
  EditData* d;
  WPARAM wParam;
  LPARAM lParam;
  bool multi;  // a multi-line edit
};

// The text set anew: no selection, not modified, scrolled to the top.
LRESULT OnSetText(const EditMessage& m) {
  SetTextNotify(m.hwnd, m.w, ParamText(m.lParam), !m.multi);
  if (Window* w = Find(m.hwnd)) {
    EditData* d = EditState(w);
    d->selStart = d->selEnd = 0;
    d->modified = false;
    d->firstVisibleLine = 0;
  }
  return TRUE;
}

// The control answers 1 to every character, used or not.
LRESULT OnChar(const EditMessage& m) {
  HWND hwnd = m.hwnd;
  Window* w = m.w;
  EditData* d = m.d;
  int c = static_cast<int>(m.wParam & 0xFF);
  bool readOnly = (w->style & ES_READONLY) != 0;
  switch (c) {
    case 1:  // Control-A
      d->selStart = 0;
      d->selEnd = Length(w);
      Changed(hwnd);
      return 1;
    case 3: Copy(w, d); return 1;
    case 22: SendMessage(hwnd, WM_PASTE, 0, 0); return 1;
    case 24: SendMessage(hwnd, WM_CUT, 0, 0); return 1;
    case 26: SendMessage(hwnd, WM_UNDO, 0, 0); return 1;
    case 8:
      if (readOnly) return 1;
      if (d->selStart == d->selEnd && d->selStart > 0) --d->selStart;
      ReplaceSelection(hwnd, std::string(), true);
      return 1;
    case 13:
      // In a dialog, Enter belongs to the default button unless the edit
      // wants it (its key-down has pressed that button).
      if (m.multi && ((w->style & ES_WANTRETURN) || !d->inDialog) && !readOnly) ReplaceSelection(hwnd, "\r\n", true);
      return 1;
    case 10:  // Control-Enter breaks the line in any multi-line edit
      if (m.multi && !readOnly) ReplaceSelection(hwnd, "\r\n", true);
      return 1;
    case 9:
      // Outside dialogs a multi-line edit takes tabs; in one, Tab moves on.
      if (m.multi && !readOnly && !d->inDialog) ReplaceSelection(hwnd, "\t", true);
      return 1;
    default:
      if (c < 32) return 1;
      if ((w->style & ES_NUMBER) && !(c >= '0' && c <= '9')) return 1;
      ReplaceSelection(hwnd, std::string(1, static_cast<char>(c)), true);
      return 1;
  }
}

// The control answers TRUE to every key.
LRESULT OnKeyDown(const EditMessage& m) {
  HWND hwnd = m.hwnd;
  Window* w = m.w;
  EditData* d = m.d;
  int n = Length(w);
  bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  int caret = d->selEnd;
  switch (static_cast<int>(m.wParam)) {
    case VK_DELETE:
      if (w->style & ES_READONLY) return TRUE;
      if (shift) {
        SendMessage(hwnd, WM_CUT, 0, 0);
        return TRUE;
      }
      if (d->selStart == d->selEnd && d->selEnd < n) ++d->selEnd;
      ReplaceSelection(hwnd, std::string(), true);
      return TRUE;
    case VK_INSERT:
      if (shift)
        SendMessage(hwnd, WM_PASTE, 0, 0);
      else if (ctrl)
        Copy(w, d);
      return TRUE;
    // A multi-line edit in a dialog asks for every key, so it passes on
    // what the dialog would have done with them.
    case VK_ESCAPE:
      if (m.multi && d->inDialog) PostMessage(GetParent(hwnd), WM_CLOSE, 0, 0);
      return TRUE;
    case VK_TAB:
      if (m.multi && d->inDialog) SendMessage(GetParent(hwnd), WM_NEXTDLGCTL, shift ? 1 : 0, 0);
      return TRUE;
    case VK_RETURN:
      if (m.multi && d->inDialog && !(w->style & ES_WANTRETURN) && !ctrl) PressDefaultButton(GetParent(hwnd));
      return TRUE;
    default: {
      const int to = CaretAfterKey(w->text, caret, static_cast<int>(m.wParam), ctrl, m.multi);
      if (to < 0) return TRUE;
      caret = to;
      break;
    }
  }
  d->selEnd = caret;
  if (!shift) d->selStart = caret;
  Changed(hwnd);
  return TRUE;
}

// A password is neither copied nor cut.
LRESULT OnCut(const EditMessage& m) {
  if (m.w->style & (ES_READONLY | ES_PASSWORD)) return 0;
  Copy(m.w, m.d);
  ReplaceSelection(m.hwnd, std::string(), true);
  return 0;
}

// A single-line edit takes the clipboard's first line; a number-only edit
// only digits.
LRESULT OnPaste(const EditMessage& m) {
  std::string t;
  if (!ClipboardGetText(t)) return 0;
  if (!m.multi) {
    size_t eol = t.find_first_of("\r\n");
    if (eol != std::string::npos) t.resize(eol);
  }
  if ((m.w->style & ES_NUMBER) && !AllDigits(t)) return 0;
  ReplaceSelection(m.hwnd, t, true);
  return 0;
}

LRESULT OnClear(const EditMessage& m) {
  if (!(m.w->style & ES_READONLY)) ReplaceSelection(m.hwnd, std::string(), true);
  return 0;
}

// WM_UNDO and EM_UNDO: the text before the last change and the text now
// change places.
LRESULT OnUndo(const EditMessage& m) {
  std::string before = m.d->undo;
  m.d->undo = m.w->text;
  SetTextNotify(m.hwnd, m.w, before, true);
  return TRUE;
}

LRESULT OnGetSel(const EditMessage& m) {
  ClampSel(m.w, m.d);
  DWORD a = static_cast<DWORD>(std::min(m.d->selStart, m.d->selEnd));
  DWORD b = static_cast<DWORD>(std::max(m.d->selStart, m.d->selEnd));
  if (m.wParam) *reinterpret_cast<DWORD*>(m.wParam) = a;
  if (m.lParam) *reinterpret_cast<DWORD*>(m.lParam) = b;
  return static_cast<LRESULT>(
      MAKELONG(static_cast<WORD>(std::min<DWORD>(a, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(b, 0xFFFF))));
}

// A start of -1 takes the selection away; an end of -1 or beyond the text
// is the text's end.
LRESULT OnSetSel(const EditMessage& m) {
  int a = static_cast<int>(static_cast<intptr_t>(m.wParam));
  int b = static_cast<int>(m.lParam);
  if (a == -1) {
    m.d->selStart = m.d->selEnd;
    return 0;
  }
  if (b == -1 || b > Length(m.w)) b = Length(m.w);
  if (a < 0 || a > Length(m.w)) a = Length(m.w);
  m.d->selStart = a;
  m.d->selEnd = b;
  Changed(m.hwnd);
  return 0;
}

// 0 asks for the largest limit there is.
LRESULT OnLimitText(const EditMessage& m) {
  int64_t most = m.multi ? kMultiLineMaxLimit : kSingleLineMaxLimit;
  m.d->limit = m.wParam == 0 ? most : std::min<int64_t>(static_cast<int64_t>(m.wParam), most);
  return 0;
}

LRESULT OnSetReadOnly(const EditMessage& m) {
  if (m.wParam)
    m.w->style |= ES_READONLY;
  else
    m.w->style &= ~ES_READONLY;
  if (CurrentBackend()) CurrentBackend()->WindowChanged(m.hwnd);
  return TRUE;
}

// Line -1 is the caret's line.
LRESULT OnLineIndex(const EditMessage& m) {
  auto starts = LineStarts(m.w->text);
  int line = static_cast<int>(static_cast<intptr_t>(m.wParam));
  if (line == -1) line = LineOf(starts, m.d->selEnd);
  if (line < 0 || line >= static_cast<int>(starts.size())) return -1;
  return starts[static_cast<size_t>(line)];
}

// A negative index is the selection's start.
LRESULT OnLineFromChar(const EditMessage& m) {
  auto starts = LineStarts(m.w->text);
  int index = static_cast<int>(static_cast<intptr_t>(m.wParam));
  if (index < 0) index = std::min(m.d->selStart, m.d->selEnd);
  return LineOf(starts, std::min(index, Length(m.w)));
}

LRESULT OnLineLength(const EditMessage& m) {
  auto starts = LineStarts(m.w->text);
  int index = static_cast<int>(static_cast<intptr_t>(m.wParam));
  if (index < 0) return 0;
  return LineLength(m.w->text, starts, LineOf(starts, std::min(index, Length(m.w))));
}

// A single-line edit has one line, whatever number is asked for. The
// buffer's first word is its room.
LRESULT OnGetLine(const EditMessage& m) {
  char* buf = reinterpret_cast<char*>(m.lParam);
  if (!buf) return 0;
  WORD room = 0;
  std::memcpy(&room, buf, sizeof(room));
  int from = 0;
  int len = Length(m.w);
  if (m.multi) {
    auto starts = LineStarts(m.w->text);
    int line = static_cast<int>(m.wParam);
    if (line < 0 || line >= static_cast<int>(starts.size())) return 0;
    from = starts[static_cast<size_t>(line)];
    len = LineLength(m.w->text, starts, line);
  }
  len = std::min<int>(room, len);
  std::copy_n(m.w->text.begin() + from, len, buf);
  return len;
}

LRESULT OnLineScroll(const EditMessage& m) {
  int lines = static_cast<int>(LineStarts(m.w->text).size());
  m.d->firstVisibleLine = std::clamp(m.d->firstVisibleLine + static_cast<int>(m.lParam), 0, std::max(0, lines - 1));
  if (CurrentBackend()) CurrentBackend()->WindowChanged(m.hwnd);
  return TRUE;
}

LRESULT OnScrollCaret(const EditMessage& m) {
  auto starts = LineStarts(m.w->text);
  m.d->firstVisibleLine = LineOf(starts, m.d->selEnd);
  if (CurrentBackend()) CurrentBackend()->WindowChanged(m.hwnd);
  return TRUE;
}

LRESULT OnGetRect(const EditMessage& m) {
  RECT* r = reinterpret_cast<RECT*>(m.lParam);
  if (r) GetClientRect(m.hwnd, r);
  return 0;
}

// Asked with a message, the edit learns that a dialog handles its keys.
LRESULT OnGetDlgCode(const EditMessage& m) {
  if (m.lParam) m.d->inDialog = true;
  LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
  if (m.multi) code |= DLGC_WANTALLKEYS;
  return code;
}

}  // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  EditData* d = EditState(w);
  const EditMessage m{hwnd, w, d, wParam, lParam, (w->style & ES_MULTILINE) != 0};
  switch (msg) {
    // The text and the user's typing.
    case WM_SETTEXT: return OnSetText(m);
    case WM_CHAR: return OnChar(m);
    case WM_KEYDOWN: return OnKeyDown(m);
    // The clipboard and undo.
    case WM_CUT: return OnCut(m);
    case WM_COPY: Copy(w, d); return 0;
    case WM_PASTE: return OnPaste(m);
    case WM_CLEAR: return OnClear(m);
    case WM_UNDO:
    case EM_UNDO: return OnUndo(m);
    case EM_CANUNDO: return TRUE;
    // The selection, the changed flag, the limit and read-only.
    case EM_GETSEL: return OnGetSel(m);
    case EM_SETSEL: return OnSetSel(m);
    case EM_REPLACESEL: ReplaceSelection(hwnd, ParamText(lParam), false); return 0;
    case EM_GETMODIFY: return d->modified ? TRUE : FALSE;
    case EM_SETMODIFY: d->modified = wParam != 0; return 0;
    case EM_LIMITTEXT: return OnLimitText(m);
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(d->limit);
    case EM_SETREADONLY: return OnSetReadOnly(m);
    // The lines and the scroll.
    case EM_GETLINECOUNT: return m.multi ? static_cast<LRESULT>(LineStarts(w->text).size()) : 1;
    case EM_LINEINDEX: return OnLineIndex(m);
    case EM_LINEFROMCHAR: return OnLineFromChar(m);
    case EM_LINELENGTH: return OnLineLength(m);
    case EM_GETLINE: return OnGetLine(m);
    case EM_LINESCROLL: return OnLineScroll(m);
    case EM_SCROLLCARET: return OnScrollCaret(m);
    case EM_GETFIRSTVISIBLELINE: return d->firstVisibleLine;
    case EM_GETRECT: return OnGetRect(m);
    // The focus, the mouse and the dialog's keys.
    case WM_SETFOCUS: NotifyParentCommand(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyParentCommand(hwnd, EN_KILLFOCUS); return 0;
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_GETDLGCODE: return OnGetDlgCode(m);
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::win

namespace plat {

using namespace win;

namespace {

// Whether a user could type the text into the control at all.
bool TakesTyping(HWND control, std::string_view text) {
  Window* w = Find(control);
  if (!w || !IsWindowEnabled(control)) return false;
  switch (ClassOf(w).kind) {
    case ControlKind::ComboBox: return (w->style & 3) != CBS_DROPDOWNLIST;
    case ControlKind::Edit: return !(w->style & ES_READONLY) && (!(w->style & ES_NUMBER) || AllDigits(text));
    default: return false;
  }
}

}  // namespace

bool UserTypeText(HWND edit, std::string_view text) {
  if (!TakesTyping(edit, text)) return false;
  if (KindOf(edit) == ControlKind::ComboBox) return TypeComboText(edit, text);
  EditData* d = EditState(Find(edit));
  d->selStart = 0;
  d->selEnd = Length(Find(edit));
  return ReplaceSelection(edit, std::string(text), true);
}

bool UserSelectEditText(HWND control, int anchor, int caret) {
  const ControlKind kind = KindOf(control);
  if ((kind != ControlKind::Edit && kind != ControlKind::ComboBox) || !IsWindowEnabled(control)) return false;
  if (GetFocus() != control) SetFocus(control);
  Window* w = Find(control);
  if (!w) return false;
  const int n = Length(w);
  anchor = std::clamp(anchor, 0, n);
  caret = std::clamp(caret, 0, n);
  if (kind == ControlKind::ComboBox)
    return SendMessage(control, CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(anchor), static_cast<WORD>(caret))) == TRUE;
  EditData* d = EditState(w);
  d->selStart = anchor;
  d->selEnd = caret;
  Changed(control);
  return true;
}

bool UserTypeChars(HWND control, std::string_view text) {
  if (!TakesTyping(control, text)) return false;
  // Moving to the control as the keyboard does selects its text.
  HWND parent = GetParent(control);
  if (parent && KindOf(parent) == ControlKind::Dialog) {
    SendMessage(parent, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  } else {
    SetFocus(control);
    SendMessage(control, EM_SETSEL, 0, -1);
  }
  for (size_t i = 0; i < text.size() && IsWindow(control); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A line break is typed as Control-Enter, which every multi-line edit takes.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\r') c = '\n';
    SendMessage(control, WM_CHAR, c, 1);
  }
  return IsWindow(control);
}

}  // namespace plat
