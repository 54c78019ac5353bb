// The texts of a script's text constants. Every push of a constant, by the
// byte interpreter or by the translation's records, shares the one text made
// for it, so that a constant costs neither a copy nor work on texts however
// often it runs, and equal constants are one text wherever they stand: both
// ways of running the code charge the same work. Each text is made once,
// charged to no run (its size is bounded by the code's).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/foundation/text_string.h"

class ScriptTextConstants {
 public:
  // The text of the constant whose bytes (up to their zero) lie at `text`,
  // code offset `at`.
  const STRING& At(int32_t at, const char* text);
  // The code is made again: every constant goes.
  void Clear();

 private:
  std::unordered_map<int32_t, const STRING*> at_;
  std::unordered_map<std::string, STRING> texts_;
};
