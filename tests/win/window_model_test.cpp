// Windows, the queue and its pump, timers, focus and painting.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/win/cursor.h"
#include "platform/win/gdi.h"
#include "platform/win/menu.h"
#include "platform/win/window_impl.h"
#include "platform/win/winlog.h"
#include "tests/support/temp_dir.h"
#include "tests/win/win_fixture.h"

using namespace plat;
using wintest::WinTest;

namespace {

class WindowModelTest : public WinTest {};

TEST_F(WindowModelTest, CreationSendsCreateThenSizeAndMoveAndShows) {
  HWND w = MakeWindow();
  ASSERT_TRUE(w);
  std::vector<UINT> m = MessagesOf(w);
  ASSERT_GE(m.size(), 4u);
  EXPECT_EQ(m[0], WM_NCCREATE);
  EXPECT_EQ(m[1], WM_CREATE);
  EXPECT_EQ(m[2], WM_SIZE);
  EXPECT_EQ(m[3], WM_MOVE);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_EQ(GetFocus(), w);
  EXPECT_EQ(GetWindowTextString(w), "main");
  RECT wr, cr;
  GetWindowRect(w, &wr);
  GetClientRect(w, &cr);
  EXPECT_EQ(wr.right - wr.left, 640);
  // The caption and the sizing frame take their part of the window.
  EXPECT_EQ(cr.right, 640 - 8);
  EXPECT_EQ(cr.bottom, 480 - 8 - 19);
}

TEST_F(WindowModelTest, DestroyReachesParentBeforeChildrenAndStaleHandlesResolveToNothing) {
  HWND parent = MakeWindow();
  HWND child = CreateWindowEx(0, "Recorder", "c", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                              reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_TRUE(child);
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  EXPECT_TRUE(IsChild(parent, child));
  Log().clear();
  EXPECT_TRUE(DestroyWindow(parent));
  std::vector<std::pair<HWND, UINT>> order;
  for (auto& l : Log())
    if (l.msg == WM_DESTROY || l.msg == WM_NCDESTROY) order.emplace_back(l.hwnd, l.msg);
  std::vector<std::pair<HWND, UINT>> expected{
      {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  // A new window in the same slot does not answer to the old handle.
  HWND again = MakeWindow();
  EXPECT_NE(again, parent);
  EXPECT_EQ(SendMessage(parent, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_FALSE(PostMessage(parent, WM_USER, 0, 0));
}

TEST_F(WindowModelTest, StaleObjectHandlesAreRefusedWithALoggedError) {
  std::vector<std::string> lines;
  WinLogSink old = SetWinLogSink([&](std::string_view line) { lines.emplace_back(line); });
  HCURSOR cursor = LoadCursor(nullptr, IDC_WAIT);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 2, 2);
  ACCEL a{FVIRTKEY, VK_F9, 9};
  HACCEL table = CreateAcceleratorTable(&a, 1);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_TRUE(cursor && bitmap && table && dc);
  // Their slots are freed and taken again by new objects of the same kind.
  ASSERT_TRUE(DeleteObject(bitmap));
  ASSERT_TRUE(DestroyAcceleratorTable(table));
  ASSERT_TRUE(CreateCompatibleBitmap(nullptr, 1, 1));
  ASSERT_TRUE(CreateAcceleratorTable(&a, 1));
  lines.clear();
  HCURSOR forged = reinterpret_cast<HCURSOR>(reinterpret_cast<uintptr_t>(cursor) + 0x10000);
  struct Case {
    const char* what;
    std::function<bool()> refused;
  } cases[] = {
      {"cursor", [&] { return !DestroyCursor(forged) && GetCursorShape(forged) == nullptr; }},
      {"GDI object", [&] { return !DeleteObject(bitmap) && !SelectObject(dc, bitmap) && !GetBitmapPixels(bitmap, nullptr, nullptr, nullptr); }},
      {"accelerator table", [&] { return CopyAcceleratorTable(table, nullptr, 0) == 0 && !DestroyAcceleratorTable(table); }},
  };
  for (const Case& c : cases) {
    lines.clear();
    EXPECT_TRUE(c.refused()) << c.what;
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_NE(lines[0].find("stale"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.what), std::string::npos) << lines[0];
  }
  DeleteDC(dc);
  SetWinLogSink(std::move(old));
}

int g_timerCalls = 0;
void CountingTimer(HWND, UINT, UINT_PTR, DWORD) { ++g_timerCalls; }
void OtherTimer(HWND, UINT, UINT_PTR, DWORD) { g_timerCalls += 100; }

TEST_F(WindowModelTest, ATimerMessageCallsOnlyTheProcedureOfALiveTimer) {
  std::vector<std::string> lines;
  WinLogSink old = SetWinLogSink([&](std::string_view line) { lines.emplace_back(line); });
  g_timerCalls = 0;
  HWND w = MakeWindow();
  ASSERT_TRUE(SetTimer(w, 4, 100, CountingTimer));
  auto timerMessage = [&](UINT_PTR id, LPARAM proc) {
    MSG m{};
    m.hwnd = w;
    m.message = WM_TIMER;
    m.wParam = id;
    m.lParam = proc;
    return m;
  };
  // Anyone may post a WM_TIMER: its value is called only when it is the procedure of that timer.
  MSG forged = timerMessage(4, 0x1000);
  MSG otherProc = timerMessage(4, reinterpret_cast<LPARAM>(OtherTimer));
  MSG otherId = timerMessage(5, reinterpret_cast<LPARAM>(CountingTimer));
  MSG real = timerMessage(4, reinterpret_cast<LPARAM>(CountingTimer));
  for (const MSG* m : {&forged, &otherProc, &otherId}) {
    lines.clear();
    DispatchMessage(m);
    EXPECT_EQ(g_timerCalls, 0);
    EXPECT_FALSE(lines.empty());
  }
  DispatchMessage(&real);
  EXPECT_EQ(g_timerCalls, 1);
  ASSERT_TRUE(KillTimer(w, 4));
  DispatchMessage(&real);
  EXPECT_EQ(g_timerCalls, 1) << "a killed timer's procedure is not called";
  SetWinLogSink(std::move(old));
}

TEST_F(WindowModelTest, MessagesThatPointAtTheSendersMemoryCannotBePosted) {
  std::vector<std::string> lines;
  WinLogSink old = SetWinLogSink([&](std::string_view line) { lines.emplace_back(line); });
  HWND w = MakeWindow();
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  {
    std::string text = "gone before the message is handled";
    for (UINT msg : {WM_SETTEXT, WM_GETTEXT, EM_REPLACESEL, LB_GETTEXT})
      EXPECT_FALSE(PostMessage(w, msg, 0, reinterpret_cast<LPARAM>(text.c_str()))) << msg;
  }
  EXPECT_EQ(lines.size(), 4u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) << "nothing was queued";
  EXPECT_EQ(GetWindowTextString(w), "main");
  EXPECT_TRUE(PostMessage(w, WM_USER + 3, 0, 12345));
  EXPECT_TRUE(PostMessage(w, WM_COMMAND, 1, 0));
  SetWinLogSink(std::move(old));
}

TEST_F(WindowModelTest, PostedMessagesComeFirstThenQuitThenPaintThenTimers) {
  gwtest::ManualClock clock(5000);
  HWND w = MakeWindow();
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);  // the first paint
  SetTimer(w, 3, 100, nullptr);
  InvalidateRect(w, nullptr, true);
  PostMessage(w, WM_USER + 1, 11, 22);
  PostQuitMessage(5);
  clock.Advance(100);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 1);
  EXPECT_EQ(m.wParam, 11u);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 5u);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  DispatchMessage(&m);  // the default handling validates
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  clock.Advance(99);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  clock.Advance(1);
  EXPECT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_TRUE(KillTimer(w, 3));
  clock.Advance(1000);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(WindowModelTest, GetMessageWaitsForTheNextTimerOnTheManualClock) {
  gwtest::ManualClock clock(1000);
  HWND w = MakeWindow();
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  SetTimer(w, 1, 250, nullptr);
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(TimeGetTime(), 1250u);
}

TEST_F(WindowModelTest, AnEmptyQueueWithNothingToComeEndsTheLoopInsteadOfHanging) {
  HWND w = MakeWindow();
  (void)w;
  MSG m;
  int n = 0;
  while (GetMessage(&m, nullptr, 0, 0)) {
    DispatchMessage(&m);
    ASSERT_LT(++n, 100);
  }
  EXPECT_EQ(m.message, WM_QUIT);
}

TEST_F(WindowModelTest, FilterByWindowTakesItsChildrenToo) {
  HWND a = MakeWindow("a");
  HWND b = MakeWindow("b");
  HWND child = CreateWindowEx(0, "Recorder", "", WS_CHILD, 0, 0, 5, 5, a, nullptr, nullptr, nullptr);
  PostMessage(b, WM_USER, 1, 0);
  PostMessage(child, WM_USER, 2, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, a, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_FALSE(PeekMessage(&m, a, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_TRUE(PeekMessage(&m, b, WM_USER, WM_USER, PM_NOREMOVE));
  EXPECT_EQ(PendingMessageCount(), 1u);
}

TEST_F(WindowModelTest, FocusAndActivationMessagesFollowTheRealOrder) {
  HWND a = MakeWindow("a");
  HWND b = MakeWindow("b");
  EXPECT_EQ(GetActiveWindow(), b);
  Log().clear();
  SetFocus(a);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_EQ(Count(b, WM_KILLFOCUS), 1u);
  EXPECT_EQ(Count(a, WM_SETFOCUS), 1u);
  bool sawInactive = false;
  for (auto& l : Log())
    if (l.hwnd == b && l.msg == WM_ACTIVATE && LOWORD(l.wParam) == WA_INACTIVE) sawInactive = true;
  EXPECT_TRUE(sawInactive);
  // Disabling the focus window takes the focus away.
  EnableWindow(a, false);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_TRUE(EnableWindow(a, true));  // was disabled
}

TEST_F(WindowModelTest, MovingAndSizingSendMoveAndSize) {
  HWND w = MakeWindow();
  Log().clear();
  MoveWindow(w, 10, 20, 300, 200, true);
  EXPECT_EQ(Count(w, WM_SIZE), 1u);
  EXPECT_EQ(Count(w, WM_MOVE), 1u);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 220);
  POINT p{0, 0};
  ClientToScreen(w, &p);
  EXPECT_EQ(p.x, 14);
  EXPECT_EQ(p.y, 20 + 4 + 19);
  Log().clear();
  SetWindowPos(w, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(Count(w, WM_SIZE), 0u);
  EXPECT_EQ(Count(w, WM_MOVE), 1u);
}

TEST_F(WindowModelTest, ClosingDestroysAndTheDestroyHandlerCanEndTheLoop) {
  HWND w = MakeWindow();
  Hook() = [w](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (h == w && msg == WM_DESTROY) PostQuitMessage(0);
    return false;
  };
  PostMessage(w, WM_CLOSE, 0, 0);
  MSG m;
  int n = 0;
  while (GetMessage(&m, nullptr, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
    ASSERT_LT(++n, 100);
  }
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowModelTest, KeysBecomeCharactersThroughTheKeyboardLayout) {
  HWND w = MakeWindow();
  headless::PressKey('A', true);
  headless::PressKey('1');
  headless::PumpMessages();
  std::string chars;
  for (auto& l : Log())
    if (l.hwnd == w && l.msg == WM_CHAR) chars += static_cast<char>(l.wParam);
  EXPECT_EQ(chars, "A1");
  EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
}

// A backend that reports the text a key typed apart from the key (SDL's text
// input) hands it to the key: it is typed when the program translates the
// key, in the keys' order, and not at all when the program does not (a key
// an accelerator takes, as Shift+F opening a dialog with a text box).
TEST_F(WindowModelTest, AKeysTextIsTypedOnlyWhenTheKeyIsTranslated) {
  HWND w = MakeWindow();
  ACCEL find;
  find.fVirt = FVIRTKEY | FSHIFT;
  find.key = 'F';
  find.cmd = 41137;
  HACCEL table = CreateAcceleratorTable(&find, 1);
  auto key = [](int vk, const char* text) {
    win::InjectKey(vk, true);
    if (text) {
      EXPECT_TRUE(win::AttachTypedText(text));
    }
    win::InjectKey(vk, false);
  };
  win::InjectKey(VK_SHIFT, true);
  key('F', "F");
  win::InjectKey(VK_SHIFT, false);
  // The text is what the key typed, whatever the layout would make of it.
  key('Q', "\xE9");
  key('2', "2");
  // Text with no key-down waiting for it is refused: it is typed as it comes.
  EXPECT_FALSE(win::AttachTypedText("x"));
  MSG m;
  for (int n = 0; PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++n) {
    ASSERT_LT(n, 100);
    if (TranslateAccelerator(w, table, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  std::string chars;
  for (auto& l : Log())
    if (l.hwnd == w && l.msg == WM_CHAR) chars += static_cast<char>(l.wParam);
  EXPECT_EQ(chars, "\xE9" "2");
  EXPECT_EQ(Commands(Log(), w), (std::vector<std::pair<int, int>>{{41137, 1}}));
  DestroyAcceleratorTable(table);
}

// Top-level windows in their z-order: a window stays above the window that
// owns it whichever of them is activated; a topmost window and the windows
// it owns stay above the others; a click on a window that a modal window
// keeps disabled brings that modal window up.
TEST_F(WindowModelTest, AWindowStaysAboveItsOwnerAndAClickOnADisabledOwnerBringsUpItsModalWindow) {
  HWND host = MakeWindow("host");
  HWND editor = CreateWindowEx(WS_EX_TOPMOST, "Recorder", "editor", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100,
                               640, 480, host, nullptr, nullptr, nullptr);
  HWND prop = CreateWindowEx(0, "Recorder", "prop", WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 300, 200, 150, editor,
                             nullptr, nullptr, nullptr);
  HWND other = CreateWindowEx(0, "Recorder", "other", WS_POPUP | WS_VISIBLE, 50, 50, 800, 600, nullptr, nullptr,
                              nullptr, nullptr);
  auto centre = [](HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  using Order = std::vector<HWND>;
  // The editor clicked beside its property window: the property window
  // stays above it, and takes what is pointed at over both; the editor's
  // owner comes up with them.
  headless::MouseClick(editor, 10, 10);
  headless::PumpMessages();
  EXPECT_EQ(GetActiveWindow(), editor);
  EXPECT_EQ(win::TopLevelWindows(), (Order{prop, editor, host, other}));
  EXPECT_EQ(WindowFromPoint(centre(prop)), prop);
  // The owner of them all activated, and a window of its own: under the
  // topmost editor and its property window.
  SetActiveWindow(other);
  EXPECT_EQ(win::TopLevelWindows(), (Order{prop, editor, other, host}));
  SetActiveWindow(host);
  EXPECT_EQ(win::TopLevelWindows(), (Order{prop, editor, host, other}));
  SetActiveWindow(other);
  // A box of the property window, which it keeps disabled, as a modal loop
  // does: above it, however the editor is clicked.
  HWND box = CreateWindowEx(0, "Recorder", "box", WS_POPUP | WS_CAPTION | WS_VISIBLE, 320, 320, 100, 50, prop,
                            nullptr, nullptr, nullptr);
  EnableWindow(prop, false);
  EXPECT_EQ(GetActiveWindow(), box);
  headless::MouseClick(editor, 10, 10);
  headless::PumpMessages();
  EXPECT_EQ(GetActiveWindow(), editor);
  EXPECT_EQ(win::TopLevelWindows(), (Order{box, prop, editor, host, other}));
  EXPECT_EQ(WindowFromPoint(centre(box)), box);
  // A click on the disabled property window goes nowhere but brings the box
  // up, active.
  Log().clear();
  headless::MouseClick(prop, 190, 5);
  headless::PumpMessages();
  EXPECT_EQ(Count(prop, WM_LBUTTONDOWN), 0u);
  EXPECT_EQ(GetActiveWindow(), box);
  EXPECT_EQ(GetLastActivePopup(prop), box);
  EXPECT_EQ(GetLastActivePopup(box), box);
}

TEST_F(WindowModelTest, MouseInputGoesToTheWindowUnderThePointerWithHitTestFirst) {
  HWND w = MakeWindow();
  HWND child = CreateWindowEx(0, "Recorder", "", WS_CHILD | WS_VISIBLE, 100, 50, 40, 30, w,
                              reinterpret_cast<HMENU>(3), nullptr, nullptr);
  Log().clear();
  headless::MouseClick(w, 110, 60);
  headless::MouseDoubleClick(w, 10, 10);
  headless::PumpMessages();
  std::vector<UINT> c = MessagesOf(child);
  ASSERT_GE(c.size(), 4u);
  EXPECT_EQ(c[0], WM_NCHITTEST);
  EXPECT_EQ(c[1], WM_SETCURSOR);
  EXPECT_TRUE(std::count(c.begin(), c.end(), WM_LBUTTONDOWN) == 1);
  for (auto& l : Log())
    if (l.hwnd == child && l.msg == WM_LBUTTONDOWN) {
      EXPECT_EQ(GET_X_LPARAM(l.lParam), 10);
      EXPECT_EQ(GET_Y_LPARAM(l.lParam), 10);
    }
  EXPECT_EQ(Count(w, WM_LBUTTONDBLCLK), 1u);
  // The pointer position follows.
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(w, &p);
  EXPECT_EQ(p.x, 10);
}

TEST_F(WindowModelTest, ThePointerOverADisabledChildHitsItsParentWhichMayEnableIt) {
  HWND w = MakeWindow();
  HWND panel = CreateWindowEx(0, "Recorder", "", WS_CHILD | WS_VISIBLE | WS_DISABLED, 100, 50, 40, 30, w,
                              reinterpret_cast<HMENU>(4), nullptr, nullptr);
  // The parent enables its child when the pointer is over it, as a docked
  // panel's owner does.
  Hook() = [w, panel](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (h == w && msg == WM_NCHITTEST) EnableWindow(panel, true);
    return false;
  };
  POINT over{110, 60};
  ClientToScreen(w, &over);
  EXPECT_EQ(WindowFromPoint(over), w);
  Log().clear();
  headless::MouseMove(w, 110, 60);
  headless::PumpMessages();
  EXPECT_EQ(Count(panel, WM_NCHITTEST), 0u);
  EXPECT_EQ(Count(w, WM_NCHITTEST), 1u);
  EXPECT_EQ(Count(w, WM_MOUSEMOVE), 1u) << "the parent takes the move";
  EXPECT_TRUE(IsWindowEnabled(panel));
  // Enabled, the child is hit and takes the input itself.
  headless::MouseMove(w, 112, 62);
  headless::PumpMessages();
  EXPECT_EQ(Count(panel, WM_NCHITTEST), 1u);
  EXPECT_EQ(Count(panel, WM_MOUSEMOVE), 1u);
  EXPECT_EQ(WindowFromPoint(over), panel);
  Hook() = nullptr;
}

}  // namespace
