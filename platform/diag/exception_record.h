// Fatal signals described as the structured exceptions the error log reports
// (MYERROR::LogException): the code, the faulting instruction and, for an
// access violation, whether it was a write and the address accessed.
#pragma once

#include <signal.h>

#include "platform/base/wintypes.h"

namespace plat {

// The record of a signal as a signal handler with SA_SIGINFO receives it
// (context is its third argument and may be null). A signal without a matching
// exception code gives the code 0, which the log does not report. Safe to call
// inside a signal handler.
EXCEPTION_RECORD ExceptionRecordFromSignal(int signal, const siginfo_t* info, const void* context);

}  // namespace plat
