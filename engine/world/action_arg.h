// Objects lent to SPRITE::Action through its 32-bit arguments and results: a
// stream or a text is entered under a handle (slot index and generation)
// while its ACTION_ARG lives. A handle that was never lent, or whose lender
// is gone, resolves to null.
#pragma once

#include <cstdint>

class STREAM;
class STRING;

class ACTION_ARG {
 public:
  explicit ACTION_ARG(STREAM* stream);
  explicit ACTION_ARG(STRING* text);
  ~ACTION_ARG();
  ACTION_ARG(const ACTION_ARG&) = delete;
  ACTION_ARG& operator=(const ACTION_ARG&) = delete;

  int32_t Handle() const { return handle_; }

  static STREAM* Stream(int32_t handle);
  static STRING* Text(int32_t handle);

 private:
  int32_t handle_ = 0;
};
