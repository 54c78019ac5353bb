// SCRIPTSTACK: one value of a script, or one variable slot. Every variable
// element and parameter has a fixed slot at the bottom of the script's value
// stack; values under computation and call frames lie above them.
#pragma once

#include <cstdint>
#include <memory>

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

// The value stack of a script: the slots of its variables at the bottom, then
// computed values and call frames. Below slot 0 it keeps the constants of the
// machine's translation (machine_code.h), so that an instruction names a
// constant as it names a variable: by its index, which is below 0 for a
// constant. Every record of the capacity is constructed; the records past the
// count keep what they last held. Clear keeps the memory for the next script.
class ScriptValues {
 public:
  ScriptValues() = default;
  ScriptValues(const ScriptValues&) = delete;
  ScriptValues& operator=(const ScriptValues&) = delete;

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  SCRIPTSTACK& operator[](int i) { return base_[i]; }
  const SCRIPTSTACK& operator[](int i) const { return base_[i]; }
  // Slot 0; the constants lie below it. Moves when the capacity grows.
  SCRIPTSTACK* Slots() { return base_; }
  // The caller fills new slots.
  void SetCount(int n) {
    if (n > capacity_) Reserve(n);
    count_ = n < 0 ? 0 : n;
  }
  void Push(const SCRIPTSTACK& v) {
    if (count_ >= capacity_) Grow(v);
    else base_[count_++] = v;
  }
  // Room for at least n slots: the capacity grows by doubling.
  void Reserve(int n);
  // Empties the slots and forgets the constants, keeping the memory.
  void Clear();

  // A constant below slot 0; its index (below 0).
  int32_t AddConstant(const SCRIPTSTACK& v);
  int ConstantCount() const { return constants_; }

 private:
  void Grow(const SCRIPTSTACK& v);
  void Rebuild(int room, int capacity);

  std::unique_ptr<SCRIPTSTACK[]> block_;
  SCRIPTSTACK* base_ = nullptr;
  int room_ = 0;       // constants the block has room for below slot 0
  int constants_ = 0;  // constants in use
  int count_ = 0;
  int capacity_ = 0;
};
