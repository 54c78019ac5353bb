// ACT: one line of a sprite's action stack, {code, var1, var2, var3}. The
// same code numbers reach SPRITE::Action. A line whose code works on a goal
// carries the goal in var1 as the sprite's id, never as an address: the id is
// resolved when the line runs, and an id whose sprite is gone names no goal.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/foundation/block_pool.h"
#include "engine/foundation/list.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/text_string.h"
#include "engine/foundation/vectors.h"

struct ACT {
  int32_t code = 0;
  int32_t var1 = 0;
  int32_t var2 = 0;
  int32_t var3 = 0;

  ACT() = default;
  ACT(int32_t c, int32_t v1, int32_t v2, int32_t v3) : code(c), var1(v1), var2(v2), var3(v3) {}

  bool operator==(const ACT&) const = default;

  // The variables as a point; storing one truncates each part toward zero.
  VECTOR3 GetCoor() const { return VECTOR3(float(var1), float(var2), float(var3)); }
  void SetCoor(const VECTOR3& p) {
    var1 = TruncToInt(p.x);
    var2 = TruncToInt(p.y);
    var3 = TruncToInt(p.z);
  }
  VECTOR2 GetCoor2() const { return VECTOR2(float(var1), float(var2)); }
  void SetCoor2(const VECTOR2& p) {
    var1 = TruncToInt(p.x);
    var2 = TruncToInt(p.y);
  }
};

// The little-endian 32-bit word at p: for lines and sprite records read whole
// into a buffer and decoded field by field.
inline uint32_t LittleWordAt(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A line is saved as its four fields, each a little-endian int32.
template <>
struct ListItemIO<ACT> {
  static constexpr int kSize = 16;
  static void Encode(unsigned char* at, const ACT& a) {
    StoreLittle32(at, uint32_t(a.code));
    StoreLittle32(at + 4, uint32_t(a.var1));
    StoreLittle32(at + 8, uint32_t(a.var2));
    StoreLittle32(at + 12, uint32_t(a.var3));
  }
  static bool Write(STREAM& s, const ACT& a) {
    unsigned char b[kSize];
    Encode(b, a);
    return s.Write(b, kSize) == 0;
  }
  // The line is taken in one read: stacks are read a hundred thousand at a
  // time when a map loads, and four reads per line cost more than decoding.
  static bool Read(STREAM& s, ACT& a) {
    unsigned char b[kSize];
    if (s.Read(b, kSize) != 0) return false;
    a = ACT(int32_t(LittleWordAt(b)), int32_t(LittleWordAt(b + 4)), int32_t(LittleWordAt(b + 8)),
            int32_t(LittleWordAt(b + 12)));
    return true;
  }
};

// Every sprite with stacks holds arrays of a few lines: they come from the
// block pools, arrays of one length side by side, instead of one allocator
// call each.
template <>
struct ListStorage<ACT> {
  static ACT* Allocate(int n) {
    auto* items = static_cast<ACT*>(block_pool::Allocate(BytesOf(n)));
    std::uninitialized_value_construct_n(items, size_t(n));
    return items;
  }
  static void Free(ACT* items, int n) { block_pool::Free(items, BytesOf(n)); }
  static size_t BytesOf(int n) { return size_t(n) * sizeof(ACT); }
};

constexpr int ACT_ATTACK = 32;
constexpr int ACT_MOVE = 33;
constexpr int ACT_MOVE_TO = 34;
constexpr int ACT_BUILD_UNIT = 35;
constexpr int ACT_PATROL = 36;
constexpr int ACT_COOR_ATTACK = 37;
constexpr int ACT_RANDOM = 38;
constexpr int ACT_STOP = 39;
constexpr int ACT_PAUSE = 40;
constexpr int ACT_ROTATE = 41;
constexpr int ACT_FLAGMAN_TRIGGER = 43;
constexpr int ACT_MOVE_ACCURATELY = 44;
constexpr int ACT_FOLLOW = 45;
constexpr int ACT_STAND_FIRM = 46;
constexpr int ACT_GET_ITEM_TYPE = 59;
constexpr int ACT_CHANGE_VID = 62;
constexpr int ACT_CHANGE_COOR = 63;
constexpr int ACT_GOTO_STACK = 71;
constexpr int ACT_CLEAR_STACK = 72;
constexpr int ACT_STOP_STACK = 73;
constexpr int ACT_COPY_STACK = 75;
constexpr int ACT_WHILE_NOT_QUEST = 77;
constexpr int ACT_SET_QUEST = 78;
constexpr int ACT_WHILE_NOT_SCRIPT_VAR = 79;
// Damage of var1 hit points; var2 names the source (0 for none).
constexpr int ACT_DAMAGE = 85;
constexpr int ACT_SET_HP = 88;
constexpr int ACT_SET_GOAL_FOR_TELEPORT = 91;
constexpr int ACT_SET_BEHAVE = 95;
constexpr int ACT_SET_INVISIBLE = 98;
constexpr int ACT_SET_LINK = 102;
constexpr int ACT_SET_UPLINK = 104;
constexpr int ACT_SET_DEATH_TIMER = 113;
constexpr int ACT_SET_DIALOG = 115;
constexpr int ACT_SET_FLAGMAN_DIALOG = 116;
constexpr int ACT_SCRIPT_VAR = 131;
constexpr int ACT_DESTROY_UNIT = 134;
constexpr int ACT_PLAY_SFX = 135;
constexpr int ACT_SCRIPT_EVENT = 136;
// A line whose goal was deleted: it does nothing.
constexpr int ACT_DEAD = 255;

// A variable of a pattern or a replacement that matches, or keeps, any value.
constexpr int32_t ACT_ANY = -999999;

// A saved command: {74 + 256 x command, goal, 0, 0}; the command number
// travels in bits 8-15 of the code.
constexpr int ACT_RESTORE_COMMAND = 74;

// The codes whose var1 names a goal sprite.
inline bool IsGoalActCode(int code) {
  if ((code & 255) == ACT_RESTORE_COMMAND) return true;
  switch (code) {
    case ACT_ATTACK:
    case ACT_MOVE_TO:
    case ACT_FOLLOW:
    case ACT_COPY_STACK:
    case ACT_SET_LINK:
    case ACT_SET_UPLINK:
    case 150:
    case 151:
    case 152:
      return true;
    default:
      return false;
  }
}

// The editor's name of a code: "ACT_ATTACK" and the like, "UNKNOWN%i" for a
// code without one.
STRING GetActName(int code);
