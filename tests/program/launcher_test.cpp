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
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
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
  // A copy of the tree with the running copy's log, which the second copy
  // leaves as it is: it writes nothing in the tree.
  const std::string tree = dir.path() + "/demo";
  fs::copy(demo, tree, fs::copy_options::recursive);
  fs::create_directories(tree + "/logs");
  dir.Write("demo/logs/error.log", "the running copy's log\r\n");
  const auto files = programtest::FilesUnder(tree);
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
    EXPECT_EQ(programtest::ChangedFiles(files, programtest::FilesUnder(tree)), std::set<std::string>());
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

// A virtual X server of the test's own (Xvfb, on a display number it
// picks), seen through a relay on a TCP display: the relay passes
// everything on until a client asks for its first window, and from then on
// nothing, on any connection: a display that answered and then stopped.
// Slow, it stops only for a while: the connections open when the first
// window is asked for are held for kSlowHold (the start runs late), and
// from then on every new connection hears the server's first answer only
// after kSlowAnswer (a display that a busy machine makes slow to answer a
// new client); everything else passes.
class StoppingDisplay {
 public:
  static constexpr auto kSlowHold = std::chrono::milliseconds(10500);
  static constexpr auto kSlowAnswer = std::chrono::milliseconds(3500);
  explicit StoppingDisplay(bool slow = false) : slow_(slow) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const std::string fdText = std::to_string(fds[1]);
    xvfb_ = fork();
    if (xvfb_ == 0) {
      // The write end stays open in the server, which writes its number there.
      fcntl(fds[1], F_SETFD, 0);
      const int quiet = open("/dev/null", O_WRONLY);
      if (quiet >= 0) {
        dup2(quiet, 1);
        dup2(quiet, 2);
      }
      execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (xvfb_ > 0 && poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty() || listening_.number < 0) return;
    server_ = "/tmp/.X11-unix/X" + number;
    relay_ = std::thread([this] { Relay(); });
  }
  ~StoppingDisplay() {
    done_ = true;
    if (relay_.joinable()) relay_.join();
    for (const Link& l : links_) {
      close(l.client);
      close(l.server);
    }
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }
  bool Ready() const { return relay_.joinable(); }
  std::string Display() const { return listening_.Display(); }
  bool Stopped() const { return stopped_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Link {
    int client = -1, server = -1;
    bool setupDone = false;
    bool littleEndian = true;
    std::string pending;  // the client's bytes not yet passed on
    // Until then nothing is read from the client, or from the server.
    Clock::time_point clientHeld{}, serverHeld{};
  };

  void Relay() {
    while (!done_) {
      if (stopped_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      std::vector<pollfd> fds{{listening_.fd, POLLIN, 0}};
      const Clock::time_point now = Clock::now();
      // A held side is left out of the poll (-1): its bytes wait.
      for (const Link& l : links_) {
        fds.push_back({now < l.clientHeld ? -1 : l.client, POLLIN, 0});
        fds.push_back({now < l.serverHeld ? -1 : l.server, POLLIN, 0});
      }
      if (poll(fds.data(), fds.size(), 100) <= 0) continue;
      // Only the links that were polled: one accepted now has no entry in
      // fds until the next round.
      const size_t polled = links_.size();
      if (fds[0].revents & POLLIN) Accept();
      for (size_t i = 0; i < polled && !stopped_; ++i) {
        Link& l = links_[i];
        char buffer[65536];
        if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP)) {
          const ssize_t n = read(l.server, buffer, sizeof buffer);
          if (n > 0) SendAll(l.client, buffer, size_t(n));
        }
        if (fds[1 + 2 * i].revents & (POLLIN | POLLHUP)) {
          const ssize_t n = read(l.client, buffer, sizeof buffer);
          if (n > 0) {
            l.pending.append(buffer, size_t(n));
            PassRequests(l);
          }
        }
      }
    }
  }

  void Accept() {
    Link l;
    l.client = accept4(listening_.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (l.client < 0) return;
    l.server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::snprintf(at.sun_path, sizeof at.sun_path, "%s", server_.c_str());
    if (l.server < 0 || connect(l.server, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
      close(l.client);
      if (l.server >= 0) close(l.server);
      return;
    }
    if (slowSince_ != Clock::time_point()) l.serverHeld = Clock::now() + kSlowAnswer;
    links_.push_back(l);
  }

  // Passes on the client's whole requests, up to its first CreateWindow.
  void PassRequests(Link& l) {
    auto card16 = [&l](size_t at) {
      const auto b0 = uint8_t(l.pending[at]), b1 = uint8_t(l.pending[at + 1]);
      return l.littleEndian ? uint32_t(b0 | b1 << 8) : uint32_t(b0 << 8 | b1);
    };
    auto card32 = [&](size_t at) {
      return l.littleEndian ? card16(at) | card16(at + 2) << 16 : card16(at) << 16 | card16(at + 2);
    };
    size_t passed = 0;
    for (;;) {
      const size_t left = l.pending.size() - passed;
      size_t length = 0;
      if (!l.setupDone) {
        // The connection setup: 12 bytes and the padded authorization.
        if (left < 12) break;
        l.littleEndian = l.pending[passed] == 'l';
        length = 12 + (card16(passed + 6) + 3) / 4 * 4 + (card16(passed + 8) + 3) / 4 * 4;
      } else {
        if (left < 4) break;
        length = size_t(card16(passed + 2)) * 4;
        if (length == 0) {
          // A big request: its length follows.
          if (left < 8) break;
          length = size_t(card32(passed + 4)) * 4;
        }
        if (left >= length && uint8_t(l.pending[passed]) == 1 && !slow_) {
          // CreateWindow: nothing more is passed on, on any connection.
          SendAll(l.server, l.pending.data(), passed);
          stopped_ = true;
          return;
        }
        if (left >= length && uint8_t(l.pending[passed]) == 1 && slowSince_ == Clock::time_point()) {
          // The first CreateWindow: the connections open now are held.
          slowSince_ = Clock::now();
          for (Link& held : links_) held.clientHeld = held.serverHeld = slowSince_ + kSlowHold;
        }
      }
      if (left < length) break;
      passed += length;
      l.setupDone = true;
    }
    SendAll(l.server, l.pending.data(), passed);
    l.pending.erase(0, passed);
  }

  static void SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
      const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return;
      data += n;
      size -= size_t(n);
    }
  }

  pid_t xvfb_ = -1;
  std::string server_;
  DisplayPort listening_{true};
  std::vector<Link> links_;
  std::thread relay_;
  const bool slow_;
  Clock::time_point slowSince_{};
  std::atomic<bool> done_{false}, stopped_{false};
};

// A display that answered and then stopped answering, here once the program
// asks for its window, ends the start as one that never answered does:
// with a line on the standard error and status 1 within 20 seconds.
TEST(Launcher, ADisplayThatAnswersAndThenStopsEndsTheStartWithinTwentySeconds) {
  StoppingDisplay display;
  if (!display.Ready()) GTEST_SKIP() << "no virtual X server (Xvfb)";
  gwtest::TempDir dir;
  const std::string tree = programtest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty());
  const auto begin = std::chrono::steady_clock::now();
  const Output o = RunProgram(dir, "timeout", "30 '" + plat::ModuleDir() + "/gridwright'", tree,
                              StartEnvironment(dir, display.Display()));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_TRUE(display.Stopped()) << "the program asked for its window";
  EXPECT_EQ(o.exitCode, 1) << o.err;
  EXPECT_NE(o.err.find("gridwright: the display \"" + display.Display() + "\" stopped answering"), std::string::npos)
      << o.err;
  EXPECT_LT(seconds, 20.0);
}

// A display that is only slow to answer while the start runs late (the
// program's first window waits longer than the start is given, and the
// display then takes more than 3 seconds to answer a new client, as a busy
// machine's X server drawing the program's frames did) does not end the
// start: the program starts and runs until it is stopped.
TEST(Launcher, ADisplaySlowToAnswerWhileTheStartRunsLateDoesNotEndIt) {
  StoppingDisplay display(true);
  if (!display.Ready()) GTEST_SKIP() << "no virtual X server (Xvfb)";
  gwtest::TempDir dir;
  const std::string tree = programtest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty());
  const Output o = RunProgram(dir, "timeout", "25 '" + plat::ModuleDir() + "/gridwright'", tree,
                              StartEnvironment(dir, display.Display()));
  EXPECT_EQ(o.exitCode, 124) << "the program ran until the time out stopped it\n" << o.err;
  EXPECT_EQ(o.err.find("stopped answering"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("nothing can be shown"), std::string::npos) << o.err;
}

// One data tree, one editor: a copy of either edition started in a tree in
// which the other edition works says which program and process hold it,
// asks that one to the front and ends, and writes nothing there: the log of
// the copy that works stays as it is, and no log of its own is left.
TEST(Launcher, ACopyStartedInATreeTheOtherEditionWorksInSaysSoAndEnds) {
  gwtest::TempDir dir;
  const std::string tree = programtest::CopyDemoTree(dir);
  ASSERT_FALSE(tree.empty());
  dir.Write("demo/logs/error.log", "the log of the copy that works here\r\n");
  const auto files = programtest::FilesUnder(tree);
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
    EXPECT_EQ(programtest::ChangedFiles(files, programtest::FilesUnder(tree)), std::set<std::string>());
  }
  if (previous.empty())
    unsetenv("XDG_RUNTIME_DIR");
  else
    setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
}

}  // namespace
