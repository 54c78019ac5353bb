/*
 * Translates a signal into an EXCEPTION_RECORD in two steps: the signal number and si_code select
 * the exception code, then the saved registers and si_addr supply the instruction address and the
 * access parameters. It works only on its arguments and a local record, without allocation or
 * locks.
 */
#include "platform/diag/exception_record.h"

#include <ucontext.h>

namespace plat {
namespace {

DWORD CodeOf(int signal, int code) {
  switch (signal) {
    case SIGSEGV: return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
      // A misaligned access, or a mapped file that no longer backs its view.
      return code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
      return code == ILL_PRVOPC || code == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTINV: return EXCEPTION_FLT_INVALID_OPERATION;
        case FPE_FLTSUB: return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        // Also reached with code 0, which is what a null info gives.
        default: return EXCEPTION_FLT_INVALID_OPERATION;
      }
    case SIGTRAP: return code == TRAP_TRACE ? EXCEPTION_SINGLE_STEP : EXCEPTION_BREAKPOINT;
    // SIGABRT ends up here, among others.
    default: return 0;
  }
}

}  // namespace

EXCEPTION_RECORD ExceptionRecordFromSignal(int signal, const siginfo_t* info, const void* context) {
  EXCEPTION_RECORD record;
  int code = info ? info->si_code : 0;
  record.ExceptionCode = CodeOf(signal, code);
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  if (uc) record.ExceptionAddress = reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_RIP]);
#else
  (void)uc;
#endif
  // For SIGSEGV and SIGBUS si_addr is the memory accessed, not the instruction, so it must not
  // stand in for the missing address.
  if (!record.ExceptionAddress && info && signal != SIGSEGV && signal != SIGBUS) record.ExceptionAddress = info->si_addr;
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION || record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR) {
    record.NumberParameters = 2;
    // Stays 0, a read, without a context or on other machines. A write through a null pointer with
    // error code 6 has bit 1 set and gives the parameters 1 and 0.
    uintptr_t write = 0;
#if defined(__x86_64__)
    // Bit 1 of the page-fault error code is set for a write.
    if (uc) write = (uc->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;
#endif
    record.ExceptionInformation[0] = write;
    record.ExceptionInformation[1] = info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
  }
  return record;
}

}  // namespace plat
