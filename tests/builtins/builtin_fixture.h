// What the built-in tests share: a fresh working folder, the error log
// captured from a mark on, the headless window system with a window for the
// map, the small map (made anew where a test needs a fresh one), and the
// first edition again after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/foundation/edition.h"
#include "engine/foundation/game_clock.h"
#include "engine/input/input_map.h"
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
  BuiltinTest();
  ~BuiltinTest() override;

  BuiltinWorld& world() { return *world_; }
  // The small map made anew (the old one goes first).
  BuiltinWorld& Rebuild();
  // Runs the built-in on the map's script with the values already pushed;
  // the stack count afterwards.
  int Call(int code);
  // The message the map's window got, 0 when none is waiting.
  unsigned NextWindowMessage();

  // The map's script, whose stack the built-ins take their arguments from.
  SCRIPT& Script() { return world().GetScript(); }
  // A sprite argument (int 0 for none) and int arguments, in order.
  void PushSprite(SPRITE* s) {
    if (s)
      Script().PushSprite(s->GetId(), "argument");
    else
      Script().PushInt(0);
  }
  void PushInts(std::initializer_list<int32_t> values) {
    for (int32_t v : values) Script().PushInt(v);
  }
  // Runs the built-in and takes its int result.
  int32_t IntResult(int code) {
    Call(code);
    return Script().PopInt();
  }

  gwtest::TempDir dir_;
  BuiltinLog log_{dir_};
  HWND window_ = nullptr;
  std::unique_ptr<BuiltinWorld> world_;
};

}  // namespace builtintest
