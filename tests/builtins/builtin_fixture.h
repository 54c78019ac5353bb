// What the built-in tests share: a fresh working folder, the error log
// captured from a mark on, the small map, and the first edition again after
// each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/edition.h"
#include "engine/foundation/game_clock.h"
#include "tests/builtins/builtin_world.h"
#include "tests/foundation/log_capture.h"
#include "tests/support/temp_dir.h"

namespace builtintest {

// The lines logged since the last Clear.
class BuiltinLog {
 public:
  explicit BuiltinLog(const gwtest::TempDir& dir) : capture_(dir) {}
  void Clear() { mark_ = capture_.Text().size(); }
  std::string Text() const {
    const std::string all = capture_.Text();
    return mark_ < all.size() ? all.substr(mark_) : std::string();
  }
  bool Contains(const std::string& part) const { return Text().find(part) != std::string::npos; }
  int Count(const std::string& part) const {
    const std::string text = Text();
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

 private:
  gwtest::LogCapture capture_;
  size_t mark_ = 0;
};

class BuiltinTest : public ::testing::Test {
 protected:
  BuiltinTest() { GameClock = PreviousGameClock = 1000; }
  ~BuiltinTest() override {
    SetEdition(Edition::First);
    GameClock = PreviousGameClock = 0;
  }

  gwtest::TempDir dir_;
  BuiltinLog log_{dir_};
  BuiltinWorld world_{dir_.path()};
};

}  // namespace builtintest
