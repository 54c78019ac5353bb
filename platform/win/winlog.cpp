#include "platform/win/winlog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/base/codepage.h"
#include "platform/win/window_impl.h"

namespace plat {

namespace {
WinLogSink& Sink() {
  static WinLogSink sink;
  return sink;
}
}  // namespace

WinLogSink SetWinLogSink(WinLogSink sink) {
  WinLogSink old = std::move(Sink());
  Sink() = std::move(sink);
  return old;
}

namespace win {

void Log(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  // Names and texts from outside (a file a script names) may carry control
  // characters: shown escaped, a line stays one line.
  std::string line = "WIN: " + EscapeControls(buf);
  if (Sink())
    Sink()(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace win
}  // namespace plat
