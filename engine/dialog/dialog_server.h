// The dialog server: every dialog that units can speak, read once at start-up
// from the dialog text file (dialog_reader.h) that the configuration names
// ("Dialogs" in section "game"), and looked up by number while the game runs.
// A dialog is a list of phrases with the sprite types that show them, the
// place of the speech bubble, the pause between phrases and its channel
// (speech bubble or radio).
#pragma once

#include <cstdint>

#include "engine/dialog/dialog_reader.h"
#include "engine/dialog/dialog_store.h"
#include "engine/foundation/text_string.h"

class qDlgSrv;

// One spoken line.
struct PHRASE {
  STRING text;             // never ends in a blank, tab, CR or LF
  STRING file;             // the last "<File=" of the dialog before the phrase
  int32_t pauseType = 1;   // 1 closed by "<pause>", 2 by "<click or pause>"
  int32_t sfx = 0;         // "<SFX=" before the phrase; 0 = none
};

class DIALOG_ENTRY : public DIALOG_PHRASES<PHRASE, qDlgSrv> {
 public:
  // The server gives the defaults and the pause percent; without one the
  // defaults are a new entry's values and the percent is 100.
  explicit DIALOG_ENTRY(const qDlgSrv* server = nullptr) : DIALOG_PHRASES(server) {}

  // The file of phrase i; empty past the last phrase.
  const char* GetFile(int i) const { return GetPhrase(i) ? GetPhrase(i)->file.c_str() : ""; }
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

  int32_t pauseDuration_ = 0;
};

class qDlgSrv : public DIALOG_STORE<DIALOG_ENTRY> {
 public:
  qDlgSrv();
  virtual ~qDlgSrv();

  // Replaces every dialog and comment record with the file's. False when the
  // file cannot be opened (reported unless the path is empty); the server is
  // then empty.
  bool Load(const STRING& path);
  // Writes the dialogs back as a dialog text file (CR LF), replacing the file
  // only once it is complete. False, reported, when it cannot be written.
  bool Save(const STRING& path) const;

  // The dialog n, or null with a logged error when there is none (callers
  // test IsDlgNumValid first).
  DIALOG_ENTRY* GetDialog(int n);
  // a * 1000 + var2; a second number of 1000 or more is logged.
  static int MakeDlgNum(int a, int var2);
  DIALOG_ENTRY* GetDefaults() { return &defaults_; }
  const DIALOG_ENTRY& GetDefaults() const { return defaults_; }

 private:
  friend class DIALOG_FILE_LOADER;

  DIALOG_ENTRY defaults_;
};

// The engine's one dialog server: made by the map's start-up, deleted and
// cleared by its shutdown.
extern qDlgSrv* DialogServer;
