// ACT: one line of a sprite's action stack, {code, var1, var2, var3}. The
// same code numbers reach SPRITE::Action. A line whose code works on a goal
// carries the goal in var1 as the sprite's id, never as an address: the id is
// resolved when the line runs, and an id whose sprite is gone names no goal.
#pragma once

#include <cstdint>

struct ACT {
  int32_t code = 0;
  int32_t var1 = 0;
  int32_t var2 = 0;
  int32_t var3 = 0;
};

constexpr int ACT_ATTACK = 32;
constexpr int ACT_MOVE_TO = 34;
constexpr int ACT_BUILD_UNIT = 35;
constexpr int ACT_FOLLOW = 45;
constexpr int ACT_STOP_STACK = 73;
// Damage of var1 hit points; var2 names the source (0 for none).
constexpr int ACT_DAMAGE = 85;
constexpr int ACT_COPY_STACK = 75;
constexpr int ACT_WHILE_NOT_QUEST = 77;
constexpr int ACT_WHILE_NOT_SCRIPT_VAR = 79;
// A line whose goal was deleted: it does nothing.
constexpr int ACT_DEAD = 255;

// The codes whose var1 names a goal sprite.
inline bool IsGoalActCode(int code) {
  switch (code) {
    case ACT_ATTACK:
    case ACT_MOVE_TO:
    case ACT_FOLLOW:
    case ACT_COPY_STACK:
    case 102:
    case 104:
    case 150:
    case 151:
    case 152:
      return true;
    default:
      return false;
  }
}
