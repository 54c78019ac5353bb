#include "platform/base/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

// The holder's process id as decimal text; the lock is on the file, not on
// its bytes, so the next copy can read them while the lock is held.
void WriteProcessId(int fd) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(getpid()));
  if (ftruncate(fd, 0) != 0 || n <= 0) return;
  [[maybe_unused]] ssize_t written = pwrite(fd, text, size_t(n), 0);
}

long ReadProcessId(int fd) {
  char text[32] = {};
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(text, &end, 10);
  return end != text && pid > 0 ? pid : 0;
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

bool InstanceLock::Acquire() {
  if (lockFd_ >= 0) return true;
  const int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return true;  // no runtime folder: nothing to share a lock through
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    holderPid_ = ReadProcessId(fd);
    close(fd);
    AskToFront();
    return false;
  }
  lockFd_ = fd;
  WriteProcessId(fd);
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
