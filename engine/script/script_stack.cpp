#include "engine/script/script_stack.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>

#include "engine/foundation/error_log.h"

#include "engine/script/script_arith.h"
#include "engine/script/script_log.h"

int32_t SCRIPTSTACK::GetInt() const {
  if (kind & SK_STRING) {
    if (!text.IsNumber()) {
      // "'%s' assigns a string to an int variable: '%s'"
      ScriptLog("!!!ERROR!!!SCRIPT: '%s' \xef\xf0\xe8\xf1\xe2\xe0\xe8\xe2\xe0\xed\xe8\xe5 "
                "\xef\xe5\xf0\xe5\xec\xe5\xed\xed\xee\xe9 int \xf1\xf2\xf0\xee\xea\xe8 '%s'",
                name.c_str(), static_cast<const char*>(text));
    }
    return text.ToInt();
  }
  return value;
}

const STRING& SCRIPTSTACK::GetString() {
  if (kind & SK_INT) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    text = digits;
  }
  return text;
}

void SCRIPTSTACK::Increment() {
  kind &= static_cast<uint8_t>(~SK_SPRITE);
  if (kind & (SK_INT | SK_REFERENCE)) value = ScriptWrap(static_cast<uint32_t>(value) + 1u);
}

void SCRIPTSTACK::Decrement() {
  kind &= static_cast<uint8_t>(~SK_SPRITE);
  if (kind & (SK_INT | SK_REFERENCE)) value = ScriptWrap(static_cast<uint32_t>(value) - 1u);
}

void SCRIPTSTACK::BinaryOp(int op, const SCRIPTSTACK& other) {
  if (BothStrings(other)) {
    switch (op) {
      case OP_ADD:
        text += other.text;
        return;
      case OP_SUB:
        text.Replace(other.text, "");
        return;
      case OP_EQ:
        SetInt(text == other.text ? 1 : 0);
        return;
      case OP_NE:
        SetInt(text != other.text ? 1 : 0);
        return;
      default:
        break;
    }
  }
  const int32_t right = other.GetInt();
  const int32_t left = (kind & SK_STRING) ? text.ToInt() : value;
  int32_t result;
  if (!ScriptIntBinary(op, left, right, &result)) ScriptLog("!!!ERROE!!!SCRIPT::Unknown Binary command %i", op);
  SetInt(result);
}

void ScriptValues::Rebuild(int room, int capacity) {
  if (room > (INT32_MAX - 4) / 2 || capacity > (INT32_MAX - 4) / 2 - room)
    FatalStop("!!!ERROR!!!SCRIPT: the value stack cannot grow past %i values", capacity_);
  std::unique_ptr<SCRIPTSTACK[]> block(new (std::nothrow) SCRIPTSTACK[static_cast<size_t>(room) + capacity]);
  if (!block) FatalStop("!!!ERROR!!!SCRIPT: Not enough memory for %i values", room + capacity);
  SCRIPTSTACK* base = block.get() + room;
  for (int i = 1; i <= constants_; ++i) base[-i] = std::move(base_[-i]);
  for (int i = 0; i < capacity_; ++i) base[i] = std::move(base_[i]);
  block_ = std::move(block);
  base_ = base;
  room_ = room;
  capacity_ = capacity;
}

void ScriptValues::Reserve(int n) {
  if (n <= capacity_) return;
  const int doubled = capacity_ <= (INT32_MAX - 4) / 2 ? capacity_ * 2 + 4 : n;
  Rebuild(room_, n > doubled ? n : doubled);
}

void ScriptValues::Grow(const SCRIPTSTACK& v) {
  const SCRIPTSTACK copy(v);  // the value may be one of the stack's own
  Reserve(count_ + 1);
  base_[count_++] = copy;
}

void ScriptValues::Clear() {
  for (int i = -constants_; i < capacity_; ++i) base_[i] = SCRIPTSTACK();
  constants_ = 0;
  count_ = 0;
}

int32_t ScriptValues::AddConstant(const SCRIPTSTACK& v) {
  if (constants_ >= room_) Rebuild(room_ * 2 + 16, capacity_);
  ++constants_;
  base_[-constants_] = v;
  return -constants_;
}
