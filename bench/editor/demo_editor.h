// The editor started headless on the offscreen device in a temporary copy of
// the built demo tree (GW_DEMO_TREE, else the tree the build made), on the
// manual clock; the copy is removed when it goes. The benchmarks of the
// program's and the editor's frames start it once.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/support/run_folder.h"
#include "editor/map_edit.h"
#include "editor/resources.h"
#include "engine/world/sprite.h"
#include "engine/world/vid.h"
#include "platform/base/clock.h"
#include "platform/gfx/gfx_backend.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"

class DEMO_EDITOR {
 public:
  // `name` tells the copies of the benchmarks apart; the clock starts at
  // startMs.
  DEMO_EDITOR(const char* builtTree, const std::string& name, uint32_t startMs) {
    namespace fs = std::filesystem;
    const char* env = std::getenv("GW_DEMO_TREE");
    const fs::path source = env ? env : builtTree;
    root_ = benchsupport::MakeRunFolder(name);
    fs::copy(source, root_ / "demo", fs::copy_options::recursive);
    fs::create_directories(root_ / "demo" / "logs");
    oldCwd_ = fs::current_path();
    fs::current_path(root_ / "demo");
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("GW_AUDIO", "null", 1);
    plat::StartWindowSystem("headless");
    plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
    LoadEditorResources();
    SetProgramBaseName("gridwright");
    plat::UseManualClock(startMs);
    edit_ = std::make_unique<MAP_EDIT>(nullptr, nullptr, STRING(""), SW_SHOWNORMAL, GraphParams);
    GlobalMap = edit_.get();
    plat::headless::SwitchApp(true);
  }
  ~DEMO_EDITOR() {
    edit_.reset();
    plat::UseRealClock();
    plat::StopWindowSystem();
    std::filesystem::current_path(oldCwd_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  DEMO_EDITOR(const DEMO_EDITOR&) = delete;
  DEMO_EDITOR& operator=(const DEMO_EDITOR&) = delete;
  // Null when the start-up failed (no demo tree).
  MAP_EDIT* Edit() { return edit_ && edit_->IsStarted() ? edit_.get() : nullptr; }

 private:
  std::filesystem::path root_;
  std::filesystem::path oldCwd_;
  std::unique_ptr<MAP_EDIT> edit_;
};

// The first loaded type of the kind (sprite-type mask) whose sprites this
// build makes, or null.
inline VID* FirstVidOfKind(MAP_EDIT& edit, uint32_t mask) {
  for (int n = 0; n < edit.GetVidCount(); ++n) {
    if (!edit.IsVidLoaded(n) || !(edit.GetVid(n)->SpriteType & mask)) continue;
    if (SPRITE* probe = edit.CreateSprite(edit.GetVid(n), VECTOR3(100.0f, 100.0f, 0.0f), DIRECTION(0), nullptr)) {
      probe->Delete();
      return edit.GetVid(n);
    }
  }
  return nullptr;
}
