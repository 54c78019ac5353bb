// The dialog text file and what its dialogs share, for the engine's dialog
// server and the quest library's edition of it.
//
// The file is plain 8-bit text read line by line. A line "<a_b>" or "<n>"
// starts dialog a * 1000 + b or n * 1000; the lines that follow are the text
// of its phrases, closed by "<pause>" or "<click or pause>", and tags that
// start in the first column set the dialog's look and the next phrase:
//
//   ; the guard at the gate             (a comment, kept for a writer)
//   <Font=2>                            (before the first dialog: the defaults)
//   <12_3>
//   <SFX=7>
//   Halt! Who goes there?
//   <pause>
//   Show your pass.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>

#include "engine/foundation/list.h"
#include "engine/foundation/text_string.h"
#include "engine/foundation/vectors.h"

// A comment line of the file (empty for a blank line) and the number of the
// dialog that was open when it was read (0 before the first dialog).
struct DIALOG_COMMENT {
  STRING text;
  int32_t number = 0;
};

// What the tags of a dialog set besides its phrases: the sprite types of the
// speech bubble (channel 0) and of the radio text (channel 1), the offset of a
// new bubble from its unit, and the two Icon numbers. A first Icon number
// other than 0 makes the dialog a radio dialog.
class DIALOG_LOOK {
 public:
  // Channel 0 or 1; any other channel reads 0 and is not set.
  int GetFont(int channel) const { return channel == 0 || channel == 1 ? font_[channel] : 0; }
  void SetFont(int channel, int number) {
    if (channel == 0 || channel == 1) font_[channel] = number;
  }
  bool IsRadio() const { return icon_[0] != 0; }
  int GetChannel() const { return IsRadio() ? 1 : 0; }
  int GetChannelFont() const { return font_[GetChannel()]; }
  const VECTOR3& GetCoor() const { return coor_; }
  void SetCoor(float x, float y, float z) { coor_ = VECTOR3(x, y, z); }
  int GetIconX() const { return icon_[0]; }
  int GetIconY() const { return icon_[1]; }
  void SetIcon(int x, int y) {
    icon_[0] = x;
    icon_[1] = y;
  }
  // The defaults a dialog file starts from: Coor (0, 0, 0), Icon (0, 0),
  // speech font 2; the radio font stays.
  void ResetForReading() {
    coor_ = VECTOR3(0.0f, 0.0f, 0.0f);
    icon_[0] = icon_[1] = 0;
    font_[0] = 2;
  }
  // Takes the fonts, Coor and Icon of another look.
  void CopyLook(const DIALOG_LOOK& other) { *this = other; }

  // The look's lines of a dialog's text form, each followed by the line end:
  // "<Font=%d>" with the channel's font when it differs from the defaults'
  // font of that channel (and, with skipZeroFont, is not 0), "<Icon=%d,%d>"
  // when the first Icon number is not 0, and "<Coor=%d,%d,%d>" (truncated
  // toward zero) when the Coor differs from the defaults'.
  void AppendLookTags(STRING& out, const DIALOG_LOOK& defaults, const char* lineEnd, bool skipZeroFont) const;
  // The defaults as the lines at the top of a written file: the speech font,
  // the radio font, the Coor and the Icon.
  void AppendDefaultTags(STRING& out, const char* lineEnd) const;
  // The look's lines below a dialog's header in a written file: the tags
  // that read back to this look from the defaults (of the two fonts, the one
  // of the dialog's channel).
  void AppendFileLookTags(STRING& out, const DIALOG_LOOK& defaults, const char* lineEnd) const;

 protected:
  int32_t font_[2] = {0, 0};
  VECTOR3 coor_{0.0f, 0.0f, 50.0f};
  int32_t icon_[2] = {0, 0};
};

// The key of a header's two numbers, a * 1000 + b, wrapping at 32 bits.
int DialogKey(int a, int b);

// A dialog's name: the key / 1000, then "_" and key % 1000 when that is not 0
// (5001 gives "5_1", 7000 gives "7"). It is also the header that reads back
// as the key.
STRING DialogName(int key);

// The header line of a written dialog, without its line end: "<a_b>" or "<a>"
// for keys from 1000 on, and for smaller keys, which no name reads back to,
// a pair of numbers whose key they are.
STRING DialogHeader(int key);

// One phrase as the reader closes it.
struct DIALOG_READ_PHRASE {
  STRING text;             // without trailing blanks, tabs, CR and LF
  int pauseType = 0;       // 1 "<pause>", 2 "<click or pause>", 0 as the dialog's last phrase
  STRING sound;            // the value of the sound tag that applies
  int sfx = 0;             // "<SFX="
  int pauseDuration = 0;   // the phrase's own pause, for servers that keep one
};

// Reads a dialog text file and hands what it finds to a server's hooks. The
// line kinds, the numbering of headers, the kept comment and blank lines, the
// phrase closing and the look tags are the same for every server; a server
// chooses its sound tag and what a "<PauseDuration=" means.
class DIALOG_READER {
 public:
  // soundTag is "<File=" (names the sound of every following phrase of the
  // dialog) or "<Speech=" (the sound of the next phrase only, with
  // soundForOnePhrase set).
  DIALOG_READER(const char* soundTag, bool soundForOnePhrase);
  virtual ~DIALOG_READER() = default;
  DIALOG_READER(const DIALOG_READER&) = delete;
  DIALOG_READER& operator=(const DIALOG_READER&) = delete;

  // The longest piece of a line read at once; the rest of a longer line is
  // read as the next line. Zero bytes in the file are left out.
  static constexpr int kMaxLine = 1023;

  // Reads the file. False when it cannot be opened, which is reported to the
  // error log ("DIALOG", kind 5) unless the path is empty; a folder or any
  // other file that is not a regular file cannot be opened.
  bool Read(const STRING& path);

 protected:
  // The file is open and the defaults' look is reset (ResetForReading): the
  // server resets what else its defaults hold.
  virtual void BeginRead() = 0;
  virtual void AddComment(const STRING& text, int number) = 0;
  // The number of a header's two parts (the server's MakeDlgNum).
  virtual int MakeNumber(int a, int b) = 0;
  // A header: the server stores a new dialog under the number, made from the
  // defaults (it replaces a dialog of that number read before).
  virtual void BeginDialog(int number) = 0;
  // What the look tags change: the dialog of the number, or for 0 the
  // defaults.
  virtual DIALOG_LOOK& LookOf(int number) = 0;
  // A closed phrase of the open dialog (number is never 0).
  virtual void AddPhrase(int number, const DIALOG_READ_PHRASE& phrase) = 0;
  // A "<PauseDuration=" tag with the dialog open (number not 0) or not; the
  // server sets the dialog's, the defaults' or the pending phrase's pause.
  virtual void SetPauseDuration(int number, int ms, int* phrasePause) = 0;

 private:
  void HandleLine(const char* line);
  // Closes the pending text as a header or the end of the file do.
  void ClosePending();
  // Closes the pending text as "<pause>" (1) or "<click or pause>" (2) do.
  void ClosePhrase(int pauseType);
  void FlushBlankLines();
  void ResetPhrase();

  const char* soundTag_;
  bool soundForOnePhrase_;
  int number_ = 0;
  int blankLines_ = 0;
  DIALOG_READ_PHRASE pending_;
};

// A tag line with its value, "<File=x.wav>" and the line end, for a written
// file; a value too long for one line piece of the reader is cut to fit.
STRING DialogValueTag(const char* tag, const STRING& value, const char* lineEnd);
// The text of a tag's value: from after "=" to the first ">" (the end of the
// line when there is none).
STRING DialogTagValue(const char* line);
// Parses a header line "<a_b>", "<n>" into its two parts: a and b when both
// are not 0, else the whole part's value and 0.
void ParseDialogHeader(const char* line, int* a, int* b);
// A value as the engine reads numbers: hexadecimal "0x1F", else decimal.
int DialogTagInt(const char* value);
// True when the trimmed line is a header: "<", a decimal digit, and a ">".
bool IsDialogHeader(const char* line);
// The text without its carriage returns.
STRING DialogTextWithoutCR(const STRING& text);
// The line without its trailing blanks, tabs, CR and LF.
STRING TrimDialogLine(const char* line);

// A kept comment line with the line end, cut where a longer line would not
// read back as one piece.
STRING DialogCommentLine(const STRING& text, const char* lineEnd);

// The text of a written dialog file, with CR LF line ends: the defaults'
// lines, the comments of no held dialog, then for each dialog (but 0, whose
// lines only set the defaults) its header, its lines
// (ENTRY::GetFileText) and its comments. Comments and blank lines come right
// before the next header, where a reader keeps them again; blank lines at the
// end of the file, which no reader keeps, are left out.
template <class ENTRY>
STRING DialogFileText(const std::map<int, ENTRY*>& dialogs, const LIST<DIALOG_COMMENT>& comments,
                      const STRING& defaultLines) {
  const char* e = "\r\n";
  STRING out = defaultLines;
  for (int i = 0; i < comments.Count(); ++i) {
    const int n = comments[i].number;
    if (n == 0 || dialogs.count(n) == 0) out += DialogCommentLine(comments[i].text, e);
  }
  for (const auto& [number, entry] : dialogs) {
    if (number == 0) continue;
    out += DialogHeader(number) + e;
    out += entry->GetFileText();
    for (int i = 0; i < comments.Count(); ++i)
      if (comments[i].number == number) out += DialogCommentLine(comments[i].text, e);
  }
  // Blank lines at the end of a file are kept by no reader: none are written.
  while (out.Length() >= 4 && !std::strcmp(out.c_str() + out.Length() - 4, "\r\n\r\n"))
    out = STRING(out.c_str(), out.Length() - 2);
  return out;
}

// Writes a dialog file whole or not at all; false, reported to the error log
// ("DIALOG", kind 6), when it cannot be written.
bool WriteDialogFile(const STRING& path, const STRING& text);
