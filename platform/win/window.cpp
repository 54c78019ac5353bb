#include "platform/win/window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/hooks.h"
#include "platform/win/backend.h"
#include "platform/win/cursor.h"
#include "platform/win/gdi.h"
#include "platform/win/keyboard.h"
#include "platform/win/menu.h"
#include "platform/win/window_impl.h"
#include "platform/win/winlog.h"

namespace plat {

namespace win {

namespace {

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  uint32_t due = 0;
};

struct State {
  std::vector<Window> windows;
  std::vector<WindowClass> classes;
  std::deque<MSG> queue;
  bool quitPosted = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  UINT_PTR nextTimerId = 1;
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND active = nullptr;
  uint8_t keys[256] = {};
  std::unique_ptr<Backend> backend;
  SIZE screen{1920, 1080};
  DWORD messageTime = 0;
  POINT messagePos;
  std::vector<HWND> modal;
  bool started = false;
};

State& S() {
  static State* s = new State();  // lives to the end of the process; windows may outlive main's locals
  return *s;
}

constexpr uint32_t kIndexBits = 16;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

HWND MakeHandle(size_t index, uint16_t generation) {
  uint32_t v = (static_cast<uint32_t>(generation) << kIndexBits) | static_cast<uint32_t>(index + 1);
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(v));
}

Window* Resolve(HWND hwnd, bool log) {
  if (!hwnd) return nullptr;
  uintptr_t raw = reinterpret_cast<uintptr_t>(hwnd);
  uint32_t v = static_cast<uint32_t>(raw);
  size_t index = (v & kIndexMask);
  auto& ws = S().windows;
  if (raw > 0xFFFFFFFFu || index == 0 || index > ws.size()) {
    if (log) Log("invalid window handle 0x%llX", static_cast<unsigned long long>(raw));
    return nullptr;
  }
  Window& w = ws[index - 1];
  if (!w.used || w.generation != static_cast<uint16_t>(v >> kIndexBits)) {
    if (log) Log("stale window handle 0x%llX", static_cast<unsigned long long>(raw));
    return nullptr;
  }
  return &w;
}

bool IsTopLevel(const Window* w) { return !w->parent; }

}  // namespace

Window* Get(HWND hwnd) { return Resolve(hwnd, true); }
Window* Find(HWND hwnd) { return Resolve(hwnd, false); }

HWND HandleOf(const Window* w) {
  auto& ws = S().windows;
  size_t index = static_cast<size_t>(w - ws.data());
  return MakeHandle(index, w->generation);
}

const WindowClass& ClassOf(const Window* w) { return S().classes[static_cast<size_t>(w->classIndex)]; }

ControlKind KindOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? ClassOf(w).kind : ControlKind::None;
}

std::vector<HWND> AllWindows() {
  std::vector<HWND> out;
  auto& ws = S().windows;
  for (size_t i = 0; i < ws.size(); ++i)
    if (ws[i].used) out.push_back(MakeHandle(i, ws[i].generation));
  return out;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (HWND h : AllWindows())
    if (IsTopLevel(Find(h))) out.push_back(h);
  // The active window and its owned windows sit on top.
  std::stable_partition(out.begin(), out.end(), [](HWND h) { return h == S().active; });
  return out;
}

std::vector<HWND>& ModalStack() { return S().modal; }

SIZE ScreenSize() { return S().screen; }

Backend* CurrentBackend() { return S().backend.get(); }

RECT NonClientInsets(DWORD style, DWORD exStyle, bool hasMenu) {
  RECT r;
  int frame = 0;
  if (style & WS_THICKFRAME)
    frame = 4;
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    frame = 3;
  else if (style & WS_BORDER)
    frame = 1;
  if (exStyle & WS_EX_CLIENTEDGE) frame += 2;
  r.left = r.right = r.bottom = frame;
  r.top = frame;
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += kCaptionHeight;
  if (hasMenu) r.top += kMenuHeight;
  return r;
}

namespace {

RECT InsetsOf(const Window* w) {
  bool hasMenu = IsTopLevel(w) && w->menu != nullptr;
  if (w->native) {
    RECT r;
    r.top = hasMenu ? kMenuHeight : 0;
    return r;
  }
  return NonClientInsets(w->style, w->exStyle, hasMenu);
}

RECT ClientRectOf(const Window* w) {
  RECT in = InsetsOf(w);
  RECT r;
  r.right = std::max<LONG>(0, (w->rect.right - w->rect.left) - in.left - in.right);
  r.bottom = std::max<LONG>(0, (w->rect.bottom - w->rect.top) - in.top - in.bottom);
  return r;
}

}  // namespace

POINT ClientOrigin(HWND hwnd) {
  POINT p;
  Window* w = Find(hwnd);
  if (!w) return p;
  RECT in = InsetsOf(w);
  p.x = w->rect.left + in.left;
  p.y = w->rect.top + in.top;
  if (w->parent) {
    POINT pp = ClientOrigin(w->parent);
    p.x += pp.x;
    p.y += pp.y;
  }
  return p;
}

uint32_t MsUntilNextTimer() {
  auto& timers = S().timers;
  if (timers.empty()) return UINT32_MAX;
  uint32_t now = TimeGetTime();
  uint32_t best = UINT32_MAX;
  for (const Timer& t : timers) {
    int32_t left = static_cast<int32_t>(t.due - now);
    uint32_t l = left <= 0 ? 0 : static_cast<uint32_t>(left);
    best = std::min(best, l);
  }
  return best;
}

void RegisterSystemClass(const char* name, WNDPROC proc, UINT style, ControlKind kind, int wndExtra) {
  for (auto& c : S().classes)
    if (EqualsNoCase(c.name, name)) {
      c.proc = proc;
      c.kind = kind;
      return;
    }
  WindowClass c;
  c.name = name;
  c.proc = proc;
  c.style = style;
  c.kind = kind;
  c.wndExtra = wndExtra;
  c.system = true;
  c.cursor = LoadCursor(nullptr, IDC_ARROW);
  S().classes.push_back(std::move(c));
}

LRESULT NotifyParentCommand(HWND control, WORD code) {
  Window* w = Find(control);
  if (!w || !w->parent) return 0;
  return SendMessage(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code),
                     reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParent(HWND control, UINT code, NMHDR* header) {
  Window* w = Find(control);
  if (!w || !w->parent) return 0;
  NMHDR local;
  if (!header) header = &local;
  header->hwndFrom = control;
  header->idFrom = static_cast<UINT_PTR>(w->id);
  header->code = code;
  return SendMessage(w->parent, WM_NOTIFY, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(header));
}

void CopyOut(const std::string& text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return;
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

std::string ParamText(LPARAM lParam) {
  const char* p = reinterpret_cast<const char*>(lParam);
  return p ? std::string(p) : std::string();
}

}  // namespace win

using namespace win;

// ---- Start-up ----

bool StartWindowSystem(std::string_view backendName) {
  State& s = S();
  if (s.started) StopWindowSystem();
  std::string name(backendName);
  if (name.empty()) {
    const char* env = std::getenv("GW_WIN_BACKEND");
    if (env && *env)
      name = env;
    else
      name = SdlDisplayAvailable() ? "sdl" : "headless";
  }
  std::unique_ptr<Backend> b;
  if (name == "headless")
    b = MakeHeadlessBackend();
  else if (name == "sdl")
    b = MakeSdlBackend();
  if (!b) {
    Log("no window backend named '%s'", name.c_str());
    return false;
  }
  RegisterControlClasses();
  RegisterDialogClass();
  s.backend = std::move(b);
  if (!s.backend->Start()) {
    Log("the window backend '%s' did not start", name.c_str());
    s.backend.reset();
    return false;
  }
  s.started = true;
  SetForegroundWindowHandler([] { return S().active; });
  return true;
}

void StopWindowSystem() {
  State& s = S();
  // Top-level windows first; each takes its children and owned windows along.
  for (int pass = 0; pass < 4; ++pass)
    for (HWND h : TopLevelWindows()) DestroyWindow(h);
  s.queue.clear();
  s.timers.clear();
  s.quitPosted = false;
  s.focus = s.capture = s.active = nullptr;
  std::memset(s.keys, 0, sizeof(s.keys));
  s.modal.clear();
  if (s.backend) s.backend->Stop();
  s.backend.reset();
  s.started = false;
  SetForegroundWindowHandler(nullptr);
}

std::string WindowBackendName() { return S().backend ? S().backend->Name() : std::string(); }

HINSTANCE GetModuleHandle(LPCSTR name) {
  if (name) return nullptr;
  return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
}

// ---- Classes ----

namespace {

int FindClass(LPCSTR name) {
  if (!name) return -1;
  auto& cs = S().classes;
  for (size_t i = 0; i < cs.size(); ++i)
    if (EqualsNoCase(cs[i].name, name)) return static_cast<int>(i);
  return -1;
}

}  // namespace

ATOM RegisterClass(const WNDCLASSA& wc) {
  if (!wc.lpszClassName || !*wc.lpszClassName || !wc.lpfnWndProc) {
    Log("RegisterClass: a class needs a name and a window procedure");
    return 0;
  }
  int existing = FindClass(wc.lpszClassName);
  if (existing >= 0 && !S().classes[static_cast<size_t>(existing)].system) {
    Log("RegisterClass: class '%s' already exists", wc.lpszClassName);
    return 0;
  }
  WindowClass c;
  c.name = wc.lpszClassName;
  c.proc = wc.lpfnWndProc;
  c.style = wc.style;
  c.cursor = wc.hCursor;
  c.background = wc.hbrBackground;
  c.icon = wc.hIcon;
  c.instance = wc.hInstance;
  c.wndExtra = wc.cbWndExtra;
  if (existing >= 0) {
    S().classes[static_cast<size_t>(existing)] = std::move(c);
    return static_cast<ATOM>(0xC000 + existing);
  }
  S().classes.push_back(std::move(c));
  return static_cast<ATOM>(0xC000 + S().classes.size() - 1);
}

bool UnregisterClass(LPCSTR className, HINSTANCE) {
  int i = FindClass(className);
  if (i < 0 || S().classes[static_cast<size_t>(i)].system) return false;
  for (HWND h : AllWindows())
    if (Find(h)->classIndex == i) return false;  // still in use
  // Keep the slot (indices are referenced); make it unusable by name.
  S().classes[static_cast<size_t>(i)].name.clear();
  return true;
}

bool GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASSA* out) {
  int i = FindClass(className);
  if (i < 0) return false;
  const WindowClass& c = S().classes[static_cast<size_t>(i)];
  if (out) {
    out->style = c.style;
    out->lpfnWndProc = c.proc;
    out->cbWndExtra = c.wndExtra;
    out->hInstance = c.instance;
    out->hIcon = c.icon;
    out->hCursor = c.cursor;
    out->hbrBackground = c.background;
    out->lpszClassName = c.name.c_str();
  }
  return true;
}

HCURSOR GetClassCursor(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? ClassOf(w).cursor : nullptr;
}

// ---- Windows ----

namespace {

size_t AllocateSlot() {
  auto& ws = S().windows;
  for (size_t i = 0; i < ws.size(); ++i)
    if (!ws[i].used) return i;
  if (ws.size() >= kIndexMask) return SIZE_MAX;
  ws.emplace_back();
  return ws.size() - 1;
}

void SendSizeMove(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  RECT c = ClientRectOf(w);
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
  w = Find(hwnd);
  if (!w) return;
  RECT in = InsetsOf(w);
  SendMessage(hwnd, WM_MOVE, 0,
              MAKELPARAM(static_cast<WORD>(w->rect.left + in.left), static_cast<WORD>(w->rect.top + in.top)));
}

void Notify(HWND hwnd) {
  if (S().backend) S().backend->WindowChanged(hwnd);
}

}  // namespace

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param) {
  int ci = FindClass(className);
  if (ci < 0) {
    Log("CreateWindowEx: no window class '%s'", className ? className : "(null)");
    return nullptr;
  }
  bool child = (style & WS_CHILD) && !(style & WS_POPUP);
  if (child && !Find(parent)) {
    Log("CreateWindowEx: child window of class '%s' without a valid parent", className);
    return nullptr;
  }
  size_t slot = AllocateSlot();
  if (slot == SIZE_MAX) {
    Log("CreateWindowEx: too many windows");
    return nullptr;
  }
  State& s = S();
  Window& w = s.windows[slot];
  uint16_t gen = static_cast<uint16_t>(w.generation + 1);
  if (gen == 0) gen = 1;
  w = Window();
  w.generation = gen;
  w.used = true;
  w.classIndex = ci;
  const WindowClass& cls = s.classes[static_cast<size_t>(ci)];
  w.proc = cls.proc;
  w.style = style & ~WS_VISIBLE;
  w.exStyle = exStyle;
  w.instance = instance;
  w.extra.assign(static_cast<size_t>(std::max(0, cls.wndExtra) + 7) / 8 + 4, 0);
  if (x == CW_USEDEFAULT) {
    x = 32;
    y = 32;
  }
  if (width == CW_USEDEFAULT) {
    width = 800;
    height = 600;
  }
  w.rect.left = x;
  w.rect.top = y;
  w.rect.right = x + std::max(0, width);
  w.rect.bottom = y + std::max(0, height);
  HWND hwnd = MakeHandle(slot, gen);
  if (child) {
    w.parent = parent;
    w.id = static_cast<int>(reinterpret_cast<intptr_t>(menuOrId));
    Find(parent)->children.push_back(hwnd);
  } else {
    w.owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    w.menu = menuOrId;
  }
  if (s.backend) s.backend->WindowCreated(hwnd);

  CREATESTRUCTA cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menuOrId;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!Find(hwnd)) return nullptr;
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (!Find(hwnd)) return nullptr;
  SendSizeMove(hwnd);
  if (!Find(hwnd)) return nullptr;
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  return Find(hwnd) ? hwnd : nullptr;
}

bool DestroyWindow(HWND hwnd) {
  Window* w = Get(hwnd);
  if (!w || w->destroying) return false;
  State& s = S();
  w->destroying = true;
  // Owned windows go first, as on the real system.
  if (!w->parent)
    for (HWND h : AllWindows()) {
      Window* o = Find(h);
      if (o && !o->parent && o->owner == hwnd && !o->destroying) DestroyWindow(h);
    }
  w = Find(hwnd);
  if (!w) return true;
  if (w->style & WS_VISIBLE) {
    w->style &= ~WS_VISIBLE;
    Notify(hwnd);
  }
  if (s.capture && (s.capture == hwnd || IsChild(hwnd, s.capture))) ReleaseCapture();
  if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) {
    HWND old = s.focus;
    s.focus = nullptr;
    if (Find(old)) SendMessage(old, WM_KILLFOCUS, 0, 0);
  }
  bool wasActive = (s.active == hwnd);
  // WM_DESTROY reaches the parent before its children, WM_NCDESTROY the
  // children before the parent.
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  w = Find(hwnd);
  if (w) {
    std::vector<HWND> kids = w->children;
    for (HWND k : kids) DestroyWindow(k);
  }
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  w = Find(hwnd);
  if (!w) return true;
  HWND owner = w->owner;
  if (w->parent) {
    Window* p = Find(w->parent);
    if (p) p->children.erase(std::remove(p->children.begin(), p->children.end(), hwnd), p->children.end());
  }
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 s.timers.end());
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
                s.queue.end());
  if (s.backend) s.backend->WindowDestroyed(hwnd);
  DestroyWindowCanvas(hwnd);
  if (w->menu && !w->parent) DestroyMenu(w->menu);
  uint16_t gen = w->generation;
  *w = Window();
  w->generation = gen;
  if (wasActive) {
    s.active = nullptr;
    if (owner && IsWindowVisible(owner) && IsWindowEnabled(owner)) SetActiveWindow(owner);
  }
  return true;
}

bool IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

bool IsChild(HWND parent, HWND hwnd) {
  Window* w = Find(hwnd);
  while (w && w->parent) {
    if (w->parent == parent) return true;
    w = Find(w->parent);
  }
  return false;
}

HWND GetParent(HWND hwnd) {
  Window* w = Get(hwnd);
  if (!w) return nullptr;
  return w->parent ? w->parent : w->owner;
}

HWND SetParent(HWND hwnd, HWND newParent) {
  Window* w = Get(hwnd);
  if (!w) return nullptr;
  HWND old = w->parent;
  if (old) {
    Window* p = Find(old);
    if (p) p->children.erase(std::remove(p->children.begin(), p->children.end(), hwnd), p->children.end());
  }
  if (newParent && Find(newParent)) {
    w = Find(hwnd);
    w->parent = newParent;
    w->style = (w->style | WS_CHILD) & ~WS_POPUP;
    Find(newParent)->children.push_back(hwnd);
  } else {
    w->parent = nullptr;
    w->style &= ~WS_CHILD;
  }
  Notify(hwnd);
  return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = Get(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  std::vector<HWND> siblings;
  if (w->parent)
    siblings = Find(w->parent)->children;
  else
    siblings = TopLevelWindows();
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  switch (cmd) {
    case GW_HWNDFIRST: return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST: return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT: return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == siblings.end() || it == siblings.begin()) ? nullptr : *(it - 1);
    default: return nullptr;
  }
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (flags == GA_PARENT) return w->parent;
  HWND h = hwnd;
  while (w->parent) {
    h = w->parent;
    w = Find(h);
  }
  if (flags == GA_ROOTOWNER)
    while (w->owner) {
      h = w->owner;
      w = Find(h);
    }
  return h;
}

HWND GetDesktopWindow() { return nullptr; }

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  for (HWND h : TopLevelWindows()) {
    Window* w = Find(h);
    if (className && !EqualsNoCase(ClassOf(w).name, className)) continue;
    if (windowName && w->text != windowName) continue;
    return h;
  }
  return nullptr;
}

bool EnumWindows(WNDENUMPROC fn, LPARAM param) {
  for (HWND h : TopLevelWindows())
    if (Find(h) && !fn(h, param)) return false;
  return true;
}

bool EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM param) {
  Window* p = Get(parent);
  if (!p) return false;
  std::vector<HWND> kids = p->children;
  for (HWND k : kids) {
    if (!Find(k)) continue;
    if (!fn(k, param)) return false;
    if (!EnumChildWindows(k, fn, param)) return false;
  }
  return true;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default:
      if (index >= 0 && index % 8 == 0 && static_cast<size_t>(index / 8) < w->extra.size())
        return w->extra[static_cast<size_t>(index / 8)];
      Log("GetWindowLongPtr: index %d out of range", index);
      return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Get(hwnd);
  if (!w) return 0;
  LONG_PTR old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_HWNDPARENT:
      if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
      break;
    case GWLP_ID: w->id = static_cast<int>(value); break;
    case GWL_STYLE: {
      DWORD visible = w->style & WS_VISIBLE;
      w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | visible;
      Notify(hwnd);
      break;
    }
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    default:
      if (index >= 0 && index % 8 == 0 && static_cast<size_t>(index / 8) < w->extra.size())
        w->extra[static_cast<size_t>(index / 8)] = value;
      else
        Log("SetWindowLongPtr: index %d out of range", index);
  }
  return old;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = Get(hwnd);
  return w && w->parent ? w->id : 0;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
  std::string n = GetClassNameString(hwnd);
  CopyOut(n, buffer, size);
  return size > 0 ? static_cast<int>(std::min(n.size(), static_cast<size_t>(size - 1))) : 0;
}

std::string GetClassNameString(HWND hwnd) {
  Window* w = Get(hwnd);
  return w ? ClassOf(w).name : std::string();
}

bool SetWindowText(HWND hwnd, LPCSTR text) {
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

std::string GetWindowTextString(HWND hwnd) {
  int n = GetWindowTextLength(hwnd);
  if (n <= 0) return std::string();
  std::string s(static_cast<size_t>(n) + 1, '\0');
  int got = GetWindowText(hwnd, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(0, got)));
  return s;
}

bool ShowWindow(HWND hwnd, int cmd) {
  Window* w = Get(hwnd);
  if (!w) return false;
  State& s = S();
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  if (cmd == SW_HIDE) {
    if (!wasVisible) return false;
    SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
    w = Find(hwnd);
    if (!w) return true;
    w->style &= ~WS_VISIBLE;
    if (w->parent) InvalidateRect(w->parent, nullptr, true);
    if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) SetFocus(w->parent);
    if (s.active == hwnd) {
      HWND owner = w->owner;
      s.active = nullptr;
      SendMessage(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
      if (owner && IsWindowVisible(owner) && IsWindowEnabled(owner)) SetActiveWindow(owner);
    }
    Notify(hwnd);
    return true;
  }
  if (!wasVisible) {
    SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
    w = Find(hwnd);
    if (!w) return false;
    w->style |= WS_VISIBLE;
    InvalidateRect(hwnd, nullptr, true);
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    Notify(hwnd);
  }
  w = Find(hwnd);
  if (w && !w->parent && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE &&
      !(w->style & WS_DISABLED))
    SetActiveWindow(hwnd);
  return wasVisible;
}

bool IsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  while (w) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->parent) return true;
    w = Find(w->parent);
  }
  return false;
}

bool EnableWindow(HWND hwnd, bool enable) {
  Window* w = Get(hwnd);
  if (!w) return false;
  bool wasDisabled = (w->style & WS_DISABLED) != 0;
  if (wasDisabled == !enable) return wasDisabled;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  if (!enable) {
    State& s = S();
    if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) SetFocus(nullptr);
    if (s.capture == hwnd) ReleaseCapture();
  }
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  InvalidateRect(hwnd, nullptr, true);
  Notify(hwnd);
  return wasDisabled;
}

bool IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

// ---- Geometry ----

bool GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = Get(hwnd);
  if (!w || !rect) return false;
  *rect = w->rect;
  if (w->parent) {
    POINT o = ClientOrigin(w->parent);
    OffsetRect(rect, o.x, o.y);
  }
  return true;
}

bool GetClientRect(HWND hwnd, RECT* rect) {
  Window* w = Get(hwnd);
  if (!w || !rect) return false;
  *rect = ClientRectOf(w);
  return true;
}

bool ClientToScreen(HWND hwnd, POINT* point) {
  if (!Get(hwnd) || !point) return false;
  POINT o = ClientOrigin(hwnd);
  point->x += o.x;
  point->y += o.y;
  return true;
}

bool ScreenToClient(HWND hwnd, POINT* point) {
  if (!Get(hwnd) || !point) return false;
  POINT o = ClientOrigin(hwnd);
  point->x -= o.x;
  point->y -= o.y;
  return true;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  POINT a = from ? ClientOrigin(from) : POINT{};
  POINT b = to ? ClientOrigin(to) : POINT{};
  int dx = a.x - b.x;
  int dy = a.y - b.y;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  Window* w = Get(hwnd);
  if (!w) return false;
  RECT old = w->rect;
  RECT r = old;
  if (!(flags & SWP_NOMOVE)) {
    r.right = x + (old.right - old.left);
    r.bottom = y + (old.bottom - old.top);
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(0, width);
    r.bottom = r.top + std::max(0, height);
  }
  if (!(flags & SWP_NOZORDER) && w->parent) {
    Window* p = Find(w->parent);
    auto& kids = p->children;
    if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_BOTTOM ||
        Find(insertAfter)) {
      kids.erase(std::remove(kids.begin(), kids.end(), hwnd), kids.end());
      if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST)
        kids.insert(kids.begin(), hwnd);
      else if (insertAfter == HWND_BOTTOM)
        kids.push_back(hwnd);
      else {
        auto it = std::find(kids.begin(), kids.end(), insertAfter);
        kids.insert(it == kids.end() ? it : it + 1, hwnd);
      }
    }
  }
  if (!(flags & SWP_NOZORDER) && !w->parent) {
    if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
  }
  w->rect = r;
  bool moved = (r.left != old.left || r.top != old.top);
  bool sized = (r.right - r.left != old.right - old.left) || (r.bottom - r.top != old.bottom - old.top);
  WINDOWPOS wp;
  wp.hwnd = hwnd;
  wp.hwndInsertAfter = insertAfter;
  wp.x = r.left;
  wp.y = r.top;
  wp.cx = r.right - r.left;
  wp.cy = r.bottom - r.top;
  wp.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
  if (moved || sized) {
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if (!(flags & SWP_NOREDRAW)) {
      InvalidateRect(hwnd, nullptr, true);
      Window* ww = Find(hwnd);
      if (ww && ww->parent) InvalidateRect(ww->parent, nullptr, true);
    }
  }
  if (!Find(hwnd)) return true;
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (!(flags & SWP_NOACTIVATE) && !(flags & SWP_SHOWWINDOW) && Find(hwnd) && !Find(hwnd)->parent &&
      IsWindowVisible(hwnd) && !(flags & SWP_NOZORDER))
    SetActiveWindow(hwnd);
  Notify(hwnd);
  return true;
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

bool AdjustWindowRectEx(RECT* rect, DWORD style, bool hasMenu, DWORD exStyle) {
  if (!rect) return false;
  RECT in = NonClientInsets(style, exStyle, hasMenu);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return true;
}

bool CenterWindow(HWND hwnd, HWND reference) {
  Window* w = Get(hwnd);
  if (!w) return false;
  RECT area;
  if (reference && Find(reference))
    GetWindowRect(reference, &area);
  else
    SetRect(&area, 0, 0, S().screen.cx, S().screen.cy);
  int width = w->rect.right - w->rect.left;
  int height = w->rect.bottom - w->rect.top;
  POINT p;
  p.x = area.left + ((area.right - area.left) - width) / 2;
  p.y = area.top + ((area.bottom - area.top) - height) / 2;
  if (w->parent) ScreenToClient(w->parent, &p);
  return SetWindowPos(hwnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

HWND DeepestChildAt(HWND parent, POINT screen) {
  Window* p = Find(parent);
  if (!p) return parent;
  for (HWND k : p->children) {
    Window* c = Find(k);
    if (!c || !(c->style & WS_VISIBLE)) continue;
    RECT r;
    GetWindowRect(k, &r);
    if (PtInRect(&r, screen)) return DeepestChildAt(k, screen);
  }
  return parent;
}

}  // namespace

HWND WindowFromPoint(POINT screenPoint) {
  for (HWND h : TopLevelWindows()) {
    Window* w = Find(h);
    if (!(w->style & WS_VISIBLE)) continue;
    RECT r = w->rect;
    if (PtInRect(&r, screenPoint)) return DeepestChildAt(h, screenPoint);
  }
  return nullptr;
}

HWND ChildWindowFromPoint(HWND parent, POINT clientPoint) {
  Window* p = Get(parent);
  if (!p) return nullptr;
  RECT c = ClientRectOf(p);
  if (!PtInRect(&c, clientPoint)) return nullptr;
  for (HWND k : p->children) {
    Window* w = Find(k);
    if (w && PtInRect(&w->rect, clientPoint)) return k;
  }
  return parent;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN: return S().screen.cx;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN: return S().screen.cy;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CYMENU: return kMenuHeight;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
  }
}

void SetScreenSize(int width, int height) {
  S().screen.cx = width;
  S().screen.cy = height;
}

// ---- Focus, capture, activation ----

HWND SetFocus(HWND hwnd) {
  State& s = S();
  HWND old = s.focus;
  if (hwnd && !Get(hwnd)) return nullptr;
  if (hwnd == old) return old;
  if (hwnd) {
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (root != s.active) {
      SetActiveWindow(root);
      if (!Find(hwnd)) return old;
      // Activation may already have moved the focus.
      if (s.focus == hwnd) return old;
      old = s.focus;
    }
  }
  s.focus = hwnd;
  if (old && Find(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && Find(hwnd) && s.focus == hwnd) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  if (hwnd) Notify(hwnd);
  return old;
}

HWND GetFocus() {
  State& s = S();
  if (s.focus && !Find(s.focus)) s.focus = nullptr;
  return s.focus;
}

HWND SetCapture(HWND hwnd) {
  State& s = S();
  HWND old = s.capture;
  if (hwnd && !Get(hwnd)) return old;
  s.capture = hwnd;
  if (old && old != hwnd && Find(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

HWND GetCapture() {
  State& s = S();
  if (s.capture && !Find(s.capture)) s.capture = nullptr;
  return s.capture;
}

bool ReleaseCapture() {
  State& s = S();
  HWND old = s.capture;
  s.capture = nullptr;
  if (old && Find(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND SetActiveWindow(HWND hwnd) {
  State& s = S();
  HWND old = s.active;
  if (old && !Find(old)) old = s.active = nullptr;
  if (hwnd) {
    if (!Get(hwnd)) return nullptr;
    hwnd = GetAncestor(hwnd, GA_ROOT);
  }
  if (hwnd == old) return old;
  s.active = hwnd;
  if (old) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    if (Find(old)) SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  }
  if (hwnd && Find(hwnd) && s.active == hwnd) {
    SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
    if (Find(hwnd)) SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
  }
  if (hwnd) Notify(hwnd);
  return old;
}

HWND GetActiveWindow() {
  State& s = S();
  if (s.active && !Find(s.active)) s.active = nullptr;
  return s.active;
}

bool SetForegroundWindow(HWND hwnd) {
  if (!Get(hwnd)) return false;
  SetActiveWindow(hwnd);
  return true;
}

bool BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// ---- Messages ----

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Get(hwnd);
  if (!w || !w->proc) return 0;
  return w->proc(hwnd, msg, wParam, lParam);
}

namespace {
// System messages whose parameters point at the sender's memory: posted, they
// would be handled after the sender freed it, so they can only be sent.
bool SendOnly(UINT msg) {
  static constexpr UINT kSendOnly[] = {WM_CREATE,         WM_NCCREATE,         WM_SETTEXT,    WM_GETTEXT,
                                       WM_GETMINMAXINFO,  WM_DRAWITEM,         WM_NOTIFY,     WM_STYLECHANGED,
                                       WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, EM_REPLACESEL, EM_GETLINE,
                                       LB_GETTEXT,        CB_GETLBTEXT};
  return std::find(std::begin(kSendOnly), std::end(kSendOnly), msg) != std::end(kSendOnly);
}
}  // namespace

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd && !Get(hwnd)) return false;
  if (SendOnly(msg)) {
    Log("PostMessage: message 0x%04X carries pointers and can only be sent", msg);
    return false;
  }
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = TimeGetTime();
  POINT p;
  GetCursorPos(&p);
  m.pt = p;
  S().queue.push_back(m);
  return true;
}

void PostQuitMessage(int exitCode) {
  S().quitPosted = true;
  S().quitCode = exitCode;
}

namespace {

bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

bool MatchesWindow(HWND msgHwnd, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return msgHwnd == nullptr;
  return msgHwnd == filter || IsChild(filter, msgHwnd);
}

void TrackKeys(const MSG& m) {
  auto set = [](int vk, bool down) { SetKeyDown(vk, down); };
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: set(static_cast<int>(m.wParam), true); break;
    case WM_KEYUP:
    case WM_SYSKEYUP: set(static_cast<int>(m.wParam), false); break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: set(VK_LBUTTON, true); break;
    case WM_LBUTTONUP: set(VK_LBUTTON, false); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: set(VK_RBUTTON, true); break;
    case WM_RBUTTONUP: set(VK_RBUTTON, false); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: set(VK_MBUTTON, true); break;
    case WM_MBUTTONUP: set(VK_MBUTTON, false); break;
    default: break;
  }
}

HWND FindWindowToPaint(HWND filter) {
  for (HWND h : AllWindows()) {
    Window* w = Find(h);
    if (w->needsPaint && IsWindowVisible(h) && MatchesWindow(h, filter)) return h;
  }
  return nullptr;
}

}  // namespace

bool PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  State& s = S();
  if (s.backend) s.backend->Pump();
  bool remove = (removeFlags & PM_REMOVE) != 0;
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (!MatchesWindow(it->hwnd, hwnd) || !InRange(it->message, filterMin, filterMax)) continue;
    MSG m = *it;
    if (remove) {
      s.queue.erase(it);
      TrackKeys(m);
    }
    s.messageTime = m.time;
    s.messagePos = m.pt;
    if (msg) *msg = m;
    return true;
  }
  if (s.quitPosted && InRange(WM_QUIT, filterMin, filterMax)) {
    MSG m;
    m.message = WM_QUIT;
    m.wParam = static_cast<WPARAM>(s.quitCode);
    m.time = TimeGetTime();
    if (remove) s.quitPosted = false;
    if (msg) *msg = m;
    return true;
  }
  if (InRange(WM_PAINT, filterMin, filterMax)) {
    HWND p = FindWindowToPaint(hwnd);
    if (p) {
      MSG m;
      m.hwnd = p;
      m.message = WM_PAINT;
      m.time = TimeGetTime();
      if (msg) *msg = m;
      return true;
    }
  }
  if (InRange(WM_TIMER, filterMin, filterMax)) {
    uint32_t now = TimeGetTime();
    for (Timer& t : s.timers) {
      if (static_cast<int32_t>(now - t.due) < 0 || !MatchesWindow(t.hwnd, hwnd)) continue;
      MSG m;
      m.hwnd = t.hwnd;
      m.message = WM_TIMER;
      m.wParam = t.id;
      m.lParam = reinterpret_cast<LPARAM>(t.proc);
      m.time = now;
      if (remove) t.due = now + std::max<UINT>(1, t.elapse);
      if (msg) *msg = m;
      return true;
    }
  }
  return false;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  MSG m;
  while (!PeekMessage(&m, hwnd, filterMin, filterMax, PM_REMOVE)) WaitMessage();
  if (msg) *msg = m;
  return m.message != WM_QUIT;
}

bool WaitMessage() {
  State& s = S();
  if (!s.backend) {
    if (s.queue.empty() && !s.quitPosted) {
      Log("WaitMessage without a window backend: nothing can arrive, quitting the loop");
      PostQuitMessage(0);
    }
    return true;
  }
  if (!s.queue.empty() || s.quitPosted || FindWindowToPaint(nullptr)) return true;
  uint32_t timeout = MsUntilNextTimer();
  if (timeout == 0) return true;
  if (!s.backend->Wait(timeout)) {
    if (s.queue.empty() && !s.quitPosted) {
      Log("the message queue is empty and no input can arrive: ending the message loop");
      PostQuitMessage(0);
    }
  }
  return true;
}

bool TranslateMessage(const MSG* msg) {
  if (!msg) return false;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return false;
  int vk = static_cast<int>(msg->wParam);
  bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  bool alt = msg->message == WM_SYSKEYDOWN;
  bool controlKey = vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE || ctrl;
  if (S().backend && S().backend->ProvidesCharMessages() && !controlKey) return false;
  int ch = VirtualKeyToChar(vk, (GetKeyState(VK_SHIFT) & 0x8000) != 0, ctrl,
                            (GetKeyState(VK_CAPITAL) & 0x0001) != 0);
  if (ch <= 0) return false;
  PostMessage(msg->hwnd, alt ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(ch), msg->lParam);
  return true;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Anyone may post a WM_TIMER: its value is called only when it is the
    // procedure of that live timer, never as whatever address it holds.
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    const auto& timers = S().timers;
    bool live = std::any_of(timers.begin(), timers.end(), [&](const Timer& t) {
      return t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc;
    });
    if (!live) {
      Log("DispatchMessage: a WM_TIMER names no live timer procedure; not called");
      return 0;
    }
    proc(msg->hwnd, WM_TIMER, msg->wParam, TimeGetTime());
    return 0;
  }
  if (!msg->hwnd) return 0;
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

DWORD GetMessageTime() { return S().messageTime; }
DWORD GetMessagePos() {
  POINT p = S().messagePos;
  return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

size_t PendingMessageCount() { return S().queue.size(); }

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = ParamText(lParam);
      ++w->textVersion;
      Notify(hwnd);
      return TRUE;
    case WM_GETTEXT: {
      if (wParam == 0) return 0;
      CopyOut(w->text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
      return static_cast<LRESULT>(std::min(w->text.size(), static_cast<size_t>(wParam - 1)));
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH b = ClassOf(w).background;
      if (!b) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, b);
      return 1;
    }
    case WM_NCHITTEST: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT wr;
      GetWindowRect(hwnd, &wr);
      if (!PtInRect(&wr, p)) return HTNOWHERE;
      ScreenToClient(hwnd, &p);
      RECT c = ClientRectOf(w);
      if (PtInRect(&c, p)) return HTCLIENT;
      RECT in = InsetsOf(w);
      if (p.y < 0 && p.y >= -static_cast<int>(in.top) + (w->menu && !w->parent ? 0 : 0)) {
        if (w->menu && !w->parent && p.y >= -kMenuHeight) return HTMENU;
        return HTCAPTION;
      }
      return HTBORDER;
    }
    case WM_SETCURSOR: {
      if (w->parent && SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if (LOWORD(static_cast<uintptr_t>(lParam)) == HTCLIENT) {
        HCURSOR c = ClassOf(Find(hwnd)).cursor;
        if (c) {
          SetCursor(c);
          return TRUE;
        }
        return FALSE;
      }
      SetCursor(LoadCursor(nullptr, IDC_ARROW));
      return TRUE;
    }
    case WM_MOUSEWHEEL:
      if (w->parent) return SendMessage(w->parent, msg, wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == static_cast<WPARAM>(VK_F4)) {
        HWND root = GetAncestor(hwnd, GA_ROOT);
        SendMessage(root, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      if (wp && !(wp->flags & SWP_NOSIZE)) {
        RECT c = ClientRectOf(w);
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
      }
      w = Find(hwnd);
      if (w && wp && !(wp->flags & SWP_NOMOVE)) {
        RECT in = InsetsOf(w);
        SendMessage(hwnd, WM_MOVE, 0,
                    MAKELPARAM(static_cast<WORD>(w->rect.left + in.left), static_cast<WORD>(w->rect.top + in.top)));
      }
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) {
        HWND f = GetFocus();
        if (!f || !IsChild(hwnd, f)) SetFocus(hwnd);
      }
      return 0;
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, true);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_SETREDRAW: w->redraw = wParam != 0; return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(GetSysColorBrush(msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX
                                                             ? COLOR_WINDOW
                                                             : COLOR_BTNFACE));
    case WM_NCACTIVATE: return TRUE;
    case WM_MOUSEACTIVATE: return 1;  // MA_ACTIVATE
    default: return 0;
  }
}

// ---- Timers ----

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  State& s = S();
  if (hwnd && !Get(hwnd)) return 0;
  if (!hwnd) id = s.nextTimerId++;
  elapseMs = std::max<UINT>(elapseMs, 1);
  uint32_t due = TimeGetTime() + elapseMs;
  for (Timer& t : s.timers)
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapseMs;
      t.proc = proc;
      t.due = due;
      return hwnd ? 1 : id;
    }
  Timer t;
  t.hwnd = hwnd;
  t.id = id;
  t.elapse = elapseMs;
  t.proc = proc;
  t.due = due;
  s.timers.push_back(t);
  return hwnd ? (id ? id : 1) : id;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
  auto& timers = S().timers;
  auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == timers.end()) return false;
  timers.erase(it);
  // A WM_TIMER already in the queue would not be; timers are never queued.
  return true;
}

// ---- Painting ----

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) {
  if (!hwnd) {
    for (HWND h : TopLevelWindows()) RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | (erase ? RDW_ERASE : 0));
    return true;
  }
  Window* w = Get(hwnd);
  if (!w) return false;
  RECT c = ClientRectOf(w);
  RECT r = rect ? *rect : c;
  RECT clipped;
  if (!IntersectRect(&clipped, &r, &c)) return true;
  if (w->needsPaint)
    UnionRect(&w->invalid, &w->invalid, &clipped);
  else
    w->invalid = clipped;
  w->needsPaint = true;
  if (erase) w->needsErase = true;
  return true;
}

bool ValidateRect(HWND hwnd, const RECT*) {
  Window* w = Get(hwnd);
  if (!w) return false;
  w->needsPaint = false;
  w->needsErase = false;
  SetRectEmpty(&w->invalid);
  return true;
}

bool UpdateWindow(HWND hwnd) {
  Window* w = Get(hwnd);
  if (!w) return false;
  if (w->needsPaint && IsWindowVisible(hwnd)) SendMessage(hwnd, WM_PAINT, 0, 0);
  return true;
}

bool RedrawWindow(HWND hwnd, const RECT* rect, void*, UINT flags) {
  if (!hwnd) {
    for (HWND h : TopLevelWindows()) RedrawWindow(h, rect, nullptr, flags);
    return true;
  }
  Window* w = Get(hwnd);
  if (!w) return false;
  if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
  if (flags & RDW_ALLCHILDREN) {
    std::vector<HWND> kids = Find(hwnd)->children;
    for (HWND k : kids) RedrawWindow(k, nullptr, nullptr, flags & ~RDW_UPDATENOW);
  }
  if (flags & RDW_UPDATENOW) {
    UpdateWindow(hwnd);
    if (flags & RDW_ALLCHILDREN)
      if (Window* ww = Find(hwnd)) {
        std::vector<HWND> kids = ww->children;
        for (HWND k : kids) UpdateWindow(k);
      }
  }
  Notify(hwnd);
  return true;
}

bool GetUpdateRect(HWND hwnd, RECT* rect, bool) {
  Window* w = Get(hwnd);
  if (!w) return false;
  if (rect) *rect = w->needsPaint ? w->invalid : RECT{};
  return w->needsPaint;
}

// ---- Scroll bars ----

namespace {

ScrollState* WindowScroll(HWND hwnd, int bar) {
  Window* w = Get(hwnd);
  if (!w) return nullptr;
  if (bar == SB_HORZ) return &w->hscroll;
  if (bar == SB_VERT) return &w->vscroll;
  return nullptr;
}

}  // namespace

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, bool redraw) {
  if (!info) return 0;
  if (bar == SB_CTL) {
    SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info));
    return static_cast<int>(SendMessage(hwnd, SBM_GETPOS, 0, 0));
  }
  ScrollState* s = WindowScroll(hwnd, bar);
  if (!s) return 0;
  if (info->fMask & SIF_RANGE) {
    s->min = info->nMin;
    s->max = info->nMax;
  }
  if (info->fMask & SIF_PAGE) s->page = info->nPage;
  if (info->fMask & SIF_POS) s->pos = info->nPos;
  int limit = s->max - std::max(0, static_cast<int>(s->page) - 1);
  s->pos = std::clamp(s->pos, s->min, std::max(s->min, limit));
  Notify(hwnd);
  return s->pos;
}

bool GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  if (!info) return false;
  if (bar == SB_CTL) return SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) != 0;
  ScrollState* s = WindowScroll(hwnd, bar);
  if (!s) return false;
  if (info->fMask & SIF_RANGE) {
    info->nMin = s->min;
    info->nMax = s->max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s->page;
  if (info->fMask & SIF_POS) info->nPos = s->pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->trackPos;
  return true;
}

int SetScrollPos(HWND hwnd, int bar, int pos, bool redraw) {
  if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
  ScrollState* s = WindowScroll(hwnd, bar);
  if (!s) return 0;
  int old = s->pos;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  if (bar == SB_CTL) return static_cast<int>(SendMessage(hwnd, SBM_GETPOS, 0, 0));
  ScrollState* s = WindowScroll(hwnd, bar);
  return s ? s->pos : 0;
}

bool SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, bool redraw) {
  if (bar == SB_CTL)
    return SendMessage(hwnd, redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos) != 0 ||
           true;
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return true;
}

bool GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  if (!GetScrollInfo(hwnd, bar, &si)) return false;
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
  return true;
}

// ---- Keyboard state ----

int16_t GetKeyState(int vk) {
  uint8_t k = S().keys[vk & 0xFF];
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
    int l = vk == VK_SHIFT ? VK_LSHIFT : vk == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
    k |= S().keys[l] & 0x80;
    k |= S().keys[l + 1] & 0x80;
  }
  return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

int16_t GetAsyncKeyState(int vk) { return static_cast<int16_t>(GetKeyState(vk) & 0x8000); }

void SetKeyDown(int vk, bool down) {
  uint8_t& k = S().keys[vk & 0xFF];
  if (down) {
    if (!(k & 0x80)) k ^= 0x01;
    k |= 0x80;
  } else {
    k &= static_cast<uint8_t>(~0x80);
  }
}

// ---- Rectangles ----

bool SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return false;
  r->left = left;
  r->top = top;
  r->right = right;
  r->bottom = bottom;
  return true;
}
bool SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }
bool IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
bool PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
bool OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return false;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return true;
}
bool InflateRect(RECT* r, int dx, int dy) {
  if (!r) return false;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return true;
}
bool IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  RECT r;
  r.left = std::max(a->left, b->left);
  r.top = std::max(a->top, b->top);
  r.right = std::min(a->right, b->right);
  r.bottom = std::min(a->bottom, b->bottom);
  if (IsRectEmpty(&r)) {
    SetRectEmpty(out);
    return false;
  }
  *out = r;
  return true;
}
bool UnionRect(RECT* out, const RECT* a, const RECT* b) {
  if (IsRectEmpty(a)) {
    *out = *b;
    return !IsRectEmpty(b);
  }
  if (IsRectEmpty(b)) {
    *out = *a;
    return true;
  }
  RECT r;
  r.left = std::min(a->left, b->left);
  r.top = std::min(a->top, b->top);
  r.right = std::max(a->right, b->right);
  r.bottom = std::max(a->bottom, b->bottom);
  *out = r;
  return true;
}
bool EqualRect(const RECT* a, const RECT* b) {
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  int64_t p = static_cast<int64_t>(number) * numerator;
  int64_t d = denominator;
  if (d < 0) {
    p = -p;
    d = -d;
  }
  // Rounded to the nearest, halves away from zero, as the system does.
  int64_t q = p >= 0 ? (p + d / 2) / d : (p - d / 2) / d;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}

}  // namespace plat
