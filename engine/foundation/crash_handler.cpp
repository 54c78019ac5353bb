#include "engine/foundation/crash_handler.h"

#include <unistd.h>

#include <cstring>

#include "engine/foundation/error_log.h"
#include "platform/base/paths.h"
#include "platform/diag/crash_dump.h"
#include "platform/diag/safe_io.h"

namespace {

// The dump name as given (for the log) and as the path layer resolved it
// (for the file). Both are set outside the handler and only read inside it.
std::string g_DumpName;
std::string g_DumpPath;

// One log line, written with the log's CR LF ending to its file. The log
// flushes every line it writes, so nothing of its own is pending.
void LogLine(const plat::SafeText& line) {
  MYERROR* log = ErrorLog;
  int fd = log ? log->FileDescriptor() : -1;
  if (fd < 0) return;
  plat::WriteAll(fd, line.c_str(), line.size());
  plat::WriteAll(fd, "\r\n", 2);
  // A status line the log ended with is replaced whole: the file ends here.
  const off_t end = lseek(fd, 0, SEEK_CUR);
  if (end >= 0 && ftruncate(fd, end) != 0) return;
}

}  // namespace

void SetCrashDumpName(const char* dumpName) {
  g_DumpName = dumpName ? dumpName : "";
  g_DumpPath = plat::ResolvePath(g_DumpName);
}

const std::string& GetCrashDumpName() { return g_DumpName; }

void InstallCrashHandler(const char* dumpName) {
  SetCrashDumpName(dumpName);
  plat::PrepareCrashDumpWriter();
  plat::InstallFatalSignalHandler(CrashFilter);
}

std::string CrashDumpNameForLog(const std::string& logName) {
  std::string name = logName;
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".log") == 0) name.resize(name.size() - 4);
  return name + "_dump.dmp";
}

int CrashFilter(const plat::FatalSignal& fault) {
  static char s_Line[4096 + 64];
  plat::SafeText line(s_Line, sizeof s_Line);
  LONG error = 0;
  int fd = plat::CreateDumpFile(g_DumpPath.c_str(), &error);
  if (fd < 0) {
    line.Add("Can't create dump file '").Add(g_DumpName.c_str()).Add("' (error ").AddInt(error).Add(")");
    LogLine(line);
    return EXCEPTION_CONTINUE_SEARCH;
  }
  int result = EXCEPTION_CONTINUE_SEARCH;
  if (plat::WriteCrashDump(fd, fault, &error)) {
    line.Add("Saved dump file to '").Add(g_DumpName.c_str()).Add("'");
    result = EXCEPTION_EXECUTE_HANDLER;
  } else {
    line.Add("Failed to save dump file to '").Add(g_DumpName.c_str()).Add("' (error ").AddInt(error).Add(")");
  }
  LogLine(line);
  plat::CloseDumpFile(fd);
  return result;
}
