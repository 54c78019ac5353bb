// Built-ins on texts: characters, numbers as text, formatting, length, case,
// base64, letters, the game's text ini, checksums and parts of a text. The
// character, ini, checksum and part built-ins keep their text argument or
// result in the shared text buffer.
#include <cstdint>
#include <utility>

#include "engine/foundation/crc32.h"
#include "engine/foundation/ini_file.h"
#include "engine/foundation/script_budget.h"
#include "engine/foundation/script_work.h"
#include "engine/map/builtins/builtin_table.h"
#include "engine/map/map.h"
#include "engine/script/script_log.h"
#include "platform/base/codepage.h"
#include "platform/settings/profile.h"

namespace text_builtins {

// The widest field and the longest precision a script's format may ask for:
// the formatted text is cut at 4095 characters anyway.
constexpr int kMaxFormatField = 4095;

// The text a plain built-in takes, kept in the shared buffer.
const STRING& KeepText(const SCRIPTSTACK& value) { return BuiltinState().text = value.text; }

// A plain built-in's text result, kept in the shared buffer too.
void KeepResult(SCRIPTSTACK& result, STRING text) {
  BuiltinState().text = text;
  SetPlainText(result, std::move(text));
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
void GetChar(SCRIPTSTACK* v) {
  const STRING& text = KeepText(v[0]);
  const int index = v[1].value;
  SetPlainInt(v[0], index >= 0 && index < text.Length() ? int(int8_t(text[index])) : 0);
}
constexpr ScriptHost::PlainBuiltin kGetChar{GetChar, "si"};

void IntToStr(SCRIPTSTACK* v) { SetPlainText(v[0], IntToString(v[0].value)); }
constexpr ScriptHost::PlainBuiltin kIntToStr{IntToStr, "i"};

// The value's kind on the stack decides how it is formatted; a format that
// does not fit it is logged and given back as it is. The format is read
// twice (its check and its formatting) and the text value once, each byte
// through the C library's formatting: charged before either.
void Format(MAP& map) {
  const bool text = map.IsTopString();
  const STRING textValue = text ? map.PopString() : STRING();
  const int32_t intValue = text ? 0 : map.PopInt();
  const STRING format = map.PopString();
  if (!script_work::PaidBytes(int64_t(format.Length()) * 2 + textValue.Length(), script_work::kFormatStepsPer64))
    return map.PushString(STRING());
  if (const char* why = CheckFormat(format.c_str(), text)) {
    ScriptLog("!!!ERROR!!!SCRIPT: Format refuses '%s': %s", format.c_str(), why);
    return map.PushString(format);
  }
  map.PushString(text ? ::Format(format.c_str(), textValue.c_str()) : ::Format(format.c_str(), intValue));
}

void StrLen(SCRIPTSTACK* v) { SetPlainInt(v[0], v[0].text.Length()); }
constexpr ScriptHost::PlainBuiltin kStrLen{StrLen, "s"};

// The copy is charged as a copy, the conversion of each byte beside it.
void LowerCase(SCRIPTSTACK* v) {
  if (!script_work::PaidBytes(v[0].text.Length(), script_work::kConvertStepsPer64)) return SetPlainText(v[0], STRING());
  SetPlainText(v[0], v[0].text.Lower());
}
constexpr ScriptHost::PlainBuiltin kLowerCase{LowerCase, "s"};

void UpperCase(SCRIPTSTACK* v) {
  if (!script_work::PaidBytes(v[0].text.Length(), script_work::kConvertStepsPer64)) return SetPlainText(v[0], STRING());
  SetPlainText(v[0], v[0].text.Upper());
}
constexpr ScriptHost::PlainBuiltin kUpperCase{UpperCase, "s"};

void ToBase64(SCRIPTSTACK* v) {
  if (!script_work::PaidBytes(v[0].text.Length(), script_work::kHashStepsPer64)) return SetPlainText(v[0], STRING());
  SetPlainText(v[0], v[0].text.ToBase64(v[1].value));
}
constexpr ScriptHost::PlainBuiltin kToBase64{ToBase64, "si"};

void IsAlpha(SCRIPTSTACK* v) { SetPlainInt(v[0], plat::IsCp1251Alpha(static_cast<unsigned char>(v[0].value)) ? 1 : 0); }
constexpr ScriptHost::PlainBuiltin kIsAlpha{IsAlpha, "i"};

// The text ini is kept parsed: each call asks whether its file changed, and
// reads and parses it again when it did; the names asked for are looked up
// by their lower case. Each is charged: the file asked about, the names, and
// the bytes of a file read again.
void GetIniString(MAP& map) {
  const STRING key = map.PopString();
  const STRING& section = BuiltinState().text = map.PopString();
  STRING value;
  if (TextIni) {
    script_work::FileCalls(1);
    script_work::Bytes(int64_t(section.Length()) + key.Length(), script_work::kConvertStepsPer64);
    const uint64_t read = plat::ProfileBytesRead();
    value = TextIni->IniGetString(section, key, STRING());
    script_work::Bytes(int64_t(plat::ProfileBytesRead() - read), script_work::kIniParseStepsPer64);
  }
  BuiltinState().text = value;
  map.PushString(value);
}

void Crc(SCRIPTSTACK* v) {
  const STRING& text = KeepText(v[0]);
  if (!script_work::PaidBytes(text.Length(), script_work::kHashStepsPer64)) return SetPlainInt(v[0], 0);
  SetPlainInt(v[0], int32_t(CRC32(text.c_str(), text.Length()).GetValue()));
}
constexpr ScriptHost::PlainBuiltin kCrc{Crc, "s"};

// The whole text when the separator does not occur.
void LeftOf(SCRIPTSTACK* v) { KeepResult(v[0], KeepText(v[0]).LeftOf(v[1].text)); }
constexpr ScriptHost::PlainBuiltin kLeftOf{LeftOf, "ss"};

// The empty text when the separator does not occur.
void RightOf(SCRIPTSTACK* v) { KeepResult(v[0], KeepText(v[0]).Right(v[1].text)); }
constexpr ScriptHost::PlainBuiltin kRightOf{RightOf, "ss"};

// Characters from..to, both included.
void Mid(SCRIPTSTACK* v) { KeepResult(v[0], KeepText(v[0]).Mid(v[1].value, v[2].value)); }
constexpr ScriptHost::PlainBuiltin kMid{Mid, "sii"};

}  // namespace text_builtins

extern const BUILTIN_ROW kTextBuiltins[] = {
    GW_PLAIN_BUILTIN_ROW(215, text_builtins, GetChar, BR_INT),
    GW_PLAIN_BUILTIN_ROW(216, text_builtins, IntToStr, BR_TEXT),
    {217, "Format", "sa", BR_TEXT, nullptr, text_builtins::Format},
    GW_PLAIN_BUILTIN_ROW(218, text_builtins, StrLen, BR_INT),
    GW_PLAIN_BUILTIN_ROW(219, text_builtins, LowerCase, BR_TEXT),
    GW_PLAIN_BUILTIN_ROW(220, text_builtins, UpperCase, BR_TEXT),
    GW_PLAIN_BUILTIN_ROW(221, text_builtins, ToBase64, BR_TEXT),
    GW_PLAIN_BUILTIN_ROW(222, text_builtins, IsAlpha, BR_INT),
    {223, "GetIniString", "ss", BR_TEXT, nullptr, text_builtins::GetIniString},
    GW_PLAIN_BUILTIN_ROW(224, text_builtins, Crc, BR_INT),
    GW_PLAIN_BUILTIN_ROW(225, text_builtins, LeftOf, BR_TEXT),
    GW_PLAIN_BUILTIN_ROW(226, text_builtins, RightOf, BR_TEXT),
    GW_PLAIN_BUILTIN_ROW(227, text_builtins, Mid, BR_TEXT),
    {}};
