/*
 * Implements a Win32-style window manager over a table of window slots and a table of classes,
 * both kept with the focus, capture, z-order, timers and message queue in one State object. A
 * handle packs a slot number and a generation, and calls resolve it anew, so a handle to a
 * destroyed window fails instead of reaching the slot's next user. Changes take effect in State
 * first or around synchronous messages to window procedures, and are then reported to the chosen
 * backend through Notify. Since a procedure may destroy or create windows while it handles a
 * message, code that goes on after SendMessage must look the window up again. StartWindowSystem
 * has to install a backend before any of this reaches a display, and StopWindowSystem takes the
 * windows down before the backend.
 */
#include "platform/win/window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/hooks.h"
#include "platform/win/backend.h"
#include "platform/win/controls_impl.h"
#include "platform/win/cursor.h"
#include "platform/win/gdi.h"
#include "platform/win/keyboard.h"
#include "platform/win/menu.h"
#include "platform/win/window_impl.h"
#include "platform/win/window_state.h"
#include "platform/win/winlog.h"

namespace plat {

namespace win {

State& S() {
  static State* s = new State();  // lives to the end of the process; windows may outlive main's locals
  return *s;
}

namespace {

// A handle's low 16 bits hold the slot number plus one, the next 16 the slot's generation.
constexpr uint32_t kIndexBits = 16;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

// Adding one to the index keeps the handle of slot 0 from having a zero slot part. Slot 2 in
// generation 3 gives 0x00030003.
HWND MakeHandle(size_t index, uint16_t generation) {
  uint32_t v = (static_cast<uint32_t>(generation) << kIndexBits) | static_cast<uint32_t>(index + 1);
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(v));
}

// Turns a handle into its slot, or null when it is null, out of range or from an earlier
// generation. The pointer leads into the slot array, which can move when AllocateSlot adds a slot,
// so do not keep it across anything that may create a window.
Window* Resolve(HWND hwnd, bool log) {
  if (!hwnd) return nullptr;
  uintptr_t raw = reinterpret_cast<uintptr_t>(hwnd);
  uint32_t v = static_cast<uint32_t>(raw);
  size_t index = (v & kIndexMask);
  auto& ws = S().windows;
  // The raw value is compared too, because cutting it to 32 bits could make a wider value look
  // like a good handle.
  if (raw > 0xFFFFFFFFu || index == 0 || index > ws.size()) {
    if (log) Log("invalid window handle 0x%llX", static_cast<unsigned long long>(raw));
    return nullptr;
  }
  Window& w = ws[index - 1];
  // After slot 0 is used again its generation is 2, so the old 0x00010001 no longer matches the
  // new 0x00020001.
  if (!w.used || w.generation != static_cast<uint16_t>(v >> kIndexBits)) {
    if (log) Log("stale window handle 0x%llX", static_cast<unsigned long long>(raw));
    return nullptr;
  }
  return &w;
}

bool IsTopLevel(const Window* w) { return !w->parent; }

}  // namespace

// Get is for handles a caller passed in and logs a bad one; Find is for places where a dead window
// is an ordinary case and stays silent.
Window* Get(HWND hwnd) { return Resolve(hwnd, true); }
Window* Find(HWND hwnd) { return Resolve(hwnd, false); }

// The index comes from pointer arithmetic, so the pointer must be to an element of the slot array,
// not to a copy of a Window.
HWND HandleOf(const Window* w) {
  auto& ws = S().windows;
  size_t index = static_cast<size_t>(w - ws.data());
  return MakeHandle(index, w->generation);
}

// Windows refer to their class by index, which is why class slots are never removed or reordered
// here.
const WindowClass& ClassOf(const Window* w) { return S().classes[static_cast<size_t>(w->classIndex)]; }

ControlKind KindOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? ClassOf(w).kind : ControlKind::None;
}

// Returns a copy of the handles in slot order, so a caller may destroy windows while going through
// it; it must then check each handle again.
std::vector<HWND> AllWindows() {
  std::vector<HWND> out;
  auto& ws = S().windows;
  for (size_t i = 0; i < ws.size(); ++i)
    if (ws[i].used) out.push_back(MakeHandle(i, ws[i].generation));
  return out;
}

// Runs from the top of the z-order to the bottom. It is a snapshot as well, and callers that run
// window procedures in between have to allow for handles that have died.
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> out;
  for (HWND h : S().zorder)
    if (Window* w = Find(h); w && IsTopLevel(w)) out.push_back(h);
  return out;
}

namespace {

// Whether `owner` owns the window, itself or through the windows between.
bool Owns(HWND owner, HWND hwnd) {
  // Follows owner links only, not parents. The bound of 64 steps ends the walk when
  // SetWindowLongPtr has made the owners a ring.
  const Window* w = Find(hwnd);
  for (int depth = 0; w && w->owner && depth < 64; ++depth) {
    if (w->owner == owner) return true;
    w = Find(w->owner);
  }
  return false;
}

// The layers of the z-order, the highest first: windows with WS_EX_TOPMOST
// and those they own, the others, and the backend's own window.
int LayerOf(HWND hwnd) {
  // The native test comes first, so the backend's own window stays in the lowest layer even with
  // WS_EX_TOPMOST set.
  const Window* w = Find(hwnd);
  if (w && w->native) return 2;
  for (int depth = 0; w && depth < 64; ++depth) {
    if (w->exStyle & WS_EX_TOPMOST) return 0;
    w = w->owner ? Find(w->owner) : nullptr;
  }
  return 1;
}

// Puts the z-order in keeping with its rules (TopLevelWindows), keeping
// the order of the windows as far as the rules let it: layer by layer, each
// window comes right under the windows it owns.
void KeepZOrderRules() {
  // Dead handles, windows that have become children and duplicates drop out here, so the rest
  // works on a clean list.
  std::vector<HWND> order;
  for (HWND h : S().zorder)
    if (Window* w = Find(h); w && IsTopLevel(w) && std::find(order.begin(), order.end(), h) == order.end())
      order.push_back(h);
  std::vector<HWND> out, placing;
  out.reserve(order.size());
  // Places the windows a window owns before the window itself, since the front of the list is the
  // top. With the order A, B, C and A owning C, placing A first puts down C and then A, which
  // gives C, A, B.
  std::function<void(HWND, int)> place = [&](HWND h, int layer) {
    // (Owners set by a program may go round in a ring.)
    if (std::find(out.begin(), out.end(), h) != out.end() ||
        std::find(placing.begin(), placing.end(), h) != placing.end())
      return;
    placing.push_back(h);
    // An owned window in another layer, such as a topmost one with an ordinary owner, is left to
    // the pass for its own layer.
    for (HWND o : order)
      if (o != h && Find(o)->owner == h && LayerOf(o) == layer) place(o, layer);
    placing.pop_back();
    out.push_back(h);
  };
  // Layer 0 is placed first and therefore ends up in front. LayerOf returns only 0, 1 or 2, so the
  // three passes reach each window.
  for (int layer = 0; layer < 3; ++layer)
    for (HWND h : order)
      if (LayerOf(h) == layer) place(h, layer);
  S().zorder = std::move(out);
}

// Raises the window to the top of its layer, with the windows it owns
// above it and the other windows of its root owner right under it.
void RaiseWindow(HWND hwnd) {
  // Splits the z-order into three groups, each keeping its own order, joins them again and lets
  // KeepZOrderRules settle the rest. If R owns P and D and the order is X, D, P, R, raising P
  // gives P, D, R, X.
  if (!Find(hwnd) || !IsTopLevel(Find(hwnd))) return;
  const HWND root = GetAncestor(hwnd, GA_ROOTOWNER);
  auto& z = S().zorder;
  std::vector<HWND> raised, group, rest;
  for (HWND h : z) {
    if (h == hwnd || Owns(hwnd, h))
      raised.push_back(h);
    else if (Find(h) && GetAncestor(h, GA_ROOTOWNER) == root)
      group.push_back(h);
    else
      rest.push_back(h);
  }
  const std::vector<HWND> before = z;
  z = raised;
  z.insert(z.end(), group.begin(), group.end());
  z.insert(z.end(), rest.begin(), rest.end());
  KeepZOrderRules();
  // The backend hears of it only if the order really changed; activating a window that is already
  // on top causes no report from here.
  if (z != before) Notify(hwnd);
}

// Places a top-level window in the z-order as SetWindowPos's insertAfter says.
void PlaceWindow(HWND hwnd, HWND insertAfter) {
  Window* w = Find(hwnd);
  if (!w) return;
  auto& z = S().zorder;
  // The style bit is changed before the window is placed, because LayerOf reads it to choose the
  // layer.
  if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
  if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
  if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
    RaiseWindow(hwnd);
    return;
  }
  const std::vector<HWND> before = z;
  // The window is taken out before the search, so the position found is right for the list without
  // it.
  z.erase(std::remove(z.begin(), z.end(), hwnd), z.end());
  // An insertAfter that is not in the list gives the end, as HWND_BOTTOM does, and the window goes
  // to the bottom of its layer.
  auto at = insertAfter == HWND_BOTTOM ? z.end() : std::find(z.begin(), z.end(), insertAfter);
  if (at != z.end()) ++at;
  z.insert(at, hwnd);
  // The requested place is only a wish: the rules may move the window again, for instance back
  // above its owner.
  KeepZOrderRules();
  if (z != before) Notify(hwnd);
}

}  // namespace

std::vector<HWND>& ModalStack() { return S().modal; }

SIZE ScreenSize() { return S().screen; }

Backend* CurrentBackend() { return S().backend.get(); }

// Works out how much a window's frame, caption and menu take from each side. The same numbers
// serve ClientRectOf and AdjustWindowRectEx, so a size adjusted for a style gives back the client
// size asked for.
RECT NonClientInsets(DWORD style, DWORD exStyle, bool hasMenu) {
  RECT r;
  int frame = 0;
  // The frame styles do not add up; the widest one present wins. Only the client edge is added on
  // top, so WS_BORDER with WS_EX_CLIENTEDGE gives 1 + 2 = 3 on each side.
  if (style & WS_THICKFRAME)
    frame = 4;
  else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    frame = 3;
  else if (style & WS_BORDER)
    frame = 1;
  if (exStyle & WS_EX_CLIENTEDGE) frame += 2;
  r.left = r.right = r.bottom = frame;
  r.top = frame;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask must match; a
  // plain border alone must not count as a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += kCaptionHeight;
  if (hasMenu) r.top += kMenuHeight;
  return r;
}

RECT InsetsOf(const Window* w) {
  // Only a top-level window can have a menu bar; CreateWindowEx stores the same argument as the
  // control id for a child.
  bool hasMenu = IsTopLevel(w) && w->menu != nullptr;
  // The backend's own window loses no space to a drawn frame or caption, whatever its style says;
  // only the menu row counts.
  if (w->native) {
    RECT r;
    r.top = hasMenu ? kMenuHeight : 0;
    return r;
  }
  return NonClientInsets(w->style, w->exStyle, hasMenu);
}

// The result starts at 0,0 and is never negative. A captionless window 100 wide and 50 high with a
// thick frame has a client area of 92 by 42, and one 5 wide has a client width of 0.
RECT ClientRectOf(const Window* w) {
  RECT in = InsetsOf(w);
  RECT r;
  r.right = std::max<LONG>(0, (w->rect.right - w->rect.left) - in.left - in.right);
  r.bottom = std::max<LONG>(0, (w->rect.bottom - w->rect.top) - in.top - in.bottom);
  return r;
}

// A child's rect is relative to its parent's client area and a top-level rect is in screen
// coordinates, so the sum up the parent chain is a screen position. A child at 10,10 without a
// frame, in a client area starting at 104,130, gives 114,140.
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

// Registering a name again only renews the procedure and kind and keeps the slot, so starting the
// window system a second time adds no duplicates and leaves class indices valid.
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

// Sends WM_COMMAND at once rather than posting it. The parent may destroy the control while
// handling it, so a caller must find the control again before touching it. The id is cut to its
// low 16 bits.
LRESULT NotifyParentCommand(HWND control, WORD code) {
  Window* w = Find(control);
  if (!w || !w->parent) return 0;
  return SendMessage(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code),
                     reinterpret_cast<LPARAM>(control));
}

// Callers with more to tell pass a larger structure that begins with an NMHDR; the three common
// fields are filled in here. Without one a local header serves, which is enough because the send
// has finished before this returns.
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

// Always ends the text with a zero when there is room for even one byte. "hello" into a buffer of
// 4 becomes "hel"; a null buffer or a size of 0 is left alone.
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

void StartIsOver() {
  if (S().backend) S().backend->StartIsOver();
}

// The backend is chosen by the argument, then by GW_WIN_BACKEND, then by whether a display is
// available. Calling it while the system runs stops the old one first, which destroys its windows.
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
  // The classes are registered before the backend starts, so they are there for any window made
  // from then on.
  RegisterControlClasses();
  RegisterDialogClass();
  // The backend is put in place before Start runs, so CurrentBackend already returns it during the
  // start; a failed start has to take it out again.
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
  // Cleared only after the windows are gone, because procedures handling WM_DESTROY may still post
  // messages, set timers or move the focus.
  s.queue.clear();
  s.typedByKeys.clear();
  s.timers.clear();
  s.quitPosted = false;
  s.focus = s.capture = s.active = nullptr;
  s.zorder.clear();
  std::memset(s.keys, 0, sizeof(s.keys));
  s.modal.clear();
  s.lastInputKeyboard = false;
  // The backend stops last of all, since DestroyWindow has been reporting each window to it.
  if (s.backend) s.backend->Stop();
  s.backend.reset();
  s.started = false;
  SetForegroundWindowHandler(nullptr);
}

std::string WindowBackendName() { return S().backend ? S().backend->Name() : std::string(); }

bool DisplayNamed() { return SdlDisplayAvailable(); }

// ---- Classes ----

namespace {

// Class names compare without regard to case. A null name gives -1, as an unknown one does.
int FindClass(LPCSTR name) {
  if (!name) return -1;
  auto& cs = S().classes;
  for (size_t i = 0; i < cs.size(); ++i)
    if (EqualsNoCase(cs[i].name, name)) return static_cast<int>(i);
  return -1;
}

}  // namespace

// A program may replace a system class but not one registered by a program. The replacement takes
// over the same slot, so windows already made keep the procedure copied into them by
// CreateWindowEx but read their cursor and name from the new entry.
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
    // The atom is 0xC000 plus the slot, so the class in slot 5 has the atom 0xC005.
    return static_cast<ATOM>(0xC000 + existing);
  }
  S().classes.push_back(std::move(c));
  return static_cast<ATOM>(0xC000 + S().classes.size() - 1);
}

// Refuses system classes and classes that any living window still uses.
bool UnregisterClass(LPCSTR className, HINSTANCE) {
  int i = FindClass(className);
  if (i < 0 || S().classes[static_cast<size_t>(i)].system) return false;
  for (HWND h : AllWindows())
    if (Find(h)->classIndex == i) return false;  // still in use
  // Keep the slot (indices are referenced); make it unusable by name.
  S().classes[static_cast<size_t>(i)].name.clear();
  return true;
}

// With a null `out` this only tells whether the class exists.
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
    // This points into the class table and is not a copy; it does not outlast a change to that
    // entry's name, so a caller who needs it longer must copy it.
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

// The first free slot is used again before the array grows. At most 65535 slots exist, because the
// index plus one must fit in the handle's low 16 bits; SIZE_MAX reports a full table.
size_t AllocateSlot() {
  auto& ws = S().windows;
  for (size_t i = 0; i < ws.size(); ++i)
    if (!ws[i].used) return i;
  if (ws.size() >= kIndexMask) return SIZE_MAX;
  ws.emplace_back();
  return ws.size() - 1;
}

// WM_SIZE carries the client size and WM_MOVE the client area's corner, not the outer rectangle: a
// window at left 32 with a frame of 4 reports 36.
void SendSizeMove(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  RECT c = ClientRectOf(w);
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
  // The procedure may have destroyed or moved the window during WM_SIZE, so both the pointer and
  // the insets are fetched anew.
  w = Find(hwnd);
  if (!w) return;
  RECT in = InsetsOf(w);
  SendMessage(hwnd, WM_MOVE, 0,
              MAKELPARAM(static_cast<WORD>(w->rect.left + in.left), static_cast<WORD>(w->rect.top + in.top)));
}

}  // namespace

// Tells the backend that something about the window changed, without saying what. Does nothing
// when no backend is installed.
void win::Notify(HWND hwnd) {
  if (S().backend) S().backend->WindowChanged(hwnd);
}

// Fills a slot, links the window to its parent or into the z-order, then sends WM_NCCREATE,
// WM_CREATE, WM_SIZE and WM_MOVE, and shows the window last. The procedure can refuse or destroy
// the window at each message, and the result is then null.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param) {
  int ci = FindClass(className);
  if (ci < 0) {
    Log("CreateWindowEx: no window class '%s'", className ? className : "(null)");
    return nullptr;
  }
  // WS_POPUP wins when both styles are given: the window is then top-level, and `parent` names its
  // owner.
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
  // Each use of a slot gets a new generation. After 65535 the count wraps to 0, which is skipped
  // and becomes 1.
  uint16_t gen = static_cast<uint16_t>(w.generation + 1);
  if (gen == 0) gen = 1;
  w = Window();
  w.generation = gen;
  w.used = true;
  w.classIndex = ci;
  const WindowClass& cls = s.classes[static_cast<size_t>(ci)];
  w.proc = cls.proc;
  // Visibility is held back so that ShowWindow at the end sees a hidden window and does the full
  // work of showing it.
  w.style = style & ~WS_VISIBLE;
  w.exStyle = exStyle;
  w.instance = instance;
  // Extra bytes are kept in 8-byte cells, rounded up, with four cells to spare: a wndExtra of 30
  // gives 37 / 8 = 4, plus 4, so 8 cells. A negative size counts as 0.
  w.extra.assign(static_cast<size_t>(std::max(0, cls.wndExtra) + 7) / 8 + 4, 0);
  // CW_USEDEFAULT in x replaces y as well, and in width it replaces the height; the second value
  // of each pair is then ignored.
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
    w.uiState = Find(parent)->uiState;
    Find(parent)->children.push_back(hwnd);
  } else {
    // An owner has to be a top-level window, so a child passed here stands for the window at its
    // root.
    w.owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    w.menu = menuOrId;
    // A new window comes at the top of its layer.
    s.zorder.insert(s.zorder.begin(), hwnd);
  }
  if (s.backend) s.backend->WindowCreated(hwnd);
  if (!child) KeepZOrderRules();

  // The procedure sees the coordinates with the defaults filled in, but the style as the caller
  // gave it, WS_VISIBLE included.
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
  // A zero answer to WM_NCCREATE refuses the window. DestroyWindow then cleans up, so the
  // procedure still gets WM_DESTROY and WM_NCDESTROY.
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

// Takes down owned windows, then gives up capture and focus, sends WM_DESTROY, destroys the
// children, sends WM_NCDESTROY and frees the slot. The handle stays valid for the procedure until
// the very end.
bool DestroyWindow(HWND hwnd) {
  Window* w = Get(hwnd);
  if (!w || w->destroying) return false;
  State& s = S();
  // Guards against re-entry: a procedure that calls DestroyWindow on the same window from
  // WM_DESTROY gets false instead of a second round.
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
  // Capture and focus go before WM_DESTROY, also when a descendant holds them, so neither is left
  // on a window that is about to vanish.
  if (s.capture && (s.capture == hwnd || IsChild(hwnd, s.capture))) ReleaseCapture();
  if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) {
    HWND old = s.focus;
    // The focus is cleared before the message goes out, so a handler of WM_KILLFOCUS that asks for
    // the focus already gets null.
    s.focus = nullptr;
    if (Find(old)) SendMessage(old, WM_KILLFOCUS, 0, 0);
  }
  bool wasActive = (s.active == hwnd);
  // WM_DESTROY reaches the parent before its children, WM_NCDESTROY the
  // children before the parent.
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  w = Find(hwnd);
  if (w) {
    // A copy, because each child takes itself out of this list while it is destroyed.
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
  s.zorder.erase(std::remove(s.zorder.begin(), s.zorder.end(), hwnd), s.zorder.end());
  // Timers and queued messages must go with the window, or they would be delivered to a handle
  // that no longer resolves.
  s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 s.timers.end());
  s.queue.erase(
      std::remove_if(s.queue.begin(), s.queue.end(), [&](const QueuedMessage& q) { return q.msg.hwnd == hwnd; }),
      s.queue.end());
  if (s.backend) s.backend->WindowDestroyed(hwnd);
  DestroyWindowCanvas(hwnd);
  // A top-level window owns its menu bar, so a menu must not be shared between windows or used
  // after its window is gone.
  if (w->menu && !w->parent) DestroyMenu(w->menu);
  uint16_t gen = w->generation;
  *w = Window();
  // The generation outlives the reset, since CreateWindowEx counts on from it; starting again from
  // zero would bring old handles back to life.
  w->generation = gen;
  if (wasActive) {
    s.active = nullptr;
    // Activation passes to the owner only if the user could work with it, that is, if it is
    // visible and enabled. Otherwise no window is active.
    if (owner && IsWindowVisible(owner) && IsWindowEnabled(owner)) SetActiveWindow(owner);
  }
  return true;
}

bool IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

// True at any depth of parent links. A window is not its own child, and owned windows do not
// count.
bool IsChild(HWND parent, HWND hwnd) {
  Window* w = Find(hwnd);
  while (w && w->parent) {
    if (w->parent == parent) return true;
    w = Find(w->parent);
  }
  return false;
}

// For a top-level window this is the owner, so the result need not be a window that contains it.
HWND GetParent(HWND hwnd) {
  Window* w = Get(hwnd);
  if (!w) return nullptr;
  return w->parent ? w->parent : w->owner;
}

// The z-order list holds only top-level windows, so a window leaves it when it gains a parent and
// enters it, at the top, when it loses one. A new parent that does not resolve counts as none. The
// old parent is returned, null if there was none.
HWND SetParent(HWND hwnd, HWND newParent) {
  Window* w = Get(hwnd);
  if (!w) return nullptr;
  HWND old = w->parent;
  if (old) {
    Window* p = Find(old);
    if (p) p->children.erase(std::remove(p->children.begin(), p->children.end(), hwnd), p->children.end());
  }
  auto& z = S().zorder;
  if (newParent && Find(newParent)) {
    w = Find(hwnd);
    w->parent = newParent;
    w->style = (w->style | WS_CHILD) & ~WS_POPUP;
    Find(newParent)->children.push_back(hwnd);
    z.erase(std::remove(z.begin(), z.end(), hwnd), z.end());
  } else {
    w->parent = nullptr;
    w->style &= ~WS_CHILD;
    if (std::find(z.begin(), z.end(), hwnd) == z.end()) z.insert(z.begin(), hwnd);
    KeepZOrderRules();
  }
  Notify(hwnd);
  return old;
}

// Siblings run from top to bottom, so GW_HWNDNEXT is the window just below. GW_CHILD and GW_OWNER
// are answered before the sibling list is built.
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

// GA_ROOT climbs the parents and GA_ROOTOWNER then goes on through the owners. For a button in a
// dialog owned by a main window, the first gives the dialog and the second the main window.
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

// Finds the topmost match; a null name matches anything. The class compares without case, the
// title exactly and against the stored text, without sending WM_GETTEXT.
HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  for (HWND h : TopLevelWindows()) {
    Window* w = Find(h);
    if (className && !EqualsNoCase(ClassOf(w).name, className)) continue;
    if (windowName && w->text != windowName) continue;
    return h;
  }
  return nullptr;
}

// The callback may destroy windows further down the snapshot, so each is checked before its turn.
bool EnumWindows(WNDENUMPROC fn, LPARAM param) {
  for (HWND h : TopLevelWindows())
    if (Find(h) && !fn(h, param)) return false;
  return true;
}

// Goes depth first, a child before its own children, and a false from the callback ends the whole
// walk. The child list is copied because the callback may change it.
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
    // The detour through LONG extends the sign, so a style with its top bit set, such as WS_POPUP,
    // comes back negative.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default:
      // Extra data is reached only at offsets that are multiples of 8: index 16 is cell 2, and
      // index 4 is logged and gives 0.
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
      // For a child this index changes nothing; its parent changes only through SetParent, which
      // also keeps the child lists right.
      if (!w->parent) w->owner = reinterpret_cast<HWND>(value);
      break;
    case GWLP_ID: w->id = static_cast<int>(value); break;
    case GWL_STYLE: {
      // The visible bit survives a style change, because showing and hiding need the messages and
      // repainting that ShowWindow does.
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
  // Counts the characters copied, without the final zero: "Button" into a buffer of 4 gives "But"
  // and 3.
  return size > 0 ? static_cast<int>(std::min(n.size(), static_cast<size_t>(size - 1))) : 0;
}

std::string GetClassNameString(HWND hwnd) {
  Window* w = Get(hwnd);
  return w ? ClassOf(w).name : std::string();
}

// The text goes through messages, so a control's own procedure decides how to store it. A null
// text is sent as an empty one.
bool SetWindowText(HWND hwnd, LPCSTR text) {
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) != 0;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Emptied first, so the caller has a proper string even if the procedure writes nothing.
  buffer[0] = '\0';
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

// Asks for the length, reads with one more byte for the zero, and then cuts to the count
// WM_GETTEXT really returned, which may be smaller.
std::string GetWindowTextString(HWND hwnd) {
  int n = GetWindowTextLength(hwnd);
  if (n <= 0) return std::string();
  std::string s(static_cast<size_t>(n) + 1, '\0');
  int got = GetWindowText(hwnd, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(0, got)));
  return s;
}

// Returns whether the window was visible before, not whether the call worked.
bool ShowWindow(HWND hwnd, int cmd) {
  Window* w = Get(hwnd);
  if (!w) return false;
  State& s = S();
  bool wasVisible = (w->style & WS_VISIBLE) != 0;
  if (cmd == SW_HIDE) {
    if (!wasVisible) return false;
    // Sent while the window still counts as visible; the style bit changes only afterwards, so a
    // handler sees the old state.
    SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
    w = Find(hwnd);
    if (!w) return true;
    w->style &= ~WS_VISIBLE;
    // The parent has to paint the area the hidden child covered.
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
    // The children are invalidated too, as they were not on screen while this window was hidden.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    Notify(hwnd);
  }
  w = Find(hwnd);
  // Activates the window even if it was visible already, unless the command asks not to or the
  // window is disabled. Children never become active this way.
  if (w && !w->parent && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE &&
      !(w->style & WS_DISABLED))
    SetActiveWindow(hwnd);
  return wasVisible;
}

// A child counts as visible only if all its parents are too. An owner's visibility does not
// matter.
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
  // Nothing is sent or repainted when the state would stay the same: disabling a disabled window
  // just returns true.
  if (wasDisabled == !enable) return wasDisabled;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  if (!enable) {
    State& s = S();
    // A disabled window must not keep the keyboard, nor may any window inside it, so the focus
    // goes to nobody before WM_ENABLE is sent.
    if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus))) SetFocus(nullptr);
    if (s.capture == hwnd) ReleaseCapture();
  }
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  InvalidateRect(hwnd, nullptr, true);
  Notify(hwnd);
  return wasDisabled;
}

// Looks at the window's own flag only; a child of a disabled parent still reports itself as
// enabled.
bool IsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

// ---- Geometry ----

bool GetWindowRect(HWND hwnd, RECT* rect) {
  Window* w = Get(hwnd);
  if (!w || !rect) return false;
  *rect = w->rect;
  // A child's stored rect is relative to its parent's client area and must be shifted to the
  // screen.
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

// A null window stands for the screen, with its origin at 0,0. From a client area at 100,50 to one
// at 30,20 each point is shifted by 70,30, and that shift is also returned, packed into two words.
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

// Settles the rectangle, then the z-order, then the messages, and last showing and activation.
// Coordinates are the parent's client area for a child and the screen for a top-level window.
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
    // Measured from r.left, which already holds the new position if the window moves as well.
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
        // The window has been taken out before this search. Moving A after C in A, B, C searches
        // B, C and gives B, C, A.
        auto it = std::find(kids.begin(), kids.end(), insertAfter);
        kids.insert(it == kids.end() ? it : it + 1, hwnd);
      }
    }
  }
  if (!(flags & SWP_NOZORDER) && !w->parent) {
    PlaceWindow(hwnd, insertAfter);
    w = Find(hwnd);
  }
  // Stored before WM_WINDOWPOSCHANGED goes out, so a handler that asks for the size gets the new
  // one.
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
  // The flags report what really happened: a requested move to the same place is marked
  // SWP_NOMOVE, so a handler can skip the work.
  wp.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
  // A change of z-order alone sends no message and invalidates nothing here.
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
  // A visible top-level window is activated only when the call also concerned the z-order, so a
  // plain move with SWP_NOZORDER leaves the active window as it is.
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

// Grows a client rectangle to the window rectangle around it, the reverse of ClientRectOf. Left
// and top may well become negative.
bool AdjustWindowRectEx(RECT* rect, DWORD style, bool hasMenu, DWORD exStyle) {
  if (!rect) return false;
  RECT in = NonClientInsets(style, exStyle, hasMenu);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return true;
}

// Centres on the reference window, or on the screen if there is none. A window 300 wide over an
// area 800 wide starts 250 from its left edge.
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
  // The position was worked out on the screen, while SetWindowPos expects a child's in its
  // parent's client area.
  if (w->parent) ScreenToClient(w->parent, &p);
  return SetWindowPos(hwnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {

// A hidden child is passed over, and so is a disabled one: the point then
// belongs to the parent, as the system hit-tests, so that a window learns of
// the pointer over its disabled child (and may enable it).
HWND DeepestChildAt(HWND parent, POINT screen) {
  Window* p = Find(parent);
  if (!p) return parent;
  // The child list runs from top to bottom, so the first hit is the one in front; the search then
  // goes on inside it alone.
  for (HWND k : p->children) {
    Window* c = Find(k);
    if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED)) continue;
    RECT r;
    GetWindowRect(k, &r);
    if (PtInRect(&r, screen)) return DeepestChildAt(k, screen);
  }
  return parent;
}

}  // namespace

// Unlike a child, a disabled top-level window is still found, so it hides what lies below it from
// the pointer.
HWND WindowFromPoint(POINT screenPoint) {
  for (HWND h : TopLevelWindows()) {
    Window* w = Find(h);
    if (!(w->style & WS_VISIBLE)) continue;
    RECT r = w->rect;
    if (PtInRect(&r, screenPoint)) return DeepestChildAt(h, screenPoint);
  }
  return nullptr;
}

// Looks at direct children only and, unlike WindowFromPoint, counts hidden and disabled ones. A
// point outside the client area gives null, one on no child gives the parent itself.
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

// The frame sizes here must agree with those in NonClientInsets (1, 3 and 4), or programs that
// compute layouts from them will be off. An index not listed gives 0.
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

UINT GetDoubleClickTime() { return 500; }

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
    // The focus can only be in the active window, so the root is activated first. Its WM_ACTIVATE
    // handler may destroy the window or set a focus itself, hence the checks that follow.
    HWND root = GetAncestor(hwnd, GA_ROOT);
    if (root != s.active) {
      SetActiveWindow(root);
      if (!Find(hwnd)) return old;
      // Activation may already have moved the focus.
      if (s.focus == hwnd) return old;
      old = s.focus;
    }
  }
  // Set before the messages, so a handler of WM_KILLFOCUS sees the new focus and may move it on;
  // the test of s.focus below then leaves out the outdated WM_SETFOCUS.
  s.focus = hwnd;
  if (old && Find(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  if (hwnd && Find(hwnd) && s.focus == hwnd) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  // The default push button of a dialog follows the focus.
  if (hwnd && Find(hwnd) && s.focus == hwnd) DialogFocusMoved(hwnd);
  if (hwnd) Notify(hwnd);
  return old;
}

HWND GetFocus() {
  State& s = S();
  // Drops a handle whose window is gone, so callers never get a dead one.
  if (s.focus && !Find(s.focus)) s.focus = nullptr;
  return s.focus;
}

HWND SetCapture(HWND hwnd) {
  State& s = S();
  HWND old = s.capture;
  if (hwnd && !Get(hwnd)) return old;
  s.capture = hwnd;
  // The window that loses the capture is told who took it; setting it again on the same window
  // sends nothing.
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
  // Cleared before the message, so the old holder can take the capture again while handling
  // WM_CAPTURECHANGED.
  s.capture = nullptr;
  if (old && Find(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

// Raises and activates the root of the given window, telling the old one before the new one. Null
// deactivates without a successor.
HWND SetActiveWindow(HWND hwnd) {
  State& s = S();
  HWND old = s.active;
  if (old && !Find(old)) old = s.active = nullptr;
  if (hwnd) {
    if (!Get(hwnd)) return nullptr;
    hwnd = GetAncestor(hwnd, GA_ROOT);
    // The window activated comes to the top.
    RaiseWindow(hwnd);
  }
  // The window has been raised by now even if it was active already; only the messages are left
  // out.
  if (hwnd == old) return old;
  s.active = hwnd;
  if (old) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    if (Find(old)) SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
  }
  // The old window's handlers may have activated another window or destroyed this one, and then it
  // must not be told that it is active.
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

// Since neither SWP_NOACTIVATE nor SWP_NOZORDER is given, this also activates a visible top-level
// window.
bool BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

HWND GetLastActivePopup(HWND hwnd) {
  if (!Get(hwnd)) return nullptr;
  // The z-order is searched from the top, so the result is the frontmost owned window, at any
  // depth of ownership, that is visible and enabled; failing that, the window itself.
  for (HWND h : TopLevelWindows())
    if (h != hwnd && Owns(hwnd, h) && IsWindowVisible(h) && IsWindowEnabled(h)) return h;
  return hwnd;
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
  // A rectangle wholly outside the client area leaves nothing to paint, which still counts as
  // success.
  if (!IntersectRect(&clipped, &r, &c)) return true;
  if (w->needsPaint)
    UnionRect(&w->invalid, &w->invalid, &clipped);
  else
    w->invalid = clipped;
  w->needsPaint = true;
  // The erase request is only ever added here; a later call without it does not cancel one still
  // waiting.
  if (erase) w->needsErase = true;
  return true;
}

// Marks the whole window as painted whatever rectangle is passed.
bool ValidateRect(HWND hwnd, const RECT*) {
  Window* w = Get(hwnd);
  if (!w) return false;
  w->needsPaint = false;
  w->needsErase = false;
  SetRectEmpty(&w->invalid);
  return true;
}

// Sends WM_PAINT directly, past the queue, and only if something is invalid and the window can be
// seen.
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
    // The children are only marked here, without RDW_UPDATENOW, so that painting starts when all
    // is invalidated and this window is painted before its children.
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

// Tells whether painting is due without clearing it. The rectangle is empty when nothing is.
bool GetUpdateRect(HWND hwnd, RECT* rect, bool) {
  Window* w = Get(hwnd);
  if (!w) return false;
  if (rect) *rect = w->needsPaint ? w->invalid : RECT{};
  return w->needsPaint;
}

// ---- Keyboard state ----

int16_t GetKeyState(int vk) {
  // The table keeps 0x80 for a key held down and 0x01 for its toggle state; the result moves the
  // first to the top bit, so a held key gives a negative number.
  uint8_t k = S().keys[vk & 0xFF];
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
    int l = vk == VK_SHIFT ? VK_LSHIFT : vk == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
    // Either side counts for the general key. The right-hand code follows the left-hand one
    // directly, so a held right Shift also makes VK_SHIFT read as down.
    k |= S().keys[l] & 0x80;
    k |= S().keys[l + 1] & 0x80;
  }
  return static_cast<int16_t>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

// Reads the same table as GetKeyState, and drops the toggle bit.
int16_t GetAsyncKeyState(int vk) { return static_cast<int16_t>(GetKeyState(vk) & 0x8000); }

void SetKeyDown(int vk, bool down) {
  uint8_t& k = S().keys[vk & 0xFF];
  if (down) {
    // The toggle flips only on the first press, not on repeats while the key is held. From 0 a
    // press gives 0x81, a repeat leaves it, release gives 0x01, and the next press gives 0x80.
    if (!(k & 0x80)) k ^= 0x01;
    k |= 0x80;
  } else {
    k &= static_cast<uint8_t>(~0x80);
  }
}

}  // namespace plat
