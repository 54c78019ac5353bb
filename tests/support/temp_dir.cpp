#include "tests/support/temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "tests/support/child_process.h"

namespace gwtest {

namespace fs = std::filesystem;

TempDir::TempDir() {
  oldCwd_ = plat::CurrentDir();
  std::string pattern = (fs::temp_directory_path() / "gwtest-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) std::abort();
  // Its real path (the system's temporary folder may be reached through a
  // link): the folder is removed by that path at the end.
  std::error_code error;
  path_ = fs::canonical(buf.data(), error).string();
  if (error) std::abort();
  if (chdir(path_.c_str()) != 0) std::abort();
}

TempDir::~TempDir() {
  if (chdir(oldCwd_.c_str()) != 0) {
  }
  RemoveTree(path_);
}

namespace {

// Gives the folder held by `folder` (a descriptor opened without following a
// link) its owner's rights back, which a test may have taken away to see a
// save fail. The change goes through the descriptor's own entry in /proc,
// which names the object the descriptor holds (no path is looked up again),
// so it reaches that very folder, never what a link leads to, whatever its
// name leads to by now. (fchmod does not take a descriptor of no access.)
void GiveRightsBack(int folder) {
  struct stat st {};
  if (fstat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) return;
  const std::string self = "/proc/self/fd/" + std::to_string(folder);
  chmod(self.c_str(), (st.st_mode & 07777) | S_IRWXU);
}

// The readable descriptor of the real folder `name` in `parent` with its
// rights given back, or -1 where the entry is no real folder (a link to one
// included).
int OpenOwnFolder(int parent, const char* name) {
  const int held = openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (held < 0) return -1;
  GiveRightsBack(held);
  const int readable = openat(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  close(held);
  return readable;
}

// Removes every entry of the folder held by `folder`, each by its name in
// that folder: a link, a device or a FIFO is removed itself, a real folder
// is emptied the same way first.
void RemoveEntries(int folder) {
  std::vector<std::string> names;
  if (DIR* d = fdopendir(dup(folder))) {
    while (const dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    closedir(d);
  }
  for (const std::string& name : names) {
    const int sub = OpenOwnFolder(folder, name.c_str());
    if (sub < 0) {
      unlinkat(folder, name.c_str(), 0);
      continue;
    }
    RemoveEntries(sub);
    close(sub);
    unlinkat(folder, name.c_str(), AT_REMOVEDIR);
  }
}

}  // namespace

void RemoveTree(const std::string& dir) {
  // The tree is reached by its own name in its parent folder, and the parent
  // by its path, which must be its real path: a path through a link (a test's
  // "link/sub") could lead out of the test's folder, and is left alone.
  fs::path top = fs::path(dir).lexically_normal();
  if (top.is_relative()) top = (fs::current_path() / top).lexically_normal();
  if (!top.has_filename()) top = top.parent_path();
  const std::string name = top.filename().string();
  const std::string parentPath = top.parent_path().string();
  const int parent = open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return;
  char real[4096];
  const std::string self = "/proc/self/fd/" + std::to_string(parent);
  const ssize_t n = readlink(self.c_str(), real, sizeof real);
  if (name.empty() || name == ".." || n <= 0 || std::string(real, size_t(n)) != parentPath) {
    std::fprintf(stderr, "RemoveTree: %s does not lie in a real folder of its path; left as it is\n", dir.c_str());
    close(parent);
    return;
  }
  const int tree = OpenOwnFolder(parent, name.c_str());
  if (tree < 0) {
    unlinkat(parent, name.c_str(), 0);
  } else {
    RemoveEntries(tree);
    close(tree);
    unlinkat(parent, name.c_str(), AT_REMOVEDIR);
  }
  close(parent);
}

bool SetOwnMode(const std::string& path, mode_t mode) {
  return fchmodat(AT_FDCWD, path.c_str(), mode, AT_SYMLINK_NOFOLLOW) == 0;
}

bool MakeDevice(const std::string& path, Device kind) {
  if (geteuid() != 0) return false;
  const dev_t number = kind == Device::Zero ? makedev(1, 5) : makedev(1, 3);
  return mknod(path.c_str(), S_IFCHR | 0600, number) == 0;
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  fs::path p = fs::path(path_) / std::string(name);
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(std::string_view name) const {
  std::ifstream f(fs::path(path_) / std::string(name), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool TempDir::Exists(std::string_view name) const { return fs::exists(fs::path(path_) / std::string(name)); }

WorkingFolder::WorkingFolder(const std::string& path) : oldCwd_(plat::CurrentDir()) {
  if (chdir(path.c_str()) != 0) std::abort();
}

WorkingFolder::~WorkingFolder() {
  if (chdir(oldCwd_.c_str()) != 0) std::abort();
}

ManualClock::ManualClock(unsigned startMs) { plat::UseManualClock(startMs); }
ManualClock::~ManualClock() { plat::UseRealClock(); }
void ManualClock::Advance(unsigned ms) { plat::AdvanceClock(ms); }

MessageBoxRecorder::MessageBoxRecorder() {
  old_ = plat::SetMessageBoxHandler([this](HWND, std::string_view text, std::string_view caption, UINT type) {
    boxes_.push_back({std::string(text), std::string(caption), type});
    if (nextReply_ < replies_.size()) return replies_[nextReply_++];
    return plat::DefaultMessageBoxAnswer(type);
  });
}
MessageBoxRecorder::~MessageBoxRecorder() { plat::SetMessageBoxHandler(std::move(old_)); }

void ExpectRefusesFilesOutsideTheTree(std::string_view suffix, std::string_view outsideBytes,
                                      const std::function<bool(const std::string& name)>& read) {
  const std::string device = "device" + std::string(suffix);
  const std::string fifo = "fifo" + std::string(suffix);
  std::vector<std::string> names = {"outside" + std::string(suffix), fifo};
  if (MakeDevice(device, Device::Zero)) names.push_back(device);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  OutsideLink link("outside" + std::string(suffix), outsideBytes);
  for (const std::string& name : names) {
    // A reader that waits for ever is caught in a child, so the test fails
    // instead of hanging.
    if (!EndsWithin(10, [&] { read(name); })) {
      ADD_FAILURE() << name << ": the read did not return";
      continue;
    }
    EXPECT_FALSE(read(name)) << name << " was read";
  }
  EXPECT_TRUE(link.Refused()) << "no logged line for the link outside";
}

CatchFatalExit::CatchFatalExit() {
  old_ = plat::SetFatalExitHandler([](int code) { throw plat::FatalExitException{code}; });
}
CatchFatalExit::~CatchFatalExit() { plat::SetFatalExitHandler(std::move(old_)); }

std::string DataDir() {
  const char* d = std::getenv("GW_TEST_DATA");
  return d ? d : "tests/data";
}

OutsideLink::OutsideLink(std::string_view name, std::string_view bytes) {
  std::string pattern = (fs::temp_directory_path() / "gwtest-out-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) std::abort();
  outside_ = buf.data();
  const fs::path target = fs::path(outside_) / fs::path(std::string(name)).filename();
  std::ofstream(target, std::ios::binary) << bytes;
  const fs::path link = fs::current_path() / std::string(name);
  fs::create_directories(link.parent_path());
  fs::create_symlink(target, link);
  old_ = plat::SetWinLogSink([this](std::string_view line) { lines_.emplace_back(line); });
}

OutsideLink::~OutsideLink() {
  plat::SetWinLogSink(old_);
  RemoveTree(outside_);
}

bool OutsideLink::Refused() const {
  for (const std::string& line : lines_)
    if (line.find("leads outside the data folder") != std::string::npos) return true;
  return false;
}

}  // namespace gwtest
