// The two programs as the user starts them: -h, --help, -v and --version
// are answered on the standard output before the editor is loaded (a
// program alone in a folder, without the editor library beside it, still
// answers them, and says on the standard error that it cannot start the
// editor otherwise); a copy started while another holds the program's lock
// (or, of either edition, the data tree's) says on the standard error which
// process runs, and ends; a start that cannot show its window says why and
// ends with status 1.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/map/map_startup.h"
#include "platform/base/instance_lock.h"
#include "platform/base/paths.h"
#include "tests/program/startup_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Output {
  int exitCode = -1;
  std::string out, err;
};

// Runs the program with the arguments in the folder, its standard output
// and error kept in files of the test's own folder.
Output RunProgram(const gwtest::TempDir& dir, const std::string& program, const std::string& arguments,
           const std::string& folder, const std::vector<std::string>& environment = {}) {
  const std::string command = "cd '" + folder + "' && '" + program + "' " + arguments + " >'" + dir.path() +
                              "/out' 2>'" + dir.path() + "/err'";
  const gwtest::ChildResult r = gwtest::RunChild("/bin/sh", {"-c", command}, environment);
  Output o;
  o.exitCode = r.pid > 0 && WIFEXITED(r.status) ? WEXITSTATUS(r.status) : -1;
  o.out = dir.Read("out");
  o.err = dir.Read("err");
  return o;
}

// The sanitizers' own reports stay out of the programs' output.
const std::vector<std::string> kQuiet = {"ASAN_OPTIONS=detect_leaks=0"};

TEST(Launcher, HelpAndVersionAreAnsweredWithoutTheEditorLibrary) {
  gwtest::TempDir dir;
  const std::string bin = plat::ModuleDir();
  // The programs copied alone into a folder: no editor library beside them.
  fs::create_directories(dir.path() + "/alone");
  for (const char* program : {"gridwright", "gridwright-later"})
    fs::copy_file(bin + "/" + program, dir.path() + "/alone/" + program);
  const struct {
    const char* program;
    const char* arguments;
    const char* out;  // exactly, or the start of the help
  } cases[] = {
      {"gridwright", "-v", "gridwright 1.0\n"},
      {"gridwright", "--version", "gridwright 1.0\n"},
      {"gridwright-later", "-v", "gridwright-later 1.0\n"},
      {"gridwright", "maps\\\\some.map -v", "gridwright 1.0\n"},
      {"gridwright", "-h", "usage: gridwright [NAME] [createfastload] [cr_crc]\n"},
      {"gridwright-later", "--help", "usage: gridwright-later [NAME] [createfastload] [cr_crc]\n"},
  };
  for (const auto& c : cases)
    for (const std::string& folder : {bin, dir.path() + "/alone"}) {
      SCOPED_TRACE(std::string(c.program) + " " + c.arguments + " in " + folder);
      const Output o = RunProgram(dir, folder + "/" + c.program, c.arguments, dir.path(), kQuiet);
      EXPECT_EQ(o.exitCode, 0) << o.err;
      EXPECT_EQ(o.out.substr(0, std::string(c.out).size()), c.out);
      EXPECT_EQ(o.err, "");
    }
  // The dynamic loader's own account of a version query: the window, the
  // renderer, the sound and the editor are not among the libraries loaded.
  {
    const std::string trace = dir.path() + "/loader";
    const Output o = RunProgram(dir, bin + "/gridwright-later", "-v", dir.path(),
                                {"ASAN_OPTIONS=detect_leaks=0", "LD_DEBUG=libs", "LD_DEBUG_OUTPUT=" + trace});
    EXPECT_EQ(o.out, "gridwright-later 1.0\n");
    std::string loaded;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.path().filename().string().rfind("loader", 0) == 0) loaded += dir.Read(entry.path().filename().string());
    EXPECT_NE(loaded.find("libc.so"), std::string::npos) << "the loader's account was kept";
    for (const char* heavy : {"gwplatform", "gridwright-editor", "SDL2", "libGL", "gstreamer", "vorbis"})
      EXPECT_EQ(loaded.find(heavy), std::string::npos) << heavy << " was loaded:\n" << loaded;
  }
  // The help names the short options too.
  const Output help = RunProgram(dir, bin + "/gridwright", "-h", dir.path(), kQuiet);
  EXPECT_NE(help.out.find("  -h, --help "), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("  -v, --version "), std::string::npos) << help.out;
  // Without an option the program needs its editor.
  const Output alone = RunProgram(dir, dir.path() + "/alone/gridwright", "", dir.path(), kQuiet);
  EXPECT_EQ(alone.exitCode, 1);
  EXPECT_EQ(alone.out, "");
  EXPECT_EQ(alone.err.rfind("gridwright: the editor cannot be loaded: ", 0), 0u) << alone.err;
}

// The first copy is this test, holding the lock of the demo's program and
// title in a runtime folder of the test's own; the real program started in
// the demo tree finds it and ends with one line on its standard error.
TEST(Launcher, ASecondCopySaysWhichProcessRuns) {
  const char* demo = std::getenv("GW_DEMO_TREE");
  if (!demo || !fs::exists(fs::path(demo) / "objects.res")) GTEST_SKIP() << "no built demo tree (GW_DEMO_TREE)";
  gwtest::TempDir dir;
  // A copy of the tree: the program opens its log there before it looks for
  // another copy.
  const std::string tree = dir.path() + "/demo";
  fs::copy(demo, tree, fs::copy_options::recursive);
  fs::create_directories(tree + "/logs");
  const std::string runtime = dir.path() + "/runtime";
  fs::create_directories(runtime);
  const std::vector<std::string> environment = {"ASAN_OPTIONS=detect_leaks=0", "XDG_RUNTIME_DIR=" + runtime,
                                                "XDG_CONFIG_HOME=" + dir.path() + "/config", "GW_WIN_BACKEND=headless",
                                                "GW_AUDIO=null"};
  const std::string previous = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  {
    // The demo's configuration names the title.
    plat::InstanceLock first("gridwright", "Gridwright Demo");
    ASSERT_TRUE(first.Acquire());
    const Output o = RunProgram(dir, plat::ModuleDir() + "/gridwright", "", tree, environment);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "gridwright is already running (process " + std::to_string(getpid()) +
                         "): that copy comes to the front, this one ends\n");
    EXPECT_TRUE(first.TakeFrontRequest()) << "the second copy asked the first to come to the front";
  }
  if (previous.empty())
    unsetenv("XDG_RUNTIME_DIR");
  else
    setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
}

// The environment of a real start in the test's folder: its own runtime
// folder (the locks), settings store and sound; no window layer asked for.
std::vector<std::string> StartEnvironment(const gwtest::TempDir& dir, const std::string& display) {
  fs::create_directories(dir.path() + "/runtime");
  return {"ASAN_OPTIONS=detect_leaks=0", "XDG_RUNTIME_DIR=" + dir.path() + "/runtime",
          "XDG_CONFIG_HOME=" + dir.path() + "/config", "GW_AUDIO=null", "GW_WIN_BACKEND=", "WAYLAND_DISPLAY=",
          "SDL_VIDEODRIVER=", "DISPLAY=" + display};
}

// A TCP port for X display number n (port 6000 + n) that nothing listens
// on, or, with `listening`, one this test listens on and never answers.
struct DisplayPort {
  int fd = -1;
  int number = -1;
  explicit DisplayPort(bool listening) {
    for (int n = 4000; n < 5000 && number < 0; ++n) {
      const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in at{};
      at.sin_family = AF_INET;
      at.sin_port = htons(uint16_t(6000 + n));
      at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && (!listening || listen(s, 4) == 0)) {
        number = n;
        fd = s;
      } else {
        close(s);
      }
    }
    // Nothing listens on a port bound and not listening: a connection is
    // refused.
  }
  ~DisplayPort() {
    if (fd >= 0) close(fd);
  }
  std::string Display() const { return "127.0.0.1:" + std::to_string(number); }
};

// The program never runs on unseen: a start without a display, on a display
// that refuses (where the display library would go on to a driver that
// shows nothing), or on a display that takes the connection and never
// answers, ends with a line on the standard error and status 1 within 20
// seconds, before it holds the program's lock. (Each start is cut off after
// 30 seconds, as a start that runs on would never end.)
TEST(Launcher, AStartThatCannotShowItsWindowEndsWithAMessageAndStatus1) {
  gwtest::TempDir dir;
  const std::string tree = programtest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty());
  const DisplayPort refusing(false), silent(true);
  ASSERT_GE(refusing.number, 0);
  ASSERT_GE(silent.number, 0);
  const struct {
    const char* what;
    std::string display;
    std::string says;
  } cases[] = {
      {"no display", "", "gridwright: there is no display to open the window on"},
      {"a display that refuses", refusing.Display(),
       "gridwright: no window can be opened on the display \"" + refusing.Display() + "\""},
      {"a display that never answers", silent.Display(),
       "gridwright: the display \"" + silent.Display() + "\" did not answer within"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto begin = std::chrono::steady_clock::now();
    const Output o = RunProgram(dir, "timeout", "30 '" + plat::ModuleDir() + "/gridwright'", tree,
                                StartEnvironment(dir, c.display));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    EXPECT_LT(seconds, 20.0);
  }
}

// One data tree, one editor: a copy of either edition started in a tree in
// which the other edition works says which program and process hold it,
// asks that one to the front and ends, before it writes anything there.
TEST(Launcher, ACopyStartedInATreeTheOtherEditionWorksInSaysSoAndEnds) {
  gwtest::TempDir dir;
  const std::string tree = programtest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty());
  std::vector<std::string> environment = StartEnvironment(dir, "");
  environment.push_back("GW_WIN_BACKEND=headless");
  const std::string previous = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
  setenv("XDG_RUNTIME_DIR", (dir.path() + "/runtime").c_str(), 1);
  for (const char* program : {"gridwright", "gridwright-later"}) {
    SCOPED_TRACE(program);
    const std::string other = std::string(program) == "gridwright" ? "gridwright-later" : "gridwright";
    std::unique_ptr<plat::InstanceLock> held(NewDataTreeLock(fs::canonical(tree).string()));
    ASSERT_TRUE(held->Acquire(other));
    const Output o = RunProgram(dir, "timeout", "30 '" + plat::ModuleDir() + "/" + program + "'", tree, environment);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, std::string(program) + ": " + other + " (process " + std::to_string(getpid()) +
                         ") works in this data tree, " + fs::canonical(tree).string() +
                         ": that copy comes to the front, this one ends\n");
    EXPECT_TRUE(held->TakeFrontRequest()) << "the copy asked the other edition to come to the front";
    EXPECT_FALSE(fs::exists(tree + "/maps/autosave.map"));
  }
  if (previous.empty())
    unsetenv("XDG_RUNTIME_DIR");
  else
    setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
}

}  // namespace
