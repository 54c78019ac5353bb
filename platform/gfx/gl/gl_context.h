// What the OpenGL device needs of its context: the offscreen EGL backend and
// the window backend each provide one.
#pragma once

#include <memory>

#include "platform/base/wintypes.h"
#include "platform/gfx/gl/gl_api.h"

namespace plat::gfx {

class GlContext {
 public:
  virtual ~GlContext() = default;
  virtual bool MakeCurrent() = 0;
  // The framebuffer Present draws into, the window's client area inside it
  // (pixels from its top-left corner) and its height in pixels.
  virtual GLuint PresentFramebuffer() = 0;
  virtual void GetPresentArea(RECT& client, int& framebufferHeight) = 0;
  // True when the present framebuffer holds rows bottom-up (a window's).
  virtual bool PresentIsBottomUp() = 0;
  virtual void Swap() = 0;
  virtual void SetSwapInterval(int interval) = 0;
};

// An offscreen context of its own; `width` x `height` is the window image.
std::unique_ptr<GlContext> CreateEglContext(int width, int height);
// The window's context from the window layer; null when it has none.
std::unique_ptr<GlContext> CreateWindowContext(HWND window);

}  // namespace plat::gfx
