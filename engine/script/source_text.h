// The text of a script file being compiled, with room before and after it,
// in one piece of memory that the next compilation takes again. A file is
// read straight into its place: its bytes are written once, with no copy of
// them in between and nothing written ahead of them.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

class SourceText {
 public:
  SourceText() = default;
  SourceText(SourceText&& other) noexcept { *this = std::move(other); }
  SourceText& operator=(SourceText&& other) noexcept {
    if (this != &other) {
      bytes_ = std::move(other.bytes_);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  SourceText(const SourceText&) = delete;
  SourceText& operator=(const SourceText&) = delete;

  // Room for n bytes, which the caller writes: the memory held is taken
  // again when it is large enough, and its old bytes are not kept.
  char* Prepare(size_t n) {
    if (n > capacity_) {
      bytes_.reset(new char[n]);
      capacity_ = n;
    }
    size_ = n;
    return bytes_.get();
  }
  char* data() { return bytes_.get(); }
  const char* data() const { return bytes_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // No text; the memory stays for the next one.
  void clear() { size_ = 0; }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
