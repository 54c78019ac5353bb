// A start of the program, one frame and quit wait for the disk no more often
// than they change files: the settings store and the log are written once
// (the store counted by the program's own file layer), and only what changed
// is synced. The real program entry runs headless on a
// copy of the demo tree in a child process; every fsync and fdatasync it
// makes is counted here, and the files of the tree (the settings store
// included) are compared before and after the run.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/map_edit.h"
#include "platform/base/paths.h"
#include "platform/win/headless/headless.h"
#include "platform/win/window.h"
#include "tests/program/startup_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

// The settings store of the program in the tree (XDG_CONFIG_HOME is the
// tree's "config").
constexpr const char* kStore = "config/gridwright/registry.reg";

// The files synced in this process, by the name each had when it was synced.
std::vector<std::string>& Synced() {
  static std::vector<std::string> names;
  return names;
}

void NoteSync(int fd) {
  char link[64], name[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, name, sizeof name - 1);
  Synced().push_back(n > 0 ? std::string(name, size_t(n)) : "fd " + std::to_string(fd));
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Every sync of the program passes through here on its way to the C library.
extern "C" int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  NoteSync(fd);
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto real = Next<int (*)(int)>("fdatasync");
  NoteSync(fd);
  return real(fd);
}

namespace {

// Activates the window at the first tick and closes it once a frame was drawn.
void OneFrameThenQuit(HWND, UINT, UINT_PTR, DWORD) {
  auto* edit = dynamic_cast<MAP_EDIT*>(GlobalMap.Get());
  if (!edit || !edit->GetWindow()) return;
  plat::headless::SwitchApp(true);
  if (edit->GetDrawnFrames() > 0) plat::PostMessage(edit->GetWindow(), WM_CLOSE, 0, 0);
}

struct StartRun {
  int exitCode = -1;
  int storeWrites = -1;
  std::vector<std::string> synced;
  std::set<std::string> changed;
};

// One start, one frame and quit of the program in the tree.
StartRun StartOnce(const std::string& tree) {
  const auto before = programtest::FilesUnder(tree);
  const std::string text = gwtest::TextOfChild([&tree] {
    Synced().clear();
    const int code = programtest::RunProgramHere(tree, OneFrameThenQuit);
    // How often the program's own file layer put a new store in place.
    std::string out = std::to_string(code) + "\n" + std::to_string(plat::ReplacementsOf(kStore)) + "\n";
    for (const std::string& name : Synced()) out += name + "\n";
    return out;
  });
  StartRun run;
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
    const std::string line = text.substr(at, nl - at);
    if (at == 0)
      run.exitCode = std::atoi(line.c_str());
    else if (run.storeWrites < 0)
      run.storeWrites = std::atoi(line.c_str());
    else
      run.synced.push_back(line);
  }
  run.changed = programtest::ChangedFiles(before, programtest::FilesUnder(tree));
  return run;
}

TEST(StartFsync, AStartAFrameAndQuitSyncNoMoreThanTheFilesTheyChange) {
  gwtest::TempDir dir;
  const std::string tree = programtest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty());

  // The first start writes the settings store anew, the second finds it as
  // it left it; both file their log.
  for (const char* which : {"first start", "second start"}) {
    const StartRun run = StartOnce(tree);
    EXPECT_EQ(run.exitCode, 0) << which;
    EXPECT_TRUE(run.changed.count("logs/error.log")) << which;
    EXPECT_LE(run.synced.size(), run.changed.size())
        << which << ": synced " << ::testing::PrintToString(run.synced) << ", changed "
        << ::testing::PrintToString(run.changed);
    // The settings store, when the run changed it, is made durable, once.
    int storeSyncs = 0;
    for (const std::string& name : run.synced) storeSyncs += name.find("registry.reg") != std::string::npos;
    EXPECT_EQ(storeSyncs, run.changed.count(kStore) ? 1 : 0) << which << ": " << ::testing::PrintToString(run.synced);
    // A start writes the store at most once, however many settings it makes.
    EXPECT_EQ(run.storeWrites, run.changed.count(kStore) ? 1 : 0) << which;
    if (which == std::string("first start")) {
      EXPECT_TRUE(run.changed.count(kStore));
    }
  }
}

}  // namespace
