/*
 * Runs each test on a fresh headless window system with a window class that records its messages.
 * SetUp must register that class before MakeWindow can use it. The class's procedure adds each
 * message to a shared log, then the hook may answer it in place of the default handling. The query
 * helpers read the log.
 */
#include "tests/win/win_fixture.h"

namespace wintest {

namespace {

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Logged before the hook runs, so a message the hook stops still counts.
  WinTest::Log().push_back({hwnd, msg, wParam, lParam});
  LRESULT r = 0;
  if (WinTest::Hook() && WinTest::Hook()(hwnd, msg, wParam, lParam, &r)) return r;
  return plat::DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

std::vector<Logged>& WinTest::Log() {
  static std::vector<Logged> log;
  return log;
}

std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>& WinTest::Hook() {
  static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> hook;
  return hook;
}

void WinTest::SetUp() {
  ASSERT_TRUE(plat::StartWindowSystem("headless"));
  Log().clear();
  Hook() = nullptr;
  WNDCLASSA wc;
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "Recorder";
  // Without this style a quick second click would not arrive as WM_LBUTTONDBLCLK.
  wc.style = CS_DBLCLKS;
  plat::RegisterClass(wc);
}

void WinTest::TearDown() {
  plat::StopWindowSystem();
  plat::headless::Reset();
  Hook() = nullptr;
  Log().clear();
}

HWND WinTest::MakeWindow(const char* title, DWORD style, HWND owner) {
  return plat::CreateWindowEx(0, "Recorder", title, style, 100, 100, 640, 480, owner, nullptr,
                              plat::GetModuleHandle(nullptr), nullptr);
}

std::vector<UINT> WinTest::MessagesOf(HWND hwnd) const {
  std::vector<UINT> out;
  for (const Logged& l : Log())
    if (l.hwnd == hwnd) out.push_back(l.msg);
  return out;
}

size_t WinTest::Count(HWND hwnd, UINT msg) const {
  size_t n = 0;
  for (const Logged& l : Log())
    if (l.hwnd == hwnd && l.msg == msg) ++n;
  return n;
}

std::vector<std::pair<int, int>> Commands(const std::vector<Logged>& log, HWND to) {
  std::vector<std::pair<int, int>> out;
  // The id is the low word of wParam and the code the high one: 0x0001A0B1 gives (41137, 1).
  for (const Logged& l : log)
    if (l.hwnd == to && l.msg == WM_COMMAND) out.emplace_back(LOWORD(l.wParam), HIWORD(l.wParam));
  return out;
}

}  // namespace wintest
