// The offscreen backend: an OpenGL 3.3 core context through EGL without any
// display (Mesa's surfaceless platform, drawn by llvmpipe on machines without
// a GPU). The "window" is a texture that Present copies into.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

#include "platform/gfx/gl/gl_context.h"

namespace plat::gfx {

namespace {

EGLDisplay SharedDisplay() {
  // One display for the process; it is never terminated, so that contexts of
  // devices made one after the other reuse the driver.
  static EGLDisplay display = [] {
    // An extension function, so it is looked up at run time. Without it the display stays
    // EGL_NO_DISPLAY, and that failure is remembered like a success: the initialiser runs once and
    // isn't tried again.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay d = EGL_NO_DISPLAY;
    if (getPlatformDisplay) d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
      std::fprintf(stderr, "gfx: no surfaceless EGL display (0x%X)\n", unsigned(eglGetError()));
      return EGL_NO_DISPLAY;
    }
    return d;
  }();
  return display;
}

class EglContext final : public GlContext {
 public:
  EglContext(EGLDisplay display, EGLContext context, int width, int height)
      : display_(display), context_(context), width_(width), height_(height) {}
  ~EglContext() override {
    // OpenGL deletes names in whichever context is current, so with another one current these
    // calls could hit its objects. The context's own objects then go when it is destroyed.
    if (eglGetCurrentContext() == context_) {
      if (fbo_) glDeleteFramebuffers(1, &fbo_);
      if (tex_) glDeleteTextures(1, &tex_);
    }
    // EGL puts off destroying a context that is still current, so it is released first.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
  }
  bool MakeCurrent() override { return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_); }
  GLuint PresentFramebuffer() override {
    // Made on first use, with this context current. That first call changes the texture and
    // framebuffer bindings, the clear colour, the scissor test and the colour mask, and doesn't
    // restore them.
    if (!fbo_) {
      glGenTextures(1, &tex_);
      glBindTexture(GL_TEXTURE_2D, tex_);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
      // The texture has one level; with the default maximum, a mipmapping filter would treat it as
      // incomplete.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glGenFramebuffers(1, &fbo_);
      glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
      glClearColor(0, 0, 0, 1);
      // The scissor test and colour mask also limit glClear, so both are opened to make the whole
      // texture opaque black.
      glDisable(GL_SCISSOR_TEST);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    return fbo_;
  }
  void GetPresentArea(RECT& client, int& framebufferHeight) override {
    client = RECT{0, 0, width_, height_};
    framebufferHeight = height_;
  }
  bool PresentIsBottomUp() override { return false; }
  void Swap() override { glFlush(); }
  void SetSwapInterval(int) override {}

 private:
  EGLDisplay display_;
  EGLContext context_;
  int width_, height_;
  GLuint fbo_ = 0;
  GLuint tex_ = 0;
};

}  // namespace

std::unique_ptr<GlContext> CreateEglContext(int width, int height) {
  EGLDisplay display = SharedDisplay();
  if (display == EGL_NO_DISPLAY) return nullptr;
  // EGL starts each thread on OpenGL ES, so desktop OpenGL must be chosen before the context is
  // created.
  if (!eglBindAPI(EGL_OPENGL_API)) return nullptr;
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    std::fprintf(stderr, "gfx: no OpenGL 3.3 core context (0x%X)\n", unsigned(eglGetError()));
    return nullptr;
  }
  // Sizes below 1 become 1, because a framebuffer can't be complete with an empty texture.
  auto result = std::make_unique<EglContext>(display, context, width < 1 ? 1 : width, height < 1 ? 1 : height);
  // On failure the unique_ptr destroys the context; on success it is returned already current.
  if (!result->MakeCurrent()) return nullptr;
  return result;
}

}  // namespace plat::gfx
