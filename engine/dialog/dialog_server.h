// The dialog server: every dialog that units can speak, read once at start-up
// from the dialog text file (dialog_reader.h) that the configuration names
// ("Dialogs" in section "game"), and looked up by number while the game runs.
// A dialog is a list of phrases with the sprite types that show them, the
// place of the speech bubble, the pause between phrases and its channel
// (speech bubble or radio).
#pragma once

#include <cstdint>
#include <map>

#include "engine/dialog/dialog_reader.h"
#include "engine/foundation/list.h"
#include "engine/foundation/text_string.h"

class qDlgSrv;

// One spoken line.
struct PHRASE {
  STRING text;             // never ends in a blank, tab, CR or LF
  STRING file;             // the last "<File=" of the dialog before the phrase
  int32_t pauseType = 1;   // 1 closed by "<pause>", 2 by "<click or pause>"
  int32_t sfx = 0;         // "<SFX=" before the phrase; 0 = none
};

class DIALOG_ENTRY : public DIALOG_LOOK {
 public:
  // The server gives the defaults and the pause percent; without one the
  // defaults are a new entry's values and the percent is 100.
  explicit DIALOG_ENTRY(const qDlgSrv* server = nullptr) : server_(server) {}

  // Phrase i; past the last phrase the text is empty and the SFX 0.
  STRING GetText(int i) const;
  int GetSFX(int i) const;
  const char* GetFile(int i) const;
  // Past the last phrase: the last phrase's type, 1 without phrases.
  int GetPauseType(int i) const;
  int GetCount() const { return phrases_.Count(); }
  // It has a phrase, or a font for its own channel.
  bool IsValid() const { return GetCount() > 0 || GetChannelFont() != 0; }

  void SetPauseDuration(int ms) { pauseDuration_ = ms; }
  // The pause times the server's pause percent / 100, in unsigned arithmetic.
  int GetPauseDuration() const;
  // The text loses its trailing blanks, tabs, CR and LF.
  void AddPhrase(const STRING& text, int pauseType, const STRING& file, int sfx);

  // The text that would stand in the file below the dialog's header, with CR
  // LF or LF line ends; empty for an invalid dialog. Kept in the entry.
  const STRING& GetTagText(bool crlf);
  // The dialog below its header as the writer puts it in a file: everything
  // that reads back to this dialog, with CR LF line ends.
  STRING GetFileText() const;

 private:
  friend class qDlgSrv;  // writes the defaults' own pause
  const DIALOG_ENTRY& Defaults() const;

  LIST<PHRASE> phrases_;
  int32_t pauseDuration_ = 0;
  STRING textForm_;
  const qDlgSrv* server_;
};

class qDlgSrv {
 public:
  qDlgSrv();
  virtual ~qDlgSrv();
  qDlgSrv(const qDlgSrv&) = delete;
  qDlgSrv& operator=(const qDlgSrv&) = delete;

  // Replaces every dialog and comment record with the file's. False when the
  // file cannot be opened (reported unless the path is empty); the server is
  // then empty.
  bool Load(const STRING& path);
  // Writes the dialogs back as a dialog text file (CR LF), replacing the file
  // only once it is complete. False, reported, when it cannot be written.
  bool Save(const STRING& path) const;
  // Deletes every dialog.
  void Clear();

  bool IsDlgNumValid(int n) const { return dialogs_.count(n) != 0; }
  // The dialog n, or null with a logged error when there is none (callers
  // test IsDlgNumValid first).
  DIALOG_ENTRY* GetDialog(int n);
  // a * 1000 + var2; a second number of 1000 or more is logged.
  static int MakeDlgNum(int a, int var2);
  DIALOG_ENTRY* GetDefaults() { return &defaults_; }
  const DIALOG_ENTRY& GetDefaults() const { return defaults_; }
  int GetPausePercent() const { return pausePercent_; }
  const LIST<DIALOG_COMMENT>& GetComments() const { return comments_; }

 private:
  friend class DIALOG_FILE_LOADER;

  std::map<int, DIALOG_ENTRY*> dialogs_;
  LIST<DIALOG_COMMENT> comments_;
  DIALOG_ENTRY defaults_;
  int32_t pausePercent_ = 100;
};

// The engine's one dialog server: made by the map's start-up, deleted and
// cleared by its shutdown.
extern qDlgSrv* DialogServer;
