// Runs a test's helper program in a child process and waits for it.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace gwtest {

struct ChildResult {
  pid_t pid = -1;
  int status = 0;  // as waitpid gives it
};

// Starts the program in the current folder with the arguments (after the
// program name) and the extra environment entries ("NAME=value") on top of
// this process's environment (less GoogleTest's sharding and result file,
// which belong to this run), and waits for it to end.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& extraEnvironment = {});

// The environment entries that leave fatal signals to the program's own
// handler when it is built with the sanitizers.
std::vector<std::string> NoSanitizerSignalHandling();

// Runs work in a forked child and tells whether it returned within the time:
// a read that would wait for ever (a FIFO without a writer, an endless
// device) fails the test instead of hanging it. The child's changes stay in
// the child.
bool EndsWithin(unsigned seconds, const std::function<void()>& work);

}  // namespace gwtest
