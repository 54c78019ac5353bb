// Services that the window layer provides once a window backend runs, with
// headless defaults so that the foundation works (and is tested) without one:
// message boxes, the foreground window, the text clipboard and the fatal exit.
// The window layer installs its own handlers at start-up; tests install
// scripted ones.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/wintypes.h"

namespace plat {

// Shows a message box and returns the button pressed (IDOK, IDYES, ...).
// Headless default: writes "caption: text" to the standard error and answers
// the box's default button (the first unless MB_DEFBUTTONn names another).
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type);
using MessageBoxHandler = std::function<int(HWND, std::string_view text, std::string_view caption, UINT type)>;
// Returns the previous handler; an empty handler restores the default.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// The buttons of a box's type, in their order, and which of them its
// MB_DEFBUTTONn names (the first when it names one the box does not have).
std::vector<int> MessageBoxButtons(UINT type);
size_t MessageBoxDefaultIndex(UINT type);
// The answer of a box no one answers: its default button's.
int DefaultMessageBoxAnswer(UINT type);

// The calling thread waits for the user: a message box, or a dialog box's
// modal loop, runs until it is answered, while the window layer goes on
// drawing. The hook a program installs hears when the outermost such wait
// begins and when it ends, so that what bounds the thread's processor time
// can leave that time out; none is installed by default.
using UserWaitHook = void (*)(bool begins);
void SetUserWaitHook(UserWaitHook hook);
// A wait for the user while it lives; waits nest.
class UserWait {
 public:
  UserWait();
  ~UserWait();
  UserWait(const UserWait&) = delete;
  UserWait& operator=(const UserWait&) = delete;
};

HWND GetForegroundWindow();
using ForegroundWindowHandler = std::function<HWND()>;
void SetForegroundWindowHandler(ForegroundWindowHandler handler);

// The clipboard's text (CF_TEXT), as code page 1251 bytes. Headless default:
// an in-memory clipboard of this process.
bool ClipboardSetText(std::string_view bytes);
bool ClipboardGetText(std::string& bytes);  // false when it holds no text
void ClipboardClear();
struct ClipboardBackend {
  std::function<bool(std::string_view)> setText;
  std::function<bool(std::string&)> getText;
  std::function<void()> clear;
};
void SetClipboardBackend(ClipboardBackend backend);  // empty members restore the default

// Ends the program with the exit code (a fatal error of the engine). A test can
// install a handler that throws instead, to catch the exit; when a handler
// returns, the process exits anyway.
[[noreturn]] void FatalExit(int code);
using FatalExitHandler = std::function<void(int code)>;
FatalExitHandler SetFatalExitHandler(FatalExitHandler handler);

// What a test handler throws to unwind a fatal exit.
struct FatalExitException {
  int code;
};

}  // namespace plat
