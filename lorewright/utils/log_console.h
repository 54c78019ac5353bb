// The log console: the recent lines of the library's log for an on-screen
// console. The library has one global console; while the global pointer is
// null nothing is logged.
#pragma once

#include <cstdarg>
#include <vector>

#include "lorewright/utils/object.h"
#include "lorewright/utils/qstring.h"

namespace lw {

enum qLogLevel : int {
  LT_INFO = 0,
  LT_NOTICE = 1,
  LT_WARN = 2,
  LT_INPTERR = 3,
  LT_ERR = 4,
  LT_CRIT = 5,
  LT_BLINK = 6,
  LT_CNT = 7,
};

// The level names, right-aligned in ten characters.
extern const char* const g_asLogLevelNames[LT_CNT];

class qLogConsoleIface : public qObject {
 public:
  virtual void SetArea(int _iX, int _iY, int _iW, int _iH) = 0;
  virtual void SetMode(int _iMode) = 0;
  virtual void NextMode() = 0;
  virtual void SetOption(int _iOption) = 0;
  // Formats one line and adds it; returns the formatter's result (negative on
  // failure, and then nothing is added).
  virtual int Print(int _iLevel, const char* _sFormat, ...) __attribute__((format(printf, 3, 4))) = 0;
  virtual void Draw(int _iArg) = 0;
  virtual void Update() = 0;
};
LW_DECLARE_IID(qLogConsoleIface, IID_qLogConsoleIface);

class qLogConsole : public qLogConsoleIface {
 public:
  // At this many lines a new line first evicts the oldest line below LT_WARN.
  static constexpr int MAX_LINES = 10;

  struct Line {
    qString m_sText;
    int m_iLevel = LT_INFO;
    int m_iTime = 0;  // the log's game clock when the line was added
  };

  qLogConsole() = default;
  ~qLogConsole() override = default;

  void* CastTo(int _iId) override;
  void Destroy() override;
  void SetArea(int _iX, int _iY, int _iW, int _iH) override;
  void SetMode(int _iMode) override;
  void NextMode() override;
  void SetOption(int _iOption) override;
  int Print(int _iLevel, const char* _sFormat, ...) override __attribute__((format(printf, 3, 4)));
  int PrintV(int _iLevel, const char* _sFormat, va_list _Args);
  void Draw(int _iArg) override;
  void Update() override;

  // What the console holds, for whoever shows it.
  int GetLinesCount() const { return static_cast<int>(m_Lines.size()); }
  const Line& GetLine(int _iIndex) const { return m_Lines[static_cast<size_t>(_iIndex)]; }
  int GetMode() const { return m_iMode; }
  void GetArea(int* _pX, int* _pY, int* _pW, int* _pH) const;
  int GetOption() const { return m_iOption; }

 private:
  int m_iMode = 0;
  int m_aiArea[4] = {0, 0, 0, 0};
  std::vector<Line> m_Lines;
  int m_iOption = 0;
};

// The library's one log console (null until the main window or the dialog
// server makes it).
extern qLogConsoleIface* g_pLogConsole;

// Stores a new console in *_ppConsole (null when it cannot be made).
void CreateLogConsole(qLogConsoleIface** _ppConsole);

// Prints to the global console when there is one.
void LogPrint(int _iLevel, const char* _sFormat, ...) __attribute__((format(printf, 2, 3)));

// The game clock of the log. The engine's error log advances its clock; the
// quest library never does, so it stays 0 here.
extern int g_iLogGameClock;

}  // namespace lw
