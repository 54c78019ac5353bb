// Code page 1251: texts in data files, names and the program's own
// non-English texts are single-byte code page 1251. Strings keep those bytes;
// only what is shown to the user (window titles, controls, fonts) is converted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

char16_t Cp1251ToUnicode(unsigned char c);
// The code page 1251 byte for a Unicode character, or '?' when it has none.
unsigned char UnicodeToCp1251(char32_t u);

std::string Cp1251ToUtf8(std::string_view bytes);
// Characters without a code page 1251 byte become '?'; malformed UTF-8 bytes too.
std::string Utf8ToCp1251(std::string_view utf8);
std::u16string Cp1251ToUtf16(std::string_view bytes);

// Case mapping of code page 1251: Latin and Cyrillic letters.
unsigned char Cp1251ToLower(unsigned char c);
unsigned char Cp1251ToUpper(unsigned char c);
std::string LowerCp1251(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);
// <0, 0, >0 as strcmp, on the lower-case forms.
int CompareNoCase(std::string_view a, std::string_view b);
// Whether the byte is a letter of code page 1251: the Latin and Cyrillic
// letters of either case and the micro sign.
bool IsCp1251Alpha(unsigned char c);

// Control characters (0 to 31 and 127): texts from outside (a script's texts,
// file names, data) that carry them must not shape a log, where a line feed
// would start a line of its own.
inline bool IsControlChar(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool HasControlChar(std::string_view text);
// The text with each control character shown as an escape: "\n", "\r",
// "\t", or "\x" and two hexadecimal digits. Every other byte stays.
std::string EscapeControls(std::string_view text);

}  // namespace plat
