// What the engine's dialog server and the quest library's edition of it share
// beyond the file reader: a dialog's list of phrases with the fields every
// phrase has (text, pause type, SFX), and the server's ordered map of owned
// dialogs with its comment records and pause percent.
#pragma once

#include <cstdint>
#include <map>

#include "engine/dialog/dialog_reader.h"
#include "engine/foundation/list.h"
#include "engine/foundation/text_string.h"

// A dialog's phrases. PHRASE_T has at least `text`, `pauseType` and `sfx`;
// SERVER is the server class whose defaults and pause percent apply.
template <class PHRASE_T, class SERVER>
class DIALOG_PHRASES : public DIALOG_LOOK {
 public:
  explicit DIALOG_PHRASES(const SERVER* server) : server_(server) {}

  int GetCount() const { return phrases_.Count(); }
  // Phrase i, or null past the last phrase.
  const PHRASE_T* GetPhrase(int i) const { return i >= 0 && i < GetCount() ? &phrases_[i] : nullptr; }
  // Past the last phrase the text is empty and the SFX 0.
  STRING GetText(int i) const { return GetPhrase(i) ? GetPhrase(i)->text : STRING(); }
  int GetSFX(int i) const { return GetPhrase(i) ? GetPhrase(i)->sfx : 0; }
  // Past the last phrase: the last phrase's type, 1 without phrases.
  int GetPauseType(int i) const {
    if (GetCount() == 0) return 1;
    return phrases_[i >= 0 && i < GetCount() ? i : GetCount() - 1].pauseType;
  }
  // It has a phrase, or a font for its own channel.
  bool IsValid() const { return GetCount() > 0 || GetChannelFont() != 0; }

 protected:
  // Adds the phrase with its text's trailing blanks, tabs, CR and LF removed.
  void AddTrimmed(PHRASE_T phrase) {
    phrase.text.TrimRight(" \t\r\n");
    phrases_.Add(phrase);
  }
  // A phrase's "<SFX=" line (when it has one) and its text, carriage returns
  // dropped when asked.
  static void AppendSfxAndText(STRING& out, const PHRASE_T& p, const char* lineEnd, bool dropCR) {
    if (p.sfx != 0) out += Format("<SFX=%d>%s", p.sfx, lineEnd);
    out += dropCR ? DialogTextWithoutCR(p.text) : p.text;
  }
  // The rest of a phrase in a written file after its own tags: its "<SFX="
  // line, its text and the tag that closes it with its pause type.
  static void AppendFilePhrase(STRING& out, const PHRASE_T& p, const char* lineEnd) {
    AppendSfxAndText(out, p, lineEnd, false);
    out += Format("%s%s%s", lineEnd, p.pauseType == 2 ? "<click or pause>" : "<pause>", lineEnd);
  }

  LIST<PHRASE_T> phrases_;
  STRING textForm_;  // the text as GetTagText last built it
  const SERVER* server_;
};

// The dialogs of a server by number, in ascending order, each owned.
template <class ENTRY>
class DIALOG_STORE {
 public:
  DIALOG_STORE() = default;
  ~DIALOG_STORE() { Clear(); }
  DIALOG_STORE(const DIALOG_STORE&) = delete;
  DIALOG_STORE& operator=(const DIALOG_STORE&) = delete;

  // Deletes every dialog.
  void Clear() {
    for (auto& [number, entry] : dialogs_) delete entry;
    dialogs_.clear();
    ++generation_;
  }
  // Whether a dialog of the number is held; the test adds nothing.
  bool IsDlgNumValid(int n) const { return dialogs_.count(n) != 0; }
  int GetPausePercent() const { return pausePercent_; }
  const LIST<DIALOG_COMMENT>& GetComments() const { return comments_; }

 protected:
  // The dialog of the number, or null.
  ENTRY* Find(int n) const {
    auto it = dialogs_.find(n);
    return it != dialogs_.end() ? it->second : nullptr;
  }
  // Stores a dialog under the number, deleting one held there before.
  void Store(int n, ENTRY* entry) {
    ENTRY*& slot = dialogs_[n];
    delete slot;
    slot = entry;
    ++generation_;
  }
  // Empties the server for a new file.
  void ClearAll() {
    Clear();
    comments_.Clear();
  }

  std::map<int, ENTRY*> dialogs_;
  LIST<DIALOG_COMMENT> comments_;
  int32_t pausePercent_ = 100;
  // Changes whenever the set of dialogs changes.
  uint32_t generation_ = 0;
};
