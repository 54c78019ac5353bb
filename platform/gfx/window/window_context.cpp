// The window backend: the device draws with the OpenGL context of the window
// that the window layer hands out (platform/gfx/window_surface.h).
#include "platform/gfx/gl/gl_context.h"
#include "platform/gfx/window_surface.h"

namespace plat::gfx {

namespace {

class WindowContext final : public GlContext {
 public:
  explicit WindowContext(WindowSurface* surface) : surface_(surface) {}
  bool MakeCurrent() override { return surface_->MakeCurrent(); }
  GLuint PresentFramebuffer() override { return 0; }
  void GetPresentArea(RECT& client, int& framebufferHeight) override {
    surface_->GetClientArea(client, framebufferHeight);
  }
  bool PresentIsBottomUp() override { return true; }
  void Swap() override { surface_->SwapBuffers(); }
  void SetSwapInterval(int interval) override { surface_->SetSwapInterval(interval); }

 private:
  WindowSurface* surface_;
};

}  // namespace

std::unique_ptr<GlContext> CreateWindowContext(HWND window) {
  WindowSurfaceProvider* provider = GetWindowSurfaceProvider();
  if (!provider) return nullptr;
  WindowSurface* surface = provider->GetSurface(window);
  if (!surface || !surface->MakeCurrent()) return nullptr;
  return std::make_unique<WindowContext>(surface);
}

}  // namespace plat::gfx
