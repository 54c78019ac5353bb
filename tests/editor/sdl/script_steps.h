// The short names by which the steps of a test program of the editor under
// SDL reach the program's one step script.
#pragma once

#include <functional>
#include <string>
#include <utility>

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

}  // namespace steps
}  // namespace editortest
