// The text of a script file being compiled, with room before and after it,
// in one piece of memory that the next compilation takes again. A file is
// read straight into its place: its bytes are written once, with no copy of
// them in between and nothing written ahead of them.
#pragma once

#include <cstddef>
#include <utility>

#include "engine/foundation/large_allocator.h"

// The compiler's buffers (the source text, the code) of this many bytes or
// more are made of large pages: the first compilation of a large script in
// a process writes them from end to end, and would otherwise take a page
// fault for every 4 KiB (each dear on a virtual machine).
constexpr size_t kScriptLargeBuffer = size_t(128) << 10;
template <typename T>
using ScriptBufferAllocator = LARGE_ALLOCATOR<T, kScriptLargeBuffer>;

class SourceText {
 public:
  SourceText() = default;
  ~SourceText() { Release(); }
  SourceText(SourceText&& other) noexcept { *this = std::move(other); }
  SourceText& operator=(SourceText&& other) noexcept {
    if (this != &other) {
      Release();
      bytes_ = std::exchange(other.bytes_, nullptr);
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
      Release();
      bytes_ = ScriptBufferAllocator<char>().allocate(n);
      capacity_ = n;
    }
    size_ = n;
    return bytes_;
  }
  char* data() { return bytes_; }
  const char* data() const { return bytes_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // No text; the memory stays for the next one.
  void clear() { size_ = 0; }

 private:
  void Release() {
    if (bytes_) ScriptBufferAllocator<char>().deallocate(bytes_, capacity_);
    bytes_ = nullptr;
    capacity_ = 0;
  }

  char* bytes_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};
