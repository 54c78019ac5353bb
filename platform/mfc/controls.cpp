/*
 * Turns typed calls into window messages and the results back into int, bool or string. Create
 * goes through CreateControl and has to come first; after that the methods send messages to the
 * window they made. Scroll bars differ: they call the plat scroll functions on their own handle
 * and, without a window, do nothing or give zero or false. Text is read into a local buffer and
 * returned as a copy, and a failed read gives an empty string.
 */
#include "platform/mfc/controls.h"

#include <algorithm>
#include <vector>

#include "platform/win/commctrl_defs.h"
#include "platform/win/window.h"

namespace plat::mfc {

// A null text becomes an empty string before it reaches CreateEx. The leading 0 there is the
// extended style.
bool CreateControl(Window& control, const char* className, const char* text, DWORD style, const RECT& rect,
                   const Window& parent, UINT id) {
  return control.CreateEx(0, className, text ? text : "", style | WS_CHILD, rect, parent.GetSafeHwnd(), id);
}

// ---- Button ----

bool Button::Create(const char* caption, DWORD style, const RECT& rect, const Window& parent, UINT id) {
  return CreateControl(*this, WC_BUTTONA, caption, style, rect, parent, id);
}

int Button::GetCheck() { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void Button::SetCheck(int state) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(state)); }

// ---- Edit ----

bool Edit::Create(DWORD style, const RECT& rect, const Window& parent, UINT id) {
  return CreateControl(*this, WC_EDITA, "", style, rect, parent, id);
}

int Edit::GetLineCount() { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }

// The room is kept between 2, so that the size word fits in the buffer, and 65535, the most a WORD
// can hold: 100000 becomes 65535.
std::string Edit::GetLine(int line, int maxLength) {
  // The message takes the buffer's room in its first two bytes.
  int room = std::clamp(maxLength, 2, 0xFFFF);
  // EM_GETLINE adds no terminator, so one zero byte is kept beyond the room.
  std::vector<char> buf(static_cast<size_t>(room) + 1, 0);
  WORD size = static_cast<WORD>(room);
  // Copied byte by byte, because a char buffer should not be written through a WORD pointer.
  std::copy_n(reinterpret_cast<const char*>(&size), sizeof size, buf.data());
  LRESULT n = SendMessage(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buf.data()));
  // An empty line and a line number past the end both land here. The buffer may still hold the
  // size bytes, so it must not be read as text.
  if (n <= 0) return std::string();
  return std::string(buf.data(), static_cast<size_t>(std::min<LRESULT>(n, room)));
}

bool Edit::GetModify() { return SendMessage(EM_GETMODIFY) != 0; }
void Edit::SetModify(bool modified) { SendMessage(EM_SETMODIFY, modified ? TRUE : FALSE); }
// A negative limit becomes 0; cast directly to the unsigned WPARAM it would turn into a huge one.
void Edit::LimitText(int maxChars) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(std::max(0, maxChars))); }

// ---- ComboBox ----

bool ComboBox::Create(DWORD style, const RECT& rect, const Window& parent, UINT id) {
  return CreateControl(*this, WC_COMBOBOXA, "", style, rect, parent, id);
}

namespace {
// The text travels as a bare pointer in LPARAM; null is replaced so that the control gets a valid
// empty string.
LPARAM TextParam(const char* text) { return reinterpret_cast<LPARAM>(text ? text : ""); }
}  // namespace

int ComboBox::AddString(const char* text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, TextParam(text))); }
// CB_INSERTSTRING puts the entry at the index given even in a CBS_SORT box, where AddString would
// sort it in.
int ComboBox::InsertString(int index, const char* text) {
  return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), TextParam(text)));
}
int ComboBox::DeleteString(int index) {
  return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(index)));
}
void ComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int ComboBox::GetCount() { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
int ComboBox::GetCurSel() { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
// Clearing with -1 also returns CB_ERR, so that result is no failure in this case.
int ComboBox::SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index))); }

// Asks for the length first, then fetches the text into a buffer one byte longer for the
// terminator: a three-character entry gets four bytes. A bad index gives a negative length and
// stops before the buffer is made.
std::string ComboBox::GetLBText(int index) {
  LRESULT len = SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
  if (len < 0) return std::string();
  std::vector<char> buf(static_cast<size_t>(len) + 1, 0);
  LRESULT n = SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf.data()));
  if (n < 0) return std::string();
  return std::string(buf.data(), static_cast<size_t>(std::min(n, len)));
}

int ComboBox::SetItemData(int index, DWORD_PTR data) {
  return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
// An error comes back as CB_ERR cast to unsigned, all bits set, and cannot be told from an entry
// that stores that value.
DWORD_PTR ComboBox::GetItemData(int index) {
  return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}
int ComboBox::FindString(int startAfter, const char* prefix) {
  return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(startAfter), TextParam(prefix)));
}
int ComboBox::FindStringExact(int startAfter, const char* text) {
  return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), TextParam(text)));
}
// Unlike the two searches above, this also makes the entry it finds the current selection.
int ComboBox::SelectString(int startAfter, const char* prefix) {
  return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(startAfter), TextParam(prefix)));
}

// ---- TabControl ----

bool TabControl::Create(DWORD style, const RECT& rect, const Window& parent, UINT id) {
  return CreateControl(*this, WC_TABCONTROLA, "", style, rect, parent, id);
}

int TabControl::InsertItem(int index, const char* text, LPARAM data) {
  // pszText is not const, so the item gets a private copy of the text, which has to live until
  // SendMessage returns.
  std::string copy = text ? text : "";
  TCITEMA item;
  item.mask = TCIF_TEXT | TCIF_PARAM;
  item.pszText = copy.data();
  item.lParam = data;
  return static_cast<int>(SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

bool TabControl::DeleteAllItems() { return SendMessage(TCM_DELETEALLITEMS) != 0; }
int TabControl::GetItemCount() { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
int TabControl::GetCurSel() { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
int TabControl::SetCurSel(int index) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(index))); }

LPARAM TabControl::GetItemData(int index) {
  TCITEMA item;
  item.mask = TCIF_PARAM;
  // A failed query gives 0, the same as a tab inserted with the default data.
  if (!SendMessage(TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item))) return 0;
  return item.lParam;
}

std::string TabControl::GetItemText(int index) {
  char buf[256] = {0};
  TCITEMA item;
  item.mask = TCIF_TEXT;
  item.pszText = buf;
  // The control is told the buffer's full size, terminator included, so a longer label comes back
  // cut to 255 characters.
  item.cchTextMax = sizeof buf;
  if (!SendMessage(TCM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item))) return std::string();
  // Read through item.pszText and not buf, because a tab control may answer by pointing the field
  // at its own text.
  return item.pszText ? std::string(item.pszText) : std::string();
}

// ---- ScrollBar ----

bool ScrollBar::Create(DWORD style, const RECT& rect, const Window& parent, UINT id) {
  return CreateControl(*this, WC_SCROLLBARA, "", style, rect, parent, id);
}

void ScrollBar::SetScrollRange(int minPos, int maxPos, bool redraw) {
  // The plat:: prefix is needed here and below: without it the name would mean this method itself.
  // SB_CTL says the window is itself the bar, not a window with bars on its edges.
  if (m_hWnd) plat::SetScrollRange(m_hWnd, SB_CTL, minPos, maxPos, redraw);
}

// Either pointer may be null when only one end is wanted. Without a window both ends are 0.
void ScrollBar::GetScrollRange(int* minPos, int* maxPos) {
  int lo = 0, hi = 0;
  if (m_hWnd) plat::GetScrollRange(m_hWnd, SB_CTL, &lo, &hi);
  if (minPos) *minPos = lo;
  if (maxPos) *maxPos = hi;
}

int ScrollBar::SetScrollPos(int pos, bool redraw) { return m_hWnd ? plat::SetScrollPos(m_hWnd, SB_CTL, pos, redraw) : 0; }
int ScrollBar::GetScrollPos() { return m_hWnd ? plat::GetScrollPos(m_hWnd, SB_CTL) : 0; }

// True means only that there was a window to pass the values to; the result of the plat call is
// dropped.
bool ScrollBar::SetScrollInfo(const SCROLLINFO& info, bool redraw) {
  if (!m_hWnd) return false;
  plat::SetScrollInfo(m_hWnd, SB_CTL, &info, redraw);
  return true;
}

bool ScrollBar::GetScrollInfo(SCROLLINFO* info, UINT mask) {
  if (!m_hWnd || !info) return false;
  // Replaces whatever mask the caller had put in the structure.
  info->fMask = mask;
  return plat::GetScrollInfo(m_hWnd, SB_CTL, info);
}

int ScrollBar::GetScrollLimit() {
  SCROLLINFO info;
  if (!GetScrollInfo(&info, SIF_RANGE | SIF_PAGE)) return 0;
  int page = static_cast<int>(info.nPage);
  // Range 0..99 with page 10 gives 99 - 9 = 90, where the last page ends exactly at 99. A page of
  // 0 or 1 takes nothing off, and a page larger than the range gives the lower end: 0..5 with page
  // 10 gives 0.
  return std::max(info.nMin, info.nMax - std::max(page - 1, 0));
}

}  // namespace plat::mfc
