// Message maps: each window class keeps a table of (message, notification
// code, control id) -> handler, and a link to its base class's table. A
// message goes to the first matching entry, searching the derived class's
// table before its base's; a message no table handles gets the default
// procedure. Handlers receive their arguments decoded.
//
//   class View : public plat::mfc::Window {
//     void OnPaint();
//     void OnOk();
//     GW_DECLARE_MESSAGE_MAP()
//   };
//   GW_BEGIN_MESSAGE_MAP(View, plat::mfc::Window)
//     GW_ON_WM_PAINT()
//     GW_ON_COMMAND(666, OnOk)
//   GW_END_MESSAGE_MAP()
#pragma once

#include "platform/win/commctrl_defs.h"
#include "platform/win/winuser_defs.h"

namespace plat::mfc {

class Window;

using MessageThunk = LRESULT (*)(Window* target, WPARAM wParam, LPARAM lParam);

struct MessageEntry {
  UINT message;
  UINT code;  // WM_COMMAND and WM_NOTIFY: the notification code; else 0
  UINT id;    // WM_COMMAND and WM_NOTIFY: the control (or command) id; else 0
  MessageThunk thunk;  // null ends a table
};

struct MessageMap {
  const MessageMap* base;
  const MessageEntry* entries;
};

// The entry that handles a message, searching the map and then its bases.
const MessageEntry* FindMessageEntry(const MessageMap* map, UINT message, UINT code, UINT id);

// The window object bound to a handle (scroll-bar argument of the scroll handlers).
Window* WindowFromHandle(HWND hwnd);

// Argument decoders: one per handler signature. F is a member of T or of a base.
namespace thunk {

template <class T, auto F>
LRESULT Void(Window* w, WPARAM, LPARAM) {
  (static_cast<T*>(w)->*F)();
  return 0;
}
template <class T, auto F>  // void OnSize(UINT type, int cx, int cy)
LRESULT Size(Window* w, WPARAM wParam, LPARAM lParam) {
  (static_cast<T*>(w)->*F)(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
  return 0;
}
template <class T, auto F>  // void OnShowWindow(BOOL show, UINT status)
LRESULT ShowWindow(Window* w, WPARAM wParam, LPARAM lParam) {
  (static_cast<T*>(w)->*F)(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
  return 0;
}
template <class T, auto F>  // void OnMouse(UINT keyFlags, POINT point)
LRESULT Mouse(Window* w, WPARAM wParam, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  (static_cast<T*>(w)->*F)(static_cast<UINT>(wParam), p);
  return 0;
}
template <class T, auto F>  // void OnKeyDown(UINT vk, UINT repeatCount, UINT flags)
LRESULT Key(Window* w, WPARAM wParam, LPARAM lParam) {
  (static_cast<T*>(w)->*F)(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
  return 0;
}
template <class T, auto F>  // void OnNotify(NMHDR* header, LRESULT* result)
LRESULT Notify(Window* w, WPARAM, LPARAM lParam) {
  LRESULT result = 0;
  (static_cast<T*>(w)->*F)(reinterpret_cast<NMHDR*>(lParam), &result);
  return result;
}
template <class T, auto F>  // void OnScroll(UINT code, UINT pos, Window* bar); bar is null for the window's own bars
LRESULT Scroll(Window* w, WPARAM wParam, LPARAM lParam) {
  (static_cast<T*>(w)->*F)(LOWORD(wParam), HIWORD(wParam), WindowFromHandle(reinterpret_cast<HWND>(lParam)));
  return 0;
}

}  // namespace thunk
}  // namespace plat::mfc

#define GW_DECLARE_MESSAGE_MAP()                                   \
 protected:                                                        \
  static const ::plat::mfc::MessageMap* ThisMessageMap();          \
  const ::plat::mfc::MessageMap* GetMessageMap() const override;   \
                                                                   \
 private:

#define GW_BEGIN_MESSAGE_MAP(Class, Base)                                                       \
  const ::plat::mfc::MessageMap* Class::GetMessageMap() const { return ThisMessageMap(); }      \
  const ::plat::mfc::MessageMap* Class::ThisMessageMap() {                                      \
    using ThisClass [[maybe_unused]] = Class;                                                   \
    using BaseClass = Base;                                                                     \
    static const ::plat::mfc::MessageEntry entries[] = {
#define GW_END_MESSAGE_MAP()                                                     \
  {0, 0, 0, nullptr}                                                             \
  }                                                                              \
  ;                                                                              \
  static const ::plat::mfc::MessageMap map{BaseClass::ThisMessageMap(), entries}; \
  return &map;                                                                   \
  }

#define GW_MAP_ENTRY(msg, code, id, kind, fn) \
  {(msg), static_cast<UINT>(code), static_cast<UINT>(id), &::plat::mfc::thunk::kind<ThisClass, &ThisClass::fn>},

#define GW_ON_WM_PAINT() GW_MAP_ENTRY(WM_PAINT, 0, 0, Void, OnPaint)
#define GW_ON_WM_CLOSE() GW_MAP_ENTRY(WM_CLOSE, 0, 0, Void, OnClose)
#define GW_ON_WM_SIZE() GW_MAP_ENTRY(WM_SIZE, 0, 0, Size, OnSize)
#define GW_ON_WM_SHOWWINDOW() GW_MAP_ENTRY(WM_SHOWWINDOW, 0, 0, ShowWindow, OnShowWindow)
#define GW_ON_WM_MOUSEMOVE() GW_MAP_ENTRY(WM_MOUSEMOVE, 0, 0, Mouse, OnMouseMove)
#define GW_ON_WM_LBUTTONDOWN() GW_MAP_ENTRY(WM_LBUTTONDOWN, 0, 0, Mouse, OnLButtonDown)
#define GW_ON_WM_LBUTTONUP() GW_MAP_ENTRY(WM_LBUTTONUP, 0, 0, Mouse, OnLButtonUp)
#define GW_ON_WM_LBUTTONDBLCLK() GW_MAP_ENTRY(WM_LBUTTONDBLCLK, 0, 0, Mouse, OnLButtonDblClk)
#define GW_ON_WM_RBUTTONDOWN() GW_MAP_ENTRY(WM_RBUTTONDOWN, 0, 0, Mouse, OnRButtonDown)
#define GW_ON_WM_RBUTTONUP() GW_MAP_ENTRY(WM_RBUTTONUP, 0, 0, Mouse, OnRButtonUp)
#define GW_ON_WM_RBUTTONDBLCLK() GW_MAP_ENTRY(WM_RBUTTONDBLCLK, 0, 0, Mouse, OnRButtonDblClk)
#define GW_ON_WM_MBUTTONDOWN() GW_MAP_ENTRY(WM_MBUTTONDOWN, 0, 0, Mouse, OnMButtonDown)
#define GW_ON_WM_MBUTTONUP() GW_MAP_ENTRY(WM_MBUTTONUP, 0, 0, Mouse, OnMButtonUp)
#define GW_ON_WM_KEYDOWN() GW_MAP_ENTRY(WM_KEYDOWN, 0, 0, Key, OnKeyDown)
#define GW_ON_WM_HSCROLL() GW_MAP_ENTRY(WM_HSCROLL, 0, 0, Scroll, OnHScroll)
#define GW_ON_WM_VSCROLL() GW_MAP_ENTRY(WM_VSCROLL, 0, 0, Scroll, OnVScroll)
// WM_COMMAND from a button click, a menu item or a control with code 0.
#define GW_ON_COMMAND(id, fn) GW_MAP_ENTRY(WM_COMMAND, 0, id, Void, fn)
// WM_COMMAND with a control's notification code.
#define GW_ON_CONTROL(code, id, fn) GW_MAP_ENTRY(WM_COMMAND, code, id, Void, fn)
#define GW_ON_BN_CLICKED(id, fn) GW_ON_CONTROL(BN_CLICKED, id, fn)
#define GW_ON_CBN_SELCHANGE(id, fn) GW_ON_CONTROL(CBN_SELCHANGE, id, fn)
#define GW_ON_EN_CHANGE(id, fn) GW_ON_CONTROL(EN_CHANGE, id, fn)
#define GW_ON_NOTIFY(code, id, fn) GW_MAP_ENTRY(WM_NOTIFY, code, id, Notify, fn)
