// The controls that hold a position in a range: the track bar (slider), the
// scroll bar and the up-down (spin) control with its buddy edit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/win/controls_impl.h"
#include "platform/win/dialog.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"

namespace plat::win {

namespace {

// Creates the control's data on first use, so any message may come first. The cast is unchecked: T
// must be the type that belongs to the window's class, which is why the User functions test
// ClassOf before they call this.
template <typename T>
T* DataT(Window* w) {
  if (!w->control) w->control = std::make_unique<T>();
  return static_cast<T*>(w->control.get());
}

// The parent handles the message before this returns, so callers store the new position first.
// Only the low 16 bits of pos travel in wParam: 70000 arrives as 4464, while the control itself
// keeps the full value.
void SendScroll(HWND control, bool vertical, WORD code, int pos) {
  HWND parent = GetParent(control);
  if (!parent) return;
  SendMessage(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
              reinterpret_cast<LPARAM>(control));
}

// ---- Track bar ----

void ClampTrack(TrackbarData* d) { d->pos = std::clamp(d->pos, std::min(d->min, d->max), std::max(d->min, d->max)); }

// ---- Scroll bar ----

int ScrollLimit(const ScrollState& s) { return std::max(s.min, s.max - std::max(0, static_cast<int>(s.page) - 1)); }
// The last position is the one where the page still fits: with a range of 0 to 99 and a page of
// 10, ScrollLimit gives 90. A page larger than the range leaves only s.min.
void ClampScroll(ScrollState& s) { s.pos = std::clamp(s.pos, s.min, ScrollLimit(s)); }

// ---- Up-down ----

bool UpDownVertical(const Window* w) { return !(w->style & UDS_HORZ); }

// Does nothing unless the style asks for a number in the buddy and the buddy still exists; the
// handle is kept after that window is destroyed, hence the IsWindow test.
void SetBuddyText(HWND updown, Window* w, UpDownData* d) {
  if (!(w->style & UDS_SETBUDDYINT) || !d->buddy || !IsWindow(d->buddy)) return;
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%d", d->pos);
  (void)updown;
  SetWindowText(d->buddy, buf);
}

// Reads the buddy's number; false when it holds none.
bool ReadBuddy(Window* w, UpDownData* d, int* out) {
  if (!(w->style & UDS_SETBUDDYINT) || !d->buddy || !IsWindow(d->buddy)) return false;
  std::string t = GetWindowTextString(d->buddy);
  if (t.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(t.c_str(), &end, 10);
  // The whole text has to be a number: "12" is read, but "12px" and "1,000" are refused and leave
  // *out untouched.
  if (end == t.c_str() || *end != '\0') return false;
  *out = static_cast<int>(v);
  return true;
}

// The range may run backwards: a lower end of 10 and an upper end of 0 still clamp to 0 through
// 10.
int ClampUpDown(const UpDownData* d, int v) { return std::clamp(v, std::min(d->lower, d->upper), std::max(d->lower, d->upper)); }

}  // namespace

LRESULT TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  auto* d = DataT<TrackbarData>(w);
  bool vertical = (w->style & TBS_VERT) != 0;
  switch (msg) {
    case TBM_GETPOS: return d->pos;
    case TBM_GETRANGEMIN: return d->min;
    case TBM_GETRANGEMAX: return d->max;
    case TBM_SETPOS:
      d->pos = static_cast<int>(lParam);
      ClampTrack(d);
      Changed(hwnd);
      return 0;
    case TBM_SETRANGE:
      // Each end is a signed 16-bit half of lParam, so the word 0xFFF6 becomes -10; without the
      // cast it would be 65526.
      d->min = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
      d->max = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
      ClampTrack(d);
      Changed(hwnd);
      return 0;
    // The position is clamped after each end is set, so changing both ends can move it twice: from
    // 0..100 at 50, a new minimum of 200 puts it at 100, and a new maximum of 300 then puts it at
    // 200.
    case TBM_SETRANGEMIN: d->min = static_cast<int>(lParam); ClampTrack(d); Changed(hwnd); return 0;
    case TBM_SETRANGEMAX: d->max = static_cast<int>(lParam); ClampTrack(d); Changed(hwnd); return 0;
    case TBM_SETPAGESIZE: {
      int old = d->pageSize;
      d->pageSize = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETPAGESIZE: return d->pageSize;
    case TBM_SETLINESIZE: {
      int old = d->lineSize;
      d->lineSize = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETLINESIZE: return d->lineSize;
    case TBM_SETTICFREQ: d->ticFreq = static_cast<int>(wParam); return 0;
    case TBM_SETTIC: d->tics.push_back(static_cast<int>(lParam)); return TRUE;
    // Tics are indexed in the order they were added, not by position; an index past the last gives
    // -1.
    case TBM_GETTIC: return (static_cast<size_t>(wParam) < d->tics.size()) ? d->tics[wParam] : -1;
    case TBM_CLEARTICS: d->tics.clear(); return 0;
    case TBM_SETSEL:
      d->selStart = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
      d->selEnd = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
      return 0;
    case TBM_SETSELSTART: d->selStart = static_cast<int>(lParam); return 0;
    case TBM_SETSELEND: d->selEnd = static_cast<int>(lParam); return 0;
    case TBM_GETSELSTART: return d->selStart;
    case TBM_GETSELEND: return d->selEnd;
    case TBM_CLEARSEL: d->selStart = d->selEnd = 0; return 0;
    case WM_KEYDOWN: {
      int vk = static_cast<int>(wParam);
      int step = 0;
      WORD code = 0;
      if (vk == VK_LEFT || vk == VK_UP) {
        step = -d->lineSize;
        code = TB_LINEUP;
      } else if (vk == VK_RIGHT || vk == VK_DOWN) {
        step = d->lineSize;
        code = TB_LINEDOWN;
      } else if (vk == VK_PRIOR) {
        step = -d->pageSize;
        code = TB_PAGEUP;
      } else if (vk == VK_NEXT) {
        step = d->pageSize;
        code = TB_PAGEDOWN;
      } else {
        return 0;
      }
      // The step is clamped before the parent is told, so it hears the position really reached: at
      // 95 of 100, a page of 20 reports 100. A key pressed at the end of the range still notifies.
      d->pos += step;
      ClampTrack(d);
      Changed(hwnd);
      SendScroll(hwnd, vertical, code, d->pos);
      SendScroll(hwnd, vertical, TB_ENDTRACK, 0);
      return 0;
    }
    // A press takes the focus but leaves the position alone; UserSetTrackbarPos is what moves the
    // thumb.
    case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
    // Without this a dialog would use the arrow keys to move between controls, and WM_KEYDOWN
    // above would not get them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  auto* d = DataT<ScrollBarData>(w);
  ScrollState& s = d->s;
  switch (msg) {
    case SBM_SETPOS: {
      int old = s.pos;
      s.pos = static_cast<int>(static_cast<intptr_t>(wParam));
      ClampScroll(s);
      // For this message lParam is the redraw flag; the position is stored either way.
      if (lParam) Changed(hwnd);
      return old;
    }
    case SBM_GETPOS: return s.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = s.pos;
      s.min = static_cast<int>(static_cast<intptr_t>(wParam));
      s.max = static_cast<int>(lParam);
      ClampScroll(s);
      Changed(hwnd);
      return old;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int*>(wParam) = s.min;
      if (lParam) *reinterpret_cast<int*>(lParam) = s.max;
      return 0;
    case SBM_SETSCROLLINFO: {
      auto* si = reinterpret_cast<const SCROLLINFO*>(lParam);
      if (!si) return s.pos;
      // Only the fields named in fMask are taken, and clamping waits until all are stored, so a
      // new position is judged by the range and page that came with it. With 0 to 99 and a page of
      // 10, a position of 95 is stored and returned as 90.
      if (si->fMask & SIF_RANGE) {
        s.min = si->nMin;
        s.max = si->nMax;
      }
      if (si->fMask & SIF_PAGE) s.page = si->nPage;
      if (si->fMask & SIF_POS) s.pos = si->nPos;
      ClampScroll(s);
      if (wParam) Changed(hwnd);
      return s.pos;
    }
    case SBM_GETSCROLLINFO: {
      auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
      if (!si) return FALSE;
      if (si->fMask & SIF_RANGE) {
        si->nMin = s.min;
        si->nMax = s.max;
      }
      if (si->fMask & SIF_PAGE) si->nPage = s.page;
      if (si->fMask & SIF_POS) si->nPos = s.pos;
      // The thumb position last recorded by UserScroll, which can differ from s.pos while the
      // thumb is being dragged.
      if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.trackPos;
      return TRUE;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  auto* d = DataT<UpDownData>(w);
  switch (msg) {
    case WM_CREATE: {
      // The buddy is the sibling just before this window in the window order, so that order
      // decides which control is chosen. Sending UDM_SETBUDDY also aligns the pair.
      if (w->style & UDS_AUTOBUDDY) {
        HWND prev = GetWindow(hwnd, GW_HWNDPREV);
        if (prev) SendMessage(hwnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(prev), 0);
      }
      return 0;
    }
    case UDM_SETBUDDY: {
      HWND old = d->buddy;
      d->buddy = reinterpret_cast<HWND>(wParam);
      if (d->buddy && (w->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) && w->parent) {
        // Sit on the buddy's edge and take that much of its width, as the system does.
        Window* b = Find(d->buddy);
        if (b) {
          // A copy, so that both moves are worked out from the edges the buddy had before the
          // first one. A buddy from 10 to 110 and a spin control 16 wide, aligned right, end up at
          // 10 to 94 and 94 to 110.
          RECT br = b->rect;
          int width = std::max(12, w->rect.right - w->rect.left);
          if (w->style & UDS_ALIGNRIGHT) {
            MoveWindow(d->buddy, br.left, br.top, std::max(0, (br.right - br.left) - width), br.bottom - br.top, true);
            MoveWindow(hwnd, br.right - width, br.top, width, br.bottom - br.top, true);
          } else {
            MoveWindow(d->buddy, br.left + width, br.top, std::max(0, (br.right - br.left) - width), br.bottom - br.top,
                       true);
            MoveWindow(hwnd, br.left, br.top, width, br.bottom - br.top, true);
          }
        }
      }
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(d->buddy);
    case UDM_SETRANGE:
      // The upper end is in the low word and the lower end in the high word, both signed. The
      // current position is not clamped here; it stays until it is next set.
      d->upper = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
      d->lower = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
      return 0;
    case UDM_GETRANGE:
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(d->upper), static_cast<WORD>(d->lower)));
    case UDM_SETRANGE32:
      d->lower = static_cast<int>(static_cast<intptr_t>(wParam));
      d->upper = static_cast<int>(lParam);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = d->lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = d->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = d->pos;
      // UDM_SETPOS carries a signed 16-bit value, so a low word of 0xFFFF means -1; UDM_SETPOS32
      // uses the full int.
      int v = msg == UDM_SETPOS ? static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))) : static_cast<int>(lParam);
      d->pos = ClampUpDown(d, v);
      SetBuddyText(hwnd, w, d);
      return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      bool error = false;
      // The user may have typed in the buddy, so its text is read first and becomes the position
      // if it is a number within the range. Otherwise the last good position is returned with the
      // error mark: with a range of 0 to 10 and a position of 4, the text "25" gives 4 and an
      // error.
      if (w->style & UDS_SETBUDDYINT) {
        int v = 0;
        if (ReadBuddy(w, d, &v) && v == ClampUpDown(d, v))
          d->pos = v;
        else
          error = true;
      }
      if (msg == UDM_GETPOS32) {
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = error ? TRUE : FALSE;
        return d->pos;
      }
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(d->pos), error ? 1 : 0));
    }
    case WM_LBUTTONDOWN: {
      RECT r;
      GetClientRect(hwnd, &r);
      // The upper half, or the right half of a horizontal control, counts up: in a height of 20, y
      // = 9 gives 1 and y = 10 gives -1.
      bool first = UpDownVertical(w) ? GET_Y_LPARAM(lParam) < r.bottom / 2 : GET_X_LPARAM(lParam) >= r.right / 2;
      UserSpin(hwnd, first ? 1 : -1);
      return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace plat::win

namespace plat {

using namespace win;

bool UserSetTrackbarPos(HWND trackbar, int pos) {
  Window* w = Find(trackbar);
  if (!w || ClassOf(w).kind != ControlKind::Trackbar || !IsWindowEnabled(trackbar)) return false;
  auto* d = DataT<TrackbarData>(w);
  bool vertical = (w->style & TBS_VERT) != 0;
  d->pos = pos;
  ClampTrack(d);
  // Copied because the parent's handler runs inside SendScroll and may move the track bar; both
  // thumb messages then still report the same position.
  int p = d->pos;
  Changed(trackbar);
  SendScroll(trackbar, vertical, TB_THUMBTRACK, p);
  SendScroll(trackbar, vertical, TB_THUMBPOSITION, p);
  SendScroll(trackbar, vertical, TB_ENDTRACK, 0);
  return true;
}

bool UserScroll(HWND scrollBar, WORD code, int thumbPos) {
  Window* w = Find(scrollBar);
  if (!w || ClassOf(w).kind != ControlKind::ScrollBar || !IsWindowEnabled(scrollBar)) return false;
  auto* d = DataT<ScrollBarData>(w);
  // Only the tracking position is recorded. The scroll bar's own position does not change here:
  // the parent answers the message by setting it, for example with SBM_SETPOS.
  if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) d->s.trackPos = thumbPos;
  SendScroll(scrollBar, (w->style & SBS_VERT) != 0, code, thumbPos);
  return true;
}

bool UserSpin(HWND upDown, int delta) {
  Window* w = Find(upDown);
  if (!w || ClassOf(w).kind != ControlKind::UpDown || !IsWindowEnabled(upDown)) return false;
  auto* d = DataT<UpDownData>(w);
  int v = 0;
  // Counting starts from the number in the buddy, clamped to the range; if it holds none, from the
  // stored position.
  if (ReadBuddy(w, d, &v)) d->pos = ClampUpDown(d, v);
  // The up (or right) arrow moves towards the upper end of the range.
  int step = d->upper >= d->lower ? delta : -delta;
  NMUPDOWN nm;
  nm.iPos = d->pos;
  nm.iDelta = step;
  // The parent is asked before anything moves: a nonzero answer cancels the step, and it may
  // change nm.iDelta to step by another amount.
  if (NotifyParent(upDown, UDN_DELTAPOS, &nm.hdr)) return false;
  // The parent's handler may have destroyed the control, so the window and its data are looked up
  // again before use.
  if (!(w = Find(upDown))) return false;
  d = DataT<UpDownData>(w);
  int lo = std::min(d->lower, d->upper);
  int hi = std::max(d->lower, d->upper);
  int next = d->pos + nm.iDelta;
  // Passing one end lands on the other end, whatever the overshoot: in 0 to 10, a step of 5 from 9
  // makes 14 and gives 0, and -1 from 0 gives 10. Without the style the clamp below stops at the
  // end.
  if (w->style & UDS_WRAP) {
    if (next > hi) next = lo;
    if (next < lo) next = hi;
  }
  next = std::clamp(next, lo, hi);
  d->pos = next;
  // The buddy is updated before the scroll messages, so a parent that reads its text while
  // handling them finds the new number.
  SetBuddyText(upDown, w, d);
  bool vertical = UpDownVertical(w);
  SendScroll(upDown, vertical, SB_THUMBPOSITION, next);
  SendScroll(upDown, vertical, SB_ENDSCROLL, next);
  return true;
}

}  // namespace plat
