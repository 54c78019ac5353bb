// The quest library's edition of the dialog server. It reads the same dialog
// text file as the engine's (engine/dialog/dialog_reader.h) when the main
// window loads the game data, and lets the quest windows list the dialogs in
// key order, preview one with its tags and take its key. It plays nothing.
//
// It differs from the engine's in the phrases: "<Speech=" names the speech
// file of the next phrase only (the engine's "<File=" is not a tag here), and
// "<PauseDuration=" gives the next phrase its own pause; a dialog has no pause
// of its own.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/dialog/dialog_reader.h"
#include "engine/dialog/dialog_store.h"
#include "engine/foundation/text_string.h"

namespace lw {

using ::DIALOG_COMMENT;

class qDlgSrv;

// One phrase.
struct PHRASE {
  STRING text;                  // never ends in a blank, tab, CR or LF
  STRING speech;                // "<Speech=" before the phrase; empty for none
  int32_t pauseType = 1;        // 1 closed by "<pause>", 2 by "<click or pause>"
  int32_t sfx = 0;              // "<SFX="; 0 for none
  int32_t pauseDuration = 0;    // "<PauseDuration=" before the phrase; 0 for none
};

class DIALOG_ENTRY : public DIALOG_PHRASES<PHRASE, qDlgSrv> {
 public:
  // The server gives the defaults; without one they are a new entry's values.
  explicit DIALOG_ENTRY(const qDlgSrv* _pServer = nullptr) : DIALOG_PHRASES(_pServer) {}

  // The speech file and the own pause duration of phrase i; empty and 0 past
  // the last phrase.
  const char* GetSpeech(int _i) const { return GetPhrase(_i) ? GetPhrase(_i)->speech.c_str() : ""; }
  int GetPhrasePauseDuration(int _i) const { return GetPhrase(_i) ? GetPhrase(_i)->pauseDuration : 0; }

  // The text loses its trailing blanks, tabs, CR and LF.
  void AddPhrase(const STRING& _sText, int _iPauseType, const STRING& _sSpeech, int _iSFX, int _iPauseDuration);

  // The dialog with its tags, as the quest windows show it; empty for an
  // invalid dialog. Kept in the entry.
  const STRING& GetTagText(bool _bCRLF);
  // The dialog below its header as the writer puts it in a file (CR LF).
  STRING GetFileText() const;

 private:
  const DIALOG_ENTRY& Defaults() const;
};

class qDlgSrv : public DIALOG_STORE<DIALOG_ENTRY> {
 public:
  // The phrase-pause query has a default for phrases of one to five lines.
  static constexpr int MAX_PAUSE_LINES = 5;

  // Makes the library's log console when there is none yet.
  qDlgSrv();
  virtual ~qDlgSrv();

  // Replaces every dialog and comment record with the file's. False when the
  // file cannot be opened (reported to the error log unless the path is
  // empty); the server is then empty.
  bool Load(const STRING& _sPath);
  // Writes the dialogs back as a dialog text file (CR LF); false, reported,
  // when it cannot be written.
  bool Save(const STRING& _sPath) const;

  // The dialog of the key, or null with a report for a key not held.
  DIALOG_ENTRY* GetDialog(int _iDlgKey);
  // a * 1000 + var2; a second number of 1000 or more is reported.
  static int MakeDlgNum(int _a, int _var2);
  DIALOG_ENTRY* GetDefaults() { return &m_Defaults; }
  const DIALOG_ENTRY& GetDefaults() const { return m_Defaults; }

  // The dialogs in ascending key order.
  int GetDialogsCount() const { return static_cast<int>(dialogs_.size()); }
  DIALOG_ENTRY* GetDialogByIndex(int _i);
  int GetDialogKeyByIndex(int _i);
  // The dialog's name ("5_1" for key 5001, "7" for 7000) written into the
  // caller's text; empty for an index outside the dialogs.
  const char* GetDialogNameByIndex(int _i, STRING& _sName);
  // The position of a held dialog, or -1 (reported).
  int GetDialogIndex(const DIALOG_ENTRY* _pDlg);

  // The pause after phrase i: its own pause, or else the default for its
  // number of lines, times the pause percent / 100; 0 past the last phrase.
  int GetPhrasePause(const DIALOG_ENTRY* _pDlg, int _i) const;
  // The default pause of phrases of 1 to MAX_PAUSE_LINES lines.
  void SetLinesPause(int _iLines, int _iMs);
  int GetLinesPause(int _iLines) const;

 private:
  friend class qDlgFileLoader;

  // The dialogs by position, rebuilt after the map changed.
  const std::vector<std::pair<int, DIALOG_ENTRY*>>& Index();
  bool CheckIndex(int _i);

  DIALOG_ENTRY m_Defaults;
  int32_t m_aiLinesPause[MAX_PAUSE_LINES] = {0, 0, 0, 0, 0};
  std::vector<std::pair<int, DIALOG_ENTRY*>> m_Index;
  uint32_t m_uIndexGeneration = 0;
  bool m_bIndexValid = false;
};

// The library's one dialog server, made and loaded by the main window and
// deleted with its data; the quest property window reads it.
extern qDlgSrv* g_pDlgSrv;

}  // namespace lw
