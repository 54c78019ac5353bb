// Inside the window model: the window records, the class table and the hooks
// through which the controls, the dialog manager and the backends reach them.
// Not for use outside platform/win.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/commctrl_defs.h"
#include "platform/win/winuser_defs.h"

namespace plat::win {

enum class ControlKind { None, Dialog, Button, Static, Edit, ComboBox, ListBox, Tree, Tab, Trackbar, ScrollBar, UpDown, Toolbar };

// Per-window state of a control class; each control defines its own.
struct ControlData {
  virtual ~ControlData() = default;
};

struct ScrollState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;
};

struct WindowClass {
  std::string name;
  WNDPROC proc = nullptr;
  UINT style = 0;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  HICON icon = nullptr;
  HINSTANCE instance = nullptr;
  int wndExtra = 0;
  ControlKind kind = ControlKind::None;
  bool system = false;  // a class the layer registers itself
};

struct Window {
  uint16_t generation = 0;
  bool used = false;
  bool destroying = false;
  bool native = false;  // backed by the backend's own window: no non-client area but the menu bar
  int classIndex = -1;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string text;
  uint32_t textVersion = 0;  // bumped on every text change (the backends mirror texts)
  HWND parent = nullptr;     // child windows only
  HWND owner = nullptr;      // top-level windows only
  std::vector<HWND> children;  // top of the z-order first (creation order)
  int id = 0;
  HMENU menu = nullptr;
  HINSTANCE instance = nullptr;
  RECT rect;  // in the parent's client coordinates, or on the screen for top-level windows
  LONG_PTR userData = 0;
  std::vector<LONG_PTR> extra;  // cbWndExtra bytes, and the dialog slots
  HFONT font = nullptr;
  // The keyboard cues hidden (UISF_HIDEFOCUS, UISF_HIDEACCEL): a top-level
  // window starts with its "&" letters hidden until the keyboard is used, a
  // child with its parent's state.
  WORD uiState = UISF_HIDEACCEL;
  // Painting.
  bool needsPaint = false;
  bool needsErase = false;
  RECT invalid;
  // Scroll bars of the window itself (WS_HSCROLL / WS_VSCROLL).
  ScrollState hscroll, vscroll;
  bool redraw = true;
  std::unique_ptr<ControlData> control;
};

// Handle <-> record. Get logs a stale or forged handle; Find does not.
Window* Get(HWND hwnd);
Window* Find(HWND hwnd);
HWND HandleOf(const Window* w);
const WindowClass& ClassOf(const Window* w);
ControlKind KindOf(HWND hwnd);
template <typename T>
T* Control(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? dynamic_cast<T*>(w->control.get()) : nullptr;
}
// Every live window (top-level and children), in creation order.
std::vector<HWND> AllWindows();
// The top-level windows in their z-order, the highest first. A window lies
// above the window that owns it; a window with WS_EX_TOPMOST, and every
// window it owns, above those without; the backend's own window (the
// screen the others are drawn on) below them all. Otherwise a window comes
// to the top when it is activated or raised (with the windows it owns, and
// its owner's other windows just under them, as one application's windows
// come up together) and stays where it is put.
std::vector<HWND> TopLevelWindows();

// Sends WM_COMMAND (id, code, hwnd) or WM_NOTIFY to the control's parent.
LRESULT NotifyParentCommand(HWND control, WORD code);
LRESULT NotifyParent(HWND control, UINT code, NMHDR* header);

// Sizes of the non-client area.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool hasMenu);
constexpr int kCaptionHeight = 19;
constexpr int kMenuHeight = 20;

// Registers a class of the layer itself (the controls, the dialog class).
void RegisterSystemClass(const char* name, WNDPROC proc, UINT style, ControlKind kind, int wndExtra = 0);

// Control classes; called once at start-up.
void RegisterControlClasses();
void RegisterDialogClass();

// The layer's error log (through plat::LogError).
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The screen (virtual desktop) size.
SIZE ScreenSize();

// The top-left corner of the client area on the screen.
POINT ClientOrigin(HWND hwnd);
// Milliseconds until the next timer is due (0: one is due), UINT32_MAX without timers.
uint32_t MsUntilNextTimer();
// A modal loop runs for this dialog (message boxes and dialog boxes); the
// innermost is last.
std::vector<HWND>& ModalStack();

// Input as the system delivers it: the pointer's window gets WM_NCHITTEST
// and WM_SETCURSOR at once and the mouse message through the queue (the
// capture window takes every mouse message); keys go to the focus window.
// Keys are queued for whichever window has the focus (else the active
// window) when the queue gives them out.
// A double click reaches only windows whose class asks for double clicks.
// A button's release given the window its press went to (pressedOn) goes
// there when the pointer has left it, as the press's implicit grab has it:
// no window sees a release without its press. Returns the window the
// message went to, null when none.
HWND InjectMouse(UINT msg, POINT screen, WPARAM keys, int wheelDelta = 0, HWND pressedOn = nullptr);
void InjectKey(int vk, bool down);
void InjectChar(unsigned char ch);
// The window keyboard input goes to now: the focus, else the active window.
HWND KeyboardTarget();
// The user's last input: a key pressed (true) or a mouse button (false). A
// dialog shows its "&" letters at once when the keys opened it.
void NoteUserInput(bool keyboard);
bool LastInputWasKeyboard();
// Whether a window shows the underlined "&" letters of its texts (its
// keyboard cues, WM_QUERYUISTATE, lack UISF_HIDEACCEL).
bool ShowsMnemonics(HWND hwnd);
// Queues keyboard input for the window KeyboardTarget() names when it is read.
void PostKeyboardInput(UINT msg, WPARAM wParam, LPARAM lParam);
// Whether keyboard input queued so waits to be read.
bool KeyboardInputWaiting();
// The text (code page 1251) that the key-down queued last typed, as a
// backend reports it apart from the key: it becomes that key's characters,
// made by TranslateMessage when the key is translated, and by nothing when
// it is not (a key an accelerator or a dialog takes types nothing). False
// when the last keyboard input queued is no key-down still waiting (the
// text then has no key to go with).
bool AttachTypedText(std::string_view text);

// A message box as a dialog of the layer's own (text and the buttons of its
// type), for backends that show boxes themselves; returns the button's id.
int RunMessageBoxDialog(HWND owner, std::string_view text, std::string_view caption, UINT type);

// The pointer moved (reported by a backend), in screen coordinates.
void NoteCursorPos(POINT screen);

// Drops the pixels a window painted (on destruction).
void DestroyWindowCanvas(HWND hwnd);

// Small text helpers shared by the controls.
void CopyOut(const std::string& text, LPSTR buffer, int size);  // nul-terminated, cut to size - 1
std::string ParamText(LPARAM lParam);                             // a nul-terminated code page 1251 text, or ""

}  // namespace plat::win
