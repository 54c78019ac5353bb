// The error log of a command-line tool that runs engine loaders: while it
// lives the global log writes to a temporary file, which the tool copies to
// its error output when the loader's lines matter.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/foundation/error_log.h"
#include "engine/foundation/resource.h"
#include "engine/map/map.h"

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

// The start of a tool that works in a data folder: enters `folder` (when
// given) and checks that the log could be opened, saying on `err`, behind the
// tool's name, what stopped it.
inline bool StartInFolder(const char* tool, const std::string& folder, const TOOL_LOG& log, FILE* err) {
  if (!folder.empty() && chdir(folder.c_str()) != 0) {
    std::fprintf(err, "%s: cannot enter the folder '%s'\n", tool, folder.c_str());
    return false;
  }
  if (!log.IsOpen()) {
    std::fprintf(err, "%s: no temporary file for the log\n", tool);
    return false;
  }
  return true;
}

// Loads the sprite types of the list resource `resource` into `map`; false,
// said on `err`, when the file is not a list resource.
inline bool LoadToolTypes(const char* tool, MAP& map, const std::string& resource, FILE* err) {
  RESOURCE res;
  if (res.OpenUserFile(resource.c_str(), FourCC("DATA")) != 0) {
    std::fprintf(err, "%s: cannot read '%s' as a resource file of type DATA\n", tool, resource.c_str());
    return false;
  }
  map.LoadVid(res);
  return true;
}
