// A stand-in for the quest library that writes down what the editor asks of
// it, one line per call, to the file GWTEST_QUEST_RECORD names. It is built
// in several kinds, each as liblorewright.so in a folder of its own:
//   recording     every export the editor calls; the window it makes is a
//                 plain window owned by the parent; the picked quest is 7, 3
//   bare          the create and delete exports only
//   no_create     everything but the create export
//   create_fails  the create export gives no window
// Its delete export also writes down the editor's "GridLineX" setting as the
// settings store holds it at that moment, so a case can tell whether the
// settings were written before the library was let go.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/base/dynamic_library.h"
#include "platform/settings/registry.h"
#include "platform/win/window.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

HWND g_window = nullptr;

void Record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Record(const char* format, ...) {
  const char* file = std::getenv("GWTEST_QUEST_RECORD");
  if (!file) return;
  FILE* f = std::fopen(file, "a");
  if (!f) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
  std::fputc('\n', f);
  std::fclose(f);
}

// The editor's grid setting in the settings store, -1 when it is not there.
long StoredGridLineX() {
  HKEY key = nullptr;
  if (plat::RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellwick\\gwtest", &key) != ERROR_SUCCESS) return -1;
  DWORD type = 0, value = 0, size = sizeof value;
  const LONG r = plat::RegQueryValue(key, "GridLineX", &type, reinterpret_cast<BYTE*>(&value), &size);
  plat::RegCloseKey(key);
  return r == ERROR_SUCCESS ? long(value) : -1;
}

void DestroyOwnWindow() {
  if (g_window && plat::IsWindow(g_window)) plat::DestroyWindow(g_window);
  g_window = nullptr;
}

__attribute__((constructor)) void Loaded() { Record("load"); }
__attribute__((destructor)) void Unloaded() { Record("unload"); }

}  // namespace

#ifndef FAKE_NO_CREATE
FAKE_EXPORT HWND CreateNew_qLorewrightMainWnd(HINSTANCE instance, int, const char* commandLine, int, HWND parent) {
  Record("create instance=%s line=%s parent=%p", instance == plat::GetModuleHandle(nullptr) ? "program" : "other",
         commandLine && std::string_view(commandLine) == plat::GetCommandLine() ? "process" : "other",
         static_cast<void*>(parent));
#ifdef FAKE_CREATE_FAILS
  return nullptr;
#else
  DestroyOwnWindow();
  WNDCLASSA wc;
  wc.lpfnWndProc = plat::DefWindowProc;  // nothing of this library's code
  wc.lpszClassName = "FakeLorewright";
  if (!plat::GetClassInfo(nullptr, wc.lpszClassName, nullptr)) plat::RegisterClass(wc);
  g_window = plat::CreateWindowEx(WS_EX_TOPMOST, wc.lpszClassName, "Lorewright", WS_POPUP | WS_VISIBLE, 0, 0, 700,
                                  500, parent, nullptr, instance, nullptr);
  return g_window;
#endif
}
#endif

FAKE_EXPORT void Delete_qLorewrightMainWnd() {
  Record("delete GridLineX=%ld", StoredGridLineX());
  DestroyOwnWindow();
  plat::UnregisterClass("FakeLorewright", nullptr);
}

#if !defined(FAKE_BARE)
FAKE_EXPORT void SetGetQuestMode() { Record("pick mode"); }

FAKE_EXPORT void GetCustomData(int* questNum, int* subQuestNum) {
  Record("custom data");
  if (questNum) *questNum = 7;
  if (subQuestNum) *subQuestNum = 3;
}
#endif

// Never called by the editor: written down if it were.
FAKE_EXPORT void SetTopMost(BOOL topMost) { Record("top most %d", int(topMost)); }
