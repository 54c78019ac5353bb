// One handler for the signals that end the program: SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP and SIGABRT (an uncaught C++ exception ends in abort). The
// handler runs on an alternate stack, so that a stack overflow still reaches
// it, and passes the fault to one filter:
// - the filter returns 1 (EXCEPTION_EXECUTE_HANDLER): the process ends at
//   once with the exit code 128 + the signal number;
// - it returns 0 (EXCEPTION_CONTINUE_SEARCH): the signal's default action is
//   restored and the signal raised again, so the process dies of it as it
//   would have without the handler.
// A fault inside the handler takes the signal's default action. The filter
// runs inside the signal handler: it may only do what is safe there.
#pragma once

#include <signal.h>

#include "platform/base/wintypes.h"

namespace plat {

struct FatalSignal {
  int signal = 0;
  int code = 0;  // si_code
  EXCEPTION_RECORD record;
  const siginfo_t* info = nullptr;
  const void* context = nullptr;  // the ucontext_t of the interrupted code
};

using FatalSignalFilter = int (*)(const FatalSignal& fault);

// The signals the handler takes, in the order they are installed.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT};

// Installs the handler for every fatal signal with the filter (a second call
// replaces the filter), gives the calling thread its alternate stack and
// warms up the stack walk. False when a step failed (the handler is then
// installed for the signals that succeeded).
bool InstallFatalSignalHandler(FatalSignalFilter filter);

}  // namespace plat
