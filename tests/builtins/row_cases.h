// The table of built-in cases: each row's arguments as a script pushes
// them, the result it must leave and one effect on the small map, run in the
// editions the case names. rows_test.cpp holds the cases of the sprites,
// menus, map and input; rows_more_test.cpp those of sound, screen, numbers,
// text, players, network and trains.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/map/builtins/builtin_table.h"
#include "tests/builtins/builtin_fixture.h"

namespace builtintest {
namespace rowcase {

using Pick = std::function<SPRITE*(BuiltinWorld&)>;

// An argument as the script pushes it.
struct Arg {
  char kind;  // 'i' an int, 's' a text, 'p' a sprite value (int 0 for none)
  int32_t value = 0;
  std::string text;
  Pick sprite;
};
inline Arg I(int32_t v) { return {'i', v, {}, {}}; }
inline Arg S(std::string t) { return {'s', 0, std::move(t), {}}; }
inline Arg P(Pick p) { return {'p', 0, {}, std::move(p)}; }

// The result a call leaves on the stack.
struct Result {
  enum Kind { kNone, kInt, kText, kSprite } kind = kNone;
  int32_t value = 0;
  std::string text;
};
inline Result None() { return {}; }
inline Result Int(int32_t v) { return {Result::kInt, v, {}}; }
inline Result Text(std::string t) { return {Result::kText, 0, std::move(t)}; }
inline Result Sprite() { return {Result::kSprite, 0, {}}; }    // a live sprite under the row's name

struct RowCase {
  int code;
  std::vector<Arg> args;
  Result result;
  std::function<void(BuiltinWorld&)> setUp;
  // The effect, with the sprite the call returned (null for other results).
  std::function<void(BuiltinWorld&, SPRITE*)> effect;
  uint8_t editions = BE_BOTH;
};

inline SPRITE* Tank0(BuiltinWorld& w) { return w.tanks[0]; }
inline SPRITE* Tank1(BuiltinWorld& w) { return w.tanks[1]; }
inline SPRITE* Scout0(BuiltinWorld& w) { return w.scouts[0]; }
inline SPRITE* Scout1(BuiltinWorld& w) { return w.scouts[1]; }
inline SPRITE* Nobody(BuiltinWorld&) { return nullptr; }

inline constexpr int32_t kSentinel = 424242;
using W = BuiltinWorld;

}  // namespace rowcase

std::vector<rowcase::RowCase> Rows();      // rows_test.cpp
std::vector<rowcase::RowCase> MoreRows();  // rows_more_test.cpp

class RowsTest : public BuiltinTest {
 protected:
  void RunRow(const rowcase::RowCase& c);
  // Each case in each edition it names, on a fresh map.
  void RunRows(const std::vector<rowcase::RowCase>& cases);
};

}  // namespace builtintest
