// The SDL backend: one real window with an OpenGL context. The graphics
// layer draws the game view into it through the window surface handed out
// here; Dear ImGui draws the menu bar, dialogs and controls over it, and SDL's
// keyboard and mouse events become the window messages of the model.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "platform/base/codepage.h"
#include "platform/base/hooks.h"
#include "platform/gfx/window_surface.h"
#include "platform/win/backend.h"
#include "platform/win/cursor.h"
#include "platform/win/font_raster.h"
#include "platform/win/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/menu.h"
#include "platform/win/pointer_route.h"
#include "platform/win/sdl/display_probe.h"
#include "platform/win/sdl/imgui_ui.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/sdl/x11_press_time.h"
#include "platform/win/window.h"
#include "platform/win/window_impl.h"

namespace plat::win {

namespace {

int VirtualKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
  if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + (k - SDLK_F1);
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
  switch (k) {
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
  }
}

SDL_SystemCursor SystemCursorOf(int id) {
  switch (id) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

using BindFramebufferFn = void (*)(GLenum, GLuint);

// A display that takes the connection and never answers (a server that
// hangs, a port that only listens), or that answers and then stops (a
// server stopped in the middle of the start), would hold the start for
// ever in the display library's wait for the server's words. The start is
// given this long, in all, to reach its display and make its window and
// context; a display that has not answered by then ends it. An X display
// that did answer is asked on a connection of its own whether it still
// does: silent, it ends the start; answering, the start (a software
// renderer on a busy machine, a large data tree) goes on, asked again now
// and then until it is over. Another display is watched only until the
// window and its context are made.
constexpr auto kStartAnswerTime = std::chrono::seconds(10);
// How long the display is given to answer that question, and how often it
// is asked again while the start goes on. An X server that is drawing the
// program's own frames on a busy machine has been seen to take nearly 3
// seconds to answer a new client: a display that is slow, not silent, must
// not end a start that would go on.
constexpr auto kProbeAnswerTime = std::chrono::seconds(5);
constexpr auto kProbeGap = std::chrono::seconds(2);
// How long, and how often, the start tries again to reach a display that
// refuses: within the time above.
constexpr auto kDisplayRetryTime = std::chrono::seconds(8);
constexpr auto kDisplayRetryStep = std::chrono::milliseconds(100);
// The status the program then ends with.
constexpr int kNoDisplayStatus = 1;

// Whether SDL's video driver shows windows on a display: the X and
// Wayland drivers do, or any driver named in SDL_VIDEODRIVER (a user's
// choice).
bool IsShowingVideoDriver(const char* driver) {
  if (!driver) return false;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return true;
  return std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0;
}

// Watches the start from the first call to the display to the end of the
// start (StartIsOver), and ends the program when its display does not
// answer (see kStartAnswerTime).
class DisplayWatch {
 public:
  // `display`: the DISPLAY text, looked up only if the start runs late.
  DisplayWatch(std::chrono::seconds limit, std::string display)
      : deadline_(std::chrono::steady_clock::now() + limit), limit_(limit), display_(std::move(display)),
        thread_([this] { Watch(); }) {}
  ~DisplayWatch() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  DisplayWatch(const DisplayWatch&) = delete;
  DisplayWatch& operator=(const DisplayWatch&) = delete;

  // The display answered; `canAsk`: it is an X display, which the probe
  // can ask.
  void Answered(bool canAsk) {
    std::lock_guard<std::mutex> lock(mutex_);
    answered_ = true;
    canAsk_ = canAsk;
  }
  // The window and its context are made. A display that cannot be asked
  // is watched no further: the rest of the start may take its time.
  void WindowMade() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      windowMade_ = true;
      if (canAsk_) return;
      done_ = true;
    }
    wake_.notify_all();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_until(lock, deadline_, [this] { return done_; })) return;
    const std::string within = "within " + std::to_string(limit_.count()) + " seconds";
    if (!answered_) End("did not answer " + within);
    // Nothing to ask: the time given is all there is.
    if (!canAsk_) End("stopped answering " + within);
    // The display's addresses are looked up here, once, so that a start on
    // time never pays for the lookup (a name server's answer for a display
    // on another host).
    lock.unlock();
    const DisplayProbe probe = DisplayProbe::ForX(display_);
    lock.lock();
    if (done_) return;
    if (!probe.CanAsk()) {
      // As a display that is not asked: watched until the window is made.
      if (windowMade_) return;
      End("stopped answering " + within);
    }
    for (;;) {
      lock.unlock();
      const bool answers = probe.Answers(kProbeAnswerTime);
      lock.lock();
      if (done_) return;
      if (!answers) End("stopped answering while the program started");
      if (wake_.wait_for(lock, kProbeGap, [this] { return done_; })) return;
    }
  }

  // Says why nothing can be shown and ends the program.
  [[noreturn]] void End(const std::string& why) const {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: the display \"%s\" %s; nothing can be shown\n", program_invocation_short_name,
                 display ? display : "", why.c_str());
    std::fflush(stderr);
    // The locks the start may hold go with the process.
    std::_Exit(kNoDisplayStatus);
  }

  const std::chrono::steady_clock::time_point deadline_;
  const std::chrono::seconds limit_;
  const std::string display_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool answered_ = false;
  bool canAsk_ = false;
  bool windowMade_ = false;
  std::thread thread_;
};

class SdlBackend;
SdlBackend* g_backend = nullptr;

class SdlBackend final : public Backend, public gfx::WindowSurfaceProvider {
 public:
  const char* Name() const override { return "sdl"; }

  bool Start() override {
    // Watched from here to the end of the program's start.
    const char* x = std::getenv("DISPLAY");
    auto watch = std::make_unique<DisplayWatch>(kStartAnswerTime, x ? x : "");
    // The editor does not keep the screen saver away (which would talk to the
    // session bus).
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // And closes that bus connection when it quits.
    SDL_SetHint("SDL_SHUTDOWN_DBUS_ON_QUIT", "1");
    if (!StartVideo()) return false;
    // Double clicks are counted here, as the system counts them
    // (DoubleClicks): within the few pixels of the double-click square, not
    // anywhere within SDL's 32 pixels (a quick click on one row of a list
    // and then on the next is two clicks), and by the time each press was
    // made. The X server's own events come too, each before SDL's event of
    // it, with the server's time of a press.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) SetScreenSize(desktop.w, desktop.h);
    const char* driver = SDL_GetCurrentVideoDriver();
    watch->Answered(driver && std::strcmp(driver, "x11") == 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    window_ = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window_) {
      Log("SDL window could not be made: %s", SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      return false;
    }
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
      Log("OpenGL 3.3 context could not be made: %s", SDL_GetError());
      SDL_DestroyWindow(window_);
      window_ = nullptr;
      SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
      return false;
    }
    SDL_GL_MakeCurrent(window_, gl_);
    watch->WindowMade();
    bindFramebuffer_ = reinterpret_cast<BindFramebufferFn>(SDL_GL_GetProcAddress("glBindFramebuffer"));
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    // The program chooses the pointer's shape (its animated cursors).
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    std::string font = FindFontFile("sans-serif");
    // Latin, Cyrillic and the punctuation of code page 1251 (dashes, quotes, No.).
    static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0400, 0x052F, 0x2000, 0x206F, 0x20AC, 0x20AC, 0x2116, 0x2122, 0};
    if (!font.empty()) io.Fonts->AddFontFromFileTTF(font.c_str(), 14.0f, nullptr, ranges);
    // The fixed-width face of the controls whose font asks for one.
    if (!font.empty()) {
      const std::string fixed = FindFontFile("monospace");
      if (!fixed.empty()) ui_.fixedFont = io.Fonts->AddFontFromFileTTF(fixed.c_str(), 14.0f, nullptr, ranges);
    }
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.FramePadding = ImVec2(4, 2);
    style.WindowRounding = 0;
    style.FrameBorderSize = 1;
    // A window is as large as the model's window it shows, however small (a
    // toolbar is shorter than Dear ImGui's least window height, and a taller
    // one would hide the view's first rows).
    style.WindowMinSize = ImVec2(1, 1);
    ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    ui_.canvasTexture = [this](HWND h, int* w, int* hh) { return CanvasTexture(h, w, hh); };
    ui_.bitmapTexture = [this](HBITMAP b, int* w, int* hh) { return BitmapTexture(b, w, hh); };
    oldBox_ = SetMessageBoxHandler([](HWND owner, std::string_view text, std::string_view caption, UINT type) {
      return RunMessageBoxDialog(owner, text, caption, type);
    });
    ClipboardBackend clip;
    clip.setText = [](std::string_view bytes) { return SDL_SetClipboardText(Cp1251ToUtf8(bytes).c_str()) == 0; };
    clip.getText = [](std::string& bytes) {
      if (!SDL_HasClipboardText()) return false;
      char* t = SDL_GetClipboardText();
      if (!t) return false;
      bytes = Utf8ToCp1251(t);
      SDL_free(t);
      return true;
    };
    clip.clear = [] { SDL_SetClipboardText(""); };
    SetClipboardBackend(std::move(clip));
    oldProvider_ = gfx::SetWindowSurfaceProvider(this);
    SDL_StartTextInput();
    g_backend = this;
    startWatch_ = std::move(watch);
    return true;
  }

  void StartIsOver() override { startWatch_.reset(); }

  // SDL's video on a display that shows windows. When neither the X server
  // nor a Wayland compositor answers, SDL would go on to drivers that show
  // nothing (an "offscreen" window and context): the program would run
  // unseen. So only the drivers of the displays the environment names are
  // offered (unless SDL_VIDEODRIVER names others). An X server that resets
  // because its last client left refuses new clients for a moment: the
  // start tries again for a while before it gives up.
  bool StartVideo() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!asked || !*asked) {
      const char* x = std::getenv("DISPLAY");
      const char* wayland = std::getenv("WAYLAND_DISPLAY");
      std::string drivers;
      if (x && *x) drivers = "x11";
      if (wayland && *wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.empty() ? "x11,wayland" : drivers.c_str());
    }
    const auto giveUp = std::chrono::steady_clock::now() + kDisplayRetryTime;
    for (;;) {
      if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (IsShowingVideoDriver(driver)) return true;
        Log("SDL found only its \"%s\" video driver, which shows no window", driver ? driver : "");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
      }
      if (std::chrono::steady_clock::now() >= giveUp) {
        Log("SDL video did not start: %s", SDL_GetError());
        return false;
      }
      std::this_thread::sleep_for(kDisplayRetryStep);
    }
  }

  void Stop() override {
    startWatch_.reset();
    g_backend = nullptr;
    gfx::SetWindowSurfaceProvider(oldProvider_);
    SetClipboardBackend(ClipboardBackend());
    SetMessageBoxHandler(std::move(oldBox_));
    for (auto& [h, t] : textures_) glDeleteTextures(1, &t.id);
    textures_.clear();
    if (frozen_) glDeleteTextures(1, &frozen_);
    frozen_ = 0;
    for (auto& [k, c] : cursors_) SDL_FreeCursor(c);
    cursors_.clear();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(gl_);
    SDL_DestroyWindow(window_);
    gl_ = nullptr;
    window_ = nullptr;
    native_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // When nothing else of SDL runs (sound has its own use of it), let it give
    // back what it holds (its session-bus connection).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  // ---- The model's notifications ----

  void WindowCreated(HWND hwnd) override {
    Window* w = Find(hwnd);
    if (!w || native_ || w->parent || ClassOf(w).kind != ControlKind::None) return;
    // The program's first ordinary top-level window is the real window.
    native_ = hwnd;
    w->native = true;
    syncing_ = true;
    SDL_SetWindowSize(window_, std::max<LONG>(64, w->rect.right - w->rect.left),
                      std::max<LONG>(64, w->rect.bottom - w->rect.top));
    int x, y;
    SDL_GetWindowPosition(window_, &x, &y);
    w->rect.right = x + (w->rect.right - w->rect.left);
    w->rect.bottom = y + (w->rect.bottom - w->rect.top);
    w->rect.left = x;
    w->rect.top = y;
    syncing_ = false;
  }

  // A test's scripted reply acts on the dialog as in the headless backend;
  // without one the dialog waits for the user.
  void ModalIdle(HWND dialog) override { headless::RunNextDialogScript(dialog); }

  void WindowDestroyed(HWND hwnd) override {
    ui_.Forget(hwnd);
    onScreen_.erase(hwnd);
    auto it = textures_.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it != textures_.end()) {
      glDeleteTextures(1, &it->second.id);
      textures_.erase(it);
    }
    if (hwnd == native_) {
      native_ = nullptr;
      SDL_HideWindow(window_);
    }
    dirty_ = true;
  }

  void WindowChanged(HWND hwnd) override {
    dirty_ = true;
    Window* w = Find(hwnd);
    if (!w || syncing_) return;
    if (!w->parent && (w->style & WS_VISIBLE) && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN)) {
      SDL_ShowWindow(window_);
      if (hwnd != native_ && !native_) {
        // A window shown before the main one: in the middle of the real window.
        int x, y, ww, wh;
        SDL_GetWindowPosition(window_, &x, &y);
        SDL_GetWindowSize(window_, &ww, &wh);
        int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
        MoveWindow(hwnd, x + (ww - width) / 2, y + (wh - height) / 2, width, height, true);
      }
    }
    if (hwnd != native_ && native_ && !w->parent) {
      if (!(w->style & WS_VISIBLE))
        onScreen_.erase(hwnd);
      else if (onScreen_.insert(hwnd).second)
        KeepOnScreen(hwnd);
    }
    if (hwnd == native_) {
      syncing_ = true;
      SDL_SetWindowTitle(window_, Cp1251ToUtf8(w->text).c_str());
      int x, y, ww, wh;
      SDL_GetWindowPosition(window_, &x, &y);
      SDL_GetWindowSize(window_, &ww, &wh);
      int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
      if (width != ww || height != wh) SDL_SetWindowSize(window_, std::max(64, width), std::max(64, height));
      if (!(w->style & WS_VISIBLE)) SDL_HideWindow(window_);
      syncing_ = false;
    }
  }

  // The real window is the screen the program's other windows are shown on: a
  // window shown partly outside it is moved in, as a dialog is moved onto a
  // screen too small for its place, so that its caption and its buttons can
  // be reached; one larger than the screen keeps its upper left corner on it.
  // It can be moved by its caption from there.
  void KeepOnScreen(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    int sx, sy, sw, sh;
    SDL_GetWindowPosition(window_, &sx, &sy);
    SDL_GetWindowSize(window_, &sw, &sh);
    const int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    const int x = std::max(sx, std::min<int>(w->rect.left, sx + sw - width));
    const int y = std::max(sy, std::min<int>(w->rect.top, sy + sh - height));
    if (x != w->rect.left || y != w->rect.top)
      SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void MenuChanged(HWND) override { dirty_ = true; }
  void CursorChanged() override { ApplyCursor(true); }

  void WarpCursor(int x, int y) override {
    int wx, wy;
    SDL_GetWindowPosition(window_, &wx, &wy);
    SDL_WarpMouseInWindow(window_, x - wx, y - wy);
  }

  bool ProvidesCharMessages() const override { return true; }

  // ---- Events ----

  void Pump() override {
    if (pumping_) return;
    // What the user did in the last frame, now that no frame is being built.
    // They run before the pump closes itself to nested calls: a click on a
    // button may open a dialog or a message box, whose modal loop must go on
    // reading events and drawing frames through this same pump.
    for (auto& a : ui_.TakeActions()) a();
    pumping_ = true;
    const bool shown = (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0;
    // Nothing is drawn while the window is hidden: nothing waits for a frame.
    if (!shown) pointer_.StopWaiting();
    uint32_t now = SDL_GetTicks();
    bool rendererDrives = now - lastRendererFrame_ < 250;
    // A program that draws no frames for now takes its input as it comes.
    if (!rendererDrives) pointer_.ViewFrameShown();
    // The system's events are read now even when they wait: they get their
    // times (and a double click its count) when they happen.
    SDL_PumpEvents();
    SDL_Event e;
    while (!pointer_.WaitsForFrame() && SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      // The pointer's events after keys wait until the program has read the
      // keys: an Enter that ends a dialog ends it before the click made
      // after it is looked at, so the click goes to what is there then (the
      // main window, enabled again), as the user saw it.
      if (IsPointerEvent(e) && KeyboardInputWaiting()) break;
      SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
      Handle(e);
    }
    ApplyCursor(false);
    now = SDL_GetTicks();
    // The interface holding back the pointer's events draws its own frame
    // when the renderer does not draw one soon.
    bool uiDue = pointer_.WaitsForInterfaceFrame() && now - lastFrame_ >= kUiFrameWaitMs;
    if ((!rendererDrives || uiDue) && (dirty_ || now - lastFrame_ >= 16) && shown) Frame(false);
    pumping_ = false;
  }

  bool Wait(uint32_t timeoutMs) override {
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<uint32_t>(timeoutMs, 16)));
    return true;
  }

  // ---- The graphics layer's surface ----

  class Surface final : public gfx::WindowSurface {
   public:
    explicit Surface(SdlBackend* b) : b_(b) {}
    bool MakeCurrent() override { return SDL_GL_MakeCurrent(b_->window_, b_->gl_) == 0; }
    void GetClientArea(RECT& area, int& drawableHeight) override {
      int w, h;
      SDL_GL_GetDrawableSize(b_->window_, &w, &h);
      // A window's menu bar takes its top and the client area is below. A
      // full-screen device has the whole screen, as it has on a real one:
      // its back buffer's rows are the screen's rows, the menu bar lies over
      // the first of them, and a pointer's place on the window is its place
      // on the picture.
      const int top = b_->fullScreen_ ? 0 : std::min(b_->MenuPixels(), h - 1);
      area = RECT{0, top, w, h};
      drawableHeight = h;
    }
    void SwapBuffers() override { b_->Frame(true); }
    void SetSwapInterval(int interval) override { SDL_GL_SetSwapInterval(interval); }

   private:
    SdlBackend* b_;
  };

  gfx::WindowSurface* GetSurface(HWND window) override {
    if (!window || window != native_) return nullptr;
    return &surface_;
  }

  bool MakeContextCurrent() override { return SDL_GL_MakeCurrent(window_, gl_) == 0; }

  bool GetClientSize(HWND window, int& width, int& height) override {
    if (!window || window != native_) return false;
    RECT area;
    int drawableHeight = 0;
    surface_.GetClientArea(area, drawableHeight);
    width = area.right - area.left;
    height = area.bottom - area.top;
    return true;
  }

  bool SetFullScreen(HWND window, const gfx::DisplayModeInfo* mode) override {
    if (!window || window != native_) return false;
    if (!mode) {
      if (!fullScreen_) return true;
      // SDL puts the desktop's mode back as the window leaves full screen.
      SDL_SetWindowFullscreen(window_, 0);
      SDL_SetWindowBordered(window_, windowedBordered_ ? SDL_TRUE : SDL_FALSE);
      SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
      SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
      fullScreen_ = false;
      SyncNativeRect();
      return true;
    }
    if (!fullScreen_) {
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
      windowedBordered_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_BORDERLESS) == 0;
    }
    int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    SDL_Rect bounds{0, 0, 0, 0};
    const bool haveBounds = SDL_GetDisplayBounds(display, &bounds) == 0;
    SDL_DisplayMode want{0, mode->width, mode->height, mode->refreshRate, nullptr};
    SDL_DisplayMode got;
    auto show = [&](const SDL_DisplayMode& m) {
      // The window takes the screen's place and size first: a window manager
      // then makes it full screen, and without one it covers the screen all
      // the same.
      if (!fullScreen_ && haveBounds) {
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, m.w, m.h);
      }
      return SDL_SetWindowDisplayMode(window_, &m) == 0 && SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) == 0;
    };
    bool set = SDL_GetClosestDisplayMode(display, &want, &got) && got.w == mode->width && got.h == mode->height &&
               show(got);
    if (!set) {
      // The screen cannot take the mode: the desktop's mode stays and a
      // borderless window of the mode's size, centred on the screen, stands
      // in for it. The window keeps the size of the device's back buffer, so
      // what the program draws, the viewport it sets from the window and the
      // pointer's place all agree, as they do in a real full-screen mode.
      Log("full screen: the mode %dx%d cannot be set; the desktop's mode is kept and a window of that size stands "
          "in for it",
          mode->width, mode->height);
      SDL_SetWindowFullscreen(window_, 0);
      SDL_SetWindowBordered(window_, SDL_FALSE);
      SDL_SetWindowSize(window_, mode->width, mode->height);
      if (haveBounds)
        SDL_SetWindowPosition(window_, bounds.x + std::max(0, (bounds.w - mode->width) / 2),
                              bounds.y + std::max(0, (bounds.h - mode->height) / 2));
    }
    fullScreen_ = true;
    SyncNativeRect();
    return true;
  }

  std::vector<gfx::DisplayAdapterInfo> GetDisplayAdapters() override {
    std::vector<gfx::DisplayAdapterInfo> out;
    for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
      gfx::DisplayAdapterInfo a;
      const char* name = SDL_GetDisplayName(d);
      a.description = name ? name : "Display";
      const char* driver = SDL_GetCurrentVideoDriver();
      a.driver = driver ? driver : "";
      SDL_DisplayMode m;
      if (SDL_GetDesktopDisplayMode(d, &m) == 0) {
        a.desktop.width = m.w;
        a.desktop.height = m.h;
        a.desktop.refreshRate = m.refresh_rate;
        a.desktop.bitsPerPixel = SDL_BITSPERPIXEL(m.format) > 16 ? 32 : 16;
      }
      for (int i = 0; i < SDL_GetNumDisplayModes(d); ++i)
        if (SDL_GetDisplayMode(d, i, &m) == 0)
          a.modes.push_back({m.w, m.h, m.refresh_rate, SDL_BITSPERPIXEL(m.format) > 16 ? 32 : 16});
      out.push_back(std::move(a));
    }
    return out;
  }

  // ---- Frames ----

  int MenuPixels() const { return native_ && GetMenu(native_) ? kMenuHeight : 0; }

  // The main window's rectangle in the model follows the real window's.
  void SyncNativeRect() {
    if (!native_) return;
    int x, y, w, h;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &w, &h);
    syncing_ = true;
    SetWindowPos(native_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    syncing_ = false;
    dirty_ = true;
  }

  bool DisplayModeNow(int* width, int* height) {
    SDL_DisplayMode m;
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(window_)), &m) != 0) return false;
    *width = m.w;
    *height = m.h;
    return true;
  }

  // Draws one frame: the game view (just drawn by the renderer, or the last
  // one it drew, or the main window's own pixels), the interface over it, and
  // shows it.
  void Frame(bool fromRenderer) {
    if (inFrame_) return;
    inFrame_ = true;
    SDL_GL_MakeCurrent(window_, gl_);
    int dw, dh;
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    int menu = MenuPixels();
    int clientH = std::max(1, dh - menu);
    if (bindFramebuffer_) bindFramebuffer_(GL_FRAMEBUFFER, 0);
    if (fromRenderer) {
      // Keep the view, to show it frozen while the renderer does not draw.
      if (!frozen_) glGenTextures(1, &frozen_);
      glBindTexture(GL_TEXTURE_2D, frozen_);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 0, 0, dw, clientH, 0);
      frozenW_ = dw;
      frozenH_ = clientH;
      lastRendererFrame_ = SDL_GetTicks();
      pointer_.ViewFrameShown();
    } else {
      glViewport(0, 0, dw, dh);
      glDisable(GL_SCISSOR_TEST);
      glClearColor(0.25f, 0.27f, 0.3f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    const PointerRoute::InterfacePointer pointer = GiveInterfaceThePointer();
    // The modifiers a click on a widget is made with (a list's Ctrl and Shift).
    const SDL_Keymod mods = SDL_GetModState();
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = (mods & KMOD_CTRL) != 0;
    io.KeyShift = (mods & KMOD_SHIFT) != 0;
    io.KeyAlt = (mods & KMOD_ALT) != 0;
    // The window under the pointer is looked for among the windows still open.
    ui_.RetireClosedWindows();
    ImGui::NewFrame();
    GiveInterfaceTheClicks(pointer);
    int wx, wy;
    SDL_GetWindowPosition(window_, &wx, &wy);
    if (!fromRenderer) {
      // Once the renderer has drawn, the client area is its picture: its last
      // frame stays under dialogs and menus while it does not draw (the
      // window's own pixels are only its erased background then). Before
      // that, the window's own pixels.
      ImDrawList* bg = ImGui::GetBackgroundDrawList();
      int tw = 0, th = 0;
      if (native_ && frozen_)
        bg->AddImage(reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(frozen_)), ImVec2(0, static_cast<float>(menu)),
                     ImVec2(static_cast<float>(frozenW_), static_cast<float>(menu + frozenH_)), ImVec2(0, 1), ImVec2(1, 0));
      else if (uintptr_t canvas = native_ ? CanvasTexture(native_, &tw, &th) : 0; canvas && tw > 0)
        bg->AddImage(reinterpret_cast<ImTextureID>(canvas), ImVec2(0, static_cast<float>(menu)),
                     ImVec2(static_cast<float>(tw), static_cast<float>(menu + th)));
    }
    ui_.Draw(native_, wx, wy, dw, dh);
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (captureRequested_) {
      capture_.assign(static_cast<size_t>(dw) * static_cast<size_t>(dh), 0);
      std::vector<uint8_t> rgba(static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, dw, dh, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
      for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
          const uint8_t* p = &rgba[(static_cast<size_t>(dh - 1 - y) * static_cast<size_t>(dw) + static_cast<size_t>(x)) * 4];
          capture_[static_cast<size_t>(y) * static_cast<size_t>(dw) + static_cast<size_t>(x)] =
              (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
        }
      captureW_ = dw;
      captureH_ = dh;
      captureRequested_ = false;
    }
    SDL_GL_SwapWindow(window_);
    ++frames_;
    lastFrame_ = SDL_GetTicks();
    dirty_ = false;
    inFrame_ = false;
  }

  bool Capture(std::vector<uint32_t>* pixels, int* width, int* height) {
    for (auto& a : ui_.TakeActions()) a();
    captureRequested_ = true;
    Frame(false);
    if (captureRequested_) return false;
    if (pixels) *pixels = capture_;
    if (width) *width = captureW_;
    if (height) *height = captureH_;
    return true;
  }

  int frames_ = 0;

 private:
  void Handle(const SDL_Event& e) {
    // The keyboard is the window layer's alone: its focus decides where a
    // key goes, and its controls and dialogs answer it. The interface's
    // widgets take only the pointer.
    const bool key = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT || e.type == SDL_TEXTEDITING;
    if (!key) ImGui_ImplSDL2_ProcessEvent(&e);
    // The key-down queued by the event just before this one, if it was one.
    const bool afterKeyDown = keyDownQueued_;
    keyDownQueued_ = false;
    int wx, wy;
    SDL_GetWindowPosition(window_, &wx, &wy);
    switch (e.type) {
      case SDL_SYSWMEVENT: {
        int button = 0;
        uint32_t time = 0;
        if (X11PressTime(e, &button, &time)) {
          pressTimeButton_ = button;
          pressTime_ = time;
        }
        break;
      }
      case SDL_QUIT:
        if (native_) PostMessage(native_, WM_CLOSE, 0, 0);
        break;
      case SDL_WINDOWEVENT:
        dirty_ = true;
        if (!native_) break;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_MOVED) {
          SyncNativeRect();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          PostMessage(native_, WM_ACTIVATEAPP, TRUE, 0);
          gfx::NotifyWindowActive(native_, true);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          PostMessage(native_, WM_ACTIVATEAPP, FALSE, 0);
          gfx::NotifyWindowActive(native_, false);
        } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          PostMessage(native_, WM_CLOSE, 0, 0);
        } else if (e.window.event == SDL_WINDOWEVENT_ENTER) {
          // A window shown under the pointer, or the pointer coming back:
          // the program learns where the pointer is, as from a move.
          int mx, my;
          SDL_GetMouseState(&mx, &my);
          OnPointerMoved(mx, my, wx, wy);
        } else if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
          pointer_.Leave();
        }
        break;
      case SDL_MOUSEMOTION: OnPointerMoved(e.motion.x, e.motion.y, wx, wy); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: OnButton(e.button, wx, wy); break;
      case SDL_MOUSEWHEEL: OnWheel(e.wheel.y, wx, wy); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        int vk = VirtualKey(e.key.keysym.sym);
        // While a menu is open the keys pressed are the menu's alone, and
        // the text they type goes nowhere; keys let go, and the modifiers,
        // still reach the window, which holds their state (Alt, which
        // closes the menus, then F4 is Alt+F4).
        if (e.type == SDL_KEYDOWN) menuTookKey_ = ui_.MenuOpen();
        if (e.type == SDL_KEYDOWN && menuTookKey_) {
          ui_.MenuKey(vk);
          dirty_ = true;
          if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) InjectKey(vk, true);
        } else if (vk) {
          InjectKey(vk, e.type == SDL_KEYDOWN);
          keyDownQueued_ = e.type == SDL_KEYDOWN;
        }
        break;
      }
      case SDL_TEXTINPUT: {
        if (menuTookKey_ || ui_.MenuOpen()) break;
        // SDL reports the text a key typed right after the key: it goes with
        // the key, and is typed only if the key is translated, as a key an
        // accelerator takes types nothing. Text without its key (a composed
        // character) is typed as it comes.
        const std::string text = Utf8ToCp1251(e.text.text);
        if (!afterKeyDown || !AttachTypedText(text))
          for (char c : text) InjectChar(static_cast<unsigned char>(c));
        break;
      }
      default: break;
    }
  }

  // ---- The pointer: the game view or the interface (pointer_route.h) ----

  // Whether the interface drawn in the last frame takes the pointer at a
  // point of the SDL window: what it drew there and has not closed since.
  bool InterfaceAt(int x, int y) {
    ui_.RetireClosedWindows();
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // An open menu or list takes every click: a click beside it only closes it.
    if (g.OpenPopupStack.Size > 0 || g.MovingWindow) return true;
    const ImVec2 p(static_cast<float>(x), static_cast<float>(y));
    for (int i = g.Windows.Size - 1; i >= 0; --i) {
      const ImGuiWindow* w = g.Windows[i];
      if (!w->Active || w->Hidden || (w->Flags & ImGuiWindowFlags_NoMouseInputs)) continue;
      if (w->OuterRectClipped.Contains(p)) return true;
    }
    // A window the program has shown since that frame, not drawn yet.
    int wx, wy;
    SDL_GetWindowPosition(window_, &wx, &wy);
    HWND under = WindowFromPoint(POINT{x + wx, y + wy});
    return under && under != native_;
  }

  static bool IsPointerEvent(const SDL_Event& e) {
    return e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
           e.type == SDL_MOUSEWHEEL;
  }

  static int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
      case SDL_BUTTON_LEFT: return 0;
      case SDL_BUTTON_RIGHT: return 1;
      case SDL_BUTTON_MIDDLE: return 2;
      default: return -1;
    }
  }

  void OnPointerMoved(int x, int y, int wx, int wy) {
    const POINT screen{x + wx, y + wy};
    NoteCursorPos(screen);
    if (pointer_.Move(POINT{x, y}, InterfaceAt(x, y)) == PointerRoute::Target::View)
      InjectMouse(WM_MOUSEMOVE, screen, static_cast<WPARAM>(-1));
  }

  void OnButton(const SDL_MouseButtonEvent& b, int wx, int wy) {
    static constexpr UINT kDown[PointerRoute::kButtons] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr int kKey[PointerRoute::kButtons] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    const int i = ButtonIndex(b.button);
    if (i < 0) return;
    const POINT at{b.x, b.y}, screen{b.x + wx, b.y + wy};
    if (b.type == SDL_MOUSEBUTTONDOWN) {
      // A press on the interface's widgets is the user's input as one on the view.
      NoteUserInput(false);
      // Timed by the X server when it told the press's time (the clock 1),
      // else by SDL when it read the press (the clock 0).
      const bool serverTime = pressTimeButton_ == b.button;
      const bool doubleClick =
          doubleClicks_.Press(i, at, serverTime ? pressTime_ : b.timestamp, serverTime ? 1 : 0);
      pressTimeButton_ = 0;
      if (pointer_.Press(i, at, InterfaceAt(b.x, b.y), doubleClick) != PointerRoute::Target::View) return;
      SetKeyDown(kKey[i], true);
      pressedOn_[i] = InjectMouse(doubleClick ? kDown[i] + 2 : kDown[i], screen, static_cast<WPARAM>(-1));
      return;
    }
    if (pointer_.Release(i, at) != PointerRoute::Target::View) return;
    SetKeyDown(kKey[i], false);
    InjectMouse(kDown[i] + 1, screen, static_cast<WPARAM>(-1), 0, pressedOn_[i]);
    pressedOn_[i] = nullptr;
  }

  void OnWheel(int notches, int wx, int wy) {
    int x, y;
    SDL_GetMouseState(&x, &y);
    if (pointer_.Wheel(InterfaceAt(x, y)) == PointerRoute::Target::View)
      InjectMouse(WM_MOUSEWHEEL, POINT{x + wx, y + wy}, static_cast<WPARAM>(-1), notches * WHEEL_DELTA);
  }

  // Dear ImGui's pointer for the frame it begins, from the events.
  PointerRoute::InterfacePointer GiveInterfaceThePointer() {
    const PointerRoute::InterfacePointer p = pointer_.BeginInterfaceFrame();
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = p.inside ? ImVec2(static_cast<float>(p.at.x), static_cast<float>(p.at.y)) : ImVec2(-FLT_MAX, -FLT_MAX);
    for (int i = 0; i < PointerRoute::kButtons; ++i) io.MouseDown[i] = p.down[i];
    return p;
  }

  // A double click is the system's, counted from the clicks' own times, not
  // from how long the frames between them took (after NewFrame, which
  // counted them its way).
  static void GiveInterfaceTheClicks(const PointerRoute::InterfacePointer& p) {
    ImGuiIO& io = ImGui::GetIO();
    for (int i = 0; i < PointerRoute::kButtons; ++i) {
      if (!p.pressed[i] || !io.MouseClicked[i]) continue;
      const ImU16 clicks = p.doubleClicked[i] ? 2 : 1;
      io.MouseClickedCount[i] = io.MouseClickedLastCount[i] = clicks;
      io.MouseDoubleClicked[i] = clicks == 2;
    }
  }

  struct Texture {
    GLuint id = 0;
    uint32_t version = 0xFFFFFFFF;
    int width = 0;
    int height = 0;
  };

  uintptr_t Upload(Texture& t, int width, int height, const uint32_t* pixels, uint32_t version) {
    if (!t.id) glGenTextures(1, &t.id);
    if (t.version == version && t.width == width && t.height == height) return t.id;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
      rgba[i * 4] = static_cast<uint8_t>(pixels[i] >> 16);
      rgba[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
      rgba[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
      rgba[i * 4 + 3] = 255;
    }
    glBindTexture(GL_TEXTURE_2D, t.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    t.version = version;
    t.width = width;
    t.height = height;
    return t.id;
  }

  uintptr_t CanvasTexture(HWND hwnd, int* w, int* h) {
    CanvasView v = GetWindowCanvas(hwnd);
    if (!v.pixels || v.width <= 0 || v.height <= 0) return 0;
    *w = v.width;
    *h = v.height;
    return Upload(textures_[reinterpret_cast<uintptr_t>(hwnd)], v.width, v.height, v.pixels, v.version);
  }

  uintptr_t BitmapTexture(HBITMAP b, int* w, int* h) {
    Texture& t = bitmaps_[reinterpret_cast<uintptr_t>(b)];
    if (!t.id) {
      std::vector<uint32_t> px;
      int bw = 0, bh = 0;
      if (!GetBitmapPixels(b, &px, &bw, &bh) || bw <= 0 || bh <= 0) return 0;
      Upload(t, bw, bh, px.data(), 1);
    }
    *w = t.width;
    *h = t.height;
    return t.id;
  }

  void ApplyCursor(bool changed) {
    HCURSOR c = GetCursor();
    if (!IsCursorVisible()) {
      if (shown_) SDL_ShowCursor(SDL_DISABLE);
      shown_ = false;
      return;
    }
    if (!shown_) SDL_ShowCursor(SDL_ENABLE);
    shown_ = true;
    const CursorShape* shape = GetCursorShape(c);
    if (!shape) return;
    if (changed || c != cursor_) cursorStart_ = SDL_GetTicks();
    int image = shape->systemId ? 0 : CursorImageAt(*shape, SDL_GetTicks() - cursorStart_);
    uint64_t key = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(c)) << 16) | static_cast<uint64_t>(image);
    if (!changed && c == cursor_ && image == cursorImage_) return;
    cursor_ = c;
    cursorImage_ = image;
    auto it = cursors_.find(key);
    SDL_Cursor* sc = it == cursors_.end() ? nullptr : it->second;
    if (!sc) {
      if (shape->systemId) {
        sc = SDL_CreateSystemCursor(SystemCursorOf(shape->systemId));
      } else if (image >= 0 && image < static_cast<int>(shape->images.size())) {
        const CursorImage& img = shape->images[static_cast<size_t>(image)];
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(img.pixels.data()), img.width,
                                                            img.height, 32, img.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (s) {
          sc = SDL_CreateColorCursor(s, img.hotX, img.hotY);
          SDL_FreeSurface(s);
        }
      }
      if (sc) cursors_[key] = sc;
    }
    if (sc) SDL_SetCursor(sc);
  }

  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  BindFramebufferFn bindFramebuffer_ = nullptr;
  // Watches the display until the program's start is over.
  std::unique_ptr<DisplayWatch> startWatch_;
  HWND native_ = nullptr;
  bool fullScreen_ = false;
  SDL_Rect windowed_{0, 0, 800, 600};  // where the window was before full screen
  bool windowedBordered_ = true;       // whether it had a border then
  Surface surface_{this};
  ImGuiUi ui_;
  MessageBoxHandler oldBox_;
  gfx::WindowSurfaceProvider* oldProvider_ = nullptr;
  std::map<uintptr_t, Texture> textures_;
  std::map<uintptr_t, Texture> bitmaps_;
  std::map<uint64_t, SDL_Cursor*> cursors_;
  // The other top-level windows shown, each kept on the screen when it showed.
  std::set<HWND> onScreen_;
  GLuint frozen_ = 0;
  int frozenW_ = 0, frozenH_ = 0;
  uint32_t lastRendererFrame_ = 0;
  uint32_t lastFrame_ = 0;
  bool dirty_ = true;
  bool syncing_ = false;
  bool pumping_ = false;
  bool inFrame_ = false;
  bool captureRequested_ = false;
  std::vector<uint32_t> capture_;
  int captureW_ = 0, captureH_ = 0;
  HCURSOR cursor_ = nullptr;
  int cursorImage_ = -1;
  uint32_t cursorStart_ = 0;
  bool shown_ = true;
  // Where each pointer event goes, in the SDL window's coordinates, and the
  // window each button held in the view was pressed on.
  PointerRoute pointer_;
  HWND pressedOn_[PointerRoute::kButtons] = {};
  // Which presses are double clicks, by the times they were made; the X
  // server's time of the press SDL reports next, and its button (0: none).
  DoubleClicks doubleClicks_;
  uint32_t pressTime_ = 0;
  int pressTimeButton_ = 0;
  // The last key pressed was an open menu's: the text it types is dropped.
  bool menuTookKey_ = false;
  // The last event handled queued a key-down: the text SDL reports next is
  // what that key typed.
  bool keyDownQueued_ = false;
  // How long held-back events wait for a frame of the renderer's before the
  // backend draws one itself.
  static constexpr uint32_t kUiFrameWaitMs = 50;
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() { return std::make_unique<SdlBackend>(); }

bool SdlDisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

}  // namespace plat::win

namespace plat::sdl {

bool CaptureFrame(std::vector<uint32_t>* pixels, int* width, int* height) {
  return win::g_backend && win::g_backend->Capture(pixels, width, height);
}

int FramesShown() { return win::g_backend ? win::g_backend->frames_ : 0; }

bool DisplayModeNow(int* width, int* height) { return win::g_backend && win::g_backend->DisplayModeNow(width, height); }

std::string VideoDriver() {
  const char* driver = win::g_backend ? SDL_GetCurrentVideoDriver() : nullptr;
  return driver ? driver : "";
}

}  // namespace plat::sdl
