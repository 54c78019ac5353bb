#include "platform/diag/fatal_signals.h"

#include <sys/mman.h>
#include <unistd.h>

#include "platform/diag/exception_record.h"
#include "platform/diag/stack_walk.h"

namespace plat {
namespace {

// Room for the filter's stack walk and dump writing.
constexpr size_t kAltStackBytes = 256 * 1024;

FatalSignalFilter g_Filter = nullptr;
int g_Busy = 0;  // set by the first fatal signal

void RestoreDefaultAndRaise(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  // The signal stays blocked until the handler returns; then the default
  // action ends the process. A fault of the code itself would come back on
  // its own when the instruction runs again, but a signal sent by kill or
  // raise would not.
  raise(signal);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  // A second fatal signal while the first is handled (from another thread, or
  // raised by the filter) is not filtered again.
  if (__atomic_exchange_n(&g_Busy, 1, __ATOMIC_SEQ_CST) != 0) {
    RestoreDefaultAndRaise(signal);
    return;
  }
  FatalSignal fault;
  fault.signal = signal;
  fault.code = info ? info->si_code : 0;
  fault.record = ExceptionRecordFromSignal(signal, info, context);
  fault.info = info;
  fault.context = context;
  FatalSignalFilter filter = __atomic_load_n(&g_Filter, __ATOMIC_SEQ_CST);
  int result = filter ? filter(fault) : EXCEPTION_CONTINUE_SEARCH;
  if (result == EXCEPTION_EXECUTE_HANDLER) _exit(128 + signal);
  RestoreDefaultAndRaise(signal);
}

bool InstallAltStack() {
  static void* s_Stack = nullptr;
  if (!s_Stack) {
    void* p = mmap(nullptr, kAltStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    s_Stack = p;
  }
  stack_t stack{};
  stack.ss_sp = s_Stack;
  stack.ss_size = kAltStackBytes;
  return sigaltstack(&stack, nullptr) == 0;
}

}  // namespace

bool InstallFatalSignalHandler(FatalSignalFilter filter) {
  WarmUpStackWalk();
  __atomic_store_n(&g_Filter, filter, __ATOMIC_SEQ_CST);
  bool ok = InstallAltStack();
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // While one fatal signal is handled the others wait; a fault inside the
  // handler, which cannot wait, then takes its default action.
  sigemptyset(&action.sa_mask);
  for (int s : kFatalSignals) sigaddset(&action.sa_mask, s);
  for (int s : kFatalSignals) {
    if (sigaction(s, &action, nullptr) != 0) ok = false;
  }
  return ok;
}

}  // namespace plat
