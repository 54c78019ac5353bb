/*
 * Runs the window layer without a display. One shared state holds queued replies and logs: a test
 * fills the queues, and the backend takes from their front when a dialog, message box or file
 * dialog needs an answer. A reply has to be queued before the call that uses it, since an empty
 * queue gives the default or a cancel at once. The driver functions below the backend act on
 * controls by id or inject keys and mouse input, and PumpMessages then delivers what is queued.
 */
#include <cstring>
#include <deque>
#include <map>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/hooks.h"
#include "platform/gfx/window_surface.h"
#include "platform/win/backend.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/menu.h"
#include "platform/win/user_actions.h"
#include "platform/win/window.h"
#include "platform/win/window_impl.h"

namespace plat {

namespace headless {

namespace {

struct Script {
  std::deque<DialogScript> dialogs;
  std::deque<int> boxes;
  std::vector<MessageBoxRecord> boxLog;
  // A path, nothing for Cancel, or the layer's own dialog (ownDialog).
  struct FileReply {
    std::optional<std::string> path;
    bool ownDialog = false;
  };
  std::deque<FileReply> files;
  std::vector<FileDialogRecord> fileLog;
  std::function<bool()> idle;
  // Only the presence of a key counts: RunNextDialogScript adds it when a dialog takes its script,
  // and the number stays 0.
  std::map<uintptr_t, int> unanswered;  // dialog -> idle turns without a script
  std::vector<FullScreenRecord> fullScreen;
};

// Allocated once and not destroyed, so the references that MessageBoxes() and the other getters
// hand out stay valid until the process ends.
Script& Sc() {
  static auto* s = new Script();
  return *s;
}

}  // namespace

void OnNextModalDialog(DialogScript script) { Sc().dialogs.push_back(std::move(script)); }
size_t PendingDialogScripts() { return Sc().dialogs.size(); }
void ReplyMessageBox(int answer) { Sc().boxes.push_back(answer); }
// The reference is to the live log: later boxes appear in it and Reset empties it, so copy a
// record that must outlast either.
const std::vector<MessageBoxRecord>& MessageBoxes() { return Sc().boxLog; }
void ReplyFileDialog(std::optional<std::string> path) { Sc().files.push_back({std::move(path), false}); }
void ShowOwnFileDialog() { Sc().files.push_back({std::nullopt, true}); }
const std::vector<FileDialogRecord>& FileDialogs() { return Sc().fileLog; }
bool RunNextDialogScript(HWND dialog) {
  Script& s = Sc();
  const uintptr_t key = reinterpret_cast<uintptr_t>(dialog);
  if (s.dialogs.empty() || s.unanswered.find(key) != s.unanswered.end()) return false;
  // The dialog is marked and its script dequeued before the script runs. A script may open another
  // dialog or pump messages and so come back here: the nested dialog then takes the next script,
  // and this one does not get a second.
  s.unanswered[key] = 0;
  DialogScript script = std::move(s.dialogs.front());
  s.dialogs.pop_front();
  script(dialog);
  return true;
}
void SetIdleHandler(std::function<bool()> handler) { Sc().idle = std::move(handler); }

void Reset() {
  Script& s = Sc();
  s.dialogs.clear();
  s.boxes.clear();
  s.boxLog.clear();
  s.files.clear();
  s.fileLog.clear();
  s.idle = nullptr;
  s.unanswered.clear();
  s.fullScreen.clear();
}

const std::vector<FullScreenRecord>& FullScreenRequests() { return Sc().fullScreen; }

}  // namespace headless

namespace win {

namespace {

// The graphics device's view of the windows: no surfaces to draw into (the
// device draws offscreen), but the size of each client area, and a record of
// each full-screen request.
class HeadlessBackend : public Backend, public gfx::WindowSurfaceProvider {
 public:
  const char* Name() const override { return "headless"; }

  // Keeps the previous message box handler and surface provider, which Stop puts back.
  bool Start() override {
    SetScreenSize(1920, 1080);
    oldBox_ = SetMessageBoxHandler([](HWND owner, std::string_view text, std::string_view caption, UINT type) {
      auto& s = headless::Sc();
      int answer = DefaultMessageBoxAnswer(type);
      if (!s.boxes.empty()) {
        // A queued answer is returned as given, without comparing it with the buttons that type
        // asks for.
        answer = s.boxes.front();
        s.boxes.pop_front();
      }
      // The views need not end in a null, so their lengths are passed along with the data.
      Log("message box \"%.*s\": %.*s -> %d", static_cast<int>(caption.size()), caption.data(),
          static_cast<int>(text.size()), text.data(), answer);
      s.boxLog.push_back({owner, std::string(text), std::string(caption), type, answer});
      return answer;
    });
    oldProvider_ = gfx::SetWindowSurfaceProvider(this);
    return true;
  }

  void Stop() override {
    gfx::SetWindowSurfaceProvider(oldProvider_);
    // The saved handler is moved out, so each Stop needs its own Start before it.
    SetMessageBoxHandler(std::move(oldBox_));
  }

  gfx::WindowSurface* GetSurface(HWND) override { return nullptr; }

  bool GetClientSize(HWND window, int& width, int& height) override {
    RECT r;
    if (!IsWindow(window) || !GetClientRect(window, &r)) return false;
    width = r.right - r.left;
    height = r.bottom - r.top;
    return true;
  }

  // A null mode means back to the desktop; the record then keeps its default mode. The request is
  // only recorded, and the window keeps its size.
  bool SetFullScreen(HWND window, const gfx::DisplayModeInfo* mode) override {
    if (!IsWindow(window)) return false;
    headless::FullScreenRecord record;
    record.window = window;
    record.fullScreen = mode != nullptr;
    if (mode) record.mode = *mode;
    headless::Sc().fullScreen.push_back(record);
    Log("headless: window %p %s", static_cast<void*>(window),
        mode ? "asks for full screen" : "goes back to the desktop");
    return true;
  }

  void Pump() override {}

  // True tells the caller to look for input again, false that none will come. The idle handler is
  // asked first, so time moves on here only when it has nothing to give. With a manual clock a
  // timeout of 50 advances it by 50 ms without sleeping; UINT32_MAX means no time limit, which
  // leaves nothing to wait for.
  bool Wait(uint32_t timeoutMs) override {
    auto& s = headless::Sc();
    if (s.idle && s.idle()) return true;
    if (timeoutMs != UINT32_MAX) {
      // Only timers can bring something: move the clock to the next one.
      if (IsManualClock())
        AdvanceClock(timeoutMs);
      else
        SleepMs(timeoutMs);
      return true;
    }
    return false;
  }

  void ModalIdle(HWND dialog) override {
    // A script that leaves its dialog open gets no second turn: the next idle call finds the
    // dialog marked and goes on to cancel it.
    if (headless::RunNextDialogScript(dialog)) return;
    // Nothing more will come for this dialog: cancel it as a user would, and
    // end it when it ignores that.
    Log("headless: dialog \"%s\" waits for input that no script gives; cancelling it",
        GetWindowTextString(dialog).c_str());
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
    // SendMessage returns after the dialog has handled the command, which may have destroyed the
    // window, so its existence is tested first.
    if (IsWindow(dialog) && IsModalDialogRunning(dialog)) {
      Log("headless: dialog \"%s\" ignored Cancel; ending it", GetWindowTextString(dialog).c_str());
      EndDialog(dialog, IDCANCEL);
    }
  }

  // Drops the mark so that a later window with the same handle value can take a script.
  void WindowDestroyed(HWND hwnd) override { headless::Sc().unanswered.erase(reinterpret_cast<uintptr_t>(hwnd)); }

  // Returns 1 when a path was chosen, 0 for Cancel and -1 to have the layer show its own dialog.
  // The request is logged in all three cases.
  int RunFileDialog(OPENFILENAMEA* ofn, bool save) override {
    auto& s = headless::Sc();
    headless::FileDialogRecord rec;
    rec.save = save;
    if (ofn->lpstrTitle) rec.title = ofn->lpstrTitle;
    if (ofn->lpstrFile) rec.initialName = ofn->lpstrFile;
    // The filter is a run of null-terminated strings closed by an empty one: "Text\0*.txt\0\0"
    // gives the two entries "Text" and "*.txt".
    for (const char* p = ofn->lpstrFilter; p && *p; p += std::strlen(p) + 1) rec.filters.push_back(p);
    s.fileLog.push_back(rec);
    if (s.files.empty()) {
      Log("headless: a file dialog without a scripted reply is cancelled");
      return 0;
    }
    const bool own = s.files.front().ownDialog;
    std::optional<std::string> reply = std::move(s.files.front().path);
    s.files.pop_front();
    if (own) return -1;
    if (!reply) return 0;
    // The path must fit with its terminator: "a.txt" needs nMaxFile of at least 6. A longer one
    // counts as Cancel and leaves the buffer as it was.
    if (!ofn->lpstrFile || reply->size() + 1 > ofn->nMaxFile) return 0;
    std::memcpy(ofn->lpstrFile, reply->c_str(), reply->size() + 1);
    size_t slash = reply->find_last_of("/\\");
    // For "dir/a.txt" the slash is at 3 and the dot at 5, so the name starts at 4 and the
    // extension at 6.
    ofn->nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = reply->find_last_of('.');
    // A dot before the file name belongs to a directory: in "v1.2/readme" the dot at 2 lies before
    // offset 5, so the extension offset is 0.
    ofn->nFileExtension = static_cast<WORD>(dot == std::string::npos || dot < ofn->nFileOffset ? 0 : dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0)
      CopyOut(reply->substr(ofn->nFileOffset), ofn->lpstrFileTitle, static_cast<int>(ofn->nMaxFileTitle));
    return 1;
  }

 private:
  MessageBoxHandler oldBox_;
  gfx::WindowSurfaceProvider* oldProvider_ = nullptr;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace win

namespace headless {

using namespace win;

// The text must match in full; when several windows share it, the first in TopLevelWindows order
// is returned.
HWND FindDialogByCaption(std::string_view caption) {
  for (HWND h : TopLevelWindows())
    if (IsWindowVisible(h) && GetWindowTextString(h) == caption) return h;
  return nullptr;
}

// Searches from the top of the stack, passing over entries whose modal loop is no longer running.
HWND ActiveModalDialog() {
  auto& stack = ModalStack();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (IsModalDialogRunning(*it)) return *it;
  return nullptr;
}

bool Click(HWND dialog, int id) { return UserClickButton(GetDlgItem(dialog, id)); }
bool DoubleClick(HWND dialog, int id) { return UserDoubleClickButton(GetDlgItem(dialog, id)); }
bool TypeText(HWND dialog, int id, std::string_view text) { return UserTypeChars(GetDlgItem(dialog, id), text); }
bool SelectComboItem(HWND dialog, int id, int index) { return UserSelectComboItem(GetDlgItem(dialog, id), index); }
bool ClickListItem(HWND dialog, int id, int index, bool ctrl, bool shift) {
  return UserClickListItem(GetDlgItem(dialog, id), index, ctrl, shift);
}
bool DoubleClickListItem(HWND dialog, int id, int index) {
  return UserDoubleClickListItem(GetDlgItem(dialog, id), index);
}
bool SelectTab(HWND dialog, int id, int index) { return UserSelectTab(GetDlgItem(dialog, id), index); }
bool SelectTreeItem(HWND dialog, int id, HTREEITEM item) { return UserSelectTreeItem(GetDlgItem(dialog, id), item); }
bool SetTrackbarPos(HWND dialog, int id, int pos) { return UserSetTrackbarPos(GetDlgItem(dialog, id), pos); }
bool Spin(HWND dialog, int id, int delta) { return UserSpin(GetDlgItem(dialog, id), delta); }
bool Scroll(HWND dialog, int id, WORD code, int pos) { return UserScroll(GetDlgItem(dialog, id), code, pos); }
bool ChooseMenuItem(HWND window, UINT id) { return ChooseMenuCommand(window, id); }
bool ClickToolbarButton(HWND toolbar, int command) { return UserClickToolbarButton(toolbar, command); }

void SwitchApp(bool active) {
  for (HWND h : TopLevelWindows()) {
    // The message is posted and waits for a pump, while the graphics side is told at once, so a
    // device can be lost before the window procedure hears of the switch.
    PostMessage(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
    gfx::NotifyWindowActive(h, active);
  }
}

void KeyDown(int vk) { InjectKey(vk, true); }
void KeyUp(int vk) { InjectKey(vk, false); }

// Modifiers go down before the key and come up after it in reverse order, so they are held for
// both its press and its release.
void PressKey(int vk, bool shift, bool ctrl, bool alt) {
  if (shift) InjectKey(VK_SHIFT, true);
  if (ctrl) InjectKey(VK_CONTROL, true);
  if (alt) InjectKey(VK_MENU, true);
  InjectKey(vk, true);
  InjectKey(vk, false);
  if (alt) InjectKey(VK_MENU, false);
  if (ctrl) InjectKey(VK_CONTROL, false);
  if (shift) InjectKey(VK_SHIFT, false);
}

void TypeChars(std::string_view text) {
  // Without the cast, bytes from 0x80 up would turn negative where char is signed: 0xC0 would
  // arrive as -64 instead of 192.
  for (char c : text) InjectChar(static_cast<unsigned char>(c));
}

namespace {

POINT ScreenOf(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  return p;
}

// The other button messages are derived from this one: the release is one higher and the double
// click two higher, for each of the three buttons.
UINT DownMessage(Button b) {
  return b == Button::Left ? WM_LBUTTONDOWN : b == Button::Right ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
}

WPARAM ButtonKey(Button b) { return b == Button::Left ? MK_LBUTTON : b == Button::Right ? MK_RBUTTON : MK_MBUTTON; }

// The high bit of GetKeyState means the key is down. It is read when the mouse input is injected,
// not when the message is handled.
WPARAM Modifiers() {
  WPARAM k = 0;
  if (GetKeyState(VK_SHIFT) & 0x8000) k |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) & 0x8000) k |= MK_CONTROL;
  return k;
}

}  // namespace

void MouseMove(HWND window, int x, int y) { InjectMouse(WM_MOUSEMOVE, ScreenOf(window, x, y), Modifiers()); }
void MouseDown(HWND window, int x, int y, Button button) {
  InjectMouse(DownMessage(button), ScreenOf(window, x, y), Modifiers() | ButtonKey(button));
}
void MouseUp(HWND window, int x, int y, Button button) {
  // The released button is left out of the flags, since they name what is still held.
  InjectMouse(DownMessage(button) + 1, ScreenOf(window, x, y), Modifiers());
}
void MouseClick(HWND window, int x, int y, Button button) {
  MouseMove(window, x, y);
  MouseDown(window, x, y, button);
  MouseUp(window, x, y, button);
}
// The second press is sent as a double-click message in place of a button-down, giving down, up,
// double click, up.
void MouseDoubleClick(HWND window, int x, int y, Button button) {
  MouseClick(window, x, y, button);
  InjectMouse(DownMessage(button) + 2, ScreenOf(window, x, y), Modifiers() | ButtonKey(button));
  MouseUp(window, x, y, button);
}
void MouseWheel(HWND window, int delta) {
  RECT r;
  GetWindowRect(window, &r);
  // GetWindowRect already gives screen coordinates, so the window's corner needs no conversion.
  InjectMouse(WM_MOUSEWHEEL, POINT{r.left, r.top}, Modifiers(), delta);
}

int PumpMessages(HWND accelWindow, HACCEL accel) {
  int n = 0;
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    ++n;
    if (m.message == WM_QUIT) {
      // The quit message has been removed from the queue, so it is posted again for the outer
      // loop. Leaving at once keeps this loop from fetching it over and over.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (accel && accelWindow && TranslateAccelerator(accelWindow, accel, &m)) continue;
    // Inside a dialog box, its keyboard conventions apply as in its own loop.
    HWND dialog = ActiveModalDialog();
    // The dialog is looked up for each message, because handling the previous one may have opened
    // or closed a dialog. Accelerators come first, and a message taken by either step is not
    // dispatched but still counts.
    if (dialog && IsDialogMessage(dialog, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
    // Ends the loop with messages still queued when handlers keep posting new ones as fast as they
    // are dispatched.
    if (n > 100000) break;
  }
  return n;
}

}  // namespace headless

}  // namespace plat
