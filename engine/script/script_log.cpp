#include "engine/script/script_log.h"

#include <cstdarg>
#include <cstdio>

#include "engine/foundation/error_log.h"
#include "engine/foundation/script_budget.h"

void ScriptLog(const char* format, ...) {
  if (!ErrorLog) return;
  char line[4096];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // The formatting read the whole of every text, however much was cut: a
  // run that logs its own long text pays for it as work on texts.
  if (n >= int(sizeof line)) ScriptBudget::Work(size_t(n) - sizeof line);
  ErrorLog->Log("%s", line);
}

void ScriptReport(const STRING& tag, int kind, const STRING& text, int number) {
  if (!ErrorLog) return;
  ErrorLog->Error("%s", static_cast<unsigned>(kind), text, number, static_cast<const char*>(tag));
}
