// The seam between the graphics device and the window layer. The window layer
// owns the program's windows and their OpenGL contexts (it draws its menus and
// dialogs with the same context); the device draws into a window through the
// surface the window layer hands out for it.
//
// Creating a device for a window (hFocusWindow / hDeviceWindow) asks the
// installed provider for the window's surface. Present then makes the surface
// current, draws the back buffer into the window's client area inside its
// default framebuffer (object 0) and calls SwapBuffers, in which the window
// layer may draw its own overlay (the menu bar above the client area, dialogs)
// before it shows the picture. The device sets all the OpenGL state it needs
// again after each swap, so the window layer may leave any state behind.
//
// A device made with Windowed = FALSE asks the provider to show its window
// full screen at the back buffer's mode, and to show it as a window again when
// it is reset windowed or released. A full-screen device is lost while its
// window is inactive: the window layer reports activation through
// NotifyWindowActive.
#pragma once

#include <string>
#include <vector>

#include "platform/base/wintypes.h"

namespace plat::gfx {

// One window's OpenGL 3.3 core drawable.
class WindowSurface {
 public:
  virtual ~WindowSurface() = default;
  // Makes the window's context current on the calling thread.
  virtual bool MakeCurrent() = 0;
  // The window's client area inside the drawable, in pixels from the
  // drawable's top-left corner, and the drawable's height (on high-density
  // screens pixels may differ from the window's screen units).
  virtual void GetClientArea(RECT& area, int& drawableHeight) = 0;
  // Shows what was drawn into framebuffer 0.
  virtual void SwapBuffers() = 0;
  // 0: show at once; 1: wait for the vertical retrace.
  virtual void SetSwapInterval(int interval) = 0;
};

struct DisplayModeInfo {
  int width = 0;
  int height = 0;
  int refreshRate = 0;    // Hz, 0 when unknown
  int bitsPerPixel = 32;  // 16 or 32
};

// One display (a monitor, which Direct3D calls an adapter).
struct DisplayAdapterInfo {
  std::string description;  // shown in the start dialog's adapter list
  std::string driver;
  DisplayModeInfo desktop;  // the current mode
  std::vector<DisplayModeInfo> modes;
};

class WindowSurfaceProvider {
 public:
  virtual ~WindowSurfaceProvider() = default;
  // The surface of a window; null when the window has none (or is not a
  // window). The provider owns it; it stays valid while the window exists.
  virtual WindowSurface* GetSurface(HWND window) = 0;
  // The displays with their modes. Empty: the device reports one adapter with
  // a 1024 x 768 desktop.
  virtual std::vector<DisplayAdapterInfo> GetDisplayAdapters() { return {}; }
  // Makes the window layer's OpenGL context current, so that the Direct3D
  // object can read its limits before any device exists; false when there is
  // none.
  virtual bool MakeContextCurrent() { return false; }
  // The size of a window's client area in pixels; false for a window the
  // provider does not know. The offscreen device's image takes this size.
  virtual bool GetClientSize(HWND /*window*/, int& /*width*/, int& /*height*/) { return false; }
  // Shows the window full screen in the mode (the desktop's mode where that
  // mode cannot be set), or, with mode null, as a window again on the
  // desktop's mode. False when the provider cannot.
  virtual bool SetFullScreen(HWND /*window*/, const DisplayModeInfo* /*mode*/) { return false; }
};

// Installs the provider (not owned; null removes it) and returns the previous one.
WindowSurfaceProvider* SetWindowSurfaceProvider(WindowSurfaceProvider* provider);
WindowSurfaceProvider* GetWindowSurfaceProvider();

// The window layer reports that a window became active or inactive. Full-screen
// devices of an inactive window are lost, as a test's MakeDeviceLost makes
// them, and may be reset once it is active again.
void NotifyWindowActive(HWND window, bool active);

}  // namespace plat::gfx
