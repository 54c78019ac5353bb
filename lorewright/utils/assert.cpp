/*
 * Sends a failed check to three outputs in turn: the global log console, the global stack-trace
 * server, and last the installed report handler or, without one, the standard error. The console
 * and the server are skipped while their pointers are null, so a check may fail before either
 * exists.
 */
#include "lorewright/utils/assert.h"

#include <cstdio>

#include "lorewright/utils/stack_tracer.h"

namespace lw {

bool g_bNoStackDumps = false;

namespace {

void DefaultAssertReport(int, const char* _sExpr, const char* _sFile, int _iLine) {
  std::fprintf(stderr, "Lorewright assertion: %s, file %s, line %d\n", _sExpr ? _sExpr : "", _sFile ? _sFile : "",
               _iLine);
}

// A function-local static is built on first use, so it is ready even for code that runs during
// static initialisation.
qAssertReportHandler& ReportHandler() {
  static qAssertReportHandler s_Handler;
  return s_Handler;
}

}  // namespace

qAssertReportHandler SetAssertReportHandler(qAssertReportHandler _Handler) {
  qAssertReportHandler old = std::move(ReportHandler());
  ReportHandler() = std::move(_Handler);
  return old;
}

void AssertFailed(int _iLevel, const char* _sExpr, const char* _sFile, int _iLine) {
  if (g_pLogConsole) g_pLogConsole->Print(_iLevel, "Assert(%s) in file %s line %d", _sExpr ? _sExpr : "", _sFile ? _sFile : "", _iLine);
  if (g_pStackTraceSrv && !g_bNoStackDumps) g_pStackTraceSrv->CaptureCurrentStack();
  // The runtime's report only writes the assertion down; it never stops the
  // editor the library runs in.
  if (ReportHandler())
    ReportHandler()(_iLevel, _sExpr, _sFile, _iLine);
  else
    DefaultAssertReport(_iLevel, _sExpr, _sFile, _iLine);
}

}  // namespace lw
