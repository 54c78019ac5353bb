#include "engine/dialog/dialog_reader.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/foundation/error_log.h"
#include "engine/foundation/file_utils.h"
#include "platform/base/paths.h"

namespace {

const char kTrimSet[] = " \t\r\n";

bool StartsWith(const char* line, const char* tag) { return std::strncmp(line, tag, std::strlen(tag)) == 0; }

// Reads the next line with its line end, or its next kMaxLine bytes when it
// is longer; false at the end of the file. Zero bytes are no text: they are
// left out, so that they cannot cut a line short of its line end.
bool ReadPiece(FILE* file, char (&buffer)[DIALOG_READER::kMaxLine + 1]) {
  int n = 0;
  int c = 0;
  while (n < DIALOG_READER::kMaxLine && (c = std::getc(file)) != EOF) {
    if (c == 0) continue;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = 0;
  return n > 0;
}

}  // namespace

int DialogKey(int a, int b) {
  // Wraps at 32 bits, as a key made from any two numbers of a file always did.
  return static_cast<int>(static_cast<uint32_t>(a) * 1000u + static_cast<uint32_t>(b));
}

STRING TrimDialogLine(const char* line) {
  STRING s(line);
  s.TrimRight(kTrimSet);
  return s;
}

STRING DialogTextWithoutCR(const STRING& text) {
  std::string s;
  for (const char* p = text.c_str(); *p; ++p)
    if (*p != '\r') s += *p;
  return STRING(s.c_str());
}

bool IsDialogHeader(const char* line) {
  return line[0] == '<' && line[1] >= '0' && line[1] <= '9' && std::strchr(line, '>') != nullptr;
}

STRING DialogTagValue(const char* line) {
  const char* eq = std::strchr(line, '=');
  if (!eq) return STRING();
  ++eq;
  const char* end = std::strchr(eq, '>');
  return end ? STRING(eq, static_cast<int>(end - eq)) : STRING(eq);
}

STRING DialogValueTag(const char* tag, const STRING& value, const char* lineEnd) {
  // The reader takes a line in pieces of kMaxLine bytes, its line end
  // included: a longer value is cut to what fits.
  const int room = DIALOG_READER::kMaxLine - static_cast<int>(std::strlen(tag) + 1 + std::strlen(lineEnd));
  const int n = value.Length() < room ? value.Length() : (room > 0 ? room : 0);
  return Format("%s%s>%s", tag, STRING(value.c_str(), n).c_str(), lineEnd);
}

STRING DialogCommentLine(const STRING& text, const char* lineEnd) {
  const int room = DIALOG_READER::kMaxLine - static_cast<int>(std::strlen(lineEnd));
  STRING line(text.c_str(), text.Length() < room ? text.Length() : room);
  line.TrimRight(kTrimSet);  // as the reader trims it
  return line + lineEnd;
}

int DialogTagInt(const char* value) { return STRING(value).ToInt(); }

void ParseDialogHeader(const char* line, int* a, int* b) {
  const char* end = std::strchr(line, '>');
  STRING part = end ? STRING(line + 1, static_cast<int>(end - line - 1)) : STRING(line + 1);
  const char* bar = std::strchr(part.c_str(), '_');
  int first = 0, second = 0;
  if (bar) {
    first = STRING(part.c_str(), static_cast<int>(bar - part.c_str())).ToInt();
    second = STRING(bar + 1).ToInt();
  }
  if (first != 0 && second != 0) {
    *a = first;
    *b = second;
  } else {
    *a = part.ToInt();
    *b = 0;
  }
}

STRING DialogName(int key) {
  // Divided as the key was made: a negative key keeps its sign in both parts.
  const int a = key / 1000, b = key % 1000;
  return b != 0 ? Format("%d_%d", a, b) : Format("%d", a);
}

STRING DialogHeader(int key) {
  if (key >= 1000) return "<" + DialogName(key) + ">";
  if (key > 0) return Format("<1_%d>", key - 1000);
  // The first number -1, written so that it starts with a digit.
  return key + 1000 != 0 ? Format("<0xFFFFFFFF_%d>", key + 1000) : STRING("<0xFFFFFFFF>");
}

void DIALOG_LOOK::AppendLookTags(STRING& out, const DIALOG_LOOK& defaults, const char* lineEnd,
                                 bool skipZeroFont) const {
  const int channel = GetChannel();
  const int font = font_[channel];
  if (font != defaults.font_[channel] && !(skipZeroFont && font == 0)) out += Format("<Font=%d>%s", font, lineEnd);
  if (icon_[0] != 0) out += Format("<Icon=%d,%d>%s", icon_[0], icon_[1], lineEnd);
  if (coor_ != defaults.coor_)
    out += Format("<Coor=%d,%d,%d>%s", TruncToInt(coor_.x), TruncToInt(coor_.y), TruncToInt(coor_.z), lineEnd);
}

// A Coor tag with all the digits of the floats, so that they read back as
// they are.
static STRING CoorTag(const VECTOR3& c, const char* lineEnd) {
  return Format("<Coor=%.9g, %.9g, %.9g>%s", static_cast<double>(c.x), static_cast<double>(c.y),
                static_cast<double>(c.z), lineEnd);
}

void DIALOG_LOOK::AppendDefaultTags(STRING& out, const char* lineEnd) const {
  out += Format("<Font=%d>%s", font_[0], lineEnd);
  out += Format("<DefaultFontForRadio=%d>%s", font_[1], lineEnd);
  out += CoorTag(coor_, lineEnd);
  out += Format("<Icon=%d, %d>%s", icon_[0], icon_[1], lineEnd);
}

void DIALOG_LOOK::AppendFileLookTags(STRING& out, const DIALOG_LOOK& defaults, const char* lineEnd) const {
  // "<Font=" sets both fonts of a dialog; the font of its own channel is the
  // one that counts.
  if (GetChannelFont() != defaults.font_[GetChannel()]) out += Format("<Font=%d>%s", GetChannelFont(), lineEnd);
  if (icon_[0] != defaults.icon_[0] || icon_[1] != defaults.icon_[1])
    out += Format("<Icon=%d, %d>%s", icon_[0], icon_[1], lineEnd);
  if (coor_ != defaults.coor_) out += CoorTag(coor_, lineEnd);
}

DIALOG_READER::DIALOG_READER(const char* soundTag, bool soundForOnePhrase)
    : soundTag_(soundTag), soundForOnePhrase_(soundForOnePhrase) {}

bool DIALOG_READER::Read(const STRING& path) {
  // Dialog files are named by data: only a regular file of the data tree is
  // read (a folder, a device or a link leading outside the tree is refused).
  FILE* file = path.IsEmpty() ? nullptr : plat::OpenDataFile(path.c_str());
  if (!file) {
    if (!path.IsEmpty() && ErrorLog) ErrorLog->Error("DIALOG", ERR_LOAD, path.c_str(), 0);
    return false;
  }
  LookOf(0).ResetForReading();
  BeginRead();
  number_ = 0;
  blankLines_ = 0;
  ResetPhrase();
  char buffer[kMaxLine + 1];
  while (ReadPiece(file, buffer)) HandleLine(buffer);
  ClosePending();
  std::fclose(file);
  return true;
}

void DIALOG_READER::ResetPhrase() {
  pending_.text = STRING();
  pending_.sfx = 0;
  pending_.pauseDuration = 0;
  if (soundForOnePhrase_) pending_.sound = STRING();
}

void DIALOG_READER::FlushBlankLines() {
  for (; blankLines_ > 0; --blankLines_) AddComment(STRING(), number_);
}

void DIALOG_READER::ClosePending() {
  pending_.text.TrimRight(kTrimSet);
  if (number_ != 0 && !pending_.text.IsEmpty()) {
    pending_.pauseType = 0;
    AddPhrase(number_, pending_);
  }
  ResetPhrase();
}

void DIALOG_READER::ClosePhrase(int pauseType) {
  pending_.text.TrimRight(kTrimSet);
  if (number_ != 0) {
    pending_.pauseType = pauseType;
    AddPhrase(number_, pending_);
  }
  ResetPhrase();
}

void DIALOG_READER::HandleLine(const char* line) {
  const STRING trimmed = TrimDialogLine(line);
  const char* t = trimmed.c_str();
  if (IsDialogHeader(t)) {
    FlushBlankLines();
    ClosePending();
    int a = 0, b = 0;
    ParseDialogHeader(t, &a, &b);
    number_ = MakeNumber(a, b);
    BeginDialog(number_);
    // A header starts the dialog's sounds afresh.
    pending_.sound = STRING();
    return;
  }
  if (t[0] == ';') {
    FlushBlankLines();
    AddComment(trimmed, number_);
    return;
  }
  if (t[0] == 0)
    ++blankLines_;
  else
    blankLines_ = 0;
  if (trimmed == "<pause>") {
    ClosePhrase(1);
  } else if (trimmed == "<click or pause>") {
    ClosePhrase(2);
  } else if (StartsWith(t, soundTag_)) {
    pending_.sound = DialogTagValue(t);
  } else if (StartsWith(t, "<Font=")) {
    const int font = DialogTagInt(DialogTagValue(t));
    DIALOG_LOOK& look = LookOf(number_);
    look.SetFont(0, font);
    if (number_ != 0) look.SetFont(1, font);
  } else if (StartsWith(t, "<DefaultFontForRadio=")) {
    LookOf(0).SetFont(1, DialogTagInt(DialogTagValue(t)));
  } else if (StartsWith(t, "<SFX=")) {
    pending_.sfx = DialogTagInt(DialogTagValue(t));
  } else if (StartsWith(t, "<PauseDuration=")) {
    SetPauseDuration(number_, DialogTagInt(DialogTagValue(t)), &pending_.pauseDuration);
  } else if (StartsWith(t, "<Coor=")) {
    // Numbers the value does not hold read as 0.
    float v[3] = {0.0f, 0.0f, 0.0f};
    std::sscanf(DialogTagValue(t).c_str(), "%f, %f, %f", &v[0], &v[1], &v[2]);
    LookOf(number_).SetCoor(v[0], v[1], v[2]);
  } else if (StartsWith(t, "<Icon=")) {
    int v[2] = {0, 0};
    std::sscanf(DialogTagValue(t).c_str(), "%d, %d", &v[0], &v[1]);
    LookOf(number_).SetIcon(v[0], v[1]);
  } else {
    // Text, blank lines and unknown tags, with their line end.
    pending_.text += line;
  }
}

bool WriteDialogFile(const STRING& path, const STRING& text) {
  if (!plat::WriteFileAtomic(path.c_str(), std::string_view(text.c_str(), static_cast<size_t>(text.Length())))) {
    if (ErrorLog) ErrorLog->Error("DIALOG", ERR_SAVE, path.c_str(), 0);
    return false;
  }
  return true;
}
