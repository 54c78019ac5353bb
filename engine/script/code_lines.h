// While a script compiles: the source line of every code byte (a record of
// the source files and a line, packed in one tag), kept as runs of bytes that
// share one tag, since a statement's bytes mostly do.
#pragma once

#include <cstdint>
#include <vector>

class CodeLines {
 public:
  struct Run {
    uint32_t tag;
    int32_t end;  // the code size after the run
  };

  void Clear() { runs_.clear(); }
  // Room for n runs, taken in one piece.
  void Reserve(size_t n) { runs_.reserve(n); }
  int Size() const { return runs_.empty() ? 0 : runs_.back().end; }
  uint32_t Last() const { return runs_.empty() ? 0 : runs_.back().tag; }
  const std::vector<Run>& Runs() const { return runs_; }

  // `count` more bytes of the line `tag`.
  void Add(uint32_t tag, int count) {
    if (count <= 0) return;
    if (!runs_.empty() && runs_.back().tag == tag) runs_.back().end += count;
    else runs_.push_back(Run{tag, Size() + count});
  }
  // Keeps the lines of the first `size` bytes.
  void Truncate(int size) {
    while (!runs_.empty() && (runs_.size() == 1 ? 0 : runs_[runs_.size() - 2].end) >= size) runs_.pop_back();
    if (!runs_.empty() && runs_.back().end > size) runs_.back().end = size;
  }
  // The lines of the bytes from `start` on, which are cut off, into `cut`
  // (with ends counted from `start`). The cut bytes are the last few, so the
  // runs are found from the end.
  void Cut(int start, std::vector<Run>& cut) {
    cut.clear();
    size_t first = runs_.size();
    while (first > 0 && (first == 1 ? 0 : runs_[first - 2].end) >= start) --first;
    // runs_[first - 1] holds the byte at `start` when it is not a run's first.
    if (first > 0 && runs_[first - 1].end > start) --first;
    for (size_t i = first; i < runs_.size(); ++i) cut.push_back(Run{runs_[i].tag, runs_[i].end - start});
    Truncate(start);
  }
  // Lines cut before, appended again.
  void Paste(const std::vector<Run>& cut) {
    int from = 0;
    for (const Run& r : cut) {
      Add(r.tag, r.end - from);
      from = r.end;
    }
  }

 private:
  std::vector<Run> runs_;
};
