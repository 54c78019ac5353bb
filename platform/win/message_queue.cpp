// The message queue and its pump: sending, posting, peeking and dispatching
// window messages, the quit message, and the timers that the pump delivers.
#include "platform/win/window.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/clock.h"
#include "platform/win/cursor.h"
#include "platform/win/keyboard.h"
#include "platform/win/window_impl.h"
#include "platform/win/window_state.h"

namespace plat {

namespace win {

uint32_t MsUntilNextTimer() {
  auto& timers = S().timers;
  if (timers.empty()) return UINT32_MAX;
  uint32_t now = TimeGetTime();
  uint32_t best = UINT32_MAX;
  for (const Timer& t : timers) {
    int32_t left = static_cast<int32_t>(t.due - now);
    uint32_t l = left <= 0 ? 0 : static_cast<uint32_t>(left);
    best = std::min(best, l);
  }
  return best;
}

}  // namespace win

using namespace win;

// ---- Messages ----

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Get(hwnd);
  if (!w || !w->proc) return 0;
  return w->proc(hwnd, msg, wParam, lParam);
}

namespace {
// System messages whose parameters point at the sender's memory: posted, they
// would be handled after the sender freed it, so they can only be sent.
bool SendOnly(UINT msg) {
  static constexpr UINT kSendOnly[] = {WM_CREATE,         WM_NCCREATE,         WM_SETTEXT,    WM_GETTEXT,
                                       WM_GETMINMAXINFO,  WM_DRAWITEM,         WM_NOTIFY,     WM_STYLECHANGED,
                                       WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, EM_REPLACESEL, EM_GETLINE,
                                       LB_GETTEXT,        CB_GETLBTEXT};
  return std::find(std::begin(kSendOnly), std::end(kSendOnly), msg) != std::end(kSendOnly);
}
}  // namespace

namespace {
MSG Stamped(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = TimeGetTime();
  POINT p;
  GetCursorPos(&p);
  m.pt = p;
  return m;
}
}  // namespace

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !Get(hwnd)) return false;
  if (SendOnly(msg)) {
    Log("PostMessage: message 0x%04X carries pointers and can only be sent", msg);
    return false;
  }
  S().queue.push_back({Stamped(hwnd, msg, wParam, lParam), false, {}});
  return true;
}

namespace win {
void PostKeyboardInput(UINT msg, WPARAM wParam, LPARAM lParam) {
  S().queue.push_back({Stamped(nullptr, msg, wParam, lParam), true, {}});
}

bool KeyboardInputWaiting() {
  for (const QueuedMessage& m : S().queue)
    if (m.toFocus) return true;
  return false;
}

bool AttachTypedText(std::string_view text) {
  auto& queue = S().queue;
  const auto last = std::find_if(queue.rbegin(), queue.rend(), [](const QueuedMessage& m) { return m.toFocus; });
  if (last == queue.rend() || (last->msg.message != WM_KEYDOWN && last->msg.message != WM_SYSKEYDOWN)) return false;
  if (!last->msg.lPrivate) {
    State& s = S();
    last->msg.lPrivate = s.nextKeyMark++;
    if (!s.nextKeyMark) s.nextKeyMark = 1;
  }
  last->typed.append(text);
  return true;
}
}  // namespace win

void PostQuitMessage(int exitCode) {
  S().quitPosted = true;
  S().quitCode = exitCode;
}

namespace {

bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

bool MatchesWindow(HWND msgHwnd, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return msgHwnd == nullptr;
  return msgHwnd == filter || IsChild(filter, msgHwnd);
}

void TrackKeys(const MSG& m) {
  auto set = [](int vk, bool down) { SetKeyDown(vk, down); };
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: set(static_cast<int>(m.wParam), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: set(static_cast<int>(m.wParam), false); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: set(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: set(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: set(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: set(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: set(VK_MBUTTON, false); break;
    default: break;
  }
}

// How many key-downs read keep their text for TranslateMessage: a loop
// translates the key it read before it reads many more (a modal loop that
// a key's command runs reads others before its key would be translated).
constexpr size_t kTypedTextsKept = 16;

void KeepTypedText(DWORD mark, std::string text) {
  auto& kept = S().typedByKeys;
  kept.push_back({mark, std::move(text)});
  if (kept.size() > kTypedTextsKept) kept.pop_front();
}

// The text the key-down typed, taken once: the characters it makes.
std::string TakeTypedText(const MSG& msg) {
  if (!msg.lPrivate || (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)) return {};
  auto& kept = S().typedByKeys;
  auto it = std::find_if(kept.begin(), kept.end(), [&](const TypedText& t) { return t.mark == msg.lPrivate; });
  if (it == kept.end()) return {};
  std::string text = std::move(it->text);
  kept.erase(it);
  return text;
}

HWND FindWindowToPaint(HWND filter) {
  for (HWND h : AllWindows()) {
    Window* w = Find(h);
    if (w->needsPaint && IsWindowVisible(h) && MatchesWindow(h, filter)) return h;
  }
  return nullptr;
}

}  // namespace

bool PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  State& s = S();
  if (s.backend) s.backend->Pump();
  bool remove = (removeFlags & PM_REMOVE) != 0;
  for (auto it = s.queue.begin(); it != s.queue.end();) {
    MSG m = it->msg;
    if (it->toFocus) {
      m.hwnd = KeyboardTarget();
      // No window to read a key: it goes, and only the key state follows it.
      if (!m.hwnd) {
        TrackKeys(m);
        it = s.queue.erase(it);
        continue;
      }
    }
    if (!MatchesWindow(m.hwnd, hwnd) || !InRange(m.message, filterMin, filterMax)) {
      ++it;
      continue;
    }
    if (remove) {
      if (m.lPrivate) KeepTypedText(m.lPrivate, std::move(it->typed));
      s.queue.erase(it);
      TrackKeys(m);
    }
    s.messageTime = m.time;
    s.messagePos = m.pt;
    if (msg) *msg = m;
    return true;
  }
  if (s.quitPosted && InRange(WM_QUIT, filterMin, filterMax)) {
    MSG m;
    m.message = WM_QUIT;
    m.wParam = static_cast<WPARAM>(s.quitCode);
    m.time = TimeGetTime();
    if (remove) s.quitPosted = false;
    if (msg) *msg = m;
    return true;
  }
  if (InRange(WM_PAINT, filterMin, filterMax)) {
    HWND p = FindWindowToPaint(hwnd);
    if (p) {
      MSG m;
      m.hwnd = p;
      m.message = WM_PAINT;
      m.time = TimeGetTime();
      if (msg) *msg = m;
      return true;
    }
  }
  if (InRange(WM_TIMER, filterMin, filterMax)) {
    uint32_t now = TimeGetTime();
    for (Timer& t : s.timers) {
      if (static_cast<int32_t>(now - t.due) < 0 || !MatchesWindow(t.hwnd, hwnd)) continue;
      MSG m;
      m.hwnd = t.hwnd;
      m.message = WM_TIMER;
      m.wParam = t.id;
      m.lParam = reinterpret_cast<LPARAM>(t.proc);
      m.time = now;
      if (remove) t.due = now + std::max<UINT>(1, t.elapse);
      if (msg) *msg = m;
      return true;
    }
  }
  return false;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  MSG m;
  while (!PeekMessage(&m, hwnd, filterMin, filterMax, PM_REMOVE)) WaitMessage();
  if (msg) *msg = m;
  return m.message != WM_QUIT;
}

bool WaitMessage() {
  State& s = S();
  if (!s.backend) {
    if (s.queue.empty() && !s.quitPosted) {
      Log("WaitMessage without a window backend: nothing can arrive, quitting the loop");
      PostQuitMessage(0);
    }
    return true;
  }
  if (!s.queue.empty() || s.quitPosted || FindWindowToPaint(nullptr)) return true;
  uint32_t timeout = MsUntilNextTimer();
  if (timeout == 0) return true;
  if (!s.backend->Wait(timeout)) {
    if (s.queue.empty() && !s.quitPosted) {
      Log("the message queue is empty and no input can arrive: ending the message loop");
      PostQuitMessage(0);
    }
  }
  return true;
}

namespace {
// The character a key-down makes is read next, before any input that came
// after the key: it goes ahead of the keyboard input still waiting. Queued
// behind it, a BackSpace's character would come after the letter typed next
// and take it back, and a Ctrl+A would select the letters typed after it.
void PostAheadOfInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !Get(hwnd)) return;
  auto& queue = S().queue;
  const auto input = std::find_if(queue.begin(), queue.end(), [](const QueuedMessage& m) { return m.toFocus; });
  queue.insert(input, {Stamped(hwnd, msg, wParam, lParam), false, {}});
}
}  // namespace

bool TranslateMessage(const MSG* msg) {
  if (!msg) return false;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return false;
  int vk = static_cast<int>(msg->wParam);
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  bool alt = msg->message == WM_SYSKEYDOWN;
  bool controlKey = vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE || ctrl;
  // The text the backend saw the key type becomes its characters, now that
  // the key is translated (and only then).
  const std::string typed = TakeTypedText(*msg);
  if (!controlKey && !typed.empty()) {
    for (const char c : typed)
      PostAheadOfInput(msg->hwnd, alt ? WM_SYSCHAR : WM_CHAR, static_cast<unsigned char>(c), msg->lParam);
    return true;
  }
  if (S().backend && S().backend->ProvidesCharMessages() && !controlKey) return false;
  int ch = VirtualKeyToChar(vk, (GetKeyState(VK_SHIFT) & 0x8000) != 0, ctrl,
                            (GetKeyState(VK_CAPITAL) & 0x0001) != 0);
  if (ch <= 0) return false;
  PostAheadOfInput(msg->hwnd, alt ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(ch), msg->lParam);
  return true;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Anyone may post a WM_TIMER: its value is called only when it is the
    // procedure of that live timer, never as whatever address it holds.
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    const auto& timers = S().timers;
    bool live = std::any_of(timers.begin(), timers.end(), [&](const Timer& t) {
      return t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc;
    });
    if (!live) {
      Log("DispatchMessage: a WM_TIMER names no live timer procedure; not called");
      return 0;
    }
    proc(msg->hwnd, WM_TIMER, msg->wParam, TimeGetTime());
    return 0;
  }
  if (!msg->hwnd) return 0;
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

DWORD GetMessageTime() { return S().messageTime; }
DWORD GetMessagePos() {
  POINT p = S().messagePos;
  return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

size_t PendingMessageCount() { return S().queue.size(); }

// ---- Timers ----

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  State& s = S();
  if (hwnd && !Get(hwnd)) return 0;
  if (!hwnd) id = s.nextTimerId++;
  elapseMs = std::max<UINT>(elapseMs, 1);
  uint32_t due = TimeGetTime() + elapseMs;
  for (Timer& t : s.timers)
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapseMs;
      t.proc = proc;
      t.due = due;
      return hwnd ? 1 : id;
    }
  Timer t;
  t.hwnd = hwnd;
  t.id = id;
  t.elapse = elapseMs;
  t.proc = proc;
  t.due = due;
  s.timers.push_back(t);
  return hwnd ? (id ? id : 1) : id;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
  auto& timers = S().timers;
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) return false;
  timers.erase(it);
  // A WM_TIMER already in the queue would not be; timers are never queued.
  return true;
}

}  // namespace plat
