// What the quest library's fuzz targets share: reports go nowhere, and each
// input gets a fresh log console that is gone again when the input is done.
#pragma once

#include "lorewright/utils/assert.h"
#include "lorewright/utils/log_console.h"

namespace lwfuzz {

class QuietLibrary {
 public:
  QuietLibrary() {
    static const bool s_bQuiet = [] {
      lw::SetAssertReportHandler([](int, const char*, const char*, int) {});
      return true;
    }();
    (void)s_bQuiet;
    lw::g_pLogConsole = &m_Console;
  }
  ~QuietLibrary() { lw::g_pLogConsole = nullptr; }
  QuietLibrary(const QuietLibrary&) = delete;
  QuietLibrary& operator=(const QuietLibrary&) = delete;

 private:
  lw::qLogConsole m_Console;
};

}  // namespace lwfuzz
