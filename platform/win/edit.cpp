// The edit control: single-line, multi-line, read-only and number-only.
#include <algorithm>
#include <cctype>

#include "platform/base/hooks.h"
#include "platform/win/controls_impl.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"

namespace plat::win {

namespace {

EditData* EditState(Window* w) {
  if (!w->control) w->control = std::make_unique<EditData>();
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

// Replaces the selection with text, as typing or pasting does.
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
  if (byUser) {
    int room = d->limit - (Length(w) - (b - a));
    if (room < static_cast<int>(insert.size())) {
      insert.resize(static_cast<size_t>(std::max(0, room)));
      NotifyParentCommand(hwnd, EN_MAXTEXT);
      w = Find(hwnd);
      if (!w) return false;
    }
  }
  d->undo = w->text;
  std::string t = w->text;
  t.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), insert);
  d->selStart = d->selEnd = a + static_cast<int>(insert.size());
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
      int c = static_cast<int>(wParam & 0xFF);
      switch (c) {
        case 1:  // Control-A
          d->selStart = 0;
          d->selEnd = Length(w);
          return 0;
        case 3: Copy(w, d); return 0;
        case 22: SendMessage(hwnd, WM_PASTE, 0, 0); return 0;
        case 24: SendMessage(hwnd, WM_CUT, 0, 0); return 0;
        case 26: SendMessage(hwnd, WM_UNDO, 0, 0); return 0;
        case 8:
          if (w->style & ES_READONLY) return 0;
          if (d->selStart == d->selEnd && d->selStart > 0) --d->selStart;
          ReplaceSelection(hwnd, std::string(), true);
          return 0;
        case 13:
          if (multi && !(w->style & ES_READONLY)) ReplaceSelection(hwnd, "\r\n", true);
          return 0;
        case 9:
        case 27: return 0;
        default:
          if (c < 32) return 0;
          if ((w->style & ES_NUMBER) && !(c >= '0' && c <= '9')) return 0;
          ReplaceSelection(hwnd, std::string(1, static_cast<char>(c)), true);
          return 0;
      }
    }
    case WM_KEYDOWN: {
      int n = Length(w);
      bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      int caret = d->selEnd;
      switch (static_cast<int>(wParam)) {
        case VK_DELETE:
          if (w->style & ES_READONLY) return 0;
          if (shift) {
            SendMessage(hwnd, WM_CUT, 0, 0);
            return 0;
          }
          if (d->selStart == d->selEnd && d->selEnd < n) ++d->selEnd;
          ReplaceSelection(hwnd, std::string(), true);
          return 0;
        case VK_INSERT:
          if (shift)
            SendMessage(hwnd, WM_PASTE, 0, 0);
          else if (GetKeyState(VK_CONTROL) & 0x8000)
            Copy(w, d);
          return 0;
        case VK_LEFT: caret = std::max(0, caret - 1); break;
        case VK_RIGHT: caret = std::min(n, caret + 1); break;
        case VK_HOME: caret = 0; break;
        case VK_END: caret = n; break;
        default: return 0;
      }
      d->selEnd = caret;
      if (!shift) d->selStart = caret;
      return 0;
    }
    case WM_CUT:
      if (w->style & ES_READONLY) return 0;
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
    case EM_LIMITTEXT: d->limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)); return 0;
    case EM_GETLIMITTEXT: return d->limit;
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
      auto starts = LineStarts(w->text);
      int line = static_cast<int>(wParam);
      char* buf = reinterpret_cast<char*>(lParam);
      if (!buf || line < 0 || line >= static_cast<int>(starts.size())) return 0;
      WORD room = *reinterpret_cast<WORD*>(buf);
      int len = std::min<int>(room, LineLength(w->text, starts, line));
      std::copy_n(w->text.begin() + starts[static_cast<size_t>(line)], len, buf);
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
      LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
      if (multi) {
        const MSG* m = reinterpret_cast<const MSG*>(lParam);
        bool plainReturn = m && m->message == WM_KEYDOWN && m->wParam == static_cast<WPARAM>(VK_RETURN) &&
                           !(w->style & ES_WANTRETURN);
        bool escOrTab = m && m->message == WM_KEYDOWN &&
                        (m->wParam == static_cast<WPARAM>(VK_ESCAPE) || m->wParam == static_cast<WPARAM>(VK_TAB));
        if (!plainReturn && !escOrTab) code |= DLGC_WANTALLKEYS;
      }
      return code;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::win

namespace plat {

using namespace win;

bool UserTypeText(HWND edit, std::string_view text) {
  Window* w = Find(edit);
  if (!w || !IsWindowEnabled(edit)) return false;
  ControlKind kind = ClassOf(w).kind;
  if (kind == ControlKind::ComboBox) {
    if ((w->style & 3) == CBS_DROPDOWNLIST) return false;
    w->text = std::string(text);
    ++w->textVersion;
    if (CurrentBackend()) CurrentBackend()->WindowChanged(edit);
    NotifyParentCommand(edit, CBN_EDITUPDATE);
    NotifyParentCommand(edit, CBN_EDITCHANGE);
    return true;
  }
  if (kind != ControlKind::Edit) return false;
  if (w->style & ES_READONLY) return false;
  if ((w->style & ES_NUMBER) && !AllDigits(text)) return false;
  EditData* d = EditState(w);
  d->selStart = 0;
  d->selEnd = Length(w);
  return ReplaceSelection(edit, std::string(text), true);
}

}  // namespace plat
