/*
 * Cuts a string into pieces, one for each call of Next, until the limit is reached and an END
 * piece comes back. Next looks for a line break first, then asks TagAt for a tag, and otherwise
 * gathers a run up to the next break or tag. Pieces hold indexes into the caller's string, which
 * is not copied and must outlive the scanner.
 */
#include "engine/render/text_tags.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct TagOpening {
  const char* text;
  int length;
  TEXT_TOKEN kind;
};
constexpr TagOpening kOpenings[] = {
    {"<Align=", 7, TEXT_TOKEN::ALIGN}, {"<Font=", 6, TEXT_TOKEN::FONT}, {"<Color=", 7, TEXT_TOKEN::COLOR}};

// Leading blanks, a sign and decimal digits up to the first other
// character; no digits give 0. Never reads past the limit.
int ReadDecimal(const char* text, int i, int limit) {
  while (i < limit && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < limit && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint32_t v = 0;
  while (i < limit && text[i] >= '0' && text[i] <= '9') v = v * 10 + uint32_t(text[i++] - '0');
  // The digits add up unsigned, so a long number wraps instead of overflowing a signed int.
  return int(negative ? 0u - v : v);
}

// The C "%i" conversion over the tag's characters only.
bool ReadCInteger(const char* text, int i, int limit, int* value) {
  // The copy ends where the tag does and keeps at most 39 characters. "%i" also takes hexadecimal
  // and octal: "0x10" gives 16 and "010" gives 8.
  char buffer[40];
  const int n = limit - i < int(sizeof buffer) - 1 ? limit - i : int(sizeof buffer) - 1;
  std::memcpy(buffer, text + i, size_t(n < 0 ? 0 : n));
  buffer[n < 0 ? 0 : n] = 0;
  return std::sscanf(buffer, "%i", value) == 1;
}

}  // namespace

TEXT_SCANNER::TEXT_SCANNER(const char* text, int limit) : text_(text ? text : "") {
  length_ = int(std::strlen(text_));
  limit_ = limit < 0 || limit > length_ ? length_ : limit;
}

TEXT_TOKEN TEXT_SCANNER::TagAt(int i, int* numberAt) const {
  if (text_[i] != '<') return TEXT_TOKEN::RUN;
  for (const TagOpening& o : kOpenings) {
    if (length_ - i < o.length || std::memcmp(text_ + i, o.text, size_t(o.length)) != 0) continue;
    *numberAt = i + o.length;
    return o.kind;
  }
  return TEXT_TOKEN::RUN;
}

TEXT_PIECE TEXT_SCANNER::Next() {
  TEXT_PIECE p;
  if (pos_ >= limit_) return p;
  if (IsBreak(pos_)) {
    // IsBreak stops at the limit, so a pair cut by it counts as a single break.
    const bool pair = IsBreak(pos_ + 1);
    pos_ += pair ? 2 : 1;
    p.kind = TEXT_TOKEN::BREAK;
    return p;
  }
  int numberAt = 0;
  const TEXT_TOKEN tag = TagAt(pos_, &numberAt);
  if (tag != TEXT_TOKEN::RUN) {
    int end = numberAt;
    // A tag cut by the limit still reads its number from the whole tag.
    while (end < length_ && text_[end] != '>') ++end;
    p.kind = tag;
    if (tag == TEXT_TOKEN::COLOR)
      p.hasValue = ReadCInteger(text_, numberAt, end, &p.value);
    else
      p.value = ReadDecimal(text_, numberAt, end);
    // For "<Font=3>ab" the number is at 6 and the ">" at 7, so the walk goes on at 8.
    pos_ = end < limit_ ? end + 1 : limit_;
    return p;
  }
  p.kind = TEXT_TOKEN::RUN;
  p.start = pos_;
  // The first character is taken untested, so a plain "<" still moves the walk on.
  do {
    ++pos_;
  } while (pos_ < limit_ && !IsBreak(pos_) && TagAt(pos_, &numberAt) == TEXT_TOKEN::RUN);
  p.length = pos_ - p.start;
  return p;
}
