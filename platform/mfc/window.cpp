/*
 * Ties objects to window handles through one shared map and routes messages to them. CreateEx or
 * SubclassWindow makes the binding; from then on WindowProcedure looks up the object, Dispatch
 * records the message, and WindowProc searches the message maps before falling back to
 * DefWindowProc. The binding ends after WM_NCDESTROY has been handled, and a null m_hWnd then
 * makes the wrappers return a neutral result instead of calling the platform.
 */
#include "platform/mfc/window.h"

#include <unordered_map>

#include "platform/win/window.h"
#include "platform/win/window_impl.h"  // the layer's error log

namespace plat::mfc {

namespace {

std::unordered_map<HWND, Window*>& Bound() {
  static std::unordered_map<HWND, Window*> bound;
  return bound;
}

// The object whose window is being created: the first message of the new
// window binds it (the window procedure runs before CreateWindowEx returns).
Window* g_pCreating = nullptr;

}  // namespace

// Message, code and id must all match exactly, and a table ends at its first null thunk. A derived
// entry hides a base entry with the same three values, because the base's table is reached later.
const MessageEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id) {
  for (; map; map = map->base)
    for (const MessageEntry* e = map->entries; e && e->thunk; ++e)
      if (e->message == message && e->code == code && e->id == id) return e;
  return nullptr;
}

Window* WindowFromHandle(HWND hwnd) { return Window::FromHandle(hwnd); }

LRESULT WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Window::FromHandle(hwnd);
  if (!w && g_pCreating) {
    w = g_pCreating;
    // Cleared before any handler runs, so a window that a creation handler makes in turn cannot
    // claim the same object.
    g_pCreating = nullptr;
    w->Bind(hwnd);
  }
  if (!w) return plat::DefWindowProc(hwnd, msg, wParam, lParam);
  return w->Dispatch(msg, wParam, lParam);
}

Window::Window() = default;

// Virtual calls made during this destructor resolve to Window's own versions. A derived class that
// must handle the final messages, or PostNcDestroy, has to destroy its window before its own
// destructor finishes.
Window::~Window() {
  // A window must not outlive the object that handles its messages.
  if (m_hWnd) DestroyWindow();
  // Reached with a handle when destruction failed; the map must not keep a pointer to an object
  // that is going away.
  if (m_hWnd) Unbind();
}

Window* Window::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto it = Bound().find(hwnd);
  if (it == Bound().end()) return nullptr;
  // A handle whose window is gone (never through the normal teardown) is
  // dropped rather than trusted.
  if (!plat::IsWindow(hwnd)) {
    it->second->m_hWnd = nullptr;
    Bound().erase(it);
    return nullptr;
  }
  return it->second;
}

void Window::Bind(HWND hwnd) {
  m_hWnd = hwnd;
  Bound()[hwnd] = this;
}

void Window::Unbind() {
  if (!m_hWnd) return;
  auto it = Bound().find(m_hWnd);
  if (it != Bound().end() && it->second == this) Bound().erase(it);
  // A control that outlives the binding gets its own procedure back; a window already gone is left
  // alone.
  if (m_pfnSuper && plat::IsWindow(m_hWnd)) SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  m_hWnd = nullptr;
}

bool Window::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, const RECT& rect,
                      HWND parent, UINT id, void* param) {
  if (m_hWnd) {
    win::Log("Window::CreateEx: the object already has a window");
    return false;
  }
  WNDCLASSA wc;
  // The class is looked up first because its procedure decides how binding happens: through the
  // first message for WindowProcedure, or by subclassing after creation for another procedure.
  if (!className || !GetClassInfo(nullptr, className, &wc)) {
    win::Log("Window::CreateEx: no window class '%s'", className ? className : "(null)");
    return false;
  }
  bool child = (style & WS_CHILD) && !(style & WS_POPUP);
  // The menu argument doubles as the control id for a child; for other windows the id is not used.
  HMENU menu = child ? reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)) : nullptr;
  bool ours = wc.lpfnWndProc == WindowProcedure;
  // Saved so that a nested creation puts back what was pending. The restore also removes this
  // object if no message claimed it.
  Window* outer = g_pCreating;
  if (ours) g_pCreating = this;
  HWND hwnd = plat::CreateWindowEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                                   rect.bottom - rect.top, parent, menu, nullptr, param);
  g_pCreating = outer;
  if (!hwnd) {
    // A window that failed during creation was bound and destroyed again.
    if (m_hWnd) Unbind();
    return false;
  }
  // A control handles its creation messages with its own procedure; the object sees those that
  // come after this call.
  if (!ours) return SubclassWindow(hwnd);
  return m_hWnd == hwnd;
}

bool Window::SubclassWindow(HWND hwnd) {
  // One object has at most one window and one window at most one object, so either side being
  // bound already is a refusal.
  if (m_hWnd || !plat::IsWindow(hwnd) || FromHandle(hwnd)) return false;
  // The old procedure is saved and the handle bound before the swap, so the first message
  // redirected here finds both its object and a procedure to fall back on.
  m_pfnSuper = reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, GWLP_WNDPROC));
  Bind(hwnd);
  SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProcedure));
  return true;
}

bool Window::DestroyWindow() {
  if (!m_hWnd) return false;
  // Copied because handling WM_NCDESTROY clears m_hWnd while the platform call is still running.
  HWND h = m_hWnd;
  bool done = plat::DestroyWindow(h);
  if (!plat::IsWindow(h)) Unbind();
  return done;
}

LRESULT Window::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A handler can cause another message to be dispatched to the same object. Restoring the outer
  // message afterwards lets Default still act on the right one.
  CurrentMessage saved = m_Current;
  m_Current = {msg, wParam, lParam};
  LRESULT r = WindowProc(msg, wParam, lParam);
  m_Current = saved;
  // Unbinding waits until the last message is handled, since its default handling still needs
  // m_hWnd and m_pfnSuper.
  if (msg == WM_NCDESTROY) {
    Unbind();
    PostNcDestroy();
  }
  return r;
}

// The root of every chain: no base and an empty table, so a search that gets here ends with null.
const MessageMap* Window::ThisMessageMap() {
  static const MessageEntry entries[] = {{0, 0, 0, nullptr}};
  static const MessageMap map{nullptr, entries};
  return &map;
}

const MessageMap* Window::GetMessageMap() const { return ThisMessageMap(); }

LRESULT Window::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  UINT code = 0, id = 0;
  if (msg == WM_COMMAND) {
    // The high word is the notification code and the low word the id: wParam 0x00010005 gives code
    // 1 and id 5.
    code = HIWORD(wParam);
    id = LOWORD(wParam);
  } else if (msg == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header) {
      code = header->code;
      id = static_cast<UINT>(header->idFrom);
    }
  }
  // GetMessageMap is virtual, so the search starts at the most derived table.
  if (const MessageEntry* e = FindMessageEntry(GetMessageMap(), msg, code, id)) return e->thunk(this, wParam, lParam);
  return DefWindowProc(msg, wParam, lParam);
}

LRESULT Window::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return 0;
  if (m_pfnSuper) return CallWindowProc(m_pfnSuper, m_hWnd, msg, wParam, lParam);
  return plat::DefWindowProc(m_hWnd, msg, wParam, lParam);
}

// Lets a handler that received decoded arguments pass on the original ones.
LRESULT Window::Default() { return DefWindowProc(m_Current.msg, m_Current.wParam, m_Current.lParam); }

bool Window::ShowWindow(int cmd) { return m_hWnd && plat::ShowWindow(m_hWnd, cmd); }
bool Window::IsWindowVisible() const { return m_hWnd && plat::IsWindowVisible(m_hWnd); }

bool Window::MoveWindow(int x, int y, int width, int height, bool repaint) {
  return m_hWnd && plat::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

bool Window::MoveWindow(const RECT& r, bool repaint) {
  return MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, repaint);
}

void Window::Invalidate(bool erase) { InvalidateRect(nullptr, erase); }

void Window::InvalidateRect(const RECT* rect, bool erase) {
  if (m_hWnd) plat::InvalidateRect(m_hWnd, rect, erase);
}

void Window::UpdateWindow() {
  if (m_hWnd) plat::UpdateWindow(m_hWnd);
}

void Window::GetClientRect(RECT* rect) const {
  if (!rect) return;
  // The caller gets an empty rectangle, not unset values, when there is no window or the query
  // fails.
  if (!m_hWnd || !plat::GetClientRect(m_hWnd, rect)) SetRectEmpty(rect);
}

void Window::GetWindowRect(RECT* rect) const {
  if (!rect) return;
  if (!m_hWnd || !plat::GetWindowRect(m_hWnd, rect)) SetRectEmpty(rect);
}

HWND Window::SetFocus() { return m_hWnd ? plat::SetFocus(m_hWnd) : nullptr; }

bool Window::CenterWindow(HWND alternateOwner) {
  if (!m_hWnd) return false;
  DWORD style = GetStyle();
  HWND parent = plat::GetParent(m_hWnd);
  if ((style & WS_CHILD) && !(style & WS_POPUP) && parent && !alternateOwner) {
    // A child is centred in its parent's client area.
    RECT area, own;
    plat::GetClientRect(parent, &area);
    GetWindowRect(&own);
    int width = own.right - own.left;
    int height = own.bottom - own.top;
    // A client area starts at 0,0, so right and bottom are its size. A child 100 wide in a parent
    // 300 wide goes to x = 100; one 400 wide goes to x = -50.
    return SetWindowPos(m_hWnd, nullptr, (area.right - width) / 2, (area.bottom - height) / 2, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // A top-level window is centred on its owner's window, or on the screen.
  return plat::CenterWindow(m_hWnd, alternateOwner ? alternateOwner : parent);
}

LRESULT Window::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? plat::SendMessage(m_hWnd, msg, wParam, lParam) : 0;
}

bool Window::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  return m_hWnd && plat::PostMessage(m_hWnd, msg, wParam, lParam);
}

HWND Window::GetParentHwnd() const { return m_hWnd ? plat::GetParent(m_hWnd) : nullptr; }
int Window::GetDlgCtrlID() const { return m_hWnd ? plat::GetDlgCtrlID(m_hWnd) : 0; }

void Window::SetWindowText(const char* text) {
  if (m_hWnd) plat::SetWindowText(m_hWnd, text ? text : "");
}

std::string Window::GetWindowText() const { return m_hWnd ? GetWindowTextString(m_hWnd) : std::string(); }
bool Window::EnableWindow(bool enable) { return m_hWnd && plat::EnableWindow(m_hWnd, enable); }
DWORD Window::GetStyle() const { return m_hWnd ? static_cast<DWORD>(GetWindowLong(m_hWnd, GWL_STYLE)) : 0; }
DWORD Window::GetExStyle() const { return m_hWnd ? static_cast<DWORD>(GetWindowLong(m_hWnd, GWL_EXSTYLE)) : 0; }

// ---- Dialog ----

GW_BEGIN_MESSAGE_MAP(Dialog, Window)
  GW_ON_COMMAND(IDOK, OnOK)
  GW_ON_COMMAND(IDCANCEL, OnCancel)
GW_END_MESSAGE_MAP()

void Dialog::OnOK() { ShowWindow(SW_HIDE); }
// Hiding keeps the window and its binding, so the dialog can be shown again. The map calls through
// a pointer to a virtual member, so an override runs instead.
void Dialog::OnCancel() { ShowWindow(SW_HIDE); }

}  // namespace plat::mfc
