// Which backend Direct3DCreate9 runs on. The program uses the window backend
// (the window layer's OpenGL context); tests ask for the offscreen one, an
// OpenGL context of its own through EGL without a display (Mesa's llvmpipe),
// whose "window" is an image that Present fills and a test can read back.
#pragma once

namespace plat::gfx {

enum class Backend { Window, Offscreen };

void UseBackend(Backend backend);
Backend CurrentBackend();

}  // namespace plat::gfx
