#include "engine/script/script_log.h"

#include <cstdarg>

#include "engine/foundation/error_log.h"

// The format goes to the log as it is: the log tells the kinds of line a
// run writes by it, and charges the run for the texts it formats.
void ScriptLog(const char* format, ...) {
  if (!ErrorLog) return;
  va_list args;
  va_start(args, format);
  ErrorLog->LogV(format, args);
  va_end(args);
}

void ScriptReport(const STRING& tag, int kind, const STRING& text, int number) {
  if (!ErrorLog) return;
  ErrorLog->Error("%s", static_cast<unsigned>(kind), text, number, static_cast<const char*>(tag));
}
