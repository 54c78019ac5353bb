// The quest library's assertion handler. Every check of the library reports
// through AssertFailed with a level, the check's text, the source file and the
// line, and the operation then goes on with its fallback: a report never stops
// the program, since the library runs inside the map editor.
#pragma once

#include <functional>

#include "lorewright/utils/log_console.h"

namespace lw {

// Logs "Assert(%s) in file %s line %d" to the global log console (when there is
// one), asks the global stack-trace server for a capture (when one is registered
// and stack dumps are not switched off), then passes the report to the
// runtime's assertion report, which only writes it down.
void AssertFailed(int _iLevel, const char* _sExpr, const char* _sFile, int _iLine);

// The runtime's assertion report: by default a line on the standard error.
// Tests install a recorder; an empty handler restores the default. Returns the
// previous handler.
using qAssertReportHandler = std::function<void(int _iLevel, const char* _sExpr, const char* _sFile, int _iLine)>;
qAssertReportHandler SetAssertReportHandler(qAssertReportHandler _Handler);

// Switches off the stack capture of AssertFailed (the hero module reads it too).
extern bool g_bNoStackDumps;

}  // namespace lw

// Reports `text` at `level` when `cond` is false; gives the value of `cond`.
#define LW_VERIFY(cond, level, text) \
  ((cond) ? true : (::lw::AssertFailed((level), (text), __FILE__, __LINE__), false))

// Reports `text` at `level` unconditionally.
#define LW_REPORT(level, text) ::lw::AssertFailed((level), (text), __FILE__, __LINE__)
