// The headless window backend's test driver: no display; a test finds windows
// and dialogs, acts on controls as a user would, sends keys and mouse input,
// and answers modal dialogs, message boxes and file dialogs with scripted
// replies. Start it with plat::StartWindowSystem("headless").
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/window_surface.h"
#include "platform/win/commctrl_defs.h"

namespace plat::headless {

// ---- Scripted replies ----
// The next modal dialog that waits for input runs this script (with the
// dialog's handle); scripts run in the order given. A dialog left without a
// script is cancelled (WM_COMMAND IDCANCEL, then EndDialog), with a log line.
using DialogScript = std::function<void(HWND dialog)>;
void OnNextModalDialog(DialogScript script);
size_t PendingDialogScripts();
// The modal idle step of every backend: runs the next script on a dialog
// that has had none; false when no script is waiting or the dialog had its
// own. Under the SDL backend a dialog without a script waits for the user.
bool RunNextDialogScript(HWND dialog);

// Message boxes are logged and answered from this queue, else with the
// box's first button.
void ReplyMessageBox(int answer);
struct MessageBoxRecord {
  HWND owner = nullptr;
  std::string text;  // code page 1251
  std::string caption;
  UINT type = 0;
  int answer = 0;
};
const std::vector<MessageBoxRecord>& MessageBoxes();

// File dialogs take the next reply: a path, or nothing for Cancel. Without a
// reply they are cancelled.
void ReplyFileDialog(std::optional<std::string> path);
struct FileDialogRecord {
  bool save = false;
  std::string title;
  std::string initialName;
  std::vector<std::string> filters;  // description, pattern, description, pattern ...
};
const std::vector<FileDialogRecord>& FileDialogs();
// The next file dialog is the layer's own, as under a display: the modal
// dialog scripts act on it like on any dialog.
void ShowOwnFileDialog();

// A main loop that waits for input calls this when nothing is queued; it
// returns false when no more input will come (the loop then ends).
void SetIdleHandler(std::function<bool()> handler);

// What the graphics device asked of a window: full screen in a mode, or the
// window again on the desktop (fullScreen false).
struct FullScreenRecord {
  HWND window = nullptr;
  bool fullScreen = false;
  gfx::DisplayModeInfo mode;
};
const std::vector<FullScreenRecord>& FullScreenRequests();

// Forgets every script, reply and record.
void Reset();

// ---- Finding windows ----
HWND FindDialogByCaption(std::string_view caption);  // a visible top-level window with that text
HWND ActiveModalDialog();                            // the innermost running dialog box, or null

// ---- Acting on controls (dialog + control id), as a user would ----
bool Click(HWND dialog, int id);
bool DoubleClick(HWND dialog, int id);
// Types into an edit or combo box key by key, after moving the keyboard focus
// to it as Tab does (which selects its text).
bool TypeText(HWND dialog, int id, std::string_view text);
bool SelectComboItem(HWND dialog, int id, int index);
bool ClickListItem(HWND dialog, int id, int index, bool ctrl = false, bool shift = false);
bool DoubleClickListItem(HWND dialog, int id, int index);
bool SelectTab(HWND dialog, int id, int index);
bool SelectTreeItem(HWND dialog, int id, HTREEITEM item);
bool SetTrackbarPos(HWND dialog, int id, int pos);
bool Spin(HWND dialog, int id, int delta);
bool Scroll(HWND dialog, int id, WORD code, int pos);
bool ChooseMenuItem(HWND window, UINT id);
bool ClickToolbarButton(HWND toolbar, int command);

// ---- Keys and the mouse, through the queue ----
// A key pressed and released (with the modifiers pressed around it).
void PressKey(int vk, bool shift = false, bool ctrl = false, bool alt = false);
void KeyDown(int vk);
void KeyUp(int vk);
void TypeChars(std::string_view text);  // WM_CHAR for each byte
// Mouse input at a point of a window's client area.
enum class Button { Left, Right, Middle };
void MouseMove(HWND window, int x, int y);
void MouseDown(HWND window, int x, int y, Button button = Button::Left);
void MouseUp(HWND window, int x, int y, Button button = Button::Left);
void MouseClick(HWND window, int x, int y, Button button = Button::Left);
void MouseDoubleClick(HWND window, int x, int y, Button button = Button::Left);
void MouseWheel(HWND window, int delta);

// The user switches to another program (active false) and back: each
// top-level window gets WM_ACTIVATEAPP, and a full-screen graphics device of
// the window is lost while the program is inactive.
void SwitchApp(bool active);

// Handles every queued message (through an accelerator table when given, and
// through the innermost dialog box's keyboard handling while one runs),
// without waiting; returns how many there were.
int PumpMessages(HWND accelWindow = nullptr, HACCEL accel = nullptr);

}  // namespace plat::headless
