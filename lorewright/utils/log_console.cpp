/*
 * Keeps recent log lines in memory, each stamped with the time of day, its level and the log's
 * game clock. LogPrint is the library's way in: it formats the text and hands it to the global
 * console, whose Print passes it to PrintV, where room is made and the line stored. Lines are kept
 * in order of arrival.
 */
#include "lorewright/utils/log_console.h"

#include <cstdio>
#include <new>

#include "lorewright/utils/assert.h"
#include "lorewright/utils/file_utils.h"

namespace lw {

const char* const g_asLogLevelNames[LT_CNT] = {
    "   LT_INFO", " LT_NOTICE", "   LT_WARN", "LT_INPTERR", "    LT_ERR", "   LT_CRIT", "  LT_BLINK",
};

qLogConsoleIface* g_pLogConsole = nullptr;
int g_iLogGameClock = 0;

void* qLogConsole::CastTo(int _iId) {
  LW_ANSWER(qLogConsoleIface);
  LW_REPORT(LT_CRIT, "0");
  return nullptr;
}

void qLogConsole::Destroy() { delete this; }

void qLogConsole::SetArea(int _iX, int _iY, int _iW, int _iH) {
  m_aiArea[0] = _iX;
  m_aiArea[1] = _iY;
  m_aiArea[2] = _iW;
  m_aiArea[3] = _iH;
}

void qLogConsole::GetArea(int* _pX, int* _pY, int* _pW, int* _pH) const {
  if (_pX) *_pX = m_aiArea[0];
  if (_pY) *_pY = m_aiArea[1];
  if (_pW) *_pW = m_aiArea[2];
  if (_pH) *_pH = m_aiArea[3];
}

void qLogConsole::SetMode(int _iMode) { m_iMode = _iMode; }
// Cycles through 0, 1 and 2. SetMode stores its value unchecked, and the modulo brings a larger
// one back into range: 5 is followed by 0.
void qLogConsole::NextMode() { m_iMode = (m_iMode + 1) % 3; }
void qLogConsole::SetOption(int _iOption) { m_iOption = _iOption; }

// The console is drawn by whoever shows it; the library only keeps the lines.
void qLogConsole::Draw(int) {}
void qLogConsole::Update() {}

int qLogConsole::Print(int _iLevel, const char* _sFormat, ...) {
  va_list args;
  va_start(args, _sFormat);
  int r = PrintV(_iLevel, _sFormat, args);
  va_end(args);
  return r;
}

int qLogConsole::PrintV(int _iLevel, const char* _sFormat, va_list _Args) {
  char buf[qString::FORMAT_LIMIT] = {};
  int n = _sFormat ? std::vsnprintf(buf, sizeof(buf), _sFormat, _Args) : -1;
  // A null format counts as a formatting failure. This test stands before the eviction, so a
  // failed call costs no stored line.
  if (n < 0) return n;
  if (m_Lines.size() >= MAX_LINES) {
    // Keep warnings and worse: only the oldest lesser line makes room, so a
    // console full of errors grows past the limit.
    for (size_t i = 0; i < m_Lines.size(); ++i) {
      // The level of the new line plays no part: an LT_INFO line arriving at a console with ten
      // errors is added as the eleventh.
      if (m_Lines[i].m_iLevel < LT_WARN) {
        m_Lines.erase(m_Lines.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
  }
  Line line;
  line.m_sText.Assign(FormatCurrentTime());
  line.m_sText.AppendChar(':');
  line.m_sText.Append(buf);
  line.m_iLevel = _iLevel;
  line.m_iTime = g_iLogGameClock;
  m_Lines.push_back(std::move(line));
  // This is the length of the whole formatted text, which may exceed what was stored when buf cut
  // it.
  return n;
}

void CreateLogConsole(qLogConsoleIface** _ppConsole) {
  qLogConsoleIface* p = new (std::nothrow) qLogConsole();
  if (_ppConsole) *_ppConsole = p;
}

void LogPrint(int _iLevel, const char* _sFormat, ...) {
  if (!g_pLogConsole) return;
  char buf[qString::FORMAT_LIMIT] = {};
  va_list args;
  va_start(args, _sFormat);
  int n = _sFormat ? std::vsnprintf(buf, sizeof(buf), _sFormat, args) : -1;
  va_end(args);
  // The finished text goes in as an argument, not as the format, so a percent sign inside it is
  // not interpreted a second time.
  if (n >= 0) g_pLogConsole->Print(_iLevel, "%s", buf);
}

}  // namespace lw
