/*
 * Converts text between code page 1251 and Unicode, and does case mapping, comparison and
 * control-character escaping on the single bytes. Both directions of conversion share kHigh for
 * the bytes 0x80 to 0xBF and use plain arithmetic for the others, so an edit to the table changes
 * both. Cp1251ToLower is the one source of case pairs outside the regular ranges: the upper-case
 * table, the letter test and the comparisons are all derived from it.
 */
#include "platform/base/codepage.h"

#include <array>

namespace plat {

namespace {

// Unicode of the bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F.
constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// The lead byte tells the length and each later byte carries six bits. U+0410 becomes D0 90, and
// U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace

char16_t Cp1251ToUnicode(unsigned char c) {
  if (c < 0x80) return c;
  if (c >= 0xC0) return static_cast<char16_t>(0x0410 + (c - 0xC0));
  // The two tests above leave 0x80 to 0xBF, so the index stays within 0 to 63. Byte 0xA8 reads
  // entry 0x28, which is U+0401.
  return kHigh[c - 0x80];
}

unsigned char UnicodeToCp1251(char32_t u) {
  if (u < 0x80) return static_cast<unsigned char>(u);
  if (u >= 0x0410 && u <= 0x044F) return static_cast<unsigned char>(0xC0 + (u - 0x0410));
  // U+FFFD fills the slot of byte 0x98, which has no character. It is kept from matching, so 0x98
  // turned into Unicode and back gives '?'.
  for (int i = 0; i < 64; ++i)
    if (kHigh[i] == u && u != 0xFFFD) return static_cast<unsigned char>(0x80 + i);
  return '?';
}

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string out;
  // Only a lower bound: a byte from 0x80 up takes two or three bytes in UTF-8, and the string
  // grows as needed.
  out.reserve(bytes.size());
  for (unsigned char c : bytes) AppendUtf8(out, Cp1251ToUnicode(c));
  return out;
}

std::u16string Cp1251ToUtf16(std::string_view bytes) {
  std::u16string out;
  // Exact, since each byte gives one UTF-16 unit; positions in the two strings correspond.
  out.reserve(bytes.size());
  for (unsigned char c : bytes) out += Cp1251ToUnicode(c);
  return out;
}

std::string Utf8ToCp1251(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t u;
    int extra;
    if (c < 0x80) {
      u = c;
      extra = 0;
    } else if ((c & 0xE0) == 0xC0) {
      // The mask strips the length marker and leaves the top bits of the character. For D0 90 this
      // gives 0x10, the loop below makes it (0x10 << 6) | 0x10 = 0x410, and the output byte is
      // 0xC0.
      u = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      u = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      u = c & 0x07;
      extra = 3;
    } else {
      // Reached by a continuation byte with no lead before it, and by 0xF8 to 0xFF, which start no
      // sequence.
      out += '?';
      ++i;
      continue;
    }
    bool bad = false;
    for (int k = 1; k <= extra; ++k) {
      // The length is tested first, so a sequence cut off by the end of the text is never read
      // past it.
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        bad = true;
        break;
      }
      u = (u << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    if (bad) {
      out += '?';
      // Only the lead byte is skipped, so the next byte is looked at afresh: E2 41 gives "?A" and
      // the letter is not lost. A truncated E2 82 gives two '?', one for each byte.
      ++i;
      continue;
    }
    // An over-long form (a '/' in two bytes) stands for no character.
    static constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
    if (u < kLeast[extra]) {
      out += '?';
      // Here the sequence is well formed, so it is skipped whole: C0 AF decodes to 0x2F, below the
      // least 0x80 for two bytes, and gives a single '?'.
      i += extra + 1;
      continue;
    }
    out += static_cast<char>(UnicodeToCp1251(u));
    i += extra + 1;
  }
  return out;
}

unsigned char Cp1251ToLower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // 0xC0 to 0xDF are the capitals U+0410 to U+042F, with their small letters 32 places on. The
  // pairs in the switch lie at irregular distances and must be listed one by one.
  if (c >= 0xC0 && c <= 0xDF) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x80: return 0x90;
    case 0x81: return 0x83;
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8D: return 0x9D;
    case 0x8E: return 0x9E;
    case 0x8F: return 0x9F;
    case 0xA1: return 0xA2;
    case 0xA3: return 0xBC;
    case 0xA5: return 0xB4;
    case 0xA8: return 0xB8;
    case 0xAA: return 0xBA;
    case 0xAF: return 0xBF;
    case 0xB2: return 0xB3;
    case 0xBD: return 0xBE;
    default: return c;
  }
}

namespace {

// The upper case of a character: the one whose lower case it is.
unsigned char UpperOf(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0) return static_cast<unsigned char>(c - 32);
  // Searches the irregular pairs backwards: for 0xB8 it finds 0xA8, whose lower case is 0xB8. A
  // byte that is no other byte's lower case comes back unchanged. A pair added to the switch in
  // Cp1251ToLower is picked up here as long as its capital lies in 0x80 to 0xBF.
  for (int u = 0x80; u < 0xC0; ++u)
    if (u != c && Cp1251ToLower(static_cast<unsigned char>(u)) == c) return static_cast<unsigned char>(u);
  return c;
}

}  // namespace

// From a table made once: a text's case is changed a byte at a time.
unsigned char Cp1251ToUpper(unsigned char c) {
  // Built on the first call, which C++ makes safe for threads arriving together. Later calls are
  // one lookup instead of a scan of up to 64 bytes.
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = UpperOf(static_cast<unsigned char>(i));
    return t;
  }();
  return table[c];
}

std::string LowerCp1251(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(Cp1251ToLower(static_cast<unsigned char>(c)));
  return out;
}

bool IsCp1251Alpha(unsigned char c) {
  constexpr unsigned char kMicro = 0xB5;
  // A byte counts as a letter when either mapping changes it. The micro sign has no partner in the
  // code page, so it must be named; digits and punctuation fail all three tests.
  return c == kMicro || Cp1251ToLower(c) != c || Cp1251ToUpper(c) != c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Case mapping is byte for byte and never alters a length, so texts of different sizes cannot be
  // equal.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Cp1251ToLower(static_cast<unsigned char>(a[i])) != Cp1251ToLower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Going through unsigned char puts bytes from 0x80 up after ASCII. The order is that of byte
    // values, not of the alphabet: 0xB8 sorts before 0xE0.
    int x = Cp1251ToLower(static_cast<unsigned char>(a[i]));
    int y = Cp1251ToLower(static_cast<unsigned char>(b[i]));
    if (x != y) return x - y;
  }
  if (a.size() == b.size()) return 0;
  // With the common part equal, the shorter text comes first: "ab" against "ABC" gives -1.
  return a.size() < b.size() ? -1 : 1;
}

bool HasControlChar(std::string_view text) {
  for (char c : text)
    if (IsControlChar(static_cast<unsigned char>(c))) return true;
  return false;
}

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (!IsControlChar(c)) {
      // A backslash already in the text also passes through here, so the result is for showing and
      // cannot be turned back reliably.
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      // High half first, always two digits: 0x7F becomes \x7F and 0x01 becomes \x01.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace plat
