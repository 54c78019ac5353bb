// The preprocessor and scanner of the script compiler. There is no token
// stream: the compiler asks whether the next token is a given text, or has a
// name or a string literal read, and the scanner answers from the cursor in
// the source buffer. Blanks, comments, conditional sections and the
// replacement of #define names are handled whenever the scanner skips to the
// next token. A replacement is written into the buffer so that it ends where
// the name ended (a longer one reaches into the room before the text) and is
// then scanned like source text.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/script/script.h"
#include "engine/script/script_log.h"
#include "platform/base/paths.h"

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Room before and after the text of a source file.
constexpr int kRoomBefore = 4066;
constexpr int kRoomAfterMain = 50;
constexpr int kRoomAfterInclude = 30;
// The longest #include name.
constexpr size_t kIncludeNameLimit = 1023;

}  // namespace

// A file being compiled, kept aside while an included file is compiled.
struct SCRIPT::SourceFile {
  SourceText source;
  char* cursor;
  char* end;
  int line;
  int ifdefDepth;
  STRING fileName;
  std::vector<Expansion> expansions;
  int record;
  int fixedLine;
};

long long SCRIPT::ReadSourceFile(const char* name, SourceText& text, int before, int after) {
  unsigned long long size = 0;
  const int fd = plat::OpenGatedDescriptor(name, plat::FileReach::DataTree, &size);
  if (fd < 0) return -1;
  if (size > plat::kWholeFileLimit) {
    ScriptLog("!!!ERROR!!!SCRIPT: '%s' holds %llu bytes, more than the %llu a script file may; it is not read", name,
              size, plat::kWholeFileLimit);
    close(fd);
    return -1;
  }
  char* bytes = text.Prepare(static_cast<size_t>(before) + size + static_cast<size_t>(after));
  char* at = bytes + before;
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, at + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got != size) {
    ScriptLog("!!!ERROR!!!SCRIPT: '%s' changed size while it was read", name);
    text.clear();
    return -1;
  }
  std::memset(bytes, ' ', static_cast<size_t>(before));
  std::memset(at + size, ' ', static_cast<size_t>(after));
  return static_cast<long long>(size);
}

// The text read into the source buffer, `before` bytes into it, is the one
// the scanner reads now.
void SCRIPT::SetSource(size_t length, int before) {
  cursor_ = source_.data() + before;
  end_ = cursor_ + length;
  cleanCursor_ = nullptr;
  expansions_.clear();
  replacementsLeft_ += static_cast<int64_t>(length) * kScriptReplacementsPerByte;
}

bool SCRIPT::AtChars(const char* chars) const {
  // Most tries fail at the first character: that one is compared first.
  if (cursor_ >= end_ || *cursor_ != chars[0]) return chars[0] == 0;
  const size_t n = std::strlen(chars);
  return static_cast<size_t>(end_ - cursor_) >= n && std::memcmp(cursor_, chars, n) == 0;
}

// At an identifier: when it is a #define name, writes the replacement so that
// it ends where the name ended and moves the cursor to its start. A name met
// again inside its own replacement is an error, as is a replacement that
// would reach before the buffer.
bool SCRIPT::ReplaceDefine(char*& wordEnd) {
  char* p = cursor_;
  while (p < end_ && IsWordChar(*p)) {
    if (p - cursor_ == kScriptNameLimit - 1) {
      Error(SCRIPT_ERR_GENERAL, "Very long name", 0);
      return false;
    }
    ++p;
  }
  wordEnd = p;
  if (defines_.Count() == 0) return false;
  const STRING* replacement = defines_.Find(std::string_view(cursor_, static_cast<size_t>(p - cursor_)));
  if (!replacement) return false;
  const std::string_view name(cursor_, static_cast<size_t>(p - cursor_));
  while (!expansions_.empty() && expansions_.back().end <= cursor_) expansions_.pop_back();
  for (const Expansion& e : expansions_) {
    if (e.name == name) {
      Error(SCRIPT_ERR_GENERAL, Format("#define '%s' refers to itself", e.name.c_str()), 0);
      return false;
    }
  }
  // Names whose replacements name others twice double at every step: the
  // count is bounded by the source read, so that a few lines cannot keep the
  // compiler busy for ever.
  if (--replacementsLeft_ < 0) {
    Error(SCRIPT_ERR_GENERAL, "too many #define replacements", 0);
    return false;
  }
  const STRING& text = *replacement;
  const size_t length = text.Length();
  if (static_cast<size_t>(p - source_.data()) < length) {
    Error(SCRIPT_ERR_GENERAL, Format("#define '%s' replacement too long", std::string(name).c_str()), 0);
    return false;
  }
  // The name is kept before the replacement overwrites it.
  expansions_.push_back(Expansion{std::string(name), p});
  char* start = p - length;
  std::memmove(start, static_cast<const char*>(text), length);
  cursor_ = start;
  return true;
}

// The name after #ifdef or #ifndef, read without replacing #define names.
bool SCRIPT::ReadDirectiveName(STRING& name) {
  while (cursor_ < end_ && (IsSpace(*cursor_) || *cursor_ == 0)) {
    if (*cursor_ == '\n') ++line_;
    ++cursor_;
  }
  if (cursor_ >= end_) {
    Error(SCRIPT_ERR_GENERAL, "End of file", 0);
    return false;
  }
  if (ReadNameChars(name) == 0) {
    Error(SCRIPT_ERR_INVALID, "name", 0);
    return false;
  }
  return !abort_;
}

int SCRIPT::SkipBlanksFrom() {
  enum { kCode, kLineComment, kBlockComment } state = kCode;
  int skipFrom = 0;  // the #ifdef depth at which a false section began; 0: not skipping
  while (cursor_ < end_) {
    const char c = *cursor_;
    if (state == kLineComment) {
      if (c == '\n') state = kCode;
    } else if (state == kBlockComment) {
      if (c == '/' && cursor_[-1] == '*') state = kCode;
    } else {
      if (IsWordChar(c)) {
        char* wordEnd = cursor_;
        if (!IsDigit(c) && !noSubstitution_) {
          if (ReplaceDefine(wordEnd)) continue;
          if (abort_) return 1;
        } else {
          while (wordEnd < end_ && IsWordChar(*wordEnd)) ++wordEnd;
        }
        if (!skipFrom) {
          if (!noSubstitution_) cleanCursor_ = cursor_;
          return 0;
        }
        cursor_ = wordEnd;  // a word inside a false section
        continue;
      }
      if (c == '#') {
        if (AtChars("#ifdef") || AtChars("#ifndef")) {
          const bool ifdef = cursor_[3] == 'd';
          cursor_ += ifdef ? 6 : 7;
          ++ifdefDepth_;
          if (!skipFrom) {
            STRING name;
            if (!ReadDirectiveName(name)) return 1;
            const bool known = names_.Find(name) >= 0 || defines_.Find(static_cast<const char*>(name));
            if (known != ifdef) skipFrom = ifdefDepth_;
          }
          continue;
        }
        if (AtChars("#endif")) {
          cursor_ += 6;
          if (skipFrom == ifdefDepth_) skipFrom = 0;
          if (--ifdefDepth_ < 0) {
            Error(SCRIPT_ERR_GENERAL, "#endif without #ifdef", 0);
            return 1;
          }
          continue;
        }
        if (AtChars("#else")) {
          cursor_ += 5;
          if (ifdefDepth_ < 1) {
            Error(SCRIPT_ERR_GENERAL, "#else without #ifdef", 0);
            return 1;
          }
          if (!skipFrom) skipFrom = ifdefDepth_;
          else if (skipFrom == ifdefDepth_) skipFrom = 0;
          continue;
        }
      }
      if (c == '/' && cursor_ + 1 < end_ && cursor_[1] == '/') {
        state = kLineComment;
      } else if (c == '/' && cursor_ + 1 < end_ && cursor_[1] == '*') {
        state = kBlockComment;
      } else if (c == '?') {
        Error(SCRIPT_ERR_GENERAL, "?: not supported in this version", 0);
        return 1;
      } else if (!skipFrom && !IsSpace(c) && c != 0) {
        if (!noSubstitution_) cleanCursor_ = cursor_;
        return 0;
      }
    }
    if (c == '\n') ++line_;
    ++cursor_;
  }
  if (ifdefDepth_ > 0) Error(SCRIPT_ERR_GENERAL, "#ifdef without #endif", ifdefDepth_);
  return 1;
}

int SCRIPT::SkipToToken() {
  if (SkipBlanks()) {
    if (!abort_) Error(SCRIPT_ERR_GENERAL, "End of file", 0);
    return 1;
  }
  return 0;
}

// Letters, digits and '_' at the cursor; at most 4,095 are kept.
int SCRIPT::ReadNameChars(STRING& name) {
  const char* start = cursor_;
  while (cursor_ < end_ && IsWordChar(*cursor_)) ++cursor_;
  int length = static_cast<int>(cursor_ - start);
  if (length >= kScriptNameLimit) {
    Error(SCRIPT_ERR_GENERAL, "Very long name", 0);
    length = kScriptNameLimit - 1;
  }
  name = STRING(start, length);
  return length;
}

// A name read as ReadName does, into a buffer of the compiler's that keeps it
// until the next name is read this way: most names only need looking up.
std::string_view SCRIPT::ReadNameView() {
  nameText_.clear();
  if (abort_ || SkipToToken()) return {};
  const char* start = cursor_;
  while (cursor_ < end_ && IsWordChar(*cursor_)) ++cursor_;
  size_t length = static_cast<size_t>(cursor_ - start);
  if (length == 0) {
    Error(SCRIPT_ERR_INVALID, "name", 0);
    return {};
  }
  if (length >= static_cast<size_t>(kScriptNameLimit)) {
    Error(SCRIPT_ERR_GENERAL, "Very long name", 0);
    length = kScriptNameLimit - 1;
  }
  nameText_.assign(start, length);
  SkipToToken();
  return abort_ ? std::string_view() : std::string_view(nameText_);
}

int SCRIPT::ReadName(STRING& name) {
  name = STRING();
  if (abort_ || SkipToToken()) return 0;
  const int length = ReadNameChars(name);
  if (length == 0) {
    Error(SCRIPT_ERR_INVALID, "name", 0);
    return 0;
  }
  SkipToToken();
  return abort_ ? 0 : length;
}

void SCRIPT::ReadLine(STRING& text) {
  text = STRING();
  if (abort_ || SkipToToken()) return;
  const char* start = cursor_;
  while (cursor_ < end_ && *cursor_ != '\n' && *cursor_ != '\r') ++cursor_;
  size_t length = cursor_ - start;
  if (length >= static_cast<size_t>(kScriptNameLimit)) {
    Error(SCRIPT_ERR_GENERAL, "Very long line", 0);
    return;
  }
  std::string line(start, length);
  const size_t comment = line.find("//");
  if (comment != std::string::npos) line.resize(comment);
  while (!line.empty() && std::strchr(" \n\r\t", line.back()) && line.back() != 0) line.pop_back();
  text = STRING(line.c_str());
  if (noSubstitution_) {
    noSubstitution_ = false;
    cleanCursor_ = nullptr;
  }
  SkipToToken();
}

// IsToken past the first character.
bool SCRIPT::TakeToken(const char* token) {
  const size_t n = std::strlen(token);
  if (static_cast<size_t>(end_ - cursor_) < n || std::memcmp(cursor_, token, n) != 0) return false;
  const char after = cursor_ + n < end_ ? cursor_[n] : 0;
  // "int" is no match in "integer", nor "#include" in "#includes"; "-" none in
  // "--", "=" none in "==".
  if ((IsLetter(token[0]) || token[0] == '#') && IsWordChar(after)) return false;
  if (n == 1 && std::strchr("-+|&=", token[0]) && after == token[0]) return false;
  cursor_ += n;
  SkipBlanks();
  return true;
}

bool SCRIPT::NeedToken(const char* token) {
  if (abort_) return false;
  if (IsToken(token)) return true;
  if (!abort_) Error(SCRIPT_ERR_MISSING, token, 0);
  return false;
}

bool SCRIPT::ReadStringLiteral(std::string& text) {
  text.clear();
  if (abort_ || cursor_ >= end_ || *cursor_ != '"') return false;
  ++cursor_;
  bool ended = false;  // a zero byte ends the stored text
  auto store = [&](char c) {
    if (c == 0) ended = true;
    if (!ended) text.push_back(c);
  };
  for (;;) {
    if (cursor_ >= end_) {
      Error(SCRIPT_ERR_GENERAL, "End of file", 0);
      return false;
    }
    const char c = *cursor_++;
    if (c == '"') break;
    if (c != '\\') {
      store(c);
      continue;
    }
    if (cursor_ >= end_) {
      Error(SCRIPT_ERR_GENERAL, "End of file", 0);
      return false;
    }
    const char d = *cursor_;
    if (d == '\r' && cursor_ + 1 < end_ && cursor_[1] == '\n') {
      cursor_ += 2;
      ++line_;
    } else if (d == '\n') {
      ++cursor_;
      ++line_;
    } else if (end_ - cursor_ >= 3 && IsDigit(d) && IsDigit(cursor_[1]) && IsDigit(cursor_[2])) {
      store(static_cast<char>(((d - '0') * 64 + (cursor_[1] - '0') * 8 + (cursor_[2] - '0')) & 255));
      cursor_ += 3;
    } else {
      switch (d) {
        case 'n': store('\n'); break;
        case 'r': store('\r'); break;
        case 't': store('\t'); break;
        case '\'': case '\\': case '"': case 0: store(d); break;
        default:
          Error(SCRIPT_ERR_UNKNOWN, "symbol after '\\'", 0);
          store(d);
          break;
      }
      ++cursor_;
    }
  }
  return !abort_;
}

// "#define NAME text": the text is the rest of the line when it continues on
// the name's line, else empty. Redefinition is silent.
void SCRIPT::Define() {
  cursor_ += 7;
  noSubstitution_ = true;
  cleanCursor_ = nullptr;
  STRING name, text;
  if (SkipToToken() || ReadNameChars(name) == 0) {
    if (!abort_) Error(SCRIPT_ERR_INVALID, "name", 0);
    noSubstitution_ = false;
    return;
  }
  const int nameLine = line_;
  if (SkipToToken()) {
    noSubstitution_ = false;
    return;
  }
  if (line_ == nameLine) {
    ReadLine(text);
  }
  noSubstitution_ = false;
  if (abort_) return;
  defines_.Set(name, text);
  DefinesChanged();
}

void SCRIPT::Undef() {
  cursor_ += 6;
  noSubstitution_ = true;
  cleanCursor_ = nullptr;
  STRING name;
  ReadName(name);
  noSubstitution_ = false;
  cleanCursor_ = nullptr;
  if (abort_) return;
  if (!defines_.Remove(name)) {
    Error(SCRIPT_ERR_INVALID, "#undef parameters", 0);
    return;
  }
  DefinesChanged();
}

// #include "file" or <file>: the file, named relative to the working
// directory, is compiled as top-level items in place of the line.
void SCRIPT::Include() {
  if (cursor_ >= end_ || (*cursor_ != '"' && *cursor_ != '<')) {
    Error(SCRIPT_ERR_MISSING, "include file name", 0);
    return;
  }
  ++cursor_;
  std::string name;
  for (;;) {
    if (cursor_ >= end_) {
      Error(SCRIPT_ERR_GENERAL, "End of file", 0);
      return;
    }
    const char c = *cursor_++;
    if (c == '"' || c == '>') break;
    name.push_back(c);
  }
  if (name.size() > kIncludeNameLimit) {
    Error(SCRIPT_ERR_INVALID, "include file name", static_cast<int>(name.size()));
    return;
  }
  if (includeDepth_ >= kScriptIncludeDepth) {
    Error(SCRIPT_ERR_GENERAL, Format("#include nested deeper than %i files", kScriptIncludeDepth), 0);
    return;
  }
  // A file that includes another twice, which does the same, makes the count
  // double at every level: the files of one compilation are bounded too.
  if (++includes_ > kScriptIncludeLimit) {
    Error(SCRIPT_ERR_GENERAL, Format("#include of more than %i files", kScriptIncludeLimit), 0);
    return;
  }
  if (!plat::IsContainedPath(name)) {
    ScriptLog("!!!ERROR!!!SCRIPT: #include \"%s\" names a file outside the data folder", name.c_str());
    Error(SCRIPT_ERR_OPEN, name.c_str(), 0);
    return;
  }
  SourceText text;
  const long long length =
      name.find('\0') != std::string::npos ? -1 : ReadSourceFile(name.c_str(), text, kRoomBefore, kRoomAfterInclude);
  if (length < 0) {
    abort_ = 1;
    Error(SCRIPT_ERR_OPEN, name.c_str(), 0);
    return;
  }
  SourceFile saved{std::move(source_), cursor_,     end_,   line_, ifdefDepth_, fileName_,
                   std::move(expansions_), record_, fixedLine_};
  source_ = std::move(text);
  SetSource(static_cast<size_t>(length), kRoomBefore);
  line_ = 0;
  ifdefDepth_ = 0;
  fileName_ = STRING(name.c_str());
  BeginRecord(saved.line);
  ++includeDepth_;
  while (!abort_ && !TopLevel()) {
  }
  --includeDepth_;
  source_ = std::move(saved.source);
  cursor_ = saved.cursor;
  end_ = saved.end;
  line_ = saved.line;
  ifdefDepth_ = saved.ifdefDepth;
  fileName_ = saved.fileName;
  expansions_ = std::move(saved.expansions);
  record_ = saved.record;
  fixedLine_ = saved.fixedLine;
  cleanCursor_ = nullptr;
}

void SCRIPT::SetMainSource(size_t length) { SetSource(length, kRoomBefore); }

// Empties the object, takes the file's name and reads it whole as a file of
// the data tree (one that leads outside it is refused); a file that does not
// open is reported.
bool SCRIPT::ReadScriptFile(const STRING& fileName) {
  Clear();
  fileName_ = fileName;
  if (ReadSourceFile(static_cast<const char*>(fileName), source_, kRoomBefore, kRoomAfterMain) >= 0) return true;
  Error(SCRIPT_ERR_OPEN, "", 0);
  return false;
}

std::string_view SCRIPT::SourceFileText() const {
  if (source_.size() < static_cast<size_t>(kRoomBefore + kRoomAfterMain)) return {};
  return std::string_view(source_.data() + kRoomBefore, source_.size() - kRoomBefore - kRoomAfterMain);
}
