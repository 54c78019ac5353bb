// The short names by which the steps of a test program of the editor under
// SDL reach the program's one step script.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/win/sdl/sdl_window.h"
#include "tests/editor/sdl/step_script.h"

namespace editortest {

// The one step script of the test program.
inline STEP_SCRIPT& TheScript() {
  static STEP_SCRIPT script;
  return script;
}

namespace steps {

inline void Fail(const std::string& why) { TheScript().Fail(why); }
inline void Expect(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}
// The script's timer.
inline void Tick(HWND, UINT, UINT_PTR, DWORD) { TheScript().Tick(); }
inline void Do(const std::string& what, std::function<void()> action) { TheScript().Do(what, std::move(action)); }
inline void Until(const std::string& what, std::function<bool()> done, int limit = 100) {
  TheScript().Until(what, std::move(done), limit);
}
inline void Frames(int n) { TheScript().Frames(n); }

// The window's next frame kept as a picture beside the program, for a person
// to look at; its file's name is asked for when the step runs (the edition
// is known by then).
inline void KeepPicture(const std::string& what, std::function<std::string()> fileName) {
  Do(what, [fileName] {
    const std::string name = fileName();
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    for (int i = 0; i < 2; ++i)
      if (!plat::sdl::CaptureFrame(&pixels, &width, &height)) return Fail("no frame captured");
    Expect(plat::WriteFileAtomic(plat::ModuleDir() + "/" + name, plat::gfx::EncodePng(pixels.data(), width, height)),
           "the picture " + name + " is not written");
  });
}

// A key of the X server pressed and let go (named as X names it).
inline void PressX(const char* key) {
  PressXKey(key, true);
  PressXKey(key, false);
}
inline void XKey(const std::string& what, const char* key) {
  Do(what, [key] { PressX(key); });
}
// A click of the X server's left button at a point of the screen, as a
// quick hand gives it.
inline void XClickAt(POINT p) {
  MoveXPointer(int(p.x), int(p.y));
  PressXButton(1, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(12));
  PressXButton(1, false);
}

}  // namespace steps
}  // namespace editortest
