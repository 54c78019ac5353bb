#include "platform/base/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

// FNV-1a over the class and the title: the lock's name holds no text the
// user chose, so no title can reach outside the folder.
uint64_t NameHash(std::string_view className, std::string_view title) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::string_view s) {
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
  };
  mix(className);
  h ^= 0xff;  // keeps ("ab", "c") apart from ("a", "bc")
  h *= 1099511628211ull;
  mix(title);
  return h;
}

// The holder's process id as decimal text, then a space and its label (a
// short name, up to the line's end); the lock is on the file, not on its
// bytes, so the next copy can read them while the lock is held.
constexpr size_t kLabelBytes = 200;

void WriteHolder(int fd, std::string_view label) {
  std::string text = std::to_string(static_cast<long>(getpid()));
  if (!label.empty()) text += " " + std::string(label.substr(0, kLabelBytes));
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  text += '\n';
  if (ftruncate(fd, 0) != 0) return;
  [[maybe_unused]] ssize_t written = pwrite(fd, text.data(), text.size(), 0);
}

long ReadHolder(int fd, std::string& label) {
  char text[kLabelBytes + 40] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  label.clear();
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  if (end == text || pid <= 0) return 0;
  if (*end == ' ') {
    const char* from = end + 1;
    const char* stop = std::strchr(from, '\n');
    label.assign(from, stop ? size_t(stop - from) : std::strlen(from));
  }
  return pid;
}

}  // namespace

std::string UserRuntimeDir() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg) {
    struct stat st{};
    if (stat(xdg, &st) == 0 && S_ISDIR(st.st_mode)) return xdg;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/gridwright-" + std::to_string(getuid());
  // A folder of the user's own, readable by nobody else; one that exists
  // must be ours.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return dir;
  return dir;
}

InstanceLock::InstanceLock(std::string_view className, std::string_view title) {
  char name[64];
  std::snprintf(name, sizeof name, "/gridwright-%016llx", static_cast<unsigned long long>(NameHash(className, title)));
  const std::string base = UserRuntimeDir() + name;
  lockPath_ = base + ".lock";
  pipePath_ = base + ".front";
}

InstanceLock::~InstanceLock() {
  if (pipeFd_ >= 0) close(pipeFd_);
  if (pipeKeepFd_ >= 0) close(pipeKeepFd_);
  if (lockFd_ >= 0) {
    unlink(pipePath_.c_str());
    close(lockFd_);  // releases the lock
  }
}

bool InstanceLock::Acquire(std::string_view label) {
  if (lockFd_ >= 0) return true;
  const int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;  // no runtime folder: nothing to share a lock through
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    holderPid_ = ReadHolder(fd, holderLabel_);
    close(fd);
    AskToFront();
    return false;
  }
  lockFd_ = fd;
  WriteHolder(fd, label);
  unlink(pipePath_.c_str());
  if (mkfifo(pipePath_.c_str(), 0600) == 0) {
    pipeFd_ = open(pipePath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (pipeFd_ >= 0) pipeKeepFd_ = open(pipePath_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  }
  return true;
}

void InstanceLock::AskToFront() const {
  // Non-blocking: without a reader (the first copy is starting or has no
  // pipe) the request is simply lost.
  const int fd = open(pipePath_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  const char request = 'F';
  [[maybe_unused]] ssize_t n = write(fd, &request, 1);
  close(fd);
}

bool InstanceLock::TakeFrontRequest() {
  if (pipeFd_ < 0) return false;
  bool any = false;
  char buffer[64];
  for (;;) {
    const ssize_t n = read(pipeFd_, buffer, sizeof buffer);
    if (n <= 0) break;
    any = true;
  }
  return any;
}

}  // namespace plat
