// Clicks at chosen moments against the frames, in the real window under a
// virtual X server: on a toolbar button and on the program's view, right
// after a dialog or a menu closed over the point, in the same batch of
// events as the Enter that ends a modal dialog, while a modal dialog is up,
// and right after a click on the neighbouring button. The mouse and key
// events are put into SDL's queue as the window's own, so that each takes
// every step a user's takes (the routing between the view and the
// interface, the interface's widgets, the window layer's messages); no
// frame is drawn between the act and the click unless the case says so.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/menu.h"
#include "platform/win/resources.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/toolbar.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/user_input_under_sdl.h"
#include "tests/editor/sdl/x_pointer.h"

using namespace plat;

namespace {

// The toolbar: two push buttons, then a group of three kinds (the first
// checked), as the editor's kinds.
constexpr int kToolbarId = 50;
constexpr int kOpen = 201, kSave = 202, kKindA = 211, kKindB = 212, kKindC = 213;
// The menu's item.
constexpr int kMenuItem = 301;
// The view's point clicked, in the main window's client area.
constexpr POINT kViewPoint{150, 150};

// What the main window was told.
struct SEEN {
  std::vector<int> toolbar;  // commands from the toolbar
  std::vector<int> menu;     // commands from the menu
  std::vector<POINT> view;   // left presses on the view, client points
};
SEEN g_seen;
HWND g_toolbar = nullptr;

LRESULT MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_COMMAND:
      if (reinterpret_cast<HWND>(lParam) == g_toolbar)
        g_seen.toolbar.push_back(LOWORD(wParam));
      else if (lParam == 0)
        g_seen.menu.push_back(LOWORD(wParam));
      return 0;
    case WM_LBUTTONDOWN:
      g_seen.view.push_back(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      HBRUSH b = CreateSolidBrush(RGB(0, 128, 0));
      FillRect(dc, &r, b);
      DeleteObject(b);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// The screen point the dialog is put over (or null: the lower right corner
// of the main window, away from the toolbar and the view's point).
const POINT* g_dialogOver = nullptr;
HWND g_main = nullptr;

INT_PTR DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    RECT d, m;
    GetWindowRect(dialog, &d);
    GetWindowRect(g_main, &m);
    const int w = d.right - d.left, h = d.bottom - d.top;
    const POINT at = g_dialogOver ? POINT{g_dialogOver->x - w / 2, g_dialogOver->y - h / 2}
                                  : POINT{m.right - w - 10, m.bottom - h - 10};
    SetWindowPos(dialog, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    if (IsModalDialogRunning(dialog)) EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// The dialogs: one with its default button, one with a list, one with a
// slot and a push button.
constexpr int kList = 100;
void LoadDialogs() {
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(ParseResourceScript(R"(
dialog CLICKS 0 0 120 60
  caption "Dialog"
  style WS_POPUP WS_CAPTION DS_MODALFRAME
  control defbutton 1 "OK" 60 40 50 14
end
dialog LIST 0 0 120 90
  caption "List"
  style WS_POPUP WS_CAPTION DS_MODALFRAME
  control listbox 100 "" 8 8 100 70
end
dialog BUTTONS 0 0 120 40
  caption "Buttons"
  style WS_POPUP WS_CAPTION
  control radio 120 "Slot" 8 8 50 14 BS_PUSHLIKE
  control button 121 "Plain" 64 8 50 14
end
)",
                                  "clicks.rc", &set, &error))
      << error;
  SetResources(nullptr, std::move(set));
}

// ---- The user's hand: SDL events in the window's queue ----

// A point of the screen in the SDL window's coordinates.
POINT InWindow(POINT screen) {
  RECT m;
  GetWindowRect(g_main, &m);
  return POINT{screen.x - m.left, screen.y - m.top};
}

void Push(SDL_Event e) { SDL_PushEvent(&e); }

void MoveTo(POINT screen) {
  const POINT p = InWindow(screen);
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
  e.motion.x = p.x;
  e.motion.y = p.y;
  Push(e);
}

void LeftButton(POINT screen, bool down, int clicks) {
  const POINT p = InWindow(screen);
  SDL_Event e;
  std::memset(&e, 0, sizeof e);
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = static_cast<Uint8>(clicks);
  e.button.x = p.x;
  e.button.y = p.y;
  Push(e);
}

// A quick click: moved there, pressed and let go. `clicks`: the system's
// count (2: it took the press for the second of a double click).
void Click(POINT screen, int clicks = 1) {
  MoveTo(screen);
  LeftButton(screen, true, clicks);
  LeftButton(screen, false, clicks);
}

// ---- The program's loop ----

// Reads and dispatches messages (drawing frames as the window does) until
// `done` or the time is up.
bool PumpUntil(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void PumpFrames(int frames) {
  const int from = sdl::FramesShown();
  PumpUntil([&] { return sdl::FramesShown() >= from + frames; }, 2000);
}

// The middle of a toolbar button on the screen.
POINT ButtonPoint(int command) {
  RECT r{};
  SendMessage(g_toolbar, TB_GETRECT, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&r));
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(g_toolbar, &p);
  return p;
}

POINT ViewPoint() {
  POINT p = kViewPoint;
  ClientToScreen(g_main, &p);
  return p;
}

// The title of the menu bar's only menu, on the screen.
POINT MenuTitlePoint() {
  RECT m;
  GetWindowRect(g_main, &m);
  return POINT{m.left + 20, m.top + 10};
}

// ---- The cases ----

// What comes right before the click.
enum class Before {
  // A dialog shown over the click's point is destroyed by the program
  // between two frames; the click is the next input.
  kDialogDestroyed,
  // Enter ends a modal dialog; the click comes in the same batch of events,
  // while a frame is due.
  kModalEndedByEnter,
  // The click comes while a modal dialog is up; the dialog ends later.
  kModalUp,
  // The menu's item, dropped down over the click's point, is clicked; the
  // click follows at once.
  kMenuItemChosen,
  // A click on the next button of the group, and at once this one: the
  // system counts the two as a double click.
  kNeighbourClicked,
};

enum class Target { kButton, kView };

struct CASE {
  const char* name;
  Before before;
  bool dialogOverPoint;  // the dialog stands over the click's point
  Target target;
  bool taken;  // the click reaches the button or the view
};

const CASE kCases[] = {
    {"a dialog over a button destroyed, then a click on the button", Before::kDialogDestroyed, true, Target::kButton,
     true},
    {"a dialog over the view destroyed, then a click on the view", Before::kDialogDestroyed, true, Target::kView, true},
    {"Enter on a modal dialog beside the toolbar and a click on a button", Before::kModalEndedByEnter, false,
     Target::kButton, true},
    {"Enter on a modal dialog over a button and a click on the button", Before::kModalEndedByEnter, true,
     Target::kButton, true},
    {"Enter on a modal dialog and a click on the view", Before::kModalEndedByEnter, false, Target::kView, true},
    {"a click on a button while a modal dialog is up", Before::kModalUp, false, Target::kButton, false},
    {"a menu's item over a button chosen, then a click on the button", Before::kMenuItemChosen, false,
     Target::kButton, true},
    {"a click on the next button, then on this one, counted as a double click", Before::kNeighbourClicked, false,
     Target::kButton, true},
};

void PrintTo(const CASE& c, std::ostream* os) { *os << c.name; }

// The main window with its menu and toolbar, shown and drawn.
class ClicksWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(StartWindowSystem("sdl"));
    LoadDialogs();
    WNDCLASSA wc;
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = "ClicksMain";
    RegisterClass(wc);
    HMENU menu = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, kMenuItem, "&Choose this item of the menu");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    g_main = CreateWindowEx(0, "ClicksMain", "Clicks", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 480, 360,
                            nullptr, menu, nullptr, nullptr);
    ASSERT_TRUE(g_main);
    std::vector<TBBUTTON> buttons;
    auto add = [&](int command, BYTE style, BYTE state) {
      TBBUTTON b;
      b.iBitmap = static_cast<int>(buttons.size());
      b.idCommand = command;
      b.fsStyle = style;
      b.fsState = state;
      buttons.push_back(b);
    };
    add(kOpen, TBSTYLE_BUTTON, TBSTATE_ENABLED);
    add(kSave, TBSTYLE_BUTTON, TBSTATE_ENABLED);
    add(kKindA, TBSTYLE_CHECKGROUP, TBSTATE_ENABLED | TBSTATE_CHECKED);
    add(kKindB, TBSTYLE_CHECKGROUP, TBSTATE_ENABLED);
    add(kKindC, TBSTYLE_CHECKGROUP, TBSTATE_ENABLED);
    g_toolbar = CreateToolbarEx(g_main, WS_CHILD | WS_VISIBLE, kToolbarId, 0, nullptr, 0, buttons.data(),
                                static_cast<int>(buttons.size()), 24, 22, 16, 15, sizeof(TBBUTTON));
    ASSERT_TRUE(g_toolbar);
    ShowWindow(g_main, SW_SHOW);
    g_seen = SEEN();
    g_dialogOver = nullptr;
    // The pointer rests in the view, and the window has been drawn.
    MoveTo(ViewPoint());
    PumpFrames(3);
    g_seen = SEEN();
  }

  void TearDown() override {
    g_toolbar = nullptr;
    g_main = nullptr;
    StopWindowSystem();
  }
};

// The frame after which a modal dialog still up is cancelled.
int g_cancelAtFrame = 0;

class SdlClicks : public ClicksWindow, public ::testing::WithParamInterface<CASE> {
 protected:
  // Runs a modal dialog whose loop, once the dialog is drawn, is given
  // `input`; cancelled when still up `frames` frames later (each of a
  // click's press and release has a frame of its own). Where the dialog
  // stood is kept in `dialogRect_`.
  INT_PTR RunModal(const std::function<void()>& input, int frames) {
    headless::OnNextModalDialog([this, input, frames](HWND dialog) {
      sdl::CaptureFrame(nullptr, nullptr, nullptr);
      GetWindowRect(dialog, &dialogRect_);
      g_cancelAtFrame = sdl::FramesShown() + frames;
      input();
      SetTimer(dialog, 1, 10, [](HWND d, UINT, UINT_PTR id, DWORD) {
        if (sdl::FramesShown() < g_cancelAtFrame) return;
        KillTimer(d, id);
        PostMessage(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      });
    });
    return DialogBoxParam(nullptr, "CLICKS", g_main, DialogProc, 0);
  }

  RECT dialogRect_{};
};

TEST_P(SdlClicks, AClickIsTakenWhereItIsMadeWhenItIsMade) {
  const CASE& c = GetParam();
  const bool onButton = c.target == Target::kButton;
  const POINT at = onButton ? ButtonPoint(kKindC) : ViewPoint();
  g_dialogOver = c.dialogOverPoint ? &at : nullptr;
  switch (c.before) {
    case Before::kDialogDestroyed: {
      HWND dialog = CreateDialogParam(nullptr, "CLICKS", g_main, DialogProc, 0);
      ASSERT_TRUE(dialog);
      ShowWindow(dialog, SW_SHOW);
      PumpFrames(3);
      RECT r;
      GetWindowRect(dialog, &r);
      ASSERT_TRUE(PtInRect(&r, at)) << "the dialog stands over the point";
      DestroyWindow(dialog);
      Click(at);
      break;
    }
    case Before::kModalEndedByEnter:
      EXPECT_EQ(RunModal(
                    [&] {
                      editortest::sdluser::PressKey(SDLK_RETURN);
                      Click(at);
                      // A frame of the window's is due when its loop reads
                      // these events.
                      std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    },
                    100),
                IDOK);
      EXPECT_EQ(PtInRect(&dialogRect_, at), c.dialogOverPoint) << "the dialog stands over the point";
      break;
    case Before::kModalUp:
      EXPECT_EQ(RunModal([&] { Click(at); }, 6), IDCANCEL);
      break;
    case Before::kMenuItemChosen:
      Click(MenuTitlePoint());
      PumpFrames(3);
      Click(at);  // the item, dropped down over the button
      Click(at);  // the button
      break;
    case Before::kNeighbourClicked:
      Click(ButtonPoint(kKindB));
      Click(at, 2);
      break;
  }
  // Frames enough for every click, and a few more.
  const auto reached = [&] {
    return onButton ? !g_seen.toolbar.empty() && g_seen.toolbar.back() == kKindC : !g_seen.view.empty();
  };
  PumpUntil(reached, c.taken ? 1500 : 300);
  PumpFrames(3);
  POINT client = at;
  ScreenToClient(g_main, &client);
  if (c.before == Before::kMenuItemChosen) {
    EXPECT_EQ(g_seen.menu, std::vector<int>{kMenuItem});
  }
  if (c.before == Before::kNeighbourClicked) {
    EXPECT_EQ(g_seen.toolbar, (std::vector<int>{kKindB, kKindC}));
  } else if (onButton) {
    EXPECT_EQ(g_seen.toolbar, c.taken ? std::vector<int>{kKindC} : std::vector<int>{});
  } else {
    EXPECT_TRUE(g_seen.toolbar.empty());
    ASSERT_EQ(g_seen.view.size(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(g_seen.view[0].x, client.x);
      EXPECT_EQ(g_seen.view[0].y, client.y);
    }
  }
  if (onButton) {
    EXPECT_EQ(SendMessage(g_toolbar, TB_ISBUTTONCHECKED, kKindC, 0), c.taken ? TRUE : FALSE)
        << "the group's button checked";
  }
  // The next click on the other kind is taken in any case.
  g_seen = SEEN();
  Click(ButtonPoint(kKindA));
  PumpUntil([] { return !g_seen.toolbar.empty(); }, 1500);
  EXPECT_EQ(g_seen.toolbar, std::vector<int>{kKindA});
}

INSTANTIATE_TEST_SUITE_P(Moments, SdlClicks, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CASE>& info) {
                           std::string name;
                           bool up = true;
                           for (const char* p = info.param.name; *p; ++p) {
                             const char ch = *p;
                             if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
                               name += up && ch >= 'a' ? static_cast<char>(ch - 'a' + 'A') : ch;
                               up = false;
                             } else {
                               up = true;
                             }
                           }
                           return name;
                         });

// ---- Double clicks as the system counts them ----

struct LIST_SEEN {
  int selections = 0;
  int doubleClicks = 0;
};
LIST_SEEN g_list;

INT_PTR ListDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    RECT m;
    GetWindowRect(g_main, &m);
    SetWindowPos(dialog, nullptr, m.left + 60, m.top + 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wParam) == kList) {
    if (HIWORD(wParam) == LBN_SELCHANGE) ++g_list.selections;
    if (HIWORD(wParam) == LBN_DBLCLK) ++g_list.doubleClicks;
    return TRUE;
  }
  return FALSE;
}

struct DOUBLE_CASE {
  const char* name;
  int secondRow;  // the row the second click is on (the first is on row 0)
  bool doubleClick;
};
void PrintTo(const DOUBLE_CASE& c, std::ostream* os) { *os << c.name; }

const DOUBLE_CASE kDoubleCases[] = {
    {"two quick clicks on one row", 0, true},
    {"a quick click on a row, then on the next", 1, false},
};

// The window with the X server's own pointer to click it.
class XClicksWindow : public ClicksWindow {
 protected:
  void SetUp() override {
    ClicksWindow::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Once the window is up: a server that has just lost its last client
    // refuses new ones for a moment.
    ASSERT_TRUE(editortest::OpenXPointer()) << "the X server's test extension";
    opened_ = true;
  }
  void TearDown() override {
    if (opened_) editortest::CloseXPointer();
    ClicksWindow::TearDown();
  }
  bool opened_ = false;
};

class SdlDoubleClicks : public XClicksWindow, public ::testing::WithParamInterface<DOUBLE_CASE> {};

// Two clicks of the X server's own button in quick succession, counted by
// the system: a double click only where the second is made where the first
// was, as the user double-clicks; rows apart, two single clicks.
TEST_P(SdlDoubleClicks, OnlyTwoClicksInOnePlaceAreADoubleClick) {
  const DOUBLE_CASE& c = GetParam();
  HWND dialog = CreateDialogParam(nullptr, "LIST", g_main, ListDialogProc, 0);
  ASSERT_TRUE(dialog);
  ShowWindow(dialog, SW_SHOW);
  HWND box = GetDlgItem(dialog, kList);
  for (const char* row : {"First", "Second", "Third", "Fourth"})
    SendMessage(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
  g_list = LIST_SEEN();
  RECT r;
  GetWindowRect(box, &r);
  // Rows are a line of text apart (about 17 pixels): the first row's middle
  // and the next's.
  const int x = (r.left + r.right) / 2, y = r.top + 10, rowStep = 18;
  editortest::MoveXPointer(x, y);
  PumpFrames(3);
  editortest::PressXButton(1, true);
  editortest::PressXButton(1, false);
  editortest::MoveXPointer(x, y + c.secondRow * rowStep);
  editortest::PressXButton(1, true);
  editortest::PressXButton(1, false);
  editortest::SyncXServer();
  PumpUntil([] { return g_list.selections + g_list.doubleClicks >= 2; }, 2000);
  PumpFrames(3);
  EXPECT_EQ(SendMessage(box, LB_GETCURSEL, 0, 0), c.secondRow);
  EXPECT_EQ(g_list.doubleClicks, c.doubleClick ? 1 : 0);
  DestroyWindow(dialog);
}

INSTANTIATE_TEST_SUITE_P(Clicks, SdlDoubleClicks, ::testing::ValuesIn(kDoubleCases),
                         [](const ::testing::TestParamInfo<DOUBLE_CASE>& info) {
                           return info.param.secondRow == 0 ? std::string("OneRow") : std::string("NextRow");
                         });

// ---- Double clicks on buttons, timed as they were made ----

// A slot as the editor's control panel has them (a radio button that looks
// like a push button) and a plain push button; what their dialog was told,
// as (id, notification).
constexpr int kSlot = 120, kPlain = 121;
std::vector<std::pair<int, int>> g_buttonCodes;

INT_PTR ButtonsDialogProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wParam) == kSlot || LOWORD(wParam) == kPlain))
    g_buttonCodes.emplace_back(LOWORD(wParam), HIWORD(wParam));
  return FALSE;
}

class SdlButtonDoubleClicks : public XClicksWindow {};

// Two clicks of the X server's button on a button of a dialog: a double
// click when the second press came within the double-click time of the
// first, by the times the presses were made, however late the program read
// them. A slot is told BN_CLICKED, then BN_DOUBLECLICKED (with no click
// after it); a plain push button takes the second press as a press, and
// is clicked twice.
TEST_F(SdlButtonDoubleClicks, ADoubleClickIsCountedByWhenThePressesWereMade) {
  HWND dialog = CreateDialogParam(nullptr, "BUTTONS", g_main, ButtonsDialogProc, 0);
  ASSERT_TRUE(dialog);
  ShowWindow(dialog, SW_SHOW);
  PumpFrames(3);
  using Codes = std::vector<std::pair<int, int>>;
  const int kClicked = BN_CLICKED, kDouble = BN_DOUBLECLICKED;
  struct CASE {
    const char* what;
    int id;
    int gapMs;     // between the two clicks
    bool readFirst;  // the program reads the first click before the second
    int stallMs;   // then does not read anything this long after the second
    Codes want;
  };
  const CASE cases[] = {
      {"two quick clicks read at once", kSlot, 100, false, 0, {{kSlot, kClicked}, {kSlot, kDouble}}},
      {"two quick clicks, the second read late", kSlot, 100, true, 700, {{kSlot, kClicked}, {kSlot, kDouble}}},
      {"two slow clicks read at once", kSlot, 700, false, 0, {{kSlot, kClicked}, {kSlot, kClicked}}},
      {"two quick clicks on a plain button", kPlain, 100, false, 0, {{kPlain, kClicked}, {kPlain, kClicked}}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    const POINT at = editortest::sdluser::CentreOf(GetDlgItem(dialog, c.id));
    editortest::MoveXPointer(at.x, at.y);
    PumpFrames(3);
    g_buttonCodes.clear();
    auto click = [] {
      editortest::PressXButton(1, true);
      editortest::PressXButton(1, false);
      editortest::SyncXServer();
    };
    click();
    // Read from the X server, not yet handled (as the window layer's pump
    // reads the events that wait before it draws a frame): SDL gives the
    // first press its time now.
    if (c.readFirst)
      for (int i = 0; i < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SDL_PumpEvents();
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(c.gapMs));
    click();
    std::this_thread::sleep_for(std::chrono::milliseconds(c.stallMs));
    PumpUntil([&] { return g_buttonCodes.size() >= c.want.size(); }, 3000);
    PumpFrames(3);
    EXPECT_EQ(g_buttonCodes, c.want);
    // The next case begins well after the double-click time.
    std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 100));
  }
  DestroyWindow(dialog);
}

}  // namespace
