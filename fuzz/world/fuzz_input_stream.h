// A read-only stream over a fuzzer's input bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/foundation/stream.h"

class InputStream : public STREAM {
 public:
  InputStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  int Read(void* buffer, int length) override {
    // The copy stops at the end of the input, so position_ never passes size_ and the subtraction
    // cannot wrap. The result is the shortfall: with 3 bytes left, a request for 8 copies 3 and
    // returns 5.
    size_t n = std::min(size_t(std::max(length, 0)), size_ - position_);
    if (n) std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    return length - int(n);
  }
  int Write(const void*, int length) override { return length; }
  int64_t Remaining() override { return int64_t(size_ - position_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};
