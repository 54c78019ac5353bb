// The short names by which the steps of a test program of the editor under
// SDL reach the program's one step script.
#pragma once

#include <functional>
#include <memory>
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
