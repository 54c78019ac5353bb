// The editor on a copy of the built demo tree in a real SDL window under a
// virtual X server: what the screenshot tests of the editor share.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/win_main.h"
#include "engine/foundation/edition.h"
#include "engine/foundation/registry.h"
#include "engine/map/map.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/editor/sdl/user_input_under_sdl.h"
#include "tests/editor/sdl/x_pointer.h"
#include "tests/support/temp_dir.h"

namespace editortest {

// The built demo tree (GW_DEMO_TREE) copied into the folder as "demo", with
// an empty "logs" folder; empty when the environment names no built tree.
inline std::string CopyDemoTree(const gwtest::TempDir& dir) {
  namespace fs = std::filesystem;
  const char* demo = std::getenv("GW_DEMO_TREE");
  if (!demo || !fs::exists(fs::path(demo) / "objects.res")) return {};
  const std::string tree = dir.path() + "/demo";
  fs::copy(demo, tree, fs::copy_options::recursive);
  fs::create_directories(tree + "/logs");
  return tree;
}

// Runs the edition's program in the tree (its working directory while it
// runs), in an SDL window, with the tick every 100 ms; the program's exit
// code. The settings and runtime folder stay inside the tree and sound goes
// to the null backend. The program runs in a window unless asked for full
// screen: a virtual X server has no display mode to switch to, and a window
// of the mode's size stands in for the screen then.
inline int RunEditorUnderSdl(const std::string& tree, Edition edition, TIMERPROC tick, bool fullScreen = false) {
  const std::filesystem::path oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(tree);
  setenv("XDG_RUNTIME_DIR", tree.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (tree + "/config").c_str(), 1);
  setenv("GW_AUDIO", "null", 1);
  const char* program = edition == Edition::Later ? "gridwright-later" : "gridwright";
  {
    REGISTRY settings((std::string("SOFTWARE\\Pellwick\\") + program).c_str());
    settings.SetInt("FullScreen", fullScreen ? 1 : 0);
  }
  if (!plat::StartWindowSystem("sdl")) {
    std::filesystem::current_path(oldCwd);
    return -1;
  }
  SetProgramBaseName(program);
  plat::SetTimer(nullptr, 0, 100, tick);
  std::string name = program;
  char* argv[] = {name.data(), nullptr};
  const int code = ProgramMain(1, argv, edition);
  plat::StopWindowSystem();
  std::filesystem::current_path(oldCwd);
  return code;
}

// A test that drives the editor on a copy of the demo tree with the X
// server's own pointer and keys: skipped without a display, failed without
// the server's test extension or the built tree. The copy is in tree_.
template <class Base = ::testing::Test>
class UnderXPointer : public Base {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(OpenXPointer()) << "the X server's test extension";
    opened_ = true;
    tree_ = CopyDemoTree(dir_);
    ASSERT_FALSE(tree_.empty()) << "the built demo tree (GW_DEMO_TREE)";
  }
  void TearDown() override {
    if (opened_) CloseXPointer();
  }

  gwtest::TempDir dir_;
  std::string tree_;

 private:
  bool opened_ = false;
};

using sdluser::CentreOf;

// Clicks the X server's left button at a point of the screen, `clicks`
// times in quick succession.
inline void ClickAt(POINT screen, int clicks = 1) {
  MoveXPointer(int(screen.x), int(screen.y));
  for (int i = 0; i < clicks; ++i) {
    PressXButton(1, true);
    PressXButton(1, false);
  }
}

// The quest editor's graph view: the child of its main window so named.
inline HWND QuestGraphView(HWND quest) {
  for (HWND c = plat::GetWindow(quest, GW_CHILD); c; c = plat::GetWindow(c, GW_HWNDNEXT))
    if (plat::GetWindowTextString(c) == "qLorewrightWnd") return c;
  return nullptr;
}

// Closes the editor's window as a user would who keeps no edit: the
// question whether to save them is answered No. (A map as it was opened asks
// nothing, and the answer is not used.)
inline void CloseWithoutSaving(HWND window) {
  plat::headless::OnNextModalDialog([](HWND box) { plat::headless::Click(box, IDNO); });
  plat::PostMessage(window, WM_CLOSE, 0, 0);
}

}  // namespace editortest
