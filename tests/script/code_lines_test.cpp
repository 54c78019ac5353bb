// The line tags of the code while it compiles: runs of bytes that share a
// line, cut off the end and pasted back (as an index's code is moved after
// the assigned value) or truncated, agree with a plain list of one tag per
// byte.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/script/code_lines.h"

namespace {

std::vector<uint32_t> Expand(const CodeLines& lines) {
  std::vector<uint32_t> tags;
  for (const CodeLines::Run& r : lines.Runs()) tags.resize(static_cast<size_t>(r.end), r.tag);
  return tags;
}

TEST(CodeLinesTest, CutsPastesAndTruncationsAgreeWithOneTagPerByte) {
  std::mt19937 random(20261216);
  CodeLines lines;
  std::vector<uint32_t> model;
  std::vector<CodeLines::Run> cut;
  std::vector<uint32_t> cutModel;
  for (int step = 0; step < 20000; ++step) {
    const int what = static_cast<int>(random() % 10);
    if (what < 6) {
      // A few bytes of one of a few lines, so that runs both grow and begin.
      const uint32_t tag = random() % 4;
      const int count = static_cast<int>(random() % 6);
      lines.Add(tag, count);
      model.insert(model.end(), static_cast<size_t>(count), tag);
    } else if (what < 8 && !model.empty()) {
      // Cut the last bytes (at a run's start, inside a run or at the end)
      // and paste them back, as the compiler does around a value.
      const int start = static_cast<int>(model.size()) - static_cast<int>(random() % std::min<size_t>(model.size() + 1, 40));
      lines.Cut(start, cut);
      cutModel.assign(model.begin() + start, model.end());
      model.resize(static_cast<size_t>(start));
      ASSERT_EQ(Expand(lines), model) << "after cutting at " << start << " in step " << step;
      CodeLines piece;
      piece.Paste(cut);
      ASSERT_EQ(Expand(piece), cutModel) << "the piece cut at " << start << " in step " << step;
      const uint32_t between = random() % 4;
      lines.Add(between, 3);
      model.insert(model.end(), 3, between);
      lines.Paste(cut);
      model.insert(model.end(), cutModel.begin(), cutModel.end());
    } else if (!model.empty()) {
      const int size = static_cast<int>(model.size()) - static_cast<int>(random() % std::min<size_t>(model.size() + 1, 30));
      lines.Truncate(size);
      model.resize(static_cast<size_t>(size));
    }
    ASSERT_EQ(Expand(lines), model) << "step " << step;
    ASSERT_EQ(lines.Size(), static_cast<int>(model.size()));
    // Neighbouring runs never share a tag: the table stays as small as it can.
    for (size_t i = 1; i < lines.Runs().size(); ++i) ASSERT_NE(lines.Runs()[i - 1].tag, lines.Runs()[i].tag) << step;
  }
}

}  // namespace
