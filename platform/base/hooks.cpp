/*
 * Keeps the replaceable handlers in file-level variables and falls back to a built-in behaviour
 * where one is empty. Message boxes, the clipboard and the fatal exit look up their handler at the
 * time of the call, so a new one takes effect from the next call on. The button helpers work out
 * the answer of a box that has no handler.
 */
#include "platform/base/hooks.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

namespace {

MessageBoxHandler g_box;
ForegroundWindowHandler g_foreground;
ClipboardBackend g_clip;
std::string g_memoryClipboard;
// Tells an empty text that was set from no text at all.
bool g_memoryClipboardHasText = false;
FatalExitHandler g_fatal;
UserWaitHook g_userWait = nullptr;
int g_userWaits = 0;

}  // namespace

std::vector<int> MessageBoxButtons(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    // Any other type gets one button, so the list is never empty and index 0 is always valid.
    default: return {IDOK};
  }
}

size_t MessageBoxDefaultIndex(UINT type) {
  // MB_DEFBUTTON2 is 0x100 and gives index 1. MB_DEFBUTTON3 on a yes/no box gives 2, past its two
  // buttons, so the first is taken.
  const size_t index = (type & MB_DEFMASK) >> 8;
  return index < MessageBoxButtons(type).size() ? index : 0;
}

int DefaultMessageBoxAnswer(UINT type) { return MessageBoxButtons(type)[MessageBoxDefaultIndex(type)]; }

void SetUserWaitHook(UserWaitHook hook) { g_userWait = hook; }

UserWait::UserWait() {
  // The count moves even without a hook. A box opened from a dialog takes it 1, 2, 1, 0, and the
  // hook hears only the first and the last step.
  if (g_userWaits++ == 0 && g_userWait) g_userWait(true);
}

UserWait::~UserWait() {
  if (--g_userWaits == 0 && g_userWait) g_userWait(false);
}

int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) {
  // Covers the handler's whole run and ends even if it throws.
  const UserWait wait;
  if (g_box) return g_box(owner, text, caption, type);
  // The views need not end in a zero byte, so their lengths are passed along.
  std::fprintf(stderr, "[message box] %.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
               static_cast<int>(text.size()), text.data());
  return DefaultMessageBoxAnswer(type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  MessageBoxHandler old = std::move(g_box);
  g_box = std::move(handler);
  return old;
}

HWND GetForegroundWindow() { return g_foreground ? g_foreground() : nullptr; }
void SetForegroundWindowHandler(ForegroundWindowHandler handler) { g_foreground = std::move(handler); }

bool ClipboardSetText(std::string_view bytes) {
  if (g_clip.setText) return g_clip.setText(bytes);
  g_memoryClipboard.assign(bytes.data(), bytes.size());
  g_memoryClipboardHasText = true;
  return true;
}

bool ClipboardGetText(std::string& bytes) {
  if (g_clip.getText) return g_clip.getText(bytes);
  if (!g_memoryClipboardHasText) return false;
  bytes = g_memoryClipboard;
  return true;
}

void ClipboardClear() {
  if (g_clip.clear) {
    g_clip.clear();
    return;
  }
  g_memoryClipboard.clear();
  g_memoryClipboardHasText = false;
}

void SetClipboardBackend(ClipboardBackend backend) { g_clip = std::move(backend); }

void FatalExit(int code) {
  if (g_fatal) g_fatal(code);
  std::fflush(nullptr);
  std::exit(code);
}

FatalExitHandler SetFatalExitHandler(FatalExitHandler handler) {
  FatalExitHandler old = std::move(g_fatal);
  g_fatal = std::move(handler);
  return old;
}

}  // namespace plat
