// A script for the editor under a virtual X server, driven by a timer of the
// window layer: one step a tick, each asked again on the next tick until it
// is done or its ticks run out. After a failure the run is let go: the
// dialog or box on top ends, one a tick, and the window closes without
// saving. Each step done ("done <step>") and each failure ("FAIL <why>") is
// told to `tell` where it is set: a run in a child process writes them to a
// report its parent reads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/map_edit.h"
#include "platform/win/commctrl_defs.h"
#include "platform/win/dialog.h"
#include "platform/win/headless/headless.h"
#include "platform/win/sdl/sdl_window.h"
#include "tests/editor/sdl/demo_under_sdl.h"
#include "tests/editor/sdl/x_pointer.h"

namespace editortest {

struct STEP {
  std::string what;
  std::function<bool()> done;  // true when the step is done
  int limit = 100;             // ticks (of 100 ms) it may take
};

struct STEP_SCRIPT {
  std::vector<STEP> steps;
  size_t next = 0;
  int ticks = 0;
  bool inTick = false;
  bool closing = false;
  std::vector<std::string> failures;
  std::function<void(const std::string&)> tell;

  bool Done() const { return next == steps.size(); }
  // The step the script stopped at, for a message.
  std::string Stopped() const { return Done() ? std::string() : steps[next].what; }
  void Fail(const std::string& why) {
    failures.push_back(why);
    if (tell) tell("FAIL " + why);
  }
  void Until(const std::string& what, std::function<bool()> done, int limit = 100) {
    steps.push_back({what, std::move(done), limit});
  }
  void Do(const std::string& what, std::function<void()> action) {
    Until(what, [action] {
      action();
      return true;
    });
  }

  static MAP_EDIT* Editor() { return dynamic_cast<MAP_EDIT*>(GlobalMap.Get()); }

  // The window shows `n` more frames.
  void Frames(int n) {
    auto start = std::make_shared<int>(-1);
    Until("the window draws " + std::to_string(n) + " more frames", [start, n] {
      if (*start < 0) *start = plat::sdl::FramesShown();
      return plat::sdl::FramesShown() >= *start + n;
    });
  }

  // The start of a run: the editor draws the demo map, and the pointer
  // rests on its window.
  void StartOnTheDemoMap() {
    Until("the editor draws the demo map", [] { return plat::sdl::FramesShown() >= 5; });
    Do("the pointer rests on the window", [] {
      RECT r{};
      plat::GetWindowRect(Editor()->GetWindow(), &r);
      MoveXPointer((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    });
    Frames(3);
  }

  // The end of a run that leaves the editor open: its window closes without
  // saving. (The script stays where it is while it runs.)
  void CloseTheEditor() {
    Do("the last step", [this] {
      closing = true;
      CloseWithoutSaving(Editor()->GetWindow());
    });
  }

  // The middle of a button of the editor's toolbar on the screen.
  static POINT ToolbarButtonPoint(UINT command) {
    RECT r{};
    plat::SendMessage(Editor()->GetToolbar(), TB_GETRECT, command, reinterpret_cast<LPARAM>(&r));
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    plat::ClientToScreen(Editor()->GetToolbar(), &centre);
    return centre;
  }

  void Unwind() {
    if (HWND dialog = plat::headless::ActiveModalDialog()) {
      plat::EndDialog(dialog, IDNO);
      return;
    }
    if (closing) return;
    closing = true;
    CloseWithoutSaving(Editor()->GetWindow());
  }

  void Tick() {
    MAP_EDIT* edit = Editor();
    // Modal loops that a step starts run the timer too: they wait.
    if (!edit || !edit->GetWindow() || inTick) return;
    inTick = true;
    // A virtual X server has no window manager to activate the window.
    edit->SetFlag(MAP_ACTIVE, true);
    if (!failures.empty()) {
      Unwind();
    } else if (next < steps.size()) {
      STEP& step = steps[next];
      if (step.done()) {
        if (tell) tell("done " + step.what);
        ++next;
        ticks = 0;
      } else if (++ticks > step.limit) {
        Fail("no end to: " + step.what);
      }
    }
    inTick = false;
  }
};

// The dialog or box on top, when its caption is `caption`.
inline HWND TopDialog(const char* caption) {
  HWND dialog = plat::headless::ActiveModalDialog();
  return dialog && plat::GetWindowTextString(dialog) == caption ? dialog : nullptr;
}

// Where the toolbar's Map property button is on the screen.
inline POINT MapPropertyButton() {
  HWND toolbar = STEP_SCRIPT::Editor()->GetToolbar();
  RECT r{};
  plat::SendMessage(toolbar, TB_GETRECT, CMD_MAP_PROPERTY, reinterpret_cast<LPARAM>(&r));
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  plat::ClientToScreen(toolbar, &centre);
  return centre;
}

}  // namespace editortest
