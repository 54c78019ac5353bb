/*
 * Keeps the single installed provider in a global pointer; the setter returns the old one so a
 * caller can restore it.
 */
#include "platform/gfx/window_surface.h"

namespace plat::gfx {

namespace {
WindowSurfaceProvider* g_provider = nullptr;
}

WindowSurfaceProvider* SetWindowSurfaceProvider(WindowSurfaceProvider* provider) {
  WindowSurfaceProvider* old = g_provider;
  g_provider = provider;
  return old;
}

WindowSurfaceProvider* GetWindowSurfaceProvider() { return g_provider; }

}  // namespace plat::gfx
