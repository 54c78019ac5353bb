// System error codes (as GetLastError gives them) for the errno of a failed
// call, so that messages that print an error number show the codes the
// program has always shown: a folder that does not exist is 3, a refused
// access 5.
#pragma once

#include "platform/base/wintypes.h"

namespace plat {

constexpr LONG ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr LONG ERROR_WRITE_PROTECT = 19;
constexpr LONG ERROR_GEN_FAILURE = 31;
constexpr LONG ERROR_FILE_EXISTS = 80;
constexpr LONG ERROR_DISK_FULL = 112;
constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;

// Safe to call inside a signal handler.
LONG SystemErrorFromErrno(int error);

}  // namespace plat
