// Fatal signals as exception records.
#include "platform/diag/exception_record.h"

#include <gtest/gtest.h>

namespace {

// Feeds hand-built siginfo_t values through ExceptionRecordFromSignal and checks the exception
// code that comes back. The signal and its si_code decide together: SIGBUS gives a misalignment or
// an in-page error depending on the code. SIGTERM, which stands for no exception here, gives code
// 0.
TEST(ExceptionRecord, SignalsMapToExceptionCodes) {
  struct Case {
    int signal;
    int code;
    DWORD exception;
  } cases[] = {
      {SIGSEGV, SEGV_MAPERR, EXCEPTION_ACCESS_VIOLATION},
      {SIGBUS, BUS_ADRALN, EXCEPTION_DATATYPE_MISALIGNMENT},
      {SIGBUS, BUS_ADRERR, EXCEPTION_IN_PAGE_ERROR},
      {SIGILL, ILL_ILLOPC, EXCEPTION_ILLEGAL_INSTRUCTION},
      {SIGILL, ILL_PRVOPC, EXCEPTION_PRIV_INSTRUCTION},
      {SIGFPE, FPE_INTDIV, EXCEPTION_INT_DIVIDE_BY_ZERO},
      {SIGFPE, FPE_INTOVF, EXCEPTION_INT_OVERFLOW},
      {SIGFPE, FPE_FLTDIV, EXCEPTION_FLT_DIVIDE_BY_ZERO},
      {SIGFPE, FPE_FLTINV, EXCEPTION_FLT_INVALID_OPERATION},
      {SIGTRAP, TRAP_BRKPT, EXCEPTION_BREAKPOINT},
      {SIGTRAP, TRAP_TRACE, EXCEPTION_SINGLE_STEP},
      {SIGTERM, 0, 0},
  };
  for (const Case& c : cases) {
    siginfo_t info{};
    info.si_signo = c.signal;
    info.si_code = c.code;
    info.si_addr = reinterpret_cast<void*>(0x20);
    EXCEPTION_RECORD r = plat::ExceptionRecordFromSignal(c.signal, &info, nullptr);
    EXPECT_EQ(r.ExceptionCode, c.exception) << c.signal << "/" << c.code;
    if (c.exception == EXCEPTION_ACCESS_VIOLATION) {
      // An access violation carries two parameters, and the second is the faulting address taken
      // from si_addr, here 0x20.
      EXPECT_EQ(r.NumberParameters, 2u);
      EXPECT_EQ(r.ExceptionInformation[1], 0x20u);
    }
  }
}

}  // namespace
