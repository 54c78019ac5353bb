// The combo box: a drop-down list with or without an edit field, sorted or
// not, with item data per item.
#include <algorithm>

#include "platform/base/codepage.h"
#include "platform/win/controls_impl.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"

namespace plat::win {

int FindListString(const std::vector<ListItem>& items, int start, const std::string& text, bool exact) {
  int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  if (start < -1 || start >= n) start = -1;
  std::string low = LowerCp1251(text);
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    std::string item = LowerCp1251(items[static_cast<size_t>(i)].text);
    bool hit = exact ? item == low : item.compare(0, low.size(), low) == 0;
    if (hit) return i;
  }
  return -1;
}

int SortedInsertIndex(const std::vector<ListItem>& items, const std::string& text) {
  int i = 0;
  while (i < static_cast<int>(items.size()) && CompareNoCase(items[static_cast<size_t>(i)].text, text) <= 0) ++i;
  return i;
}

namespace {

ComboData* ComboState(Window* w) {
  if (!w->control) w->control = std::make_unique<ComboData>();
  return static_cast<ComboData*>(w->control.get());
}

bool IsDropList(const Window* w) { return (w->style & 3) == CBS_DROPDOWNLIST; }

// The edit field follows the selection, with its whole text selected.
void SyncEdit(Window* w, ComboData* d) {
  std::string t = d->cur >= 0 ? d->items[static_cast<size_t>(d->cur)].text : std::string();
  if (!IsDropList(w) && d->cur < 0) return;
  if (w->text != t) {
    w->text = t;
    ++w->textVersion;
  }
  d->editSelStart = 0;
  d->editSelEnd = static_cast<int>(t.size());
}

LRESULT SetCurSel(HWND hwnd, Window* w, ComboData* d, int index) {
  if (index < 0 || index >= static_cast<int>(d->items.size())) {
    d->cur = -1;
    if (IsDropList(w)) SyncEdit(w, d);
    Changed(hwnd);
    return CB_ERR;
  }
  d->cur = index;
  SyncEdit(w, d);
  Changed(hwnd);
  return index;
}

// A choice by the user's mouse or keys. The parent hears of it while an edit
// field still holds the old text; the field takes the item's text after the
// notifications (a drop-down list shows its selection at once).
void SelectByUser(HWND hwnd, int index, bool endOk) {
  Window* w = Find(hwnd);
  if (!w) return;
  ComboData* d = ComboState(w);
  if (index < 0 || index >= static_cast<int>(d->items.size())) return;
  d->cur = index;
  if (IsDropList(w)) SyncEdit(w, d);
  Changed(hwnd);
  NotifyParentCommand(hwnd, CBN_SELCHANGE);
  if (endOk) NotifyParentCommand(hwnd, CBN_SELENDOK);
  if ((w = Find(hwnd)) == nullptr) return;
  SyncEdit(w, ComboState(w));
  Changed(hwnd);
}

// Replaces the edit field's selection with text, as typing does.
void ReplaceEditSelection(HWND hwnd, Window* w, ComboData* d, std::string insert) {
  int n = static_cast<int>(w->text.size());
  int a = std::clamp(std::min(d->editSelStart, d->editSelEnd), 0, n);
  int b = std::clamp(std::max(d->editSelStart, d->editSelEnd), 0, n);
  std::string t = w->text;
  ReplaceTextRange(t, a, b, std::move(insert), d->limit > 0 ? d->limit : -1);
  int caret = static_cast<int>(t.size()) - (n - b);
  if (a == b && caret == a) return;  // nothing removed and nothing room for
  w->text = std::move(t);
  ++w->textVersion;
  d->editSelStart = d->editSelEnd = caret;
  Changed(hwnd);
  NotifyParentCommand(hwnd, CBN_EDITUPDATE);
  NotifyParentCommand(hwnd, CBN_EDITCHANGE);
}

void SetEditSel(Window* w, ComboData* d, int a, int b) {
  int n = static_cast<int>(w->text.size());
  d->editSelStart = a < 0 ? n : std::min(a, n);
  d->editSelEnd = b < 0 ? n : std::min(b, n);
}

}  // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  ComboData* d = ComboState(w);
  int n = static_cast<int>(d->items.size());
  int index = static_cast<int>(static_cast<intptr_t>(wParam));
  auto valid = [&](int i) { return i >= 0 && i < n; };
  switch (msg) {
    case WM_NCCREATE:
      // A combo box starts with an empty edit field: its creation text is
      // not shown.
      return TRUE;
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      ListItem item;
      item.text = ParamText(lParam);
      int at;
      if (msg == CB_ADDSTRING)
        at = (w->style & CBS_SORT) ? SortedInsertIndex(d->items, item.text) : n;
      else {
        if (index > n) return CB_ERR;
        at = index < 0 ? n : index;
      }
      d->items.insert(d->items.begin() + at, std::move(item));
      if (d->cur >= at) ++d->cur;
      Changed(hwnd);
      return at;
    }
    case CB_DELETESTRING:
      if (!valid(index)) return CB_ERR;
      d->items.erase(d->items.begin() + index);
      if (d->cur == index)
        d->cur = -1;
      else if (d->cur > index)
        --d->cur;
      Changed(hwnd);
      return static_cast<LRESULT>(d->items.size());
    case CB_RESETCONTENT:
      d->items.clear();
      d->cur = -1;
      w->text.clear();
      ++w->textVersion;
      Changed(hwnd);
      return CB_OKAY;
    case CB_GETCOUNT: return n;
    case CB_GETCURSEL: return d->cur;
    case CB_SETCURSEL: return SetCurSel(hwnd, w, d, index);
    case CB_GETLBTEXT:
      if (!valid(index)) return CB_ERR;
      if (lParam) {
        const std::string& t = d->items[static_cast<size_t>(index)].text;
        // The caller sized its buffer with CB_GETLBTEXTLEN, as the system requires.
        std::copy(t.begin(), t.end(), reinterpret_cast<char*>(lParam));
        reinterpret_cast<char*>(lParam)[t.size()] = '\0';
      }
      return static_cast<LRESULT>(d->items[static_cast<size_t>(index)].text.size());
    case CB_GETLBTEXTLEN:
      if (!valid(index)) return CB_ERR;
      return static_cast<LRESULT>(d->items[static_cast<size_t>(index)].text.size());
    case CB_GETITEMDATA:
      if (!valid(index)) return CB_ERR;
      return d->items[static_cast<size_t>(index)].data;
    case CB_SETITEMDATA:
      if (!valid(index)) return CB_ERR;
      d->items[static_cast<size_t>(index)].data = lParam;
      return CB_OKAY;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
      int i = FindListString(d->items, index, ParamText(lParam), msg == CB_FINDSTRINGEXACT);
      return i < 0 ? CB_ERR : i;
    }
    case CB_SELECTSTRING: {
      int i = FindListString(d->items, index, ParamText(lParam), false);
      if (i < 0) return CB_ERR;
      return SetCurSel(hwnd, w, d, i);
    }
    case CB_SHOWDROPDOWN:
      if (wParam && !d->dropped) {
        NotifyParentCommand(hwnd, CBN_DROPDOWN);
        if ((w = Find(hwnd)) != nullptr) ComboState(w)->dropped = true;
        Changed(hwnd);
      } else if (!wParam && d->dropped) {
        d->dropped = false;
        Changed(hwnd);
        NotifyParentCommand(hwnd, CBN_CLOSEUP);
      }
      return TRUE;
    case CB_GETDROPPEDSTATE: return d->dropped ? TRUE : FALSE;
    case CB_LIMITTEXT: d->limit = static_cast<int>(wParam); return TRUE;
    case CB_GETEDITSEL:
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(d->editSelStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(d->editSelEnd);
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(d->editSelStart), static_cast<WORD>(d->editSelEnd)));
    case CB_SETEDITSEL:
      if (IsDropList(w)) return CB_ERR;
      SetEditSel(w, d, static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))),
                 static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))));
      return TRUE;
    case EM_SETSEL:
      // The dialog manager selects the text of the control it moves to; here
      // that is the edit field.
      if (IsDropList(w)) return 0;
      if (static_cast<int>(static_cast<intptr_t>(wParam)) == -1) {
        d->editSelStart = d->editSelEnd;
        return 0;
      }
      SetEditSel(w, d, static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam));
      return 0;
    case CB_GETITEMHEIGHT: return 16;
    case CB_SETITEMHEIGHT: return 0;
    case CB_GETDROPPEDWIDTH:
    case CB_SETDROPPEDWIDTH: {
      // 0 and -1 only ask; a width below the combo's own gives the combo's.
      int asked = static_cast<int>(static_cast<intptr_t>(wParam));
      if (msg == CB_SETDROPPEDWIDTH && asked != 0 && asked != -1) d->droppedWidth = asked;
      RECT r;
      GetWindowRect(hwnd, &r);
      return std::max<LRESULT>(d->droppedWidth, r.right - r.left);
    }
    case CB_GETTOPINDEX: return 0;
    case CB_SETTOPINDEX: return valid(index) ? 0 : CB_ERR;
    case CB_SETEXTENDEDUI:
    case CB_GETEXTENDEDUI: return 0;
    case CB_GETDROPPEDCONTROLRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (r) GetWindowRect(hwnd, r);
      return TRUE;
    }
    case WM_SETTEXT: {
      std::string t = ParamText(lParam);
      if (IsDropList(w)) {
        int i = FindListString(d->items, -1, t, true);
        if (i < 0) return CB_ERR;
        SetCurSel(hwnd, w, d, i);
        return TRUE;
      }
      w->text = t;
      ++w->textVersion;
      d->editSelStart = d->editSelEnd = 0;
      Changed(hwnd);
      return TRUE;
    }
    case WM_CHAR: {
      int c = static_cast<int>(wParam & 0xFF);
      if (IsDropList(w)) {
        if (c < 32) return 0;
        int i = FindListString(d->items, d->cur, std::string(1, static_cast<char>(c)), false);
        if (i >= 0 && i != d->cur) SelectByUser(hwnd, i, true);
        return 0;
      }
      // Typing replaces the edit field's selection; Backspace without one
      // takes the character before the caret.
      if (c == 8) {
        if (d->editSelStart == d->editSelEnd && d->editSelStart > 0) --d->editSelStart;
        ReplaceEditSelection(hwnd, w, d, std::string());
      } else if (c >= 32) {
        ReplaceEditSelection(hwnd, w, d, std::string(1, static_cast<char>(c)));
      }
      return 0;
    }
    case WM_KEYDOWN: {
      int vk = static_cast<int>(wParam);
      int next = d->cur;
      if (vk == VK_DOWN)
        next = std::min(n - 1, d->cur + 1);
      else if (vk == VK_UP)
        next = std::max(0, d->cur - 1);
      else if (vk == VK_HOME)
        next = 0;
      else if (vk == VK_END)
        next = n - 1;
      else if (vk == VK_F4 || (vk == VK_DOWN && (GetKeyState(VK_MENU) & 0x8000))) {
        UserDropDownCombo(hwnd, !d->dropped);
        return 0;
      } else if ((vk == VK_RETURN || vk == VK_ESCAPE) && d->dropped) {
        if (vk == VK_RETURN) NotifyParentCommand(hwnd, CBN_SELENDOK);
        UserDropDownCombo(hwnd, false);
        return 0;
      } else {
        return 0;
      }
      if (next >= 0 && next != d->cur) SelectByUser(hwnd, next, !d->dropped);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      UserDropDownCombo(hwnd, !d->dropped);
      return 0;
    case WM_SETFOCUS:
      // The keyboard focus selects the whole edit field, so typing replaces it.
      if (!IsDropList(w)) SetEditSel(w, d, 0, -1);
      NotifyParentCommand(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (d->dropped) UserDropDownCombo(hwnd, false);
      NotifyParentCommand(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
      if (d->dropped) code |= DLGC_WANTALLKEYS;
      if (!IsDropList(w)) code |= DLGC_HASSETSEL;
      return code;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::win

namespace plat {

using namespace win;

bool UserSelectComboItem(HWND combo, int index) {
  Window* w = Find(combo);
  if (!w || ClassOf(w).kind != ControlKind::ComboBox || !IsWindowEnabled(combo)) return false;
  ComboData* d = ComboState(w);
  if (index < 0 || index >= static_cast<int>(d->items.size())) return false;
  bool wasDropped = d->dropped;
  if (!wasDropped) {
    NotifyParentCommand(combo, CBN_DROPDOWN);
    if (!(w = Find(combo))) return false;
    ComboState(w)->dropped = true;
  }
  SelectByUser(combo, index, true);
  if ((w = Find(combo)) != nullptr) {
    ComboState(w)->dropped = false;
    Changed(combo);
    NotifyParentCommand(combo, CBN_CLOSEUP);
  }
  return true;
}

bool win::TypeComboText(HWND combo, std::string_view text) {
  Window* w = Find(combo);
  if (!w || IsDropList(w)) return false;
  ComboData* d = ComboState(w);
  SetEditSel(w, d, 0, -1);
  ReplaceEditSelection(combo, w, d, std::string(text));
  return true;
}

bool UserDropDownCombo(HWND combo, bool open) {
  Window* w = Find(combo);
  if (!w || ClassOf(w).kind != ControlKind::ComboBox || !IsWindowEnabled(combo)) return false;
  ComboData* d = ComboState(w);
  if (open == d->dropped) return true;
  if (open) {
    NotifyParentCommand(combo, CBN_DROPDOWN);
    if ((w = Find(combo)) != nullptr) ComboState(w)->dropped = true;
  } else {
    NotifyParentCommand(combo, CBN_SELENDCANCEL);
    if ((w = Find(combo)) != nullptr) ComboState(w)->dropped = false;
    NotifyParentCommand(combo, CBN_CLOSEUP);
  }
  Changed(combo);
  return true;
}

}  // namespace plat
