// The seam between the graphics device and the window layer. The window layer
// owns the program's windows and their OpenGL contexts (it draws its menus and
// dialogs with the same context); the device draws into a window through the
// surface the window layer hands out for it.
//
// Creating a device for a window (hFocusWindow / hDeviceWindow) asks the
// installed provider for the window's surface. Present then makes the surface
// current, draws the back buffer into the window's default framebuffer
// (object 0) and calls SwapBuffers, in which the window layer may draw its own
// overlay before it shows the picture. The device sets all the OpenGL state it
// needs again after each swap, so the window layer may leave any state behind.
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
  // The drawable's size in pixels (on high-density screens it may differ from
  // the window's size in screen units).
  virtual void GetDrawableSize(int& width, int& height) = 0;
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
};

// Installs the provider (not owned; null removes it) and returns the previous one.
WindowSurfaceProvider* SetWindowSurfaceProvider(WindowSurfaceProvider* provider);
WindowSurfaceProvider* GetWindowSurfaceProvider();

}  // namespace plat::gfx
