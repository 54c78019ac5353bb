// The places of a text field's characters as a backend draws them: lines,
// breaks at the field's width, the caret's line and the character under a
// point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/text_layout.h"

using plat::win::TextLayout;

namespace {

// Every character 10 wide.
std::array<float, 256> Even() {
  std::array<float, 256> w;
  w.fill(10.0f);
  return w;
}

// The lines as plain pairs, so that one comparison covers their number and their places. The end
// is exclusive: (0, 2) holds characters 0 and 1.
std::vector<std::pair<int, int>> LinesOf(const TextLayout& t) {
  std::vector<std::pair<int, int>> out;
  for (const TextLayout::Line& l : t.Lines()) out.emplace_back(l.start, l.end);
  return out;
}

// Width 0 sets no limit, and without multi a line break is an ordinary character. At width 45 four
// characters fit, so "the cat sat" breaks after its blanks, at 4 and 8. "abcdefgh" has no blank
// and is cut every three characters at width 35.
TEST(TextLayoutTest, LinesBreakAtLineBreaksAndAtTheWidth) {
  struct CASE {
    const char* text;
    bool multi;
    float width;
    std::vector<std::pair<int, int>> lines;
  } cases[] = {
      {"ab\r\ncd", false, 0, {{0, 6}}},
      {"ab\r\ncd\nef", true, 0, {{0, 2}, {4, 6}, {7, 9}}},
      {"ab\r\n", true, 0, {{0, 2}, {4, 4}}},
      {"the cat sat", true, 45, {{0, 4}, {4, 8}, {8, 11}}},
      {"abcdefgh", true, 35, {{0, 3}, {3, 6}, {6, 8}}},
      {"a bcdefgh", true, 35, {{0, 2}, {2, 5}, {5, 8}, {8, 9}}},
      {"the cat\r\nsat", true, 200, {{0, 7}, {9, 12}}},
  };
  for (const CASE& c : cases) EXPECT_EQ(LinesOf(TextLayout(c.text, Even(), c.multi, c.width)), c.lines) << c.text;
}

TEST(TextLayoutTest, TheCaretsLineAndPlaceAndTheCharacterUnderAPoint) {
  const TextLayout wrapped("the cat sat", Even(), true, 45);
  EXPECT_EQ(wrapped.LineOf(3), 0);
  EXPECT_EQ(wrapped.LineOf(4), 1) << "between two lines broken for the width: the second";
  EXPECT_EQ(wrapped.X(4), 0.0f);
  EXPECT_EQ(wrapped.X(6), 20.0f);
  // The blank a line breaks after counts: "the " is 4 * 10.
  EXPECT_EQ(wrapped.Widest(), 40.0f);
  EXPECT_EQ(wrapped.XOn(0, 4), 40.0f) << "the end of a line broken for the width, on that line";
  EXPECT_EQ(wrapped.XOn(0, 9), 40.0f);
  EXPECT_EQ(wrapped.XOn(1, 2), 0.0f);
  EXPECT_EQ(wrapped.XOn(1, 6), 20.0f);
  EXPECT_EQ(wrapped.IndexAt(1, 14), 5);
  EXPECT_EQ(wrapped.IndexAt(1, 16), 6);
  EXPECT_EQ(wrapped.IndexAt(2, 500), 11);
  EXPECT_EQ(wrapped.IndexAt(-3, -5), 0);
  EXPECT_EQ(wrapped.IndexAt(9, 0), 8) << "below the last line: the last";

  const TextLayout broken("ab\r\ncd", Even(), true, 0);
  EXPECT_EQ(broken.LineOf(2), 0);
  EXPECT_EQ(broken.LineOf(3), 0);
  EXPECT_EQ(broken.X(3), 20.0f) << "inside a line break: at its line's end";
  EXPECT_EQ(broken.LineOf(4), 1);
  EXPECT_EQ(broken.X(6), 20.0f);

  std::array<float, 256> narrowI = Even();
  narrowI['i'] = 4.0f;
  const TextLayout mixed("iiw", narrowI, false, 0);
  EXPECT_EQ(mixed.X(2), 8.0f);
  // The edges are at 0, 4, 8 and 18. The middle of the "w" is 13, so 12 still falls before it and
  // 13.5 after it.
  EXPECT_EQ(mixed.IndexAt(0, 9), 2);
  EXPECT_EQ(mixed.IndexAt(0, 12), 2);
  EXPECT_EQ(mixed.IndexAt(0, 13.5f), 3);
}

TEST(TextLayoutTest, ADoubleClickTakesTheWordOrTheBlanksUnderIt) {
  const std::string text = "big red  hero\r\nx";
  struct CASE {
    int index;
    // At a line break (13) the range is empty. The text is 16 long, so 16 and 40 both take the
    // last word.
    std::pair<int, int> word;
  } cases[] = {{0, {0, 3}}, {5, {4, 7}}, {7, {7, 9}}, {12, {9, 13}}, {13, {13, 13}}, {16, {15, 16}}, {40, {15, 16}}};
  for (const CASE& c : cases) EXPECT_EQ(TextLayout::WordAt(text, c.index), c.word) << c.index;
  EXPECT_EQ(TextLayout::WordAt("", 0), std::make_pair(0, 0));
}

}  // namespace
