/*
 * Starts child processes for tests and waits until each has ended. RunChild spawns a program with
 * an edited copy of this process's environment, and NoSanitizerSignalHandling makes entries that
 * fit its extraEnvironment. EndsWithin instead forks this process and runs a function under a time
 * limit.
 */
#include "tests/support/child_process.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace gwtest {

ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& extraEnvironment) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    // An entry that extraEnvironment sets is replaced, not doubled.
    const char* eq = std::strchr(*e, '=');
    // The length takes in the "=", so only a whole name matches: "A=1" gives 2, and an extra entry
    // "AB=2" does not replace it.
    size_t nameLength = eq ? static_cast<size_t>(eq - *e) + 1 : std::strlen(*e);
    bool replaced = false;
    for (const std::string& x : extraEnvironment)
      if (x.compare(0, nameLength, *e, nameLength) == 0) replaced = true;
    // A test program that runs itself for one case must run that case: this
    // run's shard of the cases and its result file are not the child's.
    for (const char* own : {"GTEST_TOTAL_SHARDS=", "GTEST_SHARD_INDEX=", "GTEST_SHARD_STATUS_FILE=", "GTEST_OUTPUT="})
      if (std::strncmp(*e, own, std::strlen(own)) == 0) replaced = true;
    if (!replaced) env.push_back(*e);
  }
  env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // The pointers are taken once env is complete, since a later insertion could move the strings.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  ChildResult r;
  // No PATH search is done. A pid of -1 tells the caller that nothing was started.
  if (posix_spawn(&r.pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
    r.pid = -1;
    return r;
  }
  while (waitpid(r.pid, &r.status, 0) < 0 && errno == EINTR) {
  }
  return r;
}

std::vector<std::string> NoSanitizerSignalHandling() {
  const char* kSignals = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
  return {std::string("ASAN_OPTIONS=") + kSignals + ":detect_leaks=0:allow_user_segv_handler=1",
          std::string("UBSAN_OPTIONS=") + kSignals};
}

bool EndsWithin(unsigned seconds, const std::function<void()>& work) {
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // SIGALRM's default action kills a child that overruns, so WIFEXITED is false below. Zero
    // seconds would set no limit.
    alarm(seconds);
    work();
    _exit(0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace gwtest
