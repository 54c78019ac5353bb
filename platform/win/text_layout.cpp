#include "platform/win/text_layout.h"

#include <algorithm>

namespace plat::win {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

TextLayout::TextLayout(std::string_view text, const std::array<float, 256>& widths, bool multiLine,
                       float wrapWidth) {
  const int n = static_cast<int>(text.size());
  advance_.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) advance_[static_cast<size_t>(i)] = widths[static_cast<unsigned char>(text[static_cast<size_t>(i)])];
  auto advance = [&](int i) { return advance_[static_cast<size_t>(i)]; };
  if (!multiLine) {
    lines_.push_back({0, n});
  } else {
    int from = 0;
    for (;;) {
      int next = from;
      while (next < n && text[static_cast<size_t>(next)] != '\n') ++next;
      int end = next;
      if (end > from && text[static_cast<size_t>(end) - 1] == '\r') --end;
      // The logical line [from, end), broken into lines that fit the width.
      int start = from;
      float x = 0;
      int afterBlank = -1;  // where a line may break: after the last blank met
      for (int i = from; i < end;) {
        const float a = advance(i);
        if (wrapWidth > 0 && x + a > wrapWidth && i > start) {
          const int at = afterBlank > start ? afterBlank : i;
          lines_.push_back({start, at});
          start = at;
          afterBlank = -1;
          x = 0;
          for (int k = start; k < i; ++k) x += advance(k);
          if (at == i) continue;
        }
        if (IsBlank(text[static_cast<size_t>(i)])) afterBlank = i + 1;
        x += a;
        ++i;
      }
      lines_.push_back({start, end});
      if (next >= n) break;
      from = next + 1;
    }
  }
  // A line's end is the next line's start where a line was broken for the
  // width: the place there is the next line's.
  x_.assign(static_cast<size_t>(n) + 1, 0.0f);
  for (const Line& l : lines_) {
    float x = 0;
    for (int i = l.start; i < l.end; ++i) {
      x_[static_cast<size_t>(i)] = x;
      x += advance(i);
    }
    x_[static_cast<size_t>(l.end)] = x;
    width_.push_back(x);
    widest_ = std::max(widest_, x);
  }
}

int TextLayout::LineOf(int index) const {
  // The last line starting at or before the index.
  auto it = std::upper_bound(lines_.begin(), lines_.end(), index,
                             [](int i, const Line& l) { return i < l.start; });
  return std::max(0, static_cast<int>(it - lines_.begin()) - 1);
}

float TextLayout::X(int index) const {
  if (index < 0 || index >= static_cast<int>(x_.size())) return 0;
  const Line& l = lines_[static_cast<size_t>(LineOf(index))];
  // A place inside the line break shows at the line's end.
  return x_[static_cast<size_t>(std::min(index, l.end))];
}

float TextLayout::XOn(int line, int index) const {
  line = std::clamp(line, 0, static_cast<int>(lines_.size()) - 1);
  const Line& l = lines_[static_cast<size_t>(line)];
  if (index >= l.end) return width_[static_cast<size_t>(line)];
  return index <= l.start ? 0.0f : x_[static_cast<size_t>(index)];
}

int TextLayout::IndexAt(int line, float x) const {
  line = std::clamp(line, 0, static_cast<int>(lines_.size()) - 1);
  const Line& l = lines_[static_cast<size_t>(line)];
  for (int i = l.start; i < l.end; ++i)
    if (x < x_[static_cast<size_t>(i)] + advance_[static_cast<size_t>(i)] / 2) return i;
  return l.end;
}

std::pair<int, int> TextLayout::WordAt(std::string_view text, int index) {
  const int n = static_cast<int>(text.size());
  index = std::clamp(index, 0, n);
  auto kind = [&](int i) {
    const char c = text[static_cast<size_t>(i)];
    return c == '\r' || c == '\n' ? 2 : IsBlank(c) ? 1 : 0;
  };
  // The character under the index, or the one before it at the text's end.
  const int at = index < n ? index : index - 1;
  if (at < 0 || kind(at) == 2) return {index, index};
  int a = at, b = at + 1;
  while (a > 0 && kind(a - 1) == kind(at)) --a;
  while (b < n && kind(b) == kind(at)) ++b;
  return {a, b};
}

}  // namespace plat::win
