// The walk over a text with inline tags that fonts lay out and draw: runs of
// plain characters, line breaks (CR or LF; two in a row count as one) and
// the tags "<Align=N>", "<Font=N>" and "<Color=N>". A tag takes everything
// up to its ">", or the rest of the text when it has none. Other "<"s are
// plain characters.
#pragma once

#include <cstdint>

enum class TEXT_TOKEN { RUN, BREAK, ALIGN, FONT, COLOR, END };

struct TEXT_PIECE {
  TEXT_TOKEN kind = TEXT_TOKEN::END;
  int start = 0;   // index of the run's first character (RUN)
  int length = 0;  // its characters
  int value = 0;   // the tag's number
  bool hasValue = false;  // COLOR: a number could be read
};

class TEXT_SCANNER {
 public:
  // Walks text[0] up to limit (never past the terminating zero); a tag
  // that the limit cuts is skipped to the limit.
  TEXT_SCANNER(const char* text, int limit);
  TEXT_PIECE Next();
  int Position() const { return pos_; }

 private:
  bool IsBreak(int i) const { return i < limit_ && (text_[i] == '\r' || text_[i] == '\n'); }
  TEXT_TOKEN TagAt(int i, int* numberAt) const;

  const char* text_;
  int length_ = 0;  // up to the terminating zero: tags are recognised in the whole text
  int limit_ = 0;   // where the walk stops
  int pos_ = 0;
};
