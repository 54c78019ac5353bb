// MYERROR: the engine's one log and error reporter, reached through the
// global ErrorLog. Each run writes a dated log of its own under "logs\"; when
// the log object is deleted at the end of the run that file replaces
// "logs\error.log", which therefore holds the log of the last run that ended
// normally. Lines end in CR LF, as the log has always been a text-mode file.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/foundation/text_string.h"
#include "platform/base/wintypes.h"
#include "platform/diag/exception_record.h"

// Error kinds of MYERROR::Error; each has its own text.
constexpr unsigned ERR_LOCK = 0;
constexpr unsigned ERR_COPY = 1;
constexpr unsigned ERR_MEMORY = 2;
constexpr unsigned ERR_CREATE = 3;
constexpr unsigned ERR_INVALID = 4;
constexpr unsigned ERR_LOAD = 5;
constexpr unsigned ERR_SAVE = 6;
constexpr unsigned ERR_OPEN = 7;
constexpr unsigned ERR_SET = 8;
constexpr unsigned ERR_GET = 9;
constexpr unsigned ERR_GENERAL = 10;
constexpr unsigned ERR_SECTION = 11;
constexpr unsigned ERR_INIT = 12;
constexpr unsigned ERR_MISSING = 13;
constexpr unsigned ERR_UNKNOWN = 14;

class MYERROR {
 public:
  // Opens the run log: a new dated log when dated is non-zero, else appends
  // to the fixed "logs\error.log". Without a "logs" folder the log goes to
  // the working directory.
  explicit MYERROR(int dated);
  // The same inside another log folder (written with its trailing
  // backslash); deleteAtExit removes the run log at the end instead of
  // keeping it as the folder's "error.log".
  MYERROR(int dated, const char* folder, bool deleteAtExit);
  // A log on a file the caller has opened; the log closes it at the end.
  explicit MYERROR(FILE* file);
  // A dated run log that is held in memory: its file is made only by
  // Release, which writes what was logged so far; Discard drops it, and the
  // run then leaves no log at all. A program that may find its data tree
  // taken by another copy logs this way until it owns the tree.
  struct HELD {};
  MYERROR(int dated, HELD);
  virtual ~MYERROR();
  MYERROR(const MYERROR&) = delete;
  MYERROR& operator=(const MYERROR&) = delete;

  // True while lines reach the log: its file is open, or it is held.
  bool IsOpen() const { return file_ != nullptr || held_; }
  // A held log makes its file now and writes the lines it holds there.
  // Nothing for a log that is not held.
  void Release();
  // A held log forgets its lines and makes no file, now or at its end.
  // Nothing for a log that is not held.
  void Discard();
  // The descriptor of the log's file (-1 without one), for the crash handler,
  // which may not use stdio; every line is flushed, so nothing is pending.
  int FileDescriptor() const { return fd_; }

  // One line, formatted printf-style (at most 4095 characters), flushed.
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void LogString(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void LogV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
  // A line that the next line replaces whole (the file position returns to
  // its start, and the next line cuts the file after itself); in an appended
  // log, and as the log's last line, it stays.
  void LogStatus(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Logs the text and shows it in a message box "Error" with an OK button.
  int Box(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Logs the line, closes the log and ends the program with exit code 1.
  [[noreturn]] void Fatal(const char* format, ...) __attribute__((format(printf, 2, 3)));
  [[noreturn]] void FatalBox(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // "!!!ERROR <time>/<game clock>!!!<tag>: <kind's text with number and name>";
  // the tag is itself a format filled with the trailing arguments.
  void Error(const char* tagFormat, unsigned kind, const char* name, int number, ...)
      __attribute__((format(printf, 2, 6)));
  // The run's dated log keeps its name when the log is closed, instead of
  // becoming the folder's "error.log".
  void KeepRunLogName() { filesRunLog_ = false; }
  // The line of the exception's code; returns EXCEPTION_EXECUTE_HANDLER.
  int LogException(const EXCEPTION_RECORD& record);

 private:
  void Open(int dated);
  void NameRunLog(int dated);
  void OpenFile(int dated);
  void LogHeader();
  void LogArgs(const char* format, va_list args);
  // A line that a script's run caused is the script's (ScriptLogBudget):
  // `kind` is the text it was formatted from, null for one always written.
  void WriteLine(const char* text, const char* kind);
  int ShowBox(const char* text, const char* kind);
  [[noreturn]] void Stop();  // closes the file and ends the program

  HWND owner_ = nullptr;
  FILE* file_ = nullptr;
  int fd_ = -1;  // taken when the file is opened: the crash handler reads it
  STRING folder_;
  bool filesRunLog_ = false;  // this object opened the run log and files it at the end
  bool deleteAtExit_ = false;
  bool appended_ = false;    // opened to append: every line goes to the end
  bool statusLast_ = false;  // a status line ends the file; the next line replaces it
  // A held log's lines, as its file would hold them, and where the next
  // line goes (a status line is overwritten as in the file).
  bool held_ = false;
  int heldDated_ = 0;
  std::string heldText_;
  size_t heldAt_ = 0;
};

extern MYERROR* ErrorLog;
extern STRING LogFileName;
STRING GetLogFileName();

// A fatal stop from code that may run before the log exists: through
// MYERROR::Fatal when it does, else the line goes to the standard error and
// the program ends with exit code 1.
[[noreturn]] void FatalStop(const char* format, ...) __attribute__((format(printf, 1, 2)));
