// Where the characters of a text field (an edit control, a combo box's edit
// field) stand when a backend draws it: its lines, broken at blanks to the
// field's width where the field wraps its words, each character's place along
// its line, and the character a point of the field falls on. Characters are
// code page 1251 bytes; their widths come from the backend's font.
#pragma once

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::win {

class TextLayout {
 public:
  // The characters [start, end) of the text; a line break's characters
  // ("\r\n" or "\n") belong to no line.
  struct Line {
    int start = 0;
    int end = 0;
  };

  // widths: the advance of each byte. A single-line field is one line,
  // whatever it holds; a multi-line one breaks at its line breaks, and also
  // before a word that would pass wrapWidth when that is above 0 (a word
  // wider than the whole line is broken inside).
  TextLayout(std::string_view text, const std::array<float, 256>& widths, bool multiLine, float wrapWidth);

  const std::vector<Line>& Lines() const { return lines_; }
  // The line a caret at the index is drawn on: where a line was broken for
  // its width, the caret between the two stands at the start of the second.
  int LineOf(int index) const;
  // The distance of the caret place at the index from its line's start.
  float X(int index) const;
  // The distance of a place from the start of a given line: a place past
  // the line's end (in its line break, or on a later line) is at its end.
  float XOn(int line, int index) const;
  // The width of the widest line.
  float Widest() const { return widest_; }
  // The caret place on the line nearest to a distance from its start.
  int IndexAt(int line, float x) const;
  // The word around the index (a run of characters other than blanks), or
  // the run of blanks there: what a double click selects.
  static std::pair<int, int> WordAt(std::string_view text, int index);

 private:
  std::vector<Line> lines_;
  std::vector<float> x_;  // per index 0 .. size: the distance from its line's start
  std::vector<float> advance_;
  std::vector<float> width_;  // per line
  float widest_ = 0;
};

}  // namespace plat::win
