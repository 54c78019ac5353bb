// The scroll bars of a window (SB_HORZ, SB_VERT): range, page and position.
#include "platform/win/window.h"

#include <algorithm>

#include "platform/win/window_impl.h"
#include "platform/win/window_state.h"

namespace plat {

using namespace win;

// ---- Scroll bars ----

namespace {

// Gives null for an unknown window and for any bar other than these two. SB_CTL is not handled
// here: the public functions first forward it to the control as a message.
ScrollState* WindowScroll(HWND hwnd, int bar) {
  Window* w = Get(hwnd);
  if (!w) return nullptr;
  if (bar == SB_HORZ) return &w->hscroll;
  if (bar == SB_VERT) return &w->vscroll;
  return nullptr;
}

}  // namespace

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, bool redraw) {
  if (!info) return 0;
  if (bar == SB_CTL) {
    SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info));
    // The position is asked for after the update, so the caller sees what the control made of the
    // request.
    return static_cast<int>(SendMessage(hwnd, SBM_GETPOS, 0, 0));
  }
  ScrollState* s = WindowScroll(hwnd, bar);
  if (!s) return 0;
  // Only the fields named in the mask are taken over; the others keep their stored values.
  if (info->fMask & SIF_RANGE) {
    s->min = info->nMin;
    s->max = info->nMax;
  }
  if (info->fMask & SIF_PAGE) s->page = info->nPage;
  if (info->fMask & SIF_POS) s->pos = info->nPos;
  // The last position is the one where the final page is fully shown: range 0 to 100 with page 10
  // gives 91. A page of 0 or 1 leaves 100.
  int limit = s->max - std::max(0, static_cast<int>(s->page) - 1);
  // Runs on every call, so a new range or page can move the position as well. The inner max keeps
  // the bounds in order when the page exceeds the range: 0 to 5 with page 10 gives limit -4, and
  // std::clamp must not get an upper bound below the lower.
  s->pos = std::clamp(s->pos, s->min, std::max(s->min, limit));
  Notify(hwnd);
  return s->pos;
}

bool GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  if (!info) return false;
  if (bar == SB_CTL) return SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) != 0;
  ScrollState* s = WindowScroll(hwnd, bar);
  if (!s) return false;
  // Fields that were not asked for are left as the caller had them.
  if (info->fMask & SIF_RANGE) {
    info->nMin = s->min;
    info->nMax = s->max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s->page;
  if (info->fMask & SIF_POS) info->nPos = s->pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->trackPos;
  return true;
}

int SetScrollPos(HWND hwnd, int bar, int pos, bool redraw) {
  if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
  ScrollState* s = WindowScroll(hwnd, bar);
  if (!s) return 0;
  // Saved first because the result is the previous position, while SetScrollInfo() returns the
  // new, limited one.
  int old = s->pos;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_GETPOS, 0, 0));
  ScrollState* s = WindowScroll(hwnd, bar);
  return s ? s->pos : 0;
}

bool SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, bool redraw) {
  if (bar == SB_CTL)
    return SendMessage(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos) != 0 ||
           true;
  SCROLLINFO si;
  // With only the range in the mask the page stays, but the position is limited again: 80 becomes
  // 50 when the range shrinks to 0 to 50 with page 0.
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return true;
}

bool GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  // On failure neither output is written. Either pointer may be null if the caller wants just one
  // end.
  if (!GetScrollInfo(hwnd, bar, &si)) return false;
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
  return true;
}

}  // namespace plat
