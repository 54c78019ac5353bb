#include "platform/base/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/base/paths.h"

extern char** environ;

namespace plat {

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The file a program name names: a name with a folder part is a path; a bare
// name is looked for in PATH's folders in order. Empty when none is found.
std::string FindProgram(std::string_view program) {
  if (program.find('/') != std::string_view::npos || program.find('\\') != std::string_view::npos) {
    std::string path = ResolvePath(program);
    return IsExecutableFile(path) ? path : std::string();
  }
  const char* env = std::getenv("PATH");
  std::string_view dirs = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t pos = 0;
  while (pos <= dirs.size()) {
    size_t colon = dirs.find(':', pos);
    if (colon == std::string_view::npos) colon = dirs.size();
    std::string dir(dirs.substr(pos, colon - pos));
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + std::string(program);
    if (IsExecutableFile(candidate)) return candidate;
    pos = colon + 1;
  }
  return {};
}

// Marks every descriptor above the standard three close-on-exec, so that the
// started program inherits none of them (the report pipe closes the same way,
// which tells the parent that the program is running).
void CloseInheritedOnExec() {
  if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
  const long limit = sysconf(_SC_OPEN_MAX);
  for (int fd = 3; fd < (limit > 0 && limit < 65536 ? limit : 65536); ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The grandchild: only calls that are safe after fork() in a process with
// other threads. An errno written to the pipe reports a failed start.
[[noreturn]] void RunInChild(int reportFd, const char* path, char* const* argv, const char* workingDir) {
  setsid();
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, nullptr);
  CloseInheritedOnExec();
  if (!workingDir || chdir(workingDir) == 0) execve(path, argv, environ);
  const int error = errno;
  ssize_t ignored = write(reportFd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

}  // namespace

bool StartProgram(std::string_view program, const std::vector<std::string>& arguments,
                  std::string_view workingDir) {
  if (program.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string path = FindProgram(program);
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  // The child changes its folder before it runs the file.
  if (path[0] != '/') path = CurrentDir() + "/" + path;
  const std::string dir = workingDir.empty() ? std::string() : ResolvePath(workingDir);
  // Everything the child needs is built before the fork: after it, the
  // child may not allocate.
  std::vector<std::string> args;
  args.emplace_back(program);
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  // Two forks: the middle process ends at once and is collected here, so the
  // program becomes an orphan that init collects, never a zombie of ours.
  const pid_t middle = fork();
  if (middle < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    errno = error;
    return false;
  }
  if (middle == 0) {
    close(report[0]);
    const pid_t program_pid = fork();
    if (program_pid == 0) RunInChild(report[1], path.c_str(), argv.data(), dir.empty() ? nullptr : dir.c_str());
    _exit(program_pid < 0 ? 1 : 0);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    errno = EAGAIN;
    return false;
  }
  if (got == sizeof error) {
    errno = error;
    return false;
  }
  return true;
}

}  // namespace plat
