// The error log of a fuzz run kept in memory, for targets that judge a run
// by what it reported.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/foundation/error_log.h"

// Runs `work` with the error log written into memory and returns what was
// written; the log before it is put back.
inline std::string FuzzLoggedBy(const std::function<void()>& work) {
  char* buffer = nullptr;
  size_t length = 0;
  FILE* memory = open_memstream(&buffer, &length);
  if (!memory) std::abort();
  MYERROR* log = ErrorLog;
  ErrorLog = new MYERROR(memory);
  work();
  delete ErrorLog;  // closes the memory file
  ErrorLog = log;
  std::string text(buffer, length);
  std::free(buffer);
  return text;
}
