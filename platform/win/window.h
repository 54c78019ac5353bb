// Windows, window classes, the message queue and its pump, timers, focus,
// capture, activation, geometry and painting: the window model shared by every
// backend. One thread runs it all. Handles are index plus generation, so a
// handle that outlives its window resolves to nothing (logged) instead of to
// another window.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/winuser_defs.h"

namespace plat {

// ---- Start-up ----
// The backend that shows the windows: "headless" (no display; tests) or "sdl"
// (one real window with the controls drawn over the game view). An empty name
// takes the environment variable GW_WIN_BACKEND, else "sdl" when a display is
// available, else "headless". Returns false when the backend cannot start.
bool StartWindowSystem(std::string_view backend = {});
// Destroys every window and stops the backend.
void StopWindowSystem();
// The name of the running backend, empty when none runs.
std::string WindowBackendName();
// The program's start is over. Until then the SDL backend watches its
// display, and ends the program (with a line on the standard error and
// status 1) when the display stops answering.
void StartIsOver();
// Whether the environment names a display for the SDL backend (DISPLAY or
// WAYLAND_DISPLAY set and not empty).
bool DisplayNamed();

// The program's own module handle (resources are looked up under it).
HINSTANCE GetModuleHandle(LPCSTR name);

// ---- Classes ----
ATOM RegisterClass(const WNDCLASSA& wc);
bool UnregisterClass(LPCSTR className, HINSTANCE instance);
bool GetClassInfo(HINSTANCE instance, LPCSTR className, WNDCLASSA* out);
HCURSOR GetClassCursor(HWND hwnd);

// ---- Windows ----
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param);
inline HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                         HWND parent, HMENU menuOrId, HINSTANCE instance, void* param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId, instance, param);
}
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
bool IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);  // the parent of a child, the owner of a top-level window
HWND SetParent(HWND hwnd, HWND newParent);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetDesktopWindow();
HWND FindWindow(LPCSTR className, LPCSTR windowName);
// Calls fn for each top-level window (EnumWindows) or each child at any depth.
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
bool EnumWindows(WNDENUMPROC fn, LPARAM param);
bool EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM param);

LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
inline LONG GetWindowLong(HWND hwnd, int index) { return static_cast<LONG>(GetWindowLongPtr(hwnd, index)); }
inline LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}
int GetDlgCtrlID(HWND hwnd);
int GetClassName(HWND hwnd, LPSTR buffer, int size);
std::string GetClassNameString(HWND hwnd);

bool SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLength(HWND hwnd);
std::string GetWindowTextString(HWND hwnd);  // code page 1251 bytes

bool ShowWindow(HWND hwnd, int cmd);  // returns whether it was visible before
bool IsWindowVisible(HWND hwnd);      // it and every ancestor are visible
bool EnableWindow(HWND hwnd, bool enable);  // returns whether it was disabled before
bool IsWindowEnabled(HWND hwnd);

// ---- Geometry ----
bool GetWindowRect(HWND hwnd, RECT* rect);  // screen coordinates
bool GetClientRect(HWND hwnd, RECT* rect);  // (0, 0, width, height)
bool ClientToScreen(HWND hwnd, POINT* point);
bool ScreenToClient(HWND hwnd, POINT* point);
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint);
bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
bool AdjustWindowRectEx(RECT* rect, DWORD style, bool hasMenu, DWORD exStyle);
bool CenterWindow(HWND hwnd, HWND reference);  // centres on the reference window (or the screen)
HWND WindowFromPoint(POINT screenPoint);
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);
int GetSystemMetrics(int index);
// The longest time between the two presses of a double click, in milliseconds.
UINT GetDoubleClickTime();
void SetScreenSize(int width, int height);  // the virtual desktop (headless default 1920 x 1080)

// ---- Focus, capture, activation ----
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetCapture(HWND hwnd);
HWND GetCapture();
bool ReleaseCapture();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
bool SetForegroundWindow(HWND hwnd);
bool BringWindowToTop(HWND hwnd);
// The enabled, visible window highest in the z-order among the windows the
// window owns (through others too): the modal window that keeps it
// disabled, or the popup it showed last; the window itself when it owns
// none.
HWND GetLastActivePopup(HWND hwnd);

// ---- Messages ----
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
bool PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// False on WM_QUIT; -1 never happens here (a bad filter window reads as any).
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);
// Waits until a message can be read (the backend's events, a due timer).
bool WaitMessage();
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
DWORD GetMessageTime();
DWORD GetMessagePos();  // screen position, x low word, y high word
// Number of messages waiting in the queue (tests).
size_t PendingMessageCount();

// ---- Timers ----
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
bool KillTimer(HWND hwnd, UINT_PTR id);

// ---- Painting ----
bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
bool ValidateRect(HWND hwnd, const RECT* rect);
bool UpdateWindow(HWND hwnd);
bool RedrawWindow(HWND hwnd, const RECT* rect, void* region, UINT flags);
bool GetUpdateRect(HWND hwnd, RECT* rect, bool erase);

// ---- Scroll bars of windows and scroll-bar controls (SB_CTL) ----
int SetScrollPos(HWND hwnd, int bar, int pos, bool redraw);
int GetScrollPos(HWND hwnd, int bar);
bool SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, bool redraw);
bool GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, bool redraw);
bool GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);

// ---- Keyboard state ----
// High bit set while down; low bit toggles on each press.
int16_t GetKeyState(int vk);
int16_t GetAsyncKeyState(int vk);
// The key state as the pump sees it; backends and tests feed it.
void SetKeyDown(int vk, bool down);

// Rectangle helpers.
bool SetRect(RECT* rect, int left, int top, int right, int bottom);
bool SetRectEmpty(RECT* rect);
bool IsRectEmpty(const RECT* rect);
bool PtInRect(const RECT* rect, POINT point);
bool OffsetRect(RECT* rect, int dx, int dy);
bool InflateRect(RECT* rect, int dx, int dy);
bool IntersectRect(RECT* out, const RECT* a, const RECT* b);
bool UnionRect(RECT* out, const RECT* a, const RECT* b);
bool EqualRect(const RECT* a, const RECT* b);
int MulDiv(int number, int numerator, int denominator);

}  // namespace plat
