/*
 * Points the global error log at a temporary file, compiles script sources written to a fresh
 * folder, and answers built-in calls from a table while recording them. Captures may nest but must
 * end in reverse order, since each puts back the log it found. Text reads the file afresh each
 * time, and Lines and Count build on it.
 */
#include "tests/script/script_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace scripttest {

LogCapture::LogCapture() : file_(std::tmpfile()), log_(new MYERROR(file_)), old_(ErrorLog) { ErrorLog = log_; }

LogCapture::~LogCapture() {
  ErrorLog = old_;
  delete log_;
}

std::string LogCapture::Text() const {
  std::fflush(file_);
  std::string text;
  // Opening the file anew gives a separate read position, so reading leaves the place where the
  // log writes next untouched.
  std::FILE* f = std::fopen(("/proc/self/fd/" + std::to_string(fileno(file_))).c_str(), "rb");
  if (!f) return text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

std::vector<std::string> LogCapture::Lines() const {
  std::vector<std::string> lines;
  std::string text = Text();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts: "a\nb" gives two lines, "a\n" one.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

int LogCapture::Count(const std::string& part) const {
  int n = 0;
  for (const std::string& line : Lines())
    if (line.find(part) != std::string::npos) ++n;
  return n;
}

void LogCapture::Clear() {
  std::fflush(file_);
  if (ftruncate(fileno(file_), 0) != 0) return;
  // Without this the next write would land at the old offset, after a gap of zero bytes.
  std::rewind(file_);
}

std::vector<uint8_t> CodeOf(const SCRIPT& script) {
  return std::vector<uint8_t>(script.Code(), script.Code() + script.CodeSize());
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::ostringstream out;
  char b[4];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02X ", v);
    out << b;
  }
  return out.str();
}

int ScriptFixture::Compile(const std::string& source, const char* name) {
  dir.Write(name, source);
  return script.LoadScript(name);
}

std::vector<uint8_t> ScriptFixture::FunctionCode(const char* name) {
  const int i = script.FindName(name);
  if (i < 0) return {};
  const int start = script.NameData(i).value;
  if (start < 0 || start > script.CodeSize()) return {};
  return std::vector<uint8_t>(script.Code() + start, script.Code() + script.CodeSize());
}

int TestHost::ExternFunction(SCRIPT& script, int code) {
  calls.push_back(code);
  // A code not in the table pops nothing and pushes 0.
  Builtin b = builtins.count(code) ? builtins[code] : Builtin{};
  std::vector<std::string> popped;
  for (int i = 0; i < b.pops; ++i) popped.push_back(static_cast<const char*>(script.PopString()));
  arguments.push_back(popped);
  if (b.action) b.action(script);
  if (b.pushes) {
    // A text wins over the sprite flag, and the integer result is then ignored.
    if (!b.text.empty()) script.PushString(b.text.c_str());
    else if (b.sprite) script.PushSprite(b.result, "return test");
    else script.PushInt(b.result);
  }
  return 0;
}

}  // namespace scripttest
