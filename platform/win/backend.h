// What a window backend implements. The model (windows, queue, dialogs,
// controls) is shared; the backend shows it and turns the user's input into
// messages. Headless and SDL are the two backends; nothing outside
// platform/win knows which one runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/winuser_defs.h"

namespace plat::win {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual const char* Name() const = 0;
  virtual bool Start() = 0;
  virtual void Stop() = 0;

  // Moves the platform's pending events into the message queue. Never blocks.
  virtual void Pump() = 0;
  // Blocks until something can have arrived, at most timeoutMs (UINT32_MAX:
  // until an event). False when nothing can ever arrive (headless without a
  // script), so that a loop waiting for input ends instead of hanging.
  virtual bool Wait(uint32_t timeoutMs) = 0;
  // A modal loop (dialog box, message box) found its queue empty.
  virtual void ModalIdle(HWND /*dialog*/) {}
  // The program's start is over (StartIsOver).
  virtual void StartIsOver() {}

  virtual void WindowCreated(HWND /*hwnd*/) {}
  virtual void WindowDestroyed(HWND /*hwnd*/) {}
  virtual void WindowChanged(HWND /*hwnd*/) {}  // shown, hidden, moved, resized, text
  virtual void MenuChanged(HWND /*hwnd*/) {}
  virtual void CursorChanged() {}
  virtual void WarpCursor(int /*screenX*/, int /*screenY*/) {}

  // Whether the backend reports the text typed itself, with the key that
  // typed it (AttachTypedText); when not, TranslateMessage makes the
  // characters of every key from the keyboard layout.
  virtual bool ProvidesCharMessages() const { return false; }

  // A file dialog: returns 1 (chosen, ofn->lpstrFile filled), 0 (cancelled)
  // or -1 (the backend has none; the layer's own dialog runs).
  virtual int RunFileDialog(OPENFILENAMEA* /*ofn*/, bool /*save*/) { return -1; }
};

Backend* CurrentBackend();
std::unique_ptr<Backend> MakeHeadlessBackend();
std::unique_ptr<Backend> MakeSdlBackend();  // null when the SDL backend is not built
bool SdlDisplayAvailable();

}  // namespace plat::win
