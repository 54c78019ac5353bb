// Points the global error log at a file of the test's own while it lives,
// so that a test can read the lines its code reported.
#pragma once

#include <cstdio>
#include <string>

#include "engine/foundation/error_log.h"
#include "tests/support/temp_dir.h"

namespace gwtest {

class LogCapture {
 public:
  explicit LogCapture(const TempDir& dir) : path_(dir.path() + "/captured.log") {
    old_ = ErrorLog;
    ErrorLog = new MYERROR(std::fopen(path_.c_str(), "w+b"));
  }
  ~LogCapture() {
    delete ErrorLog;
    ErrorLog = old_;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string Text() const {
    std::string text;
    if (FILE* f = std::fopen(path_.c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
      std::fclose(f);
    }
    return text;
  }
  bool Contains(const std::string& part) const { return Text().find(part) != std::string::npos; }
  int Count(const std::string& part) const {
    std::string text = Text();
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

 private:
  std::string path_;
  MYERROR* old_ = nullptr;
};

}  // namespace gwtest
