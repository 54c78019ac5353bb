/*
 * Feeds mouse and keyboard input from outside into the window layer as ordinary window messages. A
 * mouse event is routed to the capture window, the window of the press or the one under the
 * pointer, with hit test, cursor and activation handled on the way, and is then posted in client
 * coordinates. Keys and characters go to the keyboard queue without a target. Both paths record
 * which device was used last in the shared window state.
 */
#include "platform/win/cursor.h"
#include "platform/win/window.h"
#include "platform/win/window_impl.h"
#include "platform/win/window_state.h"

namespace plat::win {

namespace {

WPARAM KeysNow() {
  WPARAM k = 0;
  if (GetKeyState(VK_LBUTTON) & 0x8000) k |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) & 0x8000) k |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) & 0x8000) k |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) & 0x8000) k |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) & 0x8000) k |= MK_CONTROL;
  return k;
}

bool IsButtonDown(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
         msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
}

}  // namespace

void NoteUserInput(bool keyboard) { S().lastInputKeyboard = keyboard; }
bool LastInputWasKeyboard() { return S().lastInputKeyboard; }

HWND KeyboardTarget() {
  HWND f = GetFocus();
  return f ? f : GetActiveWindow();
}

// Returns the window the message was posted to, or null when the input was dropped. The caller can
// hand that window back as pressedOn for the matching release.
HWND InjectMouse(UINT msg, POINT screen, WPARAM keys, int wheelDelta, HWND pressedOn) {
  NoteCursorPos(screen);
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
      msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK)
    NoteUserInput(false);
  // A keys value of -1 asks for the button and modifier state as GetKeyState has it now.
  if (keys == static_cast<WPARAM>(-1)) keys = KeysNow();
  if (msg == WM_MOUSEWHEEL) {
    // The wheel follows the focus, not the pointer, and its position stays in screen coordinates,
    // as WM_MOUSEWHEEL defines it.
    HWND target = GetFocus() ? GetFocus() : GetActiveWindow();
    if (!target) target = WindowFromPoint(screen);
    if (target)
      PostMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(wheelDelta)),
                  MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
    return target;
  }
  const bool release = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP;
  // A capture window takes the input directly, with no hit test, enabled check or cursor message.
  HWND target = GetCapture();
  LRESULT hit = HTCLIENT;
  // Without a capture, a release away from the pressed window still goes to that window, so that
  // it sees the end of its click.
  if (!target && release && pressedOn && IsWindow(pressedOn) && WindowFromPoint(screen) != pressedOn) {
    if (!IsWindowEnabled(pressedOn) || !IsWindowEnabled(GetAncestor(pressedOn, GA_ROOT))) return nullptr;
    target = pressedOn;
  } else if (!target) {
    target = WindowFromPoint(screen);
    if (!target) return nullptr;
    hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
    // SendMessage runs the window's own code, which may destroy it, so the handle is tested again
    // after each call.
    if (!IsWindow(target)) return nullptr;
    // A disabled window's input goes nowhere, as when a modal dialog is up;
    // a press on it brings up the window that keeps it disabled.
    HWND root = GetAncestor(target, GA_ROOT);
    if (!IsWindowEnabled(root) && IsButtonDown(msg))
      if (HWND popup = GetLastActivePopup(root); popup && popup != root) SetActiveWindow(popup);
    if (!IsWindowEnabled(target) || !IsWindowEnabled(root)) return nullptr;
    SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msg)));
    if (!IsWindow(target)) return nullptr;
  }
  if (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK) {
    Window* w = Find(target);
    if (!w || !(ClassOf(w).style & CS_DBLCLKS)) msg = msg - 1;  // the button-down message
  }
  if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) {
    HWND root = GetAncestor(target, GA_ROOT);
    if (root != GetActiveWindow()) SetActiveWindow(root);
  }
  POINT client = screen;
  ScreenToClient(target, &client);
  // A captured drag can lie left of or above the window: x = -5 travels as the word 0xFFFB and
  // must be read back as signed.
  PostMessage(target, msg, keys, MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
  return target;
}

void InjectKey(int vk, bool down) {
  // The keys as the input device has them, ahead of what the pump has seen.
  static bool pressed[256] = {};
  pressed[vk & 0xFF] = down;
  if (down) NoteUserInput(true);
  // Releasing Alt has just cleared its entry, so the key itself is tested too; its own release
  // still carries the Alt bit.
  bool alt = pressed[VK_MENU] || pressed[VK_LMENU] || pressed[VK_RMENU] || vk == VK_MENU;
  bool ctrl = pressed[VK_CONTROL] || pressed[VK_LCONTROL] || pressed[VK_RCONTROL];
  // Ctrl together with Alt gives plain key messages, not system ones; only the release of VK_MENU
  // stays a system message.
  UINT msg = (alt && !ctrl) ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  if (vk == VK_MENU && !down) msg = WM_SYSKEYUP;
  // The low word is the repeat count, bit 29 says Alt is held, and bits 30 and 31 mark a key that
  // was down and is now going up.
  LPARAM lp = 1;
  if (alt) lp |= (1 << 29);
  if (!down) lp |= static_cast<LPARAM>(0xC0000000u);
  // The pump tracks the key state for GetKeyState as the key is read.
  PostKeyboardInput(msg, static_cast<WPARAM>(vk), lp);
}

void InjectChar(unsigned char ch) { PostKeyboardInput(WM_CHAR, ch, 1); }

}  // namespace plat::win
