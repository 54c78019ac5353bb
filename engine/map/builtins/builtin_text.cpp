// Built-ins on texts: characters, numbers as text, formatting, length, case,
// base64, letters, the game's text ini, checksums and parts of a text. The
// character, ini, checksum and part built-ins keep their text argument or
// result in the shared text buffer.
#include <cstdint>

#include "engine/foundation/crc32.h"
#include "engine/foundation/ini_file.h"
#include "engine/foundation/script_budget.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/map/map.h"
#include "engine/script/script_log.h"
#include "platform/base/codepage.h"

namespace text_builtins {

// The widest field and the longest precision a script's format may ask for:
// the formatted text is cut at 4095 characters anyway.
constexpr int kMaxFormatField = 4095;

// Pops a text into the shared buffer.
const STRING& PopText(MAP& map) {
  STRING& text = BuiltinState().text;
  text = map.PopString();
  return text;
}

void PushText(MAP& map, const STRING& result) {
  BuiltinState().text = result;
  map.PushString(result);
}

// A script's format takes its one value safely: exactly one conversion that
// suits the value's kind (d, i, u, x, X, c or o for an int, s for a text),
// with flags, a numeric width and a precision; "%%" stands for itself.
// Null when the format is fit, else what is wrong with it.
const char* CheckFormat(const char* format, bool text) {
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    if (++conversions > 1) return "more than one conversion";
    ++p;
    while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') ++p;
    for (int width = 0; *p >= '0' && *p <= '9'; ++p)
      if ((width = width * 10 + (*p - '0')) > kMaxFormatField) return "a width too large";
    if (*p == '.') {
      ++p;
      for (int precision = 0; *p >= '0' && *p <= '9'; ++p)
        if ((precision = precision * 10 + (*p - '0')) > kMaxFormatField) return "a precision too large";
    }
    if (*p == 0) return "an unfinished conversion";
    const bool fits = text ? *p == 's' : (*p == 'd' || *p == 'i' || *p == 'u' || *p == 'x' || *p == 'X' ||
                                          *p == 'c' || *p == 'o');
    if (!fits) return text ? "a conversion that is not for a text" : "a conversion that is not for an int";
  }
  return conversions == 1 ? nullptr : "no conversion";
}

// The byte at the index, sign-extended; 0 outside the text.
void GetChar(MAP& map) {
  const int index = map.PopInt();
  const STRING& text = PopText(map);
  map.PushInt(index >= 0 && index < text.Length() ? int(int8_t(text[index])) : 0);
}

void IntToStr(MAP& map) { map.PushString(IntToString(map.PopInt())); }

// The value's kind on the stack decides how it is formatted; a format that
// does not fit it is logged and given back as it is.
void Format(MAP& map) {
  const bool text = map.IsTopString();
  const STRING textValue = text ? map.PopString() : STRING();
  const int32_t intValue = text ? 0 : map.PopInt();
  const STRING format = map.PopString();
  if (const char* why = CheckFormat(format.c_str(), text)) {
    ScriptLog("!!!ERROR!!!SCRIPT: Format refuses '%s': %s", format.c_str(), why);
    return map.PushString(format);
  }
  map.PushString(text ? ::Format(format.c_str(), textValue.c_str()) : ::Format(format.c_str(), intValue));
}

void StrLen(MAP& map) { map.PushInt(map.PopString().Length()); }

void LowerCase(MAP& map) { map.PushString(map.PopString().Lower()); }

void UpperCase(MAP& map) { map.PushString(map.PopString().Upper()); }

void ToBase64(MAP& map) {
  const int shift = map.PopInt();
  map.PushString(map.PopString().ToBase64(shift));
}

void IsAlpha(MAP& map) { map.PushInt(plat::IsCp1251Alpha(static_cast<unsigned char>(map.PopInt())) ? 1 : 0); }

void GetIniString(MAP& map) {
  const STRING key = map.PopString();
  const STRING section = PopText(map);
  PushText(map, TextIni ? TextIni->IniGetString(section, key, STRING()) : STRING());
}

void Crc(MAP& map) {
  const STRING& text = PopText(map);
  ScriptBudget::Work(size_t(text.Length()));
  map.PushInt(int32_t(CRC32(text.c_str(), text.Length()).GetValue()));
}

// The whole text when the separator does not occur.
void LeftOf(MAP& map) {
  const STRING separator = map.PopString();
  PushText(map, PopText(map).LeftOf(separator));
}

// The empty text when the separator does not occur.
void RightOf(MAP& map) {
  const STRING separator = map.PopString();
  PushText(map, PopText(map).Right(separator));
}

// Characters from..to, both included.
void Mid(MAP& map) {
  const int to = map.PopInt();
  const int from = map.PopInt();
  PushText(map, PopText(map).Mid(from, to));
}

}  // namespace text_builtins

extern const BUILTIN_ROW kTextBuiltins[] = {
    {215, "GetChar", "si", BR_INT, nullptr, text_builtins::GetChar},
    {216, "IntToStr", "i", BR_TEXT, nullptr, text_builtins::IntToStr},
    {217, "Format", "sa", BR_TEXT, nullptr, text_builtins::Format},
    {218, "StrLen", "s", BR_INT, nullptr, text_builtins::StrLen},
    {219, "LowerCase", "s", BR_TEXT, nullptr, text_builtins::LowerCase},
    {220, "UpperCase", "s", BR_TEXT, nullptr, text_builtins::UpperCase},
    {221, "ToBase64", "si", BR_TEXT, nullptr, text_builtins::ToBase64},
    {222, "IsAlpha", "i", BR_INT, nullptr, text_builtins::IsAlpha},
    {223, "GetIniString", "ss", BR_TEXT, nullptr, text_builtins::GetIniString},
    {224, "Crc", "s", BR_INT, nullptr, text_builtins::Crc},
    {225, "LeftOf", "ss", BR_TEXT, nullptr, text_builtins::LeftOf},
    {226, "RightOf", "ss", BR_TEXT, nullptr, text_builtins::RightOf},
    {227, "Mid", "sii", BR_TEXT, nullptr, text_builtins::Mid},
    {}};
