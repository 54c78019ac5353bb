// The error log of a command-line tool that runs engine loaders: while it
// lives the global log writes to a temporary file, which the tool copies to
// its error output when the loader's lines matter.
#pragma once

#include <cstdio>

#include "engine/foundation/error_log.h"

class TOOL_LOG {
 public:
  TOOL_LOG() : file_(std::tmpfile()), old_(ErrorLog) {
    if (file_) ErrorLog = new MYERROR(file_);
  }
  ~TOOL_LOG() {
    if (!file_) return;
    delete ErrorLog;  // closes the temporary file
    ErrorLog = old_;
  }
  TOOL_LOG(const TOOL_LOG&) = delete;
  TOOL_LOG& operator=(const TOOL_LOG&) = delete;

  // False when no temporary file could be made (the log is then untouched).
  bool IsOpen() const { return file_ != nullptr; }
  // Copies what was logged so far to `to`.
  void CopyTo(FILE* to) const {
    std::fflush(file_);
    std::rewind(file_);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) std::fwrite(buffer, 1, n, to);
  }

 private:
  FILE* file_;
  MYERROR* old_;
};
