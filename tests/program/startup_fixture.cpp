/*
 * Sets up the program's start-up for tests in two ways. The fixture builds a MAP inside the test
 * process, on a temporary folder with an offscreen backend and a headless window system, and takes
 * that global state down again afterwards. The free functions copy the built demo tree and run the
 * real program entry on it, normally in a forked child so that its environment, working folder and
 * even a fatal signal stay out of the test process. Snapshots of a tree taken before and after a
 * run are compared by content.
 */
#include "tests/program/startup_fixture.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "editor/resources.h"
#include "editor/win_main.h"
#include "engine/foundation/game_clock.h"
#include "engine/render/graph.h"
#include "platform/base/paths.h"

namespace programtest {

void StartupTest::SetUp() {
  // The single-instance lock lives in the test's own runtime folder.
  setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  plat::gfx::UseBackend(plat::gfx::Backend::Offscreen);
  plat::gfx::ClearInjectedFailures();
  plat::gfx::ResetDeviceConfig();
  ASSERT_TRUE(plat::StartWindowSystem("headless"));
  plat::SetScreenSize(1024, 768);
  // Read the shaders before the working folder changes below: without GW_SOURCE_DIR the path
  // starts at "..", which is relative to the folder the test was started in.
  const char* root = std::getenv("GW_SOURCE_DIR");
  for (const char* fx : {"pseudo3d.fx", "pseudo3dnew.fx"}) {
    std::string bytes;
    ASSERT_TRUE(plat::ReadWholeFile(std::string(root ? root : "..") + "/data/demo/vid/" + fx, bytes)) << fx;
    dir_.Write(std::string("vid/") + fx, bytes);
  }
  dir_.Write("logs/keep", "");
  cwd_ = std::make_unique<gwtest::WorkingFolder>(dir_.path());
  registry_ = std::make_unique<gwtest::TempRegistry>(dir_);
  // The editor's menu, accelerators and start dialog.
  ASSERT_TRUE(LoadEditorResources());
  SetProgramBaseName(kProgramName);
  // Throwing turns a fatal exit into an exception the test can catch, where the process would
  // otherwise end; the count stays readable afterwards.
  oldFatal_ = plat::SetFatalExitHandler([this](int code) {
    ++fatalExits_;
    throw plat::FatalExitException{code};
  });
  // The log the start-up opens is the run's own.
  ASSERT_EQ(ErrorLog, nullptr);
  GameClock = 10;
}

// The map goes first, while the log and window system it was built with still exist. ErrorLog must
// end up null because the next SetUp asserts it.
void StartupTest::TearDown() {
  map_.reset();
  delete ErrorLog;
  ErrorLog = nullptr;
  plat::SetFatalExitHandler(oldFatal_);
  SetProgramBaseName("");
  registry_.reset();
  cwd_.reset();
  plat::StopWindowSystem();
  plat::gfx::ClearInjectedFailures();
  plat::gfx::ResetDeviceConfig();
  unsetenv("XDG_RUNTIME_DIR");
}

// Only the fields of ObjectType vary; the rest is fixed filler. In the per-animation rows only the
// first column is filled, so frames = 4 gives "NoFrame = 4 0 0 ...". The relative names below need
// the working folder SetUp entered.
void StartupTest::WriteObjects(const std::vector<ObjectType>& types) {
  std::string ini = kObjectDeclarations;
  for (const ObjectType& t : types) {
    const std::string zeros17 = "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";
    ini += "\nNumber = " + std::to_string(t.number) + "\nName = " + t.name +
           "\nSpriteType = " + std::to_string(t.spriteType) +
           "\nSpriteClass = " + std::to_string(t.spriteClass) + "\nProperty = 0\nMoveMask = 0\nSizeXYZ = 16 16 16\nMaxHp = 0"
           "\nMaxSpeed = 0 0\nMaxZSpeed = 0 0\nAcceleration = 999999 999999\nRotationPeriod = 0\nNWeapon = 0"
           "\nDeathRange = 0\nDeathDamageMinMax = 0 0\nDeathPush = 0\nLinkXYZ = 0 0 0\nLinkVid = 0\nTopZ = 0"
           "\nMoveUpZ = 0\nMoveDownZ = 0\nLifeTime = 999999\nReserved = 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"
           "\nNoDir = 1\nNoFrame = " +
           std::to_string(t.frames) + " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nSFX = " + zeros17 +
           "\nFrameSpeed = 100 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nChildX = " + zeros17 + "\nChildY = " + zeros17 +
           "\nChildZ = " + zeros17 + "\nChildVid = " + zeros17 + "\nNoChild = " + zeros17 +
           "\nGammaRGBA = 0 0 0 0\nScaleXYZ = 1 1 1\nFileName = " + t.file + "\n";
  }
  dir_.Write("objects.ini", ini);
  RESOURCE res;
  ASSERT_EQ(res.Create("objects.res", FourCC("DATA")), 0);
  ASSERT_EQ(res.CompileIni("objects.ini"), 0);
  ASSERT_EQ(res.Close(), 0);
}

// Resets the graphics parameters so nothing carries over from an earlier start. A second call
// without Finish builds the new map before the old one is destroyed.
MAP& StartupTest::Start(const std::string& commandLine) {
  GraphParams = GRAPH_PARAMS();
  map_ = std::make_unique<MAP>(nullptr, nullptr, STRING(commandLine.c_str()), SW_SHOWNORMAL, GraphParams);
  return *map_;
}

void StartupTest::Finish() { map_.reset(); }

std::vector<std::string> StartupTest::DatedLogs() const {
  std::vector<std::string> names;
  if (DIR* d = opendir((dir_.path() + "/logs").c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      // rfind at position 0 is a prefix test: "error-1.log" is listed, "error.log" and "keep" are
      // not.
      if (name.rfind("error", 0) == 0 && name != "error.log") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

void StartupTest::UseDemoTree() {
  namespace fs = std::filesystem;
  const char* demo = std::getenv("GW_DEMO_TREE");
  ASSERT_TRUE(demo && fs::exists(fs::path(demo) / "objects.res")) << "the built demo tree (GW_DEMO_TREE)";
  // SetUp has already written files here, and without overwrite_existing a name that is also in
  // the demo tree would make the copy throw.
  fs::copy(demo, dir_.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  SetProgramBaseName("gridwright");
}

std::string CopyDemoTree(const gwtest::TempDir& dir) {
  namespace fs = std::filesystem;
  const char* demo = std::getenv("GW_DEMO_TREE");
  if (!demo || !fs::exists(fs::path(demo) / "objects.res")) {
    // ASSERT needs a void function, so the failure is recorded and callers check for the empty
    // path.
    ADD_FAILURE() << "the built demo tree (GW_DEMO_TREE)";
    return {};
  }
  const std::string tree = dir.path() + "/demo";
  fs::copy(demo, tree, fs::copy_options::recursive);
  fs::create_directories(tree + "/logs");
  // Whatever log a test reads later then comes from its own run.
  fs::remove(tree + "/logs/error.log");
  return tree;
}

std::map<std::string, std::string> FilesUnder(const std::string& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string bytes;
    plat::ReadWholeFile(e.path().string(), bytes);
    files[fs::relative(e.path(), root).string()] = bytes;
  }
  return files;
}

// Added, removed and altered files count; one rewritten with the same bytes does not. From {a:1,
// b:2} to {a:1, c:3} the result is b and c.
std::set<std::string> ChangedFiles(const std::map<std::string, std::string>& before,
                                   const std::map<std::string, std::string>& after) {
  std::set<std::string> changed;
  for (const auto& [name, bytes] : after) {
    const auto it = before.find(name);
    if (it == before.end() || it->second != bytes) changed.insert(name);
  }
  for (const auto& [name, bytes] : before)
    if (!after.count(name)) changed.insert(name);
  return changed;
}

// Alters the whole process, so call it in a child. The tree's path must be absolute, as the
// variables are used after chdir. 90 and 91 mark a failure before the program ran.
int RunProgramHere(const std::string& tree, TIMERPROC userTick, Edition edition, const std::function<void()>& started) {
  if (chdir(tree.c_str()) != 0) return 90;
  setenv("XDG_RUNTIME_DIR", tree.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (tree + "/config").c_str(), 1);
  setenv("GW_AUDIO", "null", 1);
  if (!plat::StartWindowSystem("headless")) return 91;
  if (started) started();
  // The program's name, as the installed program has it: its configuration
  // is "gridwright.cfg" or "gridwright-later.cfg".
  std::string name = edition == Edition::Later ? "gridwright-later" : "gridwright";
  SetProgramBaseName(STRING(name.c_str()));
  // Set before the entry, which returns only when the program ends; ticks may therefore arrive
  // before the editor exists.
  plat::SetTimer(nullptr, 0, 100, userTick);
  char* argv[] = {name.data(), nullptr};
  const int code = ProgramMain(1, argv, edition);
  plat::StopWindowSystem();
  return code;
}

int RunProgramIn(const std::string& tree, TIMERPROC userTick, Edition edition, const std::function<void()>& started) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  // _exit skips the exit handlers and stream flushes inherited from the test process.
  if (pid == 0) _exit(RunProgramHere(tree, userTick, edition, started));
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A signal is told apart from a normal exit the way a shell does it: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace programtest
