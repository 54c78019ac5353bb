// The short names by which the steps of a test program of the editor under
// SDL reach the program's one step script, and the steps, frames and runs
// those programs share.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/paths.h"
#include "platform/gfx/image_file.h"
#include "platform/win/sdl/sdl_window.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/step_script.h"
#include "tests/editor/sdl/x_pointer.h"

namespace editortest {

// The one step script of the test program.
inline STEP_SCRIPT& TheScript() {
  static STEP_SCRIPT script;
  return script;
}

// The editions a program runs the editor in: the first in a window, the
// later one in full screen (its own default), where a window of the mode's
// size stands in for the screen.
struct RUN {
  Edition edition;
  bool fullScreen;
  const char* name;
};
inline constexpr RUN kRuns[] = {{Edition::First, false, "FirstEdition"}, {Edition::Later, true, "LaterEdition"}};

// The frame the window shows: its pixels 0xRRGGBB, the window's top left
// corner at (0, 0).
struct FRAME {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFu; }
  bool Black(int x, int y) const { return Inside(x, y) && At(x, y) == 0; }
};

inline bool Capture(FRAME* frame) {
  // The first frame lays out what changed; the second shows it.
  for (int i = 0; i < 2; ++i)
    if (!plat::sdl::CaptureFrame(&frame->pixels, &frame->width, &frame->height)) return false;
  return true;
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

// A key pressed and let go on the X server's keyboard, now; and as a step.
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

// A key pressed with another held (a modifier).
inline void XChord(const std::string& what, const char* held, const char* key) {
  Do(what, [held, key] {
    PressXKey(held, true);
    PressX(key);
    PressXKey(held, false);
  });
}

// A click with the X server's left button, the pointer resting a few frames
// first as a hand does.
inline void XClick(const std::string& what, std::function<POINT()> where) {
  Do("point at " + what, [where] {
    const POINT p = where();
    MoveXPointer(p.x, p.y);
  });
  Frames(3);
  Do("press on " + what, [] { PressXButton(1, true); });
  Frames(2);
  Do("let go on " + what, [] { PressXButton(1, false); });
  Frames(2);
}

// The box or dialog with the caption comes up on top (of `under`, when
// given) and is drawn.
inline void Shown(const std::string& caption, std::shared_ptr<HWND> into, std::shared_ptr<HWND> under = nullptr) {
  auto shown = std::make_shared<int>(-1);
  Until("\"" + caption + "\" drawn", [caption, into, under, shown] {
    HWND top = TopDialog(caption.c_str());
    if (!top || (under && top == *under)) return false;
    *into = top;
    if (*shown < 0) *shown = plat::sdl::FramesShown();
    return plat::sdl::FramesShown() >= *shown + 3;
  });
}

// The quest editor's window comes up (with its graph view) and is drawn.
inline void QuestEditorShown(std::shared_ptr<HWND> quest) {
  Until("the quest editor", [quest] {
    *quest = plat::FindWindow(nullptr, "Lorewright");
    return *quest && plat::IsWindowVisible(*quest) && QuestGraphView(*quest);
  }, 50);
  Frames(5);
}

// A double click on the graph's first quest (the demo's 1_0, one column left
// of the grid's origin), which opens it in the property window.
inline void DoubleClickTheFirstQuest(std::shared_ptr<HWND> quest) {
  Do("a double click on the first quest", [quest] {
    POINT p{35, 85};
    plat::ClientToScreen(QuestGraphView(*quest), &p);
    ClickAt(p, 2);
  });
}

}  // namespace steps
}  // namespace editortest
