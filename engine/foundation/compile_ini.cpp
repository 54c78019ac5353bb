// RESOURCE::CompileIni: turns a typed ini text into records of a resource
// file. A section line "[name=TYPE]" names the chunk type; declarations
// ("DWORD Id", "FLOAT Speed[2]") lay out the section's record; "const NAME
// text" lines define constants; value lines ("Id = 7") fill the record's
// variables in declaration order, and each complete record becomes one element
// of a chunk of the section's type. Every problem is shown in a message box
// and compilation goes on.
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/foundation/compile_ini.h"
#include "engine/foundation/error_log.h"
#include "engine/foundation/list.h"
#include "engine/foundation/resource.h"
#include "engine/foundation/stream.h"
#include "platform/base/hooks.h"

namespace {

// Whole lines are trimmed with the first set, which includes line ends. Text inside an already
// trimmed line needs just the second.
constexpr std::string_view kLineBlanks = " \n\r\t";
constexpr std::string_view kBlanks = " \t";

// Shows a problem: logged and displayed through the error log, or only
// displayed when there is no log.
void Show(const STRING& text) {
  if (ErrorLog) {
    ErrorLog->Box("%s", text.c_str());
  } else {
    plat::MessageBox(nullptr, text.c_str(), "Error", MB_OK);
  }
}

// The trimmed views point into the caller's text, which must outlive them. A text of blanks alone
// gives an empty view; the test for npos must come first, since substr(npos) would throw.
std::string_view TrimLeft(std::string_view s, std::string_view set) {
  size_t at = s.find_first_not_of(set);
  return at == std::string_view::npos ? std::string_view() : s.substr(at);
}

std::string_view TrimRight(std::string_view s, std::string_view set) {
  size_t at = s.find_last_not_of(set);
  return at == std::string_view::npos ? std::string_view() : s.substr(0, at + 1);
}

std::string_view Trim(std::string_view s, std::string_view set) { return TrimRight(TrimLeft(s, set), set); }

// Removes the first occurrence of a text.
std::string RemoveFirst(std::string_view s, std::string_view what) {
  // The text is found anywhere in s, not just at its front. An s without it comes back unchanged.
  size_t at = s.find(what);
  std::string out(s);
  if (at != std::string_view::npos) out.erase(at, what.size());
  return out;
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A term or word that is a number, not a constant's name.
bool StartsNumber(std::string_view s) {
  // "7" and "-7" are numbers. A lone "-" and ".5" are not, so EncodeFloat admits the leading point
  // itself.
  return !s.empty() && (IsAsciiDigit(s[0]) || (s[0] == '-' && s.size() > 1 && IsAsciiDigit(s[1])));
}

// The text as an integer: decimal, or with the C "%i" rules when its second
// character is 'x' (so 0x10 is 16); 0 when it holds no number.
int ToInt(std::string_view s) { return STRING(std::string(s).c_str()).ToInt(); }

// The "%f" reading of a word: an optional sign, digits with an optional
// fraction and exponent; 0 when the word does not begin with a number.
float ToFloat(std::string_view s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  size_t from = i;
  while (i < s.size() && IsAsciiDigit(s[i])) ++i;
  // Digits on both sides of the point are counted together, so ".5" and "5." are numbers while "."
  // and "-" give 0.
  size_t digits = i - from;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsAsciiDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return 0.0f;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t e = i + 1;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
    // The exponent is taken only when a digit follows it: "2e+" reads as 2.
    if (e < s.size() && IsAsciiDigit(s[e])) {
      i = e;
      while (i < s.size() && IsAsciiDigit(s[i])) ++i;
    }
  }
  float value = 0.0f;
  std::string number(s.substr(from, i - from));
  if (!number.empty() && number[0] == '.') number.insert(number.begin(), '0');
  // from_chars leaves value untouched when the number does not fit a float, so "1e99" gives 0.
  std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  return negative ? -value : value;
}

struct Keyword {
  const char* text;
  uint16_t type;
};
// Tried in this order; "DWORD" comes before "WORD", which it contains.
constexpr Keyword kKeywords[] = {
    {"CHAR", INIVAR_CHAR}, {"STRING", INIVAR_STRING}, {"FLOAT", INIVAR_FLOAT}, {"BYTE", INIVAR_BYTE},
    {"DWORD", INIVAR_DWORD}, {"WORD", INIVAR_WORD},   {"FILE", INIVAR_FILE},
};

// Compiles one source, fed line by line in file order through Line and ended by one call of
// Finish. It holds a reference to the resource, which must outlive it. The section's variables,
// its constants and the place reached in the current record carry over from line to line.
class IniCompiler {
 public:
  explicit IniCompiler(RESOURCE& res) : res_(res) {}

  void Line(std::string raw);
  void Finish() { DropOpenRecord(); }

 private:
  bool Declaration(const std::string& line, int count);
  bool Constant(const std::string& line);
  void Value(const std::string& line);
  void DropOpenRecord();

  // A text with its terminating zero.
  void WriteText(const std::string& text) { res_.Write(text.c_str(), static_cast<int>(text.size()) + 1); }
  // The encoders take the text by value because they cut elements off its front as they write
  // them.
  void EncodeString(const STRING& name, const INIVAR& var, std::string text);
  void EncodeInteger(const STRING& name, const INIVAR& var, std::string text);
  void EncodeFloat(const STRING& name, const INIVAR& var, std::string text);
  void EncodeFile(const std::string& fileName);

  RESOURCE& res_;
  NAMED_LIST<INIVAR> vars_;
  NAMED_LIST<CONSTVAR> consts_;
  // 0 until a section line gives a type; other lines are ignored while it is 0.
  uint32_t sectionType_ = 0;
  // Index of the variable last met, or -1 when the first one is due. The next value line must be
  // for last_ + 1.
  int last_ = -1;
  // Counts blank and comment lines too, so that messages give the line's number in the file, from
  // 1.
  int lineNumber_ = 0;
  // True from a successful BeginElement until EndElement or DropElement.
  bool recordOpen_ = false;
};

void IniCompiler::Line(std::string raw) {
  ++lineNumber_;
  // A comment starts at the first ';' wherever it stands, so no value can contain one.
  size_t comment = raw.find(';');
  if (comment != std::string::npos) raw.erase(comment);
  std::string line(Trim(raw, kLineBlanks));
  if (line.empty()) return;

  if (line[0] == '[') {
    // The unfinished record belongs to the section being left, so it is dropped before the type
    // and the layout change.
    DropOpenRecord();
    size_t eq = line.find('=');
    std::string_view type = eq == std::string::npos ? std::string_view() : std::string_view(line).substr(eq + 1);
    char code[4] = {0, 0, 0, 0};
    // The first four characters after '=' make the code: "[Unit=ABCD]" gives ABCD, and the bracket
    // falls outside. Without a '=' all four bytes stay zero.
    for (size_t i = 0; i < type.size() && i < 4; ++i) code[i] = type[i];
    sectionType_ = FourCC(code);
    last_ = -1;
    // Layout and constants hold for one section; the next one has to declare its own.
    vars_.Clear();
    consts_.Clear();
    return;
  }
  if (sectionType_ == 0) return;

  int count = 1;
  // "FLOAT Speed[2]" becomes count 2 and the line "FLOAT Speed". This happens before the kind of
  // line is known, so a '[' in a constant or a value ends the line there as well.
  size_t bracket = line.find('[');
  if (bracket != std::string::npos) {
    count = ToInt(std::string_view(line).substr(bracket + 1));
    line = std::string(TrimRight(std::string_view(line).substr(0, bracket), kLineBlanks));
  }
  // The declared count is a 16-bit number, and at least 1.
  count = static_cast<uint16_t>(count);
  // "[0]" and "[65536]" both arrive here as 0.
  if (count == 0) count = 1;

  if (Declaration(line, count)) return;
  if (Constant(line)) return;
  Value(line);
}

bool IniCompiler::Declaration(const std::string& line, int count) {
  for (const Keyword& k : kKeywords) {
    // The keyword needs a blank behind it but may stand anywhere in the line, and its case
    // matters.
    for (char after : {' ', '\t'}) {
      std::string keyword = std::string(k.text) + after;
      if (line.find(keyword) == std::string::npos) continue;
      std::string name(TrimLeft(RemoveFirst(line, keyword), kLineBlanks));
      INIVAR var;
      var.type = k.type;
      var.count = static_cast<uint16_t>(count);
      // The order of these additions is the layout of the record: Value compares indexes in this
      // list.
      vars_.Add(STRING(name.c_str()), var);
      return true;
    }
  }
  return false;
}

bool IniCompiler::Constant(const std::string& line) {
  std::string keyword = "const ";
  if (line.find(keyword) == std::string::npos) {
    keyword = "const\t";
    if (line.find(keyword) == std::string::npos) return false;
  }
  std::string rest(TrimLeft(RemoveFirst(line, keyword), kLineBlanks));
  std::string name = rest.substr(0, rest.find_first_of(kLineBlanks));
  // "const MAX 0x10" leaves "MAX 0x10", then the name "MAX" and the text "0x10", whose integer is
  // 16.
  std::string text(TrimLeft(RemoveFirst(rest, name), kLineBlanks));
  CONSTVAR c;
  // Both readings are kept: strings and floats use the text, integers use the value.
  c.text = text.c_str();
  c.value = ToInt(text);
  consts_.Add(STRING(name.c_str()), c);
  return true;
}

void IniCompiler::Value(const std::string& line) {
  // The name ends at the first blank or '='. A line that begins with '=' has no name and is passed
  // over silently.
  std::string name = line.substr(0, line.find_first_of(" =\t"));
  if (name.empty()) return;
  int index = vars_.Find(name.c_str());
  if (index < 0) {
    Show(Format("INI:Unknown word '%s'", name.c_str()));
    return;
  }
  const int lastIndex = vars_.Count() - 1;
  // After the variable at index 0 only the one at index 1 is accepted. The message names the
  // variable that was due, and the value on this line is not written.
  if (index != last_ + 1) {
    Show(Format("INI:Enough word '%s' in %i line", vars_.GetName(last_ + 1).c_str(), lineNumber_));
    last_ = index;
    return;
  }
  if (index > 0 && !recordOpen_) {
    // The record's first variable was skipped: its other values have no
    // record to go into, until the first variable comes again.
    Show(Format("INI:No record for '%s' in %i line", name.c_str(), lineNumber_));
    // The order is still followed while nothing is written; after the last variable the first is
    // due again.
    last_ = index == lastIndex ? -1 : index;
    return;
  }
  last_ = index;
  std::string text(TrimLeft(RemoveFirst(line, name), " =\t"));
  if (index == 0) {
    // The first variable opens the record. If that fails, recordOpen_ stays false and the check
    // above turns away the record's other values.
    if (res_.BeginElement(sectionType_) != 0) {
      Show(Format("INI:Can't write the record of '%s' in %i line", name.c_str(), lineNumber_));
      last_ = index == lastIndex ? -1 : index;
      return;
    }
    recordOpen_ = true;
  }
  const INIVAR var = vars_[index];
  const STRING varName = vars_.GetName(index);
  switch (var.type) {
    case INIVAR_CHAR:
      if (text.empty()) {
        // "Pad =" for "CHAR Pad[4]" writes four zero bytes; a CHAR with text is written as a
        // STRING is.
        res_.Write(std::string(var.count, '\0').data(), var.count);
      } else {
        EncodeString(varName, var, text);
      }
      break;
    case INIVAR_STRING: EncodeString(varName, var, text); break;
    case INIVAR_BYTE:
    case INIVAR_WORD:
    case INIVAR_DWORD: EncodeInteger(varName, var, text); break;
    case INIVAR_FLOAT: EncodeFloat(varName, var, text); break;
    case INIVAR_FILE: EncodeFile(text); break;
    default: break;
  }
  // The last variable closes the record. In a section of one variable, the same call opens and
  // closes it.
  if (index == lastIndex) {
    res_.EndElement();
    recordOpen_ = false;
    last_ = -1;
  }
}

void IniCompiler::DropOpenRecord() {
  if (!recordOpen_) return;
  Show(Format("INI:Record not complete in %i line, dropped", lineNumber_));
  res_.DropElement();
  recordOpen_ = false;
}

void IniCompiler::EncodeString(const STRING&, const INIVAR& var, std::string text) {
  for (int i = 0; i < var.count; ++i) {
    std::string element;
    // A single string keeps its blanks. An array is split at each space: "a b" for three elements
    // gives "a", "b" and an empty string, and two spaces in a row also give an empty one.
    if (var.count == 1) {
      element = text;
    } else {
      size_t blank = text.find(' ');
      element = text.substr(0, blank);
      text = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    }
    int c = consts_.Find(element.c_str());
    if (c >= 0) element = consts_[c].text.c_str();
    WriteText(element);
  }
}

void IniCompiler::EncodeInteger(const STRING& name, const INIVAR& var, std::string text) {
  const bool noFrame = name == "NoFrame";
  const bool excepted = name == "Acceleration" || name == "DeathDamageMinMax";
  uint32_t sum = 0;  // wraps at 32 bits
  for (int i = 0; i < var.count; ++i) {
    // When the text runs out, the last sum is repeated: "Size = 5" for three elements writes 5 5
    // 5. NoFrame starts each element at 0 and writes 5 0 0.
    if (noFrame) sum = 0;
    if (!text.empty()) {
      sum = 0;
      for (;;) {
        // '+' and '|' both add, so "1|1" is 2. With A = 4, "1|2 + A 9" gives 1 + 2 + 4 = 7 for
        // this element and leaves "9" for the next.
        std::string term = text.substr(0, text.find_first_of("+ |\t"));
        if (StartsNumber(term)) {
          sum += static_cast<uint32_t>(ToInt(term));
        } else {
          int c = consts_.Find(term.c_str());
          if (c >= 0) {
            sum += static_cast<uint32_t>(consts_[c].value);
          } else {
            Show(Format("Undefine constant '%s'", term.c_str()));
          }
        }
        text = std::string(TrimLeft(std::string_view(text).substr(term.size()), kBlanks));
        if (text.empty() || (text[0] != '+' && text[0] != '|')) break;
        text = std::string(TrimLeft(text, "+ |\t"));
      }
    }
    // Low byte first on every machine. A WORD takes the lower two bytes, so 65537 is written as 1.
    const unsigned char bytes[4] = {static_cast<unsigned char>(sum), static_cast<unsigned char>(sum >> 8),
                                    static_cast<unsigned char>(sum >> 16), static_cast<unsigned char>(sum >> 24)};
    res_.Write(bytes, var.type);  // the type code is the width
    text = std::string(TrimLeft(text, kBlanks));
    // Reports that elements after i have no text, for the first 15 elements at most. The excepted
    // names are filled without a message.
    if (i < 15 && text.empty() && i != var.count - 1 && !excepted)
      Show(Format("INI:Not enough element %i in '%s[%i]' in %i line", i, name.c_str(), var.count, lineNumber_));
  }
}

void IniCompiler::EncodeFloat(const STRING& name, const INIVAR& var, std::string text) {
  const bool acceleration = name == "Acceleration";
  const bool excepted = acceleration || name == "MaxZSpeed" || name == "MaxSpeed";
  float value = 0.0f;
  for (int i = 0; i < var.count; ++i) {
    size_t blank = text.find_first_of(kBlanks);
    std::string word = text.substr(0, blank);
    text = blank == std::string::npos ? std::string() : std::string(TrimLeft(std::string_view(text).substr(blank), kBlanks));
    if (!word.empty() && !StartsNumber(word) && word[0] != '.') {
      int c = consts_.Find(word.c_str());
      if (c >= 0) {
        // The constant's text is read, not its integer, so "const HALF 0.5" keeps its fraction.
        word = consts_[c].text.c_str();
      } else {
        Show(Format("Undefine constant '%s'", word.c_str()));
      }
    }
    if (!word.empty()) {
      // An element without a word becomes 0, except in Acceleration, which repeats the value
      // before it: "2" for three elements writes 2 2 2 there and 2 0 0 elsewhere.
      value = ToFloat(word);
    } else if (!acceleration) {
      value = 0.0f;
    }
    uint32_t bits;
    // Copies the float's bits to write them low byte first: 1.0 is 0x3F800000 and goes out as 00
    // 00 80 3F.
    std::memcpy(&bits, &value, 4);
    const unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                    static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
    res_.Write(bytes, 4);
    if (i < 15 && text.empty() && i != var.count - 1 && !excepted)
      Show(Format("INI:Not enough element %i in '%s[%i] in %i line'", i, name.c_str(), var.count, lineNumber_));
  }
}

void IniCompiler::EncodeFile(const std::string& fileName) {
  int r = res_.WriteWholeFile(STRING(fileName.c_str()));
  if (r == -1) {
    Show(Format("INI:Can't open file '%s'", fileName.c_str()));
  } else if (r == -2) {
    Show(Format("INI:Not enough memory for '%s'", fileName.c_str()));
  }
}

}  // namespace

// Returns 2 when the resource is not open, 1 when the source cannot be opened, and otherwise 0,
// even if lines were reported.
int RESOURCE::CompileIni(const STRING& sourceName) {
  if (!IsOpen()) {
    Show("Not open resouce file");
    return 2;
  }
  FSTREAM source(sourceName, "rt");
  if (!source.IsOpen()) {
    Show(Format("Can't open file '%s'", sourceName.c_str()));
    return 1;
  }
  IniCompiler compiler(*this);
  STRING line;
  while (!source.Eof()) {
    line.ReadLine(source);
    compiler.Line(line.c_str());
  }
  // A record still open at the end of the text must be dropped here, since no section line follows
  // to do it.
  compiler.Finish();
  return 0;
}
