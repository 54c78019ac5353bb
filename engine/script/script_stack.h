// SCRIPTSTACK: one value of a script, or one variable slot. Every variable
// element and parameter has a fixed slot at the bottom of the script's value
// stack; values under computation and call frames lie above them.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/foundation/text_string.h"
#include "engine/script/script_host.h"
#include "engine/script/slot_name.h"

// Kind bits of a value.
enum : uint8_t {
  SK_STRING = 0x01,     // string value
  SK_INT = 0x02,        // integer value
  SK_ARRAY = 0x04,      // element of an array variable (set on every element)
  SK_STORED = 0x08,     // constant kept in the compiled image
  SK_SPRITE = 0x10,     // the integer is a sprite handle; always with SK_INT
  SK_REFERENCE = 0x20,  // reference parameter (declared with '*')
  SK_UNSET = 0x40,      // declared but not yet assigned
  SK_DECLARED = 0x80,   // slot made by a declaration; not carried by assignment
};

class SCRIPTSTACK {
 public:
  SCRIPTSTACK() = default;
  SCRIPTSTACK(int32_t v, const SlotName& name) : kind(SK_INT), value(v), name(name) {}
  SCRIPTSTACK(const STRING& t, const SlotName& name) : kind(SK_STRING), text(t), name(name) {}
  // Declarations: the kind is the extra bits plus the integer or string bit.
  SCRIPTSTACK(int32_t v, uint8_t bits, const SlotName& name)
      : kind(static_cast<uint8_t>(bits | SK_INT)), value(v), name(name) {}
  SCRIPTSTACK(const STRING& t, uint8_t bits, const SlotName& name)
      : kind(static_cast<uint8_t>(bits | SK_STRING)), text(t), name(name) {}
  // A sprite value; no sprite (handle 0) is the plain integer 0.
  static SCRIPTSTACK Sprite(SpriteHandle handle, const SlotName& name) {
    SCRIPTSTACK s(handle, name);
    if (handle != 0) s.kind = SK_INT | SK_SPRITE;
    return s;
  }
  SCRIPTSTACK(const SCRIPTSTACK&) = default;
  // Assignment carries everything but SK_DECLARED.
  SCRIPTSTACK& operator=(const SCRIPTSTACK& other) {
    kind = static_cast<uint8_t>(other.kind & ~SK_DECLARED);
    value = other.value;
    text = other.text;
    arraySize = other.arraySize;
    name = other.name;
    return *this;
  }

  // The integer of the value; a string is converted (and logged when its text
  // is no number).
  int32_t GetInt() const;
  // The text of the value; an integer or sprite stores its decimal text first.
  const STRING& GetString();

  void SetInt(int32_t v) {
    value = v;
    kind = SK_INT;
  }
  void SetString(const STRING& t) {
    text = t;
    kind = SK_STRING;
  }
  void SetSprite(SpriteHandle handle) {
    value = handle;
    kind = handle != 0 ? (SK_INT | SK_SPRITE) : SK_INT;
  }
  void Increment();
  void Decrement();

  bool IsString() const { return kind & SK_STRING; }
  bool IsInt() const { return kind & SK_INT; }
  bool IsArray() const { return kind & SK_ARRAY; }
  bool IsStored() const { return kind & SK_STORED; }
  bool IsSprite() const { return kind & SK_SPRITE; }
  bool IsReference() const { return kind & SK_REFERENCE; }
  bool BothStrings(const SCRIPTSTACK& other) const { return IsString() && other.IsString(); }

  // This value becomes (this op other) for binary opcode op (6-23).
  void BinaryOp(int op, const SCRIPTSTACK& other);

  uint8_t kind = 0;
  int32_t value = 0;
  STRING text;
  SlotName name;
  int32_t arraySize = 1;
};

// A plain built-in's result over its first argument (ScriptHost::PlainBuiltin),
// a value of no name as PushInt and PushString leave one. An int keeps the
// buffer of the text the place held, as PushInt's does.
inline void SetPlainInt(SCRIPTSTACK& v, int32_t n) {
  v.kind = SK_INT;
  v.value = n;
  v.arraySize = 1;
  if (!v.name.empty()) v.name = SlotName();
}
inline void SetPlainText(SCRIPTSTACK& v, STRING&& text) {
  v.kind = SK_STRING;
  v.value = 0;
  v.text = std::move(text);
  v.arraySize = 1;
  if (!v.name.empty()) v.name = SlotName();
}

// Texts that script values make by joining and by converting numbers: every
// such text of the machine is built by one of these. Each is charged to the
// running script's budget as a text made (script_work::kTextSteps), and the
// text type charges the bytes it copies (ScriptBudget::Work) and takes the
// buffers to the script's memory budget.
// `to` gains `piece` at its end, in its own buffer when that has room and no
// other text shares it (`piece` may be `to` itself).
void ScriptAppendText(STRING& to, const STRING& piece);
// `to` becomes the join of a and b, made in one piece.
void ScriptJoinTexts(STRING& to, const STRING& a, const STRING& b);
// `to` becomes the decimal text of n, in its own buffer when it may keep it.
void ScriptNumberText(STRING& to, int32_t n);

// The value stack of a script: the slots of its variables at the bottom, then
// computed values and call frames. Below slot 0 it keeps the constants of the
// machine's translation (machine_code.h), so that an instruction names a
// constant as it names a variable: by its index, which is below 0 for a
// constant. Every record of the capacity is constructed; the records past the
// count keep what they last held. The memory may hold more records than the
// capacity: those are made only when the capacity grows over them, a quarter
// more at a time, so that memory taken by doubling is not touched before it
// is used. Clear keeps the memory of a small stack for the next script. The
// stack's memory is the script's: it counts against its budget
// (ScriptBudget), and a run that would grow it past the budget is refused
// the room.
class ScriptValues {
 public:
  ScriptValues() = default;
  ~ScriptValues();
  ScriptValues(const ScriptValues&) = delete;
  ScriptValues& operator=(const ScriptValues&) = delete;

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  SCRIPTSTACK& operator[](int i) { return base_[i]; }
  const SCRIPTSTACK& operator[](int i) const { return base_[i]; }
  // Slot 0; the constants lie below it. Moves when the memory grows.
  SCRIPTSTACK* Slots() { return base_; }
  // The caller fills new slots. A count the stack has no room for (refused)
  // stops at its capacity.
  void SetCount(int n) {
    if (n > capacity_ && !Reserve(n)) n = capacity_;
    count_ = n < 0 ? 0 : n;
  }
  // A value the stack has no room for (refused) is dropped.
  void Push(const SCRIPTSTACK& v) {
    if (count_ >= capacity_) Grow(v);
    else base_[count_++] = v;
  }
  // A capacity of at least n slots: the capacity grows by doubling (or as
  // far as the budget leaves room for). False when refused.
  bool Reserve(int n);
  // Empties the slots and forgets the constants, keeping the memory of a
  // stack of up to kKeptCapacity values.
  void Clear();
  static constexpr int kKeptCapacity = 1 << 16;

  // A constant below slot 0; its index (below 0).
  int32_t AddConstant(const SCRIPTSTACK& v);
  int ConstantCount() const { return constants_; }

 private:
  void Grow(const SCRIPTSTACK& v);
  // New memory for `room` constants and `held` slots, with the records made
  // so far moved into it. A refusable one is refused (false) when the
  // script's budget has no room for it.
  bool Rebuild(int room, int held, bool refusable);
  // Makes the records up to slot n, within the memory held.
  void Make(int n);
  // Gives the memory back: the stack is empty, with no constants.
  void Free();
  static size_t MemoryBytes(int room, int held) {
    return (static_cast<size_t>(room) + static_cast<size_t>(held)) * sizeof(SCRIPTSTACK);
  }

  // The memory: `room_` records below slot 0 (all made), then `held_`
  // records of which the first `capacity_` are made.
  SCRIPTSTACK* memory_ = nullptr;
  SCRIPTSTACK* base_ = nullptr;
  int room_ = 0;       // constants the memory has room for below slot 0
  int constants_ = 0;  // constants in use
  int count_ = 0;
  int capacity_ = 0;
  int held_ = 0;
};
