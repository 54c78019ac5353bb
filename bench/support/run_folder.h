// A folder of a benchmark's own for the files it writes, made fresh under
// TMPDIR (else /tmp): a name known beforehand could already be taken, by
// another's files or by a link, and the folder a benchmark is started from
// is not its to write in. The engine reads and writes data files inside the
// working folder only, so a benchmark that writes them works in its folder.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace benchsupport {

// The new folder's path ("<prefix>-" and six characters); the program ends
// when none can be made.
inline std::string MakeRunFolder(const std::string& prefix) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("the benchmark's folder cannot be made");
    std::exit(1);
  }
  return pattern;
}

// The folder of the process's RunFolder, removed at the program's exit too:
// a benchmark that gives up with std::exit ends before the RunFolder goes.
// A child made by fork alone never removes its parent's folder.
struct PendingFolder {
  std::string path;
  pid_t owner = 0;
};
inline PendingFolder& Pending() {
  static PendingFolder pending;
  return pending;
}
inline void RemovePendingFolder() {
  PendingFolder& p = Pending();
  if (p.path.empty() || p.owner != getpid()) return;
  std::error_code ignored;
  std::filesystem::remove_all(p.path, ignored);
  p.path.clear();
}

// Works in a new folder while it lives, and removes it with what the run
// left in it when it goes, or when the program exits first. A results file
// named on the command line with a relative path ("--benchmark_out=") is
// kept where it was named: that argument is made absolute first, so make
// this before the benchmark library reads the arguments.
class RunFolder {
 public:
  RunFolder(const std::string& prefix, int argc, char** argv) : path_(MakeRunFolder(prefix)) {
    // Pending() is made before the removal is registered, so that it
    // outlives the removal at exit.
    Pending() = PendingFolder{path_, getpid()};
    static const bool registered = std::atexit(RemovePendingFolder) == 0;
    (void)registered;
    char* cwd = getcwd(nullptr, 0);
    if (cwd) started_ = cwd;
    std::free(cwd);
    constexpr const char kOut[] = "--benchmark_out=";
    constexpr size_t kOutLength = sizeof(kOut) - 1;
    for (int i = 1; i < argc; ++i)
      if (std::strncmp(argv[i], kOut, kOutLength) == 0 && argv[i][kOutLength] != '/') {
        out_ = kOut + started_ + "/" + (argv[i] + kOutLength);
        argv[i] = out_.data();
      }
    if (chdir(path_.c_str()) != 0) {
      std::perror("the benchmark's folder cannot be entered");
      std::exit(1);
    }
  }
  ~RunFolder() {
    if (!started_.empty() && chdir(started_.c_str()) != 0) std::perror("the starting folder cannot be entered again");
    if (Pending().path == path_) Pending().path.clear();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string started_;
  std::string out_;
};

}  // namespace benchsupport
