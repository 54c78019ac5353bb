// ELEMENT_STREAM: the current element of a resource as a stream that ends
// with it, so that a record cut short in one element is never read on from
// the next. Reads only.
#pragma once

#include "engine/foundation/resource.h"

class ELEMENT_STREAM : public STREAM {
 public:
  explicit ELEMENT_STREAM(RESOURCE& res) : res_(res), left_(res.ElementBytesLeft() > 0 ? res.ElementBytesLeft() : 0) {}
  int Read(void* buffer, int length) override {
    const int want = length < 0 ? 0 : (length < left_ ? length : left_);
    const int moved = want - res_.Read(buffer, want);
    left_ -= moved;
    return length - moved;
  }
  int Write(const void*, int length) override { return length; }
  int64_t Remaining() override { return left_; }

 private:
  RESOURCE& res_;
  int left_;
};
