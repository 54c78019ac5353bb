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

}  // namespace

bool ReplaceTextRange(std::string& text, int a, int b, std::string insert, int64_t limit) {
  int64_t room = limit < 0 ? INT64_MAX : limit - (static_cast<int64_t>(text.size()) - (b - a));
  bool whole = room >= static_cast<int64_t>(insert.size());
  if (!whole) insert.resize(static_cast<size_t>(std::max<int64_t>(0, room)));
  text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), insert);
  return whole;
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  EditData* d = EditState(w);
  bool multi = (w->style & ES_MULTILINE) != 0;
  switch (msg) {
    case WM_SETTEXT: {
      SetTextNotify(hwnd, w, ParamText(lParam), !multi);
      w = Find(hwnd);
      if (w) {
        d = EditState(w);
        d->selStart = d->selEnd = 0;
        d->modified = false;
        d->firstVisibleLine = 0;
      }
      return TRUE;
    }
    case WM_CHAR: {
      // The control answers 1 to every character, used or not.
      int c = static_cast<int>(wParam & 0xFF);
      bool readOnly = (w->style & ES_READONLY) != 0;
      switch (c) {
        case 1:  // Control-A
          d->selStart = 0;
          d->selEnd = Length(w);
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
          // In a dialog, Enter belongs to the default button unless the
          // edit wants it (its key-down has pressed that button).
          if (multi && ((w->style & ES_WANTRETURN) || !d->inDialog) && !readOnly) ReplaceSelection(hwnd, "\r\n", true);
          return 1;
        case 10:  // Control-Enter breaks the line in any multi-line edit
          if (multi && !readOnly) ReplaceSelection(hwnd, "\r\n", true);
          return 1;
        case 9:
          // Outside dialogs a multi-line edit takes tabs; in one, Tab moves on.
          if (multi && !readOnly && !d->inDialog) ReplaceSelection(hwnd, "\t", true);
          return 1;
        default:
          if (c < 32) return 1;
          if ((w->style & ES_NUMBER) && !(c >= '0' && c <= '9')) return 1;
          ReplaceSelection(hwnd, std::string(1, static_cast<char>(c)), true);
          return 1;
      }
    }
    case WM_KEYDOWN: {
      // The control answers TRUE to every key.
      int n = Length(w);
      bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
      int caret = d->selEnd;
      switch (static_cast<int>(wParam)) {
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
          if (multi && d->inDialog) PostMessage(GetParent(hwnd), WM_CLOSE, 0, 0);
          return TRUE;
        case VK_TAB:
          if (multi && d->inDialog) SendMessage(GetParent(hwnd), WM_NEXTDLGCTL, shift ? 1 : 0, 0);
          return TRUE;
        case VK_RETURN:
          if (multi && d->inDialog && !(w->style & ES_WANTRETURN) && !ctrl) PressDefaultButton(GetParent(hwnd));
          return TRUE;
        case VK_LEFT: caret = std::max(0, caret - 1); break;
        case VK_RIGHT: caret = std::min(n, caret + 1); break;
        case VK_HOME: caret = 0; break;
        case VK_END: caret = n; break;
        default: return TRUE;
      }
      d->selEnd = caret;
      if (!shift) d->selStart = caret;
      return TRUE;
    }
    case WM_CUT:
      // A password is neither copied nor cut.
      if (w->style & (ES_READONLY | ES_PASSWORD)) return 0;
      Copy(w, d);
      ReplaceSelection(hwnd, std::string(), true);
      return 0;
    case WM_COPY: Copy(w, d); return 0;
    case WM_PASTE: {
      std::string t;
      if (!ClipboardGetText(t)) return 0;
      if (!multi) {
        size_t eol = t.find_first_of("\r\n");
        if (eol != std::string::npos) t.resize(eol);
      }
      if ((w->style & ES_NUMBER) && !AllDigits(t)) return 0;
      ReplaceSelection(hwnd, t, true);
      return 0;
    }
    case WM_CLEAR:
      if (!(w->style & ES_READONLY)) ReplaceSelection(hwnd, std::string(), true);
      return 0;
    case WM_UNDO:
    case EM_UNDO: {
      std::string before = d->undo;
      d->undo = w->text;
      SetTextNotify(hwnd, w, before, true);
      return TRUE;
    }
    case EM_CANUNDO: return TRUE;
    case EM_GETSEL: {
      ClampSel(w, d);
      DWORD a = static_cast<DWORD>(std::min(d->selStart, d->selEnd));
      DWORD b = static_cast<DWORD>(std::max(d->selStart, d->selEnd));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min<DWORD>(a, 0xFFFF)),
                                           static_cast<WORD>(std::min<DWORD>(b, 0xFFFF))));
    }
    case EM_SETSEL: {
      int a = static_cast<int>(static_cast<intptr_t>(wParam));
      int b = static_cast<int>(lParam);
      if (a == -1) {
        d->selStart = d->selEnd;
        return 0;
      }
      if (b == -1 || b > Length(w)) b = Length(w);
      if (a < 0 || a > Length(w)) a = Length(w);
      d->selStart = a;
      d->selEnd = b;
      return 0;
    }
    case EM_REPLACESEL: ReplaceSelection(hwnd, ParamText(lParam), false); return 0;
    case EM_GETMODIFY: return d->modified ? TRUE : FALSE;
    case EM_SETMODIFY: d->modified = wParam != 0; return 0;
    case EM_LIMITTEXT: {
      int64_t most = multi ? kMultiLineMaxLimit : kSingleLineMaxLimit;
      d->limit = wParam == 0 ? most : std::min<int64_t>(static_cast<int64_t>(wParam), most);
      return 0;
    }
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(d->limit);
    case EM_SETREADONLY:
      if (wParam)
        w->style |= ES_READONLY;
      else
        w->style &= ~ES_READONLY;
      if (CurrentBackend()) CurrentBackend()->WindowChanged(hwnd);
      return TRUE;
    case EM_GETLINECOUNT: return multi ? static_cast<LRESULT>(LineStarts(w->text).size()) : 1;
    case EM_LINEINDEX: {
      auto starts = LineStarts(w->text);
      int line = static_cast<int>(static_cast<intptr_t>(wParam));
      if (line == -1) line = LineOf(starts, d->selEnd);
      if (line < 0 || line >= static_cast<int>(starts.size())) return -1;
      return starts[static_cast<size_t>(line)];
    }
    case EM_LINEFROMCHAR: {
      auto starts = LineStarts(w->text);
      int index = static_cast<int>(static_cast<intptr_t>(wParam));
      if (index < 0) index = std::min(d->selStart, d->selEnd);
      return LineOf(starts, std::min(index, Length(w)));
    }
    case EM_LINELENGTH: {
      auto starts = LineStarts(w->text);
      int index = static_cast<int>(static_cast<intptr_t>(wParam));
      if (index < 0) return 0;
      return LineLength(w->text, starts, LineOf(starts, std::min(index, Length(w))));
    }
    case EM_GETLINE: {
      // A single-line edit has one line, whatever number is asked for.
      char* buf = reinterpret_cast<char*>(lParam);
      if (!buf) return 0;
      WORD room = 0;
      std::memcpy(&room, buf, sizeof(room));
      int from = 0;
      int len = Length(w);
      if (multi) {
        auto starts = LineStarts(w->text);
        int line = static_cast<int>(wParam);
        if (line < 0 || line >= static_cast<int>(starts.size())) return 0;
        from = starts[static_cast<size_t>(line)];
        len = LineLength(w->text, starts, line);
      }
      len = std::min<int>(room, len);
      std::copy_n(w->text.begin() + from, len, buf);
      return len;
    }
    case EM_LINESCROLL: {
      int lines = static_cast<int>(LineStarts(w->text).size());
      d->firstVisibleLine = std::clamp(d->firstVisibleLine + static_cast<int>(lParam), 0, std::max(0, lines - 1));
      if (CurrentBackend()) CurrentBackend()->WindowChanged(hwnd);
      return TRUE;
    }
    case EM_SCROLLCARET: {
      auto starts = LineStarts(w->text);
      d->firstVisibleLine = LineOf(starts, d->selEnd);
      if (CurrentBackend()) CurrentBackend()->WindowChanged(hwnd);
      return TRUE;
    }
    case EM_GETFIRSTVISIBLELINE: return d->firstVisibleLine;
    case EM_GETRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (r) GetClientRect(hwnd, r);
      return 0;
    }
    case WM_SETFOCUS: NotifyParentCommand(hwnd, EN_SETFOCUS); return 0;
    case WM_KILLFOCUS: NotifyParentCommand(hwnd, EN_KILLFOCUS); return 0;
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    case WM_GETDLGCODE: {
      // Asked with a message, the edit learns that a dialog handles its keys.
      if (lParam) d->inDialog = true;
      LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
      if (multi) code |= DLGC_WANTALLKEYS;
      return code;
    }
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
