// How the script writes to the error log: plain lines and the engine's error
// reports (module tag, error kind, text, number).
#pragma once

#include "engine/foundation/text_string.h"

// One formatted line through the error log.
void ScriptLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// An error report with a tag that is already formatted.
void ScriptReport(const STRING& tag, int kind, const STRING& text, int number);
