#include "engine/foundation/error_log.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>

#include "engine/foundation/file_utils.h"
#include "engine/foundation/game_clock.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_log_budget.h"
#include "engine/foundation/script_work.h"
#include "platform/base/codepage.h"
#include "platform/base/hooks.h"
#include "platform/base/paths.h"

MYERROR* ErrorLog = nullptr;
STRING LogFileName;

namespace {

constexpr int kLineSize = 4096;
const char kDefaultFolder[] = "logs\\";
// A line is cut to its buffer, but the formatting reads every text it is
// given whole: a script run that logs a long text (its own) is charged for
// every byte formatted, beyond the line as well (nothing outside runs).
void ChargeFormatted(int formatted) {
  script_work::Bytes(formatted, script_work::kFormatStepsPer64);
}

// Formats into a line buffer, cutting what does not fit.
void FormatLine(char (&line)[kLineSize], const char* format, va_list args) {
  line[0] = 0;
  ChargeFormatted(std::vsnprintf(line, sizeof line, format ? format : "", args));
}

// Appends printf-style to a line buffer, cutting what does not fit.
void AppendLine(char (&line)[kLineSize], const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendLine(char (&line)[kLineSize], const char* format, ...) {
  size_t used = std::strlen(line);
  if (used + 1 >= sizeof line) return;
  va_list args;
  va_start(args, format);
  ChargeFormatted(std::vsnprintf(line + used, sizeof line - used, format, args));
  va_end(args);
}

const char* const kKindTexts[] = {
    "0x%X Couldn't lock %s",
    "0x%X Couldn't copy %s",
    "%i There was not enough memory for %s",
    "0x%X Couldn't create the %s",
    "0x%X Invalid %s",
    "0x%X Load %s",
    "0x%X Save %s",
    "0x%X Couldn't open '%s'",
    "0x%X Couldn't set the %s",
    "0x%X Couldn't get the %s",
    "%i %s",
    "0x%X Section can't found (%s)",
    "0x%X Unable initialize %s",
    "%i Missing %s",
    "%i Unknownn %s",
};

}  // namespace

MYERROR::MYERROR(int dated) : folder_(kDefaultFolder) { Open(dated); }

MYERROR::MYERROR(int dated, const char* folder, bool deleteAtExit)
    : folder_(folder && *folder ? folder : kDefaultFolder), deleteAtExit_(deleteAtExit) {
  Open(dated);
}

MYERROR::MYERROR(FILE* file) : file_(file), fd_(file ? fileno(file) : -1) {}

MYERROR::MYERROR(int dated, HELD) : folder_(kDefaultFolder), held_(true), heldDated_(dated) {
  NameRunLog(dated);
  LogHeader();
}

void MYERROR::Open(int dated) {
  owner_ = nullptr;
  NameRunLog(dated);
  OpenFile(dated);
  LogHeader();
}

void MYERROR::NameRunLog(int dated) {
  LogFileName = folder_ + "error" + GetDateString() + " " + GetTimeString() + ".log";
  LogFileName.Replace(":", "h");
  LogFileName.Replace(":", "m");
  if (dated == 0) LogFileName = folder_ + "error.log";
}

void MYERROR::OpenFile(int dated) {
  const char* mode = dated ? "wt" : "at";
  appended_ = !dated;
  file_ = FOpen(LogFileName, mode);
  if (!file_) {
    // No log folder: the same name in the working directory.
    LogFileName = LogFileName.Right(folder_);
    file_ = FOpen(LogFileName, mode);
  }
  fd_ = file_ ? fileno(file_) : -1;
  filesRunLog_ = true;
}

void MYERROR::LogHeader() {
  Log("----< %s %s >----< %s (%s %s) >----", GetDateString().c_str(), GetTimeString().c_str(),
      plat::ModulePath().c_str(), __DATE__, __TIME__);
}

void MYERROR::Release() {
  if (!held_) return;
  held_ = false;
  OpenFile(heldDated_);
  if (file_) {
    std::fwrite(heldText_.data(), 1, heldText_.size(), file_);
    // A status line last held is replaced by the next line, as in the file.
    std::fseek(file_, long(heldAt_), SEEK_SET);
    std::fflush(file_);
    statusLast_ = heldAt_ < heldText_.size();
  }
  heldText_.clear();
  heldAt_ = 0;
}

void MYERROR::Discard() {
  if (!held_) return;
  held_ = false;
  heldText_.clear();
  heldAt_ = 0;
}

MYERROR::~MYERROR() {
  // A log still held at its end is kept as any run's log.
  Release();
  if (file_) {
    fd_ = -1;  // before the close: the crash handler must not write to a closed file
    std::fclose(file_);
    file_ = nullptr;
  }
  // Only the log this object opened is filed; a log on a caller's file has no
  // run log to move.
  if (!filesRunLog_ || LogFileName.IsEmpty()) return;
  STRING fixed = folder_ + "error.log";
  if (LogFileName == fixed || LogFileName == "error.log") return;
  if (deleteAtExit_) {
    RemoveFile(LogFileName);
    return;
  }
  // The rename replaces the old file in one step, so a failed move never
  // costs the last run's log. A log is not worth a wait for the disk: it is
  // flushed line by line, so a crash of the program keeps it, and only a
  // power cut right after the run could cost it.
  auto fileRunLog = [this](const STRING& to) {
    return plat::RenameReplace(LogFileName.c_str(), to.c_str(), plat::FileSync::Cached);
  };
  if (!fileRunLog(fixed)) fileRunLog(STRING("error.log"));
}

// One line, ended by CR LF as in a text-mode file. A line often carries texts
// from outside (a script's texts, file names, data); their control characters
// are shown escaped, so that every line of the log is one line the program
// wrote, never one that a text forged. A line written while a script runs
// is the script's, within its share of the log.
void MYERROR::WriteLine(const char* text, const char* kind) {
  if (!IsOpen()) return;
  // A line of a script's run costs it steps whether it is written or held
  // back by the log's bound: a refusal that logs costs what its line does.
  script_work::Steps(script_work::kLogLineSteps);
  const std::string line = plat::EscapeControls(text);
  if (ScriptBudget::InRun() && !ScriptLogBudget::Admit(kind, line)) return;
  if (held_) {
    // Whatever lies after the place of the next line is a status line: the
    // line replaces it whole.
    heldText_.resize(heldAt_);
    heldText_ += line + "\r\n";
    heldAt_ = heldText_.size();
    return;
  }
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputs("\r\n", file_);
  std::fflush(file_);
  // The line went where the status line before it began: what is left of a
  // longer status line after it goes, so that every line of the file is one
  // line the program wrote, whole.
  if (statusLast_) {
    statusLast_ = false;
    const long end = std::ftell(file_);
    // A file that cannot be cut keeps the rest; the log goes on all the same.
    if (end >= 0 && ftruncate(fd_, off_t(end)) != 0) return;
  }
}

void MYERROR::LogArgs(const char* format, va_list args) {
  if (!IsOpen()) return;
  char line[kLineSize];
  FormatLine(line, format, args);
  WriteLine(line, format ? format : "");
}

void MYERROR::LogV(const char* format, va_list args) { LogArgs(format, args); }

void MYERROR::Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogArgs(format, args);
  va_end(args);
}

void MYERROR::LogString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogArgs(format, args);
  va_end(args);
}

void MYERROR::LogStatus(const char* format, ...) {
  if (!IsOpen()) return;
  const bool held = held_;
  const long at = held ? long(heldAt_) : std::ftell(file_);
  va_list args;
  va_start(args, format);
  LogArgs(format, args);
  va_end(args);
  // An appended log keeps every line whole.
  if (held) {
    if (heldDated_) heldAt_ = size_t(at);
  } else if (at >= 0 && !appended_) {
    std::fseek(file_, at, SEEK_SET);
    statusLast_ = true;
  }
}

// A script's run shows a box of each kind once; the others are log lines.
int MYERROR::ShowBox(const char* text, const char* kind) {
  WriteLine(text, kind);
  if (ScriptBudget::InRun() && !ScriptLogBudget::ShowsBox(kind)) return IDOK;
  if (!owner_) owner_ = plat::GetForegroundWindow();
  return plat::MessageBox(owner_, text, "Error", MB_OK);
}

int MYERROR::Box(const char* format, ...) {
  char line[kLineSize];
  va_list args;
  va_start(args, format);
  FormatLine(line, format, args);
  va_end(args);
  return ShowBox(line, format ? format : "");
}

void MYERROR::Stop() {
  // A fatal stop keeps its log, held or not.
  Release();
  if (file_) {
    fd_ = -1;  // before the close: the crash handler must not write to a closed file
    std::fclose(file_);
    file_ = nullptr;
  }
  plat::FatalExit(1);
}

void MYERROR::Fatal(const char* format, ...) {
  char line[kLineSize];
  va_list args;
  va_start(args, format);
  FormatLine(line, format, args);
  va_end(args);
  WriteLine(line, nullptr);
  Stop();
}

void MYERROR::FatalBox(const char* format, ...) {
  char line[kLineSize];
  va_list args;
  va_start(args, format);
  FormatLine(line, format, args);
  va_end(args);
  ShowBox(line, nullptr);
  Stop();
}

void MYERROR::Error(const char* tagFormat, unsigned kind, const char* name, int number, ...) {
  char line[kLineSize];
  line[0] = 0;
  AppendLine(line, "!!!ERROR %s/%u!!!", GetTimeString().c_str(), static_cast<unsigned>(GameClock));
  size_t used = std::strlen(line);
  if (tagFormat) {
    va_list args;
    va_start(args, number);
    ChargeFormatted(std::vsnprintf(line + used, sizeof line - used, tagFormat, args));
    va_end(args);
  }
  AppendLine(line, ": ");
  if (!name) name = "";
  if (kind < sizeof kKindTexts / sizeof kKindTexts[0]) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Each kind's text takes the number (as %X or %i) and then the name.
    AppendLine(line, kKindTexts[kind], number, name);
#pragma GCC diagnostic pop
  }
  WriteLine(line, tagFormat ? tagFormat : "");
}

int MYERROR::LogException(const EXCEPTION_RECORD& record) {
  unsigned long long at = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
  const char* name = nullptr;
  switch (record.ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION: {
      unsigned long long target = record.ExceptionInformation[1];
      if (record.ExceptionInformation[0] != 0)
        Log("!!!ERROR EXCEPTION %s 0x%llX!!!: Access violation write to 0x%llX", GetTimeString().c_str(), at,
            target);
      else
        Log("!!!ERROR EXCEPTION %s 0x%llX!!!: Access violation read from 0x%llX", GetTimeString().c_str(), at,
            target);
      return EXCEPTION_EXECUTE_HANDLER;
    }
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
      Log("!!!ERROR EXCEPTION 0x%llX!!!:FLT divide by zero", at);
      return EXCEPTION_EXECUTE_HANDLER;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      Log("!!!ERROR EXCEPTION 0x%llX!!!:INT divide by zero", at);
      return EXCEPTION_EXECUTE_HANDLER;
    case EXCEPTION_IN_PAGE_ERROR: name = "EXCEPTION_IN_PAGE_ERROR"; break;
    case EXCEPTION_ILLEGAL_INSTRUCTION: name = "EXCEPTION_ILLEGAL_INSTRUCTION"; break;
    case EXCEPTION_NONCONTINUABLE_EXCEPTION: name = "EXCEPTION_NONCONTINUABLE_EXCEPTION"; break;
    case EXCEPTION_INVALID_DISPOSITION: name = "EXCEPTION_INVALID_DISPOSITION"; break;
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: name = "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"; break;
    case EXCEPTION_FLT_DENORMAL_OPERAND: name = "EXCEPTION_FLT_DENORMAL_OPERAND"; break;
    case EXCEPTION_FLT_INEXACT_RESULT: name = "EXCEPTION_FLT_INEXACT_RESULT"; break;
    case EXCEPTION_FLT_INVALID_OPERATION: name = "EXCEPTION_FLT_INVALID_OPERATION"; break;
    case EXCEPTION_FLT_OVERFLOW: name = "EXCEPTION_FLT_OVERFLOW"; break;
    case EXCEPTION_FLT_STACK_CHECK: name = "EXCEPTION_FLT_STACK_CHECK"; break;
    case EXCEPTION_FLT_UNDERFLOW: name = "EXCEPTION_FLT_UNDERFLOW"; break;
    case EXCEPTION_INT_OVERFLOW: name = "EXCEPTION_INT_OVERFLOW"; break;
    case EXCEPTION_PRIV_INSTRUCTION: name = "EXCEPTION_PRIV_INSTRUCTION"; break;
    case EXCEPTION_STACK_OVERFLOW: name = "EXCEPTION_STACK_OVERFLOW"; break;
    case EXCEPTION_DATATYPE_MISALIGNMENT: name = "EXCEPTION_DATATYPE_MISALIGNMENT"; break;
    case EXCEPTION_BREAKPOINT: name = "EXCEPTION_BREAKPOINT"; break;
    case EXCEPTION_SINGLE_STEP: name = "EXCEPTION_SINGLE_STEP"; break;
    default: break;
  }
  if (name) Log("!!!ERROR EXCEPTION 0x%llX!!!: %s", at, name);
  return EXCEPTION_EXECUTE_HANDLER;
}

STRING GetLogFileName() { return LogFileName; }

void FatalStop(const char* format, ...) {
  char line[kLineSize];
  va_list args;
  va_start(args, format);
  FormatLine(line, format, args);
  va_end(args);
  if (ErrorLog) ErrorLog->Fatal("%s", line);
  std::fprintf(stderr, "%s\n", line);
  plat::FatalExit(1);
}
