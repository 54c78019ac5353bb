// The window model's state, shared by the files of the model (windows,
// message queue and timers, the default window procedure, scroll bars).
// Nothing outside platform/win includes it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/backend.h"
#include "platform/win/window_impl.h"

namespace plat::win {

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  uint32_t due = 0;
};

// A message waiting in the queue. Keyboard input names no window when it is
// queued: it goes to the window that has the focus when it is read, so that
// keys typed ahead of a focus change (a Tab, then letters) reach the control
// the change gave the focus to.
struct QueuedMessage {
  MSG msg;
  bool toFocus = false;
  // A key-down's text, as the backend reported it typed (its msg.lPrivate
  // names it once it is read).
  std::string typed;
};

// The text of a key-down the queue gave out, waiting for TranslateMessage.
struct TypedText {
  DWORD mark = 0;
  std::string text;
};

struct State {
  std::vector<Window> windows;
  std::vector<WindowClass> classes;
  std::deque<QueuedMessage> queue;
  // The texts of the key-downs read last, by their marks: the characters
  // TranslateMessage makes of them. A key that is never translated (an
  // accelerator's, a dialog's Tab) types nothing.
  std::deque<TypedText> typedByKeys;
  DWORD nextKeyMark = 1;
  bool quitPosted = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  UINT_PTR nextTimerId = 1;
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND active = nullptr;
  // The top-level windows, the highest first (see TopLevelWindows).
  std::vector<HWND> zorder;
  uint8_t keys[256] = {};
  std::unique_ptr<Backend> backend;
  SIZE screen{1920, 1080};
  DWORD messageTime = 0;
  POINT messagePos;
  std::vector<HWND> modal;
  bool started = false;
  // The user's last input was a key (else a mouse button, or none yet).
  bool lastInputKeyboard = false;
};

// The one state of the process.
State& S();

// The non-client insets of a window and its client rectangle (0, 0, width, height).
RECT InsetsOf(const Window* w);
RECT ClientRectOf(const Window* w);

// Tells the backend that a window changed (shown, moved, resized, text, scroll bars).
void Notify(HWND hwnd);

}  // namespace plat::win
