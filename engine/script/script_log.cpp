#include "engine/script/script_log.h"

#include <cstdarg>
#include <cstdio>

#include "engine/foundation/error_log.h"

void ScriptLog(const char* format, ...) {
  if (!ErrorLog) return;
  char line[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  ErrorLog->Log("%s", line);
}

void ScriptReport(const STRING& tag, int kind, const STRING& text, int number) {
  if (!ErrorLog) return;
  ErrorLog->Error("%s", static_cast<unsigned>(kind), text, number, static_cast<const char*>(tag));
}
