// Window objects bound to their window handles. An object creates its window
// (with a class from RegisterWindowClass, or a control class, which it then
// subclasses), receives its messages through its message map, and is found
// from the handle while the window lives. When the window is destroyed the
// binding goes (a stale handle finds no object) but the object stays; deleting
// an object whose window still exists destroys the window first.
#pragma once

#include <string>

#include "platform/mfc/message_map.h"
#include "platform/win/winuser_defs.h"

namespace plat::mfc {

// The window procedure of every class that RegisterWindowClass makes, and of
// subclassed controls: it hands each message to the bound object.
LRESULT WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

class Window {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The object bound to a window, or null (unknown or destroyed window).
  static Window* FromHandle(HWND hwnd);

  HWND GetSafeHwnd() const { return m_hWnd; }
  bool HasWindow() const { return m_hWnd != nullptr; }

  // Creates the window and binds it to this object. A child gets the id; a
  // top-level window gets the parent as its owner. False (nothing bound) on
  // failure or when this object already has a window.
  bool CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, const RECT& rect,
                HWND parent, UINT id, void* param = nullptr);
  // Binds an existing window of another procedure to this object, which then
  // sees its messages first.
  bool SubclassWindow(HWND hwnd);
  bool DestroyWindow();

  bool ShowWindow(int cmd);  // whether it was visible before
  bool IsWindowVisible() const;
  bool MoveWindow(int x, int y, int width, int height, bool repaint = true);
  bool MoveWindow(const RECT& rect, bool repaint = true);
  void Invalidate(bool erase = true);
  void InvalidateRect(const RECT* rect, bool erase = true);
  void UpdateWindow();
  void GetClientRect(RECT* rect) const;
  void GetWindowRect(RECT* rect) const;
  HWND SetFocus();
  // Centres the window on the alternate owner when given, else on its parent
  // (a child) or owner (a top-level window), else on the screen.
  bool CenterWindow(HWND alternateOwner = nullptr);
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  bool PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // The parent of a child, the owner of a top-level window.
  HWND GetParentHwnd() const;
  int GetDlgCtrlID() const;
  void SetWindowText(const char* text);
  std::string GetWindowText() const;
  bool EnableWindow(bool enable = true);
  DWORD GetStyle() const;
  DWORD GetExStyle() const;

 protected:
  // The message map of this class (the derived class's map first).
  static const MessageMap* ThisMessageMap();
  virtual const MessageMap* GetMessageMap() const;
  // Dispatches through the message map; the rest goes to DefWindowProc.
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // The default handling: the subclassed control's own procedure, or the
  // system's default procedure.
  virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // The default handling of the message being handled now.
  LRESULT Default();
  // Called after the last message of the window; the binding is gone.
  virtual void PostNcDestroy() {}

  HWND m_hWnd = nullptr;

 private:
  friend LRESULT WindowProcedure(HWND, UINT, WPARAM, LPARAM);
  LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
  void Bind(HWND hwnd);
  void Unbind();

  WNDPROC m_pfnSuper = nullptr;  // the subclassed control's own procedure
  struct CurrentMessage {
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
  } m_Current;
};

// The dialog class used as a plain window: a window of its own registered
// class, made without a template, whose OK and Cancel commands (IDOK and
// IDCANCEL) call the virtual OnOK and OnCancel; by default both hide it.
class Dialog : public Window {
 public:
  Dialog() = default;

 protected:
  virtual void OnOK();
  virtual void OnCancel();

  GW_DECLARE_MESSAGE_MAP()
};

}  // namespace plat::mfc
