// The SDL backend in a real window under a virtual X server: a main window
// with a menu and a dialog over it, checked on a captured frame.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/base/hooks.h"
#include "platform/base/paths.h"
#include "platform/gfx/d3d9.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/gfx/gl/gl_api.h"
#include "platform/gfx/image_file.h"
#include "platform/win/menu.h"
#include "platform/win/resources.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/x_pointer.h"

using namespace plat;

namespace {

constexpr COLORREF kBackground = RGB(0, 128, 0);

LRESULT PaintsGreen(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH b = CreateSolidBrush(kBackground);
    FillRect(dc, &r, b);
    DeleteObject(b);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

INT_PTR Modeless(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

void Pump(int rounds) {
  MSG m;
  for (int i = 0; i < rounds; ++i)
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
}

// Starts the SDL backend with a shown main window that paints itself green.
HWND GreenMainWindow(int width, int height) {
  if (!StartWindowSystem("sdl")) return nullptr;
  WNDCLASSA wc;
  wc.lpfnWndProc = PaintsGreen;
  wc.lpszClassName = "Green";
  RegisterClass(wc);
  return CreateWindowEx(0, "Green", "SDL test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, width,
                        height, nullptr, nullptr, nullptr, nullptr);
}

uint32_t Pixel(COLORREF c) {
  return (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
}

// The window layer started again and again, as programs start one after
// the other on one X server: each start finds the server, although it
// resets (and refuses clients for a moment) whenever its last client left,
// instead of going on to a driver that shows nothing.
TEST(SdlWindowTest, StartsRightAfterTheLastClientLeftFindTheXServer) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  for (int start = 0; start < 4; ++start) {
    SCOPED_TRACE(start);
    ASSERT_TRUE(GreenMainWindow(320, 240));
    EXPECT_EQ(plat::sdl::VideoDriver(), "x11");
    Pump(2);
    StopWindowSystem();
  }
}

TEST(SdlWindowTest, AMenuAndADialogAreDrawnOverTheWindowsOwnPixels) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  ASSERT_TRUE(StartWindowSystem("sdl"));
  WNDCLASSA wc;
  wc.lpfnWndProc = PaintsGreen;
  wc.lpszClassName = "Green";
  RegisterClass(wc);
  HMENU menu = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 1, "&Open");
  AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  HWND main = CreateWindowEx(0, "Green", "SDL test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480,
                             nullptr, menu, nullptr, nullptr);
  ASSERT_TRUE(main);
  ShowWindow(main, SW_SHOW);
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE;
  t.x = 20;
  t.y = 20;
  t.cx = 160;
  t.cy = 80;
  t.caption = "Dialog";
  DialogItemTemplate ok;
  ok.className = WC_BUTTONA;
  ok.id = IDOK;
  ok.text = "OK";
  ok.style = WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON;
  ok.x = 100;
  ok.y = 60;
  ok.cx = 50;
  ok.cy = 14;
  t.items.push_back(ok);
  HWND dlg = CreateDialogIndirectParam(nullptr, &t, main, Modeless, 0);
  ASSERT_TRUE(dlg);
  Pump(5);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(sdl::CaptureFrame(&px, &w, &h));
  EXPECT_GT(sdl::FramesShown(), 0);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  ASSERT_EQ(px.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
  // The window's own pixels below the dialog and the menu bar.
  EXPECT_EQ(px[static_cast<size_t>(h - 5) * static_cast<size_t>(w) + static_cast<size_t>(w - 5)], Pixel(kBackground));
  // The menu bar covers the top.
  EXPECT_NE(px[5 * static_cast<size_t>(w) + 5], Pixel(kBackground));
  // Most of the dialog's pixels are not the background.
  RECT r;
  GetWindowRect(dlg, &r);
  POINT o{0, 0};
  RECT mr;
  GetWindowRect(main, &mr);
  o.x = r.left - mr.left;
  o.y = r.top - mr.top;
  int inside = 0, differ = 0;
  for (int y = o.y + 2; y < o.y + (r.bottom - r.top) - 2; ++y)
    for (int x = o.x + 2; x < o.x + (r.right - r.left) - 2; ++x) {
      if (x < 0 || y < 0 || x >= w || y >= h) continue;
      ++inside;
      if (px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] != Pixel(kBackground)) ++differ;
    }
  ASSERT_GT(inside, 1000);
  EXPECT_GT(differ, inside * 9 / 10);
  StopWindowSystem();
}

// Dark (text) pixels in rows [top, bottom) of a rectangle of the frame.
int DarkPixels(const std::vector<uint32_t>& px, int w, const RECT& r, int top, int bottom) {
  int dark = 0;
  for (int y = r.top + top; y < r.top + bottom && y < r.bottom; ++y)
    for (int x = r.left + 4; x < r.right - 20; ++x) {
      const uint32_t p = px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
      if (((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100) ++dark;
    }
  return dark;
}

TEST(SdlWindowTest, AMultiLineEditShowsTheLineAProgramScrolledToAtItsTop) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  HWND main = GreenMainWindow(640, 480);
  ASSERT_TRUE(main);
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE;
  t.x = 10;
  t.y = 10;
  t.cx = 200;
  t.cy = 150;
  t.caption = "Text";
  DialogItemTemplate text;
  text.className = WC_EDITA;
  text.id = 1007;
  text.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE;
  text.cx = 200;
  text.cy = 150;
  t.items.push_back(text);
  HWND dlg = CreateDialogIndirectParam(nullptr, &t, main, Modeless, 0);
  ASSERT_TRUE(dlg);
  // Fifty empty lines, then fifty lines of text.
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += i < 50 ? "\r\n" : "MMMMMMMMMMMMMMMMMMMM\r\n";
  HWND edit = GetDlgItem(dlg, 1007);
  SetWindowText(edit, lines.c_str());
  RECT er, mr;
  GetWindowRect(edit, &er);
  GetWindowRect(main, &mr);
  OffsetRect(&er, -mr.left, -mr.top);
  // The band of the first line shown, and the band below it.
  auto bands = [&](int* first, int* second) {
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    Pump(2);
    // The scroll is taken on one frame and shown on the next.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(sdl::CaptureFrame(&px, &w, &h));
    ASSERT_LE(er.bottom, h);
    *first = DarkPixels(px, w, er, 3, 13);
    *second = DarkPixels(px, w, er, 18, 28);
  };
  int first = 0, second = 0;
  bands(&first, &second);
  EXPECT_EQ(first + second, 0) << "the empty lines come first";
  SendMessage(edit, EM_LINESCROLL, 0, 50);
  bands(&first, &second);
  EXPECT_GT(first, 20) << "line 50 at the top";
  SendMessage(edit, EM_LINESCROLL, 0, -1);
  bands(&first, &second);
  EXPECT_EQ(first, 0) << "line 49 at the top";
  EXPECT_GT(second, 20) << "line 50 below it";
  StopWindowSystem();
}

HWND g_box = nullptr;
int g_boxFrames = 0;
int g_framesBeforeBox = 0;
int g_boxTicks = 0;

void CALLBACK_AnswerBox(HWND, UINT, UINT_PTR id, DWORD) {
  // The message box runs its own loop, drawn like any dialog. Answer it once
  // the loop has shown a frame (or after enough ticks, so that a box that is
  // never drawn fails the test instead of hanging it).
  g_boxFrames = sdl::FramesShown();
  if (g_boxFrames <= g_framesBeforeBox && ++g_boxTicks < 200) return;
  KillTimer(nullptr, id);
  g_box = GetActiveWindow();
  if (g_box) PostMessage(g_box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
}

// Runs the dialog's messages until `done` says so or the time is up.
bool RunDialogUntil(HWND dialog, const std::function<bool()>& done, int ms = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessage(dialog, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The window system started with a main window, the X server's test
// extension open and a modeless dialog over the window, drawn: an edit box
// (100), a check box (101) and OK. The pointer rests on the window: without
// a window manager the X server's keyboard follows the pointer. Null when
// any of it fails.
HWND TypingDialog() {
  HWND main = GreenMainWindow(480, 320);
  if (!main) return nullptr;
  // Once the window is up: a server that has just lost its last client
  // refuses new ones for a moment.
  if (!editortest::OpenXPointer()) {
    ADD_FAILURE() << "the X server's test extension";
    return nullptr;
  }
  ResourceSet set;
  std::string error;
  if (!ParseResourceScript(R"(
dialog TYPING 10 10 160 60
  caption "Typing"
  style WS_POPUP WS_CAPTION DS_MODALFRAME WS_VISIBLE
  control edit 100 "" 8 8 80 12
  control autocheckbox 101 "Sound" 8 26 60 10
  control defbutton 1 "OK" 104 8 50 14
end
)",
                           "typing.rc", &set, &error)) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  SetResources(nullptr, std::move(set));
  HWND dlg = CreateDialogParam(nullptr, "TYPING", main, Modeless, 0);
  if (!dlg) return nullptr;
  RECT r{};
  GetWindowRect(main, &r);
  editortest::MoveXPointer((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  const int shown = sdl::FramesShown();
  if (!RunDialogUntil(dlg, [&] { return sdl::FramesShown() >= shown + 3; })) return nullptr;
  return dlg;
}

// Keys typed on the X server's keyboard faster than the program reads them:
// with the focus on a check box, Shift+Tab and "Z" come in one batch of the
// window's events. The Shift+Tab moves the focus to the edit box before it,
// and the "Z" goes where the focus is when it is read: into the edit box.
TEST(SdlWindowTest, KeysTypedAheadGoToTheControlTheFocusMovedTo) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  HWND dlg = TypingDialog();
  ASSERT_TRUE(dlg);
  HWND edit = GetDlgItem(dlg, 100), box = GetDlgItem(dlg, 101);
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    SetWindowText(edit, "");
    SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
    ASSERT_EQ(GetFocus(), box);
    editortest::PressXKey("Shift_L", true);
    editortest::PressXKey("Tab", true);
    editortest::PressXKey("Tab", false);
    editortest::PressXKey("Shift_L", false);
    editortest::TypeXText("Z");
    editortest::SyncXServer();
    EXPECT_TRUE(RunDialogUntil(dlg, [&] { return GetFocus() == edit && !GetWindowTextString(edit).empty(); }, 3000));
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(GetWindowTextString(edit), "Z");
    EXPECT_EQ(IsDlgButtonChecked(dlg, 101), static_cast<UINT>(BST_UNCHECKED));
  }
  DestroyWindow(dlg);
  StopWindowSystem();
  editortest::CloseXPointer();
}

// Keys that come in one batch of the window's events, as they do when the
// program is busy while they are typed, keep their order: a key-down's
// character (BackSpace, Ctrl+A) is read before the keys typed after it.
TEST(SdlWindowTest, KeysReadInOneBatchKeepTheirOrder) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  HWND dlg = TypingDialog();
  ASSERT_TRUE(dlg);
  HWND edit = GetDlgItem(dlg, 100);
  auto key = [](const char* name) {
    editortest::PressXKey(name, true);
    editortest::PressXKey(name, false);
  };
  struct BATCH {
    const char* before;
    std::function<void()> type;
    const char* after;
    DWORD caret;  // nothing selected
  };
  const BATCH batches[] = {
      {"1234", [&] { key("End"), key("BackSpace"), editortest::TypeXText("7"); }, "1237", 4},
      {"hello",
       [&] {
         editortest::PressXKey("Control_L", true);
         key("a");
         editortest::PressXKey("Control_L", false);
         editortest::TypeXText("abc");
       },
       "abc", 3},
      {"12", [&] { key("End"), key("BackSpace"), key("BackSpace"), editortest::TypeXText("34"), key("Home"), key("Delete"); }, "4", 0},
  };
  for (const BATCH& batch : batches) {
    SCOPED_TRACE(batch.after);
    SetWindowText(edit, batch.before);
    SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
    ASSERT_EQ(GetFocus(), edit);
    batch.type();
    editortest::SyncXServer();
    DWORD a = 99, b = 99;
    auto typed = [&] {
      SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
      return GetWindowTextString(edit) == batch.after && a == batch.caret && b == batch.caret;
    };
    EXPECT_TRUE(RunDialogUntil(dlg, typed, 3000));
    EXPECT_EQ(GetWindowTextString(edit), batch.after);
    EXPECT_EQ(a, batch.caret);
    EXPECT_EQ(b, batch.caret);
  }
  DestroyWindow(dlg);
  StopWindowSystem();
  editortest::CloseXPointer();
}

// Lines one pixel high, three or more pixels long, that one picture has and
// the other not, in a rectangle: the underlines Alt brought. `others`
// counts the other differences.
int ThinLinesBetween(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int w, const RECT& r, int* others) {
  auto differs = [&](int x, int y) {
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) return false;
    const size_t i = static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
    return (a[i] & 0xFFFFFFu) != (b[i] & 0xFFFFFFu);
  };
  int lines = 0;
  *others = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      if (!differs(x, y) || differs(x - 1, y)) continue;
      int end = x;
      bool thin = true;
      for (; differs(end, y); ++end) thin = thin && !differs(end, y - 1) && !differs(end, y + 1);
      if (thin && end - x >= 3)
        ++lines;
      else
        ++*others;
    }
  return lines;
}

// A dialog's "&" letters: hidden while the dialog is up and the keys have
// not been used in it; once Alt is pressed (on the X server's keyboard) one
// underline comes under the letter of each label, check box, radio button,
// group box and push button that has one, and nothing else changes. A label
// without prefixes (a message box's text) shows its "&" as written.
TEST(SdlWindowTest, AltUnderlinesTheLettersOfADialogsControls) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  HWND main = GreenMainWindow(480, 320);
  ASSERT_TRUE(main);
  ASSERT_TRUE(editortest::OpenXPointer()) << "the X server's test extension";
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE;
  t.x = 10;
  t.y = 10;
  t.cx = 220;
  t.cy = 120;
  t.caption = "Letters";
  const DWORD child = WS_CHILD | WS_VISIBLE;
  t.items = {
      {WC_STATICA, "&Name", -1, child | SS_LEFT, 0, 8, 8, 40, 10},
      {WC_EDITA, "", 100, child | WS_BORDER | WS_TABSTOP, 0, 50, 8, 80, 12},
      {WC_BUTTONA, "&Sound", 101, child | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 8, 26, 60, 10},
      {WC_BUTTONA, "S&lot", -1, child | BS_GROUPBOX, 0, 8, 40, 100, 30},
      {WC_BUTTONA, "&One", 102, child | BS_AUTORADIOBUTTON | WS_TABSTOP, 0, 14, 52, 40, 10},
      {WC_BUTTONA, "&Apply", 103, child | BS_PUSHBUTTON | WS_TABSTOP, 0, 150, 26, 50, 14},
      {WC_BUTTONA, "OK", IDOK, child | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 150, 8, 50, 14},
      {WC_STATICA, "Fish & Chips", 104, child | SS_LEFT | SS_NOPREFIX, 0, 8, 80, 80, 10},
      {WC_STATICA, "Fish && Chips", 105, child | SS_LEFT, 0, 8, 96, 80, 10},
  };
  HWND dlg = CreateDialogIndirectParam(nullptr, &t, main, Modeless, 0);
  ASSERT_TRUE(dlg);
  RECT mr{}, dr{};
  GetWindowRect(main, &mr);
  GetWindowRect(dlg, &dr);
  // The pointer rests on the window (the X server's keyboard follows it),
  // beside the dialog.
  editortest::MoveXPointer(mr.right - 10, mr.bottom - 10);
  auto frame = [&](std::vector<uint32_t>* px) {
    const int shown = sdl::FramesShown();
    EXPECT_TRUE(RunDialogUntil(dlg, [&] { return sdl::FramesShown() >= shown + 3; }));
    int w = 0, h = 0;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(sdl::CaptureFrame(px, &w, &h));
    ASSERT_EQ(w, 480);
  };
  std::vector<uint32_t> before, after;
  frame(&before);
  EXPECT_EQ(SendMessage(GetDlgItem(dlg, 103), WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL, UISF_HIDEACCEL);
  editortest::PressXKey("Alt_L", true);
  editortest::PressXKey("Alt_L", false);
  editortest::SyncXServer();
  EXPECT_TRUE(RunDialogUntil(dlg, [&] { return (SendMessage(dlg, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL) == 0; }));
  frame(&after);
  // Left beside the program for a person to look at.
  EXPECT_TRUE(WriteFileAtomic(ModuleDir() + "/sdl_letters_after_alt.png", gfx::EncodePng(after.data(), 480, 320)));
  const RECT inFrame{dr.left - mr.left, dr.top - mr.top, dr.right - mr.left, dr.bottom - mr.top};
  int others = 0;
  EXPECT_EQ(ThinLinesBetween(before, after, 480, inFrame, &others), 5);
  EXPECT_EQ(others, 0);
  // The two labels read "Fish & Chips" alike.
  RECT a{}, b{};
  GetWindowRect(GetDlgItem(dlg, 104), &a);
  GetWindowRect(GetDlgItem(dlg, 105), &b);
  int differing = 0, dark = 0;
  for (int y = 0; y < a.bottom - a.top; ++y)
    for (int x = 0; x < a.right - a.left; ++x) {
      const auto at = [&](const RECT& r) {
        return after[static_cast<size_t>(r.top - mr.top + y) * 480 + static_cast<size_t>(r.left - mr.left + x)] & 0xFFFFFFu;
      };
      differing += at(a) != at(b);
      dark += (at(a) & 0xFF) < 100;
    }
  EXPECT_GT(dark, 20);
  EXPECT_EQ(differing, 0);
  DestroyWindow(dlg);
  StopWindowSystem();
  editortest::CloseXPointer();
}

// A key an accelerator takes types nothing, although SDL reports its text
// apart from the key: Shift+F typed on the X server's keyboard opens a
// dialog whose text box then holds nothing, and what is typed next goes in
// as typed; a letter the table does not take reaches the window as its
// character. The keys are typed one batch at a time, read by the editor's
// kind of loop (accelerators, then the dialog's keys, then the rest).
constexpr UINT kFindCommand = 41137;
HWND g_findDialog = nullptr;
std::string g_mainChars;

LRESULT FindsOnCommand(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && LOWORD(wParam) == kFindCommand && !g_findDialog) {
    g_findDialog = CreateDialogParam(nullptr, "FIND", hwnd, Modeless, 0);
    return 0;
  }
  if (msg == WM_CHAR) g_mainChars += static_cast<char>(wParam);
  return PaintsGreen(hwnd, msg, wParam, lParam);
}

TEST(SdlWindowTest, AKeyAnAcceleratorTakesTypesNothing) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  ASSERT_TRUE(StartWindowSystem("sdl"));
  WNDCLASSA wc;
  wc.lpfnWndProc = FindsOnCommand;
  wc.lpszClassName = "Finds";
  RegisterClass(wc);
  HWND main = CreateWindowEx(0, "Finds", "Accelerators", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                             CW_USEDEFAULT, 480, 320, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(main);
  ASSERT_TRUE(editortest::OpenXPointer()) << "the X server's test extension";
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(ParseResourceScript(R"(
dialog FIND 10 10 160 30
  caption "Find"
  style WS_POPUP WS_CAPTION WS_VISIBLE
  control static -1 "Name" 6 9 24 8
  control edit 100 "" 32 7 120 12
end
)",
                                  "find.rc", &set, &error))
      << error;
  SetResources(nullptr, std::move(set));
  ACCEL find;
  find.fVirt = FVIRTKEY | FSHIFT;
  find.key = 'F';
  find.cmd = kFindCommand;
  HACCEL table = CreateAcceleratorTable(&find, 1);
  g_findDialog = nullptr;
  g_mainChars.clear();
  auto pumpFor = [&](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (TranslateAccelerator(main, table, &m)) continue;
        if (g_findDialog && IsDialogMessage(g_findDialog, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  };
  RECT r{};
  GetWindowRect(main, &r);
  editortest::MoveXPointer((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  const int shown = sdl::FramesShown();
  ASSERT_TRUE(pumpFor([&] { return sdl::FramesShown() >= shown + 3; }));
  // A letter of no accelerator: the window's character.
  editortest::TypeXText("g");
  editortest::SyncXServer();
  EXPECT_TRUE(pumpFor([] { return !g_mainChars.empty(); }));
  EXPECT_EQ(g_mainChars, "g");
  // Shift+F: the dialog, its box empty.
  editortest::PressXKey("Shift_L", true);
  editortest::PressXKey("f", true);
  editortest::PressXKey("f", false);
  editortest::PressXKey("Shift_L", false);
  editortest::SyncXServer();
  ASSERT_TRUE(pumpFor([] { return g_findDialog && GetFocus() == GetDlgItem(g_findDialog, 100); }));
  HWND box = GetDlgItem(g_findDialog, 100);
  const int opened = sdl::FramesShown();
  pumpFor([&] { return sdl::FramesShown() >= opened + 3; });
  EXPECT_EQ(GetWindowTextString(box), "");
  EXPECT_EQ(g_mainChars, "g");
  editortest::TypeXText("House");
  editortest::SyncXServer();
  EXPECT_TRUE(pumpFor([&] { return GetWindowTextString(box).size() >= 5; }));
  EXPECT_EQ(GetWindowTextString(box), "House");
  DestroyAcceleratorTable(table);
  DestroyWindow(main);
  StopWindowSystem();
  editortest::CloseXPointer();
}

TEST(SdlWindowTest, AMessageBoxRunsItsOwnLoopInTheRealWindow) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  HWND main = GreenMainWindow(320, 240);
  ASSERT_TRUE(main);
  Pump(2);
  int before = sdl::FramesShown();
  g_framesBeforeBox = before;
  SetTimer(nullptr, 0, 50, CALLBACK_AnswerBox);
  EXPECT_EQ(MessageBox(main, "Save?", "Question", MB_YESNO), IDNO);
  ASSERT_TRUE(g_box);
  EXPECT_NE(g_box, main);
  EXPECT_GT(g_boxFrames, before);  // frames were drawn while the box waited
  EXPECT_FALSE(IsWindow(g_box));
  EXPECT_TRUE(IsWindowEnabled(main));
  StopWindowSystem();
}

TEST(SdlWindowTest, AWindowShownPartlyOutsideTheRealWindowIsMovedIntoIt) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no X display";
  HWND main = GreenMainWindow(320, 240);
  ASSERT_TRUE(main);
  Pump(2);
  RECT m;
  GetWindowRect(main, &m);
  struct CASE {
    const char* what;
    int x, y, width, height;  // from the real window's corner
    int wantX, wantY;
  };
  const CASE cases[] = {
      {"inside: stays", 20, 30, 150, 100, 20, 30},
      {"past the bottom: up", 100, 200, 150, 100, 100, 140},
      {"past the right and above the top: in", 250, -40, 150, 100, 170, 0},
      {"larger than the window: its corner at the window's", 50, 50, 400, 300, 0, 0},
  };
  for (const CASE& c : cases) {
    HWND w = CreateWindowEx(0, "Green", c.what, WS_POPUP | WS_CAPTION | WS_SYSMENU, m.left + c.x, m.top + c.y,
                            c.width, c.height, main, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w) << c.what;
    ShowWindow(w, SW_SHOW);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left - m.left, c.wantX) << c.what;
    EXPECT_EQ(r.top - m.top, c.wantY) << c.what;
    EXPECT_EQ(r.right - r.left, c.width) << c.what;
    // Moved by the program once shown, it stays where it is put.
    MoveWindow(w, m.left + c.x, m.top + c.y, c.width, c.height, true);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.top - m.top, c.y) << c.what;
    DestroyWindow(w);
  }
  StopWindowSystem();
}

// A main window with a menu bar and a device on it, for the tests below.
class SdlDevice : public ::testing::Test {
 protected:
  static constexpr int kW = 320, kH = 240, kMenu = 20;

  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(StartWindowSystem("sdl"));
    WNDCLASSA wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "View";
    RegisterClass(wc);
    HMENU menu = CreateMenu();
    AppendMenu(menu, MF_STRING, 1, "&Run");
    main_ = CreateWindowEx(0, "View", "Game view", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, kW,
                           kH, nullptr, menu, nullptr, nullptr);
    ASSERT_TRUE(main_);
    gfx::UseBackend(gfx::Backend::Window);
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_TRUE(d3d_);
  }

  void TearDown() override {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    StopWindowSystem();
  }

  HRESULT Create(BOOL windowed, UINT width, UINT height) {
    params_ = D3DPRESENT_PARAMETERS{};
    params_.Windowed = windowed;
    params_.BackBufferWidth = width;
    params_.BackBufferHeight = height;
    params_.SwapEffect = D3DSWAPEFFECT_COPY;
    params_.BackBufferFormat = D3DFMT_X8R8G8B8;
    params_.hDeviceWindow = main_;
    return d3d_->CreateDevice(0, D3DDEVTYPE_HAL, main_, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params_, &device_);
  }

  // Rows of the back buffer in colours of their own: those under the menu
  // bar, the viewport's first row, its middle and its last row; presented,
  // and the window's frame captured. False when the frame is not the
  // window's size.
  static constexpr uint32_t kBandColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
  bool PresentBands(const RECT* source, const RECT* dest) {
    const RECT bands[] = {{0, 0, kW, kMenu}, {0, kMenu, kW, kMenu + 1}, {0, kMenu + 1, kW, kH - 1}, {0, kH - 1, kW, kH}};
    for (int i = 0; i < 4; ++i) device_->Clear(1, &bands[i], D3DCLEAR_TARGET, 0xFF000000u | kBandColours[i], 1.0f, 0);
    if (device_->Present(source, dest, nullptr, nullptr) != S_OK) return false;
    int w = 0, h = 0;
    return sdl::CaptureFrame(&frame_, &w, &h) && w == kW && h == kH;
  }
  uint32_t At(int x, int y) const { return frame_[static_cast<size_t>(y) * static_cast<size_t>(kW) + static_cast<size_t>(x)]; }

  HWND main_ = nullptr;
  IDirect3D9* d3d_ = nullptr;
  IDirect3DDevice9* device_ = nullptr;
  D3DPRESENT_PARAMETERS params_{};
  std::vector<uint32_t> frame_;
};

TEST_F(SdlDevice, TheGraphicsDevicePresentsTheGameViewWithTheMenuOverIt) {
  ASSERT_EQ(Create(TRUE, 0, 0), S_OK);
  int before = sdl::FramesShown();
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(255, 0, 0), 1.0f, 0);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(sdl::FramesShown(), before + 1);  // the device's present shows the interface too
  // A frame drawn while the device does not draw keeps its last picture.
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(sdl::CaptureFrame(&px, &w, &h));
  ASSERT_EQ(w, kW);
  EXPECT_EQ(px[static_cast<size_t>(h - 4) * static_cast<size_t>(w) + 4], 0xFF0000u);
  EXPECT_NE(px[4 * static_cast<size_t>(w) + 4], 0xFF0000u);  // the menu bar
}

TEST_F(SdlDevice, TheViewportUnderTheMenuBarLandsAtTheClientAreasTop) {
  ASSERT_EQ(Create(TRUE, kW, kH), S_OK);
  const RECT source{0, kMenu, kW, kH}, dest{0, 0, kW, kH - kMenu};
  ASSERT_TRUE(PresentBands(&source, &dest));
  for (int x : {0, kW / 2, kW - 1}) {
    EXPECT_NE(At(x, kMenu - 1), kBandColours[1]) << "the menu bar above the client area";
    EXPECT_EQ(At(x, kMenu), kBandColours[1]) << "the frame's first row at the client area's top, x " << x;
    EXPECT_EQ(At(x, kMenu + 1), kBandColours[2]) << x;
    EXPECT_EQ(At(x, kH - 1), kBandColours[3]) << "its last row at the client area's bottom, x " << x;
  }
  for (int y = kMenu; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      ASSERT_NE(At(x, y), kBandColours[0]) << "rows above the viewport stay hidden " << x << "," << y;
}

TEST_F(SdlDevice, AFullScreenPictureCoversTheWholeWindowRowForRow) {
  // Full screen in a mode the virtual screen lacks: a window of the mode's
  // size stands in for the screen. The back buffer's rows are the screen's:
  // its first rows lie under the menu bar, and the viewport below it (as the
  // programs set it, from the client area) lands where the pointer finds it.
  ASSERT_EQ(Create(FALSE, kW, kH), S_OK);
  const RECT view{0, kMenu, kW, kH};
  ASSERT_TRUE(PresentBands(&view, &view));
  for (int x : {0, kW / 2, kW - 1}) {
    EXPECT_EQ(At(x, kMenu), kBandColours[1]) << "the viewport's first row right below the menu bar, x " << x;
    EXPECT_EQ(At(x, kMenu + 1), kBandColours[2]) << x;
    EXPECT_EQ(At(x, kH - 1), kBandColours[3]) << "its last row at the window's bottom, x " << x;
  }
}

TEST_F(SdlDevice, TheCapsAreThoseOfTheWindowsOpenGlContext) {
  // Direct3DCreate9 left the window's context current.
  GLint maxTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  ASSERT_GT(maxTexture, 0);
  D3DCAPS9 caps;
  ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
  EXPECT_EQ(caps.MaxTextureWidth, static_cast<DWORD>(maxTexture));
  EXPECT_EQ(caps.MaxTextureHeight, static_cast<DWORD>(maxTexture));
  ASSERT_EQ(Create(TRUE, kW, kH), S_OK);
  IDirect3DTexture9* texture = nullptr;
  EXPECT_EQ(device_->CreateTexture(caps.MaxTextureWidth, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            S_OK);
  if (texture) texture->Release();
  EXPECT_NE(device_->CreateTexture(caps.MaxTextureWidth + 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            S_OK);
}

TEST_F(SdlDevice, FullScreenFollowsTheDeviceAndTheDesktopModeComesBack) {
  // Display modes are those of the X server; SDL's own stand-ins for a
  // display (when the X server cannot be reached) take any mode.
  D3DADAPTER_IDENTIFIER9 id;
  ASSERT_EQ(d3d_->GetAdapterIdentifier(0, 0, &id), S_OK);
  if (std::string(id.Driver) != "x11") GTEST_SKIP() << "SDL runs on " << id.Driver << ", not on the X server";
  int desktopW = 0, desktopH = 0;
  ASSERT_TRUE(sdl::DisplayModeNow(&desktopW, &desktopH));
  auto expectWindow = [&](int width, int height, const char* what) {
    // The X server answers in its own time: wait for the size, at most two seconds.
    RECT r;
    for (int i = 0; i < 200; ++i) {
      Pump(1);
      GetWindowRect(main_, &r);
      if (r.right - r.left == width && r.bottom - r.top == height) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(r.right - r.left, width) << what;
    EXPECT_EQ(r.bottom - r.top, height) << what;
  };
  auto expectMode = [&](int width, int height, const char* what) {
    int w = 0, h = 0;
    ASSERT_TRUE(sdl::DisplayModeNow(&w, &h));
    EXPECT_EQ(w, width) << what;
    EXPECT_EQ(h, height) << what;
  };
  // A mode of the screen other than the desktop's, where it has one (a
  // virtual X server often has only its own): the screen takes it.
  D3DDISPLAYMODE other{static_cast<UINT>(desktopW), static_cast<UINT>(desktopH), 0, D3DFMT_X8R8G8B8};
  for (UINT i = 0; i < d3d_->GetAdapterModeCount(0, D3DFMT_X8R8G8B8); ++i) {
    D3DDISPLAYMODE m;
    if (d3d_->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &m) == S_OK &&
        (m.Width != static_cast<UINT>(desktopW) || m.Height != static_cast<UINT>(desktopH)))
      other = m;
  }
  ASSERT_EQ(Create(FALSE, other.Width, other.Height), S_OK);
  expectWindow(static_cast<int>(other.Width), static_cast<int>(other.Height), "full screen in a mode of the screen");
  expectMode(static_cast<int>(other.Width), static_cast<int>(other.Height), "full screen in a mode of the screen");
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
  // Windowed again: the window's own size and the desktop's mode.
  params_.Windowed = TRUE;
  params_.BackBufferWidth = kW;
  params_.BackBufferHeight = kH;
  ASSERT_EQ(device_->Reset(&params_), S_OK);
  expectWindow(kW, kH, "windowed");
  expectMode(desktopW, desktopH, "windowed");
  // A mode no screen has: the desktop's mode stays and a window of the back
  // buffer's size stands in for the screen, so the viewport taken from the
  // window fits the back buffer.
  params_.Windowed = FALSE;
  params_.BackBufferWidth = 701;
  params_.BackBufferHeight = 503;
  ASSERT_EQ(device_->Reset(&params_), S_OK);
  expectWindow(701, 503, "full screen at an odd size");
  expectMode(desktopW, desktopH, "full screen at an odd size");
  RECT client;
  GetClientRect(main_, &client);
  EXPECT_EQ(client.right - client.left, 701);
  EXPECT_LE(client.bottom - client.top, 503);  // less the menu bar, where the window has one
  D3DVIEWPORT9 whole{0, 0, 701, 503, 0.0f, 1.0f};
  EXPECT_EQ(device_->SetViewport(&whole), S_OK);
  // The device's release gives the window back.
  device_->Release();
  device_ = nullptr;
  expectWindow(kW, kH, "after the device");
  expectMode(desktopW, desktopH, "after the device");
}

}  // namespace
